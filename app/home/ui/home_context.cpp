#include "app/home/ui/home_context.h"

#include "app/store/ledger.h"

namespace app {

HomeContext::HomeContext(PageContext page, const HomeBooks& books, const std::vector<Activity>& activities,
                         const HomeSelection& selection, Hooks hooks, QObject* parent)
    : QObject(parent), page_(std::move(page)), books_(books), activities_(activities), selection_(selection),
      hooks_(std::move(hooks)) {}

void HomeContext::notice(const QString& text) const {
    if (page_.notice) page_.notice(text);
}

void HomeContext::refreshAccounting() const {
    if (page_.runner) page_.runner->refresh();
}

bool HomeContext::run(std::function<void(Ledger&)> action, const std::string& failureText,
                      std::function<void()> onSuccess, bool rereadBooks) const {
    if (busy() || !page_.runner) return false;
    return page_.runner->run(
        parent(),
        [action = std::move(action), onSuccess = std::move(onSuccess)](Ledger& ledger) -> std::function<void()> {
            action(ledger);
            return onSuccess;
        },
        failureText, {}, rereadBooks);
}

} // namespace app
