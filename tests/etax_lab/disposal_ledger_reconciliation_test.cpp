/*
 * Checks how asset disposals are matched with the bookkeeping entries that already hold their
 * income and expenses. A disposal claims part of an entry through an allocation map or the whole
 * of it through an id list, and the result reports what was claimed and what remains. Inconsistent
 * links come back as issues, in order, and then nothing is allocated. Input of the wrong shape
 * throws instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/json.h"
#include "etax_lab/disposal_ledger_reconciliation.h"
#include "tests/etax_lab/case_registry.h"

namespace etax {
namespace {

using core::Json;

const std::string checkLink = "Confira a operação e a parcela em ienes do vínculo.";
const std::string exceedsDisposal = "As parcelas vinculadas excedem o valor da alienação.";
const std::string exceedsEntry = "A soma das parcelas ultrapassa o lançamento original.";

Json entry(const std::string& id, std::int64_t amount, bool income, int year = 2026, bool business = true) {
    return Json{{"id", id}, {"amount", amount}, {"year", year}, {"is_income", income}, {"business", business}};
}

// The year's books: two income entries, one expense, one of 2025, one private.
Json books() {
    return Json::array({entry("A", 30000, true), entry("B", 10000, true), entry("C", 4000, false),
                        entry("OLD", 5000, false, 2025), entry("HOME", 2000, false, 2026, false)});
}

// Starts from a confirmed, reconciled sale with both totals at 100000, more than the books'
// entries add up to, so a total is exceeded only where a row lowers it. A null in fields is stored
// as null, which is how the missing-proceeds row is made.
Json sale(const std::string& asset, const Json& fields) {
    Json disposal{{"confirmed", true}, {"asset_id", asset}, {"kind", "sale"}, {"ledger_reconciled", true},
                  {"proceeds", 100000}, {"expenses", 100000}};
    for (const auto& [key, value] : fields.items()) {
        disposal[key] = value;
    }
    return disposal;
}

// Entry A gives up 20000 of its 30000 and keeps 10000, while B and C are claimed whole and drop to
// 0. The links equal the totals exactly, 20000 and 4000, so reaching the limit is allowed.
// Allocated keys stand in the order they were claimed: bem-1's income, its expense, then bem-2's
// income.
TEST(DisposalLedgerTest, ValidLinksReduceTheirEntries) {
    const Json result = reconcileDisposalLedger(
        books(), Json::array({sale("bem-1", {{"income_allocations", {{"A", 20000}}}, {"proceeds", 20000},
                                             {"expense_entry_ids", {"C"}}, {"expenses", 4000}}),
                              sale("bem-2", {{"kind", "exchange"}, {"income_entry_ids", {"B"}}})}));
    EXPECT_EQ(core::compactJson(result),
              R"({"valid":true,"issues":[],"allocated":{"A":20000,"C":4000,"B":10000},)"
              R"("remaining":{"A":10000,"B":0,"C":0,"OLD":5000,"HOME":2000},"original_ledger_changed":false})");
}

TEST(DisposalLedgerTest, NoDisposalsLeaveEveryEntryWhole) {
    const Json result = reconcileDisposalLedger(books(), Json::array());
    EXPECT_TRUE(result["valid"].get<bool>());
    EXPECT_EQ(result["allocated"], Json::object());
    EXPECT_EQ(core::compactJson(result["remaining"]), R"({"A":30000,"B":10000,"C":4000,"OLD":5000,"HOME":2000})");
}

// Issues are counted one per fault. The five bad expense links give five, and the list B, B, 7
// gives two, for the repeat and for the number. Claiming B whole in two disposals makes 20000
// against 10000 and gives one. A scrapped asset still counts as seen, so the two later sales of it
// are both duplicates. The unreconciled row has proceeds of 0 yet reports only the link, not an
// exceeded total.
TEST(DisposalLedgerTest, EveryInconsistencyBecomesAnIssue) {
    struct Case {
        std::string name;
        Json entries;
        Json disposals;
        std::vector<std::string> issues;
    };
    const std::vector<Case> cases{
        {"proceeds below the links", books(),
         Json::array({sale("bem-1", {{"income_allocations", {{"A", 20000}}}, {"proceeds", 15000}})}),
         {exceedsDisposal}},
        {"proceeds missing", books(),
         Json::array({sale("bem-1", {{"income_allocations", {{"A", 20000}}}, {"proceeds", nullptr}})}),
         {exceedsDisposal}},
        {"links not reconciled, no total formed", books(),
         Json::array({sale("bem-1", {{"income_allocations", {{"A", 20000}}}, {"proceeds", 0},
                                     {"ledger_reconciled", false}})}),
         {checkLink}},
        {"expense side: wrong side, other year, private, unknown, zero", books(),
         Json::array({sale("bem-1", {{"expense_allocations",
                                      {{"A", 100}, {"OLD", 100}, {"HOME", 100}, {"NONE", 100}, {"C", 0}}}})}),
         {checkLink, checkLink, checkLink, checkLink, checkLink}},
        {"fractional allocation", books(),
         Json::array({sale("bem-1", {{"income_allocations", {{"A", 100.5}}}})}), {checkLink}},
        {"whole entry claimed twice", books(),
         Json::array({sale("bem-1", {{"income_entry_ids", {"B"}}}), sale("bem-2", {{"income_entry_ids", {"B"}}})}),
         {exceedsEntry}},
        {"entry listed twice and a non-text id", books(),
         Json::array({sale("bem-1", {{"income_entry_ids", {"B", "B", 7}}})}),
         {"Vínculo duplicado.", "Vínculo duplicado."}},
        {"unknown whole entry", books(), Json::array({sale("bem-1", {{"income_entry_ids", {"ZZ"}}})}), {checkLink}},
        {"same asset twice, scrapping included", books(),
         Json::array({sale("bem-1", {{"kind", "scrap"}}), sale("bem-1", {}), sale("bem-1", {})}),
         {"Bem duplicado na conciliação.", "Bem duplicado na conciliação."}},
        {"asset without an id", books(), Json::array({sale("bem-1", {{"asset_id", 5}})}),
         {"Bem duplicado na conciliação."}},
        {"duplicate entry in the books",
         Json::array({entry("A", 30000, true), entry("A", 99, true), Json{{"id", 5}, {"amount", "x"}}}),
         Json::array(), {"Operação duplicada no livro."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Json result = reconcileDisposalLedger(c.entries, c.disposals);
        EXPECT_EQ(result["issues"], Json(c.issues));
        EXPECT_FALSE(result["valid"].get<bool>());
        // Nothing is taken from the books while any issue stands.
        EXPECT_EQ(result["allocated"], Json::object());
        for (const auto& e : c.entries) {
            // The entry whose id is 5 has no text key to look up, and reading its id as a string
            // would throw.
            if (e["id"].is_string()) {
                EXPECT_TRUE(core::find(result["remaining"], e["id"].get<std::string>()));
            }
        }
    }
}

TEST(DisposalLedgerTest, WithAnIssueRemainingHoldsFullAmounts) {
    const Json result = reconcileDisposalLedger(
        books(), Json::array({sale("bem-1", {{"income_allocations", {{"A", 20000}}}, {"proceeds", 1}})}));
    EXPECT_EQ(core::compactJson(result["remaining"]), R"({"A":30000,"B":10000,"C":4000,"OLD":5000,"HOME":2000})");
}

// The text "true" does not count as confirmed, so the malformed id list behind it is never
// examined; the same fault in a confirmed sale throws. The scrap's unknown entry and negative
// amount are passed over as well.
TEST(DisposalLedgerTest, UnconfirmedAndOtherKindsAreNotReconciled) {
    const Json broken = sale("bem-1", {{"confirmed", "true"}, {"income_entry_ids", "not a list"}});
    const Json scrap = sale("bem-2", {{"kind", "scrap"}, {"income_allocations", {{"NONE", -1}}}});
    const Json result = reconcileDisposalLedger(books(), Json::array({broken, scrap}));
    EXPECT_TRUE(result["valid"].get<bool>());
    EXPECT_EQ(result["issues"], Json::array());
}

// A fractional amount in the books throws, whereas a fractional allocation in a disposal is only
// an issue. Callers must be ready for both outcomes.
TEST(DisposalLedgerTest, MalformedInputIsATypeFailure) {
    EXPECT_THROW(reconcileDisposalLedger(books(), Json::array({sale("bem-1", {{"income_entry_ids", "B"}})})),
                 core::TypeError);
    EXPECT_THROW(reconcileDisposalLedger(Json::array({Json{{"id", "A"}, {"amount", 1.5}}}), Json::array()),
                 core::TypeError);
}

// Both keys must be present, as at() throws for a missing one; pass an empty array when there are
// no disposals.
TOLVEK_REGISTER_CASE("etax.reconcileDisposalLedger", [](const Json& input) {
    return reconcileDisposalLedger(input.at("entries"), input.at("disposals"));
});

} // namespace
} // namespace etax
