/*
 * Builds one password form and turns the way it closes into three outcomes: a typed password, an
 * empty text for going on without one, or nothing at all. Two local lambdas share the state of the
 * optional switch, so the fields on view and the check made on "Continuar" follow the same choice.
 * A problem found by fiscalPasswordProblem is shown inside the form, which stays open until the
 * input passes or the user leaves.
 */
#include "app/declaration/ui/fiscal_password_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/declaration/fiscal_password_rules.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/qt_text.h"

namespace app {

std::optional<std::string> fiscalPasswordDialog(QWidget* parent, const QString& title, FiscalPasswordOptions options) {
    const QVariant result = showAppDialog(parent, [&](QDialog& dialog) -> QWidget* {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        QCheckBox* usePassword = nullptr;
        if (options.allowPlain) {
            usePassword = new QCheckBox(t("Proteger este backup com senha"));
            usePassword->setObjectName("fiscal-password-use");
            // A backup called encrypted starts encrypted; the user may still
            // switch it off.
            usePassword->setChecked(true);
            column->addWidget(usePassword);
        }
        auto* plainNote = new QLabel(t("O backup ficará sem senha. Escolha uma pasta de sua confiança."));
        plainNote->setObjectName("fiscal-password-plain-note");
        plainNote->setWordWrap(true);
        auto* hint = new QLabel(t("Use seis dígitos ou uma senha de sua escolha. Guarde-a para reabrir."));
        hint->setWordWrap(true);
        auto* passwordLabel = new QLabel(t("Senha"));
        auto* password = new QLineEdit;
        password->setObjectName("fiscal-password");
        password->setEchoMode(QLineEdit::Password);
        passwordLabel->setBuddy(password);
        auto* repeatLabel = new QLabel(t("Repita a senha"));
        auto* repeat = new QLineEdit;
        repeat->setObjectName("fiscal-password-repeat");
        repeat->setEchoMode(QLineEdit::Password);
        repeatLabel->setBuddy(repeat);
        auto* show = new QCheckBox(t("Mostrar senha"));
        show->setObjectName("fiscal-password-show");
        auto* error = new QLabel;
        error->setObjectName("fiscal-password-error");
        error->setStyleSheet("color: #b3261e;");
        error->setWordWrap(true);
        error->hide();
        for (QWidget* widget : std::initializer_list<QWidget*>{plainNote, hint, passwordLabel, password, repeatLabel,
                                                                repeat, show, error}) {
            column->addWidget(widget);
        }
        auto* cancel = new QPushButton(t("Cancelar"));
        cancel->setObjectName("fiscal-password-cancel");
        auto* proceed = new QPushButton(t("Continuar"));
        proceed->setObjectName("fiscal-password-continue");

        // Without allowPlain there is no switch and the pointer stays null, which counts as "a
        // password is wanted".
        const auto withPassword = [usePassword] { return !usePassword || usePassword->isChecked(); };
        // The handlers run after this builder has returned, so widgets and options are captured by
        // copy; a reference to a local pointer would dangle.
        const auto arrange = [=] {
            const bool shown = withPassword();
            plainNote->setVisible(!shown);
            for (QWidget* widget : std::initializer_list<QWidget*>{hint, passwordLabel, password, show}) {
                widget->setVisible(shown);
            }
            // The second field needs both conditions: with confirm off, a visible password field
            // still stands alone.
            repeatLabel->setVisible(shown && options.confirm);
            repeat->setVisible(shown && options.confirm);
            // A complaint about the password no longer applies once the switch is off.
            if (!shown) error->hide();
            if (shown) password->setFocus();
        };
        if (usePassword) QObject::connect(usePassword, &QCheckBox::toggled, body, arrange);
        QObject::connect(show, &QCheckBox::toggled, body, [password, repeat](bool visible) {
            const auto mode = visible ? QLineEdit::Normal : QLineEdit::Password;
            password->setEchoMode(mode);
            repeat->setEchoMode(mode);
        });
        // The switch was set before its signal was connected, so no toggle has run arrange yet;
        // this call gives the form its first layout.
        arrange();
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
        QObject::connect(proceed, &QPushButton::clicked, &dialog, [=, &dialog] {
            const bool shown = withPassword();
            // Hidden fields keep their text, so the check is told whether a password is wanted
            // instead of judging by the texts alone.
            const auto problem = fiscalPasswordProblem(shown, options.confirm, password->text().toStdString(),
                                                       repeat->text().toStdString());
            error->setText(problem ? t(*problem) : QString());
            error->setVisible(problem.has_value());
            // The text is copied out here, before the finished handler below clears the fields.
            if (!problem) closeDialog(dialog, shown ? password->text() : QString());
        });
        QObject::connect(&dialog, &QDialog::finished, body, [password, repeat] {
            // Nothing typed stays in the fields once the dialog is over.
            password->clear();
            repeat->clear();
        });
        return dialogContent(dialog, title, body, {cancel, proceed});
    });
    // Only a close without a value gives an invalid variant. One holding an empty QString is still
    // valid, so going on without a password returns "" and not none.
    if (!result.isValid()) return std::nullopt;
    return result.toString().toStdString();
}

} // namespace app
