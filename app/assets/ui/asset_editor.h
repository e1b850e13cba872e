#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QStringList>
#include <QWidget>

#include "app/assets/asset_editor_state.h"
#include "app/store/entry.h"
#include "app/store/entry_list.h"
#include "app/store/fixed_asset.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace app {

class BackgroundRunner;
class Ledger;

// What the asset editor is opened with.
struct AssetEditorInputs {
    Ledger* ledger = nullptr;
    std::vector<FixedAsset> assets;
    EntryList entries;
    std::int64_t year = 0;
    std::optional<FixedAsset> asset;
    std::optional<Entry> entry;
    // Stores the asset in place of the ledger (asset, record-payment flag).
    std::function<void(const FixedAsset&, bool)> onSave;
    bool offerPaymentRecord = false;
    std::optional<std::string> problem;
    std::function<void()> onChanged;
    // When given, the save runs on the runner's worker (never on the UI
    // thread) and the runner's refresh re-reads the books in place of
    // onChanged; the editor stays busy until they are shown.
    BackgroundRunner* runner = nullptr;
    // The caller's store run on the runner's worker, in place of the
    // ledger's (asset, record-payment flag).
    std::function<void(Ledger&, const FixedAsset&, bool)> storeOnWorker;
    // Told the record as stored (read back) before the editor closes.
    std::function<void(const FixedAsset&)> onSaved;
};

// The form that registers or edits one fixed asset. It keeps one working
// value per field (AssetEditorState), stores through the ledger (or the
// caller's onSave), runs onChanged and asks to be closed.
class AssetEditor : public QWidget {
    Q_OBJECT

public:
    AssetEditor(AssetEditorInputs inputs, std::function<void()> close, QWidget* parent = nullptr);

    const AssetEditorState& state() const { return state_; }
    AssetEditorState& state() { return state_; }
    // Re-reads every control into the state, then saves (the save button).
    void save();
    // Shows the controls that the current values call for.
    void refresh();
    QString error() const;
    bool saving() const { return saving_; }
    // The dialog that links payments already recorded.
    void linkPayments();

private:
    // The program's amount input on a number field of the editor.
    static void attachNumberInput(QLineEdit* field);
    // A collapsible block of the form: its header, the rows always shown
    // while it is open and the rows the form shows only on some choices.
    struct EditorSection {
        QToolButton* header;
        std::vector<QWidget*> rows;
        std::vector<QWidget*> conditional;
        bool contains(QWidget* widget) const;
    };
    EditorSection& addSection(const QString& objectName, const QString& title, QWidget* body);
    // The constructor's parts of the form, in their order.
    void addPurchaseRows(QWidget* body);
    void addUsageRows(QWidget* body);
    void addMethodRows(QWidget* body);
    void addLifeRules(QWidget* body);
    void addBookSections(QWidget* body);
    // The help of a method in a dialog of its own.
    void explainMethod(DepreciationMethod method);
    // A switch with its explanation under it, shown and hidden with it.
    void addSwitchRow(QCheckBox* box, const QString& subtitle);
    void placeFieldMessages();
    void setFieldMessage(QWidget* field, const QString& text);
    QLineEdit* numberField(const QString& objectName, std::string AssetEditorState::*field);
    void readControls();
    bool checkFields();
    void saveOnRunner(const FixedAsset& asset, bool recordPayment);
    void failSave(const QString& message);
    void finishSave();
    void showLinks();

    AssetEditorInputs inputs_;
    std::function<void()> close_;
    AssetEditorState state_;
    bool saving_ = false;

    QFormLayout* form_ = nullptr;
    QLineEdit* name_ = nullptr;
    QComboBox* kind_ = nullptr;
    QComboBox* method_ = nullptr;
    QPushButton* purchase_ = nullptr;
    QPushButton* use_ = nullptr;
    QPushButton* disposal_ = nullptr;
    QComboBox* disposalReason_ = nullptr;
    QPushButton* keepInUse_ = nullptr;
    std::vector<QLineEdit*> months_;
    // The check message under each field, and the checks' summary that names the fields.
    std::vector<std::pair<QWidget*, QLabel*>> fieldMessages_;
    QStringList fieldSummary_;
    std::deque<EditorSection> sections_;
    QPlainTextEdit* notes_ = nullptr;
    // The form's switches, each read into the state it names.
    struct Switches {
        QCheckBox* monthly = nullptr;
        QCheckBox* used = nullptr;
        QCheckBox* simplified = nullptr;
        QCheckBox* usedConfirmed = nullptr;
        QCheckBox* shortLife = nullptr;
        QCheckBox* special = nullptr;
        QCheckBox* privateBefore = nullptr;
        QCheckBox* rental = nullptr;
        QCheckBox* mainRental = nullptr;
        QCheckBox* recordPayment = nullptr;
    } switches_;
    // The explanations the current choices show.
    struct Notes {
        QLabel* methodHelp = nullptr;
        QLabel* noLife = nullptr;
        QLabel* mixedUse = nullptr;
        QLabel* usedRule = nullptr;
        QLabel* disposal = nullptr;
        QLabel* conversionCount = nullptr;
    } explanations_;
    QPushButton* closeButton_ = nullptr;
    std::vector<std::pair<QCheckBox*, QLabel*>> subtitles_;
    QToolButton* explainMethod_ = nullptr;
    QWidget* links_ = nullptr;
    std::optional<FixedAsset> stored_;
    QLabel* error_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    std::vector<std::pair<QLineEdit*, std::string AssetEditorState::*>> numbers_;
};

// Opens the editor over the whole window; returns when it closed.
void openAssetEditor(QWidget* parent, AssetEditorInputs inputs);

} // namespace app
