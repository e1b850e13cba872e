/*
 * Turns the letting section of a 2026 return into income statement figures, stopping at a rule the
 * input breaks. Control runs from the section-wide confirmations through the properties, the
 * ledger comparison, the depreciation rows and the interest rows to the expenses, and the figures
 * are returned only at the end. The properties are checked one at a time against a shared set of
 * ids, and their amounts gather in one PropertyTotals that the ledger comparison and the revenue
 * both read. Each require call names an issue code, the path of the field at fault and a message
 * for the taxpayer.
 */
#include "etax_lab/rental_2026.h"

#include <set>
#include <string>

#include "core/text.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/calculator_readers.h"
#include "etax_lab/expanded_annual.h"

namespace etax {

namespace {

using core::Json;
using C = IssueCode;

// Where a refused value of the section sits in the return's input.
std::string rentalField(std::string_view rest) { return "extra.extensions2026.rental." + std::string(rest); }
// The index is zero-based: list "properties", index 0 and key "address" give
// "extra.extensions2026.rental.properties.0.address".
std::string rentalField(std::string_view list, std::size_t index, std::string_view key) {
    return rentalField(std::string(list) + "." + std::to_string(index) + "." + std::string(key));
}

// The first key whose text is blank, else the last one.
std::string_view firstBlank(const Json& map, std::initializer_list<std::string_view> keys) {
    // The order of the list decides which field is named when several are blank.
    for (std::string_view key : keys) {
        if (!nonBlankTextAt(map, key)) return key;
    }
    // A record with no blank text still gets a key back. Reading the last element needs a
    // non-empty list, which both calls in this file pass.
    return *(keys.end() - 1);
}

// "YYYY-MM" with a month 01 to 12.
bool isYearMonth(const std::optional<std::string>& text) {
    // The length test comes before the positions are read, here and below. Requiring exactly seven
    // characters refuses both "2026-1" and "2026-01-15".
    if (!text || text->size() != 7 || !core::isAsciiDigits(std::string_view(*text).substr(0, 4)) ||
        (*text)[4] != '-') {
        return false;
    }
    // The two digits are judged as a pair: 0 goes with 1 to 9 and 1 goes with 0 to 2, so "00" and
    // "13" fail while "10" passes.
    const char tens = (*text)[5];
    const char ones = (*text)[6];
    return (tens == '0' && ones >= '1' && ones <= '9') || (tens == '1' && ones >= '0' && ones <= '2');
}

// Running sums over the properties of one section, starting from zero. Deposits are kept apart
// because they enter neither the revenue nor the ledger comparison.
struct PropertyTotals {
    std::int64_t rent = 0;
    std::int64_t keyPremiumRenewal = 0;
    std::int64_t otherIncome = 0;
    std::int64_t deposits = 0;
};

// Checks one property, adds its amounts to totals and returns a copy with three derived fields.
// Both ids and totals are changed in place, so the caller must hand the same two objects to every
// call for a section; a fresh set would miss an id repeated in another property.
Json checkedProperty(const Json& property, std::size_t index, std::set<std::string>& ids, PropertyTotals& totals) {
    const auto at = [index](std::string_view key) { return rentalField("properties", index, key); };
    require(claimTextId(property, ids), C::rentalPropertyId, at("id"), "Imóvel locado duplicado.");
    constexpr std::string_view describedMessage = "Informe tipo, uso, endereço do imóvel e locatário.";
    require(textIsOneOf(property, "kind", {"house", "apartment", "room", "land", "parking", "other"}),
            C::rentalPropertyDescription, at("kind"), describedMessage);
    require(textIsOneOf(property, "use", {"residential", "non_residential"}), C::rentalPropertyDescription, at("use"),
            describedMessage);
    // All three texts are mandatory. The message is shared, so the path from firstBlank is what
    // tells the taxpayer which one to fill in.
    require(nonBlankTextAt(property, "address") && nonBlankTextAt(property, "tenant_name") &&
                nonBlankTextAt(property, "tenant_address"),
            C::rentalPropertyDescription, at(firstBlank(property, {"address", "tenant_name", "tenant_address"})),
            describedMessage);
    const std::optional<std::string> from = textAt(property, "contract_from");
    const std::optional<std::string> to = textAt(property, "contract_to");
    constexpr std::string_view contractMessage = "Período do contrato inválido (AAAA-MM).";
    require(isYearMonth(from), C::rentalContractPeriod, at("contract_from"), contractMessage);
    // Plain text comparison orders the months correctly because both values have passed
    // isYearMonth and so have the same width: "2025-11" sorts before "2026-02". Equal months are
    // accepted as a contract of one month. The start must be checked first, since it is
    // dereferenced here.
    require(isYearMonth(to) && *from <= *to, C::rentalContractPeriod, at("contract_to"), contractMessage);

    const Json periods = records(core::find(property, "rent_periods"));
    // No row at all is refused just like a third one; two rows leave room for a single change of
    // rent in the year.
    require(periods.size() == 1 || periods.size() == 2, C::rentalRentPeriods, at("rent_periods"),
            "Informe até dois valores mensais de aluguel (antes/depois de reajuste).");
    std::int64_t annualRent = 0;
    std::int64_t months = 0;
    for (std::size_t row = 0; row < periods.size(); ++row) {
        const Json& period = periods[row];
        const std::string periodAt = "rent_periods." + std::to_string(row) + ".";
        const std::optional<std::int64_t> periodMonths = core::intAt(period, "months");
        // Zero months are accepted, and such a row adds nothing to the rent. The presence test has
        // to come first because the value is dereferenced after it.
        require(periodMonths && *periodMonths >= 0 && *periodMonths <= 12, C::rentalRentMonths,
                at(periodAt + "months"), "Meses de aluguel inválidos.");
        // With 4 months at 80,000 and 8 months at 85,000 the rows add 320,000 and 680,000, an
        // annual rent of 1,000,000.
        annualRent += *periodMonths * amountAt(period, "monthly", at(periodAt + "monthly"));
        months += *periodMonths;
    }
    // The limit per row is not enough: two rows of 7 months each pass it, yet together they make
    // 14 and are refused here.
    require(months <= 12, C::rentalRentMonths, at("rent_periods"), "Mais de 12 meses de aluguel no ano.");
    const std::int64_t keyMoney = optionalAmountAt(property, "key_money");
    const std::int64_t premium = optionalAmountAt(property, "premium");
    const std::int64_t renewal = optionalAmountAt(property, "renewal");
    const std::int64_t otherIncome = optionalAmountAt(property, "other_income");
    const std::int64_t deposit = optionalAmountAt(property, "deposit_balance");
    // The three one-off receipts are merged into one figure, because the ledger comparison and the
    // result know them only as a sum.
    const std::int64_t keyPremiumRenewal = keyMoney + premium + renewal;

    // The shared totals are touched only after this property's fields have been read and checked.
    totals.rent = addMoney(totals.rent, annualRent);
    totals.keyPremiumRenewal = addMoney(totals.keyPremiumRenewal, keyPremiumRenewal);
    totals.otherIncome = addMoney(totals.otherIncome, otherIncome);
    totals.deposits = addMoney(totals.deposits, deposit);

    // The input is const, so the derived fields go onto a copy, which keeps the taxpayer's own
    // fields beside them for the result.
    Json enriched = property;
    enriched["annual_rent"] = annualRent;
    enriched["months_total"] = months;
    enriched["key_premium_renewal"] = keyPremiumRenewal;
    return enriched;
}

// Compares the ledger's sums with those of the property register. It must run after the last
// property has been added, or the totals would still be partial. A null ledger_totals skips the
// comparison.
void checkLedgerTotals(const Json& section, const PropertyTotals& totals) {
    const Json& ledger = valueAt(section, "ledger_totals");
    if (ledger.is_null()) return;
    const Json ledgerTotals = record(ledger);
    // The ledger calls the third sum "other", while the properties and the result call it
    // "other_income".
    const std::pair<const char*, std::int64_t> expected[] = {
        {"rent", totals.rent}, {"key_premium_renewal", totals.keyPremiumRenewal}, {"other", totals.otherIncome}};
    for (const auto& [key, total] : expected) {
        // The match must be exact, with no tolerance for rounding. The keys are tried in table
        // order, so a rent mismatch is reported before the others.
        require(amountAt(ledgerTotals, key) == total, C::rentalLedgerMismatch,
                rentalField(std::string("ledger_totals.") + key),
                "Os aluguéis do cadastro não conferem com os lançamentos do livro (賃貸料/礼金・権利金・更新料/その他). "
                "Ajuste o cadastro ou os lançamentos.");
    }
}

} // namespace

Json rentalIncome2026(const Json& section) {
    const std::optional<std::int64_t> year = core::intAt(section, "year");
    require(year && *year == 2026, C::rentalYear, rentalField("year"), "Locação: exercício 2026 obrigatório.");
    const bool confirmed = flagAt(section, "documents_confirmed") && flagAt(section, "not_in_business_income");
    // Both confirmations must be set and the list of family workers must be empty. The path is
    // chosen in the same order, so family_workers is named only when both flags are set and the
    // list is the cause.
    require(confirmed && rowsAt(section, "family_workers").empty(), C::rentalUnconfirmed,
            rentalField(!flagAt(section, "documents_confirmed")       ? "documents_confirmed"
                        : !flagAt(section, "not_in_business_income") ? "not_in_business_income"
                                                                      : "family_workers"),
            "Confirme os comprovantes da locação e a separação da receita/despesa do negócio. Familiar "
            "colaborador na locação não está implementado.");

    const Json properties = records(core::find(section, "properties"));
    require(!properties.empty(), C::rentalNoProperty, rentalField("properties"), "Cadastre ao menos um imóvel locado.");
    std::set<std::string> propertyIds;
    PropertyTotals totals;
    Json propertyRows = Json::array();
    for (std::size_t index = 0; index < properties.size(); ++index) {
        // Rows are pushed in input order, so a row's position in the result equals the index used
        // in its error paths.
        propertyRows.push_back(checkedProperty(properties[index], index, propertyIds, totals));
    }
    checkLedgerTotals(section, totals);

    const Json expenses = record(core::find(section, "expenses"));

    // Asset ids have a set of their own, so an asset may carry the same id as a property without
    // counting as a repeat.
    std::set<std::string> assetIds;
    std::int64_t depreciation = 0;
    std::int64_t depreciationNormal = 0;
    std::int64_t depreciationSpecial = 0;
    std::int64_t depreciationBook = 0;
    const Json depreciationRows = rowsAt(section, "depreciation_rows");
    for (std::size_t index = 0; index < depreciationRows.size(); ++index) {
        const Json& row = depreciationRows[index];
        const auto at = [index](std::string_view key) { return rentalField("depreciation_rows", index, key); };
        // Three conditions share one refusal. The path tests the name first, then the land flag,
        // and names the id only when neither of those explains the failure.
        require(claimTextId(row, assetIds) && nonBlankTextAt(row, "name") && !flagAt(row, "land"),
                C::rentalDepreciationAsset, at(!nonBlankTextAt(row, "name") ? "name" : flagAt(row, "land") ? "land" : "id"),
                "Bem de locação duplicado ou terreno informado como depreciável.");
        constexpr const char* incoherent = "Depreciação da locação incoerente com o cadastro do bem.";
        const std::int64_t normal = amountAt(row, "normal", at("normal"));
        // Unlike amountAt in the neighbouring lines, this call takes no path, so readingField is
        // given the path for the field.
        const std::int64_t special = readingField(at("special"), [&] { return optionalAmountAt(row, "special"); });
        const std::int64_t deductible = amountAt(row, "deductible", at("deductible"));
        // The deductible part may be lower than the year's depreciation but not higher: with
        // normal 100 and special 30, a deductible of 120 passes and 131 is refused.
        require(deductible <= normal + special, C::rentalDepreciationIncoherent, at("deductible"), incoherent);
        const std::int64_t closingBook = amountAt(row, "closing_book", at("closing_book"));
        // An asset's closing book value cannot exceed its cost; equality is allowed.
        require(closingBook <= amountAt(row, "cost", at("cost")), C::rentalDepreciationIncoherent, at("closing_book"),
                incoherent);
        depreciation = addMoney(depreciation, deductible);
        depreciationNormal = addMoney(depreciationNormal, normal);
        depreciationSpecial = addMoney(depreciationSpecial, special);
        depreciationBook = addMoney(depreciationBook, closingBook);
    }

    // Two sums are kept: the deductible interest, which must match the expense entry, and the land
    // part within it, which later limits the loss.
    std::int64_t landInterest = 0;
    std::int64_t detailedInterest = 0;
    const Json interestRows = rowsAt(section, "interest_rows");
    for (std::size_t index = 0; index < interestRows.size(); ++index) {
        const Json& row = interestRows[index];
        const auto at = [index](std::string_view key) { return rentalField("interest_rows", index, key); };
        require(nonBlankTextAt(row, "payee_name") && nonBlankTextAt(row, "payee_address"), C::rentalInterestPayee,
                at(firstBlank(row, {"payee_name", "payee_address"})), "Identifique o credor dos juros.");
        const std::int64_t deductible = amountAt(row, "deductible", at("deductible"));
        const std::int64_t landPortion = amountAt(row, "land_portion", at("land_portion"));
        const std::int64_t interest = amountAt(row, "interest", at("interest"));
        // Together the two tests keep land portion <= deductible <= interest. Interest 100,
        // deductible 80 and land 30 pass; with land 90 the path names land_portion, and with
        // deductible 110 it names deductible.
        require(deductible <= interest && landPortion <= deductible, C::rentalInterestPortion,
                at(deductible <= interest ? "land_portion" : "deductible"),
                "Juros: parcela dedutível ou de terreno superior aos juros pagos.");
        landInterest = addMoney(landInterest, landPortion);
        detailedInterest = addMoney(detailedInterest, deductible);
    }
    // The entry is compared with the deductible amounts, not with the interest paid. Without rows
    // the sum is 0, so a positive interest expense is refused.
    require(optionalAmountAt(expenses, "interest") == detailedInterest, C::rentalInterestTotal,
            rentalField("expenses.interest"),
            "Os juros detalhados por credor devem somar o total de juros (借入金利子).");

    const std::int64_t taxes = optionalAmountAt(expenses, "taxes");
    const std::int64_t insurance = optionalAmountAt(expenses, "insurance");
    const std::int64_t repairs = optionalAmountAt(expenses, "repairs");
    const std::int64_t custom = optionalAmountAt(expenses, "custom");
    const std::int64_t misc = optionalAmountAt(expenses, "misc");
    // A name is needed only when there is an amount to label. The blank test runs before the name
    // is dereferenced, and the limit counts UTF-16 units, so a character outside the basic plane
    // counts as two.
    if (custom > 0) {
        const std::optional<std::string> name = textAt(expenses, "custom_name");
        require(nonBlankTextAt(expenses, "custom_name") && core::utf16Length(*name) <= 10, C::rentalCustomExpenseName,
                rentalField("expenses.custom_name"),
                "Informe o nome do item adicional (até 10 caracteres).");
    }
    const std::int64_t wages = optionalAmountAt(expenses, "wages");
    const std::int64_t badDebts = optionalAmountAt(expenses, "bad_debts");
    const std::int64_t landRent = optionalAmountAt(expenses, "land_rent");
    const std::int64_t interest = optionalAmountAt(expenses, "interest");

    // Depreciation in the total comes from the rows above, not from an expenses entry. The five
    // smaller items are summed first because the result also reports them as other_expenses.
    const std::int64_t otherExpenses = addMoney(addMoney(addMoney(addMoney(taxes, insurance), repairs), custom), misc);
    const std::int64_t totalExpenses = addMoney(
        addMoney(addMoney(addMoney(addMoney(wages, depreciation), badDebts), landRent), interest), otherExpenses);
    const std::int64_t revenue = addMoney(addMoney(totals.rent, totals.keyPremiumRenewal), totals.otherIncome);
    const std::int64_t income = subMoney(revenue, totalExpenses);

    // Only a loss is refused for a building used abroad; an income of zero or more passes with the
    // flag set.
    require(income >= 0 || !flagAt(section, "foreign_used_building"), C::rentalForeignBuildingLoss,
            rentalField("foreign_used_building"),
            "Prejuízo com imóvel usado no exterior (措法41-4-3): restrição específica ainda não implementada.");
    // Of a loss, the part up to the interest on borrowings for land is not
    // set against other income.
    const std::int64_t incomeForOffset = income >= 0 ? income : std::min<std::int64_t>(0, income + landInterest);

    // For a loss of 500 with land interest of 200, income_for_offset is -300 and
    // non_offsettable_loss is 200. With land interest of 700 the offset stops at 0 and the whole
    // 500 is non-offsettable. For a positive income both figures of income agree and the
    // difference is 0.
    return Json{{"rent", totals.rent},
                {"key_premium_renewal", totals.keyPremiumRenewal},
                {"other_income", totals.otherIncome},
                {"revenue", revenue},
                {"deposits", totals.deposits},
                {"wages", wages},
                {"depreciation", depreciation},
                {"depreciation_normal", depreciationNormal},
                {"depreciation_special", depreciationSpecial},
                {"depreciation_book", depreciationBook},
                {"bad_debts", badDebts},
                {"land_rent", landRent},
                {"interest", interest},
                {"taxes", taxes},
                {"insurance", insurance},
                {"repairs", repairs},
                {"custom", custom},
                {"misc", misc},
                {"other_expenses", otherExpenses},
                {"expenses", totalExpenses},
                {"income", income},
                {"land_interest", landInterest},
                {"income_for_offset", incomeForOffset},
                {"non_offsettable_loss", incomeForOffset - income},
                {"properties", std::move(propertyRows)},
                {"depreciation_rows", depreciationRows},
                {"interest_rows", interestRows},
                {"export_ready", false}};
}

} // namespace etax
