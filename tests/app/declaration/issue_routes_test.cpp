/*
 * Checks that a pending issue is led to its screen by its code and not by the words of its
 * message. One test compares the route table with the engine's codes and the program's own, in
 * both directions. The others feed issues through the same pendingItems call that builds the
 * page's list, subtract what the list holds without them, and compare target and wording in
 * Portuguese and Japanese. The selected language is global and affects every text compared, so
 * each list is built after the language is chosen.
 */
#include "app/declaration/issue_routes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/declaration/etax_issue_texts.h"
#include "app/declaration/etax_pending.h"
#include "app/declaration/own_issue_codes.h"
#include "app/i18n/app_language.h"
#include "core/json.h"
#include "etax_lab/issue_codes.h"

namespace app {
namespace {

using core::Json;

class IssueRoutesTest : public ::testing::Test {
protected:
    void SetUp() override { AppLanguage::select("pt"); }
    // Puts Portuguese back even when a failed assertion ends a test while Japanese is selected.
    void TearDown() override { AppLanguage::select("pt"); }
};

// Gives the engine's enumerated code in the string form that an EngineIssue carries.
std::string codeOf(etax::IssueCode code) { return std::string(etax::issueCodeName(code)); }

// Three sets are compared: the engine's codes, the program's own and the routed ones. Adding a
// code without a route fails here, and so does leaving a route behind after its code is gone.
TEST_F(IssueRoutesTest, EveryCodeTheEngineCanEmitHasOneRouteAndNoRouteIsDead) {
    std::set<std::string> engine;
    for (const auto& row : etax::issueCodes()) {
        // insert reports false in second when the name is already there, which is how duplicates
        // are found.
        EXPECT_TRUE(engine.insert(std::string(row.name)).second) << "engine code named twice: " << row.name;
    }
    std::set<std::string> own;
    for (std::string_view code : ownIssueCodes()) {
        EXPECT_TRUE(own.insert(std::string(code)).second) << "program's code named twice: " << code;
        // Both kinds of code share one route table, so the same name in both lists would make the
        // route ambiguous.
        EXPECT_FALSE(engine.count(std::string(code))) << "program's code also the engine's: " << code;
    }
    std::set<std::string> routed;
    for (const auto& route : issueRoutes()) {
        const std::string code(route.code);
        EXPECT_TRUE(routed.insert(code).second) << "code routed twice: " << code;
        EXPECT_TRUE(engine.count(code) || own.count(code)) << "route of a code nothing emits: " << code;
    }
    // Looping over the codes rather than comparing whole sets lets the failure name the exact code
    // that has no route.
    for (const auto& code : engine) EXPECT_TRUE(routed.count(code)) << "engine code without a route: " << code;
    for (const auto& code : own) EXPECT_TRUE(routed.count(code)) << "program's code without a route: " << code;
}

// The pending list as the page builds it, from the engine's coded issues
// and the program's own.
std::vector<PendingItem> itemsFor(const std::vector<EngineIssue>& engineIssues,
                                  const std::vector<EngineIssue>& ownIssues = {}) {
    // PendingFacts takes pointers, so the input and both issue lists have to outlive the call to
    // pendingItems.
    static const Json input = Json::object();
    PendingFacts facts;
    facts.input = &input;
    facts.engineIssues = &engineIssues;
    facts.ownIssues = &ownIssues;
    facts.personalReady = true;
    facts.salaryOnly = true;
    const Json draft = {{"input", input}, {"scope_confirmed", true}};
    std::vector<PendingItem> items = pendingItems(facts, draft);
    // Optional items are removed so that the counts below speak only of what must be resolved.
    items.erase(std::remove_if(items.begin(), items.end(), [](const PendingItem& item) { return item.optional; }),
                items.end());
    return items;
}

// The items the issues add to what the list holds without them.
std::vector<PendingItem> itemsAddedBy(const std::vector<EngineIssue>& engineIssues,
                                      const std::vector<EngineIssue>& ownIssues = {}) {
    // The baseline is built anew on each call because titles and details are compared as text: one
    // made in another language would match nothing, and every item would look new.
    const std::vector<PendingItem> before = itemsFor({});
    std::vector<PendingItem> added;
    for (const auto& item : itemsFor(engineIssues, ownIssues)) {
        // An item counts as old only when both title and detail agree. An issue that repeated a
        // baseline item word for word would not be counted as added.
        const bool old = std::any_of(before.begin(), before.end(), [&item](const PendingItem& earlier) {
            return earlier.title == item.title && earlier.detail == item.detail;
        });
        if (!old) added.push_back(item);
    }
    return added;
}

// Texts whose words once sent the user to another section's hint: each is
// now led by its code to the section that resolves it, with its own words.
TEST_F(IssueRoutesTest, AnIssueLeadsWhereItsCodeSaysWhateverItsWords) {
    // The message is what the engine wrote, and the two details are what the user should read in
    // each language.
    struct Case {
        const char* name;
        etax::IssueCode code;
        const char* message;
        PendingTarget target;
        const char* detailPt;
        const char* detailJa;
    };
    // Expected in Japanese where the issue has no Japanese wording of its own. In Portuguese the
    // same cases show the engine's message unchanged.
    const char* const general = "確認が必要な項目があります。該当の画面で見直してください。";
    // The messages are chosen to mislead: "Domain error" contains "ain", and the rental case
    // speaks of "familiares". The last two cases have hints of their own, which replace the
    // engine's message in both languages.
    const Case cases[] = {
        {"a blue-return worker of a rental activity needs the rental, not the family documents",
         etax::IssueCode::blueWorkerWithoutRental,
         "Cadastre a atividade imobiliária antes de deduzir os salários de seus familiares.", PendingTarget::rental,
         "Cadastre a atividade imobiliária antes de deduzir os salários de seus familiares.", general},
        {"a vehicle operation is reconciled on the vehicle's entry, not in the stock",
         etax::IssueCode::recordsVehicleLifecycle, "Concilie estoque, troca ou uso próprio na ficha do veículo.",
         PendingTarget::classification, "Concilie estoque, troca ou uso próprio na ficha do veículo.", general},
        {"a blue-return worker also claimed as a dependant is fixed in the blue return",
         etax::IssueCode::blueWorkerClaimedAsFamily, "A mesma pessoa não pode ser専従者 e dependente/cônjuge.",
         PendingTarget::aoiro, "A mesma pessoa não pode ser専従者 e dependente/cônjuge.", general},
        {"\"ain\" inside a word is no rent", etax::IssueCode::returnSettlement, "Domain error",
         PendingTarget::information, "Domain error", general},
        {"a relative abroad's documents are the family's, not the salary adjustment's",
         etax::IssueCode::familyDocuments,
         "Confirme o procedimento de apresentação separada dos comprovantes do familiar no exterior.",
         PendingTarget::family,
         "Confira nascimento, renda, sustento e comprovantes do familiar. No exterior, confirme também as remessas e traduções.",
         "家族の生年月日・所得・生計関係・証明書を確認してください。国外は送金・翻訳書類も必要です。"},
        {"a stock count left blank is the stock's", etax::IssueCode::recordsInventory,
         "Informe o estoque; zero somente se confirmado.", PendingTarget::inventory,
         "Confirme os valores do estoque inicial e final. Se não houver, informe zero.",
         "期首・期末棚卸高を確認してください。ない場合は0を入力します。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One issue at a time, so the single added item can only come from it.
        const std::vector<EngineIssue> issues = {{codeOf(c.code), c.message, Json::object()}};
        for (const auto& [language, detail] : {std::pair{"pt", c.detailPt}, std::pair{"ja", c.detailJa}}) {
            AppLanguage::select(language);
            const std::vector<PendingItem> items = itemsAddedBy(issues);
            // Stops the test here if the count differs, since the checks below read items[0].
            ASSERT_EQ(items.size(), 1u) << language;
            EXPECT_EQ(pendingTargetName(items[0].target), pendingTargetName(c.target)) << language;
            EXPECT_EQ(items[0].detail, detail) << language;
            // Only the beginning is compared, because a title may go on after the name of its
            // section. A title shorter than that name fails the comparison without throwing.
            EXPECT_EQ(items[0].title.substr(0, pendingTargetTitle(c.target).size()), pendingTargetTitle(c.target));
        }
    }
}

// The program's own texts, and the disposals' and the money limit's, lead
// where their codes say: words such as "familiar" or "estoque" in them once
// sent the user to the family's or the stock's hint.
TEST_F(IssueRoutesTest, TheProgramsOwnTextsLeadWhereTheirCodesSay) {
    struct Case {
        const char* name;
        std::string code;
        // Tells which of the two lists the issue is placed in; the other stays empty.
        bool own;
        const char* message;
        PendingTarget target;
        const char* detailPt;
        const char* detailJa;
    };
    const char* const general = "確認が必要な項目があります。該当の画面で見直してください。";
    // Texts named here serve both as the message and as the expected Portuguese detail, which
    // shows that they reach the user unchanged.
    const char* const unlinked =
        "Lançamento em 専従者給与 sem familiar: vincule-o ao familiar dedicado em Regime Aoiro (青色事業専従者給与).";
    const char* const white =
        "Lançamento em 専従者給与 na declaração branca: o familiar dedicado entra como dedução (専従者控除), não como "
        "despesa; reclassifique o lançamento ou escolha o regime Aoiro.";
    // Names stock, real estate and securities in one sentence, yet the code "disposal_row" alone
    // must decide the target.
    const char* const scope = "Caminhão: Confirme o bem depreciável ordinário: sem estoque, imóvel, valores mobiliários, "
                              "dedução imediata ou regime especial.";
    const char* const vehicle =
        "Há operações de veículo cuja ficha não existe neste aparelho: elas ficam fora da declaração. Sincronize ou "
        "restaure a ficha, ou exclua as operações.";
    const char* const scrap = "Perda já registrada: confira um vínculo exclusivo e integral com a despesa original.";
    // Not every case ends in the general Japanese text: the missing vehicle has its own Japanese
    // wording, and the money limit replaces the technical message in both languages.
    const Case cases[] = {
        {"a family pay entry without its worker is linked in the blue return", std::string(own_issue::familySalaryUnlinked),
         true, unlinked, PendingTarget::aoiro, unlinked, general},
        {"a family pay entry of a white return is reclassified", std::string(own_issue::familySalaryWhite), true, white,
         PendingTarget::classification, white, general},
        {"a disposal outside the ordinary scope is the disposal's, not the stock's", "disposal_row", false, scope,
         PendingTarget::disposal, scope, general},
        {"a booked scrap loss is linked in the disposal", std::string(own_issue::scrapLoss), true, scrap,
         PendingTarget::disposal, scrap, general},
        {"operations of a missing vehicle are reviewed in the books", std::string(own_issue::vehicleMissing), true,
         vehicle, PendingTarget::classification, vehicle,
         "車両台帳が見つからない車両の取引があります。申告には含めていません。台帳を同期・復元するか、取引を削除してください。"},
        {"an amount no money field holds", "money_limit", false,
         "xml_money_limit: Campo monetário exige inteiro com até 15 dígitos, sinal separado.",
         PendingTarget::information, "Confira o valor em ienes inteiros.", "金額は円単位の整数で確認してください。"},
    };
    AppLanguage::loadTables(TOLVEK_SOURCE_ASSETS);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<EngineIssue> issues = {{c.code, c.message, Json::object()}};
        for (const auto& [language, detail] : {std::pair{"pt", c.detailPt}, std::pair{"ja", c.detailJa}}) {
            AppLanguage::select(language);
            // The list is rebuilt for each language, since the detail's wording depends on the
            // language selected at that moment.
            const std::vector<PendingItem> items =
                c.own ? itemsAddedBy({}, issues) : itemsAddedBy(issues, {});
            ASSERT_EQ(items.size(), 1u) << language;
            EXPECT_EQ(pendingTargetName(items[0].target), pendingTargetName(c.target)) << language;
            EXPECT_EQ(items[0].detail, detail) << language;
        }
    }
}

// The sentence is put together from the issue's arguments: the contract "invalid_date" gives the
// advice about a valid date, and the field "profile.birth" gives the label "Nascimento".
TEST_F(IssueRoutesTest, AContractRefusalNamesItsFieldFromTheArguments) {
    const Json input = {{"identity", Json::object()}, {"profile", Json::object()}};
    const EngineIssue issue{codeOf(etax::IssueCode::inputContract), "invalid_date (profile.birth): Data inválida",
                            Json{{"contract", "invalid_date"}, {"field", "profile.birth"}}};
    EXPECT_EQ(humanIssue(issue, &input), "Corrija o campo \"Nascimento\": informe uma data válida (AAAA-MM-DD).");
    AppLanguage::select("ja");
    EXPECT_EQ(humanIssue(issue, &input), "「生年月日」を修正してください：正しい日付（YYYY-MM-DD）を入力してください。");
    // The words alone name no field: an issue of the same text with another code is not read for one.
    AppLanguage::select("pt");
    // Same message, but with another code and no arguments. The text comes back as it is, with its
    // technical field path.
    const EngineIssue worded{codeOf(etax::IssueCode::returnSettlement), issue.message, Json::object()};
    EXPECT_EQ(humanIssue(worded, &input), issue.message);
}

// A code outside the route table must still reach the user, so it falls back to the information
// section.
TEST_F(IssueRoutesTest, AnUnknownCodeKeepsTheEnginesWords) {
    // The message speaks of stock on purpose: if words still decided, the target would be the
    // inventory.
    EXPECT_EQ(pendingTargetName(targetOfIssue({"a_code_of_a_newer_engine", "Estoque de bens", Json::object()})),
              pendingTargetName(PendingTarget::information));
    // No input is given here, and the message must come back without one.
    EXPECT_EQ(humanIssue(EngineIssue{"", "Estoque de bens", Json::object()}, nullptr), "Estoque de bens");
}

} // namespace
} // namespace app
