#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include <QThreadPool>

#include "core/crypto.h"

// A LOCALAPPDATA of its own for one test, with the data folder created.
// Before it is removed, the reads and writes the test started on workers
// are waited for.
class TempDataRoot {
public:
    explicit TempDataRoot(const std::string& prefix = "data-root")
        : path_(std::filesystem::temp_directory_path() / (prefix + "-" + core::newRandomId())) {
        std::filesystem::create_directories(folder());
        setenv("LOCALAPPDATA", path_.c_str(), 1);
    }
    ~TempDataRoot() {
        QThreadPool::globalInstance()->waitForDone();
        unsetenv("LOCALAPPDATA");
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDataRoot(const TempDataRoot&) = delete;
    TempDataRoot& operator=(const TempDataRoot&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path folder() const { return path_ / "RezivoZerazozu"; }

private:
    std::filesystem::path path_;
};
