#include "app/shell/ui/dialog_dispose.h"

#include <QDialog>
#include <QPointer>

namespace app {
namespace {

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

} // namespace

QVariant showDisposingDialog(QWidget* parent, const DialogBuilder& build, std::function<void()> dispose) {
    QPointer<QDialog> dialog = openAppDialog(parent, build);
    new Disposer(dialog, std::move(dispose));
    const QVariant result = runAppDialog(dialog);
    // Deleted later, so the content outlives the caller's handling of the result.
    if (dialog) dialog->deleteLater();
    return result;
}

} // namespace app
