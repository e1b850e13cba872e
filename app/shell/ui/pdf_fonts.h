#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <QFont>
#include <QString>
#include <QStringList>

namespace app {

// A font file registered with the application's font database, and the face
// of it that documents draw with.
struct PdfFont {
    QString family;
    QFont::Weight weight = QFont::Normal;
    std::filesystem::path file;

    friend bool operator==(const PdfFont&, const PdfFont&) = default;
};

// The folders searched for a font asset, in order. By default the build's (or
// the shipped program's) font folder beside the application library, then its
// asset folder's "fonts".
std::vector<std::filesystem::path> pdfFontFolders();

// Loads "assets/fonts/<name>" (or the bare file name). A collection file
// holding several faces gives the face whose script its name asks for: "JP"
// Japanese, "SC" Simplified Chinese. Loaded files stay registered; loading
// the same file again returns the same font. Throws FileSystemException when
// no folder holds the file and FormatException when it is not a font.
PdfFont loadPdfFont(const std::string& asset, QFont::Weight weight = QFont::Normal);
// As loadPdfFont, searching the folders given in place of the defaults.
PdfFont loadPdfFont(const std::string& asset, QFont::Weight weight, const std::vector<std::filesystem::path>& folders);

// The two fallback fonts of every document, [regular, bold] Simplified
// Chinese, loaded once per process. A failure is not kept: the next call
// tries again.
const std::vector<PdfFont>& pdfFallbackFonts();

// The documents' Japanese fonts, regular and bold.
PdfFont pdfBaseFont(QFont::Weight weight = QFont::Normal);

// The bold sans face of figures. It stands in for the standard PDF face
// Helvetica-Bold with the same widths, and is embedded like every other font.
PdfFont pdfFiguresFont();

// A font of `sizePt` points that draws with `primary` and takes every glyph
// it lacks from the fallbacks, in order.
QFont pdfQFont(const PdfFont& primary, const std::vector<PdfFont>& fallbacks, double sizePt);

} // namespace app
