#include "app/shell/ui/app_dialog.h"

#include <algorithm>

#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {
namespace {

constexpr const char* kResultProperty = "appDialogResult";

// Runs a callback when the dialog's content is destroyed.
class Disposer : public QObject {
public:
    Disposer(QObject* parent, std::function<void()> dispose) : QObject(parent), dispose_(std::move(dispose)) {}
    ~Disposer() override {
        if (dispose_) dispose_();
    }

private:
    std::function<void()> dispose_;
};

QDialog* openDialog(QWidget* parent, const DialogBuilder& build) {
    auto* dialog = new QDialog(parent);
    dialog->setModal(true);
    auto* layout = new QVBoxLayout(dialog);
    if (QWidget* content = build(*dialog)) layout->addWidget(content);
    return dialog;
}

constexpr const char* kFullWindowProperty = "appDialogFullWindow";
constexpr int kFormWidth = 520;

// Where a dialog may spread: the window it opens over, else the screen.
QRect room(const QDialog* dialog) {
    if (const QWidget* parent = dialog->parentWidget()) return parent->window()->geometry();
    const QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Gives the dialog its size, at most most of the room, centred over it.
void place(QDialog* dialog, QSize size, const QRect& limit) {
    size = size.boundedTo(QSize(limit.width() * 95 / 100, limit.height() * 90 / 100));
    dialog->resize(size.expandedTo(dialog->minimumSize()));
    if (dialog->parentWidget()) dialog->move(limit.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}

// A scrolling form asks for little room of its own; show as much of it as
// the window allows, so the dialog does not open as a sliver. A size the
// content chose itself is kept.
void fitDialog(QDialog* dialog) {
    const QRect limit = room(dialog);
    if (dialog->property(kFullWindowProperty).toBool()) {
        // The content's own layout would otherwise shrink it to its hint.
        dialog->setMinimumSize(limit.size());
        dialog->setGeometry(limit);
        return;
    }
    const bool chosen = dialog->testAttribute(Qt::WA_Resized);
    const QSize chosenSize = dialog->size();
    // Lays the content out once, so the size given below is the one shown.
    dialog->adjustSize();
    if (chosen) {
        place(dialog, chosenSize, limit);
        return;
    }
    QSize wanted = dialog->sizeHint();
    const auto areas = dialog->findChildren<QScrollArea*>();
    // Wrapped texts in a scrolling form would otherwise settle on a narrow column.
    if (!areas.isEmpty()) wanted.setWidth(std::max(wanted.width(), kFormWidth));
    for (const QScrollArea* area : areas) {
        const QWidget* inner = area->widget();
        if (!inner) continue;
        const QSize shown = area->sizeHint(); // what the dialog's hint already gives it
        const QSize full = inner->sizeHint().expandedTo(inner->minimumSizeHint());
        wanted.rwidth() += std::max(0, full.width() - shown.width());
        wanted.rheight() += std::max(0, full.height() - shown.height());
    }
    place(dialog, wanted, limit);
}

// The result the dialog was closed with; dialog is null afterwards when the
// dialog died while shown.
QVariant runDialog(QPointer<QDialog>& dialog) {
    fitDialog(dialog);
    const std::optional<int> code = execDialog(dialog);
    if (!code || !dialog) return {};
    const QVariant result = dialog->property(kResultProperty);
    return *code == QDialog::Accepted ? result : QVariant();
}

} // namespace

std::optional<int> execDialog(QDialog* dialog) {
    const QPointer<QDialog> alive(dialog);
    const int code = dialog->exec();
    if (!alive) return std::nullopt;
    return code;
}

void closeDialog(QDialog& dialog, const QVariant& result) {
    dialog.setProperty(kResultProperty, result);
    dialog.accept();
}

QVariant showAppDialog(QWidget* parent, const DialogBuilder& build) {
    QPointer<QDialog> dialog = openDialog(parent, build);
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        label->setTextInteractionFlags(label->textInteractionFlags() | Qt::TextSelectableByMouse |
                                       Qt::TextSelectableByKeyboard);
    }
    const QVariant result = runDialog(dialog);
    delete dialog.data();
    return result;
}

QVariant showDisposingDialog(QWidget* parent, const DialogBuilder& build, std::function<void()> dispose) {
    QPointer<QDialog> dialog = openDialog(parent, build);
    new Disposer(dialog, std::move(dispose));
    const QVariant result = runDialog(dialog);
    if (dialog) dialog->deleteLater();
    return result;
}

QVariant showFullWindowDialog(QWidget* parent, const DialogBuilder& build) {
    QPointer<QDialog> dialog = openDialog(parent, build);
    dialog->layout()->setContentsMargins(0, 0, 0, 0);
    dialog->setProperty(kFullWindowProperty, true);
    const QVariant result = runDialog(dialog);
    delete dialog.data();
    return result;
}

QLabel* newPageTitle() {
    auto* title = new QLabel;
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    title->setFont(font);
    return title;
}

QWidget* dialogContent(QDialog& dialog, const QString& title, QWidget* body, const std::vector<QPushButton*>& buttons) {
    dialog.setWindowTitle(title);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* heading = new QLabel(title);
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    heading->setFont(font);
    column->addWidget(heading);
    column->addWidget(body);
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* button : buttons) row->addWidget(button);
    if (!buttons.empty()) buttons.back()->setDefault(true);
    column->addLayout(row);
    return content;
}

} // namespace app
