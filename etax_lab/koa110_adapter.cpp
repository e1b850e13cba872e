/*
 * Converts a fiscal result into the ordered fields of a partial KOA110 form, each with a state, an
 * optional amount and the source it came from. The adapter evaluates the input again itself and
 * goes on only if the result it was handed matches that evaluation. The field builders then keep
 * missing amounts apart from zero. A document is attached only when no diagnostic was recorded and
 * the amounts fit the money limit. Refusals are thrown with a code whose message is looked up in a
 * fixed vocabulary.
 */
#include "etax_lab/koa110_adapter.h"

#include <array>
#include <utility>

#include "core/errors.h"

namespace etax {

namespace {

struct Koa110Message {
    std::string_view code;
    std::string_view message;
};

// A code passed alone to the Koa110Exception constructor must have a row here, or messageOf throws
// instead.
constexpr std::array<Koa110Message, 8> vocabulary{{
    {"result_mismatch", "Resultado, estado ou total diverge do cálculo independente das entradas."},
    {"xml_money_limit", "Campo monetário exige inteiro com até 15 dígitos, sinal separado."},
    {"invalid_xml_character", "Caractere proibido pelo XML 1.0."},
    {"invalid_metadata", "Metadados fictícios explícitos e não vazios são obrigatórios."},
    {"invalid_field_set", "Conjunto de campos divergente do contrato parcial."},
    {"invalid_field_order", "Hierarquia, ordem ou rastreabilidade inválida."},
    {"contradictory_state", "Estado e valor contraditórios; ausência não vira zero."},
    {"empty_fragment", "Fragmento sem valores comprovados."},
}};

std::string_view messageOf(std::string_view code) {
    for (const auto& entry : vocabulary) {
        if (entry.code == code) {
            return entry.message;
        }
    }
    // Raised while the exception's arguments are still being prepared, so an unlisted code
    // surfaces as a StateError and no Koa110Exception is built.
    throw core::StateError("Unknown Koa110Exception code: " + std::string(code));
}

} // namespace

Koa110Exception::Koa110Exception(std::string_view code)
    : Koa110Exception(std::string(code), std::string(messageOf(code))) {}

// The base is initialised before the members, so the joined text is made while both strings are
// still intact and only then are they moved. what() reads "code: message".
Koa110Exception::Koa110Exception(std::string code, std::string message)
    : std::runtime_error(code + ": " + message), code_(std::move(code)), message_(std::move(message)) {}

// The limit is the same for both signs, and the limit itself is accepted.
void checkXmlMoney(std::int64_t value) {
    if (value < -maxXmlMoney || value > maxXmlMoney) {
        throw MoneyLimitExceeded();
    }
}

// A value that asInt64 cannot give as an integer is refused with the same exception as one that is
// too large, so callers have one failure to handle.
void checkXmlMoney(const core::Json& value) {
    const auto number = core::asInt64(value);
    if (!number) {
        throw MoneyLimitExceeded();
    }
    checkXmlMoney(*number);
}

core::Json Koa110Field::toJson() const {
    core::Json out = core::Json::object();
    out["path"] = "KOA110/KOA110-1/AIG00000/" + path;
    out["state"] = state;
    // A missing amount is written as null, so a reader can tell it from a known 0.
    out["value"] = value ? core::Json(*value) : core::Json();
    out["source"] = source;
    return out;
}

core::Json Koa110Conversion::toJson() const {
    core::Json out = core::Json::object();
    out["experimental"] = true;
    out["partial_document"] = true;
    out["export_ready"] = false;
    // Follows from the presence of the document, which convert sets as its last step; it is not a
    // flag to be kept in step by hand.
    out["xml_allowed"] = document.has_value();
    out["year"] = year;
    out["currency"] = "JPY";
    out["scenario"] = scenario;
    out["schema"] = "KOA110-013";
    out["namespace"] = std::string(koa110Namespace);
    out["wrapper"] = "LAB (não oficial)";
    out["diagnostics"] = diagnostics;
    core::Json list = core::Json::array();
    for (const auto& field : fields) {
        list.push_back(field.toJson());
    }
    out["fields"] = std::move(list);
    return out;
}

namespace {

bool isInventoryKey(std::string_view key) {
    return key == "opening_inventory" || key == "purchases" || key == "closing_inventory";
}

// The state starts as out_of_scope and stays so when the key is absent. A key present with null
// becomes unknown, and one with an amount becomes known.
Koa110Field inputField(const FiscalInput& input, const std::string& path, const std::string& key) {
    Koa110Field field{path, "out_of_scope", std::nullopt, "inputs." + key};
    const core::Json* value = core::find(input.money(), key);
    const bool flagFalse = input.inventoryApplicable() == false;
    // Comes first so that an absent or null inventory amount reads as not_applicable when
    // inventory is declared inapplicable. An amount actually given still goes on to known, even
    // with the flag false.
    if (flagFalse && isInventoryKey(key) && (!value || value->is_null())) {
        field.state = "not_applicable";
    } else if (value && !value->is_null()) {
        field.state = "known";
        field.value = core::asInt64(*value);
    } else if (value) {
        field.state = "unknown";
    }
    return field;
}

Koa110Field resultField(const FiscalResult& result, const std::string& path, const std::string& key) {
    Koa110Field field{path, "out_of_scope", std::nullopt, "result." + key};
    if (const auto state = result.fieldState(key)) {
        field.state = *state;
        field.value = result.value(key);
    }
    return field;
}

// A sum that is not itself an input. It is known only when both parts are: 300 and 700 give 1000,
// but 300 with a missing purchase amount gives no value at all, never 300.
Koa110Field stockAvailableField(const FiscalInput& input) {
    Koa110Field field{"AIG00070/AIG00100", "out_of_scope", std::nullopt,
                      "inputs.opening_inventory + inputs.purchases"};
    const auto opening = input.moneyValue("opening_inventory");
    const auto purchases = input.moneyValue("purchases");
    if (opening && purchases) {
        field.state = "known";
        field.value = *opening + *purchases; // both at most 2^53 - 1: no overflow
    } else if (input.inventoryApplicable() == false) {
        field.state = "not_applicable";
    } else if (input.hasMoney("opening_inventory") || input.hasMoney("purchases")) {
        field.state = "unknown";
    }
    return field;
}

} // namespace

// Refusals leave as exceptions, while a result that is merely blocked comes back as a conversion
// with diagnostics and no document.
Koa110Conversion Koa110Adapter::convert(const core::Json& input, const FiscalResult& result) const {
    const FiscalInput parsed = FiscalInput::parse(input);
    const FiscalResult independent = FiscalEngine().evaluate(input);
    // Compares the complete JSON of both results, so a difference in a state or status is refused
    // just like one in an amount.
    if (!core::jsonEquals(result.toJson(), independent.toJson())) {
        throw Koa110Exception("result_mismatch");
    }

    Koa110Conversion conversion;
    auto& fields = conversion.fields;
    // The order of these calls is the order of the fields in the output and in the document, so a
    // new field goes in at its place in the form.
    fields.push_back(inputField(parsed, "AIG00020/AIG00030", "sales"));
    fields.push_back(inputField(parsed, "AIG00020/AIG00040", "household_consumption"));
    fields.push_back(inputField(parsed, "AIG00020/AIG00050", "other_revenue"));
    fields.push_back(resultField(independent, "AIG00020/AIG00060", "revenue"));
    fields.push_back(inputField(parsed, "AIG00070/AIG00080", "opening_inventory"));
    fields.push_back(inputField(parsed, "AIG00070/AIG00090", "purchases"));
    fields.push_back(stockAvailableField(parsed));
    fields.push_back(inputField(parsed, "AIG00070/AIG00110", "closing_inventory"));
    fields.push_back(resultField(independent, "AIG00070/AIG00120", "cost_of_sales"));
    fields.push_back(resultField(independent, "AIG00130", "gross_profit"));
    // The depreciation line has one path but two possible input keys, chosen by kind; the field's
    // source names the key that was read.
    fields.push_back(inputField(parsed, "AIG00140/AIG00170",
                                parsed.kind() == InputKind::capitalizedAsset ? "approved_depreciation_for_test"
                                                                             : "depreciation"));
    fields.push_back(resultField(independent, "AIG00140/AIG00360", "total_expenses"));
    fields.push_back(resultField(independent, "AIG00370", "income_before_family_deduction"));

    const std::string status = independent.status();
    if (status != "calculated") {
        conversion.diagnostics.push_back("blocked_" + status);
    }
    if (parsed.kind() != InputKind::summary && parsed.kind() != InputKind::capitalizedAsset) {
        conversion.diagnostics.push_back("partial_scope_not_emitted");
    }
    // The limit is checked only for a conversion about to receive a document, so a blocked one
    // returns its diagnostics instead of throwing over an amount.
    if (conversion.diagnostics.empty()) {
        for (const auto& field : fields) {
            if (field.value) {
                checkXmlMoney(*field.value);
            }
        }
        // The document gets its own copy of the fields, because toJson still lists those of the
        // conversion.
        conversion.document = Koa110Document{2026, fields};
    }
    return conversion;
}

} // namespace etax
