/*
 * Makes the wrapped, selectable labels of a screen and the captions that join a form term to its
 * explanation. Heading and warning build on the plain label.
 */
#include "app/reports/ui/preparation_labels.h"

#include <QFont>

#include "app/i18n/app_language.h"
#include "app/shell/ui/balance_style.h"
#include "app/shell/ui/qt_text.h"

namespace app {

QLabel* preparationText(const std::string& content, const char* name) {
    auto* label = new QLabel(qs(content));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (name) label->setObjectName(name);
    return label;
}

QLabel* preparationHeading(const std::string& content) {
    auto* label = preparationText(content);
    QFont font = label->font();
    // Relative to the label's own font: 10 points become 13.
    font.setPointSizeF(font.pointSizeF() * 1.3);
    font.setBold(true);
    label->setFont(font);
    return label;
}

// Styles the label in place and returns the same pointer, so the call can sit inside addWidget.
QLabel* preparationWarning(QLabel* label) {
    showBalanceStyle(label, {}, true);
    return label;
}

std::string termLabel(std::string_view term, std::string_view portuguese) {
    std::string label = app::tr(portuguese);
    if (AppLanguage::isJapanese() && label.find(term) != std::string::npos) return label;
    return std::string(term) + " · " + label;
}

} // namespace app
