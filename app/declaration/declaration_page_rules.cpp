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

std::string pick(std::string_view pt, std::string_view ja) {
    return AppLanguage::pick(pt, ja);
}

const core::Json* member(const core::Json* map, std::string_view key) {
    if (!map || !map->is_object()) return nullptr;
    auto it = map->find(key);
    return it == map->end() ? nullptr : &*it;
}

const core::Json* inputOf(const core::Json& draft) {
    return member(&draft, "input");
}

const core::Json* taxValues(const EtaxLedgerProjection& projection) {
    if (!projection.result()) return nullptr;
    const core::Json* values = member(member(&*projection.result(), "tax"), "values");
    return values && values->is_object() ? values : nullptr;
}

std::optional<std::int64_t> wholeAt(const core::Json* values, std::string_view key) {
    const core::Json* value = member(values, key);
    if (!value || !value->is_number_integer()) return std::nullopt;
    return value->get<std::int64_t>();
}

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

bool isSalaryInput(const core::Json* input) {
    const core::Json* kind = member(input, "declaration_kind");
    return kind && kind->is_string() && kind->get_ref<const std::string&>() == "salary";
}

const core::Json* extension(const core::Json* input, std::string_view key) {
    return member(member(member(input, "extra"), "extensions2026"), key);
}

} // namespace

bool salaryDeclaration(const EtaxLedgerProjection& projection) {
    return isSalaryInput(projection.input() ? &*projection.input() : nullptr);
}

std::vector<PageMetric> declarationMetrics(const EtaxLedgerProjection& projection) {
    const core::Json* values = taxValues(projection);
    const bool salary = salaryDeclaration(projection);
    std::vector<PageMetric> metrics;
    if (salary) {
        metrics.push_back({pick("Salários e pensões — receita tributável", "給与・年金の課税対象収入"),
                           sumOf(values, {"salary_gross", "pension_gross", "private_pension_gross"}), MetricColor::green});
        metrics.push_back({pick("Imposto retido na fonte", "源泉徴収税額"), wholeAt(values, "withholding"),
                           MetricColor::white});
    } else {
        metrics.push_back({pick("Receitas anuais", "年間収入"), projection.summary().value(DeclarationLine::revenueTotal),
                           MetricColor::green});
        metrics.push_back({pick("Despesas profissionais", "必要経費"),
                           projection.summary().value(DeclarationLine::expenseTotal), MetricColor::white});
    }
    metrics.push_back({pick("Deduções fiscais", "所得控除"), wholeAt(values, "total_deductions"), MetricColor::white});
    if (wholeAt(values, "refund").value_or(0) > 0) {
        metrics.push_back({pick("Restituição estimada", "還付見込額"), wholeAt(values, "refund"), MetricColor::green});
    } else {
        metrics.push_back({pick("Imposto estimado", "納税見込額"), wholeAt(values, "payable"), MetricColor::amber});
    }
    if (salary) {
        metrics.push_back({pick("Rendimento de salários e pensões", "給与・年金の所得金額"),
                           sumOf(values, {"salary_income", "pension_income", "private_pension_income"}),
                           MetricColor::green});
    } else {
        metrics.push_back({pick("Resultado anual da atividade", "年間事業所得"), wholeAt(values, "business_income"),
                           MetricColor::green});
    }
    if (wholeAt(values, "inherited_pension_exempt").value_or(0) > 0)
        metrics.push_back({pick("Parcela isenta das pensões herdadas", "相続した保険年金の非課税部分"),
                           wholeAt(values, "inherited_pension_exempt"), MetricColor::white});
    metrics.push_back({pick("Rendimento tributável", "課税所得"), wholeAt(values, "taxable_income"), MetricColor::white});
    return metrics;
}

AmountTone amountTone(const std::optional<std::int64_t>& amount) {
    if (!amount) return AmountTone::own;
    if (*amount < 0) return AmountTone::negative;
    return *amount == 0 ? AmountTone::zero : AmountTone::own;
}

std::string yearLine(const EtaxLedgerProjection& projection) {
    const int year = projection.year();
    const int reiwa = year - 2018;
    const std::string era = AppLanguage::isJapanese() ? "令和" + std::to_string(reiwa) + "年" : "Reiwa " + std::to_string(reiwa);
    const core::Json* input = projection.input() ? &*projection.input() : nullptr;
    std::string kind;
    if (salaryDeclaration(projection)) {
        kind = "給与・年金";
    } else {
        const core::Json* aoiro = extension(input, "aoiro");
        kind = aoiro && aoiro->is_object() ? "青色申告" : "白色申告";
    }
    return std::to_string(year) + " · " + era + " · " + kind;
}

bool showRegime(const core::Json& draft, const EtaxLedgerProjection& projection) {
    const core::Json* input = inputOf(draft);
    if (extension(input, "rental") || extension(input, "aoiro")) return true;
    if (input && input->is_object() && !isSalaryInput(input)) return true;
    if (projection.company()) return true;
    for (const auto& entry : projection.entries().all())
        if (entry.usage == Usage::commercial && entry.date.toLocal().year() == projection.year()) return true;
    return false;
}

std::pair<std::string, std::string> regimeTexts(const core::Json& draft) {
    const core::Json* aoiro = extension(inputOf(draft), "aoiro");
    if (!aoiro)
        return {pick("Regime da Declaração: Shiroiro (Branca) — toque para mudar para Azul (Aoiro)",
                     "申告方式：白色申告 — タップして青色申告へ変更"),
                pick("Sem dedução especial Aoiro.", "青色申告特別控除はありません。")};
    const core::Json* deduction = member(aoiro, "deduction");
    std::string amount;
    if (deduction && deduction->is_number_integer()) {
        // Grouped as every amount is; the texts around it carry the currency.
        amount = yen(deduction->get<std::int64_t>());
        if (const auto sign = amount.find("\u00A5 "); sign != std::string::npos) amount.erase(sign, 3);
    }
    else if (deduction && deduction->is_string()) amount = deduction->get<std::string>();
    const std::string second = AppLanguage::isJapanese()
                                   ? "選択中の控除額：" + amount + "円 — タップして変更・白色申告に戻す"
                                   : pick("Dedução escolhida: ¥{0} — toque para alterar ou voltar para Shiroiro.", "");
    std::string line = second;
    if (const auto at = line.find("{0}"); at != std::string::npos) line.replace(at, 3, amount);
    return {pick("Regime da Declaração: Aoiro (Azul — 10万 / 55万 / 65万)", "申告方式：青色申告（10万／55万／65万）"), line};
}

std::string declarantName(const core::Json& draft) {
    std::string name = trimmed(member(member(inputOf(draft), "identity"), "name"));
    return name.empty() ? pick("Nome ainda não informado", "氏名が未入力です") : name;
}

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

std::vector<PageCheck> automaticChecks(const EtaxLedgerProjection& projection) {
    const bool salary = salaryDeclaration(projection);
    std::vector<PageCheck> checks;
    checks.push_back({"books",
                      salary ? pick("Comprovantes de salários e pensões conferidos", "源泉徴収票を確認")
                             : pick("Receitas e despesas conferidas", "収入・経費を確認"),
                      projection.accountingReady()});
    if (!salary)
        checks.push_back({"assets", pick("Bens e depreciações conferidos", "資産・減価償却を確認"),
                          projection.assetsReady()});
    checks.push_back({"taxpayer", pick("Cadastro fiscal preenchido", "申告者情報を入力"), personalReady(projection)});
    checks.push_back({"deductions", pick("Deduções informadas", "控除情報を入力"), deductionsReady(projection)});
    return checks;
}

std::string historyText(const std::string& state) {
    std::string text;
    if (state == "not_prepared") {
        text = pick("A conferência local foi registrada em outro aparelho; este aparelho não tem o registro dela.",
                    "ローカル確認は別の端末で記録されました。この端末には記録がありません。");
    } else if (state == "locally_confirmed") {
        text = pick("Estado local", "ローカル状態") + ": " +
               pick("dados confirmados neste aparelho", "この端末で内容を確認済み");
    } else {
        text = pick("Estado local", "ローカル状態") + ": " + pick("em preparação", "準備中");
    }
    return text + "\n" + pick("Nenhum comprovante oficial disponível.", "正式な受信通知はありません。");
}

Confirmation confirmationOf(const core::Json& draft, const std::string& currentStamp) {
    const core::Json* stamp = core::find(draft, "confirmed_stamp");
    if (!stamp || !stamp->is_string() || !draft.contains("last_operation")) return Confirmation::none;
    return stamp->get<std::string>() == currentStamp ? Confirmation::confirmed : Confirmation::changedSince;
}

std::string confirmationText(Confirmation confirmation) {
    switch (confirmation) {
    case Confirmation::none: return {};
    case Confirmation::confirmed:
        return pick("Dados confirmados neste aparelho. Para reabrir, altere qualquer informação e confirme de novo em "
                    "\"Visualizar declaração / PDF\".",
                    "この端末で内容を確認済みです。修正する場合は情報を変更し、「申告内容を表示 / PDF」からもう一度確認してください。");
    case Confirmation::changedSince:
        return pick("Os dados mudaram depois da confirmação. Confira e confirme de novo em \"Visualizar declaração / PDF\".",
                    "確認後に内容が変更されました。「申告内容を表示 / PDF」からもう一度確認してください。");
    }
    return {};
}

std::optional<std::string> sectionCardSummary(const core::Json& extensions2026, std::string_view section) {
    const std::string none = pick("Não informado", "未入力");
    const auto listIn = [](const core::Json& holder, std::string_view key) -> std::size_t {
        const core::Json& list = core::valueAt(holder, key);
        return list.is_array() ? list.size() : 0;
    };
    const auto totalOf = [](const core::Json& list, const char* key) {
        std::int64_t total = 0;
        if (list.is_array())
            for (const core::Json& record : list)
                if (const auto value = core::intAt(record, key)) total = addYen(total, *value);
        return total;
    };
    const core::Json& records = core::valueAt(extensions2026, section);
    const std::size_t count = records.is_array() ? records.size() : 0;
    if (section == "pensions") {
        if (count == 0) return std::nullopt;
        return std::to_string(count) + pick(" comprovante(s)", "件") + " · " + yen(totalOf(records, "gross"));
    }
    if (section == "personal_casualties") {
        if (count == 0) return none;
        return std::to_string(count) + pick(" sinistro(s)", "件");
    }
    if (section == "salary_adjustment") {
        const std::size_t persons = listIn(records, "persons");
        if (persons == 0) return none;
        return std::to_string(persons) + pick(" pessoa(s) informada(s)", "名を入力済み");
    }
    if (section == "inventory") {
        const std::size_t losses = listIn(extensions2026, "inventory_disasters");
        if (losses > 0) return std::to_string(losses) + pick(" sinistro(s) de estoque", "件の棚卸資産の災害損失");
        if (core::valueAt(extensions2026, "inventory_review").is_object())
            return pick("Estoque conferido · sem sinistros", "棚卸確認済み・災害損失なし");
        return none;
    }
    if (section == "carryforward") {
        if (count == 0) return std::nullopt;
        return std::to_string(count) + pick(" perda(s) a transportar · ", "件の繰越損失・") +
               yen(totalOf(records, "original_loss"));
    }
    if (section == "self_medication") {
        const core::Json& receipts = core::valueAt(records, "receipts");
        const std::size_t many = receipts.is_array() ? receipts.size() : 0;
        if (many == 0) return std::nullopt;
        return std::to_string(many) + pick(" recibo(s) · ", "件・") + yen(totalOf(receipts, "paid"));
    }
    if (section == "rental") {
        if (records.is_null()) return none;
        return std::to_string(listIn(records, "properties")) + pick(" imóvel(is)", "件");
    }
    if (section == "real_estate_sales") {
        if (count == 0) return none;
        return std::to_string(count) + pick(" venda(s)", "件");
    }
    if (section == "investments") {
        if (records.is_null()) return none;
        std::size_t rows = 0;
        if (records.is_object())
            for (const auto& [key, value] : records.items())
                if (value.is_array()) rows += value.size();
        if (rows == 0) return pick("Informado · sem operações", "入力済み・取引なし");
        return std::to_string(rows) + pick(" registro(s)", "件");
    }
    return std::nullopt;
}

} // namespace app
