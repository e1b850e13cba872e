#include "app/forms/pdf_update.h"

#include <gtest/gtest.h>

namespace app {
namespace {

// The glyph of 月 is also the glyph of the radical ⽉ (U+2F49): the map names
// the ideograph, in single targets, in runs and in bracketed lists; glyph
// codes and other targets stay as they are.
TEST(PdfTextAsDrawn, RadicalTargetsNameTheirIdeographs) {
    const std::string map = "/CIDInit /ProcSet findresource begin\n"
                            "3 beginbfchar\n<2F49> <2F49>\n<0004> <0041>\n<0005> <2F83D84C>\nendbfchar\n"
                            "3 beginbfrange\n<0010> <0011> <2F49>\n<0012> <0013> [<2F9E> <0042>]\n"
                            "<0020> <0022> <0061>\nendbfrange\nend\n";
    const std::string expected = "/CIDInit /ProcSet findresource begin\n"
                                 "3 beginbfchar\n<2F49> <6708>\n<0004> <0041>\n<0005> <81EAD84C>\nendbfchar\n"
                                 "3 beginbfrange\n<0010> <0011> [<6708><6728>]\n<0012> <0013> [<8ECA> <0042>]\n"
                                 "<0020> <0022> <0061>\nendbfrange\nend\n";
    EXPECT_EQ(pdfTextAsDrawn(map), expected);
    // A look-alike without a compatibility form (⻑) takes the ideograph the
    // font draws with its glyph.
    EXPECT_EQ(pdfTextAsDrawn("1 beginbfchar\n<0007> <2ED1>\nendbfchar\n", {{0x2ED1, 0x9577}}),
              "1 beginbfchar\n<0007> <9577>\nendbfchar\n");
    EXPECT_EQ(pdfTextAsDrawn("1 beginbfchar\n<0007> <2ED1>\nendbfchar\n"), "1 beginbfchar\n<0007> <2ED1>\nendbfchar\n");
    // Nothing to mend: the same text.
    const std::string plain = "1 beginbfchar\n<0003> <6708>\nendbfchar\n";
    EXPECT_EQ(pdfTextAsDrawn(plain), plain);
}

} // namespace
} // namespace app
