/*
 * Builds the tax engine's input from the books and the user's draft, runs the engine and collects
 * what still needs attention. load first derives the fiscal view, the asset report and the
 * statement summary and stores them in state_, which the accessors need; it then works on a copy
 * of the draft's input, which goes to the engine directly for a salary return or through
 * projectBusiness otherwise. The outcome stays in members: input_, result_, the readiness flags
 * and the issue lists. An object loads once, and later steps depend on flags set by earlier ones.
 */
#include "app/declaration/etax_ledger_adapter.h"

#include <filesystem>
#include <string_view>
#include <tuple>
#include <utility>

#include "app/declaration/declaration_drafts.h"
#include "app/declaration/etax_disposals.h"
#include "app/declaration/etax_gaps.h"
#include "app/declaration/etax_ledger_rows.h"
#include "app/declaration/etax_profile_input.h"
#include "app/declaration/own_issue_codes.h"
#include "app/declaration/projection_asset_rows.h"
#include "app/declaration/projection_blue.h"
#include "app/declaration/projection_business_lines.h"
#include "app/declaration/projection_choices.h"
#include "app/declaration/projection_counterparties.h"
#include "app/declaration/projection_disposals.h"
#include "app/declaration/projection_fiscal_entries.h"
#include "app/declaration/projection_manual_values.h"
#include "app/declaration/projection_reliefs.h"
#include "app/declaration/projection_stamp.h"
#include "app/declaration/projection_stand_ins.h"
#include "app/declaration/projection_statement.h"
#include "app/declaration/projection_support.h"
#include "app/declaration/projection_wages.h"
#include "app/vehicles/vehicle_ledger.h"
#include "core/crypto.h"
#include "core/errors.h"
#include "core/yen.h"
#include "etax_lab/disposal_ledger_reconciliation.h"
#include "etax_lab/integrated_declaration.h"
#include "etax_lab/issue_codes.h"

namespace app {

using core::Json;
using L = DeclarationLine;
using projection::EntryIndex;
using projection::listOrNone;
using projection::localYear;
using projection::mapWhenMap;

// The projection's own texts are fixed Portuguese whatever the language;
// each travels with its code (own_issue_codes.h), which is what the pending
// items and the review read.
namespace projection_text {
constexpr const char* rentalExpenseMissing =
    "Despesa vinculada à locação não encontrada no livro de 2026; confira os vínculos.";
constexpr const char* rentalUnregistered =
    "Há aluguéis recebidos no livro: cadastre a locação (不動産所得) para separá-los da atividade.";
constexpr const char* inventoryMissing =
    "Falta informar o estoque e a mercadoria retirada para uso próprio. Se não houver, deixe 0.";
constexpr const char* classification = "Confira a classificação dos lançamentos indicados.";
constexpr const char* otherRevenue =
    "Há um valor antigo em \"Outras receitas\" diferente do total da contabilidade. Abra \"Editar informações "
    "fiscais\", confira e salve.";
constexpr const char* onlyYear = "O módulo fiscal disponível corresponde ao exercício 2026.";
constexpr const char* noInput = "Complete somente as informações fiscais que ainda faltam.";
constexpr const char* salaryWithBusiness =
    "Existem operações comerciais: use o perfil misto para não omitir rendimentos.";
constexpr const char* aoiroBalance = "Aoiro: o saldo de bens do balanço deve coincidir com o cadastro atualizado.";
constexpr const char* aoiroWages = "Salários Aoiro: confira os vínculos únicos e os pagamentos originais.";
constexpr const char* customers =
    "Informe os clientes em \"Clientes e receitas\": a soma deve ser igual às vendas da contabilidade.";
constexpr const char* suppliers =
    "Informe os fornecedores em \"Fornecedores e compras\": a soma deve ser igual às compras da contabilidade.";
constexpr const char* reliefBasis =
    "O saldo fiscal do bem mudou; recalcule a troca/substituição antes de gerar os documentos.";
constexpr const char* reliefPair =
    "O par de bens do benefício ainda não está íntegro; aguarde a sincronização ou confira os registros.";
constexpr const char* wages = "Funcionários / Arubaito / Pāto: falta informar quanto cada pessoa recebeu.";
constexpr const char* vehicleMissing =
    "Há operações de veículo cuja ficha não existe neste aparelho: elas ficam fora da declaração. Sincronize ou "
    "restaure a ficha, ou exclua as operações.";
constexpr const char* familySalaryUnlinked =
    "Lançamento em 専従者給与 sem familiar: vincule-o ao familiar dedicado em Regime Aoiro (青色事業専従者給与).";
constexpr const char* familySalaryWhite =
    "Lançamento em 専従者給与 na declaração branca: o familiar dedicado entra como dedução (専従者控除), não como "
    "despesa; reclassifique o lançamento ou escolha o regime Aoiro.";
} // namespace projection_text

namespace text = projection_text;
namespace own = own_issue;

namespace {

// The one year for which an engine input is built. Another year still gets its summary, stamp and
// issues, but neither input_ nor result_.
constexpr int projectedYear = 2026;

// --- Reading the draft's shapes -------------------------------------------

Json& requireMapAt(Json& parent, std::string_view key) {
    // Hands back a reference into parent and creates nothing: a missing, null or differently typed
    // value throws.
    const auto found = parent.find(key);
    if (found == parent.end() || !found->is_object()) throw core::TypeError(std::string(key) + " is not a map");
    return *found;
}

// The map under key, created when missing or null.
Json& mapCreatedAt(Json& parent, std::string_view key) {
    // operator[] inserts null for a missing key, so missing and null take the same path. A value
    // of another type throws instead of being overwritten.
    Json& value = parent[std::string(key)];
    if (value.is_null()) value = Json::object();
    if (!value.is_object()) throw core::TypeError(std::string(key) + " is not a map");
    return value;
}

std::string profileIdOf(const std::optional<Business>& business, const Ledger& ledger) {
    // The data folder's root, not its active generation: the id must stay the
    // same across restores and vehicle transactions.
    const std::string path = std::filesystem::absolute(ledger.root()).lexically_normal().string();
    // Without a business the literal text "null" takes the name's place. Name and path both feed
    // the fingerprint, so renaming the business or moving the folder leads to another id; the id
    // is "LAB-" plus at most 24 characters.
    const std::string name = business ? business->name : "null";
    return "LAB-" + core::wifiFingerprint(name + "|" + path).substr(0, 24);
}

} // namespace

// Everything derived from the books, built in one go and constant from then on. assetReport is a
// reference obtained from view, so view must stay in the same struct: its shared pointer keeps the
// report's owner alive.
struct EtaxLedgerProjection::Loaded {
    std::optional<Business> company;
    // The entries as read from the books, before any classification choice or disposal is applied.
    EntryList entries;
    Json recordedFiscal;
    // The entries of the business after the rental section's have been taken out, not the full
    // list that the fiscal view is built from.
    std::shared_ptr<const EntryView> fiscalEntries;
    std::shared_ptr<const FiscalView> view;
    const AssetInventoryReport& assetReport;
    DeclarationSummary summary;
};

// The year limits just the fiscal-year record; entries, assets, vehicles and activities are read
// whole, and the projection passes the year to the steps that need it.
DeclarationBooks readDeclarationBooks(Ledger& ledger, int year) {
    DeclarationBooks books;
    books.business = ledger.readBusiness();
    books.entries = ledger.readEntries();
    books.assets = ledger.readAssets();
    books.vehicles = VehicleLedger(ledger).readVehicles();
    books.fiscalYear = ledger.readFiscalYear(year);
    books.activities = ledger.readActivities();
    return books;
}

// Stores its arguments and reads nothing from the books; that waits for load.
EtaxLedgerProjection::EtaxLedgerProjection(Ledger ledger, int year, Json draft, bool preview)
    : ledger_(std::move(ledger)), year_(year), draft_(std::move(draft)), preview_(preview) {}

// Guards the accessors: before load has built the state they throw instead of dereferencing a null
// pointer. Inside load itself, the methods that use it can be called just after state_ is set.
const EtaxLedgerProjection::Loaded& EtaxLedgerProjection::loadedState() const {
    if (!state_) throw core::StateError("projection not loaded");
    return *state_;
}

const EntryList& EtaxLedgerProjection::entries() const { return loadedState().entries; }
const std::optional<Business>& EtaxLedgerProjection::company() const { return loadedState().company; }
const AssetInventoryReport& EtaxLedgerProjection::assetReport() const { return loadedState().assetReport; }
const DeclarationSummary& EtaxLedgerProjection::summary() const { return loadedState().summary; }
const Json& EtaxLedgerProjection::recordedFiscal() const { return loadedState().recordedFiscal; }
const EntryView& EtaxLedgerProjection::fiscalEntries() const { return *loadedState().fiscalEntries; }
const FiscalView& EtaxLedgerProjection::fiscalView() const { return *loadedState().view; }

// Reads the draft alone, so it also works before load. A missing declaration_kind counts as a
// return with business.
bool EtaxLedgerProjection::salaryOnly() const {
    return core::valueAt(core::valueAt(draft_, "input"), "declaration_kind") == "salary";
}

// For a salary return, a single commercial entry of the year with a nonzero amount is enough to
// answer false; zero amounts and other years do not matter. Otherwise three things must hold:
// nothing unclassified, a business on record and no operation of a vehicle missing from the books.
bool EtaxLedgerProjection::accountingReady() const {
    const Loaded& state = loadedState();
    if (salaryOnly()) {
        for (const Entry& entry : state.entries)
            if (entry.usage == Usage::commercial && entry.amount != 0 && localYear(entry) == year_) return false;
        return true;
    }
    return state.summary.unclassified().empty() && state.company.has_value() && unbookedVehicleOperations_.empty();
}

// A salary return needs no asset records; the test stops there without touching the loaded state.
bool EtaxLedgerProjection::assetsReady() const { return salaryOnly() || loadedState().assetReport.complete(); }

std::int64_t EtaxLedgerProjection::wagesRecorded() const {
    return loadedState().summary.value(L::wages).value_or(0);
}

// Gives the typed figure when it contradicts the books. Typed 5000 against a line of 5000 gives
// nothing, against 3000 or against no line at all it gives 5000; a typed 0, a negative or a
// missing figure gives nothing.
std::optional<std::int64_t> EtaxLedgerProjection::typedOtherRevenue() const {
    const auto typed = core::intAt(core::valueAt(core::valueAt(draft_, "input"), "business"), "other_revenue");
    if (!typed || *typed < 1 || typed == loadedState().summary.value(L::otherIncome)) return std::nullopt;
    return typed;
}

std::int64_t EtaxLedgerProjection::businessDepreciation() const { return loadedState().view->businessDepreciation(); }

// The engine calculates with the rows a preview put in, and afterwards those rows are blanked in
// the result so that they are not shown as real data. The two flags come from standInPreview,
// which must therefore have run before.
Json EtaxLedgerProjection::evaluate(const Json& input) const {
    Json result = etax::IntegratedDeclaration().evaluate(input);
    if (wagePlaceholder_) blankStandIn(result, "AIH00000", "extra", "business_details", "wage_rows");
    if (rentPlaceholder_) blankStandIn(result, "AIN00000", "profile", std::nullopt, "rents");
    return result;
}

void EtaxLedgerProjection::load() {
    const DeclarationBooks books = readDeclarationBooks(ledger_, year_);
    load(books);
}

// issues_ holds the texts of both sources in the order they were raised, while ownIssues_ keeps
// this projection's with their codes. The text is copied into the first list before it is moved
// into the second; the other way round the first would receive an emptied string.
void EtaxLedgerProjection::addOwnIssue(std::string_view code, std::string message) {
    issues_.push_back(message);
    ownIssues_.push_back({std::string(code), std::move(message), Json::object()});
}

void EtaxLedgerProjection::addEngineIssue(EngineIssue issue) {
    // Must come before the move, which empties the issue.
    issues_.push_back(issue.message);
    engineIssues_.push_back(std::move(issue));
}

void EtaxLedgerProjection::load(const DeclarationBooks& books) {
    // Loading appends to the issue lists, so a second run on the same object would report
    // everything twice.
    if (loaded_) throw core::StateError("projection loaded twice");
        const Json& draftInput = core::valueAt(draft_, "input");

    // --- The books as the declaration counts them (1-9) ---------------------
    EntryIndex entryById(books.entries);
    const auto choices = projection::classificationChoices(draft_, entryById);
    // Comes before the entries are built, because declarationEntries takes both the choices and
    // this allocation.
    const projection::DisposalAllocation disposals =
        projection::allocateDisposals(books.assets, draft_, entryById, year_);
    // The reconciliation's own issues are the engine's disposal issues; the
    // scrap loss text is this projection's.
    for (std::size_t i = 0; i < disposals.issues.size(); ++i) {
        // One list carries both sources, split by position: with reconciled at 2 and three issues,
        // numbers 0 and 1 are the engine's and number 2 is the scrap loss.
        if (i < disposals.reconciled) {
            addEngineIssue({std::string(etax::issueCodeName(etax::IssueCode::disposals)), disposals.issues[i], Json::object()});
        } else {
            addOwnIssue(own::scrapLoss, disposals.issues[i]);
        }
    }
    const std::shared_ptr<EntryView> fiscal =
        projection::declarationEntries(books.entries, books.activities, choices, disposals);

    // --- Rental section (10-12) --------------------------------------------------
    // The fiscal view takes the rental section's entries out of the business
    // and its assets' charges out of the depreciation, as every other place
    // that shows the year does.
    const Json& draftExtensions = core::valueAt(core::valueAt(draftInput, "extra"), "extensions2026");
    // Points into draft_, not into the working copy, so it stays valid and unchanged while the
    // engine input is rewritten. Null when the draft has no rental map.
    const Json* rental = mapWhenMap(draftExtensions, "rental");
    std::optional<RentalSection> rentalSection = declarationRental(draft_);
    // The ids are copied here because the section is moved into the view just below.
    if (rentalSection) rentalAssetIds_ = rentalSection->assetIds;

    // --- Asset report and statement lines (13-15) -----------------------------------
    const bool blueDraft = isBlueDraft(draft_);
    auto view = std::make_shared<const FiscalView>(books.assets, fiscal, books.vehicles, year_, blueDraft,
                                                   std::move(rentalSection));
    rentalEntries_ = view->rentalEntries();
    if (view->rentalExpenseMissing()) addOwnIssue(own::rentalExpenseMissing, text::rentalExpenseMissing);
    if (view->rentalIncomeUnregistered()) addOwnIssue(own::rentalUnregistered, text::rentalUnregistered);
    const std::shared_ptr<const EntryView> businessEntries = view->businessEntries();
    // An operation of a vehicle the books no longer hold is not booked: it
    // waits for review instead.
    unbookedVehicleOperations_ = view->unbookedVehicleOperations();
    if (!unbookedVehicleOperations_.empty()) addOwnIssue(own::vehicleMissing, text::vehicleMissing);

    std::optional<Json> working;
    if (draftInput.is_object()) {
        // Writing the draft's input out and parsing it again gives an independent copy, so the
        // removals and replacements further down do not reach draft_. Without a draft input, a
        // preview starts from a new one and a real run stays without, which ends in the noInput
        // issue.
        working = core::parseJson(core::compactJson(draftInput));
    } else if (preview_) {
        working = newFiscalInput({}, books.business ? books.business->name : "", false);
    }
    const ManualValues manual = projection::withAssetDepreciation(
        projection::declarationManualValues(books.fiscalYear, working, draft_, preview_), *view);
    const std::int64_t depreciation = view->businessDepreciation();

    // A blue return carries the family workers' pay (専従者給与) through its
    // workers, never on a statement line: the view's blue share reads the rest.
    const std::vector<std::string> familySalary = projection::familySalaryEntries(*businessEntries, year_);
    // Kept for the wage check of a blue return. For a white one the local list merely serves to
    // raise the familySalaryWhite issue.
    if (blueDraft) familySalaryEntries_ = familySalary;
    DeclarationSummary summary(view->preparationStatement(), manual);
    inventoryReady_ = projection::inventoryGiven(manual);
    // summary is moved into the state, so from here on it is read through state_.
    state_ = std::make_shared<const Loaded>(Loaded{books.business, books.entries, books.fiscalYear, businessEntries,
                                                   view, view->assetReport(), std::move(summary)});
    loaded_ = true;
    const Loaded& state = *state_;
    if (!salaryOnly() && !inventoryReady_) addOwnIssue(own::inventoryMissing, text::inventoryMissing);

    // --- Confirmation stamp and book checks (16-19) --------------------------------
    confirmedStamp_ = projection::confirmationStamp(year_, books, draft_);
    // Needs state_ and unbookedVehicleOperations_, both set above. The two answers are taken once
    // and passed on to projectBusiness.
    const bool accounting = accountingReady();
    const bool assets = assetsReady();
    if (!accounting) addOwnIssue(own::classification, text::classification);
    if (!blueDraft && !salaryOnly() && !familySalary.empty()) addOwnIssue(own::familySalaryWhite, text::familySalaryWhite);
    if (!assets)
        for (const auto& [assetId, problem] : state.assetReport.problems()) addOwnIssue(own::assetRecord, problem);
    if (!salaryOnly() && typedOtherRevenue()) addOwnIssue(own::otherRevenue, text::otherRevenue);

    // --- The engine input (20-41) -----------------------------------------------
    if (year_ != projectedYear) {
        addOwnIssue(own::onlyYear, text::onlyYear);
        return;
    }
    if (!working) {
        addOwnIssue(own::noInput, text::noInput);
        return;
    }
    Json& input = *working;
    if (!input.is_object()) throw core::TypeError("input is not a map");
    // These draft keys are not passed on to the engine; the draft itself keeps them.
    for (const char* key : {"records_source", "review", "linear_assets"}) input.erase(key);
    // Without this, records of rows the user has since deleted would travel on to the engine.
    pruneDocuments(input);
    input["rules_revision"] = "18852";
    input["storage_mode"] = "windows_protected";
    input["profile_id"] = profileIdOf(books.business, ledger_);
    if (preview_) {
        // In a preview a missing or null prepayment counts as 0 so that the calculation can go on;
        // in a real run it stays blank.
        if (const auto details = input.find("details"); details != input.end() && details->is_object())
            if (core::valueAt(*details, "prepayments").is_null()) (*details)["prepayments"] = 0;
    }


    // A salary return carries no business figures and no preview rows, so the engine is called
    // directly instead of through evaluate. Commercial entries in the year mark the result
    // incomplete and add an issue of their own, next to the classification issue raised above.
    if (salaryOnly()) {
        input.erase("business");
        input_ = input;
        result_ = etax::IntegratedDeclaration().evaluate(*input_);
        if (!accounting) {
            (*result_)["fiscal_profile_complete"] = false;
            addOwnIssue(own::salaryWithBusiness, text::salaryWithBusiness);
        }
        addResultIssues();
        return;
    }
    projectBusiness(input, books, entryById, disposals, rental, depreciation, accounting, assets);
}

// The order matters: the wage check feeds the blue section, both feed the expenses, and the
// preview rows come last because they depend on the flags and expense lines written before. Rows
// taken from the draft are checked against the books or replaced by rows from them.
void EtaxLedgerProjection::projectBusiness(Json& input, const DeclarationBooks& books, EntryIndex& entryById,
                                           const projection::DisposalAllocation& disposals, const Json* rental,
                                           std::int64_t depreciation, bool accounting, bool assets) {
    const Loaded& state = loadedState();
    completeBusinessShape(input);
    const DeclarationSummary& lines = state.summary;
    // Replaces whatever business figures the draft held. Depreciation is handed over as absent
    // while the asset report is incomplete, so that no figure from unfinished records is passed.
    input["business"] =
        projection::businessFigures(lines, assets ? std::optional<std::int64_t>(depreciation) : std::nullopt);

    requireMapAt(input, "details");
    requireMapAt(input, "extra");
    // These helpers look the place up again on each call, so no reference is held while keys are
    // added to the input.
    auto extra = [&]() -> Json& { return input["extra"]; };
    auto businessDetails = [&]() -> Json& { return requireMapAt(extra(), "business_details"); };
    // Null unless both extensions2026 and its aoiro entry are maps; here the presence of that map
    // is what makes the return blue.
    auto aoiro = [&]() -> Json* {
        const auto ext = extra().find("extensions2026");
        if (ext == extra().end() || !ext->is_object()) return nullptr;
        const auto section = ext->find("aoiro");
        return section != ext->end() && section->is_object() ? &*section : nullptr;
    };
    const bool blue = aoiro() != nullptr;
    const std::int64_t wagesLine = wagesRecorded();
    // Sets the mark when the business has activity; it does not clear a mark that the draft
    // already carries.
    if (blue && books.business && projection::businessActive(input["business"]))
        (*aoiro())["business_activity"] = true;

    const projection::WagesCheck wages = projection::checkWages(businessDetails(), aoiro(), entryById, year_,
                                                                familySalaryEntries_, wagesLine, preview_);
    wageRowsTotal_ = wages.rowsTotal;
    wagesReady_ = wages.ready;
    if (blue) {
        projectBlue(*aoiro(), wages, lines);
        // The employees' rows go to the statement as its wages line; the
        // family workers' pay stays among the expenses the engine takes out
        // again as family salary. Rows that cannot make the line are not sent.
        if (!wagesReady_) businessDetails().erase("wage_rows");
    }

    // Expenses (29): a blue return's family pay joins them once its links
    // make up the wages (or, in a preview, are sound).
    std::optional<projection::FamilyPay> familyPay;
    // aoiroReady_ and the two family amounts are set by projectBlue, so this must stay after it.
    if (blue && (wagesReady_ || (preview_ && aoiroReady_)))
        familyPay = projection::FamilyPay{familyWagesLinked_, familySalaryBooked_};
    projection::addExpenseLines(input, lines, familyPay);

    // Customers and suppliers against the statement (30).
    for (const auto& [key, line, code, message, revenue] :
         {std::tuple{"revenue_rows", L::sales, own::customers, text::customers, true},
          std::tuple{"purchase_rows", L::purchases, own::suppliers, text::suppliers, false}}) {
        // A statement line without a value counts as 0. The draft's rows are replaced by the ones
        // returned here.
        projection::CounterpartyRows rows = projection::counterpartyRows(
            listOrNone(businessDetails(), key), lines.value(line).value_or(0), revenue, preview_);
        if (rows.overLine) addOwnIssue(code, message);
        if (rows.placeholders) usesPlaceholders_ = true;
        businessDetails()[key] = std::move(rows.rows);
    }

    // Business asset rows and their use history (31).
    projection::BusinessAssetRows assetRows = projection::businessAssetRows(state.assetReport, rentalAssetIds_, year_);
    businessDetails()["asset_rows"] = std::move(assetRows.rows);
    businessDetails()["asset_use_history"] = std::move(assetRows.useHistory);

    // Exchange and replacement reliefs (32).
    projection::ReliefRows reliefs = projection::reliefRows(books.assets, state.assetReport, year_);
    for (const projection::ReliefRows::Problem problem : reliefs.problems)
        if (problem == projection::ReliefRows::Problem::pair)
            addOwnIssue(own::reliefPair, text::reliefPair);
        else
            addOwnIssue(own::reliefBasis, text::reliefBasis);
    const bool brokenRelief = !reliefs.problems.empty();
    // Both facts are noted before the rows are moved out, since the paper decision further down
    // still needs them.
    const bool hadReliefs = !reliefs.rows.empty();
    // Written even when the list is empty, so relief rows left in the draft do not reach the
    // engine.
    mapCreatedAt(extra(), "extensions2026")["asset_reliefs"] = std::move(reliefs.rows);

    // Disposals of the year (33).
    if (const auto disposed = projection::disposedAssetRows(books.assets, state.assetReport, year_)) {
        extra()["disposal_year"] = disposalYearInput(*disposed, disposals.dispositions);
        std::vector<EngineIssue> assessed;
        assessLedgerDisposals(*disposed, disposals.dispositions, &assessed);
        for (EngineIssue& issue : assessed) addEngineIssue(std::move(issue));
    } else {
        // Clears a disposal section the draft may still hold from an earlier state of the books.
        extra().erase("disposal_year");
    }

    // The rental section from the books (34).
    if (rental != nullptr)
        mapCreatedAt(extra(), "extensions2026")["rental"] = rentalFromLedger(
            *rental, rentalEntries_, projection::rentalAssetRows(state.assetReport, rentalAssetIds_));

    // The trade name (35).
    if (const auto profile = input.find("profile"); profile != input.end() && profile->is_object())
        (*profile)["trade_name"] = books.business ? Json(books.business->name) : Json();

    // Must follow the expense lines, whose rent it reads, and precede the evaluation, whose
    // blanking depends on its flags.
    standInPreview(input, blue, wagesLine);

    // Evaluation and what the result may show (37-41).
    input_ = std::move(input);
    // Evaluates the stored copy: input has just been moved away and must not be used any more.
    result_ = evaluate(*input_);
    // Without relief rows or relief problems, aoiroReady_ alone decides. With relief rows, one
    // disposal issue or an incomplete asset report is already enough to withhold the paper, even
    // on a sound blue return.
    paperWithheld_ = !(aoiroReady_ && !brokenRelief && (!hadReliefs || (disposals.issues.empty() && assets)));
    if (paperWithheld_) {
        for (const char* key : {"calculation_complete", "paper_ready", "fiscal_profile_complete"})
            (*result_)[key] = false;
        result_->erase("paper_document");
    }
    // The flag can just be lowered here: when all conditions hold, the engine's own answer stands.
    // A scope_confirmed that is missing counts as not confirmed.
    if (!disposals.issues.empty() || !inventoryReady_ || !accounting || !assets || !wagesReady_ ||
        core::boolAt(draft_, "scope_confirmed") != true)
        (*result_)["fiscal_profile_complete"] = false;
    if (!wagesReady_) addOwnIssue(own::wages, text::wages);
    addResultIssues();
}

// A blue return's workers, its balance sheet against the asset report and
// its months.
void EtaxLedgerProjection::projectBlue(Json& blue, const projection::WagesCheck& wages,
                                       const DeclarationSummary& lines) {
    if (!wages.familyEntriesLinked) addOwnIssue(own::familySalaryUnlinked, text::familySalaryUnlinked);
    familyWagesLinked_ = wages.familyLinked;
    familySalaryBooked_ = wages.familyBooked;
    familyLinksSound_ = wages.linksSound;
    aoiroReady_ = wages.blueReady;
    // A missing or empty balance is not compared and does not lower aoiroReady_.
    if (const Json* balance = mapWhenMap(blue, "balance"); balance != nullptr && !balance->empty()) {
        for (const char* side : {"opening", "closing"}) {
            const auto amounts = loadedState().assetReport.balanceAmounts(side);
            // A side for which the asset report gives no amounts is skipped. Each side is judged
            // separately, so a mismatch in both opening and closing adds the same issue twice.
            if (!amounts) continue;
            if (!projection::balanceSideAgrees(core::valueAt(core::valueAt(*balance, side), "assets"), *amounts)) {
                aoiroReady_ = false;
                addOwnIssue(own::aoiroBalance, text::aoiroBalance);
            }
        }
    }
    if (!wages.linksSound) addOwnIssue(own::aoiroWages, text::aoiroWages);
    // The months come from the statement and overwrite those of the draft.
    blue["monthly"] = projection::monthlyFigures(lines);
}

// What a preview puts in place of the wage and rent rows not made complete.
void EtaxLedgerProjection::standInPreview(Json& input, bool blue, std::int64_t wagesLine) {
    if (!preview_) return;
    if (!wagesReady_) {
        // Set even if no rows can be produced, since the wages are incomplete either way.
        // wagePlaceholder_ is stricter: it marks rows really inserted, which evaluate must blank
        // again.
        usesPlaceholders_ = true;
        // A blue preview stands in for what the family links leave of the line.
        if (auto rows = projection::standInWageRows(
                {wagesLine, blue, aoiroReady_, familyWagesLinked_, familySalaryBooked_})) {
            wagePlaceholder_ = true;
            requireMapAt(input["extra"], "business_details")["wage_rows"] = std::move(*rows);
        }
    }
    const auto profile = input.find("profile");
    const auto rent = core::intAt(core::valueAt(input["details"], "expenses"), "rent");
    // Needs a profile map and a whole-number rent expense; without them the rents stay as they
    // are.
    if (profile != input.end() && profile->is_object() && rent) {
        if (auto rents = projection::standInRents(*profile, *rent)) {
            rentPlaceholder_ = true;
            usesPlaceholders_ = true;
            (*profile)["rents"] = std::move(*rents);
        }
    }
}

void EtaxLedgerProjection::addResultIssues() {
    // Requires result_ to be set. It runs last on both paths, so the engine's findings follow the
    // projection's own in issues_.
    for (EngineIssue& issue : engineIssuesOf(core::valueAt(*result_, "issues"))) addEngineIssue(std::move(issue));
}

} // namespace app
