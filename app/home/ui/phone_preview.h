#pragma once

#include <memory>

#include <QObject>

namespace engine {
class BinaryMessenger;
class MethodChannel;
} // namespace engine

namespace app {

class HomeNotices;
class HomeSession;

// The phone-sized window preview, which the host makes: asked for (or
// back) through the host's window channel, the home busy until the host
// answers; the state follows only the host's confirmation.
class PhonePreview : public QObject {
    Q_OBJECT

public:
    PhonePreview(HomeSession& session, HomeNotices& notices, QObject* parent = nullptr);
    ~PhonePreview() override;

    // The host's channels; none in tests that do not give one.
    void setMessenger(engine::BinaryMessenger* messenger);
    void togglePhonePreview();
    bool shown() const { return shown_; }

private:
    HomeSession& session_;
    HomeNotices& notices_;
    std::unique_ptr<engine::MethodChannel> channel_;
    bool shown_ = false;
};

} // namespace app
