/*
 * Checks that splitLinks cuts a text into plain and linked pieces that, put together in order,
 * give the whole text again.
 */
#include <gtest/gtest.h>

#include "app/shell/link_text.h"

namespace app {
namespace {

TEST(SplitLinks, LinksAddressesAndKeepsTrailingPunctuationPlain) {
    struct Case {
        const char* text;
        std::vector<LinkPiece> pieces;
    };
    // A link ends at a space, including the ideographic and the no-break one, or at an angle
    // bracket. Full stops, commas and semicolons at its end go to the plain piece, but in "x...)"
    // the bracket comes last, so the dots stay in the link. A scheme with nothing after it is
    // plain text.
    const std::vector<Case> cases = {
        {"sem endereço", {{"sem endereço", false}}},
        {"", {}},
        {"Veja https://example.com/a.", {{"Veja ", false}, {"https://example.com/a", true}, {".", false}}},
        {"http://a.jp,; depois", {{"http://a.jp", true}, {",; depois", false}}},
        {"https://a.jp e http://b.jp/x?y=1", {{"https://a.jp", true}, {" e ", false}, {"http://b.jp/x?y=1", true}}},
        {"<https://a.jp/p>", {{"<", false}, {"https://a.jp/p", true}, {">", false}}},
        {"https://a.jp/ページ\u3000次", {{"https://a.jp/ページ", true}, {"\u3000次", false}}},
        {"https://a.jp\u00a0x", {{"https://a.jp", true}, {"\u00a0x", false}}},
        {"https:// só o esquema, ftp://a.jp e HTTP://a.jp", {{"https:// só o esquema, ftp://a.jp e HTTP://a.jp", false}}},
        {"(https://a.jp/x...)", {{"(", false}, {"https://a.jp/x...)", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(splitLinks(c.text), c.pieces);
    }
}

} // namespace
} // namespace app
