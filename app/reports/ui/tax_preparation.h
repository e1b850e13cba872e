#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "app/assets/asset_report.h"
#include "app/reports/blue_tax_mirror.h"
#include "app/reports/fiscal_view.h"
#include "app/reports/ui/entry_lines.h"
#include "app/reports/preparation_rules.h"
#include "app/reports/preparation_state.h"
#include "app/reports/ui/preparation_inputs_view.h"
#include "app/store/business.h"
#include "app/store/entry_list.h"
#include "app/store/ui/latest_work.h"
#include "app/store/ui/page_context.h"

class QCheckBox;
class QToolButton;
class QDialog;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace app {

// The lists the screen paints of its figures, made on the worker with them:
// the unclassified entries and the assets to review.
struct PreparationLists {
    std::vector<EntryLine> unclassified;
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

    PreparationState& state() { return *state_; }
    TaxRegime regime() const { return state_->regime(); }
    int year() const { return state_->year(); }
    bool busy() const { return state_->busy(); }
    // Reading the saved preparation, working out the figures of new books
    // or another period off the UI thread, or still adding the period's
    // fields (the blue return's arrive section by section).
    bool loading() const;
    bool reviewed() const { return state_->reviewed(); }
    bool assetAuto() const { return state_->typed().assetAuto(); }
    const ManualValues& adjustments() const { return state_->adjustments(); }
    const BlueInputs& blueValues() const { return state_->typed().blueValues(); }

    void changePeriod(int year, TaxRegime regime);
    void savePreparation();
    void reloadAssets();
    // The preparation as it stands (the summary, readiness and mirrors are
    // computed anew from it).
    const DeclarationSummary& summary() { return state_->summary(); }
    bool ready() { return state_->ready(); }
    BlueTaxMirror blueMirror() { return state_->blueMirror(); }
    WhiteTaxMirror whiteMirror() { return state_->whiteMirror(); }

signals:
    // A load, save, refresh or output ended (tests wait on it).
    void settled();

private:
    void loadPreparation();
    // After a read or an output that the store refused: the message, and
    // the screen free again.
    void refused(const std::string& message);
    void output(PreparationOutput kind, bool print);
    // The output's bytes, once the preparation is saved.
    void produce(std::function<QByteArray()> build, const std::string& name, bool print);
    void deliver(const QByteArray& bytes, const std::string& name, bool print);
    void setBusy(bool busy);
    // The figures that follow a typed value, shown in place.
    void showTyped();
    void showTail();
    void rebuild();
    void refreshDerived();
    void startDerived();
    // The keyboard walks the screen from top to bottom, whichever of its
    // parts was built last.
    void orderTabs();
    void fillHead(QVBoxLayout* column);
    void fillPeriod(QVBoxLayout* column);
    void fillForms(QVBoxLayout* column);
    void fillLines(QVBoxLayout* column);
    void fillTail(QVBoxLayout* column);
    QPushButton* button(const std::string& label, const char* name, bool enabled, std::function<void()> action);
    void openMirror();
    void explainSource(DeclarationLine line, const EntryRefs& entries);
    void openFiscalDetails();
    void notice(const std::string& text);
    // A year or regime picked in the drop-downs: asks before typing not yet saved is dropped.
    void pickPeriod(int year, TaxRegime regime);
    const PreparationLists& lists();

    QDialog& dialog_;
    PageContext context_;
    std::unique_ptr<PreparationState> state_;
    LatestWork derivedWork_;
    // The lists of the figures they were made with.
    std::shared_ptr<const PreparationLists> lists_;
    const PreparationFigures* listsOf_ = nullptr;

    QToolButton* close_ = nullptr;
    QWidget* head_ = nullptr;
    PreparationInputsView* inputs_ = nullptr;
    QWidget* tail_ = nullptr;
    // The tail's controls that follow the typed values.
    QLabel* whiteResult_ = nullptr;
    QCheckBox* reviewedCheck_ = nullptr;
    QPushButton* worksheetSave_ = nullptr;
    QPushButton* worksheetPrint_ = nullptr;
};

} // namespace app
