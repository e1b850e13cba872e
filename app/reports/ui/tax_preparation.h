#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <QWidget>

#include "app/assets/asset_report.h"
#include "app/reports/blue_tax_mirror.h"
#include "app/reports/fiscal_view.h"
#include "app/reports/ui/entry_lines.h"
#include "app/reports/preparation_rules.h"
#include "app/store/business.h"
#include "app/store/entry_list.h"
#include "app/store/ui/latest_work.h"
#include "app/store/ui/page_context.h"

class QCheckBox;
class QComboBox;
class QToolButton;
class QDialog;
class QLabel;
class QPushButton;
class QLineEdit;
class QVBoxLayout;

namespace app {

// What the Prepare screen shows of its books for one period and language,
// worked out on a worker: the year's fiscal view (its asset report, its
// statement lines, for the blue return without the family salaries, and the
// blue mirror's own share of the entries), the unclassified entries and the
// assets to review as listed, and the years of the books.
struct PreparationFigures {
    std::shared_ptr<const FiscalView> view;
    std::vector<EntryLine> unclassified;
    std::vector<int> years;
    std::vector<EntryLine> assetProblems;
};

// "Preparar para levar à Receita": one year's statement lines and the values
// typed by hand for the white or the blue return, the worksheet, the filled
// mirror and the blank form as PDF. What is typed is stored in the year's
// fiscal map under the regime's own keys; every read and write runs on the
// page's background runner. Without a store nothing is read or written.
class TaxPreparation : public QWidget {
    Q_OBJECT

public:
    // `vehicles`: the vehicle records of the books given (read again with
    // them from the store); `regime`: the one it starts on, the year's
    // return's; `rentals`: the rental sections of the years' returns (read
    // again with the books from the store).
    TaxPreparation(QDialog& dialog, EntryList entries, int year, Business business, PageContext context,
                   std::vector<FixedAsset> assets, std::vector<Vehicle> vehicles = {},
                   TaxRegime regime = TaxRegime::white, std::map<int, RentalSection> rentals = {});
    // The books it held are freed on a worker.
    ~TaxPreparation() override;

    TaxRegime regime() const { return regime_; }
    int year() const { return year_; }
    bool busy() const { return busy_; }
    // Reading the saved preparation, working out the figures of new books
    // or another period off the UI thread, or still adding the period's
    // fields (the blue return's arrive section by section).
    bool loading() const { return loading_ || deriving_ || buildingInputs_; }
    bool reviewed() const { return reviewed_; }
    bool assetAuto() const { return assetAuto_; }
    const ManualValues& adjustments() const { return adjustments_; }
    const BlueInputs& blueValues() const { return blueValues_; }

    void changePeriod(int year, TaxRegime regime);
    void savePreparation();
    void reloadAssets();
    // The preparation as it stands (the summary, readiness and mirrors are
    // computed anew from it).
    const DeclarationSummary& summary();
    bool ready();
    BlueTaxMirror blueMirror();
    WhiteTaxMirror whiteMirror();

signals:
    // A load, save, refresh or output ended (tests wait on it).
    void settled();

private:
    enum class Output { officialForm, worksheet, whiteMirror, blueMirror };

    void loadPreparation();
    void output(Output kind, bool print);
    void deliver(const QByteArray& bytes, const std::string& name, bool print);
    void setBusy(bool busy);
    void changed();
    // The figures that follow a typed value, shown in place.
    void showTyped();
    void showTail();
    void rebuild();
    void rebuildInputs();
    // The fields show the values held, in place: what is being typed keeps
    // its focus and caret.
    void showInputValues();
    void enableInputs();
    // Runs the input sections from `stage` on, one per turn of the event
    // loop, unless the inputs were rebuilt meanwhile.
    void buildInputStage(std::uint64_t generation, std::size_t stage);
    void inputsBuilt();
    void refreshDerived();
    // The parts of the inputs that follow the figures.
    void refreshInputFigures();
    void fillAssetOffer();
    // The keyboard walks the screen from top to bottom, whichever of its
    // parts was built last.
    void orderTabs();
    void fillBlueChecks();
    void fillHead(QVBoxLayout* column);
    void fillTail(QVBoxLayout* column);
    // The sections of the blue inputs, in the screen's order.
    std::vector<std::function<void(QVBoxLayout*)>> blueInputStages();
    QWidget* amountField(const std::string& label, std::function<std::optional<std::int64_t>()> value,
                         std::function<void(std::optional<std::int64_t>)> setter, bool allowNegative = false);
    void explainSource(DeclarationLine line, const EntryRefs& entries);
    void openFiscalDetails();
    void confirmBlankBalances();
    void notice(const std::string& text);

    // The figures follow the period, the books and the language; they are
    // worked out on a worker whenever one changed.
    void takeSources(std::vector<FixedAsset> assets, std::vector<Vehicle> vehicles, EntryList entries);
    void takeFigures(std::shared_ptr<const PreparationFigures> figures, int year, TaxRegime regime,
                     std::uint64_t sources, std::string language);
    std::shared_ptr<const DeclarationSummary> sharedSummary();
    bool derivedCurrent() const;
    void startDerived();
    const PreparationFigures& figures();
    const AssetInventoryReport& assetReport();
    // The rental section of that year's return, if any.
    std::optional<RentalSection> rentalOf(int year) const;
    bool hasStore() const;
    bool typedUnsaved() const;
    // A year or regime picked in the drop-downs: asks before typing not yet saved is dropped.
    void pickPeriod(int year, TaxRegime regime);
    ManualValues effective();
    MirrorAssetRows assetRows();

    QDialog& dialog_;
    Business business_;
    PageContext context_;
    EntryList viewEntries_;

    TaxRegime regime_ = TaxRegime::white;
    int year_;
    bool busy_ = false;
    bool loading_ = false;
    bool reviewed_ = false;
    std::vector<FixedAsset> registeredAssets_;
    std::vector<Vehicle> vehicles_;
    // The rental sections of the years' returns, by year.
    std::map<int, RentalSection> rentals_;
    EntryList sourceEntries_;
    // The store's change mark the source entries were read at; empty when
    // not known.
    std::string booksMark_;
    bool assetAuto_ = true;
    ManualValues adjustments_;
    BlueInputs blueValues_;
    // The blue inputs whose field holds a text it could not take.
    std::set<std::string> refusedBlue_;
    // What the store holds for the period shown, as last read or saved: the
    // fields differ from it while something typed is not saved yet.
    ManualValues storedAdjustments_;
    BlueInputs storedBlueValues_;
    // Until the user picks a regime, the one the year's declaration was filed under is shown.
    bool regimePicked_ = false;
    std::shared_ptr<const PreparationFigures> figures_;
    int cachedYear_ = 0;
    TaxRegime cachedRegime_ = TaxRegime::white;
    // Counts every change of the registered assets or the source entries.
    std::uint64_t sourcesRevision_ = 0;
    std::uint64_t cachedSources_ = 0;
    std::shared_ptr<const DeclarationSummary> cachedSummary_;
    ManualValues summaryManual_;
    std::string cachedLanguage_;
    bool deriving_ = false;
    std::tuple<int, TaxRegime, std::uint64_t, std::string> derivingKey_;
    LatestWork derivedWork_;

    QToolButton* close_ = nullptr;
    QWidget* head_ = nullptr;
    QWidget* inputs_ = nullptr;
    QWidget* tail_ = nullptr;
    QWidget* balanceChecks_ = nullptr; // inside the blue inputs, refilled on every change
    QWidget* blueResult_ = nullptr;
    QWidget* assetOffer_ = nullptr; // inside the blue inputs, follows the figures
    // The tail's controls that follow the typed values.
    QLabel* whiteResult_ = nullptr;
    QCheckBox* reviewedCheck_ = nullptr;
    QPushButton* worksheetSave_ = nullptr;
    QPushButton* worksheetPrint_ = nullptr;
    QComboBox* deductionTier_ = nullptr;
    std::vector<QWidget*> inputControls_;
    // Each amount field with the value it shows.
    struct AmountInput {
        QLineEdit* field;
        std::function<std::optional<std::int64_t>()> value;
        std::function<void(const QString&)> showProblem;
    };
    std::vector<AmountInput> amountInputs_;
    // What the inputs were built for (regime, depreciation from the assets,
    // assets registered, language): other changes refill them in place.
    std::optional<std::tuple<TaxRegime, bool, bool, std::string>> inputsShape_;
    std::uint64_t inputsGeneration_ = 0;
    std::vector<std::function<void(QVBoxLayout*)>> inputStages_;
    bool buildingInputs_ = false;
};

} // namespace app
