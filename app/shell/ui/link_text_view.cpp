/*
 * Turns plain text into rich text with its addresses as anchors, and hands a clicked address to a
 * replaceable opener. When the address is invalid or the opener fails, the user gets a notice
 * instead.
 */
#include "app/shell/ui/link_text_view.h"

#include <QDesktopServices>
#include <QUrl>

#include "app/i18n/app_language.h"
#include "app/shell/link_text.h"
#include "app/shell/ui/notices.h"
#include "app/shell/failure.h"

namespace app {
LinkText::Opener LinkText::systemOpener() {
    return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

LinkText::LinkText(const QString& text, QWidget* parent, Opener opener)
    : QLabel(parent), opener_(opener ? std::move(opener) : systemOpener()) {
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    // If true, QLabel would open links itself and not emit linkActivated, bypassing opener_.
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::TextBrowserInteraction);
    connect(this, &QLabel::linkActivated, this, &LinkText::open);
    setLinkedText(text);
}

void LinkText::setLinkedText(const QString& text) {
    plain_ = text;
    const QString colour = palette().color(QPalette::Highlight).name();
    // pre-wrap keeps the line breaks and runs of spaces that HTML would otherwise collapse.
    QString html = QStringLiteral("<span style=\"white-space: pre-wrap;\">");
    for (const LinkPiece& piece : splitLinks(text.toStdString())) {
        const QString escaped = QString::fromStdString(piece.text).toHtmlEscaped();
        if (piece.isLink) {
            // Both arguments go in one arg call, so an address containing "%2F" stays whole; a
            // second chained call would put the colour in place of its "%2".
            html += QStringLiteral("<a href=\"%1\" style=\"color: %2; text-decoration: underline;\">%1</a>")
                        .arg(escaped, colour);
        } else {
            html += escaped;
        }
    }
    html += QStringLiteral("</span>");
    setText(html);
}

void LinkText::open(const QString& address) {
    const QUrl url(address, QUrl::TolerantMode);
    bool opened = false;
    try {
        // An invalid address does not reach the opener; false and an exception both lead to the
        // notice below.
        opened = url.isValid() && opener_(url);
    } catch (...) {
        reportFailure("tolvek.ui", "opening a link");
        opened = false;
    }
    if (opened) return;
    const QString text =
        QString::fromStdString(app::tr("Não foi possível abrir o navegador. Você pode selecionar e copiar o endereço."));
    emit notice(text);
    postNotice(this, text);
}

} // namespace app
