/*
 * Checks how losses carried from earlier years and losses of 2026 turn into a schedule and into
 * the loss pages of a return. Small builders make loss rows, sections and annual values as JSON,
 * and the tests change single keys with merged to reach one case at a time. lossSchedule2026 is
 * tested on its rows, flags and refusals. lossForms2026 is given a return document as text and is
 * tested on the text that comes back. The return documents are built once and handed out as
 * copies, so a test can edit its own without touching another's.
 */
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>
#include <vector>

#include "core/text.h"
#include "etax_lab/combined_xml_writer.h"
#include "etax_lab/expanded_xml_writer.h"
#include "etax_lab/round2_forms_2026.h"
#include "etax_lab/round2_trees_2026.h"
#include "tests/etax_lab/engine_refusal.h"
#include "tests/etax_lab/form_test_support.h"

namespace etax {
namespace {

using core::Json;
using testing::refusalOf;

// A plain text search, so a piece that spans several tags also proves that they are adjacent and
// in that order, with no whitespace between them.
bool hasRound2LossForms(const std::string& doc, const std::string& piece) { return doc.find(piece) != std::string::npos; }
// Splitting at every occurrence leaves one part more than there are occurrences: a page written
// once gives two parts, hence 1.
std::size_t countRound2LossForms(const std::string& doc, const std::string& piece) { return core::split(doc, piece).size() - 1; }

// Works on the top level only: a nested object or list is replaced whole. A null in the changes is
// stored as null and does not remove the key, which the refusal cases use to turn a list into a
// non-list. The base is taken by value, so the caller's JSON keeps its state.
Json merged(Json base, const Json& changes) {
    for (const auto& item : changes.items()) base[item.key()] = item.value();
    return base;
}

// A loss of an earlier year as the previous return filed it.
Json lossRow(const char* id, int year, const char* kind, std::int64_t original, std::int64_t used = 0) {
    // What is still open of a loss is original_loss less previously_used. With 400,000 in both, as
    // in row b of the schedule test, nothing is left to carry.
    Json row = {{"id", id}, {"year", year}, {"kind", kind}, {"original_return_filed", true},
                {"continuous_returns_filed", true}, {"supporting_documents_confirmed", true},
                {"white_return", true}, {"original_loss", original}, {"previously_used", used}};
    return row;
}

// The same loss of a designated disaster, carried five years.
Json fiveYearRow(const char* id, int year, const char* kind, std::int64_t original) {
    // The disaster date is built from the loss year, for example 2023-05-01 for 2023, so date and
    // year agree whatever year a test asks for.
    return merged(lossRow(id, year, kind, original),
                  {{"five_year_extension", true}, {"disaster_date", std::to_string(year) + "-05-01"},
                   {"specified_disaster_confirmed", true}, {"designation_reference", "Decreto 1"}});
}

// Stock lost in a disaster of the year: 500,000 at cost, 100,000 insured.
Json stockLoss(const char* id, const char* description = "Peças", const char* cause = "Incêndio",
               const char* date = "2026-09-01") {
    // Nothing is recoverable, so a row nets 10 x 50,000 - 100,000 = 400,000. The expected amounts
    // of the tests below rest on this figure, and two such rows net 800,000.
    return {{"id", id}, {"date", date}, {"documents_confirmed", true}, {"kind", "trading_stock"},
            {"description", description}, {"cause", cause}, {"quantity", 10}, {"unit_cost", 50000},
            {"recoverable_value", 0}, {"insurance", 100000}, {"insurance_right_fixed_2026", true},
            {"loss_already_in_closing_inventory", false}, {"insurance_already_in_revenue", false}};
}

// Nothing is recoverable and there are no related expenses, so 500,000 less the insurance of
// 100,000 leaves 400,000. That is the casualty_deduction passed along with this row in the
// disaster test.
Json casualty() {
    return core::parseJson(R"({"asset_description": "Casa", "id": "c1", "date": "2026-08-01", "cause": "disaster",
        "asset_kind": "home", "not_business_or_stock": true, "ordinary_living_asset": true,
        "documents_confirmed": true, "owner": "self", "value_before": 500000, "recoverable_value": 0,
        "related_expenses": 0, "insurance": 100000})");
}

// The lists are present though empty. An absent list is accepted as well, as the call with an
// empty object shows, but a casualty or disaster key that holds null or an object is refused.
Json lossSectionRound2(const Json& carry = Json::array()) {
    return {{"carryforward", carry}, {"personal_casualties", Json::array()}, {"inventory_disasters", Json::array()}};
}

// The total income is the one amount that both functions insist on, so the scenarios start from it
// and add the rest with merged. A negative total makes 2026 itself a year of loss.
Json values(std::int64_t total) { return {{"total_income", total}}; }

// The base document of a return, as the expanded writer makes it.
std::string document() {
    // Written on the first call and kept for the whole run; the return by value gives each caller
    // a copy it may edit.
    static const std::string doc = ExpandedXmlWriter().write(testing::businessSummary(), testing::annualProfile(),
                                                             testing::plainDetails(), testing::testIdentity(), false);
    return doc;
}

// The same with the header completed from a profile.
std::string completeDocument() {
    // The completed header decides what the loss pages can refer to. Pages added to this document
    // carry references to SHINKOKU_KBN and to the taxpayer's name and address, while those added
    // to the plain document do without them.
    static const std::string doc = CombinedXmlWriter::completeHeaderAndRent(
        document(), core::parseJson(R"({"filing_date":"2027-03-15","name_kana":"サトウ","postal_code":"100-0001",
            "jan1_address":"Chiyoda 1-1","trade_name":"Sato","phone":{"tel1":"03","tel2":"1234","tel3":"5678"},
            "birth":"1980-05-05","occupation":"Mecânica","jan1_year":2027})"),
        testing::testIdentity(), true);
    return doc;
}

// Every written element of the loss pages stands at its place in the
// sheet's official tree.
void expectOfficialPaths(const std::string& doc) {
    // Looks up the leaves of the official tree in the document, not the other way round. It
    // therefore catches a known element in the wrong place, but neither a missing element nor one
    // the tree does not know. Tests have to assert presence on their own.
    pugi::xml_document xml;
    testing::parseDocument(xml, doc);
    for (const char* sheet : {"KOA020-4", "KOA020-5", "KOA020-6", "KOA020-7", "KOA020-8"}) {
        const auto page = xml.select_node((std::string("//") + sheet).c_str()).node();
        // A return holds only some of the five sheets, so an absent one is no failure here.
        if (!page) continue;
        EXPECT_EQ(std::string(page.parent().name()), "KOA020") << sheet;
        const OfficialTree& tree = round2Sheet(sheet);
        for (const auto& leaf : tree.leaves()) {
            // Finds the first descendant with the leaf's name, so of a repeated element just the
            // first occurrence is checked.
            const auto found = page.find_node([&](pugi::xml_node n) { return leaf.code == n.name(); });
            if (!found) continue;
            std::string path = found.name();
            // Climbs from the element to the page and puts each parent in front. The page's own
            // name stays out, as it does in leaf.path: ABN01520 gives ABN00000/ABN00780/ABN01520.
            for (auto up = found.parent(); up != page; up = up.parent()) path = std::string(up.name()) + "/" + path;
            std::string want;
            for (const auto& part : leaf.path) want += (want.empty() ? "" : "/") + part;
            EXPECT_EQ(path, want) << sheet;
        }
    }
}

TEST(LossScheduleTest, OpenRowsDeductionCheckAndSpecial) {
    // Loss of 2022 ends in 2025; a used-up loss has nothing open.
    const Json carry = Json::array({lossRow("a", 2022, "variable_income", 300000),
                                    lossRow("b", 2024, "variable_income", 400000, 400000),
                                    lossRow("c", 2025, "casualty", 500000)});
    // Of the three losses only c is open. An income of 200,000 uses 200,000 of its 500,000 and
    // leaves 300,000, and the deduction passed in has to equal that use or the schedule is
    // refused.
    const Json schedule = lossSchedule2026(lossSectionRound2(carry), merged(values(200000), {{"carryforward_deduction", 200000}}));
    // The keys are compared as a list because their order counts too. They are not alphabetical,
    // so the test also relies on Json keeping the order of insertion.
    std::vector<std::string> keys;
    for (const auto& item : schedule.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"carry", "rows", "current", "special"}));
    // The carry part keeps all three losses, including the expired and the used-up one, while the
    // top-level rows hold the open ones. The size is asserted first so that the test stops before
    // it indexes into an empty list.
    ASSERT_EQ(schedule["carry"]["rows"].size(), 3u);
    ASSERT_EQ(schedule["rows"].size(), 1u);
    EXPECT_EQ(schedule["rows"][0]["id"], "c");
    EXPECT_EQ(schedule["rows"][0]["used_2026"], 200000);
    EXPECT_EQ(schedule["rows"][0]["carry_to_2027"], 300000);
    // Row c is open but has the ordinary term, so it does not call for the five-year annexes.
    EXPECT_EQ(schedule["special"], false);

    // A section without any of its lists counts as one with nothing in them.
    const Json empty = lossSchedule2026(Json::object(), values(100000));
    EXPECT_TRUE(empty["rows"].empty());
    EXPECT_EQ(empty["carry"]["deduction"], 0);

    // A used-up five-year loss is not open; a designated disaster of the year is.
    const Json usedUp = Json::array({merged(fiveYearRow("d", 2024, "business_disaster", 100000),
                                            {{"previously_used", 100000}})});
    // The special flag depends on what is still open: 100,000 used of 100,000 turns it off
    // although the row has the five-year extension.
    EXPECT_EQ(lossSchedule2026(lossSectionRound2(usedUp), values(0))["special"], false);
    Json designated = lossSectionRound2();
    designated["inventory_disasters"] = Json::array({merged(
        stockLoss("s1"), {{"specified_disaster", true}, {"specified_disaster_confirmed", true},
                          {"designation_reference", "Decreto 2"}})});
    // The stock loss nets 400,000, but the year as a whole loses only 300,000, and the smaller
    // figure is what can be carried.
    const Json disaster = lossSchedule2026(designated, values(-300000));
    EXPECT_EQ(disaster["current"]["disaster_carry"], 300000);
    EXPECT_EQ(disaster["special"], true);
    // One yen open in a five-year row is enough to set the flag. The negative income uses none of
    // it.
    EXPECT_EQ(lossSchedule2026(lossSectionRound2(Json::array({fiveYearRow("e", 2025, "casualty", 1)})), values(-1))["special"],
              true);
}

TEST(LossScheduleTest, Refusals) {
    const Json blue = Json::array({lossRow("b", 2024, "blue_net", 100000)});
    struct Case {
        const char* name;
        Json section;
        Json values;
        std::string refusal;
    };
    // The deduction is compared with what the carried losses allow. Without losses that is 0, so a
    // deduction of 1 is refused; a loss of 500,000 against an income of 800,000 allows 500,000, so
    // 400,000 is refused too. For a blue loss the presence of the aoiro key counts, and an empty
    // object will do. The ordinary_total_income does not stand in for a missing total_income.
    const std::vector<Case> cases{
        {"deduction without carried losses", lossSectionRound2(), merged(values(0), {{"carryforward_deduction", 1}}),
         "Quarta folha divergente do cálculo anual (transporte)."},
        {"deduction differing from the carry", lossSectionRound2(Json::array({lossRow("a", 2024, "casualty", 500000)})),
         merged(values(800000), {{"carryforward_deduction", 400000}}),
         "Quarta folha divergente do cálculo anual (transporte)."},
        {"blue loss without a blue-return map", lossSectionRound2(blue), values(0), "Origem de perda transportável desconhecida."},
        {"blue loss with a blue-return map", merged(lossSectionRound2(blue), {{"aoiro", Json::object()}}), values(0),
         testing::accepted},
        {"casualties not a list", merged(lossSectionRound2(), {{"personal_casualties", nullptr}}), values(0),
         testing::listRefused},
        {"disasters not a list", merged(lossSectionRound2(), {{"inventory_disasters", Json::object()}}), values(0),
         testing::listRefused},
        {"no total income", lossSectionRound2(), Json::object(), testing::moneyRefused},
        {"ordinary income without total", lossSectionRound2(), {{"ordinary_total_income", 0},
                                                      {"income_after_carryforward", 0}}, testing::moneyRefused},
    };
    for (const auto& c : cases) {
        // The accepted row runs through the same comparison: testing::accepted is what refusalOf
        // gives when nothing is refused.
        EXPECT_EQ(refusalOf([&] { lossSchedule2026(c.section, c.values); }), c.refusal) << c.name;
    }
}

TEST(LossFormsTest, DocumentUnchanged) {
    const std::string doc = document();
    struct Case {
        const char* name;
        Json section;
        Json values;
        bool lossPages;
    };
    // Each case has one reason to write nothing. The capital offset key stops the pages by being
    // present, even with null and despite a negative income. The loss of 2022 ended in 2025, so it
    // no longer counts in 2026. In the last case the flag is false and no loss is carried in, so a
    // negative income alone brings no page.
    const std::vector<Case> cases{
        {"capital offset, even null", lossSectionRound2(), merged(values(-100), {{"ordinary_before_capital_offset", nullptr}}),
         true},
        {"nothing lost or carried", lossSectionRound2(Json::array({lossRow("a", 2022, "casualty", 100)})), values(0), true},
        {"negative income without loss pages", lossSectionRound2(), values(-500000), false},
    };
    // Compares the whole text, so any change to the document would fail, not just an added page.
    for (const auto& c : cases) EXPECT_EQ(lossForms2026(doc, c.section, c.values, c.lossPages), doc) << c.name;
}

TEST(LossFormsTest, OrdinaryAnnexYearsColumnsAndFirstSheet) {
    // Two losses of 2024 in two columns, one of 2025; 900,000 of income
    // takes those of 2024 whole (they end first) and 200,000 of 2025.
    const Json carry = Json::array({lossRow("v", 2024, "variable_income", 400000),
                                    lossRow("k", 2024, "casualty", 300000), lossRow("d", 2025, "business_disaster", 700000)});
    // The three incomes differ so that a mix-up would show: 900,000 before the carry-forward goes
    // to ABN00030, the total of 100,000 to ABN01520 and the 0 left afterwards to ABP01445.
    const Json vals = merged(values(100000), {{"ordinary_total_income", 900000}, {"carryforward_deduction", 900000},
                                              {"income_after_carryforward", 0}, {"aoiro_current_loss", 50000}});
    // The last argument is false here and the pages are still written, because open losses are
    // carried in.
    const std::string doc = lossForms2026(completeDocument(), lossSectionRound2(carry), vals, false);
    testing::expectBanner(doc);
    expectOfficialPaths(doc);
    // Years are written in the Japanese era, as the year less 2018: 2024 becomes 6 and 2025
    // becomes 7. The two losses of 2024 stand in different columns, and each column names the year
    // again.
    EXPECT_TRUE(hasRound2LossForms(doc, "<ABP00360><gen:era>5</gen:era><gen:yy>6</gen:yy></ABP00360>"));
    EXPECT_TRUE(hasRound2LossForms(doc, "<ABP00390><gen:era>5</gen:era><gen:yy>6</gen:yy></ABP00390>"));
    EXPECT_TRUE(hasRound2LossForms(doc, "<ABP00400><gen:era>5</gen:era><gen:yy>7</gen:yy></ABP00400>"));
    // No blue-return row: no year of the blue column.
    EXPECT_FALSE(hasRound2LossForms(doc, "<ABP00380>"));
    // This is the year element of 2023, as the blue-return loss further down shows. No loss of
    // that year is carried here, so it is left out.
    EXPECT_FALSE(hasRound2LossForms(doc, "<ABP00320>"));
    EXPECT_TRUE(hasRound2LossForms(doc, "<ABP00650>400000</ABP00650></ABP00640></ABP00600><ABP00700>300000</ABP00700>"));
    // Both losses of 2024 are used whole, 400,000 and 300,000, which takes 700,000 of the 900,000.
    EXPECT_TRUE(hasRound2LossForms(doc, "<ABP01020>400000</ABP01020>"));
    EXPECT_TRUE(hasRound2LossForms(doc, "<ABP01070>300000</ABP01070>"));
    // A loss used to the end still shows a remainder of 0; the element is not dropped.
    EXPECT_TRUE(hasRound2LossForms(doc, "<ABP01270>0</ABP01270>"));
    EXPECT_TRUE(hasRound2LossForms(doc, "<ABP01320>0</ABP01320>"));
    EXPECT_FALSE(hasRound2LossForms(doc, "<ABP01290>"));
    // The loss of 2025 gets what is left of the income: 900,000 - 700,000 = 200,000 used, and
    // 700,000 - 200,000 = 500,000 remain for later years.
    EXPECT_TRUE(hasRound2LossForms(doc, "<ABP00790>700000</ABP00790>"));
    EXPECT_TRUE(hasRound2LossForms(doc, "<ABP01160>200000</ABP01160>"));
    EXPECT_TRUE(hasRound2LossForms(doc, "<ABP01410>500000</ABP01410>"));
    // Taken from aoiro_current_loss, the one input with 50,000.
    EXPECT_TRUE(hasRound2LossForms(doc, "<ABP00010><ABP00020>50000</ABP00020></ABP00010>"));
    EXPECT_TRUE(hasRound2LossForms(doc, "<ABP01445>0</ABP01445>"));
    // Written from casualty_deduction, which these values do not have.
    EXPECT_FALSE(hasRound2LossForms(doc, "<ABP01520>"));
    EXPECT_TRUE(hasRound2LossForms(doc, "<ABO00000><ABO00010 IDREF=\"NENBUN\"/><ABO00020 IDREF=\"SHINKOKU_KBN\"/></ABO00000>"));
    EXPECT_TRUE(hasRound2LossForms(doc, "<ABN00020><ABN00030>900000</ABN00030></ABN00020>"));
    EXPECT_TRUE(hasRound2LossForms(doc, "<ABN01520>100000</ABN01520>"));
    // The deduction also goes to the first sheet, as the last element of the group ABB00770.
    EXPECT_TRUE(hasRound2LossForms(doc, "<ABB00830>900000</ABB00830></ABB00770>"));
    // The pages must follow each other in this order and close the KOA020 form, with nothing after
    // the last one.
    EXPECT_TRUE(hasRound2LossForms(doc, "</KOA020-4><KOA020-5>"));
    EXPECT_TRUE(hasRound2LossForms(doc, "</KOA020-5></KOA020>"));

    // Written again over its own output: the pages and the deduction once.
    const std::string again = lossForms2026(doc, lossSectionRound2(carry), vals, false);
    EXPECT_EQ(again, doc);
    EXPECT_EQ(countRound2LossForms(again, "<KOA020-4>"), 1u);
    EXPECT_EQ(countRound2LossForms(again, "<ABB00830>"), 1u);

    // A blue-return loss of a year gets its blue year element.
    Json blue = lossSectionRound2(Json::array({lossRow("b", 2023, "blue_net", 100000)}));
    // Without the aoiro key a blue loss is refused as being of unknown origin, so the key has to
    // be set before the call.
    blue["aoiro"] = Json::object();
    const std::string withBlue = lossForms2026(document(), blue, values(-10), true);
    EXPECT_TRUE(hasRound2LossForms(withBlue, "<ABP00320><gen:era>5</gen:era><gen:yy>5</gen:yy></ABP00320><ABP00330><ABP00340>"
                              "<gen:era>5</gen:era><gen:yy>5</gen:yy></ABP00340><ABP00350>"));
    // The income is -10, so nothing of the loss is used and it appears at its full 100,000.
    EXPECT_TRUE(hasRound2LossForms(withBlue, "<ABP00500>100000</ABP00500>"));
    // The plain document has no completed header, so the new pages must not refer to an element
    // that is not there.
    EXPECT_FALSE(hasRound2LossForms(withBlue, "SHINKOKU_KBN"));
    expectOfficialPaths(withBlue);
}

TEST(LossFormsTest, DisasterCasualtyAndEarlierPages) {
    Json sec = lossSectionRound2();
    // Both rows share date and cause, which lets them go on a single line of the form.
    sec["inventory_disasters"] = Json::array({stockLoss("s1"), stockLoss("s2", "Tecidos")});
    sec["personal_casualties"] = Json::array({casualty()});
    const Json vals = merged(values(-300000), {{"casualty_deduction", 400000}});
    std::string doc = document();
    // Puts pages from an earlier run at the end of the form, each with an empty element that would
    // give them away if they survived. The position must be found, since insert throws at npos.
    doc.insert(doc.find("</KOA020>"), "<KOA020-4><ABN00000/></KOA020-4><KOA020-5><ABP00000/></KOA020-5>");
    const std::string out = lossForms2026(doc, sec, vals, true);
    testing::expectBanner(out);
    expectOfficialPaths(out);
    // Exactly one of each page proves that the old ones were replaced and not joined by new ones.
    EXPECT_EQ(countRound2LossForms(out, "<KOA020-4>"), 1u);
    EXPECT_EQ(countRound2LossForms(out, "<KOA020-5>"), 1u);
    EXPECT_FALSE(hasRound2LossForms(out, "<ABN00000/>"));
    // The two rows are merged: the descriptions are joined by a middle dot, the cost is 2 x
    // 500,000, the insurance 2 x 100,000 and the net loss 800,000. The date 2026-09-01 is written
    // with era year 8.
    EXPECT_TRUE(hasRound2LossForms(out, "<ABP00070><ABP00080>Peças・Tecidos</ABP00080><ABP00090>Incêndio</ABP00090><ABP00100>"
                         "<gen:era>5</gen:era><gen:yy>8</gen:yy><gen:mm>9</gen:mm><gen:dd>1</gen:dd></ABP00100>"
                         "<ABP00110>1000000</ABP00110><ABP00120>200000</ABP00120><ABP00130>800000</ABP00130>"
                         "</ABP00070>"));
    // Of the 800,000 net loss only 300,000 can be carried, the whole negative income of the year.
    EXPECT_TRUE(hasRound2LossForms(out, "<ABP00290>300000</ABP00290>"));
    EXPECT_TRUE(hasRound2LossForms(out, "<ABP01445>-300000</ABP01445></ABP01200></ABP00310><ABP01520>400000</ABP01520>"));
    // No deduction to write.
    EXPECT_FALSE(hasRound2LossForms(out, "<ABB00830>"));
}

TEST(LossFormsTest, FiveYearAnnexes) {
    // Covers one loss for each of the three earlier years: 2023 and 2025 with the five-year term,
    // 2025 on the ten-percent basis, and 2024 with the ordinary term. One open five-year loss is
    // enough to put all of them on the five-year annexes.
    Json sec = lossSectionRound2(Json::array({fiveYearRow("d3", 2023, "business_disaster", 200000),
                                    lossRow("v4", 2024, "variable_income", 100000),
                                    merged(fiveYearRow("t5", 2025, "variable_income", 300000),
                                           {{"special_basis", "ten_percent"}, {"ten_percent_test_confirmed", true}})}));
    sec["inventory_disasters"] = Json::array({merged(
        stockLoss("s1"), {{"specified_disaster", true}, {"specified_disaster_confirmed", true},
                          {"designation_reference", "Decreto 2"}})});
    sec["personal_casualties"] = Json::array({merged(casualty(), {{"five_year", true}, {"specified_disaster_confirmed", true},
                                                                  {"designation_reference", "Decreto 3"}})});
    const Json vals = merged(values(-250000), {{"casualty_deduction", 50000}});
    const std::string out = lossForms2026(completeDocument(), sec, vals, true);
    testing::expectBanner(out);
    expectOfficialPaths(out);
    // The five-year annexes follow KOA020-4 directly, in the place where the ordinary annex
    // KOA020-5 would stand.
    EXPECT_TRUE(hasRound2LossForms(out, "</KOA020-4><KOA020-6>"));
    EXPECT_TRUE(hasRound2LossForms(out, "<ABT10000><ABT10010 IDREF=\"NENBUN\"/><ABT10020 IDREF=\"SHINKOKU_KBN\"/><ABT10030>"
                         "<ABT10040><ABT10060 IDREF=\"NOZEISHA_ADR\"/></ABT10040><ABT10080 IDREF=\"NOZEISHA_NM_KN\"/>"
                         "<ABT10090 IDREF=\"NOZEISHA_NM\"/></ABT10030></ABT10000>"));
    EXPECT_TRUE(hasRound2LossForms(out, "<ABU10300>400000</ABU10300><ABU10303>400000</ABU10303>"));
    // The stock loss nets 400,000, but the year's income is -250,000, so 250,000 is the figure
    // here.
    EXPECT_TRUE(hasRound2LossForms(out, "<ABU10580>250000</ABU10580>"));
    EXPECT_FALSE(hasRound2LossForms(out, "<ABU10570>"));
    // Nothing is used in a year of loss, so the amount of a carried loss comes back unchanged as
    // its remainder: 200,000 for 2023 in this pair and 300,000 for 2025 in ABW20324 and ABW21134.
    EXPECT_TRUE(hasRound2LossForms(out, "<ABW14492>200000</ABW14492>"));
    EXPECT_TRUE(hasRound2LossForms(out, "<ABW15572>200000</ABW15572>"));
    EXPECT_TRUE(hasRound2LossForms(out, "<ABW20100>100000</ABW20100>"));
    EXPECT_TRUE(hasRound2LossForms(out, "<ABW20324>300000</ABW20324>"));
    EXPECT_TRUE(hasRound2LossForms(out, "<ABW21134>300000</ABW21134>"));
    EXPECT_TRUE(hasRound2LossForms(out, "<ABW21220>-250000</ABW21220>"));
    EXPECT_TRUE(hasRound2LossForms(out, "<ABW21250>50000</ABW21250>"));
    EXPECT_TRUE(hasRound2LossForms(out, "</KOA020-7><KOA020-8>"));
    EXPECT_FALSE(hasRound2LossForms(out, "<KOA020-5>"));
    pugi::xml_document xml;
    testing::parseDocument(xml, out);
    // These paths are written out by hand, so they hold even if the tree behind
    // expectOfficialPaths were changed. The list is a temporary that the range-based loop keeps
    // alive until it ends.
    for (const auto& [code, path] : std::vector<std::pair<std::string, std::string>>{
             {"ABN01520", "KOA020-4/ABN00000/ABN00780/ABN01520"},
             {"ABU10270", "KOA020-6/ABU10000/ABU10010/ABU10130/ABU10220/ABU10230/ABU10240/ABU10270"},
             {"ABU10580", "KOA020-6/ABU10000/ABU10010/ABU10130/ABU10550/ABU10560/ABU10580"},
             {"ABW15572", "KOA020-7/ABW10000/ABW10010/ABW10910/ABW15560/ABW15570/ABW15572"},
             {"ABW20324", "KOA020-8/ABW20000/ABW20010/ABW20020/ABW20220/ABW20230/ABW20280/ABW20322/ABW20324"},
             {"ABW21220", "KOA020-8/ABW20000/ABW20010/ABW20830/ABW21220"},
             {"ABW21250", "KOA020-8/ABW20000/ABW21230/ABW21250"}}) {
        EXPECT_EQ(testing::pathOf(xml, code), "DATA/RKO0010/CONTENTS/KOA020/" + path) << code;
    }

    // Without a loss of 2023 there is no page of 2023; the eighth always.
    Json later = sec;
    // Drops the first row, the loss of 2023, and leaves those of 2024 and 2025.
    later["carryforward"].erase(0);
    // The designated casualty stays in the section, and the checks below show that it does not
    // bring KOA020-6 by itself.
    later["inventory_disasters"] = Json::array();
    const std::string noDisaster = lossForms2026(document(), later, vals, true);
    EXPECT_FALSE(hasRound2LossForms(noDisaster, "<KOA020-7>"));
    EXPECT_FALSE(hasRound2LossForms(noDisaster, "<KOA020-6>"));
    EXPECT_TRUE(hasRound2LossForms(noDisaster, "<KOA020-8><ABV20000><ABV20010 IDREF=\"NENBUN\"/></ABV20000>"));
    expectOfficialPaths(noDisaster);
}

TEST(LossFormsTest, TermsAndLocations) {
    // Bought in January 2024 and sold in June 2026, so it is a short-term sale. It loses 8,000,000
    // - 9,000,000 = -1,000,000, the value passed as separate_short_before_offset. The ampersand in
    // the address tests the escaping.
    const Json shortSale = core::parseJson(R"({"id": "v1", "kind": "land", "usage": "rental",
        "not_in_inventory": true, "not_in_ordinary_income": true, "documents_confirmed": true,
        "property_address": "Hamamatsu & Cia", "counterparty_name": "Comprador", "counterparty_address": "Shizuoka",
        "category": "宅地", "sale_date": "2026-06-01", "acquired": "2024-01-10", "contract_date": "2026-05-01",
        "proceeds": 8000000, "purchase_price": 9000000, "acquisition_expenses": 0, "receivable": 8000000})");
    Json sec = lossSectionRound2(Json::array({lossRow("a", 2025, "casualty", 100)}));
    sec["real_estate_sales"] = Json::array({shortSale});
    // The places in asset_reliefs count for the short-term line as well: one sale and two reliefs
    // make three places, written as the first one and two others.
    sec["asset_reliefs"] = Json::array({{{"property_address", "Iwata"}}, {{"property_address", "Kakegawa"}}});
    const Json base = merged(values(-1000), {{"separate_short_revenue", 8000000}, {"separate_short_before_offset", -1000000},
                                             {"separate_short_gain", 0}});
    const std::string out = lossForms2026(document(), sec, base, true);
    expectOfficialPaths(out);
    EXPECT_TRUE(hasRound2LossForms(out, "<ABN00083><ABN00086><kubun_CD>1</kubun_CD></ABN00086></ABN00083><ABN00090>Hamamatsu &amp; "
                         "Cia ほか2件</ABN00090><ABN00100>8000000</ABN00100><ABN00115>9000000</ABN00115><ABN00120>"
                         "-1000000</ABN00120><ABN00140>0</ABN00140>"));
    // Without separate_long_revenue the long-term line is left out altogether.
    EXPECT_FALSE(hasRound2LossForms(out, "<ABN00244>"));

    // The cost is derived from revenue and result, not read from a sale: 5 - 2 = 3 in ABN00275.
    // The long-term line takes its places from the two reliefs, hence the first and one other.
    const Json both = merged(base, {{"separate_long_revenue", 5}, {"separate_long_before_offset", 2},
                                    {"separate_long_gain", -1}});
    const std::string longToo = lossForms2026(document(), sec, both, true);
    EXPECT_TRUE(hasRound2LossForms(longToo, "<ABN00250>Iwata ほか1件</ABN00250><ABN00260>5</ABN00260><ABN00275>3</ABN00275>"
                             "<ABN00280>2</ABN00280><ABN00300>-1</ABN00300>"));
    // Without the reliefs the long-term line has amounts but no place, so its place element is
    // left out and not written empty. The short-term line keeps its single address without a count
    // of others.
    Json bare = sec;
    bare.erase("asset_reliefs");
    const std::string noPlace = lossForms2026(document(), bare, both, true);
    EXPECT_TRUE(hasRound2LossForms(noPlace, "<ABN00242><ABN00244><kubun_CD>1</kubun_CD></ABN00244></ABN00242><ABN00260>"));
    EXPECT_TRUE(hasRound2LossForms(noPlace, "<ABN00090>Hamamatsu &amp; Cia</ABN00090>"));
}

TEST(LossFormsTest, Refusals) {
    const Json open = Json::array({lossRow("a", 2025, "casualty", 100)});
    Json twoDates = lossSectionRound2();
    twoDates["inventory_disasters"] = Json::array({stockLoss("s1"), stockLoss("s2", "Peças", "Incêndio", "2026-09-02")});
    Json twoCauses = lossSectionRound2();
    twoCauses["inventory_disasters"] = Json::array({stockLoss("s1"), stockLoss("s2", "Peças", "Enchente")});
    Json longText = lossSectionRound2();
    // The first description has 29 characters and would fit alone. Joined with the middle dot and
    // the second one it has 29 + 1 + 7 = 37, over the limit of 30 that applies to the joined text.
    longText["inventory_disasters"] = Json::array({stockLoss("s1", "Mercadorias do depósito norte", "Incêndio"),
                                                   stockLoss("s2", "Tecidos")});
    Json longCause = lossSectionRound2();
    // The cause has 20 characters, against a limit of 15.
    longCause["inventory_disasters"] = Json::array({stockLoss("s1", "Peças", "Incêndio no galpão B")});
    // The five-year casualty forces the five-year annexes, which have no blue column for 2024. The
    // aoiro key is set so that the refusal of an unknown origin does not come first.
    Json blueSpecial = lossSectionRound2(Json::array({lossRow("b", 2024, "blue_net", 100),
                                            fiveYearRow("c", 2024, "casualty", 100)}));
    blueSpecial["aoiro"] = Json::object();
    // Unlike the ten-percent row of 2025 in the annex test, this one has no
    // ten_percent_test_confirmed.
    Json tenPercent2023 = lossSectionRound2(Json::array({merged(fiveYearRow("t", 2023, "variable_income", 100),
                                                      {{"special_basis", "ten_percent"}})}));
    const std::string noOther = testing::returnDocument();
    std::string withoutGroup = noOther;
    const std::string group = "<ABB00770><ABB00790>0</ABB00790></ABB00770>";
    // The group must be in the document exactly as spelled here; otherwise find gives npos and
    // replace throws, so a changed fixture cannot pass unnoticed.
    withoutGroup.replace(withoutGroup.find(group), group.size(), "");
    std::string withoutReturn = noOther;
    // Nine is the length of the closing tag, which is removed whole.
    withoutReturn.replace(withoutReturn.find("</KOA020>"), 9, "");
    struct Case {
        const char* name;
        Json section;
        Json values;
        std::string document;
        std::string refusal;
    };
    const std::string pathsMessage =
        "Sinistros empresariais com datas ou causas diferentes no mesmo ano: a linha única do quarto quadro exige "
        "discriminação anexa ainda não implementada.";
    const std::string lengthMessage = "Descrição (até 30) ou causa (até 15 caracteres) do sinistro empresarial excede o "
                                      "campo oficial; abrevie no cadastro.";
    // The income is mostly -1 so that the flow reaches the loss pages. For the missing group it is
    // 5 against a loss of 100, which allows a deduction of exactly 5; the schedule therefore
    // passes and the refusal comes from the first sheet. A revenue of separate sales requires both
    // its result before offset and its gain, and a number given as text is not converted.
    const std::vector<Case> cases{
        {"two disaster dates", twoDates, values(-1), noOther, pathsMessage},
        {"two disaster causes", twoCauses, values(-1), noOther, pathsMessage},
        {"descriptions beyond 30", longText, values(-1), noOther, lengthMessage},
        {"cause beyond 15", longCause, values(-1), noOther, lengthMessage},
        {"blue column on a five-year annex", blueSpecial, values(-1), noOther,
         "Coluna do付表 inexistente para 2024/blue."},
        {"no total income", lossSectionRound2(open), {{"ordinary_total_income", -1}, {"income_after_carryforward", -1}}, noOther,
         testing::moneyRefused},
        {"short revenue without its before-offset", lossSectionRound2(open),
         merged(values(-1), {{"separate_short_revenue", 1}, {"separate_short_gain", 0}}), noOther,
         testing::moneyRefused},
        {"long revenue without its gain", lossSectionRound2(open),
         merged(values(-1), {{"separate_long_revenue", 1}, {"separate_long_before_offset", 1}}), noOther,
         testing::moneyRefused},
        {"a deduction and no group for it", lossSectionRound2(open),
         merged(values(5), {{"carryforward_deduction", 5}, {"income_after_carryforward", 0}}), withoutGroup,
         "Primeira folha sem o grupo その他."},
        {"pages and no return to hold them", lossSectionRound2(open), values(-1), withoutReturn,
         "Declaração sem o formulário KOA020."},
        {"text amount", lossSectionRound2(open), merged(values(-1), {{"aoiro_current_loss", "1"}}), noOther,
         testing::moneyRefused},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refusalOf([&] { lossForms2026(c.document, c.section, c.values, true); }), c.refusal) << c.name;
    }
    // A ten-percent loss of 2023 is refused by the carry-forward rules first.
    EXPECT_NE(refusalOf([&] { lossForms2026(noOther, tenPercent2023, values(-1), true); }), testing::accepted);
    // The deduction already written stays as it is.
    const std::string written = testing::returnDocument("", "<ABB00830>7</ABB00830>");
    // The calculation gives 1, the income of 1 against a loss of 9, yet the 7 already in the
    // document stays and no second element is added. Loss pages, in contrast, are replaced on each
    // run.
    const std::string out = lossForms2026(written, lossSectionRound2(Json::array({lossRow("a", 2025, "casualty", 9)})),
                                          merged(values(1), {{"carryforward_deduction", 1}}), true);
    EXPECT_EQ(countRound2LossForms(out, "<ABB00830>"), 1u);
    EXPECT_TRUE(hasRound2LossForms(out, "<ABB00830>7</ABB00830>"));
}

} // namespace
} // namespace etax
