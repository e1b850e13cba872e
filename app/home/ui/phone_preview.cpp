/*
 * Asks the host to turn the phone-sized preview on or off and records the new state only on a
 * successful reply. A toggle is dropped while the session is busy, and the session stays busy from
 * the request to its reply, so requests cannot overlap. Without a channel, or on any other reply,
 * the user gets a notice and shown_ stays as it was.
 */
#include "app/home/ui/phone_preview.h"

#include <QPointer>

#include "app/home/ui/home_notices.h"
#include "app/home/ui/home_session.h"
#include "app/i18n/app_language.h"
#include "app/shell/ui/qt_text.h"
#include "platform/engine/messenger.h"

namespace app {

namespace {

constexpr const char* kWindowChannel = "app_quorrelantiva/window";

} // namespace

PhonePreview::PhonePreview(HomeSession& session, HomeNotices& notices, QObject* parent)
    : QObject(parent), session_(session), notices_(notices) {}

PhonePreview::~PhonePreview() = default;

void PhonePreview::setMessenger(engine::BinaryMessenger* messenger) {
    channel_ = messenger ? std::make_unique<engine::MethodChannel>(*messenger, kWindowChannel) : nullptr;
}

void PhonePreview::togglePhonePreview() {
    if (session_.busy()) return;
    const bool wanted = !shown_;
    const QString failure = qs(app::tr("Não foi possível ajustar a janela."));
    if (!channel_) {
        notices_.notice(failure);
        return;
    }
    session_.setOwnBusy(true);
    // The reply comes through a callback that may outlive this object; the guarded pointer then
    // reads as null.
    QPointer<PhonePreview> self(this);
    channel_->invokeMethod("preview", wanted, [self, wanted, failure](const engine::MethodReply& reply) {
        if (!self) return;
        self->session_.setOwnBusy(false);
        if (reply.kind == engine::MethodReply::Kind::success) {
            self->shown_ = wanted; // the menu reads it when it opens
        } else {
            self->notices_.notice(failure);
        }
    });
}

} // namespace app
