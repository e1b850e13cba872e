#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "app/declaration/declaration_state.h"
#include "app/declaration/ui/review_output.h"
#include "core/json.h"

class QDialog;
class QScrollArea;
class QVBoxLayout;

namespace app {

class DeclarationBooksSource;
class EtaxDeclarationPage;
class LatestWork;
class NameSuggestions;
struct PendingItem;

// What the row editor is opened with.
struct FiscalRowRequest {
    std::string kind;                         // "social", "family", "life", "earthquake", "medical", "salary", …
    std::optional<core::Json> row;            // a copy of the row; none for a new one
    std::vector<std::string> highlight;       // field keys to mark red
    core::Json addresses = core::Json::object(); // lower-case name -> address
    std::optional<std::string> nameGroup;
    core::Json previousCandidates = core::Json::array();
    std::optional<std::string> taxpayerAddress;
    // The names the name fields offer (the page's own).
    std::shared_ptr<const NameSuggestions> names;
};

// The editors the page opens or embeds. An empty slot leaves its place as
// the page shows it with nothing there; the home fills them in.
struct DeclarationEditors {
    // The questionnaire of taxpayer data, with field keys to mark.
    std::function<void(EtaxDeclarationPage& page, const std::vector<std::string>& highlight)> questionnaire;
    // The row editor: the saved row, none when cancelled.
    std::function<std::optional<core::Json>(QWidget* parent, const FiscalRowRequest& request)> fiscalRow;
    // The sections inside the information card (built anew at every rebuild).
    std::function<QWidget*(EtaxDeclarationPage& page)> deductionSections;
    std::function<QWidget*(EtaxDeclarationPage& page)> businessSections;
    // The regime card's editor.
    std::function<void(EtaxDeclarationPage& page)> editAoiroRegime;
    // The pending targets the editors settle (classification, revenue,
    // purchase, assets, wages, rental, rents, aoiro, carryforward, pensions,
    // investments, realEstate, salaryAdjustment): true when the pending list
    // may come back. Empty: such items open nothing and the list stops.
    std::function<bool(EtaxDeclarationPage& page, const PendingItem& item)> openPendingTarget;
    // The asset editor of the asset with that id (with the problem to show),
    // or the Assets screen when none is given or no asset has it; the page
    // reads the books again after.
    std::function<void(EtaxDeclarationPage& page, const std::optional<std::string>& assetId,
                       const std::optional<std::string>& problem)>
        openAssets;
    // "Backup fiscal criptografado" (restore false) and "Restaurar backup fiscal".
    std::function<void(EtaxDeclarationPage& page, bool restore)> portableBackup;
};

// The declaration page of one year: a thin screen over DeclarationState.
// Made inside the full-window dialog that the home opens; closes it with
// its result (none, or the history request). Its projections and review
// stand on the books of `books` (none: read from the ledger when needed).
class EtaxDeclarationPage : public QWidget, private DeclarationScreen {
    Q_OBJECT

public:
    EtaxDeclarationPage(QDialog& dialog, Ledger ledger, int year, std::shared_ptr<FiscalServices> fiscal,
                        DeclarationEditors editors, bool salaried = false, QWidget* parent = nullptr,
                        ReviewOutput output = {}, std::shared_ptr<DeclarationBooksSource> books = nullptr);
    ~EtaxDeclarationPage() override;

    DeclarationState& state() { return *state_; }
    const DeclarationState& state() const { return *state_; }
    const DeclarationEditors& editors() const { return editors_; }
    // The parent for the page's dialogs.
    QWidget* dialogParent() { return this; }
    // The names the page's dialogs offer: the draft's, and those of the books
    // an editor adds; they leave with the page.
    std::shared_ptr<NameSuggestions> nameSuggestions() const;

    // The page's actions that editors and the pending list reach.
    void questionnaire(const std::vector<std::string>& highlight = {});
    void editDeduction(const std::string& kind, std::optional<std::size_t> index = std::nullopt,
                       const std::vector<std::string>& highlight = {});
    void showPending();
    // One round of the pending list: the chosen item, then the list again
    // once the page has settled.
    void pendingRound(std::vector<PendingItem> items);
    // Runs next now when the page is idle, else once it has settled.
    void whenSettled(std::function<void()> next);
    void review();
    // The opening of a pending item: true when the pending list may come back.
    bool openPending(const PendingItem& item);
    // Leaves the page towards the home's history, marking those entries.
    void openHistory(const std::vector<std::string>& ids);
    void portableBackup(bool restore);
    // The asset targets: the asset editor of that asset, or the Assets screen.
    void openAssets(const std::optional<std::string>& assetId = std::nullopt,
                    const std::optional<std::string>& problem = std::nullopt);
    std::vector<PendingItem> pendingList() const;

    // No background step is pending and the page is not busy.
    bool idle() const;
    // The result the page closed with.
    std::optional<HistoryRequest> takeResult() { return std::move(result_); }

signals:
    // Every rebuild of the page (tests wait on it).
    void rebuilt();
    // The last background step has been applied and the page is not busy.
    void settled();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildWorkspace(QWidget* workspace);
    QWidget* informationCard();

    void rebuild() override;
    void message(const std::string& title, const std::string& text) override;
    void revealInformation() override;
    std::optional<std::string> askPassword() override;
    void close(std::optional<HistoryRequest> result) override;
    void onboarding() override;

    struct Parts;
    QDialog& dialog_;
    DeclarationEditors editors_;
    std::unique_ptr<Parts> parts_;
    std::unique_ptr<DeclarationState> state_;
    std::optional<HistoryRequest> result_;
};

// Opens the page of a year over parent and waits for it to close: none, or
// the record for the home's history.
std::optional<HistoryRequest> openDeclarationPage(QWidget* parent, Ledger ledger, int year,
                                                  std::shared_ptr<FiscalServices> fiscal, DeclarationEditors editors,
                                                  bool salaried = false, ReviewOutput output = {},
                                                  std::shared_ptr<DeclarationBooksSource> books = nullptr);

} // namespace app
