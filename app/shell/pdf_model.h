#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <string>
#include <variant>
#include <vector>

// The documents the system prints, as plain data: blocks that flow from page
// to page, tables whose header row repeats, and the arithmetic that places
// them. The renderer measures and paints; everything decided here is headless.
namespace app::pdf {

inline constexpr double a4ShortSide = 595.28; // points
inline constexpr double a4LongSide = 841.89;
inline constexpr double twoCentimetres = 56.69;
// The largest picture side a document decodes; larger pictures are refused
// rather than allowed to take the memory of a huge bitmap.
inline constexpr int maxPictureSide = 4096;

enum class Orientation { portrait, landscape };

struct PageFormat {
    double width = a4ShortSide;
    double height = a4LongSide;
    double margin = twoCentimetres; // the same on every side

    static PageFormat a4(Orientation orientation, double margin = twoCentimetres);
    double contentWidth() const { return width - 2 * margin; }
    double contentHeight() const { return height - 2 * margin; }
};

enum class Align { left, center, right };

// Which face draws a text: the document's font (regular or bold) or the
// standard bold sans face that figures are printed in.
enum class Face { regular, bold, figures };

struct TextStyle {
    double size = 10;
    Face face = Face::regular;
    Align align = Align::left;
    std::uint32_t color = 0xFF000000; // ARGB
};

// A paragraph that wraps over as many lines as it needs.
struct Paragraph {
    std::string text{};
    TextStyle style{};
    std::uint32_t background = 0; // ARGB; 0 for none
    double padding = 0;           // inner space on every side of a boxed paragraph
};

// One line of text in a box of fixed size, its type shrunk until it fits.
struct FittedText {
    std::string text{};
    double width = 0;
    double height = 0;
    TextStyle style{};
    double minimumSize = 4;
};

struct Spacer {
    double height = 0;
};

// A PNG or JPEG picture; a zero height keeps the picture's proportions.
struct Image {
    std::vector<std::uint8_t> bytes{};
    double width = 0;
    double height = 0;
    Align align = Align::left;
};

struct PageBreak {};

// A column is either a fixed number of points wide or a share of the width
// the fixed columns leave.
struct ColumnWidth {
    enum class Kind { fixed, ratio };
    Kind kind = Kind::ratio;
    double value = 1;

    static ColumnWidth points(double width) { return {Kind::fixed, width}; }
    static ColumnWidth share(double ratio) { return {Kind::ratio, ratio}; }
};

struct Column {
    std::string title{};
    ColumnWidth width{};
    Align align = Align::left;
};

struct Cell {
    std::string text{};
    std::optional<Face> face{}; // the table's face when absent
    std::uint32_t color = 0xFF000000; // ARGB
    std::uint32_t background = 0;     // ARGB; 0 keeps the row's shade
    // One line whose type shrinks until it fits the column (a date, a code),
    // never wrapped or cut.
    bool fitted = false;
};

// How a table is shaded: the standard grey header and alternate rows, or a
// document's own colours.
struct TableShading {
    std::uint32_t header = 0xFFE4E8EE; // ARGB
    std::uint32_t rows = 0xFFF4F5F7;   // ARGB; the alternate data rows
    bool fromFirstRow = false;         // the first data row shaded, else the second

    // A light grey header, then light blue and white rows from the first.
    static TableShading blueRows() { return {0xFFEEEEEE, 0xFFE6F2FC, true}; }
};

struct Table {
    std::vector<Column> columns{};
    std::vector<std::vector<Cell>> rows{};
    double fontSize = 9;
    double padding = 3;
    bool shadeAlternateRows = true;
    TableShading shading{};
    // A plain list of rows: no header row and no frame, only the rule under
    // each row, cells `columnGap` points apart and flush with the margins.
    bool plainRows = false;
    double columnGap = 0;
    std::uint32_t ruleColor = 0; // ARGB; 0 for the standard rule
    double ruleWidth = 0.4;
};

// A band at the top of every page's content area: a picture fitted inside a
// square, the space after it, then one line of text over the rest of the
// width; `spaceBelow` separates it from the page's blocks.
struct PageHeader {
    std::vector<std::uint8_t> logo{}; // PNG or JPEG; empty for none
    double logoSide = 30;
    double logoGap = 8;
    std::string text{};
    double textSize = 12;
    double spaceBelow = 12;
};

// How tall the band is when its text line is `textHeight` points tall.
double pageHeaderHeight(const PageHeader& header, double textHeight);

// A picture of `width` by `height` pixels scaled, proportions kept, to fit
// inside `side` by `side` points.
std::pair<double, double> fittedInSquare(double width, double height, double side);

using Block = std::variant<Paragraph, FittedText, Spacer, Image, PageBreak, Table>;

struct Document {
    PageFormat page;
    std::vector<Block> blocks;
    std::string title;        // the PDF's document title
    std::string runningHeader; // drawn in the top margin of every page when not empty
    std::optional<PageHeader> header; // drawn at the top of every page's content
    bool pageNumbers = false;  // "n / N" in the bottom margin of every page
    Align pageNumberAlign = Align::center;
};

// The widths of the columns inside `available` points: fixed columns keep
// their width, ratio columns share the rest in proportion. Throws
// ArgumentError for no columns, a negative or zero width or ratio, or fixed
// columns wider than the room.
std::vector<double> resolveColumnWidths(const std::vector<ColumnWidth>& columns, double available);

// The type size that makes a line `naturalWidth` wide at `size` fit into
// `boxWidth`: the size itself when it fits, else smaller, never below `minimum`.
double fittedFontSize(double size, double naturalWidth, double boxWidth, double minimum);

std::string pageNumberLabel(std::size_t page, std::size_t pageCount);

// What the renderer measured of one block: its height, or for a table the
// height of its header row and of every data row.
struct BlockMetrics {
    bool isTable = false;
    bool isPageBreak = false;
    bool isSpacer = false;
    double height = 0;
    double headerHeight = 0;
    std::vector<double> rowHeights;
};

// One block, or one run of a table's rows, on one page, `y` points below the
// top of the content area. A table's run always starts with its header row.
struct Placement {
    std::size_t block = 0;
    double y = 0;
    double height = 0;
    std::size_t firstRow = 0;
    std::size_t endRow = 0; // one past the last row of the run
};

struct PageLayout {
    std::vector<Placement> items;
};

// Flows the blocks over pages of `contentHeight` points. A block that does not
// fit on a page that already holds something starts the next page; one taller
// than a whole page stands alone on its page. A table breaks between rows and
// repeats its header on every page it reaches; a table without rows still
// shows its header. A text block right before a table stays on the page of
// the table's header and first row. Spacers at the top of a page are
// dropped. The result has at least one page.
std::vector<PageLayout> layoutPages(const std::vector<BlockMetrics>& blocks, double contentHeight);

} // namespace app::pdf
