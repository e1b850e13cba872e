#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QString>
#include <QWidget>

#include "app/books/ui/finance_context.h"
#include "app/store/ui/page_context.h"

class QDialog;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace app {

// The text fields of a finance dialog by key, in the order of their initial
// texts. They live as long as the dialog, across rebuilds of its content.
class FinanceTextFields {
public:
    // The field of the key; null for a key the dialog was not given.
    QLineEdit* field(std::string_view key) const;
    std::string text(std::string_view key) const;
    const std::vector<std::pair<std::string, QLineEdit*>>& all() const { return fields_; }

private:
    friend class FinanceDialog;
    std::vector<std::pair<std::string, QLineEdit*>> fields_;
};

// Runs a change of the caller's own values, then rebuilds the content.
using FinanceRebuild = std::function<void(const std::function<void()>& change)>;
// Makes the form's content anew on every rebuild.
using FinanceContentBuilder = std::function<QWidget*(const FinanceTextFields& fields, const FinanceRebuild& rebuild)>;
// Reads the fields and answers the work that stores the change on the
// runner's worker; a core::FormatException (here or there) is a refusal
// whose text the dialog shows, any other failure shows the generic text.
using FinanceSave = std::function<BackgroundRunner::Work(const FinanceTextFields& fields)>;

struct FinanceDialogParts {
    // Portuguese source of the title (translated on every rebuild).
    std::string title;
    std::vector<std::pair<std::string, std::string>> initialTexts;
    FinanceContentBuilder content;
    FinanceSave save;
};

// The one form dialog of the accounts screen: title bar with a close button,
// the caller's content, the error line, the busy bar and "Salvar".
class FinanceDialog : public QWidget {
    Q_OBJECT

public:
    FinanceDialog(QDialog& dialog, FinanceDialogParts parts, BackgroundRunner* runner, QWidget* parent = nullptr);

    // Validates every field, then runs the save on the runner; closes the
    // dialog with true once it succeeded and the books were read again,
    // otherwise shows why and stays open.
    void submit();
    bool busy() const { return busy_; }
    const std::string& error() const { return error_; }
    const FinanceTextFields& fields() const { return fields_; }

private:
    void rebuild();
    void showState();
    bool validateAll();

    void failed(const std::string& message);

    QDialog& dialog_;
    FinanceDialogParts parts_;
    BackgroundRunner* runner_;
    FinanceTextFields fields_;
    bool busy_ = false;
    bool saved_ = false;
    std::string error_;
    // Fields that showed a message are checked again after each rebuild.
    std::vector<QString> flagged_;

    QWidget* fieldStore_;
    QLabel* title_;
    QToolButton* close_;
    QVBoxLayout* contentHolder_;
    QWidget* content_ = nullptr;
    QLabel* errorLine_;
    QProgressBar* progress_;
    QPushButton* save_;
};

// Shows a finance dialog and waits until it closes: true after a successful
// save (the books having been read again), false when closed any other way.
bool showFinanceDialog(const FinanceContext& context, FinanceDialogParts parts);

} // namespace app
