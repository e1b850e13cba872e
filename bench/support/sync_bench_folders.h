// The data folders, records and waits the two sync benchmarks share: a
// device's folder with its business record, the link and mesh records of two
// paired devices, and the event loop run until a condition holds.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include "app/store/sync_state.h"
#include "app/sync/device_mesh.h"
#include "core/crypto.h"
#include "core/json.h"

namespace sync_bench {

namespace fs = std::filesystem;

inline std::string entryText(int i) {
    return core::compactJson(core::Json{{"description", "Venda " + std::to_string(i)},
                                        {"amount", 1000 + i},
                                        {"isIncome", i % 2 == 0},
                                        {"date", "2026-03-01T03:00:00.000Z"},
                                        {"wifiRevision", 1}});
}

inline void writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Folder {
    Folder() : root(fs::temp_directory_path() / ("sync-bench-" + core::newRandomId())) {
        fs::create_directories(root);
        writeText(root / "empresa.json", R"({"name":"Loja","usage":"commercial"})");
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path root;
};

// Two devices as a finished pairing leaves them: the pairing's link has
// been taken over by the mesh link that both derive from one shared seed,
// and each mesh lists both devices. A PIN link instead would be replaced by
// that mesh link during the first exchange, a cost only the first sync
// after a pairing pays.
inline void seedPair(const fs::path& rootA, const fs::path& rootB) {
    app::sync::DeviceMesh a;
    a.deviceId = core::newRandomId();
    a.seed = core::newRandomId();
    app::sync::DeviceMesh b = a;
    b.deviceId = core::newRandomId();
    for (app::sync::DeviceMesh* mesh : {&a, &b}) {
        for (const std::string& id : {a.deviceId, b.deviceId}) mesh->setMember(id, {"Loja", app::syncPlatform()});
    }
    auto write = [](const fs::path& root, const app::sync::DeviceMesh& mesh, const std::string& other) {
        core::Json link = core::Json::object();
        for (const auto& [key, value] : mesh.meshLink(other)) link[key] = value;
        writeText(root / "vinculos-unificados.json", core::compactJson(core::Json::array({link})));
        writeText(root / ".sync-mesh.json", core::compactJson(mesh.toJson()));
    };
    write(rootA, a, b.deviceId);
    write(rootB, b, a.deviceId);
}

inline std::size_t entryCount(const fs::path& root) {
    std::size_t count = 0;
    for (const auto& item : fs::directory_iterator(root)) {
        count += item.path().filename().string().starts_with("lancamento-") ? 1 : 0;
    }
    return count;
}

// Runs the event loop until done() holds (checked every checkEvery ms) or the
// time is up; true when it held.
inline bool runUntil(const std::function<bool()>& done, int milliseconds, int checkEvery = 100) {
    QEventLoop loop;
    bool held = false;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done()) {
            held = true;
            loop.quit();
        }
    });
    check.start(checkEvery);
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    return held;
}

} // namespace sync_bench
