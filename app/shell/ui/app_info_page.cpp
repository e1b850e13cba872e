/*
 * Shows one help page as a centred, scrolling column: a title, then a heading and a body text for
 * each section. The constructor sets up the outer layout, hands rebuild to a LanguageScope and
 * runs it once itself. Each rebuild makes the whole column anew from page_ and swaps the new list
 * for the old, so no label is updated in place.
 */
#include "app/shell/ui/app_info_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/i18n/app_language.h"
#include "app/shell/ui/language_scope.h"
#include "app/shell/ui/link_text_view.h"
#include "app/shell/ui/scroll_to_top_list.h"

namespace app {
namespace {

constexpr int kMaxWidth = 720;

// The scale multiplies the label's default size: 1.8 turns 10 points into 18. The text is bold
// even at 1.0.
QLabel* styled(const std::string& text, double scale, const char* name) {
    auto* label = new QLabel(QString::fromStdString(text));
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

AppInfoPage::AppInfoPage(AppInfo page, QWidget* parent) : QWidget(parent), page_(page) {
    setObjectName(QStringLiteral("app-info-page"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    new LanguageScope(this, [this] { rebuild(); });
    rebuild();
}

void AppInfoPage::rebuild() {
    auto* column = new QWidget;
    column->setMaximumWidth(kMaxWidth);
    auto* sections = new QVBoxLayout(column);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->addWidget(styled(appInfoTitle(page_), 1.8, "info-title"));
    const std::vector<InfoSection> shown = appInfoSections(page_);
    if (shown.empty()) {
        // The page's file could not be read at start: say so rather than
        // showing a title over nothing.
        sections->addSpacing(12);
        sections->addWidget(styled(app::tr("Não foi possível carregar esta página de ajuda."), 1.0, "info-missing"));
    }
    for (const InfoSection& section : shown) {
        sections->addSpacing(12);
        sections->addWidget(styled(section.heading, 1.25, "info-heading"));
        auto* body = new LinkText(QString::fromStdString(section.body));
        body->setObjectName(QStringLiteral("info-body"));
        sections->addWidget(body);
    }

    // Centred, never wider than a comfortable reading width.
    auto* centre = new QWidget;
    auto* row = new QHBoxLayout(centre);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    // The 1:100:1 stretches give a narrow page almost wholly to the column; on a wide one the
    // maximum stops it at 720 and the sides share the rest.
    row->addWidget(column, 100);
    row->addStretch(1);

    auto* list = new ScrollToTopList(QMargins(16, 16, 16, 16), {centre});
    // list_ has to be null before the first rebuild, which adds the list instead of replacing one.
    if (list_) {
        delete layout_->replaceWidget(list_, list); // the old item is ours to free
        // replaceWidget leaves the old list a child of the page, so it is deleted here, once
        // control is back in the event loop.
        list_->deleteLater();
    } else {
        layout_->addWidget(list);
    }
    list_ = list;
}

} // namespace app
