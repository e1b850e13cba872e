/*
 * Checks which deduction rows of a declaration still have something open. blankRowFields names the
 * empty fields a kind requires, documentMode says how its document must be kept, and deductionGaps
 * walks the rows, joins both answers and adds "confirm" or "paper" when the matching document does
 * not hold. The fixtures build a row and a document that agree, and the tests then break one
 * thing. Document matching rests on the row's id, amount and mode and on the taxpayer's name, so a
 * fixture must keep these in step.
 */
#include "app/declaration/etax_blank_fields.h"

#include <gtest/gtest.h>

#include "app/i18n/app_language.h"

namespace app {
namespace {

using core::Json;
using Fields = std::vector<std::string>;

const char* const kTaxpayer = "山田 太郎";

// Builds a document that passes for a row with the same id, amount and mode. The year is fixed at
// 2026 because another year leaves the row unconfirmed.
Json confirmedDocument(const std::string& id, Json amount, const std::string& mode) {
    Json document = {{"source_id", id},  {"year", 2026},         {"amount", std::move(amount)}, {"taxpayer", kTaxpayer},
                     {"reviewed", true}, {"retained_five_years", true}, {"mode", mode}};
    // Only this mode needs the certificate flag and an issuer; adding them to the others would
    // hide which conditions apply to which mode.
    if (mode == "electronic_details") {
        document["certificate_details_complete"] = true;
        document["issuer"] = "中野区";
    }
    return document;
}

// The name is the same constant the documents carry, so a document matches unless a test changes
// one side.
Json inputWith(Json details, Json extra, Json documents = Json::array()) {
    return {{"identity", {{"name", kTaxpayer}}},
            {"details", std::move(details)},
            {"extra", std::move(extra)},
            {"profile", {{"documents", std::move(documents)}}}};
}

// Insists on exactly one gap. With none or several it returns a text such as "<0 gaps>", which
// equals no expected field list and shows the count in the failure.
Fields fieldsOfOnlyGap(const Json& input) {
    const auto gaps = deductionGaps(input);
    if (gaps.size() != 1) return {"<" + std::to_string(gaps.size()) + " gaps>"};
    return gaps.front().fields;
}

// The order of the fields is part of the expectation, not only their presence.
TEST(BlankRowFieldsTest, RequiredFieldsByKind) {
    const Json empty = Json::object();
    EXPECT_EQ(blankRowFields("social", empty), (Fields{"kind", "issuer", "paid"}));
    // An old life contract also asks for its date; a new one does not.
    EXPECT_EQ(blankRowFields("life", {{"contract_regime", "old"}}), (Fields{"issuer", "kind", "contract_date", "paid"}));
    EXPECT_EQ(blankRowFields("life", {{"contract_regime", "new"}}), (Fields{"issuer", "kind", "paid"}));
    EXPECT_EQ(blankRowFields("earthquake", empty), (Fields{"issuer", "paid"}));
    EXPECT_EQ(blankRowFields("medical", empty), (Fields{"patient", "provider", "paid", "compensated"}));
    // A relative living abroad adds country and remittance_yen to the four fields asked of a
    // resident.
    EXPECT_EQ(blankRowFields("family", {{"resident", false}}),
              (Fields{"name", "birth", "relation", "country", "income", "remittance_yen"}));
    EXPECT_EQ(blankRowFields("family", {{"resident", true}}), (Fields{"name", "birth", "relation", "income"}));
    EXPECT_EQ(blankRowFields("salary", empty), (Fields{"payer", "address", "gross", "tax", "social"}));
    // An empty payment list still reports date and payment_amount, since there is no payment to
    // read them from.
    EXPECT_EQ(blankRowFields("rent", {{"payments", Json::array()}}),
              (Fields{"payee", "address", "property", "business_percent", "date", "payment_amount"}));
    // One listed payment with a date is enough for neither payment field to be reported, though it
    // has no amount key.
    EXPECT_EQ(blankRowFields("rent", {{"payee", "a"}, {"address", "b"}, {"property", "c"}, {"business_percent", 50},
                                      {"payments", {{{"date", "2026-01-31"}}}}}),
              Fields{});
    // A kind without a list of required fields reports nothing rather than failing.
    EXPECT_EQ(blankRowFields("other", empty), Fields{});
    // A number in a text field is written out; a text in an amount field is no amount.
    EXPECT_EQ(blankRowFields("earthquake", {{"issuer", 0}, {"paid", "0"}}), (Fields{"paid"}));
    // The issuer holds a full-width space and a normal one; both are trimmed, so it is blank. A
    // paid amount of 0 counts as filled.
    EXPECT_EQ(blankRowFields("earthquake", {{"issuer", "　 "}, {"paid", 0}}), (Fields{"issuer"}));
}

// The mode depends on the kind first, then on the row or on extra: residence for family, kind for
// social, and detail_mode for medical.
TEST(DocumentModeTest, ByKindAndRow) {
    const Json none = Json::object();
    EXPECT_EQ(documentMode("family", {{"resident", false}}, none), "paper_separate");
    // Proof already handed to the employer outweighs living abroad, so no separate paper is asked.
    EXPECT_EQ(documentMode("family", {{"resident", false}, {"already_employer_presented", true}}, none), "not_required");
    EXPECT_EQ(documentMode("family", Json::object(), none), "not_required");
    // The mode comes from the medical entry in extra and not from the receipt, so it is the same
    // for all receipts of the declaration.
    EXPECT_EQ(documentMode("medical", none, {{"medical", {{"detail_mode", "separate_statement"}}}}), "retained_receipt");
    EXPECT_EQ(documentMode("medical", none, none), "electronic_details");
    EXPECT_EQ(documentMode("life", none, none), "electronic_details");
    // Two social kinds part ways here: the first needs electronic details, the second no document.
    EXPECT_EQ(documentMode("social", {{"kind", "国民年金基金"}}, none), "electronic_details");
    EXPECT_EQ(documentMode("social", {{"kind", "国民健康保険"}}, none), "not_required");
    EXPECT_EQ(documentMode("salary", none, none), "not_required");
    EXPECT_EQ(documentAmount("family", {{"income", 5}}), 5);
    EXPECT_EQ(documentAmount("salary", {{"gross", 7}}), 7);
    // A medical row without amounts gives null, which keeps "unknown" apart from an amount of 0.
    EXPECT_TRUE(documentAmount("medical", none).is_null());
}

TEST(DeductionGapsTest, AConfirmedDocumentClosesACompleteRow) {
    const Json social = {{"id", "S1"}, {"kind", "国民健康保険"}, {"issuer", "中野区"}, {"paid", 50'000}};
    // Every field is filled, yet with no document the row stays open with "confirm" alone.
    EXPECT_EQ(fieldsOfOnlyGap(inputWith({{"social", {social}}}, Json::object())), (Fields{"confirm"}));
    const Json good = confirmedDocument("S1", 50'000, "not_required");
    EXPECT_TRUE(deductionGaps(inputWith({{"social", {social}}}, Json::object(), {good})).empty());

    // Each broken condition leaves the row unconfirmed.
    std::vector<Json> broken;
    // Each pair spoils one value of a good document: 49,999 against the row's 50,000, or a null
    // where true is needed. The mode fails too, because this social kind calls for not_required.
    for (auto [key, value] : std::vector<std::pair<std::string, Json>>{{"year", 2025},
                                                                       {"amount", 49'999},
                                                                       {"taxpayer", "山田 花子"},
                                                                       {"reviewed", false},
                                                                       {"retained_five_years", nullptr},
                                                                       {"mode", "electronic_details"}}) {
        // A new copy each time keeps the faults from adding up; otherwise later cases would pass
        // on an earlier fault.
        Json document = good;
        document[key] = value;
        SCOPED_TRACE(key);
        EXPECT_EQ(fieldsOfOnlyGap(inputWith({{"social", {social}}}, Json::object(), {document})), (Fields{"confirm"}));
    }
    // Two records for one row: neither counts.
    EXPECT_EQ(fieldsOfOnlyGap(inputWith({{"social", {social}}}, Json::object(), {good, good})), (Fields{"confirm"}));
    // Electronic details need the certificate and its issuer.
    const Json life = {{"id", "L1"}, {"issuer", "A生命"}, {"kind", "一般"}, {"contract_regime", "new"}, {"paid", 80'000}};
    // The document first closes the row, then loses only its issuer, so the blank issuer alone
    // reopens it.
    Json lifeDocument = confirmedDocument("L1", 80'000, "electronic_details");
    EXPECT_TRUE(deductionGaps(inputWith(Json::object(), {{"life", {life}}}, {lifeDocument})).empty());
    lifeDocument["issuer"] = " ";
    EXPECT_EQ(fieldsOfOnlyGap(inputWith(Json::object(), {{"life", {life}}}, {lifeDocument})), (Fields{"confirm"}));
}

// Documents store the name they were confirmed under. Changing the declaration's name makes the
// stored one differ, and the row must be confirmed again although nothing in it changed.
TEST(DeductionGapsTest, ATaxpayerRenameReopensEveryDocument) {
    const Json earthquake = {{"id", "E1"}, {"issuer", "B損保"}, {"paid", 30'000}};
    Json input = inputWith(Json::object(), {{"earthquake", {earthquake}}},
                           {confirmedDocument("E1", 30'000, "electronic_details")});
    EXPECT_TRUE(deductionGaps(input).empty());
    input["identity"]["name"] = "山田 花子";
    EXPECT_EQ(fieldsOfOnlyGap(input), (Fields{"confirm"}));
}

TEST(DeductionGapsTest, FamilyAbroadNeedsItsPaperPresentation) {
    // All required fields are filled and the income of 0 equals the document's amount, so only the
    // paper presentation is left open.
    Json abroad = {{"id", "F1"},       {"name", "Ana"},     {"birth", "1990-01-01"}, {"relation", "子"},
                   {"income", 0},      {"resident", false}, {"country", "Brasil"},  {"remittance_yen", 600'000}};
    Json document = confirmedDocument("F1", 0, "paper_separate");
    EXPECT_EQ(fieldsOfOnlyGap(inputWith({{"dependents", {abroad}}}, Json::object(), {document})), (Fields{"paper"}));
    abroad["paper_presentation_confirmed"] = true;
    // The flag on the row is not enough: the gap stays until the document carries its own
    // presentation_confirmed.
    EXPECT_EQ(fieldsOfOnlyGap(inputWith({{"dependents", {abroad}}}, Json::object(), {document})), (Fields{"paper"}));
    document["presentation_confirmed"] = true;
    EXPECT_TRUE(deductionGaps(inputWith({{"dependents", {abroad}}}, Json::object(), {document})).empty());

    // The copy is taken after the row flag was set, so the flag is erased to leave the employer's
    // presentation as the only one claimed.
    Json presented = abroad;
    presented.erase("paper_presentation_confirmed");
    presented["already_employer_presented"] = true;
    presented["country"] = "";
    // A blank country and a missing document are reported together in one gap, fields first, and
    // "paper" is not asked.
    EXPECT_EQ(fieldsOfOnlyGap(inputWith({{"dependents", {presented}}}, Json::object())),
              (Fields{"country", "confirm"}));
}

TEST(DeductionGapsTest, KindsInOrderWithTheRowsIndexAmongItsKind) {
    // Rows hold only ids, so each one produces a gap. The spouse is a single object, while the
    // receipts lie one level deeper than the other lists.
    const Json input = inputWith({{"social", {{{"id", "S1"}}, {{"id", "S2"}}}}, {"spouse", {{"id", "SP"}}}},
                                 {{"medical", {{"receipts", {{{"id", "M1"}}}}}}, {"life", {{{"id", "L1"}}}}});
    const auto gaps = deductionGaps(input);
    std::vector<std::pair<std::string, std::size_t>> order;
    // The index restarts for each kind, so it points into that kind's rows. Social comes first and
    // family last, although the spouse sits beside social in details.
    for (const auto& gap : gaps) order.emplace_back(gap.type, gap.index);
    EXPECT_EQ(order, (std::vector<std::pair<std::string, std::size_t>>{
                         {"social", 0}, {"social", 1}, {"life", 0}, {"medical", 0}, {"family", 0}}));
    // The gap carries the row itself, so the second social gap must hold S2.
    EXPECT_EQ(gaps[1].row["id"], "S2");
    // Lists of another type hold no rows; the other kinds are still checked.
    EXPECT_EQ(deductionGaps(inputWith({{"social", "x"}}, {{"life", {{{"id", "L1"}}}}})).size(), 1u);
    // An empty input has no rows, so it gives no gaps and does not throw.
    EXPECT_TRUE(deductionGaps(Json::object()).empty());
}

TEST(DeductionGapsTest, MergedSalarySlipsAreLeftOutUnlessTheSlipsCannotBeReconciled) {
    // The earlier employer's slip is blank where the consolidated one carries it.
    const Json previous = {{"id", "P"}, {"year", 2026}, {"gross", 1'000'000}, {"tax", 10'000}, {"social", 100'000},
                           {"includes_previous_employer", false}};
    // Slip C repeats P's gross, tax and social exactly, marks that it includes a previous employer
    // and is confirmed; this agreement lets P be left out.
    const Json consolidated = {
        {"id", "C"},          {"year", 2026},    {"payer", "新社"},     {"address", "東京"},
        {"gross", 3'000'000}, {"tax", 50'000},   {"social", 300'000},  {"includes_previous_employer", true},
        {"consolidation_confirmed", true},
        {"included_previous", {{{"slip_id", "P"}, {"gross", 1'000'000}, {"tax", 10'000}, {"social", 100'000}}}}};
    Json input = inputWith(Json::object(), {{"salaries", {previous, consolidated}}});
    std::vector<std::string> ids;
    for (const auto& gap : deductionGaps(input)) ids.push_back(gap.row["id"].get<std::string>());
    // P lacks a payer and an address but is not listed, since C carries it. C is complete and
    // appears only because it has no document.
    EXPECT_EQ(ids, (std::vector<std::string>{"C"}));

    input["extra"]["salaries"][0]["tax"] = 9'999; // diverges from the consolidated slip: refused
    // The loop below appends, so the ids of the first pass must go first.
    ids.clear();
    for (const auto& gap : deductionGaps(input)) ids.push_back(gap.row["id"].get<std::string>());
    // P now says 9,999 where C recorded 10,000. The slips no longer agree, so P counts as a row of
    // its own again and both are listed in their stored order.
    EXPECT_EQ(ids, (std::vector<std::string>{"P", "C"}));
}

// The same key "kind" reads differently for life and social, so the label is looked up by kind and
// key together. A key without a label comes back as it is.
TEST(RowFieldNameTest, LabelsByKindAndKey) {
    AppLanguage::select("pt");
    EXPECT_EQ(rowFieldName("life", "kind"), "tipo de seguro");
    EXPECT_EQ(rowFieldName("social", "kind"), "tipo de contribuição");
    EXPECT_EQ(rowFieldName("rent", "payment_amount"), "valor do pagamento");
    EXPECT_EQ(rowFieldName("family", "paper"), "apresentação em papel dos comprovantes do exterior");
    EXPECT_EQ(rowFieldName("rent", "mystery"), "mystery");
    // The labels follow the language selected at the time of the call, so the same key is asked
    // again after the switch.
    AppLanguage::select("ja");
    EXPECT_EQ(rowFieldName("life", "kind"), "保険の区分");
    EXPECT_EQ(rowFieldName("medical", "compensated"), "補填額（なしは0）");
    EXPECT_EQ(rowFieldName("social", "confirm"), "証明書の確認");
    // Leaves Portuguese selected, because the language is shared by the tests that follow in the
    // same process.
    AppLanguage::select("pt");
}

} // namespace
} // namespace app
