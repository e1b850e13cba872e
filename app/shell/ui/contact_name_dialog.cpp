/*
 * Asks for a name in a dialog and checks it each time the user tries to save. A message from the
 * caller's rule keeps the dialog open for another try; no message closes it with the trimmed name.
 * The correction of a stored contact is the same dialog with its own texts and the current name as
 * the start.
 */
#include "app/shell/ui/contact_name_dialog.h"

#include <utility>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/qt_text.h"
#include "core/text.h"

namespace app {

ContactNameDialog::ContactNameDialog(std::string currentName, bool isCustomer)
    : currentName_(std::move(currentName)), isCustomer_(isCustomer) {}

std::optional<std::string> ContactNameDialog::exec(QWidget* parent, const NameProblem& problem) const {
    return ask(parent, t(isCustomer_ ? "Editar cliente" : "Editar fornecedor"), t("Nome"), currentName_,
               t("A correção também será aplicada aos lançamentos deste cadastro. Valores e totais serão preservados."),
               t("Salvar nome"), problem);
}

std::optional<std::string> ContactNameDialog::ask(QWidget* parent, const QString& title, const QString& label,
                                                  const std::string& start, const QString& note,
                                                  const QString& saveText, const NameProblem& problem) {
    const QVariant result = showAppDialog(parent, [&](QDialog& dialog) -> QWidget* {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new QLabel(label));
        auto* field = new QLineEdit(qs(start));
        field->setObjectName("contact-name");
        // The starting text is already in the field, so a longer one is cut to 120 here.
        // Surrounding spaces count too, as trimming waits until saving.
        field->setMaxLength(120);
        column->addWidget(field);
        auto* error = new QLabel;
        error->setObjectName("contact-name-error");
        error->setStyleSheet("color: #b3261e;");
        error->hide();
        column->addWidget(error);
        if (!note.isEmpty()) {
            auto* hint = new QLabel(note);
            hint->setWordWrap(true);
            column->addWidget(hint);
        }
        auto* cancel = new QPushButton(t("Cancelar"));
        cancel->setObjectName("contact-cancel");
        auto* save = new QPushButton(saveText);
        save->setObjectName("contact-save");
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
        // The pointers and the rule are captured by value: this runs on a later click or Enter,
        // after the building function has returned and its locals are gone.
        auto accept = [&dialog, field, error, problem] {
            // "  Ana  " is both checked and returned as "Ana".
            const std::string name = core::trim(field->text().toStdString());
            if (const auto message = problem(name)) {
                error->setText(t(*message));
                error->show();
                return;
            }
            closeDialog(dialog, qs(name));
        };
        QObject::connect(save, &QPushButton::clicked, &dialog, accept);
        QObject::connect(field, &QLineEdit::returnPressed, &dialog, accept);
        field->setFocus();
        return dialogContent(dialog, title, body, {cancel, save});
    });
    // An invalid value means cancelled. An empty name that the rule accepts is still a valid
    // string, so the two stay distinct.
    if (!result.isValid()) return std::nullopt;
    return result.toString().toStdString();
}

} // namespace app
