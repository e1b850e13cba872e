/*
 * Works out what the user still has to do before a declaration is ready, and which ledger entries
 * need a review. pendingItems runs its checks in a fixed order over one PendingList: a check adds
 * a specifically worded item and registers the issue codes which that item answers. Issues whose
 * codes nobody registered are then listed in general words, so a new check has to run before that
 * step. The review functions collect entry ids through ReasonMarks, with the detailed reasons
 * consulted only when there is no urgent one. Facts and draft are read, not changed.
 */
#include "app/declaration/etax_pending.h"

#include <algorithm>
#include <array>
#include <set>
#include <unordered_set>

#include <unicode/uchar.h>

#include "app/declaration/etax_issue_texts.h"
#include "app/declaration/fiscal_field_checks.h"
#include "app/declaration/issue_routes.h"
#include "app/declaration/own_issue_codes.h"
#include "app/declaration/picked_text.h"
#include "app/i18n/formats.h"
#include "core/text.h"
#include "core/yen.h"

namespace app {
namespace {

using core::Json;

struct TargetRow {
    PendingTarget target;
    std::string_view name;
    PickedText label;
    PickedText title; // empty: the default title
};

// In the enum's order.
const std::array<TargetRow, 23> kTargets = {{
    {PendingTarget::information, "PendingTarget.information", {"Abrir informações fiscais", "申告情報を開く"}, {}},
    {PendingTarget::classification, "PendingTarget.classification", {"Classificar lançamento", "取引を分類"}, {}},
    {PendingTarget::company, "PendingTarget.company", {"Voltar para cadastrar a empresa", "戻って事業者を登録"}, {}},
    {PendingTarget::revenue, "PendingTarget.revenue", {"Abrir Clientes e receitas", "「売上先と収入」を開く"},
     {"Clientes e receitas", "売上先と収入"}},
    {PendingTarget::purchase, "PendingTarget.purchase", {"Abrir Fornecedores e compras", "「仕入先と仕入」を開く"},
     {"Fornecedores e compras", "仕入先と仕入"}},
    {PendingTarget::inventory, "PendingTarget.inventory", {"Abrir Estoque e uso próprio", "「棚卸高・家事消費」を開く"},
     {"Estoque e uso próprio", "棚卸高・家事消費（自家消費分）"}},
    {PendingTarget::assets, "PendingTarget.assets", {"Abrir Bens e depreciação", "「資産・減価償却」を開く"},
     {"Bens e depreciação", "資産・減価償却"}},
    {PendingTarget::wages, "PendingTarget.wages", {"Abrir Funcionários / Arubaito / Pāto", "「給料賃金」を開く"}, {}},
    {PendingTarget::rental, "PendingTarget.rental", {"Abrir Imóveis alugados", "「不動産所得」を開く"},
     {"Imóveis alugados", "不動産所得"}},
    {PendingTarget::rents, "PendingTarget.rents", {"Abrir Aluguéis e pagamentos", "「地代家賃」を開く"},
     {"Aluguéis pagos", "地代家賃"}},
    {PendingTarget::aoiro, "PendingTarget.aoiro", {"Abrir Regime Aoiro", "「青色申告」を開く"},
     {"Regime Aoiro", "青色申告"}},
    {PendingTarget::disposal, "PendingTarget.disposal", {"Abrir Venda ou baixa de bem", "「資産の処分」を開く"},
     {"Venda ou baixa de bem", "資産の処分"}},
    {PendingTarget::carryforward, "PendingTarget.carryforward", {"Abrir Transporte de perdas", "「繰越損失」を開く"},
     {"Prejuízo e compensação", "損失と繰越"}},
    {PendingTarget::social, "PendingTarget.social", {"Abrir Saúde e pensão", "「社会保険料」を開く"},
     {"Saúde e pensão", "社会保険料"}},
    {PendingTarget::family, "PendingTarget.family", {"Abrir Familiares", "「家族」を開く"}, {"Familiares", "家族"}},
    {PendingTarget::life, "PendingTarget.life", {"Abrir Seguro de vida", "「生命保険料」を開く"},
     {"Seguro de vida", "生命保険料"}},
    {PendingTarget::earthquake, "PendingTarget.earthquake", {"Abrir Seguro de terremoto", "「地震保険料」を開く"},
     {"Seguro de terremoto", "地震保険料"}},
    {PendingTarget::medical, "PendingTarget.medical", {"Abrir Despesas médicas", "「医療費」を開く"},
     {"Despesas médicas", "医療費"}},
    {PendingTarget::pensions, "PendingTarget.pensions", {"Abrir Aposentadorias e pensões", "「年金」を開く"},
     {"Aposentadoria recebida (somente aposentados)", "公的年金等の受給（受給者のみ）"}},
    {PendingTarget::investments, "PendingTarget.investments", {"Abrir Ações e dividendos", "「株式・配当」を開く"},
     {"Ações e dividendos", "株式・配当"}},
    {PendingTarget::realEstate, "PendingTarget.realEstate", {"Abrir Venda de imóveis", "「土地・建物の譲渡」を開く"},
     {"Venda de imóveis", "土地・建物の譲渡"}},
    {PendingTarget::salary, "PendingTarget.salary", {"Abrir Salário (Gensen)", "「源泉徴収票」を開く"},
     {"Salário (Gensen)", "給与（源泉徴収票）"}},
    {PendingTarget::salaryAdjustment, "PendingTarget.salaryAdjustment",
     {"Abrir Ajuste salarial", "「所得金額調整控除」を開く"},
     {"Ajuste do rendimento salarial", "所得金額調整控除"}},
}};

// Indexes by the enum's value without a check. A target added to the enum needs its row at the
// same position in kTargets, or the targets after it would show each other's texts.
const TargetRow& rowOf(PendingTarget target) { return kTargets[static_cast<std::size_t>(target)]; }

// Static, so that references handed out by mapAtEtaxPending stay valid after the call.
const Json& emptyMapEtaxPending() {
    static const Json empty = Json::object();
    return empty;
}
// Lets lookups be nested without checks: a missing key, null or a list gives the empty map, in
// which the next lookup finds nothing. Otherwise the result refers into object, which must outlive
// it.
const Json& mapAtEtaxPending(const Json& object, std::string_view key) {
    const Json& value = core::valueAt(object, key);
    return value.is_object() ? value : emptyMapEtaxPending();
}
// Keeps a missing map apart from an empty one, which pendingItems needs to tell whether there is
// an input at all.
const Json* mapOrNull(const Json& object, std::string_view key) {
    const Json* value = core::find(object, key);
    return value && value->is_object() ? value : nullptr;
}
// The maps of a list (none when it is not a list).
std::vector<const Json*> mapsOf(const Json& list) {
    std::vector<const Json*> maps;
    if (!list.is_array()) return maps;
    for (const Json& item : list) {
        // Items that are not maps are dropped, so a position in the result need not be the
        // position in the list. The pointers refer into the list, which must stay unchanged while
        // they are used.
        if (item.is_object()) maps.push_back(&item);
    }
    return maps;
}
// Absent, null or an empty list.
bool emptySection(const Json& object, std::string_view key) {
    const Json& value = core::valueAt(object, key);
    // A map counts as filled in even when it has no keys; only a list is looked into.
    return value.is_null() || (value.is_array() && value.empty());
}

// The value as a text, trimmed ("" for null).
std::string trimmedText(const Json& value) {
    if (value.is_null()) return {};
    if (value.is_string()) return core::trim(value.get_ref<const std::string&>());
    // Numbers and other values are shown as their JSON text, so 12 becomes "12".
    return core::trim(value.dump());
}

std::string falta() { return tr("falta"); }
std::string blankTitle() { return tr("Campo em branco"); }
std::string redFieldsHint() {
    return tr("O botão abre este item com os campos que faltam em vermelho.");
}
std::string bookTotalLabel() { return tr("Total no Histórico"); }

namespace own = own_issue;

// The codes the registration item answers: the projection's missing input
// and the engine's refusals of the taxpayer data.
const std::vector<std::string_view> kRegistrationCodes = {own::noInput,    "input_contract",  "input_refused",
                                                          "input_failure", "profile_field",   "profile_missing",
                                                          "blank_amount",  "return_contract"};

// Whether an issue of that code was raised.
bool raised(const std::vector<EngineIssue>* issues, std::string_view code) {
    // A null list counts as having no issues.
    return issues && std::any_of(issues->begin(), issues->end(),
                                 [code](const EngineIssue& issue) { return issue.code == code; });
}

// The issues of that code, in order.
std::vector<const EngineIssue*> issuesOf(const std::vector<EngineIssue>* issues, std::string_view code) {
    std::vector<const EngineIssue*> found;
    if (!issues) return found;
    for (const auto& issue : *issues) {
        // The pointers refer into the list passed in, so it must outlive the result.
        if (issue.code == code) found.push_back(&issue);
    }
    return found;
}

// The list being built, with the codes of the issues (the program's own and
// the engine's) that the checks have handled.
class PendingList {
public:
    // Adds a required item. The row tells the screen what to open: a position for deductions and
    // rents, the stored id for an employee, the asset's id for an asset, and null when the item
    // concerns no single row.
    void add(PendingTarget target, std::string title, std::string detail, std::vector<std::string> fields = {},
             Json row = nullptr) {
        for (const auto& item : items_) {
            // The fields are not compared: if two items differ only there, the first one stays
            // with its own fields.
            if (item.target == target && item.detail == detail && item.title == title &&
                core::jsonEquals(item.row, row)) {
                return;
            }
        }
        items_.push_back({std::move(title), std::move(detail), target, std::move(fields), std::move(row), false});
    }
    // Suggests a section that is still empty. Any item already leading to the same target
    // suppresses the suggestion, so this has to be called after the required checks.
    void optional(PendingTarget target, bool empty, std::string detail) {
        if (!empty) return;
        for (const auto& item : items_) {
            if (item.target == target) return;
        }
        items_.push_back({pendingTargetTitle(target), std::move(detail), target, {}, nullptr, true});
    }
    void handledCodes(std::initializer_list<std::string_view> codes) { codes_.insert(codes_.end(), codes.begin(), codes.end()); }
    void handledCodes(const std::vector<std::string_view>& codes) { codes_.insert(codes_.end(), codes.begin(), codes.end()); }
    // Goes by the code alone. Once a code is registered, every issue with it is left out of the
    // remaining ones, whatever its message says.
    bool isHandled(const EngineIssue& issue) const {
        return std::find(codes_.begin(), codes_.end(), issue.code) != codes_.end();
    }
    bool empty() const { return items_.empty(); }
    // Moves the items out, so the list is finished with after this call.
    std::vector<PendingItem> take() { return std::move(items_); }

private:
    std::vector<PendingItem> items_;
    // Views, not copies: the codes registered must outlive the list, as literals and constants do.
    // Repeated codes do no harm, since isHandled only asks whether a code occurs.
    std::vector<std::string_view> codes_;
};

// Gives nullopt both without a summary and for a line without a value. That is different from 0,
// which is an answer.
std::optional<std::int64_t> lineValue(const DeclarationSummary* summary, DeclarationLine line) {
    return summary ? summary->value(line) : std::nullopt;
}

// Looks for blank fields in the rows as the draft stores them. Deduction rows are checked for
// every declaration, rents and employees only when it is not salary-only.
void checkRows(PendingList& list, const Json& draftInput, bool salaryOnly) {
    const std::vector<DeductionGap> gaps = deductionGaps(draftInput);
    for (const auto& gap : gaps) {
        list.add(rowTarget(gap.type), deductionGapTitle(gap), redFieldsHint(), gap.fields,
                 static_cast<std::int64_t>(gap.index));
    }
    // The gaps above already name the blank fields, so engine issues with these codes are not
    // listed a second time in general words.
    if (!gaps.empty()) {
        list.handledCodes({"document_decision", "blank_amount", "explicit_list", "profile_field"});
    }
    if (salaryOnly) return;

    const Json& rents = core::valueAt(mapAtEtaxPending(draftInput, "profile"), "rents");
    if (rents.is_array()) {
        // Walks by index instead of using mapsOf, because the item stores the position in the
        // draft's own list. An element that is not a map is checked as an empty row and still
        // keeps its position.
        for (std::size_t i = 0; i < rents.size(); ++i) {
            const Json& row = rents[i].is_object() ? rents[i] : emptyMapEtaxPending();
            const std::vector<std::string> blank = blankRowFields("rent", row);
            if (blank.empty()) continue;
            std::vector<std::string> labels;
            for (const auto& key : blank) labels.push_back(rowFieldName("rent", key));
            // The row is described by its property, else by its payee, else by its number counted
            // from 1, so the first row with neither is shown as "1".
            std::string detail = trimmedText(core::valueAt(row, "property"));
            if (detail.empty()) detail = trimmedText(core::valueAt(row, "payee"));
            if (detail.empty()) detail = std::to_string(i + 1);
            list.add(PendingTarget::rents,
                     tr("Aluguéis pagos") + ": " + falta() + " " + core::join(labels, ", "),
                     detail, blank, static_cast<std::int64_t>(i));
            list.handledCodes({"rent_sheet", "blank_amount", "explicit_list"});
        }
    }

    const Json& wageRows = core::valueAt(mapAtEtaxPending(mapAtEtaxPending(draftInput, "extra"), "business_details"), "wage_rows");
    for (const Json* row : mapsOf(wageRows)) {
        std::vector<std::string> missing;
        if (trimmedText(core::valueAt(*row, "name")).empty()) missing.push_back(tr("nome"));
        const std::array<std::pair<std::string_view, PickedText>, 5> amounts = {{
            {"age", {"idade", "年齢"}},
            {"months", {"meses trabalhados", "従事月数"}},
            {"salary", {"salário", "給料"}},
            {"bonus", {"bônus", "賞与"}},
            {"withholding", {"imposto retido", "源泉徴収税額"}},
        }};
        for (const auto& [key, label] : amounts) {
            // Only an integer counts as filled in: 0 is accepted, while a missing value or null is
            // reported.
            if (!core::isInteger(core::valueAt(*row, key))) missing.push_back(label.text());
        }
        if (missing.empty()) continue;
        const Json& name = core::valueAt(*row, "name");
        // A name that is not a string is shown as its JSON text, and null as nothing.
        const std::string shownName = name.is_null() ? std::string() : name.is_string() ? name.get<std::string>()
                                                                                          : name.dump();
        // Employees are told apart by the id stored in the row, so two rows with the same name and
        // the same blanks remain two items.
        list.add(PendingTarget::wages,
                 tr("Funcionário") + " " + shownName + ": " + falta() + " " +
                     core::join(missing, ", "),
                 redFieldsHint(), {}, core::valueAt(*row, "id"));
        list.handledCodes({"blank_amount"});
    }
}

void checkBooks(PendingList& list, const PendingFacts& facts) {
    // For a salary-only declaration the one question is whether the books contradict it.
    // Classification, company and inventory are then not asked for, hence the return even when all
    // is well.
    if (facts.salaryOnly) {
        if (!facts.accountingReady) {
            list.add(PendingTarget::information, tr("Há operações comerciais no ano"),
                     tr("Mude o tipo da declaração para o perfil com atividade."));
            list.handledCodes({own::salaryWithBusiness, own::classification});
        }
        return;
    }
    if (facts.summary && !facts.summary->unclassified().empty()) {
        const auto& unclassified = facts.summary->unclassified();
        // Names only the first entry, as an example, and gives the number of entries in the
        // detail: with three unclassified entries it ends in "(3)".
        const Entry& first = unclassified.front();
        list.add(PendingTarget::classification,
                 tr("Lançamentos sem classificação") + ": " + first.description + " (" +
                     yen(first.amount) + ")",
                 tr("Escolha a classificação fiscal de cada lançamento.") +
                     " (" + std::to_string(unclassified.size()) + ")");
        list.handledCodes({own::classification});
    }
    if (!facts.hasCompany) {
        list.add(PendingTarget::company, tr("Empresa não cadastrada"),
                 tr("Cadastre o nome da empresa na tela principal."));
        // The classification code is registered here too, so a missing company does not also bring
        // up a general classification item.
        list.handledCodes({own::classification});
    }
    if (!facts.inventoryReady) {
        std::vector<std::string> labels;
        for (const auto& key : facts.missingInventory) labels.push_back(fiscalFieldName(key));
        // The same keys are used twice: translated in the title, and as they are for the fields to
        // mark.
        list.add(PendingTarget::inventory, blankTitle() + ": " + core::join(labels, ", "),
                 tr("Mercadoria no começo e no fim do ano e o que você retirou para uso próprio. Se não houver, informe 0."),
                 facts.missingInventory);
        list.handledCodes({own::inventoryMissing});
        list.handledCodes({"business_profile_scope"});
    }
}

// Checks customers, suppliers and paid rents against the books. For the first two the projection
// has already compared the totals and raised an issue; the rents are compared here. Without an
// input the rows count as empty and the rents are skipped.
void checkCounterparties(PendingList& list, const PendingFacts& facts, const Json* evaluated) {
    const Json& businessDetails = evaluated ? mapAtEtaxPending(mapAtEtaxPending(*evaluated, "extra"), "business_details") : emptyMapEtaxPending();
    // Customers and suppliers go through the same loop; this holds what differs between them.
    struct Side {
        std::string_view rowsKey;
        DeclarationLine line;
        std::string_view code; // the projection's issue of a total that differs
        PendingTarget target;
        PickedText mismatch;
        PickedText undetailed;
        PickedText incomplete;
    };
    const std::array<Side, 2> sides = {{
        {"revenue_rows", DeclarationLine::sales, own::customers, PendingTarget::revenue,
         {"Soma dos clientes diferente das vendas", "売上先の合計が一致しません"},
         {"Clientes sem detalhamento", "売上先の明細がありません"},
         {"Cliente sem nome ou endereço", "売上先の名称・所在地が未入力"}},
        {"purchase_rows", DeclarationLine::purchases, own::suppliers, PendingTarget::purchase,
         {"Soma dos fornecedores diferente das compras", "仕入先の合計が一致しません"},
         {"Fornecedores sem detalhamento", "仕入先の明細がありません"},
         {"Fornecedor sem nome ou endereço", "仕入先の名称・所在地が未入力"}},
    }};
    for (const auto& side : sides) {
        const std::vector<const Json*> rows = mapsOf(core::valueAt(businessDetails, side.rowsKey));
        if (raised(facts.ownIssues, side.code)) {
            const std::int64_t bookTotal = lineValue(facts.summary, side.line).value_or(0);
            // The sum is only shown to the user and decides nothing. A row without an integer
            // amount counts as 0.
            const core::Yen entered = core::Yen::sum(
                rows, [](const Json* row) { return core::intAt(*row, "amount").value_or(0); });
            // No rows at all gets its own wording, since there is nothing to correct yet. With
            // books of 500,000 and rows adding up to 300,000, the mismatch text shows both
            // amounts.
            list.add(side.target, rows.empty() ? side.undetailed.text() : side.mismatch.text(),
                     bookTotalLabel() + ": " + yen(bookTotal) + " | " + tr("Já informado aqui") +
                         ": " + yen(entered.value()));
            list.handledCodes({side.code, "business_profile_scope"});
        }
        std::vector<std::string> names;
        for (const Json* row : rows) {
            const std::string name = trimmedText(core::valueAt(*row, "name"));
            // A row is complete only with both a name and an address, and spaces alone count as
            // blank. This is checked whether or not the total agrees, so one side can bring two
            // items.
            if (!name.empty() && !trimmedText(core::valueAt(*row, "address")).empty()) continue;
            names.push_back(name.empty() ? tr("(sem nome)") : name);
        }
        if (!names.empty()) {
            list.add(side.target, side.incomplete.text(),
                     tr("Toque no lápis e complete") + ": " + core::join(names, ", "),
                     {"name", "address"});
            list.handledCodes({"counterparty_row", "business_profile_scope"});
        }
    }

    if (!evaluated) return;
    const auto bookRent = core::intAt(mapAtEtaxPending(mapAtEtaxPending(*evaluated, "details"), "expenses"), "rent");
    // Without a rent expense in the evaluated input there is nothing to compare the rows with.
    if (!bookRent) return;
    const Json& rents = core::valueAt(mapAtEtaxPending(*evaluated, "profile"), "rents");
    const std::vector<const Json*> rentRows = mapsOf(rents);
    // Adds up the deductible part, not the rent paid: a row with a rent of 1,200,000 and a
    // deductible part of 600,000 counts as 600,000 against the books.
    const core::Yen deductible =
        core::Yen::sum(rentRows, [](const Json* row) { return core::intAt(*row, "deductible").value_or(0); });
    if (deductible.value() == *bookRent) return;
    // With at least one element the item opens the first row; with none it carries no row.
    const bool anyRow = rents.is_array() && !rents.empty();
    list.add(PendingTarget::rents, tr("Aluguéis pagos não conferem"),
             bookTotalLabel() + ": " + yen(*bookRent) + " | " +
                 tr("Parte profissional informada") + ": " + yen(deductible.value()),
             {"date", "payment_amount"}, anyRow ? Json(0) : Json(nullptr));
    list.handledCodes({"rent_sheet"});
}

// The engine's issues of the projection, then its electronic issues, each
// (code and text) once.
std::vector<EngineIssue> engineIssueSet(const std::vector<EngineIssue>* issues, const Json* result) {
    std::vector<EngineIssue> all;
    // The key is the pair, so one code with two different messages is kept twice. The set only
    // filters, and the vector keeps the order in which issues were first met.
    std::set<std::pair<std::string, std::string>> seen;
    auto put = [&](const EngineIssue& issue) {
        if (seen.emplace(issue.code, issue.message).second) all.push_back(issue);
    };
    if (issues) {
        for (const auto& issue : *issues) put(issue);
    }
    if (result) {
        for (const auto& issue : engineIssuesOf(core::valueAt(*result, "electronic_issues"))) put(issue);
    }
    return all;
}

void checkOptionalSections(PendingList& list, const Json& evaluated) {
    // A missing map is read as an empty one, so all sections in it count as not filled in.
    const Json& details = mapAtEtaxPending(evaluated, "details");
    const Json& extra = mapAtEtaxPending(evaluated, "extra");
    const Json& sections = mapAtEtaxPending(extra, "extensions2026");
    // Stricter than emptySection: an empty list under the key counts as present.
    auto absent = [](const Json& map, std::string_view key) { return core::valueAt(map, key).is_null(); };
    list.optional(PendingTarget::social, emptySection(details, "social"),
                  tr("Seguro de saúde e previdência pagos por você no ano."));
    // Medical expenses and self-medication lead to the same screen, so filling in either one
    // removes the suggestion.
    list.optional(PendingTarget::medical, emptySection(extra, "medical") && absent(sections, "self_medication"),
                  tr("Consultas, hospital, dentista e remédios do ano."));
    // One filled place out of the five is enough to drop the suggestion.
    list.optional(PendingTarget::family,
                  absent(details, "spouse") && absent(extra, "special_spouse") && emptySection(details, "dependents") &&
                      emptySection(extra, "special_relatives") && emptySection(extra, "under16"),
                  tr("Cônjuge, filhos e outros dependentes."));
    list.optional(PendingTarget::life, emptySection(extra, "life"),
                  tr("Seguro de vida, médico ou previdência privados."));
    list.optional(PendingTarget::earthquake, emptySection(extra, "earthquake"),
                  tr("Seguro de terremoto da sua casa."));
    list.optional(PendingTarget::pensions, emptySection(sections, "pensions"),
                  tr("Aposentadorias ou pensões que você recebeu."));
    list.optional(PendingTarget::investments, emptySection(sections, "investments"),
                  tr("Venda de ações e dividendos."));
    list.optional(PendingTarget::rental, emptySection(sections, "rental"),
                  tr("Renda de imóveis que você aluga a outros."));
    list.optional(PendingTarget::realEstate, emptySection(sections, "real_estate_sales"),
                  tr("Venda de terreno ou edifício."));
}

} // namespace

std::string pendingTargetLabel(PendingTarget target) { return rowOf(target).label.text(); }

std::string pendingTargetTitle(PendingTarget target) {
    const TargetRow& row = rowOf(target);
    // An empty Portuguese text marks a row without a title of its own. That is the case for
    // information, classification, company and wages.
    if (row.title.portuguese.empty()) return tr("Conferência do cálculo");
    return row.title.text();
}

std::string_view pendingTargetName(PendingTarget target) { return rowOf(target).name; }

// Any other kind leads to the salary screen, so a new kind of deduction row needs a line here.
PendingTarget rowTarget(std::string_view kind) {
    if (kind == "social") return PendingTarget::social;
    if (kind == "life") return PendingTarget::life;
    if (kind == "earthquake") return PendingTarget::earthquake;
    if (kind == "medical") return PendingTarget::medical;
    if (kind == "family") return PendingTarget::family;
    return PendingTarget::salary;
}

std::string deductionGapTitle(const DeductionGap& gap) {
    std::vector<std::string> shown;
    // The first of these keys with a text names the row and ends the search, so at most one name
    // is shown.
    for (std::string_view key : {"name", "payer", "patient"}) {
        std::string name = trimmedText(core::valueAt(gap.row, key));
        if (!name.empty()) {
            shown.push_back(std::move(name));
            break;
        }
    }
    const Json& amount = documentAmount(gap.type, gap.row);
    // The amount is shown only when it is an integer; a blank one simply stays out of the title.
    if (auto value = core::asInt64(amount); value && core::isInteger(amount)) shown.push_back(yen(*value));
    std::string title = pendingTargetTitle(rowTarget(gap.type));
    // A life insurance row with payer A and no name gets "(A · amount)" after the screen's title,
    // followed by the labels of its missing fields. With neither name nor amount the brackets are
    // left out.
    if (!shown.empty()) title += " (" + core::join(shown, " · ") + ")";
    std::vector<std::string> labels;
    for (const auto& field : gap.fields) labels.push_back(rowFieldName(gap.type, field));
    return title + ": " + falta() + " " + core::join(labels, ", ");
}

std::vector<PendingItem> pendingItems(const PendingFacts& facts, const Json& draft) {
    const Json* draftInput = mapOrNull(draft, "input");
    // The projection's input is preferred, and the draft's own input serves when there is none.
    // Both can be missing, in which case evaluated is null and the checks that need an input are
    // skipped.
    const Json* evaluated = facts.input && facts.input->is_object() ? facts.input : draftInput;
    PendingList list;

    // 1. Taxpayer registration.
    const std::vector<std::string> invalid = invalidDraftKeys(evaluated);
    if (!evaluated || !facts.personalReady || !invalid.empty()) {
        // One item covers all three causes: no input, personal data not ready, or keys found
        // invalid. Only the last adds labels to the title and fields to mark.
        std::string title = tr("Cadastro do contribuinte");
        if (!invalid.empty()) {
            std::vector<std::string> labels;
            for (const auto& key : invalid) labels.push_back(fiscalFieldName(key));
            title += ": " + falta() + " " + core::join(labels, ", ");
        }
        list.add(PendingTarget::information, std::move(title),
                 tr("Preencha seus dados pessoais, o telefone e a repartição fiscal."),
                 invalid);
        list.handledCodes(kRegistrationCodes);
    }
    if (evaluated) {
        // 2. Scope confirmation.
        if (core::valueAt(draft, "scope_confirmed") != true) {
            list.add(PendingTarget::information, tr("Confirmação das informações"),
                     tr("Confira os dados e marque a confirmação no fim da ficha."),
                     {"scope"});
            list.handledCodes(kRegistrationCodes);
        }
        // 3. Prepayments.
        if (!core::isInteger(core::valueAt(mapAtEtaxPending(*evaluated, "details"), "prepayments"))) {
            // A prepayment of 0 passes as an answer; only a value that is not an integer brings
            // the item.
            list.add(PendingTarget::information, blankTitle() + ": " + fiscalFieldName("prepayments"),
                     tr("Informe o valor pago antecipadamente. Se não houve, informe 0."),
                     {"prepayments"});
            list.handledCodes(kRegistrationCodes);
        }
        // 4. Bad debts.
        if (!facts.salaryOnly && !lineValue(facts.summary, DeclarationLine::badDebt)) {
            // Tests for a line without a value, not for 0, so entering 0 settles it.
            list.add(PendingTarget::information, blankTitle() + ": " + fiscalFieldName("bad_debts"),
                     tr("Se não houve, informe 0."), {"bad_debts"});
            list.handledCodes({"blank_amount"});
        }
    }
    // 5. Rows of the draft.
    if (draftInput) checkRows(list, *draftInput, facts.salaryOnly);
    // 6. Books against the profile.
    checkBooks(list, facts);
    // 7. Assets.
    if (!facts.assetsReady && facts.assetReport) {
        for (const auto& [assetId, problem] : facts.assetReport->problems()) {
            // The id stands in for the name when the report has a problem for an asset missing
            // from its list.
            std::string name = assetId;
            for (const auto& asset : facts.assetReport->assets()) {
                if (asset.id == assetId) {
                    name = asset.name;
                    break;
                }
            }
            // The id goes into the item as its row. Two assets with the same name and the same
            // problem would otherwise be taken for a repeat by add and shown once.
            list.add(PendingTarget::assets, trIn("etax_pending", "Bens e depreciação") + ": " + name,
                     humanIssue({std::string(own::assetRecord), problem, Json::object()}, evaluated), {}, assetId);
            list.handledCodes({own::assetRecord});
        }
    }
    // 8. Employee wages.
    if (!facts.wagesReady) {
        // The detail gives the wages total of the books, which the amounts entered per person have
        // to reach.
        list.add(PendingTarget::wages,
                 tr("Funcionários / Arubaito / Pāto (給料賃金)"),
                 tr("Informe quanto cada pessoa recebeu no ano. A soma precisa ser igual ao Histórico.") +
                     " " + bookTotalLabel() + ": " + yen(facts.wagesRecorded));
        // The engine's and the projection's issues about the same wages.
        list.handledCodes({"employee_wages", "records_wages", "expense_details", own::wages, own::aoiroWages});
    }
    // 9. Rent received without a rental.
    if (raised(facts.ownIssues, own::rentalUnregistered)) {
        list.add(PendingTarget::rental,
                 tr("Aluguéis recebidos sem locação cadastrada"),
                 tr("Há aluguéis recebidos no livro. Cadastre o imóvel alugado."));
        list.handledCodes({own::rentalUnregistered});
    }
    // 10. Customers, suppliers and paid rent.
    if (!facts.salaryOnly) checkCounterparties(list, facts, evaluated);
    // 11. Old other revenue.
    for (const EngineIssue* issue : issuesOf(facts.ownIssues, own::otherRevenue)) {
        list.add(PendingTarget::information, trIn("etax_pending", "Outras receitas"),
                 humanIssue(*issue, evaluated));
        list.handledCodes({own::otherRevenue});
    }
    // 12. Remaining issues: the projection's own texts, then the engine's
    // issues, each led by its code.
    auto addRemaining = [&list](PendingTarget target, const std::string& friendly) {
        // The title takes the text up to the first full stop followed by a space, and the detail
        // all of it: "A. B" gives a title ending in "A". Without such a stop find returns npos,
        // and substr then takes the whole text.
        const std::size_t sentence = friendly.find(". ");
        list.add(target, pendingTargetTitle(target) + ": " + friendly.substr(0, sentence), friendly);
    };
    // No result is passed here, so the call only removes repeats from the projection's own issues.
    for (const auto& issue : engineIssueSet(facts.ownIssues, nullptr)) {
        // Relies on the checks above having registered their codes. One moved below this loop
        // would have its issue listed twice, once in general words.
        if (list.isHandled(issue)) continue;
        addRemaining(targetOfIssue(issue), app::humanIssue(issue, evaluated));
    }
    // Takes in the electronic issues of the result as well, so an issue present in both places
    // appears once.
    for (const auto& issue : engineIssueSet(facts.engineIssues, facts.result)) {
        if (list.isHandled(issue)) continue;
        addRemaining(targetOfIssue(issue), app::humanIssue(issue, evaluated));
    }
    // 13. Nothing found, yet not ready.
    if (list.empty() && !facts.ready) {
        // Comes before the optional sections on purpose of the test above: suggestions would make
        // the list non-empty and hide that nothing explains why the declaration is not ready.
        list.add(PendingTarget::information, tr("Confirmação das informações"),
                 tr("Abra as informações fiscais, confira cada ficha e salve novamente."));
    }
    // 14. Optional sections.
    if (evaluated) checkOptionalSections(list, *evaluated);
    return list.take();
}

namespace {

// Reasons in marking order; only entries of the books are marked, each once.
class ReasonMarks {
public:
    // Keeps views of the ids, not copies, so the entries must outlive this object and stay in
    // place.
    explicit ReasonMarks(const std::vector<Entry>& entries) {
        bookIds_.reserve(entries.size());
        for (const auto& entry : entries) {
            if (!entry.id.empty()) bookIds_.insert(entry.id);
        }
    }
    void mark(const Entry& entry, EntryGap gap) {
        // Entries without an id, or whose id is not among the books' entries, are passed over
        // silently.
        if (entry.id.empty() || !bookIds_.count(entry.id)) return;
        // The first reason given to an entry stays, so the order of the calls to mark sets which
        // reason wins.
        if (!marked_.insert(entry.id).second) return;
        reasons_.emplace_back(entry.id, gap);
    }
    void mark(const EntryRefs& entries, EntryGap gap) {
        for (const auto& entry : entries) mark(entry, gap);
    }
    ReviewReasons take() { return std::move(reasons_); }

private:
    std::unordered_set<std::string_view> bookIds_;
    // Views of the ids of the marked entries themselves, which may belong to the summary and not
    // to the books' list; these too must live until the marks are taken.
    std::unordered_set<std::string_view> marked_;
    ReviewReasons reasons_;
};

const EntryRefs& lineOf(const DeclarationSummary* summary, DeclarationLine line) {
    static const EntryRefs none;
    // Without a summary or without the line, callers get an empty list and can mark it without a
    // check of their own.
    if (!summary) return none;
    auto it = summary->lineEntries().find(line);
    return it == summary->lineEntries().end() ? none : it->second;
}

// The year is that of the local date, so an entry close to midnight at New Year is counted by
// local time.
bool inYear(const Entry& entry, int year) { return entry.date.toLocal().year() == year; }

// Compares the stored Japanese category exactly; an entry without a category is not rental income.
bool isRentalIncomeKey(const std::optional<std::string>& key) {
    if (!key) return false;
    for (std::string_view rental : {"賃貸料", "礼金・権利金", "更新料", "名義書換料", "その他（不動産）"}) {
        if (*key == rental) return true;
    }
    return false;
}

// Collects the entries behind the problems that come first. An entry with several reasons keeps
// the earliest one marked: a missing vehicle, then classification, then wages, then rental.
ReviewReasons urgentReasons(const ReviewFacts& facts) {
    static const std::vector<Entry> none;
    const std::vector<Entry>& entries = facts.entries ? *facts.entries : none;
    ReasonMarks marks(entries);
    if (facts.salaryOnly) {
        if (facts.accountingReady) return {};
        for (const auto& entry : entries) {
            // These entries contradict a salary-only declaration. Those with an amount of 0 or of
            // another year are left alone.
            if (entry.usage == Usage::commercial && entry.amount != 0 && inYear(entry, facts.year)) {
                marks.mark(entry, EntryGap::salaryProfile);
            }
        }
        return marks.take();
    }
    if (facts.unbookedVehicleOperations) {
        for (const auto& entry : entries) {
            if (facts.unbookedVehicleOperations->contains(entry.id)) marks.mark(entry, EntryGap::generic);
        }
    }
    if (facts.summary) marks.mark(facts.summary->unclassified(), EntryGap::classification);
    // The mismatch concerns the total of the line and not one entry, so all entries on the wages
    // line are marked.
    if (!facts.wagesReady) marks.mark(lineOf(facts.summary, DeclarationLine::wages), EntryGap::wages);
    if (raised(facts.ownIssues, own::rentalUnregistered)) {
        // The issue is only tested for its code, so the entries are searched for here by use,
        // direction, category and year.
        for (const auto& entry : entries) {
            if (entry.usage == Usage::commercial && entry.isIncome && isRentalIncomeKey(entry.category) &&
                inYear(entry, facts.year)) {
                marks.mark(entry, EntryGap::rental);
            }
        }
    }
    return marks.take();
}

// Reasons that matter once nothing urgent is left. A salary-only declaration has none of them.
ReviewReasons detailedReasons(const ReviewFacts& facts) {
    static const std::vector<Entry> none;
    if (facts.salaryOnly) return {};
    ReasonMarks marks(facts.entries ? *facts.entries : none);
    // The paid rent is reviewed when an issue of the engine leads to it.
    if (facts.engineIssues && std::any_of(facts.engineIssues->begin(), facts.engineIssues->end(), [](const EngineIssue& issue) {
            return targetOfIssue(issue) == PendingTarget::rents;
        })) {
        marks.mark(lineOf(facts.summary, DeclarationLine::rent), EntryGap::rents);
    }
    // As with wages, a total that differs cannot be pinned on one entry, so the whole line is
    // marked. The same goes for the two lines below.
    if (raised(facts.ownIssues, own::customers)) {
        marks.mark(lineOf(facts.summary, DeclarationLine::sales), EntryGap::revenue);
    }
    if (raised(facts.ownIssues, own::suppliers)) {
        marks.mark(lineOf(facts.summary, DeclarationLine::purchases), EntryGap::purchase);
    }
    if (raised(facts.ownIssues, own::otherRevenue)) {
        marks.mark(lineOf(facts.summary, DeclarationLine::otherIncome), EntryGap::otherIncome);
    }
    return marks.take();
}

std::vector<std::string> idsOf(const ReviewReasons& reasons) {
    std::vector<std::string> ids;
    ids.reserve(reasons.size());
    for (const auto& [id, gap] : reasons) ids.push_back(id);
    return ids;
}

} // namespace

ReviewReasons reviewReasons(const ReviewFacts& facts, bool urgentOnly) {
    ReviewReasons urgent = urgentReasons(facts);
    // Urgent reasons hide the detailed ones until they are settled. With urgentOnly an empty
    // result means nothing urgent, not that there is nothing to review.
    if (!urgent.empty() || urgentOnly) return urgent;
    return detailedReasons(facts);
}

std::vector<std::string> historyReviewIds(const ReviewFacts& facts) { return idsOf(reviewReasons(facts)); }

// Passes true, so the detailed reasons are never worked out here, even when nothing is urgent.
std::vector<std::string> urgentReviewIds(const ReviewFacts& facts) { return idsOf(reviewReasons(facts, true)); }

std::vector<std::string> wageEntryIds(const DeclarationSummary& summary) {
    std::vector<std::string> ids;
    const auto wages = summary.lineEntries().find(DeclarationLine::wages);
    if (wages == summary.lineEntries().end()) return ids;
    for (const Entry& entry : wages->second) {
        // Entries without an id cannot be referred to and are left out, so the list may be shorter
        // than the line.
        if (!entry.id.empty()) ids.push_back(entry.id);
    }
    return ids;
}

std::optional<std::size_t> rowPosition(const PendingItem& item) {
    // A JSON number can be held as unsigned or as signed, and items built here from int64 values
    // are signed, so both kinds are accepted. Negative numbers, null and texts such as an asset's
    // id give nullopt.
    if (item.row.is_number_unsigned()) return item.row.get<std::size_t>();
    if (item.row.is_number_integer() && item.row.get<std::int64_t>() >= 0) {
        return static_cast<std::size_t>(item.row.get<std::int64_t>());
    }
    return std::nullopt;
}

} // namespace app
