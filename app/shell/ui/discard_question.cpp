/*
 * Asks in a dialog whether what was filled in on a form may be thrown away, with one button that
 * closes it with true and another that rejects it, and reduces the outcome to a bool.
 */
#include "app/shell/ui/discard_question.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "app/i18n/app_language.h"
#include "app/shell/ui/app_dialog.h"

namespace app {

bool confirmDiscard(QWidget* parent) {
    const QVariant answer = showAppDialog(parent, [](QDialog& dialog) -> QWidget* {
        auto* text = new QLabel(QString::fromStdString(tr("O que foi preenchido neste formulário será perdido.")));
        text->setWordWrap(true);
        auto* discard = new QPushButton(QString::fromStdString(tr("Descartar")));
        discard->setObjectName("discard-confirm");
        QObject::connect(discard, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, true); });
        // Return and Escape both keep the form: only a deliberate choice discards.
        auto* keep = new QPushButton(QString::fromStdString(tr("Continuar editando")));
        keep->setObjectName("discard-keep-editing");
        QObject::connect(keep, &QPushButton::clicked, &dialog, &QDialog::reject);
        return dialogContent(dialog, QString::fromStdString(tr("Descartar o que foi preenchido?")), text, {discard, keep});
    });
    // Consent takes a valid answer that holds true; an invalid QVariant or a false one returns
    // false, which means the form stays.
    return answer.isValid() && answer.toBool();
}

} // namespace app
