/*
 * Checks the deduction and salary rows of a declaration input and lists what is still to be filled
 * in or confirmed. deductionGaps gets the rows of one kind after another from deductionRowsOf and
 * puts each through two tests: blankRowFields for the row's own fields, and confirmed for the
 * document record whose source_id is the row's id. documentMode links the two sides, since the
 * mode a row needs now must be the mode its record was confirmed with. Nothing is kept between
 * calls, so a gap closes as soon as the input itself is complete.
 */
#include "app/declaration/etax_blank_fields.h"

#include <algorithm>
#include <array>
#include <set>

#include "app/declaration/etax_gaps.h"
#include "app/declaration/picked_text.h"
#include "core/errors.h"
#include "core/text.h"
#include "etax_lab/salary_reconciliation.h"

namespace app {
namespace {

using core::Json;

// deductionGaps walks this list, so its order is the order of the gaps. Rent is not in it: rent
// rows are checked only through a direct call of blankRowFields.
constexpr std::array<std::string_view, 6> kDeductionKinds = {"social", "life", "earthquake",
                                                             "medical", "family", "salary"};

// A static object, so that the references handed out by mapAt stay valid after the call.
const Json& emptyMap() {
    static const Json empty = Json::object();
    return empty;
}

// The result refers into object or to the shared empty map, so object must outlive it.
const Json& mapAt(const Json& object, std::string_view key) {
    const Json& value = core::valueAt(object, key);
    return value.is_object() ? value : emptyMap();
}

// Text of spaces alone counts as blank, because it is trimmed before the test.
bool textBlank(const Json& row, std::string_view key) {
    const Json& value = core::valueAt(row, key);
    if (value.is_null()) return true;
    if (value.is_string()) return core::trim(value.get_ref<const std::string&>()).empty();
    return false; // a number or a flag written as text is never empty
}

// An entered 0 counts as filled and a missing amount does not. That is why the labels for
// "compensated" and "social" ask for a 0 when there was nothing.
bool amountBlank(const Json& row, std::string_view key) { return !core::isInteger(core::valueAt(row, key)); }

bool isFalse(const Json& row, std::string_view key) { return core::boolAt(row, key) == false; }
bool isTrue(const Json& row, std::string_view key) { return core::boolAt(row, key) == true; }

// Keys of the fields a row must have, split by the test they get: textBlank or amountBlank. The
// views point at string literals, so the struct can be returned and copied freely.
struct Required {
    std::vector<std::string_view> texts;
    std::vector<std::string_view> amounts;
};

// The list may depend on the row's own values, so it has to be worked out again after an edit. An
// unlisted kind gets two empty lists and therefore has no blank fields.
Required requiredFields(std::string_view kind, const Json& row) {
    if (kind == "social") return {{"kind", "issuer"}, {"paid"}};
    if (kind == "life") {
        Required r{{"issuer", "kind", "contract_regime"}, {"paid"}};
        // The date is asked for only once the regime is "old"; while the regime is blank, the
        // regime itself is the reported gap.
        if (core::valueAt(row, "contract_regime") == "old") r.texts.push_back("contract_date");
        return r;
    }
    if (kind == "earthquake") return {{"issuer"}, {"paid"}};
    if (kind == "medical") return {{"patient", "provider"}, {"paid", "compensated"}};
    if (kind == "family") {
        Required r{{"name", "birth", "relation"}, {"income"}};
        // A family row marked as not resident needs six fields instead of four: name, birth,
        // relation and country as texts, income and remittance_yen as amounts.
        if (isFalse(row, "resident")) {
            r.texts.push_back("country");
            r.amounts.push_back("remittance_yen");
        }
        return r;
    }
    if (kind == "salary") return {{"payer", "address"}, {"gross", "tax", "social"}};
    if (kind == "rent") return {{"payee", "address", "property"}, {"business_percent"}};
    return {};
}

// The key whose value confirmed compares with the document's amount; it must name the same field
// that requiredFields asks for in that kind.
std::string_view amountKey(std::string_view kind) {
    if (kind == "family") return "income";
    if (kind == "salary") return "gross";
    return "paid";
}

// The ids of the slips that a consolidated slip of a later employer takes
// in; none when the slips cannot be reconciled.
std::set<std::string> mergedSlipIds(const Json& extra) {
    std::set<std::string> merged;
    const Json& salaries = core::valueAt(extra, "salaries");
    if (!salaries.is_array()) return merged;
    Json slips = Json::array();
    for (const Json& slip : salaries) {
        if (slip.is_object()) slips.push_back(slip);
    }
    try {
        // A slip that went in but did not come out was merged. With ids A and B given and only B
        // kept, the result holds A.
        const Json kept = etax::reconcileSalarySlips(slips);
        std::set<std::string> after;
        for (const Json& slip : kept) after.insert(core::compactJson(core::valueAt(slip, "id")));
        for (const Json& slip : slips) {
            const std::string id = core::compactJson(core::valueAt(slip, "id"));
            if (!after.count(id)) merged.insert(id);
        }
    } catch (...) {
        // Refused slips (duplicates, diverging copies) are all checked as they are.
        merged.clear();
    }
    return merged;
}

// The one document record of the row, or null when none or several match.
const Json* documentOf(const Json& row, const std::vector<const Json*>& documents) {
    const Json& id = core::valueAt(row, "id");
    // Without this test a row that has no id could be paired with a record that has no source_id.
    if (id.is_null()) return nullptr;
    const Json* found = nullptr;
    for (const Json* document : documents) {
        if (!core::jsonEquals(core::valueAt(*document, "source_id"), id)) continue;
        // A second match gives null instead of a pick between the two, so the row stays
        // unconfirmed until one record is left.
        if (found) return nullptr;
        found = document;
    }
    return found;
}

// Holds only while the record still agrees with the present input. If a document was confirmed at
// 12000 and the row's paid is changed to 13000, the amounts differ and the row gets its "confirm"
// gap back; a changed taxpayer name does the same.
bool confirmed(std::string_view kind, const Json& row, const Json* document, const Json& extra,
               const Json& taxpayer) {
    if (!document) return false;
    const Json& doc = *document;
    const std::string mode = documentMode(kind, row, extra);
    if (core::intAt(doc, "year") != 2026) return false;
    if (!core::jsonEquals(core::valueAt(doc, "amount"), core::valueAt(row, amountKey(kind)))) return false;
    if (!core::jsonEquals(core::valueAt(doc, "taxpayer"), taxpayer)) return false;
    if (!isTrue(doc, "reviewed") || !isTrue(doc, "retained_five_years")) return false;
    // The needed mode can change after the confirmation: switching the medical detail_mode to
    // "separate_statement" turns "electronic_details" into "retained_receipt", and earlier medical
    // records no longer count.
    if (core::valueAt(doc, "mode") != mode) return false;
    if (mode == "electronic_details") {
        if (!isTrue(doc, "certificate_details_complete")) return false;
        if (textBlank(doc, "issuer")) return false;
    }
    return true;
}

struct FieldLabel {
    std::string_view key;
    PickedText label;
};
// "kind" is left out because its name depends on the row kind; rowFieldName treats it first.
// "paper" and "confirm" are marks set by deductionGaps, not fields of a row. The array size must
// be raised together with the entries.
const std::array<FieldLabel, 26> kRowFieldLabels = {{
    {"paid", {"valor pago", "支払額"}},
    {"issuer", {"emissor do comprovante", "証明書発行者"}},
    {"contract_regime", {"regime do contrato", "契約区分"}},
    {"contract_date", {"data do contrato antigo", "旧契約日"}},
    {"patient", {"paciente", "患者氏名"}},
    {"provider", {"hospital/prestador", "病院等"}},
    {"compensated", {"reembolso recebido (0 se não houve)", "補填額（なしは0）"}},
    {"name", {"nome", "名称"}},
    {"birth", {"nascimento", "生年月日"}},
    {"relation", {"parentesco", "続柄"}},
    {"income", {"rendimento anual", "年間所得"}},
    {"country", {"país", "国名"}},
    {"remittance_yen", {"remessas no ano", "年間送金額"}},
    {"payer", {"empregador", "勤務先の名称"}},
    {"address", {"endereço", "所在地"}},
    {"gross", {"salário bruto", "支払金額"}},
    {"tax", {"imposto retido", "源泉徴収税額"}},
    {"social", {"contribuições sociais (0 se não houve)", "社会保険料等（なしは0）"}},
    {"payee", {"proprietário", "貸主の氏名"}},
    {"property", {"imóvel", "物件"}},
    {"business_percent", {"percentual profissional", "事業割合"}},
    {"date", {"data do pagamento", "支払日"}},
    {"payment_amount", {"valor do pagamento", "支払額"}},
    {"amount", {"valor anual", "年間金額"}},
    {"paper", {"apresentação em papel dos comprovantes do exterior", "国外書類の書面提出"}},
    {"confirm", {"confirmação do comprovante", "証明書の確認"}},
}};

} // namespace

// Keys come out in the order of requiredFields. A medical row with only patient and paid filled
// gives "provider", then "compensated". A row that is not a map is read as empty, so all its
// required fields are blank.
std::vector<std::string> blankRowFields(std::string_view kind, const Json& row) {
    const Json& map = row.is_object() ? row : emptyMap();
    const Required required = requiredFields(kind, map);
    std::vector<std::string> blank;
    for (auto key : required.texts) {
        if (textBlank(map, key)) blank.emplace_back(key);
    }
    for (auto key : required.amounts) {
        if (amountBlank(map, key)) blank.emplace_back(key);
    }
    // Payments are a list, not a field, so a missing one is reported by the two keys it would
    // need. The contents of payments already there are not examined here.
    if (kind == "rent") {
        const Json& payments = core::valueAt(map, "payments");
        if (!payments.is_array() || payments.empty()) {
            blank.emplace_back("date");
            blank.emplace_back("payment_amount");
        }
    }
    return blank;
}

// "not_required" does not free a row from having a record: confirmed still wants one, carrying
// that same mode.
std::string documentMode(std::string_view kind, const Json& row, const Json& extra) {
    if (kind == "family") {
        return isFalse(row, "resident") && !isTrue(row, "already_employer_presented") ? "paper_separate"
                                                                                       : "not_required";
    }
    if (kind == "medical") {
        return core::valueAt(mapAt(extra, "medical"), "detail_mode") == "separate_statement" ? "retained_receipt"
                                                                                             : "electronic_details";
    }
    if (kind == "life" || kind == "earthquake") return "electronic_details";
    if (kind == "social") {
        const Json& socialKind = core::valueAt(row, "kind");
        // The text must match one of these two names exactly; any other contribution falls to
        // "not_required".
        return socialKind == "国民年金" || socialKind == "国民年金基金" ? "electronic_details" : "not_required";
    }
    return "not_required";
}

const Json& documentAmount(std::string_view kind, const Json& row) { return core::valueAt(row, amountKey(kind)); }

std::vector<DeductionGap> deductionGaps(const Json& input) {
    std::vector<DeductionGap> gaps;
    const Json& details = mapAt(input, "details");
    const Json& extra = mapAt(input, "extra");
    const Json& taxpayer = core::valueAt(mapAt(input, "identity"), "name");
    // These pointers lead into input, which stays unchanged for the whole call.
    std::vector<const Json*> documents;
    const Json& stored = core::valueAt(mapAt(input, "profile"), "documents");
    if (stored.is_array()) {
        for (const Json& document : stored) {
            if (document.is_object()) documents.push_back(&document);
        }
    }
    const std::set<std::string> merged = mergedSlipIds(extra);

    for (auto kind : kDeductionKinds) {
        Json rows;
        // The catch sits inside the loop so that one mistyped list skips its own kind and the
        // others are still checked.
        try {
            rows = deductionRowsOf(kind, details, extra);
        } catch (const core::TypeError&) {
            continue; // a list of another type holds no rows to check
        }
        // i also counts the merged slips skipped below, so a gap's index is still the row's place
        // in the full list. A row that is not a map is checked as empty, but the gap carries the
        // stored value.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Json& row = rows[i].is_object() ? rows[i] : emptyMap();
            if (kind == "salary" && merged.count(core::compactJson(core::valueAt(row, "id")))) continue;
            std::vector<std::string> fields = blankRowFields(kind, row);
            const Json* document = documentOf(row, documents);
            // Two confirmations are needed for paper: one on the row and one on its document.
            // Either one missing adds the mark.
            if (kind == "family" && documentMode(kind, row, extra) == "paper_separate" &&
                (!isTrue(row, "paper_presentation_confirmed") || !document ||
                 !isTrue(*document, "presentation_confirmed"))) {
                fields.emplace_back("paper");
            }
            if (!confirmed(kind, row, document, extra, taxpayer)) fields.emplace_back("confirm");
            if (!fields.empty()) gaps.push_back({std::string(kind), i, rows[i], std::move(fields)});
        }
    }
    return gaps;
}

// For "kind", every row kind except "life" gets the wording for a contribution.
std::string rowFieldName(std::string_view kind, std::string_view key) {
    if (key == "kind") {
        return kind == "life" ? tr("tipo de seguro")
                              : tr("tipo de contribuição");
    }
    for (const auto& row : kRowFieldLabels) {
        if (row.key == key) return row.label.text();
    }
    return std::string(key);
}

} // namespace app
