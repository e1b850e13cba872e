#include "platform/engine/engine.h"

#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLibrary>
#include <QTimer>
#include <QWidget>

namespace engine {

EngineProject EngineProject::fromDataFolder(const std::filesystem::path& dataFolder) {
    EngineProject project;
    project.assetsPath = dataFolder / assetFolderName;
    project.icuDataPath = dataFolder / "icudtl.dat";
    project.aotLibraryPath = dataFolder / "app.so";
    return project;
}

BinaryMessenger& PluginRegistrar::messenger() {
    return engine_.messenger();
}

Engine::Engine(EngineProject project) : project_(std::move(project)) {}

Engine::~Engine() = default;

PluginRegistrar& Engine::registrarForPlugin(const std::string& name) {
    for (auto& registrar : registrars_) {
        if (registrar->name() == name) return *registrar;
    }
    registrars_.push_back(std::make_unique<PluginRegistrar>(*this, name));
    return *registrars_.back();
}

std::vector<std::string> Engine::registeredPlugins() const {
    std::vector<std::string> names;
    for (const auto& registrar : registrars_) names.push_back(registrar->name());
    return names;
}

void Engine::setNextFrameCallback(std::function<void()> callback) {
    nextFrame_ = std::move(callback);
}

void Engine::notifyFramePainted() {
    if (auto callback = std::exchange(nextFrame_, nullptr)) callback();
}

void Engine::reloadSystemFonts() {
    // Qt reads the system's fonts itself; a font change only needs the
    // widgets to lay out again with the current database.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        app->setFont(QGuiApplication::font());
    }
}

// Tells the engine when the view has painted for the first time; the host
// keeps its window hidden until then.
class ViewController::FrameWatcher : public QObject {
public:
    explicit FrameWatcher(Engine& engine) : engine_(engine) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !reported_) {
            reported_ = true;
            // After the paint has finished, on the same thread.
            QTimer::singleShot(0, this, [this] { engine_.notifyFramePainted(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Engine& engine_;
    bool reported_ = false;
};

ViewController::ViewController(int width, int height, const EngineProject& project)
    : engine_(std::make_unique<Engine>(project)) {
    auto* library = new QLibrary(QString::fromStdString(project.aotLibraryPath.string()));
    library_ = library;
    if (!library->load()) {
        loadError_ = library->errorString();
        return;
    }
    const std::string symbol = project.entrypoint.empty() ? defaultEntrypoint : project.entrypoint;
    auto entry = reinterpret_cast<AppEntry>(library->resolve(symbol.c_str()));
    if (!entry) {
        loadError_ = library->errorString();
        return;
    }
    view_ = entry(engine_.get(), &engine_->project().entrypointArguments);
    if (!view_) {
        loadError_ = QStringLiteral("The application returned no view.");
        return;
    }
    view_->resize(width, height);
    frameWatcher_ = std::make_unique<FrameWatcher>(*engine_);
    view_->installEventFilter(frameWatcher_.get());
}

ViewController::~ViewController() {
    // The view's code lives in the library: destroy it before unloading.
    delete view_;
    view_ = nullptr;
    frameWatcher_.reset();
    engine_.reset();
    auto* library = static_cast<QLibrary*>(library_);
    // Unloading a Qt-based library at exit is unsafe (static destructors,
    // registered metatypes); the process ends right after anyway.
    delete library;
}

void ViewController::forceRedraw() {
    if (view_) view_->update();
}

} // namespace engine
