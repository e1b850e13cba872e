/*
 * Turns one pension row into the year's taxable and exempt amounts, deductible premiums and
 * income. The entry function reads the row into a Contract, returns early when the right was
 * settled before the pension began, and otherwise passes the Contract to one of two calculations.
 * One accepts the insurer's certified split; the other rebuilds the calculation basis from term,
 * guarantee and life years, gets a unit from annuityUnit and prices each payment with it. Both
 * hand back a Calculation, to which the entry function adds the bonus before it splits the gross
 * amount. Checks run through require along the way, and the result object is filled last.
 */
#include "etax_lab/inherited_annuity_2026.h"

#include <optional>
#include <set>
#include <string>

#include "core/civil_time.h"
#include "etax_lab/annuity_life_table.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/calculator_readers.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/koa110_adapter.h"

namespace etax {

namespace {

using core::CivilDate;
using core::Int128;
using core::Json;

constexpr const char* dateMessage = "Data da pensão inválida.";

CivilDate pensionDate(const Json& row, std::string_view key) {
    return requireExactDate(core::find(row, key), dateMessage);
}

// Bounds are inclusive, and an absent value is refused like one out of range. The callers pass
// 1800 months, which is the 150 years that annuityUnit accepts at most.
std::int64_t integerUpTo(const Json& row, std::string_view key, const std::string& label, std::int64_t maximum) {
    const std::optional<std::int64_t> value = core::intAt(row, key);
    require(value && *value >= 1 && *value <= maximum, "Confira " + label + ".");
    return *value;
}

// Multiplies before dividing, in 128 bits, and drops the fraction: 1000 a year over 7 months gives
// 583.
Int128 productRatio(std::int64_t amount, std::int64_t months) { return static_cast<Int128>(amount) * months / 12; }

// Rounds a started year up, so 25 months count as 3 years; 0 months, used for kinds without a term
// or guarantee, stay 0.
std::int64_t ceilTwelfths(std::int64_t months) { return (months + 11) / 12; }

int yearOf(const CivilDate& date) { return static_cast<int>(date.year()); }

// Whole years from `from` to `to`.
std::int64_t wholeYearsBetween(const CivilDate& from, const CivilDate& to) {
    // Month and day are compared as a pair, so the anniversary itself already completes the year:
    // from 2020-06-15, 2026-06-14 gives 5 and 2026-06-15 gives 6. A start on 29 February completes
    // its year on 1 March in common years.
    const bool beforeAnniversary = std::pair(unsigned(to.month()), unsigned(to.day())) <
                                   std::pair(unsigned(from.month()), unsigned(from.day()));
    return yearOf(to) - yearOf(from) - (beforeAnniversary ? 1 : 0);
}

// The same day of the month `months` later; a day past the end of that
// month rolls over into the next one.
CivilDate termEnd(const CivilDate& start, std::int64_t months) {
    // Months are numbered from year 0 with January as 0, so one division and one remainder give
    // year and month back.
    const std::int64_t monthIndex =
        std::int64_t{yearOf(start)} * 12 + (std::int64_t{unsigned(start.month())} - 1) + months;
    const CivilDate first{std::chrono::year(static_cast<int>(monthIndex / 12)),
                          std::chrono::month(static_cast<unsigned>(monthIndex % 12 + 1)), std::chrono::day(1)};
    // Adding days to the first of the month produces the rollover: 2026-01-31 plus one month
    // starts from 2026-02-01, adds 30 days and gives 2026-03-03.
    return core::addDays(first, unsigned(start.day()) - 1);
}

// An instalment of the year: its "due_year" is absent, null or the integer 2026.
bool dueThisYear(const Json& payment) {
    const Json& dueYear = valueAt(payment, "due_year");
    // A due year that yields no integer compares unequal to 2026, so the payment counts as arrears
    // and readArrears refuses it.
    return dueYear.is_null() || core::asInt64(dueYear) == std::optional<std::int64_t>(2026);
}

bool isKind(const std::string& kind, std::initializer_list<std::string_view> kinds) {
    for (std::string_view candidate : kinds) {
        if (kind == candidate) return true;
    }
    return false;
}

// What either calculation hands back. The insurer's path leaves years, ages, arrears and payments
// at their defaults and unit empty, which the result shows as null unit fields.
struct Calculation {
    std::int64_t taxable = 0;     // of the annuity payments, bonus apart
    std::int64_t premiums = 0;
    std::int64_t total = 0;
    std::int64_t years = 0;
    std::int64_t initialAge = 0;
    std::int64_t lifeYears = 0;
    std::int64_t arrears = 0;
    std::optional<AnnuityUnit> unit;
    Json payments = Json::array();
};

// The checked terms of the row, filled step by step by inheritedAnnuity2026 before a calculation
// reads them. The valuation stays 0 under the old law, and premiumHundredths is a whole percentage
// from 0 to 100.
struct Contract {
    bool oldLaw = false;
    std::string kind;
    std::int64_t total = 0;
    std::int64_t valuation = 0;
    std::int64_t premiumHundredths = 0;
    std::int64_t gross = 0;
    std::int64_t bonus = 0;
    CivilDate start;
};

// Takes the taxable part from the certificate instead of deriving it. The premiums are left at 0
// here; the caller reads the certified figure afterwards.
Calculation byInsurerCertificate(const Json& row, const Contract& contract) {
    require(flagAt(row, "insurer_tax_split_confirmed"),
            "Confirme a separação tributável e isenta no demonstrativo da seguradora.");
    Calculation calculation;
    calculation.taxable = amountAt(row, "certified_taxable_payment");
    // A pension that starts in 2026 is in its first year, where only the bonus may be taxed, so
    // the certified part, which excludes the bonus, has to be 0.
    require(yearOf(contract.start) != 2026 || calculation.taxable == 0,
            "No primeiro ano a pensão herdada é isenta, exceto bonificações posteriores ao início. Confira a "
            "parcela certificada.");
    calculation.total = contract.total;
    return calculation;
}

// The basis of a guaranteed annuity valued under the old rules: of the life
// basis and the guarantee basis, the one that leaves the larger exempt part
// (the guarantee basis on a tie).
std::pair<std::int64_t, std::int64_t> oldGuaranteeBasis(std::int64_t lifeYears, std::int64_t annual,
                                                         std::int64_t guaranteeMonths) {
    const std::int64_t guaranteeYears = ceilTwelfths(guaranteeMonths);
    const std::int64_t lifeTotal = computedMoney(static_cast<Int128>(lifeYears) * annual);
    const std::int64_t guaranteeTotal = computedMoney(productRatio(annual, guaranteeMonths));
    // The valuation argument is 0 because annuityUnit does not read it under the old law.
    const AnnuityUnit lifeUnit = annuityUnit(true, lifeTotal, 0, lifeYears);
    const AnnuityUnit guaranteeUnit = annuityUnit(true, guaranteeTotal, 0, guaranteeYears);
    // The two remainders are fractions with different denominators, so each is multiplied by the
    // other's denominator before comparing; nothing is rounded. Example: 10 life years at 100 a
    // year leave 600 of 1000 exempt, a 60-month guarantee leaves 350 of 500, so the life basis of
    // 1000 over 10 years is chosen.
    const Int128 lifeExempt = annuityExemptRemainder(lifeUnit, lifeYears, lifeTotal) * guaranteeUnit.denominator;
    const Int128 guaranteeExempt =
        annuityExemptRemainder(guaranteeUnit, guaranteeYears, guaranteeTotal) * lifeUnit.denominator;
    if (lifeExempt > guaranteeExempt) return {lifeTotal, lifeYears};
    return {guaranteeTotal, guaranteeYears};
}

// Sums the payments that dueThisYear rejects. They are reported on their own and take no part in
// the unit calculation or in the match against the gross amount.
void readArrears(const Json& row, const Contract& contract, Calculation& calculation) {
    for (const Json& payment : records(core::find(row, "payments"))) {
        if (dueThisYear(payment)) continue;
        const std::optional<std::int64_t> year = core::asInt64(valueAt(payment, "due_year"));
        // Also catches what merely failed to be 2026: a missing integer, a later year, or a year
        // before the pension began.
        require(year && *year <= 2025 && *year >= yearOf(contract.start),
                "Ano de vencimento da parcela atrasada inválido.");
        require(flagAt(row, "prior_year_arrears_confirmed"),
                "Confirme, pelo demonstrativo da seguradora, o ano de vencimento das parcelas atrasadas; elas "
                "pertencem à declaração daquele ano.");
        calculation.arrears = addMoney(calculation.arrears, amountAt(payment, "amount"));
    }
}

// Works in three stages: fix the basis (total and years) for the kind of annuity, derive the unit
// from it, then apply the unit to each payment of the year. Totals are reconciled with the
// contract and with the gross amount on the way, so a changed rule in one stage can surface as a
// mismatch in another.
Calculation byContract(const Json& row, const Contract& contract) {
    const std::string& kind = contract.kind;
    const bool hasTerm = isKind(kind, {"fixed", "temporary", "guaranteed_temporary"});
    const bool hasGuarantee = isKind(kind, {"guaranteed_life", "guaranteed_temporary"});
    const std::int64_t termMonths = hasTerm ? integerUpTo(row, "term_months", "meses contratuais", 1800) : 0;
    const std::int64_t guaranteeMonths =
        hasGuarantee ? integerUpTo(row, "guarantee_months", "meses garantidos", 1800) : 0;
    require(kind != "guaranteed_temporary" || guaranteeMonths <= termMonths,
            "A garantia não pode superar o prazo da pensão temporária.");

    Calculation calculation;
    // A fixed term does not depend on anyone's life, so birth, sex and the annual amount are not
    // read for it.
    if (kind != "fixed") {
        const CivilDate birth = pensionDate(row, "birth_at_contract");
        require(birth <= contract.start && textIsOneOf(row, "sex_at_contract", {"male", "female"}),
                "Confira o nascimento e o sexo usados na tabela legal na data inicial.");
        calculation.initialAge = wholeYearsBetween(birth, contract.start);
        calculation.lifeYears =
            annuityLifeYears(calculation.initialAge, textIsOneOf(row, "sex_at_contract", {"female"}));
    }
    const std::int64_t annual = kind == "fixed" ? 0 : amountAt(row, "annual_contract_amount");

    const std::int64_t life = calculation.lifeYears;
    const std::int64_t termYears = ceilTwelfths(termMonths);
    const std::int64_t guaranteeYears = ceilTwelfths(guaranteeMonths);
    const Int128 lifeTotal = static_cast<Int128>(life) * annual;
    Int128 total = 0;
    std::int64_t years = 0;
    if (kind == "fixed") {
        // Taken straight from the contract, so the equality check below holds by itself for this
        // kind.
        total = contract.total;
        years = termYears;
    } else if (kind == "life") {
        total = lifeTotal;
        years = life;
    } else if ((kind == "temporary" || kind == "guaranteed_temporary") && termYears <= life) {
        // The term ends within the life expectancy, so the term decides. Example: 126 months at
        // 1,000,000 a year give 10,500,000 over 11 years, the part year counting whole.
        total = productRatio(annual, termMonths);
        years = termYears;
    } else if (kind == "temporary") {
        total = lifeTotal;
        years = life;
    } else if (contract.oldLaw) {
        // Reached by guaranteed_life, and by guaranteed_temporary when its term outlasts the life
        // years; from here on both are treated alike.
        std::tie(total, years) = oldGuaranteeBasis(life, annual, guaranteeMonths);
    } else if (guaranteeYears <= life) {
        total = lifeTotal;
        years = life;
    } else {
        // Under the new law a guarantee longer than the life years replaces them as the basis.
        total = productRatio(annual, guaranteeMonths);
        years = guaranteeYears;
    }
    require(total > 0, "Total contratual de cálculo deve ser positivo.");
    // The match is exact to the yen, after productRatio has dropped any fraction; the declared
    // total has to be truncated the same way.
    require(total == contract.total, "O total previsto no comprovante diverge do prazo e do valor anual contratual.");
    calculation.total = contract.total;
    calculation.years = years;
    const AnnuityUnit unit = annuityUnit(contract.oldLaw, contract.total, contract.valuation, years);
    calculation.unit = unit;

    readArrears(row, contract, calculation);

    const Json payments = annuityPayments2026(row);
    // A row that holds nothing but arrears stops here too.
    require(!payments.empty(), "Informe os pagamentos efetivos e os meses correspondentes.");
    Int128 yearNumerator = 0;
    Int128 eligibleNumerator = 0;
    std::int64_t amountSum = 0;
    std::int64_t monthsSum = 0;
    std::set<std::string> dates;
    for (const Json& payment : payments) {
        const CivilDate paid = pensionDate(payment, "date");
        const std::optional<std::int64_t> months = core::intAt(payment, "months");
        require(months && *months >= 1 && *months <= 12, "Confira meses do pagamento.");
        const std::int64_t amount = amountAt(payment, "amount");
        // The date has to lie in 2026 and not before the start, which keeps the elapsed years from
        // going negative. The set insertion doubles as the test for a repeated date.
        require(yearOf(paid) == 2026 && paid >= contract.start && dates.insert(*textAt(payment, "date")).second,
                "Data de pagamento inválida ou repetida. Some parcelas pagas na mesma data.");
        // Counted up to the payment day, so the unit can step up within the year: with a start on
        // 2020-07-01, a payment on 2026-06-30 has 5 elapsed years and one on 2026-07-01 has 6.
        const std::int64_t elapsed = wholeYearsBetween(contract.start, paid);
        // For a basis of one year annuityUnit returns a zero unit, which fits the untaxed first
        // year but gives no amount for later ones.
        require(years != 1 || elapsed == 0,
                "Pensão com expectativa legal de um ano já ultrapassada: a regra oficial não define a unidade. "
                "Escolha o cálculo pelo demonstrativo da seguradora e informe a parcela tributável e os prêmios "
                "certificados.");
        if (hasTerm) {
            // The end is exclusive: 72 months from 2020-04-01 end on 2026-04-01, and 2026-03-31 is
            // the last day accepted.
            require(paid < termEnd(contract.start, termMonths), "Pagamento posterior ao encerramento do prazo contratual.");
        }
        const Int128 numerator = unit.paymentNumerator(elapsed, *months, amount);
        // Payments after the calculation years are still taxed, but bring no further premium
        // deduction.
        const bool eligible = elapsed < years;
        yearNumerator += numerator;
        if (eligible) eligibleNumerator += numerator;
        Json out = payment;
        out["elapsed"] = elapsed;
        // Written as text because the numerator is a 128-bit integer.
        out["taxable_numerator"] = core::toDecimalString(numerator);
        out["denominator"] = 12;
        out["premiums_eligible"] = eligible;
        calculation.payments.push_back(std::move(out));
        amountSum = addMoney(amountSum, amount);
        monthsSum += *months;
    }
    // Only payments due this year are summed, so the gross amount must leave out the arrears.
    require(addMoney(contract.bonus, amountSum) == contract.gross,
            "Os pagamentos e bonificações não conferem com o valor bruto recebido.");
    require(monthsSum <= 12,
            "Os meses dos pagamentos ultrapassam o exercício. Confira pagamentos repetidos; parcelas vencidas em anos "
            "anteriores devem ter o ano de vencimento informado.");
    // Rounded down once for the whole year, not per payment: numerators of 18 and 18 give 36 / 12
    // = 3, whereas rounding each would give 2.
    calculation.taxable = static_cast<std::int64_t>(yearNumerator / 12);
    const Int128 eligible = eligibleNumerator / 12;
    // The premium share rounds up, in favour of the deduction: 1001 eligible yen at 34 percent are
    // 340.34 and become 341.
    calculation.premiums = static_cast<std::int64_t>((eligible * contract.premiumHundredths + 99) / 100);
    return calculation;
}

} // namespace

// Uses the same test as readArrears with the opposite outcome, so a payment lands in exactly one
// of the two groups.
Json annuityPayments2026(const Json& row) {
    Json payments = Json::array();
    for (const Json& payment : records(core::find(row, "payments"))) {
        if (dueThisYear(payment)) payments.push_back(payment);
    }
    return payments;
}

Json inheritedAnnuity2026(const Json& row) {
    require(flagAt(row, "inherited_right_confirmed") && flagAt(row, "certificate_confirmed"),
            "Confirme o direito herdado e o comprovante da seguradora.");
    Contract contract;
    contract.gross = amountAt(row, "gross");
    contract.bonus = optionalAmountAt(row, "policy_bonus");
    require(contract.bonus <= contract.gross, "Bonificação superior ao pagamento da pensão.");
    contract.start = pensionDate(row, "start_date");

    // Handled before the check on the start date, since a settled pension may begin after 2026.
    // The whole gross amount is exempt, and the result carries fewer keys than the normal one: no
    // unit, contract or law fields.
    if (flagAt(row, "settlement_before_start")) {
        const CivilDate settlement = pensionDate(row, "settlement_date");
        constexpr const char* settlementMessage =
            "Confirme a substituição integral antes do início da pensão e a ausência de retenção.";
        require(yearOf(settlement) == 2026 && settlement < contract.start && flagAt(row, "full_settlement_confirmed"),
                settlementMessage);
        require(amountAt(row, "tax") == 0, settlementMessage);
        return Json{{"taxable_payment", 0}, {"exempt_payment", contract.gross}, {"attributable_premiums", 0},
                    {"income", 0},          {"before_start_settlement", true},  {"payments", Json::array()}};
    }

    require(contract.start <= CivilDate{std::chrono::year(2026), std::chrono::December, std::chrono::day(31)},
            "A pensão ainda não começou no exercício.");
    require(textIsOneOf(row, "inheritance_law", {"old", "new"}), "Regime sucessório da pensão desconhecido.");
    contract.oldLaw = textIsOneOf(row, "inheritance_law", {"old"});
    require(textIsOneOf(row, "annuity_kind", {"fixed", "life", "temporary", "guaranteed_life", "guaranteed_temporary"}),
            "Selecione a modalidade contratual da pensão.");
    contract.kind = *textAt(row, "annuity_kind");

    contract.total = amountAt(row, "contract_total");
    const std::int64_t premiums = amountAt(row, "contract_premiums_total");
    const std::int64_t paymentTotal = amountAt(row, "premium_payment_total");
    // A payment total of at least 1 keeps the division below valid, and premiums no larger than it
    // keep the percentage at 100 or less.
    require(contract.total >= 1 && paymentTotal >= 1 && premiums <= paymentTotal &&
                flagAt(row, "premium_allocation_confirmed"),
            "Confira o total original, inclusive pagamentos ao falecido, e os prêmios atribuídos ao contrato, "
            "líquidos de restituições.");
    if (!contract.oldLaw) {
        contract.valuation = amountAt(row, "inheritance_valuation");
        require(contract.valuation <= contract.total, "Avaliação sucessória superior ao total dos pagamentos.");
    }
    // Rounds up to a whole percent: premiums of 1 against payments of 3 give (100 + 2) / 3 = 34.
    contract.premiumHundredths =
        static_cast<std::int64_t>((static_cast<Int128>(premiums) * 100 + paymentTotal - 1) / paymentTotal);

    const bool byInsurer = textIsOneOf(row, "inherited_calculation", {"insurer_certificate"});
    if (!byInsurer) {
        require(textIsOneOf(row, "inherited_calculation", {"contract"}) && flagAt(row, "contract_terms_confirmed"),
                "Confirme os termos contratuais usados no cálculo.");
    }
    Calculation calculation = byInsurer ? byInsurerCertificate(row, contract) : byContract(row, contract);

    // The bonus is taxed in full on top of the calculated part. Example: gross 1000, bonus 100,
    // calculated 300 and premiums 120 give 400 taxable, 600 exempt and an income of 280.
    const std::int64_t taxablePayment = contract.bonus + calculation.taxable;
    require(taxablePayment <= contract.gross, "Parcela tributável e bonificação superiores ao pagamento efetivo.");
    if (byInsurer) calculation.premiums = amountAt(row, "certified_attributable_premiums");
    // Compared without the bonus, so premiums cannot be set against it. For the insurer's path
    // this has to follow the line that reads the certified premiums.
    require(calculation.premiums <= calculation.taxable,
            "Prêmios dedutíveis superiores à parcela tributável da pensão, sem a bonificação.");

    Json result = Json::object();
    // The key appears only when there are arrears; readers must expect it to be absent.
    if (calculation.arrears > 0) result["prior_year_arrears"] = calculation.arrears;
    result["taxable_payment"] = taxablePayment;
    result["exempt_payment"] = contract.gross - taxablePayment;
    result["attributable_premiums"] = calculation.premiums;
    result["income"] = std::max<std::int64_t>(taxablePayment - calculation.premiums, 0);
    result["contract_total"] = contract.total;
    result["calculation_total"] = calculation.total;
    result["contract_premiums_total"] = premiums;
    result["premium_hundredths"] = contract.premiumHundredths;
    result["calculation_years"] = calculation.years;
    result["initial_age"] = calculation.initialAge;
    result["life_years"] = calculation.lifeYears;
    result["unit_numerator"] = calculation.unit ? Json(core::toDecimalString(calculation.unit->numerator)) : Json();
    result["unit_denominator"] = calculation.unit ? Json(core::toDecimalString(calculation.unit->denominator)) : Json();
    result["inheritance_law"] = *textAt(row, "inheritance_law");
    result["before_start_settlement"] = false;
    result["payments"] = std::move(calculation.payments);
    result["unit_limit"] = calculation.unit ? Json(calculation.unit->limit) : Json();
    result["minus_one"] = calculation.unit && calculation.unit->minusOne;
    return result;
}

} // namespace etax
