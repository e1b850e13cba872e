/*
 * Checks the text-level steps that finish a combined return: completeHeaderAndRent() inserts
 * profile data into a document already written by ExpandedXmlWriter, and small helpers classify
 * rows and replace single fields. base() supplies that document, completeProfile() and rent() the
 * data to insert. Because the insertion relies on anchors in the text, the tests look for exact
 * pieces, often with the neighbours of an inserted element, and parse the result to confirm the
 * nesting. Missing or doubled anchors must be refused with a message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "etax_lab/combined_xml_writer.h"
#include "etax_lab/expanded_xml_writer.h"
#include "etax_lab/xml_splice.h"
#include "etax_lab/xml_text.h"
#include "tests/etax_lab/engine_refusal.h"
#include "tests/etax_lab/xml_writer_support.h"

namespace etax {
namespace {

using core::Json;
using testing::refusalOf;

SyntheticIdentity identity() { return SyntheticIdentity::parse(testing::identityInput()); }

// i makes each row recognisable: the fifth row, with i = 4, has a rent of 1200004. The ampersand
// in the payee has to be escaped, or the document would no longer parse.
Json rent(int i) {
    return {{"address", "Rua " + std::to_string(i)}, {"payee", "Dono & Cia"}, {"property", "Loja"},
            {"rights", 0},     {"renewal", 0},      {"rent", 1200000 + i}, {"deductible", 600000}};
}

Json completeProfile(int rents = 1) {
    // The angle brackets in the trade name are there to be escaped; the header test expects them
    // as entities.
    Json p = core::parseJson(R"({"filing_date":"2027-03-15","name_kana":"サトウ ハナコ","postal_code":"100-0001",
        "jan1_address":"Chiyoda 1-1","trade_name":"Sato <Oficina>","phone":{"tel1":"03","tel2":"1234","tel3":"5678"},
        "birth":"1980-05-05","occupation":"Mecânica","jan1_year":2027,"business_address":"Chiyoda 2-2",
        "activity_from":"2026-01-01","activity_to":"2026-12-31","rents":[]})");
    for (int i = 0; i < rents; ++i) {
        p["rents"].push_back(rent(i));
    }
    return p;
}

std::string base() {
    return ExpandedXmlWriter().write(testing::businessSummary(), testing::annualProfile(), testing::householdDetails(),
                                     identity(), false);
}

// Splitting at n occurrences gives n + 1 pieces, hence the minus one.
std::size_t count(const std::string& doc, const std::string& piece) { return core::split(doc, piece).size() - 1; }

TEST(CompleteHeaderTest, BusinessReturnHeaderAndRentPages) {
    const std::string doc = CombinedXmlWriter::completeHeaderAndRent(base(), completeProfile(5), identity(), false);
    // The closing tag before the new element is part of the search text, so this proves the place
    // as well as the content. The filing date 2027-03-15 becomes era 5 year 9.
    EXPECT_NE(doc.find("</ZEIMUSHO><TEISYUTSU_DAY ID=\"TEISYUTSU_DAY\"><gen:era>5</gen:era><gen:yy>9</gen:yy>"
                       "<gen:mm>3</gen:mm><gen:dd>15</gen:dd></TEISYUTSU_DAY>"),
              std::string::npos);
    EXPECT_NE(doc.find("<NOZEISHA_ZIP ID=\"NOZEISHA_ZIP\"><gen:zip1>100</gen:zip1><gen:zip2>0001</gen:zip2>"
                       "</NOZEISHA_ZIP><NOZEISHA_ADR ID="),
              std::string::npos);
    EXPECT_NE(doc.find("<NOZEISHA_YAGO ID=\"NOZEISHA_YAGO\">Sato &lt;Oficina&gt;</NOZEISHA_YAGO>"), std::string::npos);
    EXPECT_NE(doc.find("<ABA00110><gen:era>5</gen:era><gen:yy>9</gen:yy></ABA00110>"), std::string::npos);
    EXPECT_NE(doc.find("<AIF00000><AIF00010><gen:mm>1</gen:mm><gen:dd>1</gen:dd></AIF00010><AIF00020><gen:mm>12"
                       "</gen:mm><gen:dd>31</gen:dd></AIF00020></AIF00000><AIG00000>"),
              std::string::npos);
    // Five rents need three pages. The last row, with 1200004, must be followed straight by the
    // end of its page and of the form, so nothing may trail behind it.
    EXPECT_EQ(count(doc, "<KOA110-2>"), 3u);
    EXPECT_EQ(count(doc, "<AIN00000>"), 5u);
    EXPECT_NE(doc.find("<AIN00080>1200004</AIN00080></AIN00050><AIN00090>600000</AIN00090></AIN00000></KOA110-2>"
                       "</KOA110>"),
              std::string::npos);
    EXPECT_EQ(count(doc, "<ABC00000>"), count(doc, "<KOA020-2>"));
    testing::expectBanner(doc);

    pugi::xml_document xml;
    testing::parseDocument(xml, doc);
    const std::string it = "DATA/RKO0010/CONTENTS/IT/";
    // A text search can't tell where an element is nested, so these codes are looked up in the
    // parsed tree by full path.
    const std::vector<std::pair<std::string, std::string>> paths{
        {"gen:tel3", it + "NOZEISHA_TEL/gen:tel3"},
        {"SHINKOKU_KBN", it + "SHINKOKU_KBN"},
        {"ABA00220", "DATA/RKO0010/CONTENTS/KOA020/KOA020-1/ABA00000/ABA00050/ABA00220"},
        {"ABA00120", "DATA/RKO0010/CONTENTS/KOA020/KOA020-1/ABA00000/ABA00050/ABA00100/ABA00120"},
        {"ABC00070", "DATA/RKO0010/CONTENTS/KOA020/KOA020-2/ABC00000/ABC00020/ABC00070"},
        {"AIB00070", "DATA/RKO0010/CONTENTS/KOA110/KOA110-1/AIB00000/AIB00060/AIB00070"},
        {"AIN00060", "DATA/RKO0010/CONTENTS/KOA110/KOA110-2/AIN00000/AIN00050/AIN00060"},
    };
    for (const auto& [code, path] : paths) {
        EXPECT_EQ(testing::pathOf(xml, code), path) << code;
    }
    // Every reference has its target.
    for (const auto node : xml.select_nodes("//*[@IDREF]")) {
        EXPECT_TRUE(hasId(doc, node.node().attribute("IDREF").value())) << node.node().name();
    }
}

TEST(CompleteHeaderTest, SalaryOnlyReturnDropsTheTradeName) {
    // The profile has a rent, a business address and an activity period in both rounds, so their
    // absence is the work of the salary flag. The second round shows that a salary-only return
    // needs no trade name.
    for (const bool withTradeName : {true, false}) {
        Json profile = completeProfile();
        if (!withTradeName) {
            profile.erase("trade_name");
        }
        const std::string doc = CombinedXmlWriter::completeHeaderAndRent(base(), profile, identity(), true);
        // ABA00170 is searched without its closing bracket so that a tag with attributes would be
        // found too.
        for (const auto* absent : {"NOZEISHA_YAGO", "<AIB00000>", "<AIF00000>", "<KOA110-2>", "<ABA00170"}) {
            EXPECT_EQ(doc.find(absent), std::string::npos) << absent;
        }
        pugi::xml_document xml;
        testing::parseDocument(xml, doc);
    }
}

TEST(CompleteHeaderTest, RefusesBrokenAnchors) {
    struct Case {
        std::string doc;
        std::string expected;
    };
    const std::string doc = base();
    std::string twoHeaders = doc;
    // The anchor itself is intact here and is followed by two header blocks, which has a message
    // of its own.
    replaceFirst(twoHeaders, "<AIA00000 IDREF=\"NENBUN\"/>", "<AIA00000 IDREF=\"NENBUN\"/><AIB00000></AIB00000><AIB00000></AIB00000>");
    std::string twoOffices = doc;
    // An anchor must occur exactly once: doubling it here and removing one below lead to the same
    // kind of message, so an ambiguous insertion point isn't picked silently.
    replaceFirst(twoOffices, "</ZEIMUSHO>", "</ZEIMUSHO></ZEIMUSHO>");
    std::string noNenbun = doc;
    replaceFirst(noNenbun, "</NENBUN>", "");
    std::string noAia = doc;
    replaceFirst(noAia, "<AIA00000 IDREF=\"NENBUN\"/>", "");
    const std::vector<Case> cases{
        {twoOffices, "Cabeçalho base divergente: </ZEIMUSHO>"},
        {noNenbun, "Cabeçalho base divergente: </NENBUN>"},
        {twoHeaders, "Cabeçalho KOA110 duplicado."},
        {noAia, "Cabeçalho base divergente: <AIA00000 IDREF=\"NENBUN\"/>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refusalOf([&] { CombinedXmlWriter::completeHeaderAndRent(c.doc, completeProfile(), identity(), false); }),
                  c.expected);
    }
}

TEST(CombinedHelpersTest, RowsPersonsAndFields) {
    const Json a = {{"name", "Ana"}, {"birth", "2000-01-01"}, {"relation", "子"}};
    const Json b = {{"name", "Ana"}, {"birth", "2001-01-01"}};
    EXPECT_TRUE(samePerson(a, a));
    EXPECT_FALSE(samePerson(a, b));
    // b counts because the list doesn't hold that birth date under the name; a is in the list and
    // doesn't. A spouse is left out even with an empty list.
    EXPECT_TRUE(isExtraAdjustmentPerson(b, Json::array({a})));
    EXPECT_FALSE(isExtraAdjustmentPerson(a, Json::array({a})));
    EXPECT_FALSE(isExtraAdjustmentPerson({{"relation", "配偶者"}}, Json::array()));
    EXPECT_TRUE(isNonResident({{"resident", false}}));
    // Null doesn't make a person non-resident; the flag has to be an explicit false.
    EXPECT_FALSE(isNonResident({{"resident", nullptr}}));

    EXPECT_EQ(pensionIncomeRow({{"kind", "public"}, {"gross", 1}})["income_kind"], "公的年金等");
    EXPECT_EQ(pensionIncomeRow({{"kind", "private"}, {"gross", 1}})["income_kind"], "雑（その他）");
    EXPECT_FALSE(isPensionKind({{"kind", "foreign"}}));
    EXPECT_EQ(businessIncomeRow({{"payer", "K"}})["income_kind"], "営業等");
    EXPECT_EQ(core::compactJson(salarySocialRow({{"social", 5000}})),
              R"({"kind":"給与天引社会保険料","paid":5000,"payroll":true})");
    EXPECT_FALSE(hasSocial({{"social", 0}}));
    EXPECT_TRUE(hasSocial({{"social", 1}}));
    EXPECT_EQ(amountTotal(Json::array({{{"amount", 10}}, {{"amount", 5}}})), 15);
    EXPECT_EQ(refusalOf([] { amountTotal(Json::array({{{"amount", -1}}})); }), testing::moneyRefused);
    EXPECT_TRUE(isTransferOfTerm({{"kind", "exchange"}, {"long_term", true}}, "long"));
    // The term alone isn't enough: scrap isn't a transfer even where the term fits.
    EXPECT_FALSE(isTransferOfTerm({{"kind", "scrap"}, {"long_term", false}}, "short"));

    std::string doc = "<ABB00590>1</ABB00590><ABB00590>2</ABB00590>";
    // With two fields of the same code there is no telling which to replace, so the call refuses.
    EXPECT_EQ(refusalOf([&] { replaceSingleField(doc, "ABB00590", 3); }), "Campo único ausente/duplicado: ABB00590.");
    doc = "<ABB00590>1</ABB00590>";
    // In regular-expression replacement text $& means the whole match. It has to arrive as plain
    // characters, with the ampersand escaped, and not be expanded.
    replaceSingleField(doc, "ABB00590", "$&");
    EXPECT_EQ(doc, "<ABB00590>$&amp;</ABB00590>");
}

} // namespace
} // namespace etax
