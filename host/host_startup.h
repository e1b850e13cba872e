#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace host {

struct HostStart {
    std::vector<std::string> arguments; // after the program name, UTF-8
    std::string executablePath;
    std::filesystem::path dataFolder; // "data" beside the executable
};

// Runs the host inside an existing QApplication: hands an app link to a
// running instance, opens the main window and runs the event loop.
// Returns the process exit code: 0 after a hand-over or a normal close, 1
// when the main window could not be opened.
int runHost(const HostStart& start);

// The arguments after the program name, as UTF-8.
std::vector<std::string> commandLineArguments(int argc, char** argv);

} // namespace host
