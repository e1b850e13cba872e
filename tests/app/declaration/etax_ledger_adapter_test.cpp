/*
 * Checks how the books of one year and a saved draft become the engine's input, its result and a
 * list of problems. booksOf and draftWith build the two sides, loaded constructs an
 * EtaxLedgerProjection and calls load, and the tests then read the input, the result, the issues
 * and the readiness flags. Reading a summary before load is a state error. In preview, rows that
 * are missing or do not add up may be replaced by made-up ones, which the projection reports. The
 * last tests cover exchange reliefs, first through the projection and then through
 * projection::reliefRows alone.
 */
#include "app/declaration/etax_ledger_adapter.h"

#include <gtest/gtest.h>

#include <optional>

#include <algorithm>
#include <fstream>

#include "app/declaration/etax_ledger_rows.h"
#include "app/declaration/issue_routes.h"
#include "app/declaration/projection_reliefs.h"
#include "app/declaration/etax_profile_input.h"
#include "app/i18n/app_language.h"
#include "core/errors.h"
#include "core/crypto.h"

namespace app {
namespace {

using core::Json;

// Most tests hand their books to load directly, so this path serves mainly as an identity: the
// profile id is hashed from it.
const std::filesystem::path root = "/tmp/declaration-projection-books";

// The number is padded to 32 hexadecimal digits, so 1 ends in 0001 and 10 in 000a. The buffer
// holds those 32 characters and the closing zero byte.
std::string entryIdOf(int n) {
    char hex[33];
    std::snprintf(hex, sizeof hex, "%032x", n);
    return std::string("lancamento-") + hex + ".json";
}

// A null category leaves the entry's optional category unset, which means unclassified and is not
// the same as an empty text. The usage stays at its default, which the stamp writes as
// "commercial".
Entry entryOf(int n, std::int64_t amount, bool income, const char* category, int year = 2026, int month = 3) {
    Entry entry;
    entry.id = entryIdOf(n);
    entry.description = "Lançamento " + std::to_string(n);
    entry.amount = amount;
    entry.isIncome = income;
    entry.date = core::DateTime::local(year, month, 10, 12);
    if (category) entry.category = category;
    return entry;
}

// Without a business the books have no company name; the tests of the unnamed profile id and of
// the year 2025 depend on that.
DeclarationBooks booksOf(std::vector<Entry> entries, bool business = true) {
    DeclarationBooks books;
    if (business) books.business = Business{"Oficina Sato", std::nullopt, Usage::commercial};
    books.entries = std::move(entries);
    return books;
}

// A confirmed white-return draft with the questionnaire's amounts.
Json draftWith(std::initializer_list<std::pair<const char*, Json>> changes = {}) {
    // The three inventory amounts are answered with zero. Left out, they would count as unanswered
    // and add an inventory problem to tests that are about something else.
    Json draft = {{"scope_confirmed", true},
                  {"input", newFiscalInput({{"opening_inventory", "0"}, {"closing_inventory", "0"},
                                            {"household_consumption", "0"}},
                                           "Oficina Sato", true)}};
    // Changes replace top-level keys of the draft, so a change named "input" would replace the
    // whole input and not merge with it.
    for (const auto& [key, value] : changes) draft[key] = value;
    return draft;
}

// The projection's entry view can point at entries inside the books, so the books must outlive the
// returned projection wherever fiscalEntries is read. A test that does so keeps them in a variable
// and does not pass a temporary.
EtaxLedgerProjection loaded(const DeclarationBooks& books, Json draft, bool preview = false, int year = 2026) {
    EtaxLedgerProjection projection(Ledger(root), year, std::move(draft), preview);
    projection.load(books);
    return projection;
}

// The whole text has to match. When a message is reworded, change its copy here as well: a check
// that it is absent would go on passing with the old words.
bool hasIssue(const EtaxLedgerProjection& projection, const std::string& text) {
    const auto& issues = projection.issues();
    return std::find(issues.begin(), issues.end(), text) != issues.end();
}

const std::string customersMessage =
    "Informe os clientes em \"Clientes e receitas\": a soma deve ser igual às vendas da contabilidade.";
const std::string wagesMessage = "Funcionários / Arubaito / Pāto: falta informar quanto cada pessoa recebeu.";
const std::string sales = "売上（収入）金額";

class ProjectionTest : public ::testing::Test {
protected:
    ProjectionTest() { AppLanguage::select("pt"); }
};

TEST_F(ProjectionTest, OnlyTheYear2026IsProjectedButTheBooksAreCheckedForAny) {
    // The one entry has no category and the year is 2025. No input or result is made, yet the
    // classification check still runs, and the message about the year comes after it.
    const auto projection = loaded(booksOf({entryOf(1, 5'000, false, nullptr, 2025)}, false), draftWith(), false, 2025);
    EXPECT_FALSE(projection.input());
    EXPECT_FALSE(projection.result());
    EXPECT_EQ(projection.issues().back(), "O módulo fiscal disponível corresponde ao exercício 2026.");
    EXPECT_TRUE(hasIssue(projection, "Confira a classificação dos lançamentos indicados."));
}

// The pending list routes the engine's issues by code: the projection hands
// each on with the code the engine gave it, in the engine's order.
TEST_F(ProjectionTest, TheEnginesIssuesKeepTheirCodes) {
    const auto projection = loaded(booksOf({entryOf(1, 100'000, true, sales.c_str())}), draftWith());
    ASSERT_TRUE(projection.result());
    const Json& listed = projection.result()->at("issues");
    // An empty list would let the loop below pass without checking anything, and equal sizes make
    // it valid to index both lists with one counter.
    ASSERT_FALSE(listed.empty());
    ASSERT_EQ(projection.engineIssues().size(), listed.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const EngineIssue& issue = projection.engineIssues()[i];
        EXPECT_EQ(issue.code, listed[i].at("code"));
        // A code that has no route comes back with an empty route code, and the pending list would
        // then have no screen to open for that issue.
        EXPECT_NE(issueRoute(issue.code).code, "") << "a code without a route: " << issue.code;
        EXPECT_EQ(issue.message, listed[i].at("message"));
        EXPECT_TRUE(hasIssue(projection, issue.message));
    }
}

TEST_F(ProjectionTest, ADraftWithoutInputIsEvaluatedOnlyInPreview) {
    const DeclarationBooks books = booksOf({entryOf(1, 100'000, true, "売上（収入）金額")});
    // This draft is confirmed but has no input. Outside preview the projection stops with a
    // request to complete it and makes no result.
    const auto plain = loaded(books, Json{{"scope_confirmed", true}});
    EXPECT_EQ(plain.issues().back(), "Complete somente as informações fiscais que ainda faltam.");
    EXPECT_FALSE(plain.result());

    // Preview builds the missing input itself: the trade name comes from the business, the
    // prepayments become 0 and the inventory counts as ready, though nobody answered those
    // questions.
    const auto preview = loaded(books, Json::object(), true);
    ASSERT_TRUE(preview.result());
    EXPECT_EQ((*preview.input())["profile"]["trade_name"], "Oficina Sato");
    EXPECT_EQ((*preview.input())["details"]["prepayments"], 0);
    EXPECT_TRUE(preview.inventoryReady());
    // The preview flag is not part of the stamp.
    EXPECT_EQ(preview.confirmedStamp(), loaded(books, Json::object()).confirmedStamp());
}

TEST_F(ProjectionTest, ProfileIdComesFromTheNameAndTheDataFolderRoot) {
    const auto named = loaded(booksOf({}), draftWith());
    // This mirrors the form in which the path is hashed: absolute and with "." and ".." resolved,
    // so two spellings of one folder give one id.
    const std::string path = std::filesystem::absolute(root).lexically_normal().string();
    EXPECT_EQ((*named.input())["profile_id"], "LAB-" + core::wifiFingerprint("Oficina Sato|" + path).substr(0, 24));
    const auto unnamed = loaded(booksOf({}, false), draftWith());
    // Without a business the hashed text starts with the word "null", so unnamed books still get a
    // fixed id of their own. In both cases the id is the prefix and the first 24 characters of the
    // hash.
    EXPECT_EQ((*unnamed.input())["profile_id"], "LAB-" + core::wifiFingerprint("null|" + path).substr(0, 24));
    EXPECT_EQ((*named.input())["rules_revision"], "18852");
    EXPECT_EQ((*named.input())["storage_mode"], "windows_protected");
}

TEST_F(ProjectionTest, ProfileIdStaysAcrossGenerationsOfTheData) {
    // A random folder name keeps this run apart from others, since the test writes files and
    // removes the whole folder at the end.
    const auto folder = std::filesystem::temp_directory_path() / ("projection-generations-" + core::newRandomId());
    const std::string generation = ".restore-" + std::string(32, 'a');
    std::filesystem::create_directories(folder / generation);
    Ledger ledger(folder);
    EtaxLedgerProjection before(ledger, 2026, draftWith());
    // Called without books, load gets them through the ledger. This first projection is loaded
    // while the data still lies in the root folder.
    before.load();
    // The unnamed stream closes at the end of this statement, so the file is complete on disk
    // before the ledger is asked for its directory.
    std::ofstream(folder / ".active-generation") << generation;
    // Equal ids would prove nothing if the ledger had stayed in the old folder, so the switch is
    // asserted first.
    ASSERT_EQ(ledger.directory(), folder / generation);
    EtaxLedgerProjection after(ledger, 2026, draftWith());
    after.load();
    // The id has to come from the root and not from the active generation's folder. Otherwise
    // restoring a backup would turn the same business into another profile.
    EXPECT_EQ((*before.input())["profile_id"], (*after.input())["profile_id"]);
    std::filesystem::remove_all(folder);
}

TEST_F(ProjectionTest, CustomersAreReconciledWithTheSalesLine) {
    // Each list has one named customer and a saved general row of 1. That 1 appears in no expected
    // result: the general row is worked out again from the books and the saved one is dropped.
    auto rows = [](std::int64_t amount) {
        return Json::array({{{"id", "R1"}, {"name", "Cliente"}, {"amount", amount}},
                            {{"id", "GENERAL-revenue"}, {"general", true}, {"amount", 1}}});
    };
    auto draftRows = [&](Json revenue) {
        Json draft = draftWith();
        draft["input"]["extra"]["business_details"]["revenue_rows"] = std::move(revenue);
        return draft;
    };
    const DeclarationBooks books = booksOf({entryOf(1, 100'000, true, sales.c_str())});
    struct Case {
        const char* name;
        std::int64_t named;
        bool preview;
        Json expected;
        bool message;
    };
    const Json general20 = generalCounterparty(true, 20'000);
    // The books hold sales of 100'000. Named customers of 80'000 leave 20'000 for a general row
    // and no message. With 120'000 the named row goes through as typed, without a general row, and
    // the message appears. In preview one general row of 100'000 replaces the named one, so the
    // forms add up, but the message stays.
    const std::vector<Case> cases = {
        {"below the books", 80'000, false, Json::array({rows(80'000)[0], general20}), false},
        {"above the books", 120'000, false, Json::array({rows(120'000)[0]}), true},
        {"above the books in preview", 120'000, true, Json::array({generalCounterparty(true, 100'000)}), true},
    };
    for (const Case& c : cases) {
        const auto projection = loaded(books, draftRows(rows(c.named)), c.preview);
        EXPECT_EQ((*projection.input())["extra"]["business_details"]["revenue_rows"], c.expected) << c.name;
        EXPECT_EQ(hasIssue(projection, customersMessage), c.message) << c.name;
        EXPECT_EQ(projection.usesPlaceholders(), c.preview) << c.name;
    }
    // Null rows read as no rows, and without sales there is no remainder either, so the result is
    // an empty list and not null.
    const auto none = loaded(booksOf({}), draftRows(nullptr));
    EXPECT_EQ((*none.input())["extra"]["business_details"]["revenue_rows"], Json::array());
}

TEST_F(ProjectionTest, WhiteReturnWagesAndTheirPlaceholder) {
    const DeclarationBooks books = booksOf({entryOf(1, 300'000, false, "給料賃金")});
    auto withRows = [](Json rows) {
        Json draft = draftWith();
        draft["input"]["extra"]["business_details"]["wage_rows"] = std::move(rows);
        return draft;
    };
    // 250'000 of salary and 50'000 of bonus make up the wages line of 300'000, so the rows are
    // ready.
    const auto ready = loaded(books, withRows({{{"salary", 250'000}, {"bonus", 50'000}}}));
    EXPECT_TRUE(ready.wagesReady());
    EXPECT_EQ(ready.wageRowsTotal(), 300'000);
    EXPECT_FALSE(hasIssue(ready, wagesMessage));

    // The salary alone already equals the wages line, yet the row is not ready: a missing bonus is
    // an unanswered question, not a zero.
    const Json missingBonus = {{{"salary", 300'000}}};
    const auto notReady = loaded(books, withRows(missingBonus));
    EXPECT_FALSE(notReady.wagesReady());
    EXPECT_TRUE(hasIssue(notReady, wagesMessage));
    // The result is still made, but it is marked incomplete so that unfinished wages cannot pass
    // for a finished return.
    EXPECT_EQ(notReady.result()->at("fiscal_profile_complete"), false);

    const auto preview = loaded(books, withRows(missingBonus), true);
    EXPECT_TRUE(preview.wagePlaceholder());
    // In preview the unfinished row gives way to one made-up row for the whole wages line of
    // 300'000.
    EXPECT_EQ((*preview.input())["extra"]["business_details"]["wage_rows"], Json::array({standInWage(300'000)}));
    // The made-up row is cut out of what the result shows.
    EXPECT_TRUE(preview.usesPlaceholders());
    // (The household cases check that the made-up row leaves the drawn forms.)
}

TEST_F(ProjectionTest, BlueWorkerLinkedTwiceToOneEntryWithholdsThePaper) {
    DeclarationBooks books = booksOf({entryOf(1, 200'000, false, "給料賃金")});
    Json draft = draftWith();
    // The books hold one payment of 200'000, and the worker lists it twice to support a salary of
    // 400'000. Adding up the links would make the sums agree, so a repeated link has to be refused
    // in its own right.
    draft["input"]["extra"]["extensions2026"] = {
        {"aoiro", {{"workers", {{{"already_in_expenses", true}, {"salary", 400'000}, {"bonus", 0},
                                 {"ledger_entry_ids", {entryIdOf(1), entryIdOf(1)}}}}}}}};
    const auto projection = loaded(books, draft);
    EXPECT_FALSE(projection.aoiroReady());
    EXPECT_TRUE(projection.paperWithheld());
    EXPECT_TRUE(hasIssue(projection, "Salários Aoiro: confira os vínculos únicos e os pagamentos originais."));
    // A broken link does not stop the calculation: a result is there, but without the paper
    // document and marked as not complete.
    EXPECT_FALSE(projection.result()->contains("paper_document"));
    EXPECT_EQ(projection.result()->at("calculation_complete"), false);
    // The monthly table keeps its twelve elements even when the link is refused.
    EXPECT_EQ((*projection.input())["extra"]["extensions2026"]["aoiro"]["monthly"].size(), 12u);
}

// A blue return pays a family worker through linked entries and employees
// through amounts: together they must make up the wages line once. The
// employees go to the statement as its wages line (their rows), the family
// pay stays among the expenses the engine takes out as family salary.
TEST_F(ProjectionTest, BlueWagesOfFamilyWorkersAndEmployees) {
    // The wages line is 300'000. Entry 1 is linked to the family worker for 200'000, which leaves
    // the 100'000 of entry 2 for employees.
    const DeclarationBooks books = booksOf({entryOf(1, 200'000, false, "給料賃金"), entryOf(2, 100'000, false, "給料賃金")});
    auto employee = [](Json amounts) {
        Json row = {{"id", "W1"}, {"year", 2026}, {"name", "Sato"}, {"age", 30}, {"months", 12}, {"withholding", 0},
                    {"not_family_confirmed", true}};
        // The patch adds the amounts of the case to the common fields. A case that gives only a
        // salary therefore has no bonus key at all.
        row.merge_patch(amounts);
        return row;
    };
    // misc is where the accepted family pay shows up in the input. It is 0 while the wages are not
    // ready, except in preview, where the made-up row completes the line.
    struct Case {
        const char* name;
        Json row;
        bool preview;
        bool ready;
        std::int64_t misc;
        std::optional<std::int64_t> sentSalary; // the wage row the engine gets, none when none
        bool placeholder;
    };
    // 90'000 and 10'000 fill the 100'000 left by the family. A salary of 300'000 equals the whole
    // line but would count the family's entry twice. A salary of 100'000 without a bonus has the
    // right total and is still not ready. In preview the short row of 50'000 is replaced by one of
    // 100'000, and ready stays false.
    const std::vector<Case> cases = {
        {"the employee makes up the rest", employee({{"salary", 90'000}, {"bonus", 10'000}}), false, true, 200'000,
         90'000, false},
        {"the employee short", employee({{"salary", 50'000}, {"bonus", 0}}), false, false, 0, std::nullopt, false},
        {"the employee also paid the family's entry", employee({{"salary", 300'000}, {"bonus", 0}}), false, false, 0,
         std::nullopt, false},
        {"a row without bonus", employee({{"salary", 100'000}}), false, false, 0, std::nullopt, false},
        // The preview stands in for what the family leaves of the line.
        {"the employee short in preview", employee({{"salary", 50'000}, {"bonus", 0}}), true, false, 200'000, 100'000,
         true},
    };
    for (const Case& c : cases) {
        Json draft = draftWith();
        draft["input"]["extra"]["extensions2026"] = {
            {"aoiro", {{"workers", {{{"already_in_expenses", true}, {"salary", 200'000}, {"bonus", 0},
                                     {"ledger_entry_ids", {entryIdOf(1)}}}}}}}};
        draft["input"]["extra"]["business_details"]["wage_rows"] = Json::array({c.row});
        const auto projection = loaded(books, draft, c.preview);
        EXPECT_EQ(projection.wagesReady(), c.ready) << c.name;
        // The family side is the same and sound in all five cases, so a difference in readiness
        // comes from the employee row.
        EXPECT_TRUE(projection.familyLinksSound()) << c.name;
        EXPECT_EQ(projection.familyWagesLinked(), 200'000) << c.name;
        EXPECT_EQ(projection.employeeWagesRecorded(), 100'000) << c.name;
        EXPECT_EQ(hasIssue(projection, wagesMessage), !c.ready) << c.name;
        const Json& input = *projection.input();
        EXPECT_EQ(input["details"]["expenses"]["misc"], c.misc) << c.name;
        const Json& details = input["extra"]["business_details"];
        // Wages that are not ready leave the key out altogether; the engine is not sent an empty
        // list, which would read as a statement that there are no employees.
        EXPECT_EQ(details.contains("wage_rows"), c.sentSalary.has_value()) << c.name;
        if (c.sentSalary) {
            ASSERT_EQ(details["wage_rows"].size(), 1u) << c.name;
            EXPECT_EQ(details["wage_rows"][0]["salary"], *c.sentSalary) << c.name;
        }
        EXPECT_EQ(projection.wagePlaceholder(), c.placeholder) << c.name;
    }

    // Employee rows with no wages in the books are not ready either.
    Json draft = draftWith();
    draft["input"]["extra"]["extensions2026"] = {{"aoiro", Json::object()}};
    // Even a salary of 1 is more than the books hold, which is nothing. Once the rows are erased
    // below, nothing stands against nothing and the wages are ready.
    draft["input"]["extra"]["business_details"]["wage_rows"] = Json::array({employee({{"salary", 1}, {"bonus", 0}})});
    EXPECT_FALSE(loaded(booksOf({}), draft).wagesReady());
    draft["input"]["extra"]["business_details"].erase("wage_rows");
    EXPECT_TRUE(loaded(booksOf({}), draft).wagesReady());
}

TEST_F(ProjectionTest, InventoryWithoutStockStillNeedsOwnUse) {
    // has_stock false answers the question about stock, so the opening inventory becomes 0 without
    // a typed amount. Goods taken for own use are a separate question, still open here, and keep
    // the inventory from being ready.
    Json draft = {{"scope_confirmed", true}, {"has_stock", false},
                  {"input", newFiscalInput({}, "Oficina Sato", true)}};
    const auto projection = loaded(booksOf({}), draft);
    EXPECT_FALSE(projection.inventoryReady());
    EXPECT_EQ((*projection.input())["business"]["opening_inventory"], 0);
    EXPECT_TRUE(hasIssue(projection,
                         "Falta informar o estoque e a mercadoria retirada para uso próprio. Se não houver, deixe 0."));
}

TEST_F(ProjectionTest, AChoiceMadeForAnOlderCategoryIsDropped) {
    DeclarationBooks books = booksOf({entryOf(1, 40'000, false, "雑費"), entryOf(2, 10'000, false, "雑費")});
    Json draft = draftWith();
    // A choice holds while the category it was made for is still the entry's own. Entry 1 was 雑費
    // then and is now, so its 40'000 move to travel. Entry 2 was 消耗品費 when the choice was made and
    // is 雑費 now, so its 10'000 stay under misc.
    draft["classifications"] = {{entryIdOf(1), "旅費交通費"}, {entryIdOf(2), "旅費交通費"}};
    draft["classification_basis"] = {{entryIdOf(1), "雑費"}, {entryIdOf(2), "消耗品費"}};
    const auto projection = loaded(books, draft);
    EXPECT_EQ((*projection.input())["details"]["expenses"]["travel"], 40'000);
    EXPECT_EQ((*projection.input())["details"]["expenses"]["misc"], 10'000);
}

// The declaration's entries are the books' own, seen through: only those
// counted with another category (a choice, an activity's fixed key) are
// copies, and the books keep theirs.
TEST_F(ProjectionTest, FiscalEntriesAreTheBooksOwnUnlessTheyCountDifferently) {
    // Of the five entries three remain: the personal one and the one with amount 0 drop out.
    Entry personal = entryOf(3, 7'000, false, "雑費");
    personal.usage = Usage::personal;
    Entry byActivity = entryOf(4, 2'000, false, nullptr);
    byActivity.activityId = "frete";
    DeclarationBooks books = booksOf({entryOf(1, 40'000, false, "雑費"), entryOf(2, 10'000, false, "雑費"), personal,
                                      byActivity, entryOf(5, 0, false, "雑費")});
    Activity freight;
    freight.id = "frete";
    // The activity's category serves an entry that has none of its own, so entry 4 counts as
    // shipping.
    freight.fiscalCategory = "荷造運賃";
    books.activities.push_back(freight);
    Json draft = draftWith();
    draft["classifications"] = {{entryIdOf(1), "旅費交通費"}};
    const auto projection = loaded(books, draft);
    const EntryView& fiscal = projection.fiscalEntries();
    ASSERT_EQ(fiscal.size(), 3u);
    EXPECT_EQ(fiscal[0].category, "旅費交通費");
    // Addresses are compared and not values: entry 1 counts under another category and has to be a
    // copy, while entry 2 must be the very object in the books.
    EXPECT_NE(&fiscal[0], &books.entries[0]);
    EXPECT_EQ(&fiscal[1], &books.entries[1]);
    EXPECT_EQ(fiscal[2].category, "荷造運賃");
    // The two adjusted entries are 1, through the choice, and 4, through its activity.
    EXPECT_EQ(fiscal.adjustedCount(), 2u);
    EXPECT_EQ(books.entries[0].category, "雑費");
    EXPECT_FALSE(books.entries[3].category);
    EXPECT_EQ((*projection.input())["extra"]["extra_expenses"]["shipping"], 2'000);
}

TEST_F(ProjectionTest, ScrapLossBookedInAnotherYearIsAProblem) {
    // The loss is booked in 2025 and the press is scrapped in 2026. The id exists and both sides
    // say 70'000, so the year is what breaks the link.
    DeclarationBooks books = booksOf({entryOf(1, 70'000, false, "雑損失", 2025)});
    books.assets.push_back(FixedAsset::fromJson({{"id", "bem-" + std::string(32, 'c') + ".json"},
                                                 {"name", "Prensa"}, {"kind", "machine"}, {"cost", 500'000},
                                                 {"purchaseDate", "2020-01-01"}, {"useDate", "2020-01-01"},
                                                 {"life", 10}, {"method", "linear"}, {"confirmed", true},
                                                 {"disposalDate", "2026-05-01"}, {"disposalReason", "sucata"}}));
    Json draft = draftWith();
    draft["dispositions"] = {{books.assets[0].id, {{"kind", "scrap"}, {"loss_recorded_in_ledger", true},
                                                   {"source_entry_id", entryIdOf(1)},
                                                   {"recorded_loss_yen", 70'000}}}};
    const auto projection = loaded(books, draft);
    EXPECT_TRUE(hasIssue(projection,
                         "Perda já registrada: confira um vínculo exclusivo e integral com a despesa original."));
    EXPECT_EQ(projection.result()->at("fiscal_profile_complete"), false);
    // The disposal still goes to the engine, and the problem with the loss shows in the issues and
    // the incomplete profile. Leaving the row out would hide the disposal.
    EXPECT_TRUE((*projection.input())["extra"].contains("disposal_year"));
}

// An expense under 専従者給与 never passes silently unclassified: on a blue
// return a family worker's link carries it as that worker's salary, and
// without one the return waits with a reason; on a white return the reason
// says it is a deduction there.
TEST_F(ProjectionTest, AFamilySalaryEntryIsAWorkersPayOrAReasonToReview) {
    const DeclarationBooks books = booksOf({entryOf(1, 240'000, false, "専従者給与"), entryOf(2, 1'000'000, true, sales.c_str())});
    const std::string unlinked =
        "Lançamento em 専従者給与 sem familiar: vincule-o ao familiar dedicado em Regime Aoiro (青色事業専従者給与).";
    const std::string white = "Lançamento em 専従者給与 na declaração branca: o familiar dedicado entra como dedução "
                              "(専従者控除), não como despesa; reclassifique o lançamento ou escolha o regime Aoiro.";
    // Salary and bonus add up to the one linked entry, 240'000 and 0, which is what makes the link
    // sound.
    const Json worker = {{"already_in_expenses", true}, {"salary", 240'000}, {"bonus", 0},
                         {"ledger_entry_ids", {entryIdOf(1)}}};
    struct Case {
        const char* name;
        // No value stands for a white return: the extension is then not set at all. An aoiro
        // section with an empty list of workers is still a blue return.
        std::optional<Json> aoiro;
        bool linked, unlinkedReason, whiteReason;
    };
    const std::vector<Case> cases = {
        {"blue, the worker links it", Json{{"workers", {worker}}}, true, false, false},
        {"blue, no worker links it", Json{{"workers", Json::array()}}, false, true, false},
        {"white", std::nullopt, false, false, true},
    };
    for (const Case& c : cases) {
        Json draft = draftWith();
        if (c.aoiro) draft["input"]["extra"]["extensions2026"] = {{"aoiro", *c.aoiro}};
        const auto projection = loaded(books, draft);
        EXPECT_EQ(projection.familyWagesLinked(), c.linked ? 240'000 : 0) << c.name;
        EXPECT_EQ(hasIssue(projection, unlinked), c.unlinkedReason) << c.name;
        EXPECT_EQ(hasIssue(projection, white), c.whiteReason) << c.name;
        // A white return has no family links that could be wrong, so they count as sound there. On
        // a blue return the unlinked salary entry makes them unsound.
        EXPECT_EQ(projection.familyLinksSound(), c.linked || !c.aoiro) << c.name;
    }
}

TEST_F(ProjectionTest, RentalSectionTakesItsEntriesOutOfTheBusiness) {
    DeclarationBooks books = booksOf({entryOf(1, 120'000, true, "賃貸料"), entryOf(2, 9'000, false, "修繕費"),
                                      entryOf(3, 50'000, true, sales.c_str())});
    // Rent in the books without a registered rental section leads to a message asking for one.
    const auto unregistered = loaded(books, draftWith());
    EXPECT_TRUE(hasIssue(unregistered, "Há aluguéis recebidos no livro: cadastre a locação (不動産所得) para "
                                       "separá-los da atividade."));

    Json draft = draftWith();
    // Entry 9 does not exist, which raises the message about the links, but the valid link to
    // entry 2 still takes effect.
    draft["input"]["extra"]["extensions2026"] = {
        {"rental", {{"expense_entry_ids", {entryIdOf(2), entryIdOf(9)}}, {"asset_ids", Json::array()}}}};
    const auto projection = loaded(books, draft);
    EXPECT_TRUE(hasIssue(projection,
                         "Despesa vinculada à locação não encontrada no livro de 2026; confira os vínculos."));
    // The expense is here through its link; the rent entry is not listed in the section and is
    // here through its category.
    EXPECT_EQ(projection.rentalEntries().size(), 2u);
    const Json& input = *projection.input();
    // Both amounts leave the business side: the 120'000 of rent are not in the sales, and the
    // 9'000 of repairs appear under the rental expenses alone, so nothing is counted twice.
    EXPECT_EQ(input["business"]["sales"], 50'000);
    EXPECT_EQ(input["details"]["expenses"]["repairs"], 0);
    EXPECT_EQ(input["extra"]["extensions2026"]["rental"]["ledger_totals"]["rent"], 120'000);
    EXPECT_EQ(input["extra"]["extensions2026"]["rental"]["expenses"]["repairs"], 9'000);
}

TEST_F(ProjectionTest, WithAnAssetProblemOnlyTheSavedDepreciationLeavesTheExpenses) {
    DeclarationBooks books = booksOf({entryOf(1, 500'000, true, sales.c_str()), entryOf(2, 60'000, false, "雑費")});
    // Unconfirmed: the report names its problem and leaves it out of the totals.
    books.assets.push_back(FixedAsset::fromJson({{"id", "bem-" + std::string(32, 'd') + ".json"},
                                                 {"name", "Compressor"}, {"kind", "machine"}, {"cost", 400'000},
                                                 {"purchaseDate", "2025-01-01"}, {"useDate", "2025-01-01"},
                                                 {"life", 8}, {"method", "linear"}, {"confirmed", false}}));
    // This is the depreciation saved in the white return's preparation, apart from what the asset
    // report works out.
    books.fiscalYear = {{"preparation.white.adjustment.depreciation", 30'000}};
    const auto projection = loaded(books, draftWith());
    ASSERT_FALSE(projection.assetsReady());
    const Json& business = (*projection.input())["business"];
    // What remains is the expense entry of 60'000; neither the saved 30'000 nor the unconfirmed
    // machine shows in it.
    EXPECT_EQ(business["expenses_excluding_depreciation"], 60'000);
    // Null says that the depreciation is not known while the asset has a problem. A 0 would claim
    // that there is none.
    EXPECT_TRUE(business["depreciation"].is_null());
    EXPECT_EQ(projection.result()->at("fiscal_profile_complete"), false);
    // No relief rows: the asset problem does not withhold the paper.
    EXPECT_FALSE(projection.paperWithheld());
}

TEST_F(ProjectionTest, StampIsTheHashOfTheNamedCompactJson) {
    Entry entry = entryOf(1, 1'000, false, nullptr);
    entry.date = core::DateTime::local(2026, 3, 1);
    // The key business_percent is written for an entry that has a percentage. The entries further
    // down have none, and their texts lack the key.
    entry.businessPercent = 50;
    DeclarationBooks books = booksOf({entry});
    books.fiscalYear = {{"incomeProfile", 1}};
    const Json draft = {{"scope_confirmed", true}};
    const auto projection = loaded(books, draft);
    // The text is hashed as it stands, so the order of the keys, the lack of spaces and the
    // written null of a missing category are all part of the stamp. Changing one of them changes
    // the stamp of unchanged books.
    const std::string text =
        R"({"year":2026,"company":"Oficina Sato","entries":[{"id":")" + entryIdOf(1) +
        R"(","value":1000,"date":"2026-03-01T00:00:00.000","category":null,"usage":"commercial","business_percent":50}],)"
        R"("assets":[],"vehicles":[],"fiscal":{"incomeProfile":1},"draft":{"scope_confirmed":true}})";
    EXPECT_EQ(projection.confirmedStamp(), core::wifiFingerprint(text));
    // The line above uses the same hash function on both sides and would not notice a change in
    // that function; the written-out value does.
    EXPECT_EQ(projection.confirmedStamp(), "eb6deacd13935eb8e5091e28473455a39ffffd137ef0af578b595117ae5d96ff");

    // The draft is part of the hashed text, so one more answer in it gives another stamp.
    Json changed = draft;
    changed["has_stock"] = true;
    EXPECT_NE(loaded(books, changed).confirmedStamp(), projection.confirmedStamp());

    // Texts that compact JSON escapes, or writes as they are, in any entry.
    std::vector<Entry> entries;
    // The categories bring full-width brackets, a quote, a backslash, a line break and a control
    // character, and the first one returns at the end, so a text met before has to come out the
    // same again.
    for (const char* category : {"売上（収入）金額", "a\"b\\c\n\u0001", "雑費", "売上（収入）金額"}) {
        entries.push_back(entryOf(static_cast<int>(entries.size()) + 2, -5, true, category));
        // The size is read after the push, so the first entry is personal, the second commercial,
        // and so on. Personal entries are left out of the fiscal entries but count in the stamp.
        entries.back().usage = entries.size() % 2 ? Usage::personal : Usage::commercial;
    }
    entries.back().id = "odd \"id\"\t";
    // The expected list is built through Json and has to give the same characters as the stamp's
    // own writer. That relies on Json keeping its keys in the order they are added: id, value,
    // date, category, usage.
    Json named = Json::array();
    for (const Entry& each : entries)
        named.push_back({{"id", each.id}, {"value", each.amount}, {"date", each.date.toLocal().toIso8601String()},
                         {"category", *each.category}, {"usage", usageName(each.usage)}});
    const std::string many = R"({"year":2026,"company":"Oficina Sato","entries":)" + core::compactJson(named) +
                             R"(,"assets":[],"vehicles":[],"fiscal":{},"draft":{"scope_confirmed":true}})";
    EXPECT_EQ(loaded(booksOf(entries), draft).confirmedStamp(), core::wifiFingerprint(many));
}

TEST_F(ProjectionTest, NeverChangesTheDraftAndRefusesMalformedShapes) {
    Json draft = draftWith();
    draft["input"]["extra"]["business_details"]["revenue_rows"] = {{{"name", "C"}, {"amount", 10}}};
    const Json before = draft;
    const auto projection = loaded(booksOf({entryOf(1, 10, true, sales.c_str())}), draft);
    // Rows are reconciled in the input and not in the draft, so the draft still equals the copy
    // made before the projection was built.
    EXPECT_EQ(projection.draft(), before);

    // Each case puts a number or a text where an object or a list belongs, at the place named by a
    // JSON pointer.
    for (const auto& [where, value] : std::vector<std::pair<std::string, Json>>{
             {"/input/details", 3}, {"/classifications", "x"}, {"/input/extra/business_details/revenue_rows", 1}}) {
        Json bad = draftWith();
        bad[Json::json_pointer(where)] = value;
        // Construction stands outside the expectation, so it has to accept the malformed draft;
        // the refusal comes from load.
        EtaxLedgerProjection broken(Ledger(root), 2026, bad);
        EXPECT_THROW(broken.load(booksOf({entryOf(1, 10, true, sales.c_str())})), core::TypeError) << where;
    }
    // This projection is never loaded, and asking it for a summary is a StateError rather than an
    // empty answer.
    EtaxLedgerProjection unloaded(Ledger(root), 2026, draftWith());
    EXPECT_THROW((void)unloaded.summary(), core::StateError);
}

} // namespace
} // namespace app

namespace app {
namespace {

// A land plot exchanged in 2026 for another under the exchange relief, both
// records linked to the same facts.
struct ReliefPair {
    ReliefPair() {
        facts = core::parseJson(R"({"regime":"exchange58","source_asset_id":"S","replacement_asset_id":"R",
            "outgoing_value":10000000,"incoming_value":9000000,"old_tax_basis":4000000,"transfer_expenses":200000,
            "acquisition_expenses":100000,"not_in_inventory":true,"not_in_ordinary_income":true,"kind":"land",
            "received_kind":"land","old_use_category":"田","new_use_category":"畑","cash_received":1000000,
            "cash_paid":0,"acquired":"2012-05-01","exchange_date":"2026-04-01","counterparty_acquired":"2018-09-30",
            "fixed_asset":true,"received_fixed_asset":true,"same_use":true,"acquired_for_exchange":false,
            "documents_confirmed":true,"replacement_acquired":"2026-04-01","replacement_use_date":"2026-04-01",
            "old_fiscal_acquisition_cost":4000000})");
        // The ids in the text above are replaced by those of the two records. The members are
        // initialized before this body runs, so both ids already have their values here.
        facts["source_asset_id"] = sourceId;
        facts["replacement_asset_id"] = replacementId;
    }
    // Land with the method "none" is not written down, so its remaining value stays at the cost of
    // 4'000'000. That equals old_tax_basis in the facts, which the basis check depends on.
    FixedAsset source() const {
        return FixedAsset::fromJson({{"id", sourceId}, {"name", "Terreno antigo"}, {"kind", "land"},
                                     {"cost", 4'000'000}, {"purchaseDate", "2012-05-01"}, {"useDate", "2012-05-01"},
                                     {"life", 1}, {"method", "none"}, {"confirmed", true},
                                     {"disposalDate", "2026-04-01"}, {"disposalReason", "troca"},
                                     {"saleValue", 10'000'000},
                                     {"fiscalRelief", {{"role", "source"}, {"other_id", replacementId}, {"facts", facts}}}});
    }
    // The facts are a parameter so that a test can give this record others than the source's and
    // break the pair. The cost of 9'100'000 equals the incoming value of 9'000'000 plus the
    // acquisition expenses of 100'000.
    FixedAsset replacement(const Json& partnerFacts) const {
        return FixedAsset::fromJson({{"id", replacementId}, {"name", "Terreno novo"}, {"kind", "land"},
                                     {"cost", 9'100'000}, {"purchaseDate", "2026-04-01"}, {"useDate", "2026-04-01"},
                                     {"life", 1}, {"method", "none"}, {"confirmed", true},
                                     {"fiscalRelief", {{"role", "replacement"}, {"other_id", sourceId},
                                                       {"facts", partnerFacts}}}});
    }
    const std::string sourceId = "bem-" + std::string(32, 'e') + ".json";
    const std::string replacementId = "bem-" + std::string(32, 'f') + ".json";
    Json facts;
};

TEST_F(ProjectionTest, ReliefRowsAndWhatTheyWithhold) {
    const ReliefPair pair;
    DeclarationBooks books = booksOf({});
    books.assets = {pair.source(), pair.replacement(pair.facts)};
    const auto sound = loaded(books, draftWith());
    // Both records carry the same facts, but the pair gives one row and not two.
    EXPECT_EQ((*sound.input())["extra"]["extensions2026"]["asset_reliefs"], Json::array({pair.facts}));
    EXPECT_FALSE(sound.paperWithheld());

    // With relief rows, an asset problem elsewhere withholds the paper.
    books.assets.push_back(FixedAsset::fromJson({{"id", "bem-" + std::string(32, '9') + ".json"},
                                                 {"name", "Compressor"}, {"kind", "machine"}, {"cost", 400'000},
                                                 {"purchaseDate", "2025-01-01"}, {"useDate", "2025-01-01"},
                                                 {"life", 8}, {"method", "linear"}, {"confirmed", false}}));
    const auto problem = loaded(books, draftWith());
    EXPECT_TRUE(problem.paperWithheld());
    EXPECT_FALSE(problem.result()->contains("paper_document"));

    // A partner whose facts differ breaks the pair.
    Json other = pair.facts;
    // One differing field, the old use category, is enough for the two records to stop agreeing.
    other["old_use_category"] = "畑";
    // The list is built anew without the unconfirmed machine, so the paper is withheld because of
    // the pair and nothing else.
    books.assets = {pair.source(), pair.replacement(other)};
    const auto broken = loaded(books, draftWith());
    EXPECT_TRUE(hasIssue(broken, "O par de bens do benefício ainda não está íntegro; aguarde a sincronização ou "
                                 "confira os registros."));
    EXPECT_TRUE(broken.paperWithheld());
    EXPECT_EQ((*broken.input())["extra"]["extensions2026"]["asset_reliefs"], Json::array());
}

// The reliefs' stage on its own: a pair counts once both records name each
// other with the same facts, the replacement's older records included, and
// while the facts' basis is still the asset report's.
TEST(ProjectionStages, AReliefCountsOnlyWhileItsPairIsWholeAndItsBasisIsTheReports) {
    using Problem = projection::ReliefRows::Problem;
    const ReliefPair pair;
    Json otherFacts = pair.facts;
    otherFacts["old_use_category"] = "畑";
    Json changedBasis = pair.facts;
    // The report gives 4'000'000 for this land. The case puts the changed facts in both records,
    // so the pair is whole and the basis is what fails.
    changedBasis["old_tax_basis"] = 3'900'000;
    // The record in force names another asset with other facts, and the matching one lies under
    // "previous". The search therefore has to go through the earlier records and not stop at the
    // current one.
    FixedAsset olderRecord = pair.replacement(pair.facts);
    // The replacement was linked again to another asset since; its earlier
    // record still names the source.
    olderRecord.fiscalRelief = Json{{"role", "replacement"}, {"other_id", "bem-outro"}, {"facts", otherFacts},
                                    {"previous", *olderRecord.fiscalRelief}};
    // Without a disposal date the relief does not fall in 2026, so the case expects neither a row
    // nor a problem.
    FixedAsset kept = pair.source();
    kept.disposalDate.reset();
    struct Case {
        const char* name;
        std::vector<FixedAsset> assets;
        Json rows;
        std::vector<Problem> problems;
    } cases[] = {
        {"a whole pair", {pair.source(), pair.replacement(pair.facts)}, Json::array({pair.facts}), {}},
        {"a partner with other facts", {pair.source(), pair.replacement(otherFacts)}, Json::array(), {Problem::pair}},
        {"no partner yet", {pair.source()}, Json::array(), {Problem::pair}},
        {"a partner's earlier record", {pair.source(), olderRecord}, Json::array({pair.facts}), {}},
        {"a basis the report no longer has",
         {[&] {
              // The source is changed on a copy inside the list, so the pair used by the other
              // cases keeps its own facts.
              FixedAsset source = pair.source();
              source.fiscalRelief = Json{{"role", "source"}, {"other_id", pair.replacementId}, {"facts", changedBasis}};
              return source;
          }(),
          pair.replacement(changedBasis)},
         Json::array(),
         {Problem::basis}},
        {"a source not disposed of this year", {kept, pair.replacement(pair.facts)}, Json::array(), {}},
    };
    for (const Case& c : cases) {
        // The report is built from the same assets and for the same year as the call below,
        // because the basis in the facts is compared with the value this report gives.
        const AssetInventoryReport report(c.assets, false, std::vector<Entry>{}, 2026);
        const projection::ReliefRows found = projection::reliefRows(c.assets, report, 2026);
        EXPECT_EQ(found.rows, c.rows) << c.name;
        EXPECT_EQ(found.problems, c.problems) << c.name;
    }
}

} // namespace
} // namespace app
