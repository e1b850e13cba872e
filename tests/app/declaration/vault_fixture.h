/*
 * Gives each vault test a folder tree of its own under the system's temporary folder, with a
 * ledger, a vault and an access object that starts the built backend. The constructor creates the
 * folders and points XDG_STATE_HOME at the tree; the destructor undoes both. Tests can swap the
 * real backend for a shell script written into the same tree, and use the static helpers to make
 * drafts, requests and files.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/declaration/etax_access.h"
#include "app/declaration/etax_platform_native.h"
#include "app/store/ledger.h"
#include "core/crypto.h"
#include "core/json.h"

namespace vault_test {

namespace fs = std::filesystem;

// A data folder, the backend's own state folder (its device key) and the
// real backend program of the build; each test has its own of all three.
class VaultTest : public ::testing::Test {
protected:
    // Members are initialised before this body runs, so ledger_ gets the path of a data folder
    // that is created only here.
    VaultTest()
        : base_(fs::temp_directory_path() / ("vault-test-" + core::newRandomId())), ledger_(base_ / "data") {
        fs::create_directories(base_ / "data");
        fs::create_directories(base_ / "state");
        setenv("XDG_STATE_HOME", (base_ / "state").c_str(), 1);
    }
    ~VaultTest() override {
        // The variable belongs to the whole process, so a value left behind would point the next
        // test at a deleted folder.
        unsetenv("XDG_STATE_HOME");
        std::error_code ignored;
        // The error_code overload reports a failure through its argument, so a file that cannot be
        // removed does not throw out of the destructor.
        fs::remove_all(base_, ignored);
    }

    static app::LocalBackendProgram realBackend() {
        app::LocalBackendProgram backend;
        backend.program = ETAX_BACKEND_PROGRAM;
        backend.arguments = {"--one-request"};
        backend.workingFolder = fs::path(ETAX_BACKEND_PROGRAM).parent_path();
        return backend;
    }

    // A stand-in backend: an executable script (started directly, with no
    // shell of ours in between).
    app::LocalBackendProgram scriptBackend(const std::string& name, const std::string& body) const {
        const fs::path path = base_ / name;
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before it is made executable.
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        ::chmod(path.c_str(), 0700);
        app::LocalBackendProgram backend;
        backend.program = path;
        backend.workingFolder = base_;
        return backend;
    }

    const fs::path& base() const { return base_; }
    app::Ledger& ledger() { return ledger_; }
    fs::path stateFolder() const { return base_ / "state" / "RezivoZerazozu-etax"; }

    static std::string readText(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void writeText(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    // A draft as the page keeps it.
    static core::Json draftNamed(const std::string& name) {
        core::Json draft = core::Json::object();
        draft["input"]["identity"]["name"] = name;
        draft["input"]["year"] = 2026;
        draft["scope_confirmed"] = true;
        return draft;
    }

    static core::Json action(const std::string& name) {
        core::Json request = core::Json::object();
        request["action"] = name;
        return request;
    }

    fs::path base_;
    app::Ledger ledger_;
    app::FiscalVault vault_;
    // Built from vault_, so it has to stay declared after it: members are initialised in
    // declaration order.
    app::EtaxAccess access_{vault_, realBackend()};
};

} // namespace vault_test
