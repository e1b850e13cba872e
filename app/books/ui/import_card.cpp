/*
 * Builds one framed card with a title label above the given widgets, and returns it without a
 * parent, so the caller must place it in a layout or delete it.
 */
#include "app/books/ui/import_card.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include "app/shell/ui/qt_text.h"
#include "app/shell/ui/card_style.h"

namespace app {

QFrame* importCard(const QString& title, const QList<QWidget*>& children) {
    auto* card = new QFrame;
    card->setObjectName("import-card");
    // The colour follows the title's text: only a title equal to what t("No arquivo") returns at
    // this moment gets the light blue background.
    const bool fileCard = title == t("No arquivo");
    card->setStyleSheet(lightCardSheet("QFrame#import-card",
                                       QString("border: 1px solid #1f3a68; border-radius: 10px; background: %1")
                                           .arg(fileCard ? "#e7f1fc" : "#ffffff")));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    // Its size follows the page's text scale (set as it is shown).
    auto* heading = new QLabel(title);
    heading->setProperty(kCardTitle, true);
    column->addWidget(heading);
    column->addSpacing(6);
    for (QWidget* child : children) column->addWidget(child);
    return card;
}

} // namespace app
