/*
 * Exercises FiscalDocument, which takes a return's XML as text, refuses it or parses it, and then
 * answers searches over the tree. The constructor does the refusing: text guards come first, then
 * the parser, then the checks of IDs and references, and the tests tell these stages apart by the
 * message thrown. Once built, a document finds elements by name, turns them into display text and
 * lists the fields of its forms with a FiscalFieldTable supplying the labels and the money fields.
 */
#include "app/forms/etax_document.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/i18n/formats.h"
#include "app/i18n/refusal.h"
#include "core/errors.h"

namespace app {
namespace {

// The guard looks for the words export_ready=false in the raw text, so a sample without them is
// refused before its XML is looked at.
const std::string marker = "<!-- export_ready=false -->";

// Wraps a body so that it passes the marker guard and has a single root; what a case then reports
// comes from the body or from text put in front.
std::string document(const std::string& body) { return "<?xml version=\"1.0\"?>" + marker + "<DATA>" + body + "</DATA>"; }

// The message of the refusal or error the action throws, "" when it throws none.
std::string failure(const std::function<void()>& action) {
    // Only core::Error is turned into a message; another exception type escapes and fails the
    // test, so a stray standard exception can't pass for a refusal.
    try {
        action();
    } catch (const core::Error& error) {
        return error.what();
    }
    return {};
}

TEST(FiscalDocument, GuardsAndReferencePassesRefuseInTheirOrder) {
    struct Case {
        const char* name;
        std::string text;
        const char* message; // "" when accepted, "*" for any parser error
    };
    // The marker, doctype and entity guards read plain text: a marker counts as element text, and
    // an entity declaration is refused even inside a comment and in mixed case. Later cases are
    // well formed and fail on references. With ID "x" and id "y" on one element just "x" is
    // registered, so IDREF "y" dangles. In the last case both references are bad, and the message
    // is that of the IDREF because its element comes first.
    const Case cases[] = {
        {"a plain document", document("<A ID=\"x\"/><B IDREF=\"x\"/>"), ""},
        {"no marker", "<DATA/>", "Documento inválido."},
        {"marker inside an element's text counts", "<DATA>export_ready=false</DATA>", ""},
        {"doctype in lower case", "<!doctype DATA>" + document(""), "Documento inválido."},
        {"entity inside a comment", document("<!-- <!EnTiTy x 'y'> -->"), "Documento inválido."},
        {"not well formed", document("<A><B></A>"), "*"},
        {"two root elements", marker + "<A/><B/>", "*"},
        {"duplicate across ID and id", document("<A ID=\"x\"/><B id=\"x\"/>"), "ID duplicado."},
        {"ID wins over id", document("<A ID=\"x\" id=\"y\"/><B id=\"x2\"/><C IDREF=\"y\"/>"),
         "Referência fiscal ausente."},
        {"dangling IDREF", document("<A IDREF=\"nowhere\"/>"), "Referência fiscal ausente."},
        {"about naming an element", document("<A ID=\"KOA020-1\"/><rdf:li rdf:about=\"#KOA020-1\"/>"), ""},
        {"about of an outside address", document("<A ID=\"a\"/><li about=\"http://x/#a\"/>"),
         "Referência externa bloqueada."},
        {"bare #", document("<li resource=\"#\"/>"), "Referência externa bloqueada."},
        {"empty resource", document("<li x:resource=\"\"/>"), "Referência externa bloqueada."},
        {"first failure in document order", document("<A IDREF=\"no\"/><li about=\"#no\"/>"),
         "Referência fiscal ausente."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = failure([&] { FiscalDocument{c.text}; });
        // The string_view makes this compare characters; two const char pointers would compare
        // addresses. Parser messages carry varying detail after "XML: ", so only the prefix is
        // checked.
        if (std::string_view(c.message) == "*")
            EXPECT_TRUE(message.starts_with("XML: ")) << message;
        else
            EXPECT_EQ(message, c.message);
    }
}

TEST(FiscalDocument, LengthIsCountedInUtf16Units) {
    const std::string head = marker + "<D>";
    const std::string tail = "</D>";
    // "あ" is one UTF-16 unit in three bytes: the limit counts units, not bytes.
    std::string body;
    // Head and tail are plain ASCII, so their byte sizes equal their UTF-16 lengths and the
    // subtraction leaves the exact number of units free for the body.
    const std::size_t room = FiscalDocument::maxLength - head.size() - tail.size();
    body.reserve(room * 3);
    for (std::size_t i = 0; i < room; ++i) body += "あ";
    // This text is exactly maxLength units long though close to three times that in bytes, and is
    // accepted; the single "x" added below takes it one unit over.
    EXPECT_NO_THROW(FiscalDocument{head + body + tail});
    EXPECT_EQ(failure([&] { FiscalDocument{head + body + "x" + tail}; }), "Documento inválido.");
}

TEST(FiscalDocument, SearchesResolveAndDisplay) {
    // The samples mix prefixed and bare child names, an element that only points to another by
    // IDREF, and coded choices with and without their own wording, so each display rule has an
    // input below.
    const FiscalDocument doc(document(
        "<IT><NOZEISHA_NM ID=\"NM\">  Sato Ken </NOZEISHA_NM>"
        "<BIRTHDAY ID=\"B\"><gen:era>5</gen:era><gen:yy>8</gen:yy><gen:mm>3</gen:mm><gen:dd>15</gen:dd></BIRTHDAY>"
        "<NOZEISHA_TEL ID=\"T\"><gen:tel1>03</gen:tel1><gen:tel2>1234</gen:tel2><gen:tel3>5678</gen:tel3></NOZEISHA_TEL>"
        "<NOZEISHA_ZIP ID=\"Z\"><gen:zip1>100</gen:zip1><gen:zip2>0001</gen:zip2></NOZEISHA_ZIP></IT>"
        "<KOA020><ABA00140 IDREF=\"NM\"/><ABB00030>12<![CDATA[34]]></ABB00030>"
        "<X1><era>5</era><yy>8</yy><mm>3</mm></X1><X2><era>9</era><yy>1</yy></X2>"
        "<ABY00283><kubun_CD>2</kubun_CD></ABY00283><ABY00133><kubun_CD>2</kubun_CD></ABY00133>"
        "<K1><kubun_CD>1</kubun_CD><kubun_NM>確定</kubun_NM></K1><K2><kubun_CD>1</kubun_CD></K2>"
        "<K3><kubun_CD>0</kubun_CD></K3><ABY00283><kubun_CD>7</kubun_CD></ABY00283></KOA020>"));
    // ABA00140 has no text of its own: its IDREF leads to NOZEISHA_NM, whose surrounding spaces
    // are trimmed.
    EXPECT_EQ(doc.text("ABA00140"), "Sato Ken");
    EXPECT_EQ(doc.text("BIRTHDAY"), "令和8年3月15日");
    // A date is written as far as its parts go: X1 has no day and stops at the month. X2 has an
    // era code without a name here, so the year stands alone.
    EXPECT_EQ(doc.text("X1"), "令和8年3月");
    EXPECT_EQ(doc.text("X2"), "1年");
    EXPECT_EQ(doc.text("NOZEISHA_TEL"), "03-1234-5678");
    EXPECT_EQ(doc.text("NOZEISHA_ZIP"), "100-0001");
    // Plain text and the CDATA section after it are joined: "12" and "34" read as "1234".
    EXPECT_EQ(doc.text("ABB00030"), "1234");
    EXPECT_EQ(doc.text("ABY00283"), "扶養");
    // The second ABY00283 holds code 7, which has no wording and is shown as it is. The wording
    // also depends on the element: code 2 reads differently in ABY00283 and in ABY00133.
    EXPECT_EQ(doc.display(doc.nodes("ABY00283").at(1)), "7");
    EXPECT_EQ(doc.text("ABY00133"), "該当なし");
    // K1 brings its own kubun_NM, which wins over the general wording that K2 gets for the same
    // code 1.
    EXPECT_EQ(doc.text("K1"), "確定");
    EXPECT_EQ(doc.text("K2"), "該当");
    EXPECT_EQ(doc.text("K3"), "非該当");
    EXPECT_EQ(doc.text("MISSING"), "");
    EXPECT_FALSE(doc.first("MISSING"));
    // Prefixed names match by their local part; a scope limits the search.
    EXPECT_EQ(doc.nodes("tel1").size(), 1u);
    // BIRTHDAY, X1 and X2 hold one era each, the first of them prefixed; scoped to X1 the same
    // search finds one.
    EXPECT_EQ(doc.nodes("era").size(), 3u);
    EXPECT_EQ(doc.nodes("era", doc.first("X1")).size(), 1u);
    // A search stays inside its scope: KOA020 exists but is a sibling of IT, so the result is the
    // empty node.
    EXPECT_EQ(doc.first("KOA020", doc.first("IT")), pugi::xml_node());
}

TEST(FiscalDocument, FieldsListEveryFormWithLabelsAndYen) {
    const FiscalDocument doc(document(
        "<IT><NOZEISHA_NM ID=\"NM\">Sato</NOZEISHA_NM></IT>"
        "<KOA020><KOA020-1><ABB00010><ABB00030>1234567</ABB00030><ABB00080></ABB00080>"
        "<ABB00100>12a</ABB00100></ABB00010><ABA00140 IDREF=\"NM\"/>"
        "<TEISYUTSU_DAY><era>5</era><yy>9</yy><mm>3</mm><dd>15</dd></TEISYUTSU_DAY>"
        "<KOB560><ABC1>x</ABC1></KOB560></KOA020-1></KOA020>"
        "<OTHER><ABB00030>1</ABB00030></OTHER>"));
    const FiscalFieldTable table = FiscalFieldTable::fromText(
        R"({"labels": {"ABB00030": "営業等", "ABA00140": "氏名"}, "money": ["ABB00030", "ABB00080", "ABB00100"]})");
    const auto forms = doc.fields(table);
    ASSERT_EQ(forms.size(), 2u);
    EXPECT_EQ(forms[0].name, "KOA020");
    EXPECT_TRUE(forms[0].experimental);
    std::vector<std::tuple<std::string, std::string, std::string>> seen;
    for (const auto& f : forms[0].fields) seen.emplace_back(f.field, f.label, f.value);
    // Leaf elements are listed in document order and the containers around them are not, while the
    // date counts as one field despite its children. Only a whole number in a money field becomes
    // yen: the empty one stays empty and "12a" stays as written. A field without a label uses its
    // name, and ABC1 appears here although it belongs to the nested form.
    const std::vector<std::tuple<std::string, std::string, std::string>> expected{
        {"ABB00030", "営業等", yen(1234567)},
        {"ABB00080", "ABB00080", ""},
        {"ABB00100", "ABB00100", "12a"},
        {"ABA00140", "氏名", "Sato"},
        {"TEISYUTSU_DAY", "TEISYUTSU_DAY", "令和9年3月15日"},
        {"ABC1", "ABC1", "x"},
    };
    EXPECT_EQ(seen, expected);
    // A form nested in another is listed again on its own.
    EXPECT_EQ(forms[1].name, "KOB560");
    ASSERT_EQ(forms[1].fields.size(), 1u);

    // A name whose colon ends it has no local part: it is listed whole, never as an empty field.
    const FiscalDocument odd(document("<KOA020><ABA0014: IDREF=\"NM\"/></KOA020><IT><X ID=\"NM\">Sato</X></IT>"));
    // IT gives no form of its own, yet its elements can still be the target of an IDREF.
    const auto oddForms = odd.fields(table);
    ASSERT_EQ(oddForms.size(), 1u);
    ASSERT_EQ(oddForms[0].fields.size(), 1u);
    EXPECT_EQ(oddForms[0].fields[0].field, "ABA0014:");
    // A prefix is dropped only when there is text on both sides of the colon.
    EXPECT_EQ(localName("gen:"), "gen:");
    EXPECT_EQ(localName(":era"), ":era");
    EXPECT_EQ(localName("gen:era"), "era");

    // Labels must be a map from names to strings; a list, or a number as a label, is refused while
    // the table is read.
    EXPECT_THROW(FiscalFieldTable::fromText(R"({"labels": [], "money": []})"), core::FormatException);
    EXPECT_THROW(FiscalFieldTable::fromText(R"({"labels": {"a": 1}, "money": []})"), core::FormatException);
}

} // namespace
} // namespace app
