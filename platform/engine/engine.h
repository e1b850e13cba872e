#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "platform/engine/messenger.h"

class QWidget;

namespace engine {

// Where the engine finds the application: the "data" folder beside the
// executable holds the asset folder, the ICU data file and "app.so".
struct EngineProject {
    std::filesystem::path assetsPath;
    std::filesystem::path icuDataPath;
    std::filesystem::path aotLibraryPath;
    std::string entrypoint; // empty: the application's default entry
    std::vector<std::string> entrypointArguments;

    static constexpr const char* assetFolderName = "assets";
    static EngineProject fromDataFolder(const std::filesystem::path& dataFolder);
};

class Engine;

// What a native plug-in receives at registration: the engine's messenger
// under the plug-in's own name.
class PluginRegistrar {
public:
    PluginRegistrar(Engine& engine, std::string name) : engine_(engine), name_(std::move(name)) {}
    BinaryMessenger& messenger();
    const std::string& name() const { return name_; }
    Engine& engine() { return engine_; }
    // Keeps a plug-in's object (a channel, a server) as long as the engine
    // lives, so it ends before the messenger it talks to.
    template <class T>
    T& keep(std::unique_ptr<T> object) {
        T& kept = *object;
        kept_.push_back(std::shared_ptr<void>(std::move(object)));
        return kept;
    }

private:
    Engine& engine_;
    std::string name_;
    std::vector<std::shared_ptr<void>> kept_;
};

class Engine {
public:
    explicit Engine(EngineProject project);
    ~Engine();

    const EngineProject& project() const { return project_; }
    BinaryMessenger& messenger() { return messenger_; }
    PluginRegistrar& registrarForPlugin(const std::string& name);
    std::vector<std::string> registeredPlugins() const;

    // Runs once, after the view has painted its first frame.
    void setNextFrameCallback(std::function<void()> callback);
    void notifyFramePainted();
    void reloadSystemFonts();

private:
    EngineProject project_;
    BinaryMessenger messenger_;
    std::vector<std::unique_ptr<PluginRegistrar>> registrars_;
    std::function<void()> nextFrame_;
};

// The application library's entry: it receives the engine and the
// arguments and returns its root view (owned by the caller).
using AppEntry = QWidget* (*)(Engine* engine, const std::vector<std::string>* arguments);
inline constexpr const char* defaultEntrypoint = "tolvek_app_main";

// Loads the application library, runs its entry and holds its view.
class ViewController {
public:
    ViewController(int width, int height, const EngineProject& project);
    ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    Engine* engine() const { return engine_.get(); }
    QWidget* view() const { return view_; }
    const QString& loadError() const { return loadError_; }
    void forceRedraw();

private:
    std::unique_ptr<Engine> engine_;
    QWidget* view_ = nullptr;
    void* library_ = nullptr;
    QString loadError_;
    class FrameWatcher;
    std::unique_ptr<FrameWatcher> frameWatcher_;
};

} // namespace engine
