/*
 * Turns the dialog state of a real estate sale into the JSON record that is stored, and a stored
 * record back into dialog state. Static field tables drive both ways: saleForm reads a row into
 * texts, and saveSale judges the texts, writes them and puts the result before
 * etax::realEstateSale2026. Input mistakes come back as problems by key with no record, while a
 * missing confirmation and the calculator's refusals leave as exceptions. A refusal over
 * fractional building wear also sets a flag in the form that reveals a further field, so the same
 * SaleForm must be kept between attempts.
 */
#include "app/sections/etax_real_estate_record.h"

#include "app/i18n/refusal.h"
#include "app/shell/record_ids.h"
#include "etax_lab/real_estate_sale_2026.h"

namespace app {

namespace {

using V = RealtyValue;

// Has to match the calculator's wording after the key, leading space included, because saveSale
// recognises the fractional case by this text alone.
constexpr std::string_view kFractionTail = " contém fração de iene";

// substr clamps the length, so a text shorter than head compares unequal instead of throwing.
bool startsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

bool isChoice(const std::vector<SectionChoice>& choices, std::string_view value) {
    for (const SectionChoice& choice : choices) {
        if (choice.value == value) return true;
    }
    return false;
}

} // namespace

// The dates are plain text here, so realtyProblems checks only that they are filled in, not their
// format. The optional building fields are never reported as missing, whatever the kind and usage
// of the sale.
const RealtyFields& saleFields() {
    static const RealtyFields fields = {
        {"property_address", {"Endereço do imóvel vendido", "所在地番"}},
        {"area_m2", {"Área do edifício m² (opcional)", "建物の面積㎡（任意）"}, V::text, true},
        {"counterparty_name", {"Comprador", "買主の氏名（名称）"}},
        {"counterparty_address", {"Endereço do comprador", "買主の住所（所在地）"}},
        {"seller_name", {"De quem foi comprado (opcional)", "購入先の氏名（任意）"}, V::text, true},
        {"seller_address", {"Endereço de quem vendeu (opcional)", "購入先の住所（任意）"}, V::text, true},
        {"acquired", {"Data de aquisição AAAA-MM-DD", "購入・建築年月日 YYYY-MM-DD"}},
        {"contract_date", {"Data do contrato de venda AAAA-MM-DD", "売買契約日 YYYY-MM-DD"}},
        {"sale_date", {"Data da entrega em 2026 AAAA-MM-DD", "引き渡した日 YYYY-MM-DD"}},
        {"proceeds", {"Preço de venda (¥)", "譲渡価額（円）"}, V::yen},
        {"purchase_price", {"Preço de compra/construção (¥)", "購入・建築代金（円）"}, V::yen},
        {"acquisition_expenses", {"Despesas de aquisição (¥; nenhuma: 0)", "取得時の費用（円。なしは0）"}, V::yen},
        {"statutory_life", {"Edifício sem uso no negócio: vida útil legal (anos)", "非業務用建物：法定耐用年数"}, V::count, true},
        {"accumulated_depreciation", {"Edifício do negócio/locação: depreciação acumulada até a venda (¥)", "業務用建物：譲渡時までの償却費累計額（円）"}, V::yen, true},
        {"asset_id", {"Edifício do negócio/locação: ficha do bem", "業務用建物：資産台帳の番号"}, V::text, true},
        {"receivable", {"Saldo ainda a receber (¥; nenhum: 0)", "未収金（円。なしは0）"}, V::yen},
        {"receivable_date", {"Vencimento do saldo AAAA-MM-DD (opcional)", "未収金の受領予定日（任意）"}, V::text, true},
    };
    return fields;
}

// All three are optional, so a field that shows but is blank raises no problem. Each key also has
// its branch in saleCertifiedShown; a key added here alone would never be judged or written.
const RealtyFields& saleCertifiedFields() {
    static const RealtyFields fields = {
        {"certified_estimated_cost", {"Custo estimado de 5% confirmado pelo fisco (¥)", "概算取得費（5％）の確認額（円）"}, V::yen, true},
        {"certified_building_depreciation", {"Desgaste do edifício confirmado pelo fisco (¥)", "建物の減価の額の確認額（円）"}, V::yen, true},
        {"fractional_assessment_reference", {"Referência do valor confirmado (documento/consulta)", "確認額の根拠（資料・照会先）"}, V::text, true},
    };
    return fields;
}

const RealtyFields& saleCostFields() {
    static const RealtyFields fields = {
        {"payee_name", {"Pago a", "支払先の氏名（名称）"}, V::text, false, "supplier"},
        {"payee_address", {"Endereço (opcional)", "支払先の住所（任意）"}, V::text, true},
        {"description", {"Tipo da outra despesa (opcional)", "その他費用の種類（任意）"}, V::text, true},
        {"date", {"Data AAAA-MM-DD", "支払年月日 YYYY-MM-DD"}},
        {"amount", {"Valor (¥)", "支払金額（円）"}, V::yen},
    };
    return fields;
}

const RealtyFields& saleReceiptFields() {
    static const RealtyFields fields = {
        {"date", {"Data AAAA-MM-DD", "受領年月日 YYYY-MM-DD"}},
        {"amount", {"Valor (¥)", "金額（円）"}, V::yen},
    };
    return fields;
}

const std::vector<SectionChoice>& saleKinds() {
    static const std::vector<SectionChoice> kinds = {{"land", {"Terreno", "土地"}}, {"building", {"Edifício", "建物"}}};
    return kinds;
}

const std::vector<SectionChoice>& saleUsages() {
    static const std::vector<SectionChoice> usages = {
        {"business", {"Usado no meu negócio", "自己の事業用"}},
        {"rental", {"Alugado", "貸付用"}},
        {"unused", {"Sem uso", "未利用"}},
        {"other", {"Outro (não é minha residência)", "その他（自己の居住用以外）"}},
    };
    return usages;
}

// Any kind other than "building" gets the land table, so the list is never empty and
// settleSaleCategory can take its front.
const std::vector<SectionChoice>& saleCategories(std::string_view kind) {
    // The first row of each table is the fallback code, residential_land here and house for
    // buildings, so reordering the rows changes what settleSaleCategory picks.
    static const std::vector<SectionChoice> land = {
        {"residential_land", {"Terreno residencial/comercial", "宅地"}},
        {"paddy", {"Arrozal", "田"}},
        {"field", {"Lavoura", "畑"}},
        {"forest", {"Floresta", "山林"}},
        {"miscellaneous", {"Terreno diverso", "雑種地"}},
        {"leasehold", {"Direito de superfície", "借地権"}},
    };
    static const std::vector<SectionChoice> building = {
        {"house", {"Casa", "居宅"}},
        {"condominium", {"Apartamento", "マンション"}},
        {"shop", {"Loja", "店舗"}},
        {"office", {"Escritório", "事務所"}},
    };
    return kind == "building" ? building : land;
}

const std::vector<SectionChoice>& saleCostKinds() {
    static const std::vector<SectionChoice> kinds = {
        {"brokerage", {"Corretagem", "仲介手数料"}},
        {"stamp", {"Imposto do selo", "収入印紙代"}},
        {"other", {"Outra", "その他"}},
    };
    return kinds;
}

// A null row or one that is not an object gives a new sale with the defaults of SaleForm.
// confirmed is left false even if the stored row says documents_confirmed, and
// depreciationFractional starts false too.
SaleForm saleForm(const core::Json* row) {
    SaleForm form;
    // Dumping and parsing again makes a separate value, so edits in the form cannot reach the
    // stored row.
    const core::Json values = row && row->is_object() ? core::Json::parse(row->dump()) : core::Json::object();
    form.texts = realtyTexts(saleFields(), values);
    // Both tables share one map of texts, so their keys must stay distinct.
    for (auto& [key, text] : realtyTexts(saleCertifiedFields(), values)) form.texts[key] = text;
    if (const std::string kind = recordText(values, "kind"); !kind.empty()) form.kind = kind;
    if (const std::string usage = recordText(values, "usage"); !usage.empty()) form.usage = usage;
    if (const std::string category = recordText(values, "category"); !category.empty()) form.category = category;
    const auto estimated = values.find("use_estimated_cost");
    // A missing, null or non-boolean value counts as false.
    form.useEstimatedCost = estimated != values.end() && estimated->is_boolean() && estimated->get<bool>();
    form.costs = sectionRecords(values, "transfer_expense_rows");
    form.receipts = sectionRecords(values, "receipts");
    // Runs after kind and category are both read: a row stored as building with category paddy
    // opens as house.
    settleSaleCategory(form);
    return form;
}

// Needed after each change of form.kind, since the old category stays in the form until then.
// saveSale stores the pair as it finds it and does not call this.
void settleSaleCategory(SaleForm& form) {
    const auto& table = saleCategories(form.kind);
    if (!isChoice(table, form.category)) form.category = std::string(table.front().value);
}

// A field that holds text shows even after the inputs that called for it have changed, so its
// value stays in view and is not dropped on saving.
bool saleCertifiedShown(const SaleForm& form, std::string_view key) {
    const bool held = !trimmedText(form.texts, key).empty();
    const auto proceeds = sectionWholeYen(trimmedText(form.texts, "proceeds"));
    // 5 % is a twentieth, so the estimate is whole only if the price divides by 20. ¥10,000,000
    // gives ¥500,000 and needs no field; ¥10,000,010 leaves a remainder of 10 and shows it. A
    // price that does not parse does not call for the field.
    const bool estimate = held || (proceeds && *proceeds % 20 != 0);
    // Only a building outside a business or letting has its wear computed.
    const bool wear = held || (form.depreciationFractional && form.kind == "building" && form.usage != "business" &&
                               form.usage != "rental");
    if (key == "certified_estimated_cost") return estimate;
    if (key == "certified_building_depreciation") return wear;
    if (key == "fractional_assessment_reference") {
        // The reference shows along with either amount. The recursion is one level deep, as both
        // keys asked for are answered above.
        return held || saleCertifiedShown(form, "certified_estimated_cost") ||
               saleCertifiedShown(form, "certified_building_depreciation");
    }
    return false;
}

// The order matters: problems return first, a missing confirmation throws next, and the calculator
// sees only a record that passed both. form is not const because a refusal may set
// depreciationFractional; nothing else in it changes.
RecordSave saveSale(SaleForm& form, const core::Json* edited, RecordIdClock& ids) {
    RecordSave save;
    // One predicate serves both judging and writing, so the two cannot disagree on which certified
    // fields count.
    const auto shown = [&form](std::string_view key) { return saleCertifiedShown(form, key); };
    save.problems = realtyProblems(saleFields(), form.texts);
    for (auto& [key, problem] : realtyProblems(saleCertifiedFields(), form.texts, shown)) save.problems[key] = problem;
    if (!save.problems.empty()) return save;
    if (!form.confirmed) throw Refusal("Confirme os documentos da venda.");
    core::Json record = core::Json::object();
    const std::string keptId = edited ? recordText(*edited, "id") : std::string();
    // Only a new sale, or an edited row without an id, draws a new id.
    record["id"] = keptId.empty() ? ids.next("RES") : keptId;
    record["kind"] = form.kind;
    record["usage"] = form.usage;
    record["category"] = form.category;
    record["use_estimated_cost"] = form.useEstimatedCost;
    record["transfer_expense_rows"] = core::Json(form.costs);
    record["receipts"] = core::Json(form.receipts);
    // These four are constants, reached only once confirmed has been tested; the form holds no
    // separate value for them.
    record["not_in_inventory"] = true;
    record["not_in_ordinary_income"] = true;
    record["documents_confirmed"] = true;
    record["special_deduction_claimed"] = false;
    writeRealty(saleFields(), form.texts, record);
    writeRealty(saleCertifiedFields(), form.texts, record, shown);
    try {
        // Called for its refusals alone: the result is dropped and the record is stored as built
        // above.
        etax::realEstateSale2026(record);
    } catch (const core::FormatException& refusal) {
        // The wear of the building came out fractional: offer its field.
        if (startsWith(refusal.message(), std::string("building_depreciation").append(kFractionTail))) {
            // The exception still goes on to the caller; the flag takes effect the next time
            // saleCertifiedShown is asked about this form.
            form.depreciationFractional = true;
        }
        throw;
    }
    save.record = std::move(record);
    return save;
}

// kind is stored as given, without a lookup in saleCostKinds, and the row gets no id.
RecordSave saveSaleCost(const std::string& kind, const SectionTexts& texts) {
    RecordSave save;
    save.problems = realtyProblems(saleCostFields(), texts);
    if (!save.problems.empty()) return save;
    core::Json record = {{"kind", kind}};
    writeRealty(saleCostFields(), texts, record);
    save.record = std::move(record);
    return save;
}

// Both fields are required. The row meets the calculator only later, as part of its sale in
// saveSale.
RecordSave saveSaleReceipt(const SectionTexts& texts) {
    RecordSave save;
    save.problems = realtyProblems(saleReceiptFields(), texts);
    if (!save.problems.empty()) return save;
    core::Json record = core::Json::object();
    writeRealty(saleReceiptFields(), texts, record);
    save.record = std::move(record);
    return save;
}

// The annual result is dropped, so an exception is the only sign of a list that fails.
void checkSales(const std::vector<core::Json>& sales) {
    etax::realEstateSalesAnnual2026(core::Json(sales));
}

} // namespace app
