#include "app/shell/ui/app_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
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

QVariant runDialog(QDialog* dialog) {
    const int code = dialog->exec();
    const QVariant result = dialog->property(kResultProperty);
    return code == QDialog::Accepted ? result : QVariant();
}

} // namespace

void closeDialog(QDialog& dialog, const QVariant& result) {
    dialog.setProperty(kResultProperty, result);
    dialog.accept();
}

QVariant showAppDialog(QWidget* parent, const DialogBuilder& build) {
    QDialog* dialog = openDialog(parent, build);
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        label->setTextInteractionFlags(label->textInteractionFlags() | Qt::TextSelectableByMouse |
                                       Qt::TextSelectableByKeyboard);
    }
    const QVariant result = runDialog(dialog);
    delete dialog;
    return result;
}

QVariant showDisposingDialog(QWidget* parent, const DialogBuilder& build, std::function<void()> dispose) {
    QDialog* dialog = openDialog(parent, build);
    new Disposer(dialog, std::move(dispose));
    const QVariant result = runDialog(dialog);
    dialog->deleteLater();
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
