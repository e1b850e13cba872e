/*
 * Checks the XML written for the annual return, from date fragments up to whole documents. The
 * plain writer builds two sheets from business, profile and identity, while the expanded one also
 * takes details and adds a second sheet when there are rows for it. Most tests search the finished
 * text for exact fragments, and one parses it to see where each element sits. Input that the
 * engine blocks must raise its message and give no document.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "etax_lab/annual_xml_writer.h"
#include "etax_lab/expanded_xml_writer.h"
#include "tests/etax_lab/engine_refusal.h"
#include "tests/etax_lab/xml_writer_support.h"

namespace etax {
namespace {

using core::Json;
using testing::refusalOf;

SyntheticIdentity identityExpandedXmlWriter() { return SyntheticIdentity::parse(testing::identityInput()); }

// Uses a fixed profile and identity, so tests vary only the details, the business summary and
// whether a loss is admitted.
std::string expanded(const Json& details, const Json& business = testing::businessSummary(), bool loss = false) {
    return ExpandedXmlWriter().write(business, testing::annualProfile(), details, identityExpandedXmlWriter(), loss);
}

// Compares exact text, so line breaks, indentation and the order of elements inside the searched
// piece matter too.
bool has(const std::string& doc, const std::string& piece) { return doc.find(piece) != std::string::npos; }

// The year within an era starts at 1, so 2019-04-30 is year 2019 - 1989 + 1 = 31 of era 4, and the
// next day is year 1 of era 5. Each change of era is tested on both sides.
TEST(BirthdayXmlTest, EraBoundaries) {
    struct Case {
        const char* date;
        // Holds the expected XML for a valid date and the expected message for a refused one.
        std::string xml;
    };
    const std::vector<Case> cases{
        {"2019-04-30", "<gen:era>4</gen:era><gen:yy>31</gen:yy><gen:mm>4</gen:mm><gen:dd>30</gen:dd>"},
        {"2019-05-01", "<gen:era>5</gen:era><gen:yy>1</gen:yy><gen:mm>5</gen:mm><gen:dd>1</gen:dd>"},
        {"1989-01-07", "<gen:era>3</gen:era><gen:yy>64</gen:yy><gen:mm>1</gen:mm><gen:dd>7</gen:dd>"},
        {"1989-01-08", "<gen:era>4</gen:era><gen:yy>1</gen:yy><gen:mm>1</gen:mm><gen:dd>8</gen:dd>"},
        {"2026-03-05", "<gen:era>5</gen:era><gen:yy>8</gen:yy><gen:mm>3</gen:mm><gen:dd>5</gen:dd>"},
        {"1926-12-25", "<gen:era>3</gen:era><gen:yy>1</gen:yy><gen:mm>12</gen:mm><gen:dd>25</gen:dd>"},
        {"1926-12-24", "Data anterior à primeira era implementada no perfil ampliado."},
        {"2026-02-29", "invalid_date (date): Data civil inexistente."},
        {"2026-3-5", "invalid_date (date): Data civil YYYY-MM-DD necessária, sem horário."},
    };
    for (const auto& c : cases) {
        // The first call only finds out whether the date is refused. Its result is dropped, so an
        // accepted date is converted a second time for the comparison.
        const auto refusal = refusalOf([&] { birthdayXml(c.date); });
        EXPECT_EQ(refusal == testing::accepted ? birthdayXml(c.date) : refusal, c.xml) << c.date;
    }
    EXPECT_EQ(eraYearXml("2027-01-01"), "<gen:era>5</gen:era><gen:yy>9</gen:yy>");
}

// The share is income divided by workers plus one, with fractions dropped, then capped at 860,000
// for a spouse and 500,000 for others. Two workers on 1,000,000 get 333,333 each; on 3,000,000
// both caps apply. A loss gives 0, not a negative share.
TEST(FamilyWorkerDeductionTest, ShareCapAndFloor) {
    const Json spouse = {{"spouse", true}};
    const Json child = {{"spouse", false}};
    struct Case {
        std::int64_t income;
        std::size_t workers;
        Json worker;
        std::int64_t deduction;
    };
    const std::vector<Case> cases{
        {1000000, 2, child, 333333}, {3000000, 2, spouse, 860000}, {3000000, 2, child, 500000},
        {1000000, 1, child, 500000}, {1000000, 1, spouse, 500000}, {-900000, 2, spouse, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(familyWorkerDeduction(c.income, c.workers, c.worker), c.deduction) << c.income;
    }
}

// Without social insurance in the profile the second sheet is left out altogether, not written
// empty.
TEST(AnnualXmlWriterTest, SecondSheetOnlyWithSocialAndLossSigns) {
    Json profile = testing::annualProfile();
    const std::string plain = AnnualXmlWriter().write(testing::businessSummary(), profile, identityExpandedXmlWriter(), false);
    EXPECT_FALSE(has(plain, "<KOA020-2>"));
    EXPECT_TRUE(has(plain, "<ABB00450>0</ABB00450>"));
    EXPECT_TRUE(has(plain, "</TETSUZUKI><NENBUN ID=\"NENBUN\"><gen:era>5</gen:era><gen:yy>8</gen:yy></NENBUN>\n"));
    EXPECT_TRUE(has(plain, "<KOA110-1><AIA00000 IDREF=\"NENBUN\"/>\n"));
    EXPECT_TRUE(has(plain, "\n      <AIG00380>0</AIG00380><AIG00400>6000000</AIG00400></AIG00000>\n"));
    EXPECT_TRUE(has(plain, "<rdf:li><rdf:Description about=\"#KOA020-LAB\"/></rdf:li>\n"
                           "<rdf:li><rdf:Description about=\"#KOA110-LAB\"/></rdf:li>\n"));

    // Sales of 1,500,000 against costs of 2,000,000 leave -500,000. With losses admitted, the
    // minus sign must appear in all three places that repeat the figure.
    const std::string loss = AnnualXmlWriter().write(testing::businessSummary(1500000), profile, identityExpandedXmlWriter(), true);
    for (const auto* piece : {"<ABB00300>-500000</ABB00300>", "<ABB00410>-500000</ABB00410>",
                              "<AIG00400>-500000</AIG00400>"}) {
        EXPECT_TRUE(has(loss, piece)) << piece;
    }
    // The same figures without that permission are refused. Only the start of the message is
    // compared.
    EXPECT_TRUE(core::startsWith(
        refusalOf([&] { AnnualXmlWriter().write(testing::businessSummary(1500000), profile, identityExpandedXmlWriter(), false); }),
        "Prejuízo"));
}

TEST(ExpandedXmlWriterTest, SpouseRefundAndExpenses) {
    Json details = testing::plainDetails();
    details["spouse_applicable"] = true;
    details["spouse"] = testing::person("sp", "配偶者", "1985-01-08");
    details["spouse"]["legal_marriage"] = true;
    details["spouse"]["income"] = 480000;
    // Withholding of 900,000 is more than the tax on this income, so the balance becomes a refund.
    // It is then written in ABB00760, and ABB00750, used for the other balances, must be missing.
    details["withholding"] = Json::array({testing::withholdingRow("r1", 1000000, 900000)});
    const std::string doc = expanded(details);
    EXPECT_TRUE(has(doc, "<ABB00770><ABB00780>480000</ABB00780><ABB00790>0</ABB00790>"));
    // 1985 is year 60 of era 3, counted as 1985 - 1926 + 1.
    EXPECT_TRUE(has(doc, "<ABY00000><ABY00010><ABY00020>Pessoa sp</ABY00020><ABY00040><gen:era>3</gen:era>"
                         "<gen:yy>60</gen:yy><gen:mm>1</gen:mm><gen:dd>8</gen:dd></ABY00040></ABY00010></ABY00000>"));
    EXPECT_TRUE(has(doc, "<ABB00740><ABB00760>"));
    EXPECT_FALSE(has(doc, "<ABB00750>"));

    // With no spouse, workers or social rows, the elements for them are absent, and the balance
    // goes to ABB00750 again.
    const std::string none = expanded(testing::plainDetails());
    EXPECT_FALSE(has(none, "<KOA020-2>"));
    EXPECT_FALSE(has(none, "<ABB00780>"));
    EXPECT_FALSE(has(none, "<AIJ00000>"));
    EXPECT_TRUE(has(none, "<ABB00740><ABB00750>"));

    Json small = testing::plainDetails();
    // Each heading has a different amount, so two swapped headings would show up in the text.
    // Together they make 250, which must match the business summary or the engine refuses them.
    small["expenses"] = {{"rent", 100}, {"utilities", 10}, {"travel", 20}, {"repairs", 30}, {"supplies", 40}, {"misc", 50}};
    Json business = testing::businessSummary();
    business["expenses_excluding_depreciation"] = 250;
    business["depreciation"] = 1000;
    // The subtotal of 150 covers 10 + 20 + 30 + 40 + 50 and leaves out the rent of 100. The total
    // of 1,250 adds that rent and the depreciation of 1,000.
    const std::string costs = expanded(small, business);
    EXPECT_TRUE(has(costs, "        <AIG00140><AIG00170>1000</AIG00170><AIG00190>100</AIG00190><AIG00210>"
                           "<AIG00240>10</AIG00240><AIG00250>20</AIG00250><AIG00300>30</AIG00300><AIG00310>40"
                           "</AIG00310><AIG00340>50</AIG00340><AIG00350>150</AIG00350></AIG00210><AIG00360>1250"
                           "</AIG00360></AIG00140>\n"));
}

TEST(ExpandedXmlWriterTest, OneSecondSheetOnly) {
    // The base writer's sheet lists its insurance row; the expanded sheet
    // lists the detailed rows: both at once would deduct it twice.
    std::string doc = "<KOA020><KOA020-1>x</KOA020-1><KOA020-2><ABH00000>base</ABH00000></KOA020-2></KOA020>";
    // The sheet that is already there has to be replaced, not followed by another one.
    spliceSecondSheet(doc, "<ABH00000>rows</ABH00000>");
    EXPECT_EQ(doc, "<KOA020><KOA020-1>x</KOA020-1><KOA020-2><ABH00000>rows</ABH00000></KOA020-2></KOA020>");
    spliceSecondSheet(doc, "");
    // Splitting at the opening tag gives one piece more than there are tags, so 2 means exactly
    // one sheet. Splicing in empty rows must not add a second one.
    EXPECT_EQ(core::split(doc, "<KOA020-2>").size(), 2u);
    EXPECT_EQ(core::split(expanded(testing::householdDetails()), "<KOA020-2>").size(), 2u);
}

// Finding a code in the text does not show that it has the right parent. The document is therefore
// parsed, and the full path of each listed element is compared.
TEST(ExpandedXmlWriterTest, WrittenCodesStandOnTheirPaths) {
    const std::string doc = expanded(testing::householdDetails());
    testing::expectBanner(doc);
    pugi::xml_document xml;
    testing::parseDocument(xml, doc);
    const std::string sheet1 = "DATA/RKO0010/CONTENTS/KOA020/KOA020-1/";
    const std::string sheet2 = "DATA/RKO0010/CONTENTS/KOA020/KOA020-2/";
    const std::string koa110 = "DATA/RKO0010/CONTENTS/KOA110/KOA110-1/";
    const std::vector<std::pair<std::string, std::string>> paths{
        {"ABA00090", sheet1 + "ABA00000/ABA00050/ABA00060/ABA00090"},
        {"ABB00030", sheet1 + "ABB00000/ABB00010/ABB00020/ABB00030"},
        {"ABB00300", sheet1 + "ABB00000/ABB00270/ABB00280/ABB00300"},
        {"ABB00520", sheet1 + "ABB00000/ABB00420/ABB00520"},
        {"ABB00540", sheet1 + "ABB00000/ABB00420/ABB00540"},
        {"ABB00750", sheet1 + "ABB00000/ABB00570/ABB00740/ABB00750"},
        {"ABB00790", sheet1 + "ABB00000/ABB00770/ABB00790"},
        {"ABD00070", sheet2 + "ABD00000/ABD00070"},
        {"ABD00050", sheet2 + "ABD00000/ABD00010/ABD00050"},
        {"ABE00070", sheet2 + "ABE00000/ABE00010/ABE00070"},
        {"ABH00580", sheet2 + "ABH00000/ABH00110/ABH00120/ABH00580"},
        {"ABY00190", sheet2 + "ABY00000/ABY00150/ABY00190"},
        {"AIA00000", koa110 + "AIA00000"},
        {"AIG00350", koa110 + "AIG00000/AIG00140/AIG00210/AIG00350"},
        {"AIG00400", koa110 + "AIG00000/AIG00400"},
        {"AIJ00030", koa110 + "AIJ00000/AIJ00010/AIJ00030"},
        {"NENBUN", "DATA/RKO0010/CONTENTS/IT/NENBUN"},
    };
    for (const auto& [code, path] : paths) {
        EXPECT_EQ(testing::pathOf(xml, code), path) << code;
    }
}

TEST(ExpandedXmlWriterTest, EngineIssuesRefuseTheDocument) {
    Json details = testing::plainDetails();
    details["workers"] = Json::array({testing::spouseWorker(), testing::spouseWorker()});
    // A new id and name keep the duplicate check from answering, so the message comes from the
    // rule of one spouse among the workers.
    details["workers"][1]["id"] = "w9";
    details["workers"][1]["name"] = "Outra";
    EXPECT_EQ(refusalOf([&] { expanded(details); }), "Mais de um cônjuge empresarial.");
    Json text = testing::householdDetails();
    // An amount that contains markup is refused because it is not a number, so it cannot reach the
    // document as an element of its own.
    text["withholding"][0]["gross"] = "<ABD00050>1</ABD00050>";
    EXPECT_EQ(refusalOf([&] { expanded(text); }), testing::moneyRefused);
}

} // namespace
} // namespace etax
