/*
 * Feeds bookkeeping records and a reviewer's answers to TolvekRecordsAdapter and checks the yearly
 * business figures it derives. Books holds both inputs in a state that reads without issues, and
 * each test adds entries or spoils one answer before calling read. Two kinds of failure are kept
 * apart: an issue is listed in the result while reading continues, whereas a refusal is thrown and
 * gives no result. The trace shows how entries reached their totals, so several tests compare it
 * as exact text, key order included.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/json.h"
#include "etax_lab/tolvek_records_adapter.h"
#include "support/refusals.h"

namespace {

using core::Json;

// A null category leaves the key out altogether instead of storing a null. Usage is fixed to
// commercial, so tests of other usages build their record by hand.
Json entryTolvekRecordsAdapter(const char* date, std::int64_t amount, const char* category, bool income = false) {
    Json e = {{"date", date}, {"usage", "commercial"}, {"amount", amount}, {"isIncome", income}};
    if (category) {
        e["category"] = category;
    }
    return e;
}

// The default review answers every question, with zero stock and no allocations, so an issue or
// refusal in a test comes from what that test changed.
struct Books {
    Json records = Json::object();
    Json review = core::parseJson(R"({"ledger_complete":true,"recognition_reviewed":true,"allocations":{},
        "inventory":{"applicable":true,"opening":0,"closing":0},"other_revenue":0,"household_consumption":0,
        "depreciation":0})");

    // The company is stored as JSON text while the tests' other records are mostly objects, so the
    // adapter has to read both forms.
    Books() { records["empresa.json"] = R"({"name":"Oficina Sato"})"; }

    // Writes the record and its business share together. Assets, vehicles and deleted entries
    // carry no share, so tests put them straight into records.
    void add(const std::string& name, Json record, std::int64_t percent = 100) {
        records[name] = std::move(record);
        review["allocations"][name] = percent;
    }
    // Each call uses a new adapter and the current state, which lets a test change the review and
    // read again.
    Json read() const {
        return etax::TolvekRecordsAdapter().read(Json{{"synthetic", true}, {"records", records}}, review);
    }
};

// Joins path and message so that one vector comparison checks the texts, their order and their
// number.
std::vector<std::string> issueTexts(const Json& result) {
    std::vector<std::string> out;
    for (const auto& issue : result["issues"]) {
        out.push_back(issue["path"].get<std::string>() + " / " + issue["message"].get<std::string>());
    }
    return out;
}

TEST(TolvekRecordsAdapter, CountsSalesPurchasesAndRubrics) {
    Books books;
    books.add("lancamento-sale", entryTolvekRecordsAdapter("2026-03-01", 500000, "売上", true));
    books.add("lancamento-buy", entryTolvekRecordsAdapter("2026-03-02", 120000, "仕入金額"));
    // Half of 80000 is business use, so 40000 is deducted as rent.
    books.add("lancamento-rent", entryTolvekRecordsAdapter("2026-03-03", 80000, "地代家賃"), 50);
    books.add("lancamento-ship", entryTolvekRecordsAdapter("2026-03-04", 3000, "荷造運賃"));
    // A share of 0 is a valid answer: the odd amount of 101 splits without a fraction, and the
    // entry stays in the trace with nothing deductible.
    books.add("lancamento-zero", entryTolvekRecordsAdapter("2026-03-05", 101, "雑費"), 0);
    // This personal entry and the 2025 one after it are passed over without an issue and leave no
    // trace line.
    books.add("lancamento-home", Json{{"date", "2026-03-06"}, {"usage", "personal"}, {"amount", 9}});
    books.add("lancamento-old", entryTolvekRecordsAdapter("2025-12-31", 7, "雑費"));
    // A negative amount would be refused in a live entry, so this also shows that deleted records
    // are skipped before their amounts are checked.
    books.records["lancamento-gone"] = Json{{"wifiDeleted", true}, {"amount", -5}};
    const Json result = books.read();

    EXPECT_EQ(result["company"], "Oficina Sato");
    EXPECT_TRUE(result["issues"].empty()) << result["issues"].dump();
    // The expenses are 40000 of rent, 3000 of shipping and 0 of misc. Purchases are reported apart
    // and are not part of the 43000.
    EXPECT_EQ(core::compactJson(result["business_input"]),
              R"({"year":2026,"sales":500000,"other_revenue":0,"household_consumption":0,)"
              R"("inventory_applicable":true,"opening_inventory":0,"purchases":120000,"closing_inventory":0,)"
              R"("expenses_excluding_depreciation":43000,"depreciation":0})");
    EXPECT_EQ(core::compactJson(result["expenses"]),
              R"({"rent":40000,"repairs":0,"supplies":0,"travel":0,"utilities":0,"misc":0})");
    EXPECT_EQ(result["extra_expenses"]["shipping"], 3000);
    // Only shipping was used, yet all ten extra rubrics are present, so a reader of the result
    // need not test for a key.
    EXPECT_EQ(result["extra_expenses"].size(), 10u);
    // Lines follow the order in which the entries were added, not the order of their names. Sales
    // and purchases carry no business share, even though the review holds one for them.
    EXPECT_EQ(core::compactJson(result["trace"]),
              R"([{"id":"lancamento-sale","amount":500000,"field":"sales"},)"
              R"({"id":"lancamento-buy","amount":120000,"field":"purchases"},)"
              R"({"id":"lancamento-rent","amount":80000,"business_percent":50,"deductible":40000,"field":"rent"},)"
              R"({"id":"lancamento-ship","amount":3000,"business_percent":100,"deductible":3000,"field":"shipping"},)"
              R"({"id":"lancamento-zero","amount":101,"business_percent":0,"deductible":0,"field":"misc"}])");
    EXPECT_TRUE(result["fiscal_summary_record"].is_null());
}

TEST(TolvekRecordsAdapter, JapanTimeDecidesTheYear) {
    struct Case {
        const char* date;
        bool counted;
    };
    const std::vector<Case> cases = {
        {"2025-12-31T16:00:00Z", true},        // 01:00 on 1 January in Japan
        {"2025-12-31T14:00:00Z", false},       // 23:00 on 31 December in Japan
        {"2026-01-01T00:30:00+09:00", true},   // already Japan time: not shifted twice
        {"2026-12-31T23:30:00+09:00", true},
        {"2026-12-31T15:30:00Z", false},       // 00:30 on 1 January 2027 in Japan
        {"2026-12-31T10:00:00-05:00", false},  // 15:00 UTC, 00:00 on 1 January 2027 in Japan
        {"2026-12-31", true},
        {"2026-12-31T23:59:59", true},         // no zone: as written
        {"2027-01-01", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        Books books;
        books.add("lancamento-a", entryTolvekRecordsAdapter(c.date, 10, "雑費"));
        // An entry outside the year adds nothing and is not an error, so the rubric reads 0.
        EXPECT_EQ(books.read()["expenses"]["misc"], c.counted ? 10 : 0);
    }
}

TEST(TolvekRecordsAdapter, CapitalizedPayments) {
    Books books;
    // Without this confirmation the asset records below would raise an issue, as the end of this
    // test shows.
    books.review["assets_reconciled"] = true;
    books.add("lancamento-full", entryTolvekRecordsAdapter("2026-05-01", 300000, "消耗品費"));
    books.add("lancamento-part", entryTolvekRecordsAdapter("2026-05-02", 100000, "修繕費"));
    Json paying = entryTolvekRecordsAdapter("2026-05-03", 50000, "消耗品費");
    // The link turns the whole entry into a payment for the asset. It needs no amount on the
    // asset's side and never reaches the supplies rubric.
    paying["assetPaymentFor"] = "bem-1";
    books.add("lancamento-pay", paying);
    // The braces give two JSON shapes: a list of name and value pairs becomes an object, a list of
    // plain strings an array. The adapter expects the same entries in both.
    books.records["bem-1"] = Json{{"id", "bem-1"},
                                 {"purchaseAllocations", {{"lancamento-full", 300000}, {"lancamento-part", 30000}}},
                                 {"purchaseEntryIds", {"lancamento-full", "lancamento-part"}}};
    // Two assets may share one payment. Their parts add up: 30000 plus 20000 of lancamento-part
    // are capitalized, and the other 50000 remains an expense.
    books.records["bem-2"] = Json{{"id", "bem-2"},
                                 {"purchaseAllocations", {{"lancamento-part", 20000}}},
                                 {"purchaseEntryIds", {"lancamento-part"}}};
    const Json result = books.read();
    EXPECT_TRUE(result["issues"].empty()) << result["issues"].dump();
    // A fully capitalized entry leaves one line with nothing remaining. A partly capitalized one
    // leaves two, the second applying the business share to the remainder only.
    EXPECT_EQ(core::compactJson(result["trace"]),
              R"([{"id":"lancamento-full","capitalized":300000,"remaining_expense":0},)"
              R"({"id":"lancamento-part","capitalized":50000,"remaining_expense":50000},)"
              R"({"id":"lancamento-part","amount":50000,"business_percent":100,"deductible":50000,"field":"repairs"},)"
              R"({"id":"lancamento-pay","amount":50000,"treatment":"capitalized_not_expense"}])");
    EXPECT_EQ(result["business_input"]["expenses_excluding_depreciation"], 50000);
    EXPECT_EQ(result["assets"].size(), 2u);

    // Taking the confirmation away gives an issue and not a refusal, so the reading still
    // completes.
    books.review.erase("assets_reconciled");
    EXPECT_EQ(issueTexts(books.read()), std::vector<std::string>{"assets / Concilie as fichas de bens e a depreciação anual."});
}

TEST(TolvekRecordsAdapter, IssuesKeepTheReadingGoing) {
    Books books;
    books.add("lancamento-nouse", Json{{"date", "2026-01-10"}, {"amount", 1}, {"isIncome", false}});
    // Half of 101 is 50.5 yen. The adapter does not round: a share that gives a fraction is
    // reported just like one out of range.
    books.add("lancamento-half", entryTolvekRecordsAdapter("2026-01-11", 101, "雑費"), 50);
    // One above the upper bound of 100.
    books.add("lancamento-over", entryTolvekRecordsAdapter("2026-01-12", 100, "雑費"), 101);
    books.add("lancamento-cat", entryTolvekRecordsAdapter("2026-01-13", 100, "会議費"));
    books.add("lancamento-wage", entryTolvekRecordsAdapter("2026-01-14", 250000, "給料賃金"));
    Json car = entryTolvekRecordsAdapter("2026-01-15", 900000, "消耗品費");
    // An entry tied to a vehicle is held back until the review confirms the vehicle sheets, even
    // though its category and share are in order.
    car["vehicleId"] = "veiculo-1";
    books.add("lancamento-car", car);
    books.records["veiculo-1"] = Json{{"plate", "X"}};
    // A missing balance is not taken as zero; the default review passes because it states 0.
    books.review["inventory"].erase("closing");
    const Json result = books.read();
    // Entry issues come first, in the order the entries were added, and the inventory follows.
    const std::vector<std::string> expected = {
        "lancamento-nouse / Defina o uso comercial/pessoal.",
        "lancamento-half / Informe o rateio profissional exato (0 a 100%).",
        "lancamento-over / Informe o rateio profissional exato (0 a 100%).",
        "lancamento-cat / Selecione a classificação fiscal.",
        "lancamento-wage / " + std::string(etax::wagesThroughWageRowsMessage),
        "lancamento-car / Concilie estoque, troca ou uso próprio na ficha do veículo.",
        "inventory.closing / Informe o estoque; zero somente se confirmado.",
    };
    EXPECT_EQ(issueTexts(result), expected);
    EXPECT_EQ(result["vehicles"].size(), 1u);
    // An entry with an issue is not counted, so none of these reaches the trace.
    EXPECT_TRUE(result["trace"].empty());

    // Each issue names its cause by code, in the same order: the vehicle's
    // entry is no stock count, though its words speak of stock.
    using C = etax::IssueCode;
    std::vector<C> codes;
    // The optional last argument collects the codes, letting a caller tell causes apart without
    // reading the message text.
    etax::TolvekRecordsAdapter().read(Json{{"synthetic", true}, {"records", books.records}}, books.review, &codes);
    EXPECT_EQ(codes, (std::vector<C>{C::recordsUsage, C::recordsBusinessShare, C::recordsBusinessShare,
                                     C::recordsClassification, C::recordsWages, C::recordsVehicleLifecycle,
                                     C::recordsInventory}));

    // Once the vehicle sheets are reconciled the entry counts like any other.
    books.review["vehicle_lifecycle_reviewed"] = true;
    EXPECT_EQ(books.read()["expenses"]["supplies"], 900000);
    // A share of 100 takes the odd amount whole.
    books.review["allocations"]["lancamento-half"] = 100;
    EXPECT_EQ(books.read()["expenses"]["misc"], 101);
}

// Each case makes one change to a valid set of books and names the exact text of the refusal.
// Several sit right at a limit: 1000000000000000 has 16 digits, one more than allowed, and 32
// December must not roll over to 1 January 2027. The string "true" is no substitute for the
// boolean.
TEST(TolvekRecordsAdapter, Refusals) {
    using Edit = std::function<void(Books&, Json& source)>;
    struct Case {
        const char* name;
        Edit edit;
        std::string message;
    };
    // Shared by the cases where an object is required and the value is missing or of another type.
    const std::string invalidObject = "invalid_object (expanded): Objeto JSON com chaves textuais necessário.";
    const std::vector<Case> cases = {
        {"not synthetic", [](Books&, Json& s) { s["synthetic"] = "true"; }, "Somente registros Reiwa 8."},
        {"ledger incomplete", [](Books& b, Json&) { b.review["ledger_complete"] = false; },
         "Confirme a integralidade do livro e o reconhecimento das receitas/despesas do exercício."},
        {"no business", [](Books& b, Json&) { b.records.erase("empresa.json"); }, invalidObject},
        {"blank name", [](Books& b, Json&) { b.records["empresa.json"] = Json{{"name", "   "}}; },
         "Nome da empresa não identificado no cadastro."},
        {"record is a number", [](Books& b, Json&) { b.records["contato-1"] = 5; }, invalidObject},
        {"record text is not JSON", [](Books& b, Json&) { b.records["contato-1"] = "{"; }, ""},
        {"no allocations", [](Books& b, Json&) { b.review.erase("allocations"); }, invalidObject},
        {"no inventory", [](Books& b, Json&) { b.review.erase("inventory"); }, invalidObject},
        {"asset without allocations", [](Books& b, Json&) { b.records["bem-1"] = Json{{"purchaseEntryIds", Json::array()}}; },
         invalidObject},
        {"asset link missing",
         [](Books& b, Json&) {
             // The asset names an entry but gives no amount for it, so its two lists disagree.
             b.records["bem-1"] = Json{{"purchaseAllocations", Json::object()}, {"purchaseEntryIds", {"lancamento-x"}}};
         },
         "Vínculos/valores capitalizados do bem estão incompletos."},
        {"asset paid by unknown entry",
         [](Books& b, Json&) {
             // Here the two lists agree, but the books hold no entry with that name.
             b.records["bem-1"] = Json{{"purchaseAllocations", {{"lancamento-x", 1}}}, {"purchaseEntryIds", {"lancamento-x"}}};
         },
         "Pagamento vinculado ao bem não encontrado."},
        {"entry without date", [](Books& b, Json&) { b.add("lancamento-a", Json{{"usage", "commercial"}}); },
         "Data ausente: lancamento-a"},
        {"entry with bad date", [](Books& b, Json&) { b.add("lancamento-a", entryTolvekRecordsAdapter("2026-02-30", 1, "雑費")); },
         "Data ausente: lancamento-a"},
        {"day rolling into 2027", [](Books& b, Json&) { b.add("lancamento-a", entryTolvekRecordsAdapter("2026-12-32T10:00:00", 1, "雑費")); },
         "Data ausente: lancamento-a"},
        {"date not a text", [](Books& b, Json&) { b.add("lancamento-a", Json{{"date", 20260101}}); },
         "Data ausente: lancamento-a"},
        {"negative amount", [](Books& b, Json&) { b.add("lancamento-a", entryTolvekRecordsAdapter("2026-02-01", -1, "雑費")); },
         "Ienes inteiros não negativos explicitamente informados são obrigatórios."},
        {"amount past 15 digits",
         [](Books& b, Json&) { b.add("lancamento-a", entryTolvekRecordsAdapter("2026-02-01", 1000000000000000, "雑費")); },
         "xml_money_limit: Campo monetário exige inteiro com até 15 dígitos, sinal separado."},
        {"capitalized income",
         [](Books& b, Json&) {
             // The 5 would fit within the 10, so it is the income side of the entry that causes
             // the refusal.
             b.add("lancamento-a", entryTolvekRecordsAdapter("2026-02-01", 10, "売上", true));
             b.records["bem-1"] = Json{{"purchaseAllocations", {{"lancamento-a", 5}}}, {"purchaseEntryIds", {"lancamento-a"}}};
         },
         "Capitalização incompatível com o lançamento/estoque."},
        {"capitalized above amount",
         [](Books& b, Json&) {
             b.add("lancamento-a", entryTolvekRecordsAdapter("2026-02-01", 10, "消耗品費"));
             // One yen more than the entry it draws on.
             b.records["bem-1"] = Json{{"purchaseAllocations", {{"lancamento-a", 11}}}, {"purchaseEntryIds", {"lancamento-a"}}};
         },
         "Capitalização incompatível com o lançamento/estoque."},
        {"nature unknown",
         [](Books& b, Json&) { b.add("lancamento-a", Json{{"date", "2026-02-01"}, {"usage", "commercial"}, {"amount", 1}}); },
         "Natureza do lançamento desconhecida."},
        {"applicability unknown", [](Books& b, Json&) { b.review["inventory"]["applicable"] = nullptr; },
         "Confirme se a atividade possui mercadorias/estoque."},
        {"no stock but purchases",
         [](Books& b, Json&) {
             b.review["inventory"]["applicable"] = false;
             // A purchase of a single yen is enough to contradict the answer that there is no
             // stock.
             b.add("lancamento-a", entryTolvekRecordsAdapter("2026-02-01", 1, "仕入金額"));
         },
         "Estoque não aplicável contradiz compras ou saldos de mercadorias."},
        {"no stock but balance", [](Books& b, Json&) {
             b.review["inventory"]["applicable"] = false;
             // A null balance is not a confirmed zero. The books at the end of this test leave it
             // at 0 and are accepted.
             b.review["inventory"]["closing"] = nullptr;
         },
         "Estoque não aplicável contradiz compras ou saldos de mercadorias."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Books books;
        Json source = {{"synthetic", true}};
        c.edit(books, source);
        // Copied after the edit, since most edits change books.records and would otherwise never
        // reach the adapter.
        source["records"] = books.records;
        // Catching the common base class covers the JSON reader's exceptions along with the
        // adapter's own.
        const std::string failure =
            refusalOf<std::exception>([&] { etax::TolvekRecordsAdapter().read(source, books.review); });
        if (c.message.empty()) {
            EXPECT_NE(failure, kAccepted); // the JSON reader's own message
        } else {
            EXPECT_EQ(failure, c.message);
        }
    }

    // Deleted records are ignored even when malformed; no stock with zero balances is accepted.
    Books books;
    // A live entry with this date would be refused as having none.
    books.records["lancamento-a"] = Json{{"wifiDeleted", true}, {"date", "nunca"}};
    books.review["inventory"]["applicable"] = false;
    EXPECT_TRUE(books.read()["issues"].empty());
}

} // namespace
