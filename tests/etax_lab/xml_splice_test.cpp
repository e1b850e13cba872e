/*
 * Checks functions that search and edit XML as plain text, without building a tree. The finders
 * return an optional span of positions in the document, and the editors change the string in place
 * and report success or a count. The variants ending in Once throw the caller's message unless
 * there is exactly one match.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "etax_lab/xml_splice.h"
#include "tests/etax_lab/engine_refusal.h"

namespace etax {
namespace {

using testing::refusalOf;

// An absent span becomes a marker text, so found and not found can share one table of expected
// strings.
std::string spanText(std::string_view doc, const std::optional<Span>& span) {
    return span ? std::string(doc.substr(span->begin, span->size())) : "<none>";
}

TEST(XmlSpliceTest, ScannersFindTheFirstExactPiece) {
    // The sample is full of near matches: KOA020 begins two longer names, ABB00450 occurs once
    // with text and once with a child, and the first AIG00140 spans two lines.
    const std::string doc =
        "<KOA020 VR=\"24.0\" id=\"KOA020-LAB\"><KOA020-1><ABB00450>0</ABB00450>\n<ABB00450><x/></ABB00450>"
        "<AIG00140>a\nb</AIG00140><AIG00140>c</AIG00140></KOA020-1></KOA020><KOA0200 id=\"Z\"/>";
    struct Case {
        std::string name;
        std::optional<Span> span;
        std::string text;
    };
    // The 11 is the length of the end tag, because a span runs through its closing tag. With the
    // one-line flag the run holding a newline is passed over for the next. Where several openings
    // are given, the earliest in the document wins, whatever their order in the list.
    const std::vector<Case> cases{
        {"start tag, not a longer name", findStartTag(doc, "KOA020"), "<KOA020 VR=\"24.0\" id=\"KOA020-LAB\">"},
        {"start tag by attribute", findStartTagWith(doc, "KOA0200", "id", "Z"), "<KOA0200 id=\"Z\"/>"},
        {"no start tag with that id", findStartTagWith(doc, "KOA020", "id", "KOA110-LAB"), "<none>"},
        {"element through its first end tag", findElement(doc, "KOA020-1"),
         doc.substr(doc.find("<KOA020-1>"), doc.find("</KOA020-1>") + 11 - doc.find("<KOA020-1>"))},
        {"text element skips one with children", findTextElement(doc, "ABB00450"), "<ABB00450>0</ABB00450>"},
        {"shortest run over lines", findRun(doc, "<AIG00140>", "</AIG00140>"), "<AIG00140>a\nb</AIG00140>"},
        {"shortest run on one line", findRun(doc, "<AIG00140>", "</AIG00140>", 0, true), "<AIG00140>c</AIG00140>"},
        {"run of any open and close", findRunOfAny(doc, {"<x/>", "<KOA020-1>"}, {"</ABB00450>"}),
         "<KOA020-1><ABB00450>0</ABB00450>"},
        {"missing close", findRun(doc, "<KOA020-1>", "</KOA020-9>"), "<none>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(spanText(doc, c.span), c.text) << c.name;
    }
    EXPECT_EQ(countText(doc, "<AIG00140>"), 2u);
    // The element with a child does not count as a text element.
    EXPECT_EQ(countTextElements(doc, "ABB00450"), 1u);
    EXPECT_EQ(countElements(doc, "AIG00140"), 2u);
}

TEST(XmlSpliceTest, BuiltTextIsInsertedVerbatim) {
    // A replacement of a regular expression would read "$&" and "$1" as the
    // match and its group.
    const std::string name = "Sato $& $1 $$ \\1 <b>";
    std::string doc = "<A>x</A><B/><A>y</A>";
    EXPECT_TRUE(replaceFirst(doc, "<A>x</A>", name));
    EXPECT_TRUE(insertBefore(doc, "<B/>", "[" + name + "]"));
    EXPECT_TRUE(insertAfter(doc, "<B/>", name));
    // A missing target returns false and leaves the document as it was, which the next comparison
    // confirms.
    EXPECT_FALSE(replaceFirst(doc, "<C/>", name));
    EXPECT_EQ(doc, name + "[" + name + "]<B/>" + name + "<A>y</A>");
    // The name was put in three times, each holding one "$&".
    EXPECT_EQ(replaceEvery(doc, "$&", "&"), 3u);
    EXPECT_EQ(countText(doc, "$&"), 0u);
}

TEST(XmlSpliceTest, RemovesRunsAndReferences) {
    std::string doc = "<KOA020><KOA020-4>a</KOA020-4><KOA020-5>b\n</KOA020-5><KOA020-2>c</KOA020-2>"
                      "<KOA020-8>d</KOA020-8></KOA020>";
    EXPECT_EQ(removeEveryRunOfAny(doc, {"<KOA020-4>", "<KOA020-5>", "<KOA020-8>"},
                                  {"</KOA020-4>", "</KOA020-5>", "</KOA020-8>"}),
              3u);
    EXPECT_EQ(doc, "<KOA020><KOA020-2>c</KOA020-2></KOA020>");

    std::string header = "<ABA00170 IDREF=\"NOZEISHA_YAGO\"/><x IDREF=\"NOZEISHA_YAGO\"/><AB1 IDREF=\"NOZEISHA_YAGO2\"/>"
                         "<ABC00050 IDREF=\"NOZEISHA_YAGO\"/>";
    // The reference in x stays although its id matches, so the element's name counts too. The one
    // in AB1 points to a longer id.
    EXPECT_EQ(removeReferencesTo(header, "NOZEISHA_YAGO"), 2u);
    EXPECT_EQ(header, "<x IDREF=\"NOZEISHA_YAGO\"/><AB1 IDREF=\"NOZEISHA_YAGO2\"/>");

    std::string lines = "<Y a>1\n</Y><Y>2</Y>";
    // The first run closes on another line, so only the second is removed.
    EXPECT_EQ(removeEveryRun(lines, "<Y", "</Y>", true), 1u);
    EXPECT_EQ(lines, "<Y a>1\n</Y>");
}

TEST(XmlSpliceTest, ExactlyOnceRefusesAbsentAndRepeatedMarkers) {
    struct Case {
        std::string doc;
        std::string result;
    };
    const std::vector<Case> cases{
        {"<M/>", "<M/>+"},
        {"", "falta"},
        {"<M/><M/>", "falta"},
    };
    for (const auto& c : cases) {
        std::string doc = c.doc;
        const auto refusal = refusalOf([&] { insertAfterOnce(doc, "<M/>", "+", "falta"); });
        // The expected column holds the edited document when the call succeeds and the message
        // when it refuses.
        EXPECT_EQ(refusal == testing::accepted ? doc : refusal, c.result) << c.doc;
    }
    // The X with a child is not a text element, so there is one match and the call succeeds. The X
    // appended further down makes it two.
    std::string doc = "<X>1</X><X><y/></X>";
    replaceTextElementOnce(doc, "X", "<X>2</X>", "falta");
    EXPECT_EQ(doc, "<X>2</X><X><y/></X>");
    doc += "<X>3</X>";
    EXPECT_EQ(refusalOf([&] { replaceTextElementOnce(doc, "X", "<X>4</X>", "falta"); }), "falta");
}

TEST(XmlSpliceTest, LongDocumentsAreScannedWithoutRecursion) {
    // A return of several hundred kilobytes with the run at its end.
    std::string doc(800000, 'a');
    doc += "<AIG00140>" + std::string(100000, 'b') + "</AIG00140>";
    const auto span = findRun(doc, "<AIG00140>", "</AIG00140>");
    // Has to end the test on failure, since reading an empty optional is undefined.
    ASSERT_TRUE(span);
    EXPECT_EQ(span->begin, 800000u);
    // The end is one past the last character: 800000 + 10 + 100000 + 11 = 900021.
    EXPECT_EQ(span->end, doc.size());
}

} // namespace
} // namespace etax
