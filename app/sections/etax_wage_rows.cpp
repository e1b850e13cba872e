/*
 * Checks the yearly wage rows of employees field by field for the dialog, and passes the finished
 * list to the engine's own reader before it is saved. Typed text and stored rows share one set of
 * rules: wageRowInvalid turns each stored number back into text and asks the functions that supply
 * the messages under the fields. wagesToSave does not repeat those field checks and relies on the
 * engine to refuse.
 */
#include "app/sections/etax_wage_rows.h"

#include <charconv>

#include "app/i18n/app_language.h"
#include "core/errors.h"
#include "core/text.h"
#include "core/yen.h"
#include "etax_lab/employee_wages_2026.h"
#include "etax_lab/fiscal_names.h"
#include "etax_lab/koa110_adapter.h"

namespace app {

using core::Json;

// Accepts "-5" so that the caller can decide on the sign; "-", "+5" and "1,000" give none. The
// digit check comes before the parse, which then can fail only by overflowing 64 bits.
std::optional<std::int64_t> wageWholeNumber(const std::optional<std::string>& text) {
    const std::string trimmed = core::trim(text.value_or(""));
    std::string_view digits = trimmed;
    if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
    if (digits.empty() || !core::isAsciiDigits(digits)) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    if (ec != std::errc() || end != trimmed.data() + trimmed.size()) return std::nullopt;
    // Beyond what a money field of the return holds.
    if (value < -etax::maxXmlMoney || value > etax::maxXmlMoney) return std::nullopt;
    return value;
}

const std::vector<WageNumberField>& wageNumberFields() {
    static const std::vector<WageNumberField> fields{
        {"age", {"Idade", "年齢"}},
        {"months", {"Meses trabalhados em 2026 (1 a 12)", "従事月数（1～12）"}},
        {"salary", {"Salário pago no ano (¥)", "給料賃金（円）"}},
        {"bonus", {"Bônus pago no ano (¥; nenhum: 0)", "賞与（円。なしは0）"}},
        {"withholding", {"Imposto de renda retido (¥; nenhum: 0)", "源泉徴収税額（円。なしは0）"}},
    };
    return fields;
}

std::optional<std::string> wageNameProblem(const std::optional<std::string>& text) {
    const std::string trimmed = core::trim(text.value_or(""));
    if (trimmed.empty()) return tr("Preencha este campo");
    // The validator is called for its exception alone, so the dialog follows the engine's rule on
    // characters instead of keeping a list of its own.
    try {
        etax::validateFiscalName(Json(trimmed));
    } catch (const core::FormatException&) {
        return tr("Há caractere não aceito pelo formulário fiscal");
    }
    return std::nullopt;
}

std::optional<std::string> wageNumberProblem(std::string_view key, const std::optional<std::string>& text,
                                             const Json& row) {
    const std::optional<std::int64_t> value = wageWholeNumber(text);
    if (!value || *value < 0) {
        return tr("Informe um número inteiro; nenhum: 0");
    }
    if (key == "age" && (*value < 1 || *value > 999)) return tr("Confira a idade");
    if (key == "months" && (*value < 1 || *value > 12)) {
        return tr("De 1 a 12 meses");
    }
    // With a salary of 2000000 and a bonus of 500000, 2500000 withheld passes and 2500001 is
    // refused. The limit is skipped while either amount is unreadable or their sum overflows, as
    // there is nothing to compare with.
    if (key == "withholding") {
        const std::optional<std::int64_t> salary = core::asInt64(core::valueAt(row, "salary"));
        const std::optional<std::int64_t> bonus = core::asInt64(core::valueAt(row, "bonus"));
        if (salary && bonus) {
            const std::optional<core::Yen> paid = core::Yen(*salary).plus(core::Yen(*bonus));
            if (paid && *value > paid->value()) {
                return tr("O imposto retido não pode passar do valor pago");
            }
        }
    }
    return std::nullopt;
}

// A fraction or a boolean gives none, which wageNumberProblem then reports as not being a whole
// number.
std::optional<std::string> wageValueText(const Json& row, std::string_view key) {
    const Json& value = core::valueAt(row, key);
    if (value.is_number_integer()) return value.dump();
    if (value.is_string()) return value.get<std::string>();
    return std::nullopt;
}

bool wageRowInvalid(const Json& row) {
    const Json& name = core::valueAt(row, "name");
    if (wageNameProblem(name.is_string() ? std::optional(name.get<std::string>()) : std::nullopt)) return true;
    for (const WageNumberField& field : wageNumberFields()) {
        if (wageNumberProblem(field.key, wageValueText(row, field.key), row)) return true;
    }
    return false;
}

std::int64_t wageRowsTotal(const std::vector<Json>& rows) {
    core::Yen total;
    for (const Json& row : rows) {
        total += core::Yen(core::intAt(row, "salary").value_or(0));
        total += core::Yen(core::intAt(row, "bonus").value_or(0));
    }
    return total.value();
}

bool wagesNotFamilyAtOpening(const std::vector<Json>& rows) {
    // Needed because the loop below would find nothing to object to in an empty list and report it
    // as confirmed.
    if (rows.empty()) return false;
    for (const Json& row : rows) {
        if (core::boolAt(row, "not_family_confirmed") != true) return false;
    }
    return true;
}

std::vector<Json> wagesToSave(const std::vector<Json>& rows) {
    Json list = Json::array();
    // Each row is taken by value, so the caller's rows keep their old flag even if the engine
    // refuses the list.
    for (Json row : rows) {
        row["not_family_confirmed"] = true;
        list.push_back(std::move(row));
    }
    // The parsed rows are discarded; the call is there to throw before anything is returned.
    etax::employeeWageRows(Json{{"wage_rows", list}});
    return std::vector<Json>(list.begin(), list.end());
}

} // namespace app
