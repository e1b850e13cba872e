#pragma once

#include <QString>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

namespace app {

// A titled block whose content folds away and keeps what was typed in it
// (a checkable group box would disable the content instead).
inline QWidget* collapsibleSection(const QString& title, QWidget* content, bool open) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 4, 0, 4);
    auto* header = new QToolButton;
    header->setObjectName("section-toggle");
    header->setText(title);
    header->setCheckable(true);
    header->setChecked(open);
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    header->setAutoRaise(true);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    layout->addWidget(header);
    layout->addWidget(content);
    content->setVisible(open);
    QObject::connect(header, &QToolButton::toggled, content, [header, content](bool shown) {
        header->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
        content->setVisible(shown);
    });
    return box;
}

} // namespace app
