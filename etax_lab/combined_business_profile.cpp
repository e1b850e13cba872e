#include "etax_lab/combined_business.h"
#include "etax_lab/extended_income_2026.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/checked_int.h"
#include "core/errors.h"
#include "core/text.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/fiscal_input.h"
#include "etax_lab/fiscal_names.h"
#include "etax_lab/production_mode.h"
#include "etax_lab/salary_reconciliation.h"
#include "etax_lab/xml_text.h"

namespace etax {

namespace {

using core::Json;

[[noreturn]] void refuse(const std::string& message) { throw core::FormatException(message); }

using core::nullJson;
const auto& at = core::valueAt;

bool isTrue(const Json& map, std::string_view key) {
    const Json& value = at(map, key);
    return value.is_boolean() && value.get<bool>();
}

bool isFalse(const Json& map, std::string_view key) {
    const Json& value = at(map, key);
    return value.is_boolean() && !value.get<bool>();
}

bool isMissing(const Json& map, std::string_view key) { return at(map, key).is_null(); }

bool nonBlankText(const Json& value) {
    return value.is_string() && !core::trim(value.get_ref<const std::string&>()).empty();
}

// A present value equal to another present value (a missing figure never
// matches anything).
bool sameValue(const Json& a, const Json& b) { return !a.is_null() && !b.is_null() && core::jsonEquals(a, b); }

bool textStartsWith(const Json& value, std::string_view prefix) {
    return value.is_string() && core::startsWith(value.get_ref<const std::string&>(), prefix);
}

bool digitsOfLength(const Json& value, std::size_t from, std::size_t to) {
    if (!value.is_string()) {
        return false;
    }
    const auto& text = value.get_ref<const std::string&>();
    return text.size() >= from && text.size() <= to && core::isAsciiDigits(text);
}

bool postalCode(const Json& value) {
    if (!value.is_string()) {
        return false;
    }
    const auto& text = value.get_ref<const std::string&>();
    return text.size() == 8 && text[3] == '-' && core::isAsciiDigits(text.substr(0, 3)) &&
           core::isAsciiDigits(text.substr(4));
}

const std::string& textOf(const Json& value) { return value.get_ref<const std::string&>(); }

constexpr std::array<std::string_view, 22> profileKeys{
    "synthetic",        "year",          "return_kind",      "filing_date",
    "birth",            "occupation",    "phone",            "name_kana",
    "postal_code",      "trade_name",    "tax_address_kind", "current_address_confirmed",
    "jan1_year",        "jan1_address",  "business_address", "activity_from",
    "activity_to",      "rents",         "documents",        "other_documents_required",
    "all_conditions_confirmed",          "identity_scope",
};

constexpr std::array<std::string_view, 5> businessOnlyKeys{"trade_name", "business_address", "activity_from",
                                                           "activity_to", "rents"};

bool businessOnly(std::string_view key) {
    return std::find(businessOnlyKeys.begin(), businessOnlyKeys.end(), key) != businessOnlyKeys.end();
}

void checkContract(const Json& profile, bool salaryReturn) {
    bool ok = profile.is_object();
    for (auto it = profile.begin(); ok && it != profile.end(); ++it) {
        ok = std::find(profileKeys.begin(), profileKeys.end(), it.key()) != profileKeys.end();
    }
    for (const auto key : profileKeys) {
        ok = ok && (core::find(profile, key) != nullptr || (salaryReturn && businessOnly(key)));
    }
    if (!ok) {
        refuse("Contrato de completude ausente ou com campos desconhecidos.");
    }
}

void checkScope(const Json& profile, const Json& base, const Json& identity) {
    const Json& filing = at(profile, "filing_date");
    const bool ok = isTrue(profile, "synthetic") && core::asInt64(at(profile, "year")) == 2026 &&
                    at(profile, "return_kind") == "regular" && sameValue(filing, at(base, "filing_date")) &&
                    sameValue(filing, at(identity, "creation_date")) &&
                    at(profile, "tax_address_kind") == "residence" && isTrue(profile, "current_address_confirmed") &&
                    core::asInt64(at(profile, "jan1_year")) == 2027 && isTrue(profile, "all_conditions_confirmed") &&
                    at(profile, "identity_scope") == "synthetic_no_government_identity";
    if (!ok) {
        refuse("Somente perfil regular/residente 2026, apresentado em 2027, com condições explícitas.");
    }
}

void checkDates(const Json& profile) {
    dateOnly(at(profile, "filing_date"), "filing_date");
    dateOnly(at(profile, "birth"), "birth");
    const auto& birth = textOf(at(profile, "birth"));
    if (!textStartsWith(at(profile, "filing_date"), "2027-") || birth < "1926-12-25" || birth > "2008-01-01") {
        refuse("Nascimento/apresentação fora do perfil adulto implementado.");
    }
}

void checkHeader(const Json& profile, bool salaryReturn) {
    for (const std::string_view key :
         {"occupation", "name_kana", "postal_code", "trade_name", "jan1_address", "business_address"}) {
        if (salaryReturn && businessOnly(key)) {
            continue;
        }
        const Json& value = at(profile, key);
        if (!nonBlankText(value)) {
            refuse("Campo de cabeçalho desconhecido: " + std::string(key) + ".");
        }
        escapeXml(textOf(value));
        if (key == "name_kana") {
            validateFiscalName(value, "フリガナ");
        }
    }
    bool ok = acceptedIdentity(at(profile, "occupation")) && acceptedIdentity(at(profile, "jan1_address")) &&
              postalCode(at(profile, "postal_code"));
    if (!salaryReturn) {
        ok = ok && acceptedIdentity(at(profile, "trade_name")) && acceptedIdentity(at(profile, "business_address"));
    }
    if (!ok) {
        refuse("Identificação deve permanecer completa e com formato válido.");
    }
}

void checkPhone(const Json& profile) {
    const Json phone = record(at(profile, "phone"));
    bool ok = true;
    for (auto it = phone.begin(); ok && it != phone.end(); ++it) {
        ok = it.key() == "tel1" || it.key() == "tel2" || it.key() == "tel3";
    }
    for (const char* key : {"tel1", "tel2", "tel3"}) {
        ok = ok && digitsOfLength(at(phone, key), 1, 4);
    }
    if (!ok) {
        refuse("Telefone deve ter três partes explicitamente informadas.");
    }
}

void checkBusinessPeriod(const Json& profile) {
    dateOnly(at(profile, "activity_from"), "activity_from");
    dateOnly(at(profile, "activity_to"), "activity_to");
    const Json& from = at(profile, "activity_from");
    const Json& to = at(profile, "activity_to");
    if (!textStartsWith(from, "2026-") || !textStartsWith(to, "2026-") || textOf(from) > textOf(to)) {
        refuse("Período empresarial inválido ou fora do exercício.");
    }
}

void checkReturnScope(const Json& details, const Json& extra, bool rules18845) {
    const Json businessDetails = record(at(extra, "business_details"));
    bool ok = !isMissing(businessDetails, "revenue_rows") && !isMissing(businessDetails, "purchase_rows") &&
              !isMissing(businessDetails, "asset_rows");
    ok = ok && records(at(details, "workers")).empty();
    if (ok && !rules18845) {
        ok = records(at(details, "withholding")).empty() && records(at(details, "dependents")).empty() &&
             isMissing(details, "spouse") && core::asInt64(at(details, "prepayments")) == 0;
        for (const char* key : {"life", "earthquake", "special_relatives", "under16"}) {
            ok = ok && records(at(extra, key)).empty();
        }
        ok = ok && isMissing(extra, "medical") && isMissing(extra, "special_spouse");
    }
    const Json& disability = at(extra, "disability");
    ok = ok && (disability.is_null() ||
                (rules18845 && disability.is_object() && isTrue(disability, "certificate_confirmed")));
    if (!ok) {
        refuse("Completude demonstrada somente no perfil serviço/salário, sem estoque/bens/deduções especiais; "
               "demais modalidades parciais preservadas.");
    }
}

core::Int128 checkRents(const Json& profile) {
    const Json& rentsValue = at(profile, "rents");
    if (rentsValue.is_null()) {
        return 0;
    }
    std::set<std::string> seen;
    core::Int128 rentTotal = 0;
    for (const Json& row : records(rentsValue)) {
        const Json& id = at(row, "id");
        const auto percent = core::asInt64(at(row, "business_percent"));
        const bool ok = id.is_string() && seen.insert(textOf(id)).second && core::asInt64(at(row, "year")) == 2026 &&
                        nonBlankText(at(row, "payee")) && nonBlankText(at(row, "address")) &&
                        nonBlankText(at(row, "property")) && percent && *percent >= 1 && *percent <= 100 &&
                        isTrue(row, "included_in_expenses");
        if (!ok) {
            refuse("Ficha de aluguel incompleta, duplicada ou fora do perfil.");
        }
        for (const char* key : {"payee", "address", "property"}) {
            escapeXml(textOf(at(row, key)));
        }
        for (const char* key : {"rights", "renewal"}) {
            if (yen(at(row, key)) != 0) {
                refuse("Direitos/renovação de aluguel fora deste recorte, não deduzidos por inferência.");
            }
        }
        const Json payments = records(at(row, "payments"));
        core::Int128 paid = 0;
        for (const Json& payment : payments) {
            dateOnly(at(payment, "date"), "rent_payment");
            const Json& paymentId = at(payment, "id");
            if (!paymentId.is_string() || !seen.insert(textOf(paymentId)).second ||
                !textStartsWith(at(payment, "date"), "2026-") || !isTrue(payment, "actually_paid")) {
                refuse("Pagamento de aluguel duplicado, não pago ou fora do ano.");
            }
            paid += yen(at(payment, "amount"));
        }
        const std::int64_t rent = yen(at(row, "rent"));
        const core::Int128 share = core::Int128{*percent} * rent;
        if (rent != paid || share % 100 != 0 || yen(at(row, "deductible")) != share / 100) {
            refuse("Aluguel/pagamentos/parcela profissional não conciliam.");
        }
        rentTotal += share / 100;
    }
    return rentTotal;
}

struct Source {
    std::string kind;
    Json amount;
    bool employerPresented = false;
    bool paperConfirmed = false;
};

class Sources {
public:
    // Every source must be decided on its own: an id that names two sources
    // would let one decision stand for both.
    void add(const Json& row, std::string kind, const Json& amount, bool withPresentation) {
        const Json& id = at(row, "id");
        if (!id.is_string()) {
            throw core::TypeError("document source without a text id");
        }
        if (byId_.count(textOf(id)) != 0) {
            refuse("Identificador documental duplicado.");
        }
        Source source{std::move(kind), amount, false, false};
        if (withPresentation) {
            source.employerPresented = isTrue(row, "already_employer_presented");
            source.paperConfirmed = isTrue(row, "paper_presentation_confirmed");
        }
        byId_.emplace(textOf(id), std::move(source));
    }

    const Source* find(const std::string& id) const {
        const auto it = byId_.find(id);
        return it == byId_.end() ? nullptr : &it->second;
    }

    std::size_t size() const noexcept { return byId_.size(); }

private:
    std::map<std::string, Source> byId_;
};

std::string familyKind(const Json& person) { return isFalse(person, "resident") ? "foreign_family" : "resident_family"; }

void addFurtherSources(Sources& sources, const Json& details, const Json& extra,
                       const SalaryAdjustmentPersons& salaryAdjustmentPersons) {
    for (const char* key : {"life", "earthquake"}) {
        for (const Json& row : records(at(extra, key))) {
            sources.add(row, "insurance", at(row, "paid"), true);
        }
    }
    if (!isMissing(extra, "medical")) {
        for (const Json& row : records(at(record(at(extra, "medical")), "receipts"))) {
            sources.add(row, "medical", at(row, "paid"), true);
        }
    }
    std::vector<Json> persons;
    for (const Json& person : records(at(details, "dependents"))) {
        persons.push_back(person);
    }
    for (const char* key : {"special_relatives", "under16"}) {
        for (const Json& person : records(at(extra, key))) {
            persons.push_back(person);
        }
    }
    if (!isMissing(details, "spouse")) {
        persons.push_back(record(at(details, "spouse")));
    }
    if (!isMissing(extra, "special_spouse")) {
        persons.push_back(record(at(extra, "special_spouse")));
    }
    for (const Json& person : persons) {
        sources.add(person, familyKind(person), at(person, "income"), true);
    }
    for (const Json& row : records(at(details, "withholding"))) {
        sources.add(row, "withholding", at(row, "gross"), true);
    }
    const Json& extensions = at(extra, "extensions2026");
    if (!extensions.is_object() || !at(extensions, "salary_adjustment").is_object()) {
        return;
    }
    const Json salaryPersons = salaryAdjustmentPersons
                                   ? salaryAdjustmentPersons(at(extensions, "salary_adjustment"))
                                   : salaryAdjustmentPersons2026(at(extensions, "salary_adjustment"));
    for (const Json& person : records(salaryPersons)) {
        const bool listed = std::any_of(persons.begin(), persons.end(), [&](const Json& other) {
            return core::jsonEquals(at(other, "name"), at(person, "name")) &&
                   core::jsonEquals(at(other, "birth"), at(person, "birth"));
        });
        if (isFalse(person, "resident") && !listed) {
            sources.add(person, "foreign_family", at(person, "income"), true);
        }
    }
}

std::string requiredMode(const Source& source, const Json& extra) {
    if (source.kind == "foreign_family" && !source.employerPresented) {
        return "paper_separate";
    }
    const Json& medical = at(extra, "medical");
    if (source.kind == "medical" && medical.is_object() && at(medical, "detail_mode") == "separate_statement") {
        return "retained_receipt";
    }
    if (source.kind == "国民年金" || source.kind == "国民年金基金" || source.kind == "insurance" ||
        source.kind == "medical") {
        return "electronic_details";
    }
    return "not_required";
}

void checkDocuments(const Json& profile, const Json& details, const Json& extra, const Json& identity,
                    bool rules18845, const SalaryAdjustmentPersons& salaryAdjustmentPersons) {
    Sources sources;
    for (const Json& row : records(at(details, "social"))) {
        const Json& kind = at(row, "kind");
        sources.add(row, kind.is_string() ? textOf(kind) : kind.dump(), at(row, "paid"), false);
    }
    const Json salaryRows = records(at(extra, "salaries"));
    const Json slips = reconcileSalarySlips(salaryRows);
    std::set<std::string> claimedSlips;
    for (const Json& slip : slips) {
        sources.add(slip, "salary", at(slip, "gross"), false);
        claimedSlips.insert(textOf(at(slip, "id")));
    }
    if (rules18845) {
        addFurtherSources(sources, details, extra, salaryAdjustmentPersons);
    }

    // A slip merged into a later employer's slip is decided with that slip.
    std::set<std::string> mergedSlips;
    for (const Json& row : salaryRows) {
        const Json& id = at(row, "id");
        if (id.is_string() && claimedSlips.count(textOf(id)) == 0) {
            mergedSlips.insert(textOf(id));
        }
    }

    std::set<std::string> decided;
    for (const Json& row : records(at(profile, "documents"))) {
        const Json& sourceId = at(row, "source_id");
        if (sourceId.is_string() && mergedSlips.count(textOf(sourceId)) != 0 && !sources.find(textOf(sourceId))) {
            continue;
        }
        const Source* source = sourceId.is_string() ? sources.find(textOf(sourceId)) : nullptr;
        const bool matched = source && decided.insert(textOf(sourceId)).second &&
                             core::asInt64(at(row, "year")) == 2026 && sameValue(at(row, "amount"), source->amount) &&
                             sameValue(at(row, "taxpayer"), at(identity, "name")) && isTrue(row, "reviewed") &&
                             isTrue(row, "retained_five_years");
        if (!matched) {
            refuse("Documento sem fonte, duplicado ou não conciliado.");
        }
        if (source->kind == "foreign_family") {
            const bool presented = source->employerPresented
                                       ? isTrue(row, "employer_presented")
                                       : source->paperConfirmed && isTrue(row, "presentation_confirmed");
            if (!presented) {
                refuse("Confirme a apresentação separada dos documentos do familiar no exterior; não há dispensa "
                       "automática.");
            }
        }
        const std::string mode = requiredMode(*source, extra);
        const bool modeOk = at(row, "mode") == mode &&
                            (mode != "electronic_details" ||
                             (isTrue(row, "certificate_details_complete") && nonBlankText(at(row, "issuer"))));
        if (!modeOk) {
            refuse("Dispensa documental não comprovada: pensão exige dados substitutivos e conservação.");
        }
    }
    if (decided.size() != sources.size()) {
        refuse("Decisão documental ausente para fonte de renda/contribuição.");
    }
}

} // namespace

void validateCompleteProfile(const Json& business, const Json& base, const Json& details, const Json& extra,
                             const Json& profile, const Json& identity, bool rules18845, bool salaryReturn,
                             const SalaryAdjustmentPersons& salaryAdjustmentPersons) {
    (void)business; // travels with the sections; no rule reads it
    checkContract(profile, salaryReturn);
    checkScope(profile, base, identity);
    checkDates(profile);
    checkHeader(profile, salaryReturn);
    checkPhone(profile);
    if (!salaryReturn) {
        checkBusinessPeriod(profile);
    }
    checkReturnScope(details, extra, rules18845);
    const core::Int128 rentTotal = checkRents(profile);
    const Json expenses = record(at(details, "expenses"));
    const auto expenseRent = core::asInt64(at(expenses, "rent"));
    if (!expenseRent || core::Int128{*expenseRent} != rentTotal) {
        refuse("AIN não confere com a rubrica AIG00190.");
    }
    const Json& others = at(profile, "other_documents_required");
    if (!others.is_array() || !others.empty()) {
        refuse("Documento adicional necessário fora do perfil completo; não será dispensado automaticamente.");
    }
    checkDocuments(profile, details, extra, identity, rules18845, salaryAdjustmentPersons);
}

} // namespace etax
