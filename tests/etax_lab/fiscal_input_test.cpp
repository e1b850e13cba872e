/*
 * Tests the contract that calculation input must meet before the engine sees it, and the
 * validators for dates, years, objects and identities behind it. Parsing picks one input kind from
 * the keys present, rejects keys foreign to that kind, and then checks the values. A refusal is a
 * FiscalInputException with a code, a path and a message, and the tables compare all three. The
 * other tests use values at the edge of what is allowed, so a limit is held from both sides.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json.h"
#include "etax_lab/fiscal_input.h"

namespace {

using core::Json;
using etax::FiscalInput;
using etax::FiscalInputException;

// Holds plain pointers and owns no text, so a string built at run time must outlive the table that
// refers to it.
struct Refusal {
    const char* input;
    const char* code;
    const char* path;
    const char* message;
};

TEST(FiscalInput, RefusesOutsideTheContractWithCodePathAndMessage) {
    // 201 characters, one more than allowed; the acceptance test below uses 200. It is a named
    // variable because the table keeps its c_str() pointer.
    const std::string longId = R"({"entries":[{"id":")" + std::string(201, 'a') + R"("}]})";
    // A key selects a kind even when its value is null, which is why null asset and mixed-use
    // fields still make the input ambiguous. Money must be an integer in the JSON itself, so 5.0
    // is refused although it is whole. Limits are tried one step outside, as with 9007199254740992
    // (2^53), and also at the largest unsigned 64-bit value and beyond 64 bits, which must be
    // refused and not wrap around. A lone year gives nothing to calculate and counts as empty.
    const std::vector<Refusal> cases = {
        {R"({})", "empty_input", "inputs", "Entrada sem campos de cálculo."},
        {R"({"year":2026})", "empty_input", "inputs", "Entrada sem campos de cálculo."},
        {R"({"year":2025,"sales":1})", "year_conflict", "year", "Ano da entrada difere do exercício selecionado."},
        {R"({"year":"2026","sales":1})", "invalid_year", "year", "Informe ano inteiro entre 1 e 9999."},
        {R"({"year":null,"sales":1})", "invalid_year", "year", "Informe ano inteiro entre 1 e 9999."},
        {R"({"events":[],"entries":[]})", "ambiguous_input", "inputs", "Formatos de cálculo não podem ser misturados."},
        {R"({"sales":1,"asset_purchase":null,"mixed_expense":null})", "ambiguous_input", "inputs",
         "Formatos de cálculo não podem ser misturados."},
        {R"({"entries":[],"purchases":1})", "unsupported_field", "inputs", "Há campos fora do contrato experimental."},
        {R"({"events":[],"sales":1,"recognition_assumption":"competence_for_test_only"})", "unsupported_field",
         "inputs", "Há campos fora do contrato experimental."},
        {R"({"inventory_applicable":null})", "invalid_boolean", "inventory_applicable",
         "Indicador deve ser true ou false."},
        {R"({"sales":5.0})", "invalid_money", "sales",
         "Informe ienes inteiros não negativos dentro do limite técnico do LAB."},
        {R"({"purchases":-9007199254740992})", "invalid_money", "purchases",
         "Informe ienes inteiros não negativos dentro do limite técnico do LAB."},
        {R"({"sales":-1})", "invalid_money", "sales",
         "Informe ienes inteiros não negativos dentro do limite técnico do LAB."},
        {R"({"sales":"100"})", "invalid_money", "sales",
         "Informe ienes inteiros não negativos dentro do limite técnico do LAB."},
        {R"({"sales":9007199254740992})", "invalid_money", "sales",
         "Informe ienes inteiros não negativos dentro do limite técnico do LAB."},
        {R"({"sales":18446744073709551615})", "invalid_money", "sales",
         "Informe ienes inteiros não negativos dentro do limite técnico do LAB."},
        {R"({"sales":100000000000000000000000})", "invalid_money", "sales",
         "Informe ienes inteiros não negativos dentro do limite técnico do LAB."},
        // The kind's key order decides which of two bad values is reported.
        {R"({"depreciation":-1,"opening_inventory":-1})", "invalid_money", "opening_inventory",
         "Informe ienes inteiros não negativos dentro do limite técnico do LAB."},
        {R"({"business_percentage":101})", "invalid_percentage", "business_percentage",
         "Percentual deve estar entre 0 e 100."},
        {R"({"events":[]})", "recognition_not_confirmed", "recognition_assumption",
         "Competência precisa ser assumida explicitamente apenas para o ensaio."},
        {R"({"events":[],"recognition_assumption":"cash"})", "recognition_not_confirmed", "recognition_assumption",
         "Competência precisa ser assumida explicitamente apenas para o ensaio."},
        {R"({"entries":{}})", "invalid_list", "entries", "Lista necessária."},
        {R"({"entries":[[]]})", "invalid_object", "entries[0]", "Objeto JSON com chaves textuais necessário."},
        {R"({"entries":[{"id":"a","note":1}]})", "unsupported_field", "entries[0]",
         "Há campos fora do contrato experimental."},
        {R"({"entries":[{"id":"   "}]})", "invalid_text", "entries[0].id",
         "Texto não vazio de até 200 caracteres necessário."},
        {R"({"entries":[{"id":"　"}]})", "invalid_text", "entries[0].id",
         "Texto não vazio de até 200 caracteres necessário."},
        {longId.c_str(), "invalid_text", "entries[0].id",
         "Texto não vazio de até 200 caracteres necessário."},
        {R"({"entries":[{"id":"a"},{"id":"a"}]})", "duplicate_id", "entries[1].id",
         "Identificador repetido; nada foi deduplicado silenciosamente."},
        {R"({"entries":[{"id":"a","amount":1.5}]})", "invalid_money", "entries[0].amount",
         "Informe ienes inteiros não negativos dentro do limite técnico do LAB."},
        {R"({"entries":[{"id":"a","usage":null}]})", "invalid_usage", "entries[0].usage",
         "Uso deve ser commercial ou personal."},
        {R"({"entries":[{"id":"a","category":3}]})", "invalid_category", "entries[0].category",
         "Classificação textual necessária."},
        {R"({"entries":[{"id":"a","date":null}]})", "invalid_date", "entries[0].date",
         "Data civil YYYY-MM-DD necessária, sem horário."},
        {R"({"entries":[{"id":"a","date":"2026-02-29"}]})", "invalid_date", "entries[0].date",
         "Data civil inexistente."},
        {R"({"recognition_assumption":"competence_for_test_only","events":[{"id":"s","kind":"gift","date":"2026-01-01"}]})",
         "invalid_event_kind", "events[0].kind", "Somente venda e quitação são suportadas."},
        {R"({"recognition_assumption":"competence_for_test_only","events":[{"id":"s","kind":"sale","date":"2026-01-01","settles":null}]})",
         "invalid_link", "events[0].settles", "Venda não pode quitar outra operação."},
        {R"({"recognition_assumption":"competence_for_test_only","events":[{"id":"p","kind":"payment","date":"2026-01-01"}]})",
         "invalid_text", "events[0].settles", "Texto não vazio de até 200 caracteres necessário."},
        {R"({"recognition_assumption":"competence_for_test_only","events":[{"id":"s","kind":"sale"}]})",
         "invalid_date", "events[0].date", "Data civil YYYY-MM-DD necessária, sem horário."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        try {
            FiscalInput::parse(core::parseJson(c.input));
            // Reached only if parse did not throw; without it, a row that is wrongly accepted
            // would pass unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const FiscalInputException& e) {
            // An exception of another type is not caught by this handler and fails the test, so
            // the type is checked as well.
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(e.path(), c.path);
            EXPECT_EQ(e.message(), c.message);
            // The combined text has the form code (path): message, built from the same three
            // parts.
            EXPECT_EQ(std::string(e.what()), std::string(c.code) + " (" + c.path + "): " + c.message);
        }
    }
}

// Covers the accepted side of the limits: 9007199254740991 passes where one more is refused above.
TEST(FiscalInput, AcceptsBoundaryValuesAndKeepsNullsInKeyOrder) {
    const auto input = FiscalInput::parse(
        core::parseJson(R"({"depreciation":null,"sales":9007199254740991,"inventory_applicable":false})"));
    EXPECT_EQ(input.kind(), etax::InputKind::summary);
    // The input names depreciation first, but sales comes out first, because the kind's own key
    // order is used. The null stays in the map, so a field given as unknown differs from one that
    // was left out.
    EXPECT_EQ(core::compactJson(input.money()), R"({"sales":9007199254740991,"depreciation":null})");
    EXPECT_EQ(input.inventoryApplicable(), false);
    // moneyValue turns a null into an empty optional, not into 0.
    EXPECT_EQ(input.moneyValue("depreciation"), std::nullopt);
    // Only the purchases of the summary may be below 0 (a transfer of stock
    // to the business's own assets reduces them).
    EXPECT_EQ(FiscalInput::parse(core::parseJson(R"({"purchases":-9007199254740991})")).moneyValue("purchases"),
              -9007199254740991);

    // One key is enough to choose the kind, even if it is a flag or a percentage and not an
    // amount.
    EXPECT_EQ(FiscalInput::parse(core::parseJson(R"({"inventory_applicable":false})")).kind(),
              etax::InputKind::summary);
    // 100 is the highest percentage allowed; 101 is refused above.
    EXPECT_EQ(FiscalInput::parse(core::parseJson(R"({"business_percentage":100})")).kind(), etax::InputKind::mixedUse);

    // Exactly the longest identifier allowed.
    const std::string id200(200, 'x');
    // The ids "a " and "a" are both accepted, so identifiers are compared as written and not
    // trimmed first. 29 February is valid in 2024, a leap year, and refused for 2026 above.
    const auto entries = FiscalInput::parse(core::parseJson(
        R"({"entries":[{"id":")" + id200 +
        R"("},{"id":"a ","usage":"personal","date":"2024-02-29","category":"雑費","amount":null},{"id":"a"}]})"));
    // Ends the test before the indexing below if an entry is missing.
    ASSERT_EQ(entries.entries().size(), 3u);
    EXPECT_FALSE(entries.entries()[0].personal); // commercial when usage is absent
    EXPECT_TRUE(entries.entries()[1].personal);
    // A null amount is accepted and kept empty, whereas a null usage or date is refused.
    EXPECT_EQ(entries.entries()[1].amount, std::nullopt);
    EXPECT_EQ(entries.entries()[1].category, std::optional<std::string>("雑費"));
    // An absent date stays absent; no default is filled in. For events, by contrast, the date is
    // required.
    EXPECT_FALSE(entries.entries()[2].date.has_value());
}

// Calls the validators directly, with a path chosen by the caller, to show that they report that
// path unchanged.
TEST(SharedValidators, DateOnlyYearAndObjectMap) {
    struct DateCase {
        Json value;
        const char* code; // nullptr: accepted
        const char* message;
    };
    // Two kinds of date failure are kept apart. Text of the wrong shape includes a time, a leading
    // space, a trailing newline, full-width digits or a number, while 30 February or month 13 has
    // the right shape but no such day. Year 0000 gets the year code instead, as it falls below the
    // range of 1 to 9999.
    const std::vector<DateCase> dates = {
        {"2024-02-29", nullptr, ""},
        {"2026-02-30", "invalid_date", "Data civil inexistente."},
        {"2026-13-01", "invalid_date", "Data civil inexistente."},
        {"2026-00-10", "invalid_date", "Data civil inexistente."},
        {"2026-01-00", "invalid_date", "Data civil inexistente."},
        {"0000-01-01", "invalid_year", "Informe ano inteiro entre 1 e 9999."},
        {"2026-01-01T00:00", "invalid_date", "Data civil YYYY-MM-DD necessária, sem horário."},
        {" 2026-01-01", "invalid_date", "Data civil YYYY-MM-DD necessária, sem horário."},
        {"2026-01-01\n", "invalid_date", "Data civil YYYY-MM-DD necessária, sem horário."},
        {"２０２６-01-01", "invalid_date", "Data civil YYYY-MM-DD necessária, sem horário."},
        {20260101, "invalid_date", "Data civil YYYY-MM-DD necessária, sem horário."},
    };
    for (const auto& c : dates) {
        SCOPED_TRACE(c.value.dump());
        if (!c.code) {
            // Formatting the parsed date must give back the same text, which shows that year,
            // month and day were each read correctly.
            EXPECT_EQ(core::formatDate(etax::dateOnly(c.value, "p")), c.value.get<std::string>());
            // Skips the refusal check, which would report an accepted date as a failure.
            continue;
        }
        try {
            etax::dateOnly(c.value, "where");
            ADD_FAILURE() << "accepted";
        } catch (const FiscalInputException& e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(e.path(), "where");
            EXPECT_EQ(e.message(), c.message);
        }
    }

    EXPECT_EQ(etax::validYear(Json(1), "y"), 1);
    EXPECT_EQ(etax::validYear(Json(9999), "y"), 9999);
    // The bad values are one step outside each end of the range, then a decimal, a text and a
    // null; 2026.0 is refused even though it equals a valid year.
    for (const Json& bad : {Json(0), Json(10000), Json(2026.0), Json("2026"), Json()}) {
        EXPECT_THROW(etax::validYear(bad, "y"), FiscalInputException) << bad.dump();
    }

    // objectMap returns an independent copy: adding c must leave the source as it was. The keys
    // also stay in the order b, a and are not sorted.
    Json source = core::parseJson(R"({"b":1,"a":[2]})");
    Json copy = etax::objectMap(source, "x");
    copy["c"] = 3;
    EXPECT_EQ(core::compactJson(source), R"({"b":1,"a":[2]})");
    EXPECT_EQ(core::compactJson(copy), R"({"b":1,"a":[2],"c":3})");
    // An array is refused too, although it is a JSON container like an object.
    for (const Json& bad : {Json::array(), Json(), Json("text")}) {
        try {
            etax::objectMap(bad, "here");
            ADD_FAILURE() << bad.dump();
        } catch (const FiscalInputException& e) {
            EXPECT_EQ(std::string(e.what()), "invalid_object (here): Objeto JSON com chaves textuais necessário.");
        }
    }

    // Returns false for unsuitable values instead of throwing. Text made up of whitespace counts
    // as blank, including the full-width space and a lone byte order mark (EF BB BF in UTF-8), and
    // so do null and a number.
    EXPECT_TRUE(etax::acceptedIdentity(Json("ア")));
    for (const Json& blank : {Json("　"), Json(" \t"), Json("\xEF\xBB\xBF"), Json(), Json(5)}) {
        EXPECT_FALSE(etax::acceptedIdentity(blank)) << blank.dump();
    }
}

} // namespace
