/*
 * Drives the form behind one fiscal row through its whole path: openFiscalRow builds an editable
 * state from a row kind, an optional stored row and a list of marked fields, the tests type texts
 * and ticks into it, and concludeFiscalRow turns it back into JSON. Between the two, missingLine
 * words what is still lacking and canConclude says whether saving may go ahead. The stored row is
 * handed over at both ends, because the saved row has to keep what the state doesn't show. Ids
 * come from a clock fixed by the fixture, so they can be compared exactly.
 */
#include "app/declaration/fiscal_row.h"

#include <gtest/gtest.h>

#include "app/i18n/app_language.h"

namespace app {
namespace {

using core::Json;

// GoogleTest builds a new fixture for each test, so the clock starts from the same value every
// time.
class FiscalRowTest : public ::testing::Test {
protected:
    // The expected lines are Portuguese and the language is selected globally. Setting it here
    // also undoes a switch to Japanese left by an earlier test.
    void SetUp() override { AppLanguage::select("pt"); }
    std::int64_t now = 1'780'000'000'000'000;
    // The lambda reads now when an id is asked for, not when the clock is built. New ids are a
    // letter followed by this number, hence "R1780000000000000" for a row and "P1780000000000000"
    // for a payment.
    RecordIdClock ids{[this] { return now; }};
};

// The first half concludes without a stored row, so id, year, category and the business flag must
// be filled in for it. The second half edits a stored row and must bring back its own id.
TEST_F(FiscalRowTest, ANewRowGetsAnIdAndAnEditedRowKeepsWhatTheEditorDoesNotShow) {
    FiscalRowState fresh = openFiscalRow("medical", nullptr, {});
    // The blanks around the name are trimmed on saving. "12000" becomes the number 12000, while
    // "12a" leaves its key out altogether instead of storing a zero.
    fresh.texts["patient"] = " Ana ";
    fresh.texts["paid"] = "12000";
    fresh.texts["compensated"] = "12a";
    const Json saved = concludeFiscalRow(fresh, nullptr, {}, ids);
    EXPECT_EQ(saved["id"], "R1780000000000000");
    EXPECT_EQ(saved["year"], 2026);
    EXPECT_EQ(saved["patient"], "Ana");
    EXPECT_EQ(saved["paid"], 12000);
    EXPECT_FALSE(saved.contains("compensated")) << "an unreadable amount is stored as nothing";
    EXPECT_EQ(saved["category"], "treatment");
    EXPECT_EQ(saved["in_business_expenses"], false);

    // The field "note" has no place in the editor. It survives only if concluding carries over
    // what the stored row held, which is why the row is passed again.
    const Json row = {{"id", "R7"}, {"patient", "Ana"}, {"note", "kept"}, {"paid", 5}};
    const FiscalRowState edited = openFiscalRow("medical", &row, {});
    EXPECT_EQ(edited.text("paid"), "5");
    EXPECT_FALSE(edited.confirmed) << "the confirmation always starts unticked";
    const Json again = concludeFiscalRow(edited, &row, {}, ids);
    EXPECT_EQ(again["id"], "R7");
    EXPECT_EQ(again["note"], "kept");
}

// Each case checks the hint and the permission to save separately, because one doesn't follow from
// the other: an unconfirmed life row shows no line and still can't be concluded.
TEST_F(FiscalRowTest, TheMissingLineAndTheConclusionFollowWhatIsStillLacking) {
    struct Case {
        const char* name;
        std::string kind;
        // Keys of the fields flagged as lacking when the row is opened. A marked blank birth gives
        // "Falta preencher: nascimento", while the same blank unmarked gives the message about the
        // date format.
        std::vector<std::string> marked;
        std::map<std::string, std::string> texts;
        bool confirmed;
        // No value means that no line is shown at all.
        std::optional<std::string> line;
        bool concludes;
    };
    // Blank fields are named before the missing tick: the family row marked with birth and confirm
    // first asks for the birth, and once that is typed asks for the confirmation. Values are
    // checked too: 2010-02-30 is no calendar date, and 15000 reimbursed exceeds the 12000 paid.
    const std::vector<Case> cases = {
        {"social, nothing typed", "social", {}, {}, false,
         "Informe o emissor do comprovante e marque a confirmação acima", false},
        {"social, issuer typed", "social", {}, {{"issuer", "市区町村"}}, false, "Marque a confirmação acima", false},
        {"social, confirmed without issuer", "social", {}, {}, true, "Informe o emissor do comprovante", false},
        {"social, complete", "social", {}, {{"issuer", "日本年金機構"}}, true, std::nullopt, true},
        {"life, nothing marked", "life", {}, {}, false, std::nullopt, false},
        {"life, nothing marked, confirmed", "life", {}, {}, true, std::nullopt, true},
        {"family, birth marked and blank", "family", {"birth", "confirm"}, {}, false,
         "Falta preencher: nascimento", false},
        {"family, birth typed", "family", {"birth", "confirm"}, {{"birth", "2010-04-01"}}, false,
         "Marque a confirmação acima", false},
        {"family, unmarked invalid birth", "family", {}, {{"birth", "2010-02-30"}}, true,
         "Informe a data de nascimento do familiar no formato AAAA-MM-DD.", false},
        {"family, unmarked blank birth", "family", {}, {}, true,
         "Informe a data de nascimento do familiar no formato AAAA-MM-DD.", false},
        {"family, valid birth", "family", {}, {{"birth", "1990-01-01"}}, true, std::nullopt, true},
        {"medical, unmarked reimbursement blank", "medical", {}, {{"paid", "12000"}}, true,
         "Falta preencher: reembolso recebido (0 se não houve)", false},
        {"medical, nothing reimbursed", "medical", {}, {{"paid", "12000"}, {"compensated", "0"}}, true, std::nullopt,
         true},
        // Texts the row cannot hold are refused before any save, with their reason.
        {"medical, a negative amount paid", "medical", {}, {{"paid", "-180000"}, {"compensated", "0"}}, true,
         "valor pago: Informe um valor de zero ou mais.", false},
        {"medical, reimbursed above what was paid", "medical", {}, {{"paid", "12000"}, {"compensated", "15000"}}, true,
         "reembolso recebido (0 se não houve): O reembolso não pode passar do valor pago.", false},
    };
    for (const Case& c : cases) {
        FiscalRowState state = openFiscalRow(c.kind, nullptr, c.marked);
        for (const auto& [key, text] : c.texts) state.texts[key] = text;
        // Opening leaves the confirmation unticked, so the case's value has to be set afterwards.
        state.confirmed = c.confirmed;
        EXPECT_EQ(missingLine(state), c.line) << c.name;
        EXPECT_EQ(canConclude(state), c.concludes) << c.name;
    }
}

// A relative living abroad needs the paper presentation settled. The tick alone isn't enough: the
// mark holds until the papers were presented to the employer or the relative turns out to be
// resident.
TEST_F(FiscalRowTest, ThePaperMarkOfAMemberAbroadHoldsUntilPresentationOrResidence) {
    const Json row = {{"resident", false}, {"birth", "1960-05-05"}};
    FiscalRowState state = openFiscalRow("family", &row, {"paper"});
    state.confirmed = true;
    // The marked field also receives the focus when the row opens.
    EXPECT_EQ(state.focus, "paper");
    EXPECT_TRUE(paperBoxShown(state));
    EXPECT_TRUE(paperShownRed(state));
    EXPECT_EQ(missingLine(state), "Falta preencher: apresentação em papel dos comprovantes do exterior");
    EXPECT_FALSE(canConclude(state));

    // Each way out is tried on its own copy, so that one doesn't hide a failure of the other.
    FiscalRowState presented = state;
    presented.alreadyEmployerPresented = true;
    EXPECT_FALSE(paperBoxShown(presented));
    EXPECT_TRUE(canConclude(presented));
    FiscalRowState resident = state;
    resident.resident = true;
    EXPECT_TRUE(canConclude(resident));

    // A tick left in the box that is no longer shown is not stored.
    presented.paperPresentationConfirmed = true;
    // The documents count as reviewed for the relative abroad, whereas the resident copy further
    // down stores foreign_reviewed as false.
    const Json saved = concludeFiscalRow(presented, &row, {}, ids);
    EXPECT_EQ(saved["paper_presentation_confirmed"], false);
    EXPECT_EQ(saved["already_employer_presented"], true);
    EXPECT_EQ(saved["foreign_reviewed"], true);
    resident.cohabitingAscendant = true;
    resident.disabilityKind = "ordinary";
    resident.cohabitingSpecial = true; // hidden unless special
    // The stored disabled flag follows from the chosen kind, "ordinary". The same kind makes
    // cohabiting_special false although it was ticked in the state.
    const Json home = concludeFiscalRow(resident, &row, {}, ids);
    EXPECT_EQ(home["cohabiting_ascendant"], true);
    EXPECT_EQ(home["cohabiting_special"], false);
    EXPECT_EQ(home["disabled"], true);
    EXPECT_EQ(home["already_employer_presented"], false);
    EXPECT_EQ(home["foreign_reviewed"], false);
}

// Stored values stay in the form the engine expects, whatever language the user reads. Flags the
// row never held, such as legal_marriage for a 配偶者 relation, are filled in on the way.
TEST_F(FiscalRowTest, FamilyFlagsAndRelationsAreStoredAsTheEngineReadsThem) {
    const Json row = {{"disabled", true}, {"relation", "配偶者"}};
    FiscalRowState state = openFiscalRow("family", &row, {});
    EXPECT_EQ(state.disabilityKind, "ordinary") << "a disabled row without a class is ordinary";
    AppLanguage::select("ja");
    // The list is fetched once, under Japanese, and read again after the switch to Portuguese. A
    // label therefore has to look up its text when asked, while the value stays 子.
    const auto* relations = rowChoices("family", "relation");
    ASSERT_NE(relations, nullptr);
    EXPECT_EQ((*relations)[1].value, "子");
    EXPECT_EQ((*relations)[1].label.text(), "子");
    AppLanguage::select("pt");
    EXPECT_EQ((*relations)[1].label.text(), "Filho ou filha");
    state.texts["birth"] = "1985-03-03";
    state.confirmed = true;
    const Json saved = concludeFiscalRow(state, &row, {}, ids);
    EXPECT_EQ(saved["legal_marriage"], true);
    EXPECT_EQ(saved["disability_kind"], "ordinary");
    EXPECT_EQ(saved["disability_certificate_confirmed"], true);
    EXPECT_EQ(saved["resident"], true);
}

// The stored row keeps only the id of the slip it includes. The amounts are taken from the
// candidates on saving, so B comes back with gross 200, tax 3 and social 4.
TEST_F(FiscalRowTest, ASalarySlipIncludesOnlyTheTickedEarlierSlipsOfOtherRows) {
    const std::vector<Json> candidates = {
        {{"id", "A"}, {"payer", "Old"}, {"gross", 100}, {"tax", 1}, {"social", 2}},
        {{"id", "B"}, {"payer", "Older"}, {"gross", 200}, {"tax", 3}, {"social", 4}},
        {{"id", "SELF"}, {"payer", "Me"}, {"gross", 1}}};
    const Json row = {{"id", "SELF"}, {"included_previous", {{{"slip_id", "B"}}}}, {"includes_previous_employer", true}};
    // Three candidates give two offers, because a slip can't include itself.
    EXPECT_EQ(offeredPreviousSlips(candidates, &row).size(), 2u);
    FiscalRowState state = openFiscalRow("salary", &row, {});
    EXPECT_TRUE(state.includedPrevious.contains("B"));
    state.confirmed = true;
    const Json saved = concludeFiscalRow(state, &row, candidates, ids);
    ASSERT_EQ(saved["included_previous"].size(), 1u);
    EXPECT_EQ(saved["included_previous"][0], (Json{{"slip_id", "B"}, {"gross", 200}, {"tax", 3}, {"social", 4}}));
    EXPECT_EQ(saved["employer_id"], "SELF");
    // An "S" put before the row's own id, so SELF gives SSELF.
    EXPECT_EQ(saved["social_source_id"], "SSELF");
    EXPECT_EQ(saved["consolidation_confirmed"], true);

    // The set of ticked slips still holds B here. Clearing the flag alone must be enough to drop
    // the list from the saved row.
    state.includesPreviousEmployer = false;
    EXPECT_FALSE(concludeFiscalRow(state, &row, candidates, ids).contains("included_previous"));
}

// The date and amount typed in the form become one more entry in payments and aren't stored as
// fields of the row.
TEST_F(FiscalRowTest, ARentRowKeepsItsPaymentsAndSumsTheDeductiblePart) {
    const Json row = {{"id", "R1"}, {"payments", {{{"id", "P1"}, {"date", "2026-01-31"}, {"amount", 60001}}}}};
    FiscalRowState state = openFiscalRow("rent", &row, {});
    state.texts["business_percent"] = "50";
    state.texts["date"] = "2026-02-28";
    state.texts["payment_amount"] = "60000";
    const Json saved = concludeFiscalRow(state, &row, {}, ids);
    ASSERT_EQ(saved["payments"].size(), 2u);
    EXPECT_EQ(saved["payments"][1]["id"], "P1780000000000000");
    EXPECT_EQ(saved["payments"][1]["actually_paid"], true);
    // 60001 + 60000 = 120001, and half of that is 60000.5, which is stored as 60000: the fraction
    // is dropped. The odd first amount is what makes the rounding visible.
    EXPECT_EQ(saved["rent"], 120001);
    EXPECT_EQ(saved["deductible"], 60000);
    EXPECT_FALSE(saved.contains("date"));
    EXPECT_FALSE(saved.contains("payment_amount"));

    // With no date the typed amount adds no payment, although "60000" is still in the state, and
    // the sum falls back to the stored 60001.
    state.texts["date"] = "";
    const Json unchanged = concludeFiscalRow(state, &row, {}, ids);
    EXPECT_EQ(unchanged["payments"].size(), 1u);
    EXPECT_EQ(unchanged["rent"], 60001);
    // Without a percentage no rent total is stored, even though the row has a payment to sum.
    state.texts["business_percent"] = "";
    EXPECT_FALSE(concludeFiscalRow(state, &row, {}, ids).contains("rent"));
}

// A counterparty's group is the given book name followed by the field, and there is no group
// without a book. Rent payees have a fixed group that needs none, and a family name gets none even
// when a book is given.
TEST_F(FiscalRowTest, SuggestionGroupsAndIssuerHints) {
    EXPECT_EQ(rowSuggestionGroup("rent", "payee", std::nullopt), "landlord");
    EXPECT_EQ(rowSuggestionGroup("counterparty", "address", std::string("customer-book")), "customer-book-address");
    EXPECT_EQ(rowSuggestionGroup("counterparty", "name", std::nullopt), std::nullopt);
    EXPECT_EQ(rowSuggestionGroup("family", "name", std::string("x")), std::nullopt);
    EXPECT_EQ(issuerHint("国民年金"), "日本年金機構");
    EXPECT_EQ(issuerHint(""), "市区町村 / 日本年金機構");
    // An unknown kind gives an empty list of fields rather than a failure.
    EXPECT_TRUE(rowFields("unknown").empty());
}

} // namespace
} // namespace app
