/*
 * Turns one Reiwa 8 input map into a result map, running a fixed chain of steps over private
 * working copies of the input's base, details, extra and business maps. Early steps check the
 * envelope and shape those copies; the middle ones import stored records, verify depreciation and
 * book stock and disposal adjustments; the later ones run the complete return and then judge the
 * documents. The steps share the result under construction, the revision gates and the current
 * step's issue code, so their order matters: each reads what earlier ones left in the copies. A
 * refusal ends the chain as an issue, and everything written before it stays in the result.
 */
#include "etax_lab/integrated_declaration.h"

#include <algorithm>
#include <array>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/text.h"
#include "etax_lab/asset_disposal_2026.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/combined_annual.h"
#include "etax_lab/combined_xml_writer.h"
#include "etax_lab/etax_structure.h"
#include "etax_lab/commercial_rules.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/family_documents.h"
#include "etax_lab/fiscal_engine.h"
#include "etax_lab/fiscal_input.h"
#include "etax_lab/inherited_annuity_2026.h"
#include "etax_lab/input_screening.h"
#include "etax_lab/inventory_disaster_2026.h"
#include "etax_lab/koa110_adapter.h"
#include "etax_lab/tolvek_records_adapter.h"
#include "core/log.h"
#include "etax_lab/issue_codes.h"

namespace etax {

namespace {

using core::Json;

[[noreturn]] void refuse(const std::string& message) { throw core::FormatException(message); }

struct Gates {
    bool rules18845 = false;
    bool rules18846 = false;
    bool rules18847 = false;
    bool rules18850 = false;
    bool rules18852 = false;
};

// Each revision opens its own gate and those of every revision below it.
Gates revisionGates(const Json& revision) {
    // The order of this list is the order of the gates: the position found is compared with fixed
    // thresholds, so a new revision belongs at the end, or the numbers in the return line must
    // move with it.
    constexpr std::array<std::string_view, 8> revisions = {"18845", "18846", "18847", "18848",
                                                           "18849", "18850", "18851", "18852"};
    // A revision that is absent, not text or not in the list opens no gate at all instead of being
    // refused.
    if (!revision.is_string()) return {};
    const auto found = std::find(revisions.begin(), revisions.end(), revision.get_ref<const std::string&>());
    if (found == revisions.end()) return {};
    const auto level = found - revisions.begin();
    // For "18850" the level is 5, which opens the first four gates and leaves rules18852 shut.
    // "18848" is level 3 and opens the same three gates as "18847", since no threshold lies
    // between them.
    return {level >= 0, level >= 1, level >= 2, level >= 5, level >= 7};
}

// Text comes back without quotes and other values as their JSON form, so the number 7 and the text
// "7" give the same key when used to detect duplicates.
std::string textForm(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    return value.dump();
}

Json issue(IssueCode code, std::string_view path, std::string_view message) {
    return issueJson(EngineIssue{code, {}, std::string(message)}, path);
}

// An empty reading becomes a TypeError that names the key, so callers can do arithmetic on the
// value without checking it. Use it for figures that earlier code must have produced.
std::int64_t integerAt(const Json& map, std::string_view key) {
    const auto value = core::intAt(map, key);
    if (!value) throw core::TypeError("inteiro esperado: " + std::string(key));
    return *value;
}

// The map itself, refused as record refuses it: the stored records of a
// year are large and only read, so they are not copied.
const Json& mapInPlace(const Json& value) {
    if (!value.is_object()) record(value);
    return value;
}

bool presentAndNotNull(const Json& map, std::string_view key) { return !valueAt(map, key).is_null(); }

// The working extra's extensions2026 as it stands now: absent or null reads
// as an empty map.
Json extensionsOf(const Json& extra) {
    const Json& value = valueAt(extra, "extensions2026");
    return value.is_null() ? Json::object() : record(value);
}

// A list under key of the extensions: absent or null reads as empty.
Json extensionRows(const Json& extensions, std::string_view key) {
    const Json& value = valueAt(extensions, key);
    return value.is_null() ? Json::array() : records(value);
}

// The specific JSON failures are tested before Json::exception, their common base; tested first,
// the base would match them too and every JSON failure would read "StateError".
const char* failureTypeName(const std::exception& failure) {
    if (dynamic_cast<const Koa110Exception*>(&failure)) return "Koa110Exception";
    if (dynamic_cast<const Json::type_error*>(&failure)) return "TypeError";
    if (dynamic_cast<const Json::out_of_range*>(&failure)) return "RangeError";
    if (dynamic_cast<const Json::exception*>(&failure)) return "StateError";
    return core::typeNameOf(failure);
}

// One evaluation: the result under construction and the working maps.
class Evaluation {
public:
    explicit Evaluation(const Json& input) : input_(input) {
        // These keys are set before any step runs, so a result cut short at any point still has
        // its flags and an issues list. The later steps only turn on what they have established;
        // export_ready and government_authenticated are not touched again in this class.
        result_["format"] = "TOLVEK_ETAX_RESULT_1";
        result_["export_ready"] = false;
        result_["government_authenticated"] = false;
        result_["issues"] = Json::array();
        result_["calculation_complete"] = false;
        result_["fiscal_profile_complete"] = false;
        result_["xml_generated"] = false;
    }

    // Each kind of failure ends the steps and becomes one issue under the path "input". Refusals
    // keep their own message, with step_ as the fallback code, while other exceptions are reduced
    // to a type name so that their raw text does not reach the result.
    Json run() {
        try {
            steps();
        } catch (const core::FormatException& refusal) {
            addIssue(issueOf(refusal, step_), "input");
        } catch (const FiscalInputException& refusal) {
            addIssue(issueOf(refusal, step_), "input");
        } catch (const std::exception& failure) {
            addIssue(IssueCode::inputFailure, "input",
                     std::string("Contrato de entrada inválido (") + failureTypeName(failure) + ").");
        } catch (...) {
            core::logCaught("tolvek.etax", "reading the declaration input");
            addIssue(IssueCode::inputFailure, "input", "Contrato de entrada inválido (Error).");
        }
        // result_ is a member, so it is moved explicitly to avoid a copy. That leaves the object
        // spent: one Evaluation serves one call of run.
        return std::move(result_);
    }

private:
    void addIssue(IssueCode code, std::string_view path, std::string_view message) {
        result_["issues"].push_back(issue(code, path, message));
    }
    void addIssue(const EngineIssue& raised, std::string_view path) {
        result_["issues"].push_back(issueJson(raised, path));
    }
    // The step under way: a refusal that names no cause of its own is the step's.
    void at(IssueCode step) { step_ = step; }
    // Counts issues from all steps so far, not just the current one, so an issue raised early also
    // holds back the readiness flags computed later.
    bool hasIssues() const { return !result_["issues"].empty(); }
    Json ext() const { return extensionsOf(extra_); }

    // Each call of at() must come before the step it labels, because a refusal without a cause of
    // its own takes the code set last. Steps that can stop the chain without throwing are followed
    // by an explicit return.
    void steps() {
        at(IssueCode::inputRefused);
        checkEnvelope();       // 2
        workingCopies();       // 3
        gates_ = revisionGates(valueAt(input_, "rules_revision")); // 4
        copyBirthDate();       // 5
        medicalDetailMode();   // 6
        profileKind();         // 7
        if (salary_) shapeSalaryProfile(); // 8
        businessMap();         // 9
        if (presentAndNotNull(input_, "records_source")) {
            at(IssueCode::recordsRefused);
            readStoredRecords(); // 10
            if (hasIssues()) return;
        }
        at(IssueCode::assetSheets);
        if (presentAndNotNull(input_, "linear_assets")) straightLineSheets(); // 11
        at(IssueCode::foreignDependents);
        if (presentAndNotNull(input_, "foreign_dependents")) foreignDependents(); // 12
        at(IssueCode::inputRefused);
        // Snapshots taken after the ledger import but before the stock and disposal steps, which
        // write to these two maps only. normalized_input is built from them, so it holds the
        // figures before adjustment, and evaluating it again does not start from amounts already
        // adjusted.
        businessCopy_ = copyRecord(business_); // 13
        detailsCopy_ = copyRecord(details_);
        at(IssueCode::inventoryDisasters);
        stockAndDisasters();   // 14
        at(IssueCode::disposals);
        if (presentAndNotNull(extra_, "disposal_year")) integratedDisposals(); // 15
        at(IssueCode::accounting);
        accounting();          // 16
        at(IssueCode::returnContract);
        // A return that is not allowed leaves values_ unset, and the steps below read it, so the
        // chain has to stop here.
        if (!completeReturn()) return; // 17, 18
        at(IssueCode::returnSettlement);
        afterCalculation();    // 19
        at(IssueCode::paperDocument);
        documents();           // 20, 21
        at(IssueCode::medicalAttachment);
        medicalPlan();         // 22
        at(IssueCode::familyDocuments);
        familyPlans();         // 23
        at(IssueCode::lossDocuments);
        businessLoss();        // 24
        at(IssueCode::capitalDocuments);
        capitalDocuments();    // 25
    }

    void checkEnvelope() {
        // export_ready must be present as the boolean false; leaving it out is refused just like
        // true. The year must be an integer equal to 2026.
        const bool envelope = valueAt(input_, "format") == "TOLVEK_ETAX_INPUT_1" &&
                              flagAt(input_, "synthetic") && integerEqualsYear() &&
                              explicitlyFalse(input_, "export_ready");
        if (!envelope) refuse("Entrada fiscal estruturada Reiwa 8 obrigatória.");
        if (core::find(input_, "expected") != nullptr) refuse("Resultados esperados não são entrada fiscal.");
        if (!labProfileId(valueAt(input_, "profile_id"))) refuse("Identificador de perfil LAB inválido.");
        rejectSecrets(input_);
        // Written only once all checks have passed, so a result without profile_id was refused at
        // the envelope.
        result_["profile_id"] = valueAt(input_, "profile_id");
    }

    bool integerEqualsYear() const { return core::isInteger(valueAt(input_, "year")) && core::intAt(input_, "year") == 2026; }

    static bool explicitlyFalse(const Json& map, std::string_view key) {
        const Json& value = valueAt(map, key);
        return value.is_boolean() && !value.get<bool>();
    }

    // All later changes go to these copies. input_ stays as received, which afterCalculation
    // relies on when it builds normalized_input from it. A part that is not a map is refused here.
    void workingCopies() {
        base_ = copyRecord(record(valueAt(input_, "base")));
        details_ = copyRecord(record(valueAt(input_, "details")));
        extra_ = copyRecord(record(valueAt(input_, "extra")));
    }

    void copyBirthDate() {
        if (!gates_.rules18852) return;
        Json extensions = ext();
        const Json& profile = valueAt(input_, "profile");
        // The profile's birth date replaces whatever the extensions held, even with null when the
        // profile has none. Without a profile map the existing value stands.
        if (profile.is_object()) extensions["birth"] = valueAt(profile, "birth");
        extra_["extensions2026"] = std::move(extensions);
    }

    void medicalDetailMode() {
        if (!gates_.rules18847 || !valueAt(extra_, "medical").is_object()) return;
        Json medical = record(valueAt(extra_, "medical"));
        const Json groups = groupedMedicalRows(records(valueAt(medical, "receipts")), true);
        // The mode is derived from the number of grouped rows, whatever the input said: 16 groups
        // are still embedded, 17 need a separate statement. It has to be settled before the return
        // is calculated and the documents are written, since both receive extra_.
        medical["detail_mode"] = groups.size() <= 16 ? "embedded" : "separate_statement";
        extra_["medical"] = std::move(medical);
    }

    void profileKind() {
        // Anything other than "salary", including an absent kind, is handled as a business
        // declaration.
        salary_ = valueAt(input_, "declaration_kind") == "salary";
        result_["declaration_kind"] = salary_ ? "salary" : "business";
    }

    // Lets a declaration without business activity pass through the same engine and writer as a
    // business one, by replacing its expense and business detail maps with zeros and empty lists.
    // At least one salary or pension row is required, and withholding rows are refused because
    // they call for a mixed profile.
    void shapeSalaryProfile() {
        const bool incomes = !records(valueAt(extra_, "salaries")).empty() || !extensionRows(ext(), "pensions").empty();
        if (!incomes || !records(valueAt(details_, "withholding")).empty()) {
            refuse("Informe salários e/ou pensões; receitas autônomas exigem perfil misto.");
        }
        // Refusing records_source here also means that readStoredRecords does not run for a salary
        // profile, so the zeros set below are not overwritten by a ledger.
        if (presentAndNotNull(input_, "business") || presentAndNotNull(input_, "records_source")) {
            refuse("Perfil salarial não pode ocultar receitas empresariais.");
        }
        Json expenses = Json::object();
        for (const char* key : {"rent", "repairs", "supplies", "travel", "utilities", "misc"}) expenses[key] = 0;
        details_["expenses"] = std::move(expenses);
        Json rubrics = Json::object();
        for (const char* key : {"outsourcing", "bad_debts", "interest", "business_taxes", "shipping", "communications",
                                "advertising", "entertainment", "property_insurance", "employee_welfare"}) {
            rubrics[key] = 0;
        }
        extra_["extra_expenses"] = std::move(rubrics);
        // With no asset rows, a linear_assets sheet finds nothing to link to and is refused; an
        // empty list passes, because its sum of 0 equals the zero depreciation.
        extra_["business_details"] = {
            {"revenue_rows", Json::array()}, {"purchase_rows", Json::array()}, {"asset_rows", Json::array()}};
    }

    void businessMap() {
        if (!salary_) {
            // The business map is required even when stored records are supplied and will replace
            // it later, because record refuses a value that is not a map.
            business_ = record(valueAt(input_, "business"));
            return;
        }
        business_ = Json::object();
        for (const char* key : {"sales", "other_revenue", "household_consumption", "opening_inventory", "purchases",
                                "closing_inventory", "expenses_excluding_depreciation", "depreciation"}) {
            business_[key] = 0;
        }
    }

    // Returns a copy, so callers keep it in a local for as long as they hold pointers to its rows.
    Json assetRows() const { return records(valueAt(record(valueAt(extra_, "business_details")), "asset_rows")); }

    // Replaces the typed business figures and expenses with those read from the stored records,
    // but only after the reading raised no issue and every imported asset was matched to a
    // reviewed annual row.
    void readStoredRecords() {
        std::vector<IssueCode> codes;
        result_["ledger"] = TolvekRecordsAdapter().read(mapInPlace(valueAt(input_, "records_source")),
                                                        mapInPlace(valueAt(input_, "review")), &codes);
        // This reference points into result_. addIssue leaves it valid, because it appends to the
        // issues array made by the constructor and adds no new key.
        const Json& ledger = result_["ledger"];
        std::size_t index = 0;
        for (const Json& item : records(valueAt(ledger, "issues"))) {
            // Each issue of the reading concerns one field: the entry or the count.
            const std::string field = textForm(valueAt(item, "path"));
            // The codes run parallel to the issues by position; an issue beyond the end of the
            // codes gets the general recordsRefused.
            const IssueCode code = index < codes.size() ? codes[index] : IssueCode::recordsRefused;
            ++index;
            addIssue(EngineIssue{code, field, textForm(valueAt(item, "message"))}, field);
        }
        if (hasIssues()) return;
        const Json rows = assetRows();
        for (const Json& asset : records(valueAt(ledger, "assets"))) {
            int linked = 0;
            const Json* row = nullptr;
            for (const Json& candidate : rows) {
                if (core::jsonEquals(valueAt(candidate, "id"), valueAt(asset, "id"))) {
                    ++linked;
                    row = &candidate;
                }
            }
            // The count is tested first, so row is not dereferenced when nothing matched. Two rows
            // with the same id are refused as well, since it would be unclear which one describes
            // the asset.
            if (linked != 1 || !core::jsonEquals(valueAt(*row, "cost"), valueAt(asset, "cost"))) {
                refuse("Vincule a ficha anual revisada de cada bem importado, preservando seu identificador e custo.");
            }
        }
        business_ = record(valueAt(ledger, "business_input"));
        // These two keys come with the ledger's business figures and are dropped before the map
        // takes the place of the typed one.
        business_.erase("year");
        business_.erase("inventory_applicable");
        details_["expenses"] = valueAt(ledger, "expenses");
        extra_["extra_expenses"] = valueAt(ledger, "extra_expenses");
    }

    // Recomputes each sheet's charge and checks it against figures already entered, without
    // correcting either side. Each sheet must match exactly one asset row, and together the sheets
    // must explain the whole depreciation of the business map.
    void straightLineSheets() {
        const Json rows = assetRows();
        std::set<std::string> ids;
        std::int64_t sum = 0;
        for (const Json& sheet : records(valueAt(input_, "linear_assets"))) {
            if (!ids.insert(textForm(valueAt(sheet, "id"))).second) refuse("Bem duplicado.");
            const Json charge = straightLineCharge(sheet);
            const Json* row = nullptr;
            int linked = 0;
            for (const Json& candidate : rows) {
                if (core::jsonEquals(valueAt(candidate, "id"), valueAt(sheet, "id"))) {
                    ++linked;
                    row = &candidate;
                }
            }
            if (linked != 1) refuse("Vincule cada cálculo à ficha detalhada do bem.");
            for (const char* key : {"normal", "deductible", "closing_book"}) {
                // All three figures must agree, so a row with the right deductible amount but a
                // different closing book value is still refused.
                if (!core::jsonEquals(valueAt(*row, key), valueAt(charge, key))) {
                    refuse(std::string("Ficha de bem diverge do cálculo: ") + key);
                }
            }
            sum = addMoney(sum, integerAt(charge, "deductible"));
        }
        const Json& depreciation = valueAt(business_, "depreciation");
        // Sheets with deductible amounts of 120000 and 80000 need a depreciation of exactly
        // 200000. An empty list of sheets therefore passes only when depreciation is 0.
        if (!core::isInteger(depreciation) || core::asInt64(depreciation) != sum) {
            refuse("Depreciação calculada diverge do total contábil.");
        }
        result_["linear_depreciation"] = sum;
    }

    void foreignDependents() {
        Json assessed = Json::array();
        for (const Json& item : records(valueAt(input_, "foreign_dependents"))) {
            assessed.push_back(assessForeignDependent(item));
        }
        // Read before the list is moved into the result, after which assessed can no longer tell
        // whether it had rows.
        const bool any = !assessed.empty();
        result_["foreign_dependents"] = std::move(assessed);
        // A single dependent is enough to raise the issue, even when eligibility was calculated.
        // The chain goes on to the tax calculation, but hasIssues now holds, so paper_ready and
        // fiscal_profile_complete cannot become true.
        if (any) {
            addIssue(IssueCode::foreignDependents, "foreign_dependents",
                     "Elegibilidade calculada; campos XML e documentos de dependentes não residentes ainda não "
                     "concluídos.");
        }
    }

    void stockAndDisasters() {
        if (!gates_.rules18852) return;
        const Json extensions = ext();
        const Json disasters = extensionRows(extensions, "inventory_disasters");
        // A review without disasters still goes on: the adjustments are 0 and the review is
        // checked against the books. Disasters without a review also go on and are refused by
        // validateInventoryReview2026, which requires one.
        if (!presentAndNotNull(extensions, "inventory_review") && disasters.empty()) return;
        if (salary_) refuse("Estoques e sinistros profissionais exigem declaração empresarial.");
        const Json assessment = assessInventoryDisasters2026(disasters);
        const std::int64_t closing = yen(core::find(business_, "closing_inventory"));
        const std::int64_t reduction = integerAt(assessment, "closing_inventory_reduction");
        // Keeps the closing stock from going below zero. A larger loss suggests that the count
        // already reflects it, in which case the reduction would be taken twice.
        if (closing < reduction) {
            refuse("A perda de estoque supera o saldo informado; confira se já foi refletida na contagem.");
        }
        // With a closing stock of 500000 and a reduction of 80000, 420000 remains; an indemnity of
        // 50000 not yet booked raises other revenue of 20000 to 70000.
        business_["closing_inventory"] = closing - reduction;
        business_["other_revenue"] =
            addMoney(yen(core::find(business_, "other_revenue")), integerAt(assessment, "insurance_income_addition"));
        // Must follow both adjustments: the review states balances before them, and the check
        // applies the same adjustments to those balances before comparing them with business_.
        validateInventoryReview2026(business_, extra_);
        result_["inventory_adjustments"] = assessment;
    }

    void integratedDisposals() {
        if (!gates_.rules18850) refuse("Alienações integradas exigem revisão18850.");
        const Json assessment = assessDisposals2026(record(valueAt(extra_, "disposal_year")));
        // Stored before the completeness test, so the caller can see the assessment even when its
        // issues are joined into one refusal below.
        result_["asset_disposals"] = assessment;
        if (!flagAt(assessment, "calculation_complete")) {
            std::vector<std::string> texts;
            for (const Json& text : valueAt(assessment, "issues")) texts.push_back(textForm(text));
            refuse(core::join(texts, "; "));
        }
        const std::int64_t loss = integerAt(assessment, "scrap_loss_adjustment");
        if (loss != 0) {
            if (salary_) refuse("Baixa profissional exige declaração empresarial.");
            // The loss goes into the expense total and also into the "misc" line of the breakdown,
            // so the two stay in step. A loss of 30000 turns a total of 400000 into 430000 and a
            // misc of 10000 into 40000.
            business_["expenses_excluding_depreciation"] =
                addMoney(loss, yen(core::find(business_, "expenses_excluding_depreciation")));
            Json expenses = record(valueAt(details_, "expenses"));
            expenses["misc"] = addMoney(loss, yen(core::find(expenses, "misc")));
            details_["expenses"] = std::move(expenses);
        }
        // Recorded even when the loss is 0, so the presence of this key says that disposals were
        // assessed, not that anything was adjusted.
        result_["fiscal_adjustments"] = {{"asset_loss_expense", loss}, {"original_ledger_unchanged", true}};
    }

    // Runs after the stock and disposal steps, so the business income reflects their adjustments.
    // A salary profile is marked as not applicable instead of being evaluated on its zero figures.
    void accounting() {
        result_["accounting"] =
            salary_ ? Json{{"applicable", false}} : FiscalEngine().evaluate(business_).toJson();
    }

    bool completeReturn() {
        const ExpandedResult tax = CombinedAnnualEngine().evaluate(business_, base_, details_, extra_,
                                                                   gates_.rules18845, gates_.rules18846,
                                                                   gates_.rules18850, gates_.rules18852);
        // Written whether or not the return is allowed, so its issues can be read alongside the
        // calculated detail. values_ is filled only for an allowed return.
        result_["tax"] = tax.toJson();
        if (!tax.allowed()) {
            for (const EngineIssue& raised : tax.codedIssues()) addIssue(raised, "tax");
            return false;
        }
        values_ = tax.values();
        return true;
    }

    // Marks the calculation complete before anything else, so a refusal from here on, such as an
    // invalid identity, costs the documents but not the calculated return.
    void afterCalculation() {
        result_["calculation_complete"] = true;
        const Json extensions = ext();
        const Json casualties = extensionRows(extensions, "personal_casualties");
        if (!casualties.empty()) casualtySummary(casualties);
        inheritedAnnuities(extensions);
        Json normalized = input_;
        // A salary profile gets no business key: its business map is only zeros, and
        // shapeSalaryProfile would refuse the normalized input if it carried one.
        if (!salary_) core::setKeepingPlace(normalized, "business", std::move(businessCopy_));
        core::setKeepingPlace(normalized, "details", std::move(detailsCopy_));
        // Copied, unlike the two snapshots above, because the document steps still read extra_.
        core::setKeepingPlace(normalized, "extra", extra_);
        result_["normalized_input"] = std::move(normalized);
        result_["electronic_issues"] = Json::array();
        at(IssueCode::profileField);
        // Must succeed before any document is written, since writeDocument dereferences identity_
        // without testing it.
        identity_.emplace(SyntheticIdentity::parse(record(valueAt(input_, "identity"))));
    }

    void casualtySummary(const Json& rows) {
        const Json* after = core::find(values_, "income_after_carryforward");
        // The income left after carryforward is used when the return has it, otherwise the total
        // income. A negative income gives a ceiling of 0, so the whole deduction remains unused.
        const std::int64_t ceiling =
            std::clamp<std::int64_t>(integerAt(values_, after ? "income_after_carryforward" : "total_income"), 0,
                                     maxXmlMoney);
        const Json* claimed = core::find(values_, "casualty_deduction");
        const std::int64_t claim = claimed ? integerAt(values_, "casualty_deduction") : 0;
        // A claim of 500000 against an income of 300000 applies 300000, leaves 200000 unused and
        // sets the flag for a loss attachment. Without a claimed deduction the amounts are 0 and
        // the deduction itself is shown as null.
        const std::int64_t applied = std::clamp<std::int64_t>(claim, 0, ceiling);
        result_["personal_casualty"] = {{"deduction", claimed ? *claimed : Json()},
                                        {"applied_before_other_deductions", applied},
                                        {"unused_deduction", claim - applied},
                                        {"source_rows", rows},
                                        {"future_carry_requires_loss_attachment", applied < claim}};
    }

    void inheritedAnnuities(const Json& extensions) {
        Json annuities = Json::array();
        for (const Json& row : extensionRows(extensions, "pensions")) {
            if (valueAt(row, "kind") != "inherited") continue;
            Json entry = {{"id", valueAt(row, "id")}, {"contract_reference", valueAt(row, "contract_reference")}};
            // Named, so that it outlives the loop over its items.
            const Json annuity = inheritedAnnuity2026(row);
            for (const auto& item : annuity.items()) {
                // Calculated fields are merged over the entry, so one named id or
                // contract_reference would replace the value copied from the row.
                core::setKeepingPlace(entry, item.key(), item.value());
            }
            annuities.push_back(std::move(entry));
        }
        result_["inherited_annuities"] = std::move(annuities);
    }

    // Both documents go through this one call, so they are built from the same maps and gates and
    // differ only in profile and paperOnly.
    std::string writeDocument(const Json* profile, bool paperOnly) const {
        return CombinedXmlWriter::write(business_, base_, details_, extra_, *identity_, gates_.rules18845,
                                        gates_.rules18846, gates_.rules18850, gates_.rules18852, salary_, profile,
                                        paperOnly);
    }

    // Only a refusal of the document is caught here: any other failure is a
    // fault of the input contract and ends the evaluation.
    void paperDocument(const Json* profile) {
        try {
            // Kept in a local first, so that a refusal leaves the result without a paper_document
            // key.
            std::string document = writeDocument(profile, true);
            result_["paper_document"] = std::move(document);
            // Needs a profile and no issue up to this moment. The plan steps that follow lower
            // fiscal_profile_complete and do not revisit this flag.
            result_["paper_ready"] = profile != nullptr && !hasIssues();
            result_["paper_is_electronic_export"] = false;
        } catch (const core::FormatException& refusal) {
            addIssue(issueOf(refusal, IssueCode::paperDocument), "paper");
        }
    }

    // The electronic document is produced only to learn whether it can be.
    bool electronicCheck(const Json* profile) {
        try {
            writeDocument(profile, false);
            return true;
        } catch (const core::FormatException& refusal) {
            // Goes to a list of its own, not to issues, so a refused electronic document does not
            // count in hasIssues.
            result_["electronic_issues"].push_back(issueJson(issueOf(refusal, IssueCode::electronicDocument), "xml"));
            return false;
        }
    }

    // Writes the paper document with the profile if there is one, then tests the electronic one.
    // When the profile is absent or its electronic check fails, a second check without a profile
    // records what is refused even then.
    void documents() {
        const bool withProfile = presentAndNotNull(input_, "profile");
        const Json profile = withProfile ? record(valueAt(input_, "profile")) : Json();
        const Json* given = withProfile ? &profile : nullptr;
        paperDocument(given);
        if (!withProfile) {
            addIssue(IssueCode::profileMissing, "profile", "Complete o cadastro fiscal, aluguéis e decisões documentais.");
        } else if (electronicCheck(given)) {
            // An electronic document that can be written is not enough: an issue from an earlier
            // step or from the paper document keeps the flag false.
            result_["fiscal_profile_complete"] = !hasIssues();
            return;
        }
        electronicCheck(nullptr);
    }

    // The steps after documents() only lower this flag. They have to run after it, because
    // documents() may set the flag to true and would undo an earlier lowering.
    void planNotReady() { result_["fiscal_profile_complete"] = false; }

    void medicalPlan() {
        const std::optional<Json> plan = medicalDocumentPlan(extra_);
        if (!plan) return;
        // Starts the plan list with a single element; familyPlans appends to it, so this step must
        // come first or it would overwrite the family plans.
        result_["document_plan"] = Json::array({*plan});
        if (!flagAt(*plan, "ready")) {
            planNotReady();
            addIssue(IssueCode::medicalAttachment, "medical_attachment",
                     "Confirme apresentação em papel do demonstrativo separado e guarda dos recibos por cinco anos; "
                     "não é anexo XML.");
        }
    }

    void familyPlans() {
        const Json plans = foreignFamilyDocumentPlans(details_, extra_);
        if (!plans.is_array() || plans.empty()) return;
        Json all = result_.contains("document_plan") ? result_["document_plan"] : Json::array();
        bool ready = true;
        for (const Json& plan : plans) {
            // Every plan is listed, even after one that is not ready; a single unready plan is
            // enough to lower the flag and raise one issue for the group.
            all.push_back(plan);
            ready = ready && flagAt(plan, "ready");
        }
        result_["document_plan"] = std::move(all);
        if (!ready) {
            planNotReady();
            addIssue(IssueCode::familyDocuments, "family_documents",
                     "Confirme o procedimento de apresentação separada dos comprovantes do familiar no exterior.");
        }
    }

    void businessLoss() {
        // Concerns only a negative business income without an "aoiro" map in the extensions; 0
        // counts as no loss.
        if (valueAt(ext(), "aoiro").is_object() || integerAt(values_, "business_income") >= 0) return;
        // The 18852 gate implies the 18847 one, so under that revision a loss is accepted if
        // either of the two scopes covers it.
        const bool accepted = (gates_.rules18847 && ordinaryLossScope(base_, extra_)) ||
                              (gates_.rules18852 && ordinaryLossScope2026(base_, extra_));
        if (accepted) return;
        planNotReady();
        addIssue(IssueCode::lossDocuments, "loss_documents",
                 "Compensação do prejuízo calculada; revisar demonstrativo/anexos antes de concluir a declaração.");
    }

    void capitalDocuments() {
        const Json& disposals = valueAt(result_, "asset_disposals");
        if (!disposals.is_object()) return;
        const bool documented = flagAt(disposals, "documents_complete");
        // Complete documents suffice while total income is 0 or more. Below that, the loss must
        // also fall within the ordinary scope, or the declaration is held back for review.
        if (documented && (integerAt(values_, "total_income") >= 0 || ordinaryLossScope(base_, extra_))) return;
        planNotReady();
        addIssue(IssueCode::capitalDocuments, "capital_documents",
                 "Revise os comprovantes e o demonstrativo de compensação da alienação; o cálculo não comprova a "
                 "completude documental.");
    }

    // Held by reference, so the caller's map must outlive this object; evaluate meets this by
    // running a temporary within one expression.
    const Json& input_;
    Json result_ = Json::object();
    Gates gates_;
    IssueCode step_ = IssueCode::inputRefused;
    bool salary_ = false;
    Json base_;
    Json details_;
    Json extra_;
    Json business_;
    Json businessCopy_;
    Json detailsCopy_;
    Json values_;
    // Empty until afterCalculation has parsed the identity.
    std::optional<SyntheticIdentity> identity_;
};

} // namespace

// The fallback map repeats the keys set by the constructor of Evaluation, so callers find the same
// shape in both cases. A key added there belongs here too.
Json IntegratedDeclaration::evaluate(const Json& input) const {
    try {
        return Evaluation(input).run();
    } catch (...) {
        // Only running out of memory while recording a failure gets here.
        return Json{{"format", "TOLVEK_ETAX_RESULT_1"},
                    {"export_ready", false},
                    {"government_authenticated", false},
                    {"issues", Json::array({issue(IssueCode::inputFailure, "input", "Contrato de entrada inválido (OutOfMemoryError).")})},
                    {"calculation_complete", false},
                    {"fiscal_profile_complete", false},
                    {"xml_generated", false}};
    }
}

} // namespace etax
