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
#include "app/reports/preparation_books.h"
#include "app/reports/preparation_figure_cache.h"
#include "app/reports/fiscal_view.h"
#include "app/reports/preparation_rules.h"
#include "app/reports/preparation_typed.h"
#include "app/reports/rental_section.h"
#include "app/reports/white_tax_mirror.h"
#include "app/store/business.h"
#include "app/store/entry_list.h"
#include "app/store/ledger.h"
#include "app/store/vehicles.h"

namespace app {

// The figures of one period over the books given (`entries` the commercial
// entries the statement reads, `shown` the entries whose years are offered).
std::shared_ptr<const PreparationFigures> preparationFigures(const std::vector<FixedAsset>& assets,
                                                             const std::vector<Vehicle>& vehicles,
                                                             const EntryList& entries, const EntryList& shown, int year,
                                                             bool blue, std::optional<RentalSection> rental);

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

// The period the Prepare screen shows; until the user picks a regime, the
// one the year's declaration was filed under is shown.
struct PreparationPeriod {
    int year = 0;
    TaxRegime regime = TaxRegime::white;
    bool regimePicked = false;
};

// The Prepare screen without its widgets: the period, the books it stands
// on, what is typed and what the store holds of it, the figures worked out
// for them (cached by period, books and language) and the summary over
// them (cached by the typed values), and what each button may do. Lives on
// the UI thread; its screen runs the store's reads and writes and the
// figures' work on workers and hands their results in.
class PreparationState {
public:
    using FiguresStep = app::FiguresStep;

    // `release` frees what is replaced (none: in place); `storeOpen` says
    // whether a store is there to read and write (none: never).
    PreparationState(EntryList entries, int year, Business business, std::vector<FixedAsset> assets,
                     std::vector<Vehicle> vehicles, TaxRegime regime, std::map<int, RentalSection> rentals,
                     std::string booksMark, PreparationBooks::Release release = {},
                     std::function<bool()> storeOpen = {});
    ~PreparationState();

    // --- The period, the books and the flags ---------------------------------
    int year() const noexcept { return period_.year; }
    TaxRegime regime() const noexcept { return period_.regime; }
    // The business, the entries, the assets and the rentals it stands on,
    // and whether a store is there to read and write.
    const PreparationBooks& books() const noexcept { return books_; }
    const std::string& booksMark() const noexcept { return books_.mark(); }
    bool busy() const noexcept { return busy_; }
    void setBusy(bool busy) noexcept { busy_ = busy; }
    // Reading the saved preparation of the period.
    bool reading() const noexcept { return reading_; }
    void setReading(bool reading) noexcept { reading_ = reading; }
    // Reading, or working out the figures of new books or another period.
    bool loading() const noexcept { return reading_ || cache_.deriving(); }
    bool idle() const noexcept { return !busy_ && !reading_; }

    // --- What is typed ---------------------------------------------------------
    const PreparationTyped& typed() const noexcept { return typed_; }
    bool reviewed() const noexcept { return typed_.reviewed(); }
    void setReviewed(bool reviewed) noexcept { typed_.setReviewed(reviewed); }
    // The depreciation taken from the registered assets or typed; a change
    // asks for the review again.
    void setAssetAuto(bool on) noexcept { typed_.setAssetAuto(on); }
    bool depreciationFromAssets() const noexcept { return typed_.assetAuto() && books_.hasAssets(); }
    const ManualValues& adjustments() const noexcept { return typed_.adjustments(); }
    std::optional<std::int64_t> adjustment(DeclarationLine line) const { return typed_.adjustment(line); }
    std::optional<std::int64_t> blueValue(const std::string& key) const { return typed_.blueValue(key); }
    // A typed value (none: blank, pending); the review is asked for again.
    void type(DeclarationLine line, std::optional<std::int64_t> value) { typed_.type(line, value); }
    void type(const std::string& key, std::optional<std::int64_t> value) { typed_.type(key, value); }
    // The asset accounts of both sides from the asset register (when its
    // report has both balances) and every blank balance confirmed as 0.
    void fillFromAssetRegister();
    // Keys in `refused` hold a text their field could not take: they stay.
    void confirmBlankBalances(const std::set<std::string>& refused = {});
    // Something typed differs from what the store holds.
    bool typedUnsaved() const { return books_.hasStore() && typed_.differsFromStored(); }
    PreparationValues values() const { return typed_.values(); }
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
    bool figuresCurrent() const { return cache_.current(wantedKey()); }
    FiguresStep planFigures();
    // The work of the wanted key, to run on a worker.
    std::function<std::shared_ptr<const PreparationFigures>()> figuresWork() const;
    void figuresArrived(std::shared_ptr<const PreparationFigures> figures, const FiguresKey& key);
    void figuresFailed() noexcept { cache_.failed(); }
    // The figures of the wanted key; worked out here when not current (only
    // an action taken while they are on their way gets here without them).
    const PreparationFigures& figures();

    // --- What follows from the figures and the typed values ----------------
    ManualValues effective();
    MirrorAssetRows assetRows();
    std::shared_ptr<const DeclarationSummary> sharedSummary();
    const DeclarationSummary& summary() { return *sharedSummary(); }
    BlueTaxMirror blueMirror();
    WhiteTaxMirror whiteMirror() { return WhiteTaxMirror(summary(), period_.year, assetRows()); }
    bool ready();
    // The result line of the white return, once ready.
    std::optional<std::int64_t> whiteResult();
    // The revenue and the income the fiscal data page is opened with: once
    // ready, reviewed and with entries on some line.
    std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>> fiscalFigures();
    // The years offered: the books', the assets' and the period's.
    std::vector<int> yearsOffered();

    // --- What the buttons may do ---------------------------------------------------
    bool maySave() const { return books_.hasStore() && !busy_ && !loading(); }
    bool mayOutput(PreparationOutput output);
    // The review mark and the worksheet's two buttons.
    bool mayReview() { return ready() && !busy_; }
    bool mayWorksheet() { return ready() && reviewed() && !busy_; }

private:
    PreparationBooks books_;
    PreparationPeriod period_;
    bool busy_ = false;
    bool reading_ = false;
    PreparationTyped typed_;
    PreparationFigureCache cache_;
};

} // namespace app
