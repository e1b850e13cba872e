/*
 * Passes language changes from AppLanguage to a view through a shared relay, whose mutex guards
 * the pointer to this object.
 */
#include "app/shell/ui/language_scope.h"

#include <mutex>

#include <QMetaObject>

#include "app/i18n/app_language.h"

namespace app {

// Shared with the listener, which may outlive this object by a moment on
// another thread.
struct LanguageScope::Relay {
    std::mutex mutex;
    LanguageScope* target = nullptr;
};

LanguageScope::LanguageScope(QObject* parent, std::function<void()> retranslate)
    : QObject(parent), relay_(std::make_shared<Relay>()), retranslate_(std::move(retranslate)) {
    relay_->target = this;
    listener_ = AppLanguage::addListener([relay = relay_] {
        std::lock_guard lock(relay->mutex);
        if (!relay->target) return;
        LanguageScope* target = relay->target;
        // With target as context, a call from another thread is queued to target's thread, and Qt
        // drops it if target is destroyed first.
        QMetaObject::invokeMethod(target, [target] {
            if (target->retranslate_) target->retranslate_();
            emit target->languageChanged();
        });
    });
}

LanguageScope::~LanguageScope() {
    AppLanguage::removeListener(listener_);
    // Waits for a listener already running; one that starts later finds null and returns.
    std::lock_guard lock(relay_->mutex);
    relay_->target = nullptr;
}

} // namespace app
