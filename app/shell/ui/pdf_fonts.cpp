/*
 * Finds font files beside the program's library, registers each with Qt once and builds fonts with
 * an ordered list of fallback families. An asset name is reduced to a file name, searched for in
 * the folders in order, and the canonical path found is the key of a shared table of families. One
 * mutex guards that table and the cached fallback list. Failures are thrown, not cached, so a
 * later call tries again.
 */
#include "app/shell/ui/pdf_fonts.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <optional>
#include <system_error>

#include <QFontDatabase>

#include "core/errors.h"

namespace app {
namespace {

std::mutex fontMutex;
std::map<std::filesystem::path, QStringList> loadedFiles; // by canonical path
std::optional<std::vector<PdfFont>> fallbackFonts;

// Asks the loader which file holds this very function, so the fonts are found whatever the working
// directory; an empty path means it could not be told.
std::filesystem::path libraryFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&libraryFolder), &info) == 0 || !info.dli_fname) return {};
    std::error_code error;
    auto path = std::filesystem::canonical(info.dli_fname, error);
    return error ? std::filesystem::path{} : path.parent_path();
}

std::vector<std::filesystem::path> defaultFolders() {
    std::vector<std::filesystem::path> folders;
    if (const auto data = libraryFolder(); !data.empty()) {
        folders.push_back(data / "fonts");
        folders.push_back(data / "assets" / "fonts");
    }
#ifdef TOLVEK_BUILD_FONT_DIR
    folders.emplace_back(TOLVEK_BUILD_FONT_DIR);
#endif
    return folders;
}

// Keeps subfolders below the prefix, but cuts any other path to its last part: "other/x.ttf"
// becomes "x.ttf".
std::string fileNameOf(const std::string& asset) {
    constexpr std::string_view prefix = "assets/fonts/";
    if (asset.rfind(prefix, 0) == 0) return asset.substr(prefix.size());
    return std::filesystem::path(asset).filename().string();
}

std::filesystem::path findFont(const std::string& name, const std::vector<std::filesystem::path>& folders) {
    for (const auto& folder : folders) {
        std::error_code error;
        const auto candidate = folder / name;
        if (std::filesystem::is_regular_file(candidate, error)) {
            // Resolving links gives one file one key, even when it is reached through different
            // folders.
            const auto canonical = std::filesystem::canonical(candidate, error);
            return error ? candidate : canonical;
        }
    }
    throw core::FileSystemException("Font not found", "assets/fonts/" + name);
}

// A collection registers one family per script; the asset's name says which.
QString familyFor(const QStringList& families, const std::string& name) {
    for (const char* script : {"JP", "SC"}) {
        if (name.find(script) == std::string::npos) continue;
        const QString suffix = QStringLiteral(" ") + QLatin1String(script);
        for (const auto& family : families)
            if (family.endsWith(suffix) && !family.contains(QLatin1String("Mono"))) return family;
    }
    // Needs a list that is not empty, which loadPdfFont checks before storing one.
    return families.front();
}

} // namespace

std::vector<std::filesystem::path> pdfFontFolders() { return defaultFolders(); }

PdfFont loadPdfFont(const std::string& asset, QFont::Weight weight) { return loadPdfFont(asset, weight, defaultFolders()); }

PdfFont loadPdfFont(const std::string& asset, QFont::Weight weight, const std::vector<std::filesystem::path>& folders) {
    const auto name = fileNameOf(asset);
    const auto file = findFont(name, folders);
    // Held through the registration, so two threads cannot register the same file twice.
    std::lock_guard lock(fontMutex);
    auto known = loadedFiles.find(file);
    if (known == loadedFiles.end()) {
        const int id = QFontDatabase::addApplicationFont(QString::fromStdString(file.string()));
        const auto families = id < 0 ? QStringList{} : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) throw core::FormatException("Not a usable font: assets/fonts/" + name);
        known = loadedFiles.emplace(file, families).first;
    }
    return {familyFor(known->second, name), weight, file};
}

const std::vector<PdfFont>& pdfFallbackFonts() {
    {
        std::lock_guard lock(fontMutex);
        if (fallbackFonts) return *fallbackFonts;
    }
    // Loaded without the lock, since loadPdfFont takes the same mutex and it is not recursive. If
    // two threads get here, the first list stored stays, which keeps references already returned
    // valid.
    std::vector<PdfFont> fonts{loadPdfFont("assets/fonts/NotoSansSC-Regular.ttf"),
                               loadPdfFont("assets/fonts/NotoSansSC-Bold.ttf", QFont::Bold)};
    std::lock_guard lock(fontMutex);
    if (!fallbackFonts) fallbackFonts = std::move(fonts);
    return *fallbackFonts;
}

PdfFont pdfBaseFont(QFont::Weight weight) {
    if (weight >= QFont::DemiBold) return loadPdfFont("assets/fonts/NotoSansJP-Vehicles-Bold.ttf", weight);
    return loadPdfFont("assets/fonts/NotoSansJP.ttf", weight);
}

PdfFont pdfFiguresFont() {
    return loadPdfFont("assets/fonts/LiberationSans-Bold.ttf", QFont::Bold);
}

QFont pdfQFont(const PdfFont& primary, const std::vector<PdfFont>& fallbacks, double sizePt) {
    QStringList families{primary.family};
    // A fallback adds only its family name, once; the weight of the font is the primary's.
    for (const auto& fallback : fallbacks)
        if (!families.contains(fallback.family)) families << fallback.family;
    QFont font(primary.family);
    font.setFamilies(families);
    font.setWeight(primary.weight);
    font.setPointSizeF(sizePt);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

} // namespace app
