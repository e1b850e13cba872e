/*
 * Turns a declaration's projection and its draft JSON into the texts and figures a page shows:
 * metrics, year line, regime, checklist, confirmation and section summaries. The functions keep no
 * state and write nothing, so they can be called in any order; their wording follows the app's
 * language through tr(). They reach into the JSON through helpers that pass a missing member on as
 * null, and each function then picks its own fallback. Some judge the projection's input and
 * others the draft's "input", with one shared test for a salary return.
 */
#include "app/declaration/declaration_page_rules.h"

#include "app/i18n/formats.h"

#include <string_view>

#include "app/declaration/etax_ledger_adapter.h"
#include "app/declaration/etax_readiness.h"
#include "app/i18n/app_language.h"
#include "app/store/finance.h"
#include "core/text.h"

namespace app {

namespace {

// Null in gives null out, which lets lookups be nested without a check at each level. A member
// that holds JSON null still gives a pointer, so callers test the type as well. The pointer leads
// into the given document and lasts only as long as that stays unchanged.
const core::Json* member(const core::Json* map, std::string_view key) {
    if (!map || !map->is_object()) return nullptr;
    auto it = map->find(key);
    return it == map->end() ? nullptr : &*it;
}

const core::Json* inputOf(const core::Json& draft) {
    return member(&draft, "input");
}

// Null stands for "nothing calculated yet", which the callers show as a missing amount and not as
// zero.
const core::Json* taxValues(const EtaxLedgerProjection& projection) {
    if (!projection.result()) return nullptr;
    const core::Json* values = member(member(&*projection.result(), "tax"), "values");
    return values && values->is_object() ? values : nullptr;
}

// Only JSON integers count: 1200 is read, while 1200.0 and "1200" give none, so no amount is
// silently rounded.
std::optional<std::int64_t> wholeAt(const core::Json* values, std::string_view key) {
    const core::Json* value = member(values, key);
    if (!value || !value->is_number_integer()) return std::nullopt;
    return value->get<std::int64_t>();
}

// Missing values as a whole give none, but a missing key counts as 0: with salary_gross 3000000
// and no pension keys the sum is 3000000, and with none of the keys it is 0.
std::optional<std::int64_t> sumOf(const core::Json* values, std::initializer_list<std::string_view> keys) {
    if (!values) return std::nullopt;
    std::int64_t total = 0;
    for (auto key : keys) total += wholeAt(values, key).value_or(0);
    return total;
}

std::string trimmed(const core::Json* value) {
    if (!value || !value->is_string()) return {};
    // Every blank a user can type, the ideographic space of a Japanese keyboard included.
    return core::trim(value->get_ref<const std::string&>());
}

// An absent input or kind is not a salary, so a return not yet filled in is treated as a business
// one.
bool isSalaryInput(const core::Json* input) {
    const core::Json* kind = member(input, "declaration_kind");
    return kind && kind->is_string() && kind->get_ref<const std::string&>() == "salary";
}

// Follows input, "extra", "extensions2026" and then the key; a gap anywhere on the way gives null.
const core::Json* extension(const core::Json* input, std::string_view key) {
    return member(member(member(input, "extra"), "extensions2026"), key);
}

} // namespace

bool salaryDeclaration(const EtaxLedgerProjection& projection) {
    return isSalaryInput(projection.input() ? &*projection.input() : nullptr);
}

// Gives six rows in a fixed order, seven when part of an inherited pension is exempt. A row whose
// amount is unknown is still added, with no value, so the layout does not jump while figures are
// missing.
std::vector<PageMetric> declarationMetrics(const EtaxLedgerProjection& projection) {
    const core::Json* values = taxValues(projection);
    const bool salary = salaryDeclaration(projection);
    std::vector<PageMetric> metrics;
    if (salary) {
        metrics.push_back({tr("Salários e pensões — receita tributável"),
                           sumOf(values, {"salary_gross", "pension_gross", "private_pension_gross"}), MetricColor::green});
        metrics.push_back({tr("Imposto retido na fonte"), wholeAt(values, "withholding"),
                           MetricColor::white});
    } else {
        // Business totals come from the ledger's summary, not from the tax values, so they can
        // appear even when no tax has been calculated.
        metrics.push_back({tr("Receitas anuais"), projection.summary().value(DeclarationLine::revenueTotal),
                           MetricColor::green});
        metrics.push_back({tr("Despesas profissionais"),
                           projection.summary().value(DeclarationLine::expenseTotal), MetricColor::white});
    }
    metrics.push_back({tr("Deduções fiscais"), wholeAt(values, "total_deductions"), MetricColor::white});
    // Exactly one of the two rows appears: a refund of 12000 shows the refund, while a refund of 0
    // or none shows the tax payable, itself without a value when nothing was calculated.
    if (wholeAt(values, "refund").value_or(0) > 0) {
        metrics.push_back({tr("Restituição estimada"), wholeAt(values, "refund"), MetricColor::green});
    } else {
        metrics.push_back({tr("Imposto estimado"), wholeAt(values, "payable"), MetricColor::amber});
    }
    if (salary) {
        metrics.push_back({tr("Rendimento de salários e pensões"),
                           sumOf(values, {"salary_income", "pension_income", "private_pension_income"}),
                           MetricColor::green});
    } else {
        metrics.push_back({tr("Resultado anual da atividade"), wholeAt(values, "business_income"),
                           MetricColor::green});
    }
    // Shown only above zero, as the row would mean nothing to a declarant without such a pension.
    if (wholeAt(values, "inherited_pension_exempt").value_or(0) > 0)
        metrics.push_back({tr("Parcela isenta das pensões herdadas"),
                           wholeAt(values, "inherited_pension_exempt"), MetricColor::white});
    metrics.push_back({tr("Rendimento tributável"), wholeAt(values, "taxable_income"), MetricColor::white});
    return metrics;
}

// A missing amount keeps the row's own tone and is not taken for zero: none and 5 give own, 0
// gives zero, -1 gives negative.
AmountTone amountTone(const std::optional<std::int64_t>& amount) {
    if (!amount) return AmountTone::own;
    if (*amount < 0) return AmountTone::negative;
    return *amount == 0 ? AmountTone::zero : AmountTone::own;
}

std::string yearLine(const EtaxLedgerProjection& projection) {
    const int year = projection.year();
    // Reiwa 1 is 2019, so 2025 - 2018 = 7 and a blue return reads "2025 · Reiwa 7 · 青色申告" outside
    // Japanese. The kind keeps its Japanese name in both cases.
    const int reiwa = year - 2018;
    const std::string era = AppLanguage::isJapanese() ? "令和" + std::to_string(reiwa) + "年" : "Reiwa " + std::to_string(reiwa);
    const core::Json* input = projection.input() ? &*projection.input() : nullptr;
    std::string kind;
    if (salaryDeclaration(projection)) {
        kind = "給与・年金";
    } else {
        const core::Json* aoiro = extension(input, "aoiro");
        // The object test matters because a JSON null under the key would still give a pointer.
        kind = aoiro && aoiro->is_object() ? "青色申告" : "白色申告";
    }
    return std::to_string(year) + " · " + era + " · " + kind;
}

// One sign of business activity is enough. The rental and blue sections are asked first, so a
// salary return that holds either still shows the regime; the entries, the longest search, come
// last.
bool showRegime(const core::Json& draft, const EtaxLedgerProjection& projection) {
    const core::Json* input = inputOf(draft);
    if (extension(input, "rental") || extension(input, "aoiro")) return true;
    if (input && input->is_object() && !isSalaryInput(input)) return true;
    if (projection.company()) return true;
    // The year is taken in local time: an instant at 16:00 UTC on 31 December belongs to the next
    // year where clocks run nine hours ahead.
    for (const auto& entry : projection.entries().all())
        if (entry.usage == Usage::commercial && entry.date.toLocal().year() == projection.year()) return true;
    return false;
}

// The first text names the regime, the second its deduction. The section's presence alone decides
// between them.
std::pair<std::string, std::string> regimeTexts(const core::Json& draft) {
    const core::Json* aoiro = extension(inputOf(draft), "aoiro");
    if (!aoiro)
        return {tr("Regime da Declaração: Shiroiro (Branca) — toque para mudar para Azul (Aoiro)"),
                tr("Sem dedução especial Aoiro.")};
    const core::Json* deduction = member(aoiro, "deduction");
    std::string amount;
    if (deduction && deduction->is_number_integer()) {
        // Grouped as every amount is; the texts around it carry the currency.
        amount = yen(deduction->get<std::int64_t>());
        // The sentence already has its own yen sign, so the one from yen() is cut off. The three
        // bytes are the sign's two in UTF-8 and the space after it.
        if (const auto sign = amount.find("\u00A5 "); sign != std::string::npos) amount.erase(sign, 3);
    }
    else if (deduction && deduction->is_string()) amount = deduction->get<std::string>();
    const std::string line = tr("Dedução escolhida: ¥{0} — toque para alterar ou voltar para Shiroiro.", {amount});
    return {tr("Regime da Declaração: Aoiro (Azul — 10万 / 55万 / 65万)"), line};
}

// A name made only of blanks is trimmed to nothing and gets the placeholder too.
std::string declarantName(const core::Json& draft) {
    std::string name = trimmed(member(member(inputOf(draft), "identity"), "name"));
    return name.empty() ? tr("Nome ainda não informado") : name;
}

// Unlike the name, a missing address comes back empty, and the caller decides what to show.
std::string declarantAddress(const core::Json& draft) {
    return trimmed(member(member(inputOf(draft), "identity"), "address"));
}

bool draftIsSalary(const core::Json& draft) {
    return isSalaryInput(inputOf(draft));
}

std::size_t salaryStatements(const core::Json& draft) {
    const core::Json* salaries = member(member(inputOf(draft), "extra"), "salaries");
    return salaries && salaries->is_array() ? salaries->size() : 0;
}

// The first member of each check is a fixed, untranslated key, while the text follows the
// language. A salary return has three checks and a business one four, since only the latter keeps
// depreciable assets.
std::vector<PageCheck> automaticChecks(const EtaxLedgerProjection& projection) {
    const bool salary = salaryDeclaration(projection);
    std::vector<PageCheck> checks;
    checks.push_back({"books",
                      salary ? tr("Comprovantes de salários e pensões conferidos")
                             : tr("Receitas e despesas conferidas"),
                      projection.accountingReady()});
    if (!salary)
        checks.push_back({"assets", tr("Bens e depreciações conferidos"),
                          projection.assetsReady()});
    checks.push_back({"taxpayer", tr("Cadastro fiscal preenchido"), personalReady(projection)});
    checks.push_back({"deductions", tr("Deduções informadas"), deductionsReady(projection)});
    return checks;
}

// Any state other than the two named, an empty one included, reads as in preparation. The closing
// line about the missing official receipt is added to each, so a local confirmation is not
// mistaken for a filing.
std::string historyText(const std::string& state) {
    std::string text;
    if (state == "not_prepared") {
        text = tr("A conferência local foi registrada em outro aparelho; este aparelho não tem o registro dela.");
    } else if (state == "locally_confirmed") {
        text = tr("Estado local") + ": " +
               tr("dados confirmados neste aparelho");
    } else {
        text = tr("Estado local") + ": " + tr("em preparação");
    }
    return text + "\n" + tr("Nenhum comprovante oficial disponível.");
}

// A confirmation needs both a stamp and a recorded last operation; one without the other counts as
// none. The stamps are compared as text, so any difference from the current one means the data
// changed since.
Confirmation confirmationOf(const core::Json& draft, const std::string& currentStamp) {
    const core::Json* stamp = core::find(draft, "confirmed_stamp");
    if (!stamp || !stamp->is_string() || !draft.contains("last_operation")) return Confirmation::none;
    return stamp->get<std::string>() == currentStamp ? Confirmation::confirmed : Confirmation::changedSince;
}

std::string confirmationText(Confirmation confirmation) {
    switch (confirmation) {
    case Confirmation::none: return {};
    case Confirmation::confirmed:
        return tr("Dados confirmados neste aparelho. Para reabrir, altere qualquer informação e confirme de novo em "
                    "\"Visualizar declaração / PDF\".");
    case Confirmation::changedSince:
        return tr("Os dados mudaram depois da confirmação. Confira e confirme de novo em \"Visualizar declaração / PDF\".");
    }
    // Reached only by a value outside the enumeration; with no default case, compilers can warn
    // when a new state is left out above.
    return {};
}

// No value and "not informed" are different answers: pensions, carryforward and self_medication
// give no value when empty, as does an unknown section, while the other sections return a text.
std::optional<std::string> sectionCardSummary(const core::Json& extensions2026, std::string_view section) {
    // Despite its name this is a text to show, not an empty optional.
    const std::string none = tr("Não informado");
    const auto listIn = [](const core::Json& holder, std::string_view key) -> std::size_t {
        const core::Json& list = core::valueAt(holder, key);
        return list.is_array() ? list.size() : 0;
    };
    // A record without a whole number under the key adds nothing but is still counted by the
    // caller: two pensions, one with gross 800000 and one with none, read as 2 receipts and
    // 800000.
    const auto totalOf = [](const core::Json& list, const char* key) {
        std::int64_t total = 0;
        if (list.is_array())
            for (const core::Json& record : list)
                if (const auto value = core::intAt(record, key)) total = addYen(total, *value);
        return total;
    };
    const core::Json& records = core::valueAt(extensions2026, section);
    // Stays 0 for a section kept as an object; those branches count a list inside it instead.
    const std::size_t count = records.is_array() ? records.size() : 0;
    if (section == "pensions") {
        if (count == 0) return std::nullopt;
        return std::to_string(count) + tr(" comprovante(s)") + " · " + yen(totalOf(records, "gross"));
    }
    if (section == "personal_casualties") {
        if (count == 0) return none;
        return std::to_string(count) + tr(" sinistro(s)");
    }
    if (section == "salary_adjustment") {
        const std::size_t persons = listIn(records, "persons");
        if (persons == 0) return none;
        return std::to_string(persons) + tr(" pessoa(s) informada(s)");
    }
    // Reads two neighbouring keys and not the section's own records. Recorded losses win over a
    // review, so the "no losses" text appears only when the list is empty.
    if (section == "inventory") {
        const std::size_t losses = listIn(extensions2026, "inventory_disasters");
        if (losses > 0) return std::to_string(losses) + tr(" sinistro(s) de estoque");
        if (core::valueAt(extensions2026, "inventory_review").is_object())
            return tr("Estoque conferido · sem sinistros");
        return none;
    }
    if (section == "carryforward") {
        if (count == 0) return std::nullopt;
        return std::to_string(count) + tr(" perda(s) a transportar · ") +
               yen(totalOf(records, "original_loss"));
    }
    if (section == "self_medication") {
        const core::Json& receipts = core::valueAt(records, "receipts");
        const std::size_t many = receipts.is_array() ? receipts.size() : 0;
        if (many == 0) return std::nullopt;
        return std::to_string(many) + tr(" recibo(s) · ") + yen(totalOf(receipts, "paid"));
    }
    if (section == "rental") {
        // Null means the section was never filled in; a section that exists without properties
        // shows a count of 0 instead.
        if (records.is_null()) return none;
        return std::to_string(listIn(records, "properties")) + tr(" imóvel(is)");
    }
    if (section == "real_estate_sales") {
        if (count == 0) return none;
        return std::to_string(count) + tr(" venda(s)");
    }
    // Counts the rows of every list in the section and skips other members: lists of 2 and 1
    // beside a text give 3. A section present without rows has its own text, to set it apart from
    // one never filled in.
    if (section == "investments") {
        if (records.is_null()) return none;
        std::size_t rows = 0;
        if (records.is_object())
            for (const auto& [key, value] : records.items())
                if (value.is_array()) rows += value.size();
        if (rows == 0) return tr("Informado · sem operações");
        return std::to_string(rows) + tr(" registro(s)");
    }
    return std::nullopt;
}

} // namespace app
