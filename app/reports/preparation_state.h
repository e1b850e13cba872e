#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/assets/asset_report.h"
#include "app/reports/blue_tax_mirror.h"
#include "app/reports/fiscal_view.h"
#include "app/reports/preparation_rules.h"
#include "app/reports/rental_section.h"
#include "app/reports/white_tax_mirror.h"
#include "app/store/business.h"
#include "app/store/entry_list.h"
#include "app/store/ledger.h"
#include "app/store/vehicles.h"

namespace app {

// What the Prepare screen shows of its books for one period and language,
// worked out on a worker: the year's fiscal view (its asset report, its
// statement lines, for the blue return without the family salaries, and the
// blue mirror's own share of the entries), the years of the books and the
// registered assets the report cannot close yet, each with its problem.
struct PreparationFigures {
    std::shared_ptr<const FiscalView> view;
    std::vector<int> years;
    // Each registered asset to review: its name and its problem.
    std::vector<std::pair<std::string, std::string>> assetProblems;
};

// The figures of one period over the books given (`entries` the commercial
// entries the statement reads, `shown` the entries whose years are offered).
std::shared_ptr<const PreparationFigures> preparationFigures(const std::vector<FixedAsset>& assets,
                                                             const std::vector<Vehicle>& vehicles,
                                                             const EntryList& entries, const EntryList& shown, int year,
                                                             bool blue, std::optional<RentalSection> rental);

// What the figures were worked out for: another period, other books or
// another language need them anew.
struct FiguresKey {
    int year = 0;
    TaxRegime regime = TaxRegime::white;
    std::uint64_t sources = 0;
    std::string language;
    bool operator==(const FiguresKey&) const = default;
};

// What the screen held and no longer needs: freed where the caller says (a
// big book is not freed on the UI thread).
struct PreparationReleased {
    std::vector<FixedAsset> assets;
    std::vector<Vehicle> vehicles;
    EntryList entries;
    std::shared_ptr<const PreparationFigures> figures;
    std::shared_ptr<const DeclarationSummary> summary;
};

// What a read of the store brings for one period: the books, the change
// mark taken before they were read, the year's fiscal map (the values saved
// for each regime), and what the year's declaration says (the regime it was
// filed under, its rental section).
struct StoredPreparation {
    EntryList entries;
    std::string mark;
    std::vector<FixedAsset> assets;
    std::vector<Vehicle> vehicles;
    core::Json fiscalYear;
    std::optional<TaxRegime> filed;
    std::optional<RentalSection> rental;
};

// The store's commercial entries and the change mark taken before they were
// read. When the store still shows the mark of the entries held, they are
// taken as they are: a big book is not read again.
std::pair<EntryList, std::string> preparationEntries(Ledger& ledger, const EntryList& held,
                                                     const std::string& heldMark);
// Everything a load of the period reads (runs on the store's worker).
StoredPreparation readStoredPreparation(Ledger& ledger, int year, const EntryList& held,
                                        const std::string& heldMark);

// One line of the blue checks: its name, its text, and whether it warns.
struct CheckLine {
    std::string name;
    std::string text;
    bool warns = false;
    bool operator==(const CheckLine&) const = default;
};
// The balance sheet's check and each side's totals, once both are known.
std::vector<CheckLine> balanceCheckLines(const BlueTaxMirror& mirror);
// The deduction's hint while it is refused, and the result after it.
std::vector<CheckLine> blueResultLines(const BlueTaxMirror& mirror, const BlueInputs& typed);

// The Prepare screen without its widgets: the period, the books it stands
// on, what is typed and what the store holds of it, the figures worked out
// for them (cached by period, books and language) and the summary over
// them (cached by the typed values), and what each button may do. Lives on
// the UI thread; its screen runs the store's reads and writes and the
// figures' work on workers and hands their results in.
class PreparationState {
public:
    using Release = std::function<void(PreparationReleased)>;

    // `release` frees what is replaced (none: in place); `storeOpen` says
    // whether a store is there to read and write (none: never).
    PreparationState(EntryList entries, int year, Business business, std::vector<FixedAsset> assets,
                     std::vector<Vehicle> vehicles, TaxRegime regime, std::map<int, RentalSection> rentals,
                     std::string booksMark, Release release = {}, std::function<bool()> storeOpen = {});
    ~PreparationState();
    PreparationState(const PreparationState&) = delete;
    PreparationState& operator=(const PreparationState&) = delete;

    // --- The period, the books and the flags ---------------------------------
    int year() const noexcept { return year_; }
    TaxRegime regime() const noexcept { return regime_; }
    bool hasStore() const { return storeOpen_ && storeOpen_(); }
    bool hasAssets() const noexcept { return !assets_.empty(); }
    const std::vector<FixedAsset>& assets() const noexcept { return assets_; }
    const std::string& booksMark() const noexcept { return booksMark_; }
    const EntryList& sourceEntries() const noexcept { return entries_; }
    bool busy() const noexcept { return busy_; }
    void setBusy(bool busy) noexcept { busy_ = busy; }
    // Reading the saved preparation of the period.
    bool reading() const noexcept { return reading_; }
    void setReading(bool reading) noexcept { reading_ = reading; }
    // Reading, or working out the figures of new books or another period.
    bool loading() const noexcept { return reading_ || deriving_; }
    bool idle() const noexcept { return !busy_ && !reading_; }

    // --- What is typed ---------------------------------------------------------
    bool reviewed() const noexcept { return reviewed_; }
    void setReviewed(bool reviewed) noexcept { reviewed_ = reviewed; }
    bool assetAuto() const noexcept { return assetAuto_; }
    // The depreciation taken from the registered assets or typed; a change
    // asks for the review again.
    void setAssetAuto(bool on);
    bool depreciationFromAssets() const noexcept { return assetAuto_ && !assets_.empty(); }
    const ManualValues& adjustments() const noexcept { return adjustments_; }
    const BlueInputs& blueValues() const noexcept { return blueValues_; }
    std::optional<std::int64_t> adjustment(DeclarationLine line) const;
    std::optional<std::int64_t> blueValue(const std::string& key) const;
    // A typed value (none: blank, pending); the review is asked for again.
    void type(DeclarationLine line, std::optional<std::int64_t> value);
    void type(const std::string& key, std::optional<std::int64_t> value);
    // The asset accounts of both sides from the asset register (when its
    // report has both balances) and every blank balance confirmed as 0.
    void fillFromAssetRegister();
    // Keys in `refused` hold a text their field could not take: they stay.
    void confirmBlankBalances(const std::set<std::string>& refused = {});
    // Something typed differs from what the store holds.
    bool typedUnsaved() const;
    PreparationValues values() const { return {adjustments_, blueValues_, assetAuto_}; }
    // The store now holds these values for that period.
    void saved(int year, TaxRegime regime, const PreparationValues& values);

    // --- The period's changes ----------------------------------------------------
    // Another period, from blank fields; the user's pick of a regime is kept
    // over the one the year's declaration was filed under.
    void changePeriod(int year, TaxRegime regime);
    void pickPeriod(int year, TaxRegime regime);
    // A load's read of the store: false when the period changed meanwhile.
    bool takeStored(int year, TaxRegime regime, StoredPreparation stored);
    // The books read again (after "Atualizar bens cadastrados").
    void takeBooks(std::vector<FixedAsset> assets, std::vector<Vehicle> vehicles, EntryList entries,
                   std::string mark);

    // --- The figures ---------------------------------------------------------------
    FiguresKey wantedKey() const;
    bool figuresCurrent() const;
    // What the screen does about the figures' work: keep what runs, drop it
    // (the figures are current, or the books are about to be read again), or
    // start the job for the wanted key.
    enum class FiguresStep { keep, drop, start };
    FiguresStep planFigures();
    // The work of the wanted key, to run on a worker.
    std::function<std::shared_ptr<const PreparationFigures>()> figuresWork() const;
    void figuresArrived(std::shared_ptr<const PreparationFigures> figures, const FiguresKey& key);
    void figuresFailed() noexcept { deriving_ = false; }
    // The figures of the wanted key; worked out here when not current (only
    // an action taken while they are on their way gets here without them).
    const PreparationFigures& figures();
    const AssetInventoryReport& assetReport() { return figures().view->assetReport(); }

    // --- What follows from the figures and the typed values ----------------
    ManualValues effective();
    MirrorAssetRows assetRows();
    std::shared_ptr<const DeclarationSummary> sharedSummary();
    const DeclarationSummary& summary() { return *sharedSummary(); }
    BlueTaxMirror blueMirror();
    WhiteTaxMirror whiteMirror() { return WhiteTaxMirror(summary(), year_, assetRows()); }
    bool ready();
    // The result line of the white return, once ready.
    std::optional<std::int64_t> whiteResult();
    // The revenue and the income the fiscal data page is opened with: once
    // ready, reviewed and with entries on some line.
    std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>> fiscalFigures();
    // The years offered: the books', the assets' and the period's.
    std::vector<int> yearsOffered();

    // --- What the buttons may do ---------------------------------------------------
    bool maySave() const { return hasStore() && !busy_ && !loading(); }
    bool mayOutput(PreparationOutput output);
    // The review mark and the worksheet's two buttons.
    bool mayReview() { return ready() && !busy_; }
    bool mayWorksheet() { return ready() && reviewed_ && !busy_; }

    // The rental section of that year's return, if any.
    std::optional<RentalSection> rentalOf(int year) const;
    const Business& business() const noexcept { return business_; }

private:
    void release(PreparationReleased released);
    void clearTyped();

    Business business_;
    Release release_;
    std::function<bool()> storeOpen_;
    EntryList shownEntries_;
    EntryList entries_;
    std::vector<FixedAsset> assets_;
    std::vector<Vehicle> vehicles_;
    std::map<int, RentalSection> rentals_;
    // The store's change mark the entries were read at; empty when not known.
    std::string booksMark_;
    // Counts every change of the registered assets or the entries.
    std::uint64_t sourcesRevision_ = 0;

    int year_;
    TaxRegime regime_;
    // Until the user picks a regime, the one the year's declaration was filed under is shown.
    bool regimePicked_ = false;
    bool busy_ = false;
    bool reading_ = false;
    bool reviewed_ = false;
    bool assetAuto_ = true;
    ManualValues adjustments_;
    BlueInputs blueValues_;
    // What the store holds for the period, as last read or saved.
    ManualValues storedAdjustments_;
    BlueInputs storedBlueValues_;

    std::shared_ptr<const PreparationFigures> figures_;
    FiguresKey figuresKey_;
    bool deriving_ = false;
    FiguresKey derivingKey_;
    std::shared_ptr<const DeclarationSummary> summary_;
    ManualValues summaryManual_;
};

} // namespace app
