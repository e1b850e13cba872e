#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>

class QWidget;

namespace app {

// A group of file types offered by the save dialog, e.g. {"PDF", {"pdf"}}.
struct FileTypeGroup {
    std::string label;
    std::vector<std::string> extensions;
};

// Asks where to save: the suggested file name and the type groups (none: any
// file) in, the chosen path out, or nothing when the user cancels.
using SaveLocationChooser =
    std::function<std::optional<std::filesystem::path>(const std::string& suggestedName, const std::vector<FileTypeGroup>& groups)>;

// Replaces the platform's save dialog (tests); an empty function restores it.
void setSaveLocationChooser(SaveLocationChooser chooser);

// The save dialog, or the chooser set in its place.
std::optional<std::filesystem::path> chooseSaveLocation(const std::string& suggestedName,
                                                        const std::vector<FileTypeGroup>& groups = {});

// Writes the bytes to the path, replacing any file there only once the new
// contents are complete on disk. Throws FileSystemException.
void writeDocumentFile(const std::filesystem::path& path, const QByteArray& bytes);

// Asks where to save a finished document (no type filter) and writes it to
// the chosen path unchanged. False when the user cancels; nothing is written.
bool saveDocument(const std::string& name, const QByteArray& bytes);

} // namespace app
