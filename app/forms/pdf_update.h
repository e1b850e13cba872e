#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// One level-1 entry of a PDF's document outline: its title and where it
// leads, a page (from 0) and a height on it in points from the page's top.
struct PdfOutlineEntry {
    std::string title; // UTF-8
    std::size_t page = 0;
    double top = 0;
};

// The exact size of a page in points. The page as written must be at least
// as tall; its box is set to this size, flush with the page's top and left
// edges, so what was drawn from the top left stays where it was.
struct PdfPageBox {
    double width = 0;
    double height = 0;
};

// The PDF completed by an incremental update appended to the file: the
// outline entries as the document outline (a new catalog names it), and
// when boxes are given (one per page) each page's box set to its exact
// size. The file's own bytes stay as they were. Throws
// core::FormatException when the file has no classic cross-reference table
// and trailer to update, an entry names a page the file lacks, the boxes do
// not match the pages, or the catalog has an outline already.
// For radical look-alikes (⽉ ⻑) the ideographs a font draws with the same
// glyphs (月 長): the PDF writer names a shared glyph by its lowest code
// point, the radical.
using RadicalIdeographs = std::map<char16_t, char16_t>;

// A ToUnicode map with the targets that name radical look-alikes naming the
// ideographs drawn with the same glyphs: from the table, else the radical's
// compatibility form (⽉ → 月). updatedPdf puts every plain map of the file
// through it.
std::string pdfTextAsDrawn(std::string_view map, const RadicalIdeographs& drawn = {});

std::string updatedPdf(std::string_view pdf, const std::vector<PdfOutlineEntry>& outline,
                       const std::vector<PdfPageBox>& boxes = {}, const RadicalIdeographs& drawn = {});

} // namespace app
