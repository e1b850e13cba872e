#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/json.h"

namespace app {

// How the local tax backend is started: one process per request, by its
// absolute path with fixed arguments (never through a shell, never searched
// for on the PATH), in its own folder, with the inherited environment.
struct LocalBackendProgram {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    std::filesystem::path workingFolder;
    // A backend still running after this is killed.
    std::chrono::milliseconds limit = std::chrono::seconds(90);
};

// The backend of a folder "etax": its program "bin/integrated_backend",
// started with "--one-request" in that folder.
LocalBackendProgram localBackendIn(const std::filesystem::path& etaxFolder);
// The backend installed beside the running executable (its resolved path's
// folder followed by "etax").
LocalBackendProgram installedLocalBackend();

// Starts the backend, writes the request as JSON to its standard input and
// reads its standard output whole (standard error is read and dropped), all
// within the limit. The answer is the output's JSON object when the exit code
// is 0 or 2; otherwise an answer with "ok" false and an "error" for the user:
// the program is missing (nothing is started), it ended with another code or
// was killed at the limit, or its output is no JSON object. A process that
// cannot be started, or output that is not UTF-8, throws.
core::Json callLocalBackend(const LocalBackendProgram& backend, const core::Json& request);

// The same call for a request already written as JSON text, answering the
// backend's output as it came (UTF-8, not yet read as JSON) when it ended
// with 0 or 2, else the JSON text of the failure answer: for a large answer
// of which one member is looked at. Throws as callLocalBackend does.
std::string callLocalBackendText(const LocalBackendProgram& backend, const std::string& requestText);
// An answer's text read as callLocalBackend reads it: the JSON object, or
// the failure answer of an output that is none.
core::Json readLocalBackendAnswer(std::string_view output);
// The same for an output that is done with: the text of a one-text result
// (a protected draft) keeps the output's memory.
core::Json takeLocalBackendAnswer(std::string output);

} // namespace app
