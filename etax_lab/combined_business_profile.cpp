/*
 * Decides whether a 2026 return may be presented as complete, through a chain of checks that throw
 * at the first failure; passing means returning normally. The profile's keys are settled first,
 * then scope, dates, header, phone and business period, then which sections the return may
 * contain. Rent sheets yield a total that must equal the rent expense. Last, the items that need a
 * document decision are collected by id, and each must have exactly one matching decision in the
 * profile. A salary return may omit the business-only fields and skips their checks.
 */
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
#include "etax_lab/issue_codes.h"

namespace etax {

namespace {

using core::Json;

// Common exit of these checks: the code identifies the area that failed, the message is the text
// for the user.
[[noreturn]] void refuseCombinedBusinessProfile(IssueCode code, const std::string& message) {
    throw CodedRefusal(code, {}, message);
}

using core::nullJson;
const auto& atCombinedBusinessProfile = core::valueAt;

bool isTrueCombinedBusinessProfile(const Json& map, std::string_view key) {
    const Json& value = atCombinedBusinessProfile(map, key);
    return value.is_boolean() && value.get<bool>();
}

// Not the opposite of isTrueCombinedBusinessProfile: for a missing or non-boolean value both are
// false.
bool isFalse(const Json& map, std::string_view key) {
    const Json& value = atCombinedBusinessProfile(map, key);
    return value.is_boolean() && !value.get<bool>();
}

bool isMissingCombinedBusinessProfile(const Json& map, std::string_view key) { return atCombinedBusinessProfile(map, key).is_null(); }

bool nonBlankTextCombinedBusinessProfile(const Json& value) {
    return value.is_string() && !core::trim(value.get_ref<const std::string&>()).empty();
}

// A present value equal to another present value (a missing figure never
// matches anything).
bool sameValue(const Json& a, const Json& b) { return !a.is_null() && !b.is_null() && core::jsonEquals(a, b); }

bool textStartsWith(const Json& value, std::string_view prefix) {
    return value.is_string() && core::startsWith(value.get_ref<const std::string&>(), prefix);
}

// Takes digits as text, which preserves leading zeros; a JSON number is refused.
bool digitsOfLength(const Json& value, std::size_t from, std::size_t to) {
    if (!value.is_string()) {
        return false;
    }
    const auto& text = value.get_ref<const std::string&>();
    return text.size() >= from && text.size() <= to && core::isAsciiDigits(text);
}

// Expects the form 123-4567: eight characters, a hyphen at index 3 and digits elsewhere. The
// length test comes first and makes the index and both substrings valid.
bool postalCode(const Json& value) {
    if (!value.is_string()) {
        return false;
    }
    const auto& text = value.get_ref<const std::string&>();
    return text.size() == 8 && text[3] == '-' && core::isAsciiDigits(text.substr(0, 3)) &&
           core::isAsciiDigits(text.substr(4));
}

// The value must already be known to be text; there is no fallback for other types.
const std::string& textOfCombinedBusinessProfile(const Json& value) { return value.get_ref<const std::string&>(); }

// Closed list: checkContract refuses a key outside it as well as a key that is absent. A new
// profile field has to be added here, and the array size with it.
constexpr std::array<std::string_view, 22> profileKeys{
    "synthetic",        "year",          "return_kind",      "filing_date",
    "birth",            "occupation",    "phone",            "name_kana",
    "postal_code",      "trade_name",    "tax_address_kind", "current_address_confirmed",
    "jan1_year",        "jan1_address",  "business_address", "activity_from",
    "activity_to",      "rents",         "documents",        "other_documents_required",
    "all_conditions_confirmed",          "identity_scope",
};

// Fields a salary return may leave out. They stay in profileKeys, so a salary return that does
// carry them is not refused for unknown keys.
constexpr std::array<std::string_view, 5> businessOnlyKeys{"trade_name", "business_address", "activity_from",
                                                           "activity_to", "rents"};

bool businessOnly(std::string_view key) {
    return std::find(businessOnlyKeys.begin(), businessOnlyKeys.end(), key) != businessOnlyKeys.end();
}

// Compares the keys in both directions, unknown ones first, then absent ones. Presence is all that
// counts here: a null value passes and is judged by the later checks.
void checkContract(const Json& profile, bool salaryReturn) {
    bool ok = profile.is_object();
    for (auto it = profile.begin(); ok && it != profile.end(); ++it) {
        ok = std::find(profileKeys.begin(), profileKeys.end(), it.key()) != profileKeys.end();
    }
    for (const auto key : profileKeys) {
        ok = ok && (core::find(profile, key) != nullptr || (salaryReturn && businessOnly(key)));
    }
    if (!ok) {
        refuseCombinedBusinessProfile(IssueCode::profileField, "Contrato de completude ausente ou com campos desconhecidos.");
    }
}

void checkScope(const Json& profile, const Json& base, const Json& identity) {
    const Json& filing = atCombinedBusinessProfile(profile, "filing_date");
    // The filing date must be the same in the profile, the base section and the identity.
    // sameValue rejects nulls, so a date absent from both sides does not pass as agreement.
    const bool ok = isTrueCombinedBusinessProfile(profile, "synthetic") && core::asInt64(atCombinedBusinessProfile(profile, "year")) == 2026 &&
                    atCombinedBusinessProfile(profile, "return_kind") == "regular" && sameValue(filing, atCombinedBusinessProfile(base, "filing_date")) &&
                    sameValue(filing, atCombinedBusinessProfile(identity, "creation_date")) &&
                    atCombinedBusinessProfile(profile, "tax_address_kind") == "residence" && isTrueCombinedBusinessProfile(profile, "current_address_confirmed") &&
                    core::asInt64(atCombinedBusinessProfile(profile, "jan1_year")) == 2027 && isTrueCombinedBusinessProfile(profile, "all_conditions_confirmed") &&
                    atCombinedBusinessProfile(profile, "identity_scope") == "synthetic_no_government_identity";
    if (!ok) {
        refuseCombinedBusinessProfile(IssueCode::profileField, "Somente perfil regular/residente 2026, apresentado em 2027, com condições explícitas.");
    }
}

void checkDates(const Json& profile) {
    // The parsed dates are discarded; the calls are there to reject malformed values before the
    // text comparisons below, which rely on year-first dates sorting as text.
    dateOnly(atCombinedBusinessProfile(profile, "filing_date"), "filing_date");
    dateOnly(atCombinedBusinessProfile(profile, "birth"), "birth");
    const auto& birth = textOfCombinedBusinessProfile(atCombinedBusinessProfile(profile, "birth"));
    // Both birth limits are inclusive: 2008-01-01 is accepted, 2008-01-02 refused.
    if (!textStartsWith(atCombinedBusinessProfile(profile, "filing_date"), "2027-") || birth < "1926-12-25" || birth > "2008-01-01") {
        refuseCombinedBusinessProfile(IssueCode::profileField, "Nascimento/apresentação fora do perfil adulto implementado.");
    }
}

// Requires text in the header fields first, then applies the stricter identity and postal code
// tests. For a salary return the two business fields here are skipped in both steps, even when
// they are filled in.
void checkHeader(const Json& profile, bool salaryReturn) {
    for (const std::string_view key :
         {"occupation", "name_kana", "postal_code", "trade_name", "jan1_address", "business_address"}) {
        if (salaryReturn && businessOnly(key)) {
            continue;
        }
        const Json& value = atCombinedBusinessProfile(profile, key);
        if (!nonBlankTextCombinedBusinessProfile(value)) {
            refuseCombinedBusinessProfile(IssueCode::profileField, "Campo de cabeçalho desconhecido: " + std::string(key) + ".");
        }
        // The escaped text is thrown away; the call matters only for an exception it may raise, so
        // that such text stops here and not while the document is being written.
        escapeXml(textOfCombinedBusinessProfile(value));
        if (key == "name_kana") {
            validateFiscalName(value, "フリガナ");
        }
    }
    bool ok = acceptedIdentity(atCombinedBusinessProfile(profile, "occupation")) && acceptedIdentity(atCombinedBusinessProfile(profile, "jan1_address")) &&
              postalCode(atCombinedBusinessProfile(profile, "postal_code"));
    if (!salaryReturn) {
        ok = ok && acceptedIdentity(atCombinedBusinessProfile(profile, "trade_name")) && acceptedIdentity(atCombinedBusinessProfile(profile, "business_address"));
    }
    if (!ok) {
        refuseCombinedBusinessProfile(IssueCode::profileField, "Identificação deve permanecer completa e com formato válido.");
    }
}

// Refuses extra keys as well as missing parts: exactly tel1, tel2 and tel3, each text of one to
// four digits.
void checkPhone(const Json& profile) {
    const Json phone = record(atCombinedBusinessProfile(profile, "phone"));
    bool ok = true;
    for (auto it = phone.begin(); ok && it != phone.end(); ++it) {
        ok = it.key() == "tel1" || it.key() == "tel2" || it.key() == "tel3";
    }
    for (const char* key : {"tel1", "tel2", "tel3"}) {
        ok = ok && digitsOfLength(atCombinedBusinessProfile(phone, key), 1, 4);
    }
    if (!ok) {
        refuseCombinedBusinessProfile(IssueCode::profileField, "Telefone deve ter três partes explicitamente informadas.");
    }
}

// Both ends must lie in 2026, and a period that starts and ends on the same day is accepted.
void checkBusinessPeriod(const Json& profile) {
    dateOnly(atCombinedBusinessProfile(profile, "activity_from"), "activity_from");
    dateOnly(atCombinedBusinessProfile(profile, "activity_to"), "activity_to");
    const Json& from = atCombinedBusinessProfile(profile, "activity_from");
    const Json& to = atCombinedBusinessProfile(profile, "activity_to");
    if (!textStartsWith(from, "2026-") || !textStartsWith(to, "2026-") || textOfCombinedBusinessProfile(from) > textOfCombinedBusinessProfile(to)) {
        refuseCombinedBusinessProfile(IssueCode::profileField, "Período empresarial inválido ou fora do exercício.");
    }
}

// Limits which sections a complete return may contain. Workers are refused in either case; without
// rules18845, withholding, dependents, spouses, insurance, medical costs and prepayments must be
// empty too.
void checkReturnScope(const Json& details, const Json& extra, bool rules18845) {
    const Json businessDetails = record(atCombinedBusinessProfile(extra, "business_details"));
    // The three lists must be given, but an empty list is enough; null means the question was left
    // open and is refused.
    bool ok = !isMissingCombinedBusinessProfile(businessDetails, "revenue_rows") && !isMissingCombinedBusinessProfile(businessDetails, "purchase_rows") &&
              !isMissingCombinedBusinessProfile(businessDetails, "asset_rows");
    ok = ok && records(atCombinedBusinessProfile(details, "workers")).empty();
    if (ok && !rules18845) {
        // Prepayments have to read as the whole number 0.
        ok = records(atCombinedBusinessProfile(details, "withholding")).empty() && records(atCombinedBusinessProfile(details, "dependents")).empty() &&
             isMissingCombinedBusinessProfile(details, "spouse") && core::asInt64(atCombinedBusinessProfile(details, "prepayments")) == 0;
        for (const char* key : {"life", "earthquake", "special_relatives", "under16"}) {
            ok = ok && records(atCombinedBusinessProfile(extra, key)).empty();
        }
        ok = ok && isMissingCombinedBusinessProfile(extra, "medical") && isMissingCombinedBusinessProfile(extra, "special_spouse");
    }
    const Json& disability = atCombinedBusinessProfile(extra, "disability");
    // A disability claim needs both rules18845 and a confirmed certificate.
    ok = ok && (disability.is_null() ||
                (rules18845 && disability.is_object() && isTrueCombinedBusinessProfile(disability, "certificate_confirmed")));
    if (!ok) {
        throw CodedRefusal(IssueCode::businessProfileScope, {}, "Completude demonstrada somente no perfil serviço/salário, sem estoque/bens/deduções especiais; "
               "demais modalidades parciais preservadas.");
    }
}

// Checks the rent sheets and returns the sum of their deductible parts. A null list gives 0, which
// the caller then compares with the rent expense like any other total.
core::Int128 checkRents(const Json& profile) {
    const Json& rentsValue = atCombinedBusinessProfile(profile, "rents");
    if (rentsValue.is_null()) {
        return 0;
    }
    // Holds the ids of sheets and payments together, so a payment cannot be counted under two
    // sheets or reuse a sheet's id.
    std::set<std::string> seen;
    core::Int128 rentTotal = 0;
    for (const Json& row : records(rentsValue)) {
        const Json& id = atCombinedBusinessProfile(row, "id");
        // A whole percentage is required, which keeps the share below an integer calculation; 0 is
        // refused, 100 accepted.
        const auto percent = core::asInt64(atCombinedBusinessProfile(row, "business_percent"));
        const bool ok = id.is_string() && seen.insert(textOfCombinedBusinessProfile(id)).second && core::asInt64(atCombinedBusinessProfile(row, "year")) == 2026 &&
                        nonBlankTextCombinedBusinessProfile(atCombinedBusinessProfile(row, "payee")) && nonBlankTextCombinedBusinessProfile(atCombinedBusinessProfile(row, "address")) &&
                        nonBlankTextCombinedBusinessProfile(atCombinedBusinessProfile(row, "property")) && percent && *percent >= 1 && *percent <= 100 &&
                        isTrueCombinedBusinessProfile(row, "included_in_expenses");
        if (!ok) {
            refuseCombinedBusinessProfile(IssueCode::rentSheet, "Ficha de aluguel incompleta, duplicada ou fora do perfil.");
        }
        // Called for a possible exception alone, as in checkHeader; the nonblank tests above
        // ensure that these values are text.
        for (const char* key : {"payee", "address", "property"}) {
            escapeXml(textOfCombinedBusinessProfile(atCombinedBusinessProfile(row, key)));
        }
        for (const char* key : {"rights", "renewal"}) {
            // These amounts must be stated as 0: they are refused instead of being silently left
            // out of the deduction.
            if (yen(atCombinedBusinessProfile(row, key)) != 0) {
                refuseCombinedBusinessProfile(IssueCode::rentSheet, "Direitos/renovação de aluguel fora deste recorte, não deduzidos por inferência.");
            }
        }
        const Json payments = records(atCombinedBusinessProfile(row, "payments"));
        core::Int128 paid = 0;
        for (const Json& payment : payments) {
            dateOnly(atCombinedBusinessProfile(payment, "date"), "rent_payment");
            const Json& paymentId = atCombinedBusinessProfile(payment, "id");
            // The id must be text before it is inserted; the date must lie in 2026 and the payment
            // be marked as actually made.
            if (!paymentId.is_string() || !seen.insert(textOfCombinedBusinessProfile(paymentId)).second ||
                !textStartsWith(atCombinedBusinessProfile(payment, "date"), "2026-") || !isTrueCombinedBusinessProfile(payment, "actually_paid")) {
                refuseCombinedBusinessProfile(IssueCode::rentSheet, "Pagamento de aluguel duplicado, não pago ou fora do ano.");
            }
            paid += yen(atCombinedBusinessProfile(payment, "amount"));
        }
        const std::int64_t rent = yen(atCombinedBusinessProfile(row, "rent"));
        // Multiplied in 128 bits and required to divide evenly, so no rounding rule is needed.
        // Rent 120000 at 40 percent gives 4800000 / 100 = 48000; rent 100001 at 50 percent leaves
        // 50 over and is refused.
        const core::Int128 share = core::Int128{*percent} * rent;
        if (rent != paid || share % 100 != 0 || yen(atCombinedBusinessProfile(row, "deductible")) != share / 100) {
            refuseCombinedBusinessProfile(IssueCode::rentSheet, "Aluguel/pagamentos/parcela profissional não conciliam.");
        }
        rentTotal += share / 100;
    }
    return rentTotal;
}

// An item of the return for which the profile must hold a document decision.
struct Source {
    std::string kind;
    // The figure the decision has to repeat: an amount paid, a gross salary or a person's income,
    // depending on the kind.
    Json amount;
    // Both flags stay false for sources added without presentation data, namely social
    // contributions and salary slips.
    bool employerPresented = false;
    bool paperConfirmed = false;
};

// Collects the sources under their ids for checkDocuments, which looks decisions up here and
// finally compares the counts.
class Sources {
public:
    // Every source must be decided on its own: an id that names two sources
    // would let one decision stand for both.
    void add(const Json& row, std::string kind, const Json& amount, bool withPresentation) {
        const Json& id = atCombinedBusinessProfile(row, "id");
        // An id that is not text is a malformed input and raises TypeError, not a coded refusal.
        if (!id.is_string()) {
            throw core::TypeError("document source without a text id");
        }
        if (byId_.count(textOfCombinedBusinessProfile(id)) != 0) {
            refuseCombinedBusinessProfile(IssueCode::rentSheet, "Identificador documental duplicado.");
        }
        Source source{std::move(kind), amount, false, false};
        if (withPresentation) {
            source.employerPresented = isTrueCombinedBusinessProfile(row, "already_employer_presented");
            source.paperConfirmed = isTrueCombinedBusinessProfile(row, "paper_presentation_confirmed");
        }
        byId_.emplace(textOfCombinedBusinessProfile(id), std::move(source));
    }

    // Null when no source has the id. The pointer refers into the map and stays valid while the
    // collection lives, since entries are never removed.
    const Source* find(const std::string& id) const {
        const auto it = byId_.find(id);
        return it == byId_.end() ? nullptr : &it->second;
    }

    std::size_t size() const noexcept { return byId_.size(); }

private:
    std::map<std::string, Source> byId_;
};

// Foreign only on an explicit false; a person without a residence entry counts as resident and
// needs no foreign family papers.
std::string familyKind(const Json& person) { return isFalse(person, "resident") ? "foreign_family" : "resident_family"; }

// Adds the sources that exist only under rules18845: insurance, medical receipts, family members,
// withholding and, last, relatives named by the salary adjustment. The family is gathered in a
// list first because the last step must compare against all of it.
void addFurtherSources(Sources& sources, const Json& details, const Json& extra,
                       const SalaryAdjustmentPersons& salaryAdjustmentPersons) {
    for (const char* key : {"life", "earthquake"}) {
        for (const Json& row : records(atCombinedBusinessProfile(extra, key))) {
            sources.add(row, "insurance", atCombinedBusinessProfile(row, "paid"), true);
        }
    }
    if (!isMissingCombinedBusinessProfile(extra, "medical")) {
        for (const Json& row : records(atCombinedBusinessProfile(record(atCombinedBusinessProfile(extra, "medical")), "receipts"))) {
            sources.add(row, "medical", atCombinedBusinessProfile(row, "paid"), true);
        }
    }
    std::vector<Json> persons;
    for (const Json& person : records(atCombinedBusinessProfile(details, "dependents"))) {
        persons.push_back(person);
    }
    for (const char* key : {"special_relatives", "under16"}) {
        for (const Json& person : records(atCombinedBusinessProfile(extra, key))) {
            persons.push_back(person);
        }
    }
    if (!isMissingCombinedBusinessProfile(details, "spouse")) {
        persons.push_back(record(atCombinedBusinessProfile(details, "spouse")));
    }
    if (!isMissingCombinedBusinessProfile(extra, "special_spouse")) {
        persons.push_back(record(atCombinedBusinessProfile(extra, "special_spouse")));
    }
    for (const Json& person : persons) {
        sources.add(person, familyKind(person), atCombinedBusinessProfile(person, "income"), true);
    }
    for (const Json& row : records(atCombinedBusinessProfile(details, "withholding"))) {
        sources.add(row, "withholding", atCombinedBusinessProfile(row, "gross"), true);
    }
    // The salary adjustment is optional; without one there are no further persons to add.
    const Json& extensions = atCombinedBusinessProfile(extra, "extensions2026");
    if (!extensions.is_object() || !atCombinedBusinessProfile(extensions, "salary_adjustment").is_object()) {
        return;
    }
    // A caller's function takes precedence; an empty one falls back to the extended-income rules.
    const Json salaryPersons = salaryAdjustmentPersons
                                   ? salaryAdjustmentPersons(atCombinedBusinessProfile(extensions, "salary_adjustment"))
                                   : salaryAdjustmentPersons2026(atCombinedBusinessProfile(extensions, "salary_adjustment"));
    for (const Json& person : records(salaryPersons)) {
        // The same relative may appear in the family sections and in the adjustment, so name and
        // birth are compared, not the id. A match is not added again, which would demand a second
        // decision for one person.
        const bool listed = std::any_of(persons.begin(), persons.end(), [&](const Json& other) {
            return core::jsonEquals(atCombinedBusinessProfile(other, "name"), atCombinedBusinessProfile(person, "name")) &&
                   core::jsonEquals(atCombinedBusinessProfile(other, "birth"), atCombinedBusinessProfile(person, "birth"));
        });
        // Residents named only in the adjustment add no source.
        if (isFalse(person, "resident") && !listed) {
            sources.add(person, "foreign_family", atCombinedBusinessProfile(person, "income"), true);
        }
    }
}

// Derives the mode a decision must state, so the profile cannot choose a more lenient one. The
// order counts: the separate medical statement has to be tested before the general rule, which
// would otherwise ask for electronic details. A foreign relative whose papers the employer already
// presented falls through to "not_required".
std::string requiredMode(const Source& source, const Json& extra) {
    if (source.kind == "foreign_family" && !source.employerPresented) {
        return "paper_separate";
    }
    const Json& medical = atCombinedBusinessProfile(extra, "medical");
    if (source.kind == "medical" && medical.is_object() && atCombinedBusinessProfile(medical, "detail_mode") == "separate_statement") {
        return "retained_receipt";
    }
    // The two pension kinds come from the social rows, whose own kind text serves as the source
    // kind.
    if (source.kind == "国民年金" || source.kind == "国民年金基金" || source.kind == "insurance" ||
        source.kind == "medical") {
        return "electronic_details";
    }
    return "not_required";
}

// Builds the full set of sources, then matches the profile's decisions against it. A decision
// without a source, a second one for the same source and a source without a decision are all
// refused.
void checkDocuments(const Json& profile, const Json& details, const Json& extra, const Json& identity,
                    bool rules18845, const SalaryAdjustmentPersons& salaryAdjustmentPersons) {
    Sources sources;
    for (const Json& row : records(atCombinedBusinessProfile(details, "social"))) {
        const Json& kind = atCombinedBusinessProfile(row, "kind");
        sources.add(row, kind.is_string() ? textOfCombinedBusinessProfile(kind) : kind.dump(), atCombinedBusinessProfile(row, "paid"), false);
    }
    const Json salaryRows = records(atCombinedBusinessProfile(extra, "salaries"));
    // Works on the reconciled slips, so a salary carried over into a later slip is not asked for
    // twice.
    const Json slips = reconcileSalarySlips(salaryRows);
    std::set<std::string> claimedSlips;
    for (const Json& slip : slips) {
        sources.add(slip, "salary", atCombinedBusinessProfile(slip, "gross"), false);
        // Ids that survived reconciliation; the salary rows missing from this set are the merged
        // ones.
        claimedSlips.insert(textOfCombinedBusinessProfile(atCombinedBusinessProfile(slip, "id")));
    }
    if (rules18845) {
        addFurtherSources(sources, details, extra, salaryAdjustmentPersons);
    }

    // A slip merged into a later employer's slip is decided with that slip.
    std::set<std::string> mergedSlips;
    for (const Json& row : salaryRows) {
        const Json& id = atCombinedBusinessProfile(row, "id");
        if (id.is_string() && claimedSlips.count(textOfCombinedBusinessProfile(id)) == 0) {
            mergedSlips.insert(textOfCombinedBusinessProfile(id));
        }
    }

    std::set<std::string> decided;
    for (const Json& row : records(atCombinedBusinessProfile(profile, "documents"))) {
        const Json& sourceId = atCombinedBusinessProfile(row, "source_id");
        // A decision for a merged slip is ignored, not refused: if A went into B, a row for A does
        // no harm, but B still needs its own. Should another source use the same id, the row is
        // checked as usual.
        if (sourceId.is_string() && mergedSlips.count(textOfCombinedBusinessProfile(sourceId)) != 0 && !sources.find(textOfCombinedBusinessProfile(sourceId))) {
            continue;
        }
        const Source* source = sourceId.is_string() ? sources.find(textOfCombinedBusinessProfile(sourceId)) : nullptr;
        // The null test must come first, as the later terms dereference the source. Inserting the
        // id makes a second decision for it fail.
        const bool matched = source && decided.insert(textOfCombinedBusinessProfile(sourceId)).second &&
                             core::asInt64(atCombinedBusinessProfile(row, "year")) == 2026 && sameValue(atCombinedBusinessProfile(row, "amount"), source->amount) &&
                             sameValue(atCombinedBusinessProfile(row, "taxpayer"), atCombinedBusinessProfile(identity, "name")) && isTrueCombinedBusinessProfile(row, "reviewed") &&
                             isTrueCombinedBusinessProfile(row, "retained_five_years");
        if (!matched) {
            refuseCombinedBusinessProfile(IssueCode::documentDecision, "Documento sem fonte, duplicado ou não conciliado.");
        }
        if (source->kind == "foreign_family") {
            // The decision must fit how the papers were delivered: through the employer, the row
            // must say so; otherwise both the person's entry and the row must confirm the paper
            // presentation.
            const bool presented = source->employerPresented
                                       ? isTrueCombinedBusinessProfile(row, "employer_presented")
                                       : source->paperConfirmed && isTrueCombinedBusinessProfile(row, "presentation_confirmed");
            if (!presented) {
                refuseCombinedBusinessProfile(IssueCode::documentDecision, "Confirme a apresentação separada dos documentos do familiar no exterior; não há dispensa "
                       "automática.");
            }
        }
        const std::string mode = requiredMode(*source, extra);
        // Electronic details stand in for the certificate itself, so they also need a complete set
        // of details and a named issuer.
        const bool modeOk = atCombinedBusinessProfile(row, "mode") == mode &&
                            (mode != "electronic_details" ||
                             (isTrueCombinedBusinessProfile(row, "certificate_details_complete") && nonBlankTextCombinedBusinessProfile(atCombinedBusinessProfile(row, "issuer"))));
        if (!modeOk) {
            refuseCombinedBusinessProfile(IssueCode::documentDecision, "Dispensa documental não comprovada: pensão exige dados substitutivos e conservação.");
        }
    }
    // The decided ids are distinct and each belongs to a source, so equal counts prove that no
    // source was left out.
    if (decided.size() != sources.size()) {
        refuseCombinedBusinessProfile(IssueCode::documentDecision, "Decisão documental ausente para fonte de renda/contribuição.");
    }
}

} // namespace

void validateCompleteProfile(const Json& business, const Json& base, const Json& details, const Json& extra,
                             const Json& profile, const Json& identity, bool rules18845, bool salaryReturn,
                             const SalaryAdjustmentPersons& salaryAdjustmentPersons) {
    (void)business; // travels with the sections; no rule reads it
    // Must run first: the later checks rely on the profile being an object with its expected keys.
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
    const Json expenses = record(atCombinedBusinessProfile(details, "expenses"));
    const auto expenseRent = core::asInt64(atCombinedBusinessProfile(expenses, "rent"));
    // The rent expense must be a stated whole number, even when there are no rent sheets and the
    // total is 0.
    if (!expenseRent || core::Int128{*expenseRent} != rentTotal) {
        refuseCombinedBusinessProfile(IssueCode::rentSheet, "AIN não confere com a rubrica AIG00190.");
    }
    const Json& others = atCombinedBusinessProfile(profile, "other_documents_required");
    // Needs an explicit empty list. Null is refused too, since it would leave open whether further
    // documents are required.
    if (!others.is_array() || !others.empty()) {
        refuseCombinedBusinessProfile(IssueCode::documentDecision, "Documento adicional necessário fora do perfil completo; não será dispensado automaticamente.");
    }
    checkDocuments(profile, details, extra, identity, rules18845, salaryAdjustmentPersons);
}

} // namespace etax
