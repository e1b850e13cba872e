/*
 * Fits the main window to a monitor, runs the application's view inside it and tears both down
 * again. open() places the hidden window, then onWindowCreated() loads the view, connects the
 * channel and draws a first frame, whose callback shows the window. After that the move, show,
 * resize and activation handlers lead to refitToFrame(), which fits requested_ again when the
 * measured frame differs from fittedFrame_. controller_ is null before opening and after closing,
 * so engine() and content() can return null and the handlers test for it.
 */
#include "host/engine_window.h"

#include <memory>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QTimer>
#include <QScreen>
#include <QWindow>

#include "host/window_channel.h"
#ifdef _WIN32
#include "host/win32/win32_host.h"
#endif
#include "platform/plugins/native_plugins.h"

namespace host {

EngineWindow::EngineWindow(engine::EngineProject project) : project_(std::move(project)) {}

EngineWindow::~EngineWindow() {
    // The view is a child of this window but is deleted through controller_, so it is gone before
    // ~QWidget deletes the remaining children.
    onWindowDestroying();
}

engine::Engine* EngineWindow::engine() const {
    return controller_ ? controller_->engine() : nullptr;
}

QWidget* EngineWindow::content() const {
    return controller_ ? controller_->view() : nullptr;
}

std::optional<MonitorInfo> EngineWindow::currentMonitor(bool underCursor) const {
    QScreen* screen = underCursor ? QGuiApplication::screenAt(QCursor::pos()) : this->screen();
    // screenAt() finds nothing when the point lies on no screen; the primary one then stands in.
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    const double ratio = screen->devicePixelRatio();
    const QRect area = screen->availableGeometry();
    MonitorInfo info;
    // The far edges use left + width because QRect::right() is one pixel less. A 1280 wide area at
    // ratio 1.5 gives 1920.
    info.workArea = PixelRect{static_cast<int>(area.left() * ratio), static_cast<int>(area.top() * ratio),
                              static_cast<int>((area.left() + area.width()) * ratio),
                              static_cast<int>((area.top() + area.height()) * ratio)};
    // Ratio 1.5 becomes 144 dpi, which fitOnMonitor() divides by 96 to get the scale back.
    info.dpi = 96.0 * ratio;
    return info;
}

void EngineWindow::applyGeometry(const PixelRect& physical) {
    // Qt places windows in device-independent pixels.
    const double ratio = screen() ? screen()->devicePixelRatio() : 1.0;
    const int width = static_cast<int>(physical.width() / ratio);
    // Equal minimum and maximum lock the width while the height stays free. The limits change
    // before setGeometry(), which would otherwise clamp the new width to the old ones.
    setMinimumWidth(width);
    setMaximumWidth(width);
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    setGeometry(static_cast<int>(physical.left / ratio), static_cast<int>(physical.top / ratio), width,
                static_cast<int>(physical.height() / ratio));
}

FrameMargins EngineWindow::frameMargins() const {
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    const double ratio = screen() ? screen()->devicePixelRatio() : 1.0;
    auto physical = [ratio](int logical) { return static_cast<int>(logical * ratio); };
    // right() and bottom() are both one short in each rectangle, so the differences are exact. All
    // four are 0 while the window has no frame.
    return {physical(inner.left() - outer.left()), physical(inner.top() - outer.top()),
            physical(outer.right() - inner.right()), physical(outer.bottom() - inner.bottom())};
}

// Once the window manager has framed the window, fit the frame (title bar
// included) into the work area instead of the content alone.
void EngineWindow::refitToFrame() {
    // A hidden window has no frame to measure, and requested_ is 0 wide until open() has run.
    if (!isVisible() || requested_.width == 0) return;
    const FrameMargins frame = frameMargins();
    if (frame.left == fittedFrame_.left && frame.top == fittedFrame_.top && frame.right == fittedFrame_.right &&
        frame.bottom == fittedFrame_.bottom)
        return;
    // Stored before applyGeometry(), whose move and resize events can come back into this method:
    // they then find equal margins and stop.
    fittedFrame_ = frame;
    const auto rect = fitOnMonitor(currentMonitor(false), requested_, frame);
    if (!rect) return;
    fixedWidth_ = rect->width();
    applyGeometry(*rect);
}

void EngineWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    refitToFrame();
}

void EngineWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The manager's frame arrives without an event of its own, a little
    // after the window is mapped: look for it for a few seconds.
    auto* watch = new QTimer(this);
    watch->setInterval(100);
    // Shared because the count must outlive this call; 50 ticks of 100 ms end the watch after
    // about five seconds if no title bar appears.
    auto ticks = std::make_shared<int>(0);
    connect(watch, &QTimer::timeout, this, [this, watch, ticks] {
        refitToFrame();
        const FrameMargins frame = frameMargins();
        // deleteLater() because the timer is still emitting its own signal here.
        if (frame.top > 0 || ++*ticks >= 50) watch->deleteLater();
    });
    watch->start();
}

bool EngineWindow::open(const QString& title, LogicalSize size) {
    // Drops the view and channel of an earlier open(), so the window can be opened again.
    onWindowDestroying();
    requested_ = size;
    // The window has no place of its own yet, so the monitor under the mouse is taken. The first
    // time, fittedFrame_ is still all zeros.
    const auto rect = fitOnMonitor(currentMonitor(true), size, fittedFrame_);
    if (!rect) return false;
    fixedWidth_ = rect->width();
    setWindowTitle(title);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    applyGeometry(*rect);
#ifdef _WIN32
    // winId() creates the native window if there is none yet, so the theme is set before the
    // window is shown.
    host::win32::ApplyTitleBarTheme(reinterpret_cast<HWND>(winId()));
#endif
    return onWindowCreated();
}

bool EngineWindow::onWindowCreated() {
    // The constructor has already run the application's entry when it returns. A failed load shows
    // as a null view, with the reason in loadError().
    controller_ = std::make_unique<engine::ViewController>(width(), height(), project_);
    if (!controller_->engine() || !controller_->view()) {
        if (!controller_->loadError().isEmpty()) {
            qWarning("%s", qPrintable(controller_->loadError()));
        }
        controller_.reset();
        return false;
    }
    engine::Engine& eng = *controller_->engine();
    registerNativePlugins(eng);
    QWidget* view = controller_->view();
    // The application names itself where it can: the title then says what
    // its own header says.
    if (!view->windowTitle().isEmpty()) setWindowTitle(view->windowTitle());
    view->installEventFilter(this);
    // setParent() hides the widget, so show() has to follow it.
    view->setParent(this);
    view->setGeometry(rect());
    view->show();
    view->setFocus();
    channel_ = std::make_unique<engine::MethodChannel>(eng.messenger(), windowChannelName);
    channel_->setMethodCallHandler([this](const engine::MethodCall& call, engine::MethodChannel::Result result) {
        result(handleWindowCall(call, [this](LogicalSize size) { return resizeTo(size); }));
    });
    // The paint inside grab() queues this callback, so it runs from the event loop, after open()
    // has returned, and only once.
    eng.setNextFrameCallback([this] { showNormal(); });
    // The window is hidden, so draw the first frame off screen; the frame
    // watcher then shows the window.
    view->grab();
    return true;
}

void EngineWindow::onWindowDestroying() {
    // The channel was built on the engine's messenger, so it goes before the controller that owns
    // the engine. Calling this twice does no harm.
    channel_.reset();
    controller_.reset();
}

bool EngineWindow::resizeTo(LogicalSize size) {
    requested_ = size;
    // While hidden the measured frame would be zero, so the last fitted one is kept.
    if (isVisible()) fittedFrame_ = frameMargins();
    const auto rect = fitOnMonitor(currentMonitor(false), size, fittedFrame_);
    if (!rect) return false;
    fixedWidth_ = rect->width();
    applyGeometry(*rect);
    return true;
}

void EngineWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages the view; it follows the window's size only through this line.
    if (QWidget* view = content()) view->setGeometry(rect());
    refitToFrame();
}

bool EngineWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::WindowTitleChange && watched == content()) {
        const QString title = content()->windowTitle();
        if (!title.isEmpty()) setWindowTitle(title);
    }
    return QWidget::eventFilter(watched, event);
}

void EngineWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        if (QWidget* view = content()) view->setFocus();
        refitToFrame();
    } else if (event->type() == QEvent::FontChange) {
        if (auto* eng = engine()) eng->reloadSystemFonts();
    } else if (event->type() == QEvent::WindowStateChange &&
               (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        // The width is fixed, so a maximise (the title bar's double click,
        // the manager's keys) would leave a frame wider than the content:
        // it gives the window the work area's whole height instead.
        QTimer::singleShot(0, this, [this] {
            // Runs after the state change has been delivered. The 10000 high desktopSize is cut by
            // fitOnMonitor() to what the work area holds.
            setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
            resizeTo({requested_.width, desktopSize.height});
        });
    }
}

void EngineWindow::closeEvent(QCloseEvent* event) {
    // The application may keep the window open (something typed it asks about).
    if (QWidget* view = content()) {
        // A new QCloseEvent starts out accepted, so the window stays open only if the view ignores
        // it. sendEvent() returns after the view has handled it, so the answer can be read at
        // once.
        QCloseEvent asked;
        QCoreApplication::sendEvent(view, &asked);
        if (!asked.isAccepted()) {
            event->ignore();
            return;
        }
    }
    onWindowDestroying();
    event->accept();
    // runHost() turns off quitting on the last closed window, so the event loop ends through this
    // call.
    if (quitWhenClosed_) QCoreApplication::quit();
}

void registerNativePlugins(engine::Engine& engine) {
    for (const auto& plugin : plugins::nativePlugins()) {
        // registrarForPlugin() returns the existing registrar for a name it already knows.
        plugin.registerWith(engine.registrarForPlugin(plugin.name));
    }
}

#ifdef _WIN32
bool EngineWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    auto* msg = static_cast<MSG*>(message);
    if (msg->message == WM_DWMCOLORIZATIONCOLORCHANGED) {
        // The message still goes on to QWidget, so Qt handles it as well.
        host::win32::ApplyTitleBarTheme(msg->hwnd);
    }
    return QWidget::nativeEvent(eventType, message, result);
}
#endif

} // namespace host
