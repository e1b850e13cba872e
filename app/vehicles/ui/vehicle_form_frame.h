#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QString>
#include <QWidget>

#include "core/civil_time.h"

class QDialog;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace app {

// The frame of the two vehicle dialogs: keyed text inputs with their checks,
// date buttons, the busy flag that locks every control, the error line and
// the guarded save that keeps what was typed on any failure.
class VehicleFormFrame : public QWidget {
    Q_OBJECT

public:
    VehicleFormFrame(QDialog& dialog, QWidget* parent = nullptr);

    struct InputOptions {
        int max = 120;
        bool money = false;
        bool required = false;
        QString value;
    };
    // The input of a key: made on first use (holding value), the same one
    // afterwards. "mileage" takes the mileage formatter.
    QLineEdit* input(const std::string& key, const QString& label, InputOptions options);
    QLineEdit* input(const std::string& key, const QString& label) { return input(key, label, InputOptions{}); }
    // The input's text: digits only for "mileage", else trimmed.
    std::string text(const std::string& key) const;
    std::int64_t number(const std::string& key) const;
    // Shows or hides an input with its label; a hidden input keeps its text.
    void showInput(const std::string& key, bool shown);

    QPushButton* dateButton(const QString& label, core::DateTime* date, bool future = false);
    QVBoxLayout* body() const { return body_; }
    // Adds a widget that is disabled while busy.
    void lock(QWidget* widget);
    void setError(const QString& text);
    QString error() const;
    bool busy() const { return busy_; }

    // Runs the action under the guard; nothing when busy or a required
    // input is empty (the first one is focused).
    void perform(const std::function<void()>& action);
    QPushButton* saveButton() const { return save_; }
    void setSaveText(const QString& text);
    // The error line for a failure that is not a refusal.
    void setFailureText(const QString& text) { failureText_ = text; }

private:
    void setBusy(bool busy);
    void scrollIntoView(QWidget* field);

    QDialog& dialog_;
    QVBoxLayout* body_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QString saveText_;
    QString failureText_;
    bool busy_ = false;
    std::vector<std::pair<std::string, QLineEdit*>> inputs_;
    std::map<std::string, bool> required_;
    std::map<std::string, QLabel*> hints_;
    std::vector<QWidget*> locked_;
};

// "Preencha este campo." / "入力してください。" when empty.
QString fillThisField();

} // namespace app
