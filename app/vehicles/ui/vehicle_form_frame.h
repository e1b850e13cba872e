#pragma once

#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QWidget>

#include "app/store/record_set.h"
#include "core/civil_time.h"

class QDialog;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace app {

class BackgroundRunner;
class Ledger;

// The frame of the two vehicle dialogs: keyed text inputs with their checks,
// date buttons, the busy flag that locks every control, the error line and
// the guarded save that keeps what was typed on any failure.
class VehicleFormFrame : public QWidget {
    Q_OBJECT

public:
    VehicleFormFrame(QDialog& dialog, QWidget* parent = nullptr);

    struct InputOptions {
        int max = 120;
        bool money = false;  // an amount in whole yen: the program's amount input
        bool digits = false; // a count or a year: digits only
        bool required = false;
        QString value;
    };
    // The input of a key: made on first use (holding value), the same one
    // afterwards. "mileage" takes the mileage formatter.
    QLineEdit* input(const std::string& key, const QString& label, InputOptions options);
    QLineEdit* input(const std::string& key, const QString& label) { return input(key, label, InputOptions{}); }
    // The input's text: digits only for "mileage", else trimmed.
    std::string text(const std::string& key) const;
    // An input's whole number, 0 when empty; a refusal with its message for
    // an amount with decimals or misplaced separators.
    std::int64_t number(const std::string& key) const;
    // Shows or hides an input with its label; a hidden input keeps its text.
    void showInput(const std::string& key, bool shown);

    QPushButton* dateButton(const QString& label, core::DateTime* date, bool future = false);
    QVBoxLayout* body() const { return body_; }
    // Adds a widget that is disabled while busy; a choice made in it counts
    // as an edit.
    void lock(QWidget* widget);
    // The user changed something: closing the form now asks first.
    void markEdited() { edited_ = true; }
    bool edited() const { return edited_; }
    void setError(const QString& text);
    QString error() const;
    bool busy() const { return busy_; }

    // Runs the action under the guard; nothing when busy or a required
    // input is empty (the first one is focused).
    void perform(const std::function<void()>& action);
    // Ends an action begun by performThen: busy ends and the failure, when
    // one is given, is said on the error line. Nothing once the form went.
    using Finish = std::function<void(std::exception_ptr failure)>;
    // As perform, for an action that answers later (a read on the runner):
    // start gets the finish to call and answers false when nothing began
    // (busy ends at once). The form stays busy, and cannot be closed,
    // until finish is called.
    void performThen(const std::function<bool(Finish finish)>& start);
    // The store call of a save, built from the inputs on the UI thread. It
    // answers the records it wrote when it can name them all, so the books
    // held take them without being read again; none reads them again.
    using StoreCall = std::function<std::optional<RecordSet>(Ledger&)>;
    // As perform, but only building the call runs here (its refusals show at
    // once); the call runs on the runner, waiting for it when another action
    // holds it. Busy, and the dialog cannot be closed, until the call has
    // returned; then done runs, while the runner stays busy until the books
    // brought up to it are shown. A failure keeps what was typed and says why.
    void performOnRunner(BackgroundRunner& runner, const std::function<StoreCall()>& build,
                         std::function<void()> done);
    QPushButton* saveButton() const { return save_; }
    void setSaveText(const QString& text);
    // The error line for a failure that is not a refusal.
    void setFailureText(const QString& text) { failureText_ = text; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setBusy(bool busy);
    // False, with the first empty required input focused, when one is empty.
    bool requiredFilled();
    void showFailure(const std::exception_ptr& failure);
    QString failureText() const;
    void store(BackgroundRunner& runner, StoreCall call, std::function<void()> done);
    void scrollIntoView(QWidget* field);
    // Cancel, Escape and the window's close: a form with edits asks first.
    void cancel();

    QDialog& dialog_;
    QVBoxLayout* body_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QString saveText_;
    QString failureText_;
    bool busy_ = false;
    bool edited_ = false;
    // The user chose to discard: the close that follows is not asked again.
    bool discarding_ = false;
    std::vector<std::pair<std::string, QLineEdit*>> inputs_;
    std::map<std::string, bool> required_;
    std::map<std::string, QLabel*> hints_;
    std::vector<QWidget*> locked_;
    std::vector<bool> enabledBefore_; // of locked_, while busy
};

// "Preencha este campo." / "入力してください。" when empty.
QString fillThisField();

} // namespace app
