#pragma once

#include <memory>
#include <optional>

#include <QWidget>

#include "host/window_rules.h"
#include "platform/engine/engine.h"

namespace host {

// The main window: fixed width (the user can drag only the height), hosts
// the application's view as its only child, stays hidden until the view has
// drawn its first frame, and serves the window channel.
class EngineWindow : public QWidget {
    Q_OBJECT

public:
    explicit EngineWindow(engine::EngineProject project);
    ~EngineWindow() override;

    bool open(const QString& title, LogicalSize size);
    bool resizeTo(LogicalSize size);
    void setQuitWhenClosed(bool quit) { quitWhenClosed_ = quit; }

    // Outer width in physical pixels; 0 before the window is open.
    int fixedWidth() const { return fixedWidth_; }
    engine::Engine* engine() const;
    QWidget* content() const;

    // The monitor the window is on (or, before it opens, the one under the
    // mouse), in physical pixels; nullopt when no screen is known.
    std::optional<MonitorInfo> currentMonitor(bool underCursor) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
#ifdef _WIN32
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
#endif

private:
    bool onWindowCreated();
    void onWindowDestroying();
    void applyGeometry(const PixelRect& physical);
    FrameMargins frameMargins() const;
    void refitToFrame();

    engine::EngineProject project_;
    std::unique_ptr<engine::ViewController> controller_;
    std::unique_ptr<engine::MethodChannel> channel_;
    int fixedWidth_ = 0;
    // The size last asked for and the frame it was fitted with: the window
    // manager's frame is known only once the window is on screen.
    LogicalSize requested_;
    FrameMargins fittedFrame_;
    bool quitWhenClosed_ = false;
};

// Registers the native plug-ins with the engine, in their fixed order.
void registerNativePlugins(engine::Engine& engine);

} // namespace host
