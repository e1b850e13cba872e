/*
 * Shows a vector of JSON records as lines with edit and delete buttons, and writes the user's
 * changes straight into that vector. The constructor lays out the title and an inner layout, which
 * rebuild() fills from the records. A click changes one record through edit(), add() or the bin's
 * handler, and changed() then redraws the lines and tells the enclosing dialog. A record is known
 * only by its position, so object names and click handlers hold only until the next rebuild.
 */
#include "app/sections/ui/section_row_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shell/ui/program_icons.h"
#include "app/shell/ui/qt_text.h"

namespace app {

// rows is kept as a reference, so the vector must outlive this widget. setup has been moved from
// by the time the body runs, which is why the body reads setup_.
SectionRowList::SectionRowList(SectionRowListSetup setup, std::vector<core::Json>& rows, QWidget* parent)
    : QWidget(parent), setup_(std::move(setup)), rows_(rows) {
    setObjectName(qs(setup_.name));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    auto* title = new QLabel(qs(setup_.title.text()));
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    title->setWordWrap(true);
    column->addWidget(title);
    // The lines have a layout of their own so that rebuild() can empty it without touching the
    // title; it must exist before rebuild() is called.
    lines_ = new QVBoxLayout;
    lines_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(lines_);
    rebuild();
}

void SectionRowList::rebuild() {
    // takeAt() hands over the layout item but not its widget, so both are released here. Messages
    // added by markRow() sit in the same layout and go with the lines.
    while (QLayoutItem* item = lines_->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    for (std::size_t at = 0; at < rows_.size(); ++at) {
        const std::string suffix = std::to_string(at);
        auto* line = new QWidget;
        line->setObjectName(qs(setup_.name + "-row-" + suffix));
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* text = new QLabel(qs(setup_.describe(rows_[at])));
        text->setWordWrap(true);
        layout->addWidget(text, 1);
        auto* pencil = new QToolButton;
        pencil->setObjectName(qs(control("edit", suffix)));
        pencil->setIcon(programIcon(ProgramIcon::pencil));
        pencil->setToolTip(qs(app::tr("Editar")));
        pencil->setAccessibleName(pencil->toolTip());
        auto* bin = new QToolButton;
        bin->setObjectName(qs(control("delete", suffix)));
        bin->setIcon(programIcon(ProgramIcon::bin));
        bin->setToolTip(qs(app::tr("Excluir")));
        bin->setAccessibleName(bin->toolTip());
        // Queued: the line that holds the button is rebuilt by what it does.
        QObject::connect(pencil, &QToolButton::clicked, this, [this, at] { edit(at); }, Qt::QueuedConnection);
        QObject::connect(bin, &QToolButton::clicked, this, [this, at] {
            // The click arrives through the event queue, when the rows may already be fewer, so
            // the index is checked again before erasing.
            if (at < rows_.size()) rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(at));
            changed();
        }, Qt::QueuedConnection);
        layout->addWidget(pencil);
        layout->addWidget(bin);
        lines_->addWidget(line);
    }
    // With max 2 and two rows no button is made; deleting one row brings it back, because
    // changed() rebuilds.
    if (!setup_.max || rows_.size() < *setup_.max) {
        auto* add = new QPushButton(programIcon(ProgramIcon::add), qs(setup_.addLabel.text()));
        add->setObjectName(qs(control("add", {})));
        QObject::connect(add, &QPushButton::clicked, this, [this] { this->add(); }, Qt::QueuedConnection);
        auto* line = new QWidget;
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(add);
        layout->addStretch(1);
        lines_->addWidget(line);
    }
}

// A second message for the same row replaces the text of the first label, and an index without a
// line is ignored.
void SectionRowList::markRow(std::size_t at, const QString& text) {
    const QString name = qs(control("problem", std::to_string(at)));
    QLabel* problem = findChild<QLabel*>(name);
    if (problem == nullptr) {
        QWidget* line = findChild<QWidget*>(qs(setup_.name + "-row-" + std::to_string(at)));
        if (line == nullptr) return;
        problem = new QLabel;
        problem->setObjectName(name);
        problem->setStyleSheet("color: #b3261e;");
        problem->setWordWrap(true);
        // The place comes from the line itself, not from at: with a message already under row 0,
        // the line of row 1 stands at layout index 2.
        lines_->insertWidget(lines_->indexOf(line) + 1, problem);
    }
    problem->setText(text);
    problem->show();
}

void SectionRowList::edit(std::size_t at) {
    if (at >= rows_.size()) return;
    // The callback gets a pointer to this copy, which stays valid even if the vector changes while
    // the record dialog is open; the index is checked again afterwards for the same reason.
    const core::Json current = rows_[at];
    if (auto changedRow = setup_.edit(this, &current)) {
        if (at < rows_.size()) rows_[at] = std::move(*changedRow);
        changed();
    }
}

// A null record asks the callback for a new one. An empty answer leaves the rows alone and
// changed() is not called.
void SectionRowList::add() {
    if (auto added = setup_.edit(this, nullptr)) {
        rows_.push_back(std::move(*added));
        changed();
    }
}

std::string SectionRowList::control(const char* action, const std::string& suffix) const {
    const std::string tail = suffix.empty() ? std::string() : "-" + suffix;
    if (setup_.family.empty()) return setup_.name + "-" + action + tail;
    return setup_.family + "-" + action + "-" + setup_.name + tail;
}

void SectionRowList::changed() {
    rebuild();
    if (setup_.changed) setup_.changed();
}

} // namespace app
