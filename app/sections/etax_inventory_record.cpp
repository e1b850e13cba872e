/*
 * Carries a stock loss from its stored record to the dialog and back, then books all losses into
 * the yearly inventory review. A form is checked field by field first, and only a form with no
 * problems and a ticked confirmation becomes a record, which the stock loss calculator must
 * accept. Saving the list works on a copy of the section map: it stores the losses and the review,
 * reduces the closing stock by the assessed losses, and checks the review against those adjusted
 * amounts. A refusal leaves as an exception before anything is returned.
 */
#include "app/sections/etax_inventory_record.h"

#include "app/i18n/formats.h"
#include "app/shell/record_ids.h"
#include "core/text.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/inventory_disaster_2026.h"

namespace app {

const SectionFields& stockLossFields() {
    using K = SectionFieldKind;
    // Built once, on the first call, so the returned reference stays valid. Each key names both a
    // text of the form and a key of the saved record; a changed key must also change in
    // stockLossRecord.
    static const SectionFields fields = {
        {"description", {"Mercadorias atingidas", "被災した商品"}, K::text},
        {"cause", {"Causa e comprovante do sinistro", "被害原因と証拠資料"}, K::text},
        {"date", {"Data de 2026 — AAAA-MM-DD", "被災日（2026年）YYYY-MM-DD"}, K::date},
        {"quantity", {"Quantidade", "数量"}, K::amount},
        {"unit_cost", {"Custo unitário (¥)", "単価（円）"}, K::amount},
        {"recoverable_value", {"Valor recuperável total (¥; nenhum: 0)", "回収可能な総額（円。なしは0）"}, K::amount},
        {"insurance", {"Indenização definida em 2026 (¥; nenhuma: 0)", "2026年に確定した補償金（円。なしは0）"}, K::amount},
        {"insurance_entry_id",
         {"Referência do lançamento da indenização já registrada", "計上済補償金の仕訳参照番号"},
         K::text},
    };
    return fields;
}

const SectionFields& stockLossDesignationFields() {
    static const SectionFields fields = {
        {"designation_reference",
         {"Referência da designação oficial (nome do desastre/decreto)", "特定非常災害の指定（災害名・政令）"},
         SectionFieldKind::text},
    };
    return fields;
}

const SectionFieldMessages& stockLossMessages() {
    static const SectionFieldMessages messages = {
        {"Preencha este campo", "入力してください"},
        {"Informe um inteiro não negativo", "0以上の整数を入力"},
    };
    return messages;
}

const std::vector<SectionChoice>& inventoryMethods() {
    static const std::vector<SectionChoice> methods = {
        {"latest_purchase_cost", {"Último preço de compra — método legal padrão", "最終仕入原価法（法定評価方法）"}},
        {"specific_identification", {"Identificação específica", "個別法"}},
        {"fifo", {"Primeiro a entrar, primeiro a sair", "先入先出法"}},
        {"weighted_average", {"Custo médio ponderado", "総平均法"}},
    };
    return methods;
}

namespace {

// Appends to a copy, so the shared static list keeps its own fields. Loading and checking both use
// this joined list; a field missing here would be neither filled from a record nor validated.
SectionFields allStockLossFields() {
    SectionFields all = stockLossFields();
    for (const SectionField& field : stockLossDesignationFields()) all.push_back(field);
    return all;
}

} // namespace

StockLossForm stockLossForm(const core::Json* record) {
    StockLossForm form;
    form.texts = sectionTexts(allStockLossFields(), record);
    form.specifiedDisaster = recordFlag(record, "specified_disaster");
    form.lossInClosingInventory = recordFlag(record, "loss_already_in_closing_inventory");
    form.insuranceInRevenue = recordFlag(record, "insurance_already_in_revenue");
    return form;
}

// A key not named here counts as shown. The two flags tested here also decide in stockLossRecord
// whether the references are written, so both places must change together.
bool stockLossFieldShown(const StockLossForm& form, std::string_view key) {
    if (key == "insurance_entry_id") return form.insuranceInRevenue;
    if (key == "designation_reference") return form.specifiedDisaster;
    return true;
}

SectionProblems stockLossProblems(const StockLossForm& form) {
    return sectionFieldProblems(
        allStockLossFields(), form.texts, [&form](std::string_view key) { return stockLossFieldShown(form, key); },
        stockLossMessages());
}

// The document and insurance confirmations are written as true without a form field of their own.
// The single tick tested in saveStockLoss stands behind them, so that test has to come before this
// call.
core::Json stockLossRecord(const StockLossForm& form, const std::string& id) {
    core::Json record = core::Json::object();
    record["id"] = id;
    record["kind"] = "trading_stock";
    record["documents_confirmed"] = true;
    record["insurance_right_fixed_2026"] = true;
    record["loss_already_in_closing_inventory"] = form.lossInClosingInventory;
    record["insurance_already_in_revenue"] = form.insuranceInRevenue;
    // The three designation keys are written together or left out together, so a reference typed
    // before the switch was turned off does not reach the record.
    if (form.specifiedDisaster) {
        record["specified_disaster"] = true;
        record["specified_disaster_confirmed"] = true;
        record["designation_reference"] = trimmedText(form.texts, "designation_reference");
    }
    for (const char* key : {"description", "cause", "date"}) record[key] = trimmedText(form.texts, key);
    for (const char* key : {"quantity", "unit_cost", "recoverable_value", "insurance"}) {
        record[key] = amountText(form.texts, key);
    }
    if (form.insuranceInRevenue) record["insurance_entry_id"] = trimmedText(form.texts, "insurance_entry_id");
    return record;
}

StockLossSave saveStockLoss(const StockLossForm& form, const core::Json* edited, RecordIdClock& ids) {
    StockLossSave save;
    save.problems = stockLossProblems(form);
    if (!save.problems.empty()) return save;
    // The save button waits for the box; an unticked form builds nothing.
    if (!form.confirmed) return save;
    // An edited record keeps its id; a new one, or one whose id is empty, draws the next id.
    // Nothing else is taken from the edited record, since the form supplies the rest.
    std::string id = edited ? recordText(*edited, "id") : std::string();
    if (id.empty()) id = ids.next("STOCK");
    core::Json record = stockLossRecord(form, id);
    // Called only for its refusal; the result is dropped. The array holds this one record, so the
    // sum of all losses is weighed against the books later, in saveInventory.
    etax::assessInventoryDisasters2026(core::Json::array({record}));
    save.record = std::move(record);
    return save;
}

std::string inventoryMethodOf(const core::Json& copy) {
    return sectionChoiceOr(inventoryMethods(), recordText(core::valueAt(copy, "inventory_review"), "method"),
                           "latest_purchase_cost");
}

std::string inventoryBookAmountText(const core::Json& bookAmounts, std::string_view key) {
    // A missing amount is told apart from zero: a stored 0 goes through yen, while an absent one
    // gives the text.
    const std::optional<std::int64_t> amount = core::intAt(bookAmounts, key);
    if (!amount) return tr("não informado");
    return yen(*amount);
}

core::Json saveInventory(const core::Json& copy, const std::vector<core::Json>& losses, const std::string& method,
                         const core::Json& bookAmounts) {
    core::Json result = copy;
    result["inventory_disasters"] = core::Json(losses);
    core::Json review = core::Json::object();
    review["year"] = 2026;
    review["method"] = method;
    // These confirmations are set without a parameter to decide them, so the caller must have
    // obtained them before calling.
    for (const char* flag : {"method_election_confirmed", "opening_confirmed", "closing_count_confirmed",
                             "valuation_confirmed", "documents_retained", "other_revenue_reconciled"}) {
        review[flag] = true;
    }
    // The review keeps the book amounts as they stand, before any loss is taken off. The adjusted
    // figures below serve the check alone and are not stored.
    for (const char* key : {"opening_inventory", "closing_inventory", "other_revenue"}) {
        review[key] = core::valueAt(bookAmounts, key);
    }
    result["inventory_review"] = review;

    const core::Json assessment = etax::assessInventoryDisasters2026(result["inventory_disasters"]);
    const std::optional<std::int64_t> closing = core::intAt(bookAmounts, "closing_inventory");
    const std::optional<std::int64_t> otherRevenue = core::intAt(bookAmounts, "other_revenue");
    const std::int64_t reduction = core::requireInt(assessment, "closing_inventory_reduction");
    const std::int64_t addition = core::requireInt(assessment, "insurance_income_addition");
    // Both amounts are tested before they are dereferenced. A loss equal to the stock passes:
    // closing 500000 with reduction 500000 leaves 0, while closing 499999 is refused.
    if (!closing || !otherRevenue || *closing < reduction) {
        throw core::FormatException("Saldo de estoque insuficiente ou desconhecido.");
    }
    core::Json adjusted = core::Json::object();
    adjusted["opening_inventory"] = core::valueAt(bookAmounts, "opening_inventory");
    // With closing 800000 and reduction 150000 the check sees 650000; other revenue 20000 with
    // addition 50000 becomes 70000.
    adjusted["closing_inventory"] = *closing - reduction;
    adjusted["other_revenue"] = etax::addMoney(*otherRevenue, addition);
    etax::validateInventoryReview2026(adjusted, core::Json{{"extensions2026", result}});
    return result;
}

} // namespace app
