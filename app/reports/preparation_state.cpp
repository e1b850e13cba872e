/*
 * Keeps the Prepare screen's data consistent while reads and calculations run elsewhere. A load
 * produces a StoredPreparation, takeStored accepts it if the period still matches, and the figures
 * are then derived from the books under a key of period, regime, books revision and language.
 * Summary, mirrors, readiness and button permissions all follow from those figures combined with
 * the typed values. Results coming back from workers carry the period or key they were made for,
 * so late ones can be told apart from current ones. Many getters here are not const because they
 * may derive missing figures on the calling thread.
 */
#include "app/reports/preparation_state.h"

#include <algorithm>

#include "app/i18n/app_language.h"
#include "app/i18n/formats.h"
#include "app/reports/preparation_inputs.h"
#include "app/reports/report_years.h"
#include "app/vehicles/vehicle_ledger.h"

namespace app {

std::shared_ptr<const PreparationFigures> preparationFigures(const std::vector<FixedAsset>& assets,
                                                             const std::vector<Vehicle>& vehicles,
                                                             const EntryList& entries, const EntryList& shown, int year,
                                                             bool blue, std::optional<RentalSection> rental) {
    // The statement sees the books through the year's fiscal view: only the
    // entries that count differently are copies, so a big book is not copied
    // whole (and the copies of a worker are not left strewn over its heap).
    auto figures = std::make_shared<PreparationFigures>(PreparationFigures{
        FiscalView::ofBooks(assets, entries, vehicles, year, blue, std::move(rental)), reportYears(shown), {}});
    // Runs after the view is built, because the problems come from its asset report; each is
    // stored with the asset's name for display.
    for (const FixedAsset& asset : assets)
        if (const std::string* problem = figures->view->assetReport().problemOf(asset.id))
            figures->assetProblems.emplace_back(asset.name, *problem);
    return figures;
}

namespace {

// Takes the vector by value so it can filter in place and move the result into the list.
EntryList commercialOnly(std::vector<Entry> entries) {
    std::erase_if(entries, [](const Entry& e) { return e.usage != Usage::commercial; });
    return EntryList(std::move(entries));
}

} // namespace

std::pair<EntryList, std::string> preparationEntries(Ledger& ledger, const EntryList& held,
                                                     const std::string& heldMark) {
    // The mark is taken before the entries are read. If a write slips in between, the mark is
    // older than the entries, so the next comparison differs and reads them again; the reverse
    // order could hide that write.
    std::string mark = ledger.changeMark();
    // An empty mark means nothing comparable is held and always leads to a read.
    if (!heldMark.empty() && mark == heldMark) {
        const bool commercial =
            std::all_of(held.begin(), held.end(), [](const Entry& e) { return e.usage == Usage::commercial; });
        // An all-commercial list is returned as held; otherwise a filtered copy is made, still
        // without reading the store.
        return {commercial ? held : commercialOnly(held.all()), std::move(mark)};
    }
    return {commercialOnly(ledger.readEntries()), std::move(mark)};
}

StoredPreparation readStoredPreparation(Ledger& ledger, int year, const EntryList& held,
                                        const std::string& heldMark) {
    StoredPreparation stored;
    // Comes ahead of the other reads, so the mark is older than everything gathered below.
    std::tie(stored.entries, stored.mark) = preparationEntries(ledger, held, heldMark);
    stored.fiscalYear = ledger.readFiscalYear(year);
    stored.assets = ledger.readAssets();
    stored.vehicles = VehicleLedger(ledger).readVehicles();
    // Without a declaration for the year both fields stay none, and takeStored then keeps the
    // regime it was asked for.
    if (const std::optional<core::Json> mirror = ledger.readDeclarationMirror(year)) {
        stored.filed = declarationRegime(*mirror);
        stored.rental = declarationRental(*mirror);
    }
    return stored;
}

std::vector<CheckLine> balanceCheckLines(const BlueTaxMirror& mirror) {
    std::vector<CheckLine> lines;
    // Equality is judged only once the balance is complete; before that no verdict line appears,
    // though a side whose two totals are known is still listed below.
    if (mirror.balanceComplete()) {
        lines.push_back(mirror.balanced()
                            ? CheckLine{"preparation-balance",
                                        app::tr("Balanço conferido: os dois lados têm o mesmo total na abertura e "
                                                "no fechamento.")}
                            : CheckLine{"preparation-balance",
                                        app::tr("Os totais do balanço estão diferentes. Confira contas, capital, "
                                                "retiradas e recursos do titular."),
                                        true});
    }
    struct Side {
        const char* key;
        const char* label;
        const char* name;
    };
    for (const Side& side : {Side{"opening", "Abertura", "preparation-balance-opening"},
                             Side{"closing", "Fechamento", "preparation-balance-closing"}}) {
        const auto assets = mirror.assetTotal(side.key);
        const auto liabilities = mirror.liabilityTotal(side.key);
        // Each side stands alone: the opening line can appear while the closing totals are still
        // pending.
        if (assets && liabilities)
            lines.push_back({side.name, app::tr("{0} · Ativos {1} · Dívidas e capital {2}",
                                                {app::tr(side.label), yen(*assets), yen(*liabilities)})});
    }
    return lines;
}

std::vector<CheckLine> blueResultLines(const BlueTaxMirror& mirror, const BlueInputs& typed) {
    std::vector<CheckLine> lines;
    // The hint needs all three: a deduction was typed, the result before it is known, and the
    // mirror still gives no deduction. Without the middle test it would blame the deduction for
    // figures that are simply pending.
    if (typed.count("deduction") && mirror.beforeDeduction() && !mirror.deduction())
        lines.push_back({"preparation-deduction-hint",
                         app::tr("Confira a modalidade e a dedução informada. A dedução confirmada deve estar entre "
                                 "zero e o limite da modalidade selecionada."),
                         true});
    // A loss is marked as a warning: -1 warns, 0 does not.
    if (const auto income = mirror.income())
        lines.push_back({"preparation-blue-income",
                         app::tr("Resultado após a dedução especial · ㊺") + "  " + yen(*income), *income < 0});
    return lines;
}

PreparationState::PreparationState(EntryList entries, int year, Business business, std::vector<FixedAsset> assets,
                                   std::vector<Vehicle> vehicles, TaxRegime regime,
                                   std::map<int, RentalSection> rentals, std::string booksMark,
                                   PreparationBooks::Release release, std::function<bool()> storeOpen)
    : books_(std::move(entries), std::move(business), std::move(assets), std::move(vehicles), std::move(rentals),
             std::move(booksMark), std::move(release), std::move(storeOpen)),
      period_{year, regime} {}

// The cached figures leave together with the books through the same release path, while both
// members are still alive.
PreparationState::~PreparationState() { books_.releaseAll(cache_.take()); }

void PreparationState::fillFromAssetRegister() {
    // Requires current figures rather than calling figures() blindly, which would derive them on
    // this thread.
    if (!books_.hasAssets() || !figuresCurrent()) return;
    const AssetInventoryReport& report = figures().view->assetReport();
    const auto opening = report.balanceAmounts("opening");
    const auto closing = report.balanceAmounts("closing");
    // Both sides are needed before anything is replaced, so the typed balances are never filled
    // halfway.
    if (!opening || !closing) return;
    typed_.replaceBlueValues(filledFromAssetRegister(typed_.blueValues(), *opening, *closing));
}

void PreparationState::confirmBlankBalances(const std::set<std::string>& refused) {
    typed_.replaceBlueValues(blankBalancesConfirmed(typed_.blueValues(), blueMirror().balanceKeys(), refused));
}

void PreparationState::saved(int year, TaxRegime regime, const PreparationValues& values) {
    // A save may finish after the user moved to another period. Its values must not then become
    // the stored baseline of the period now shown, or typedUnsaved would compare against the wrong
    // ones.
    if (year != period_.year || regime != period_.regime) return;
    typed_.stored(values);
}

// Clears what was typed without saving it; values stored for the new period come back through
// takeStored.
void PreparationState::changePeriod(int year, TaxRegime regime) {
    period_.year = year;
    period_.regime = regime;
    typed_.clear();
}

void PreparationState::pickPeriod(int year, TaxRegime regime) {
    // Compared before changePeriod overwrites the regime, as afterwards the two would always be
    // equal. The flag stays set once raised, while changing only the year does not raise it.
    period_.regimePicked = period_.regimePicked || regime != period_.regime;
    changePeriod(year, regime);
}

// The period is checked against the one the load was asked for, before the filed regime may
// replace it. For example, a white 2025 load with a blue declaration and no pick by the user
// switches to blue and reads the "preparation.blue." values. Returning false leaves everything as
// it was, the reading flag included.
bool PreparationState::takeStored(int year, TaxRegime regime, StoredPreparation stored) {
    if (year != period_.year || regime != period_.regime) return false;
    if (!period_.regimePicked && stored.filed) period_.regime = *stored.filed;
    books_.setRental(year, std::move(stored.rental));
    takeBooks(std::move(stored.assets), std::move(stored.vehicles), std::move(stored.entries),
              std::move(stored.mark));
    // The regime's values, once the regime shown is settled.
    typed_.read(readPreparation(stored.fiscalYear, period_.regime));
    reading_ = false;
    return true;
}

void PreparationState::takeBooks(std::vector<FixedAsset> assets, std::vector<Vehicle> vehicles, EntryList entries,
                                 std::string mark) {
    // The old figures are taken out of the cache and handed over with the new books, so figures
    // derived from replaced books are not kept as current.
    books_.take(std::move(assets), std::move(vehicles), std::move(entries), std::move(mark), cache_.take());
}

FiguresKey PreparationState::wantedKey() const {
    // A change in any of these four makes the cached figures stale; whatever else comes to
    // influence preparationFigures must be reflected here too.
    return {period_.year, period_.regime, books_.revision(), AppLanguage::selected()};
}

// While the saved preparation and its books are read, the books shown are
// about to be replaced.
PreparationState::FiguresStep PreparationState::planFigures() { return cache_.plan(wantedKey(), reading_); }

std::function<std::shared_ptr<const PreparationFigures>()> PreparationState::figuresWork() const {
    // Captures its own values and not this object, so the work can run on a worker while the
    // screen's state goes on changing. Capturing this would break that.
    return [assets = books_.assets(), vehicles = books_.vehicles(), entries = books_.entries(),
            shown = books_.shownEntries(), year = period_.year, blue = period_.regime == TaxRegime::blue,
            rental = books_.rentalOf(period_.year)] {
        return preparationFigures(assets, vehicles, entries, shown, year, blue, rental);
    };
}

void PreparationState::figuresArrived(std::shared_ptr<const PreparationFigures> figures, const FiguresKey& key) {
    // What the cache hands back is passed on to the books' release instead of being dropped here.
    books_.release(cache_.arrived(std::move(figures), key));
}

const PreparationFigures& PreparationState::figures() {
    // The fallback runs the same work synchronously and files it under the wanted key. The
    // returned reference points into the cached figures, so do not hold it across a change of
    // books or newly arrived figures.
    if (!figuresCurrent()) figuresArrived(figuresWork()(), wantedKey());
    return *cache_.figures();
}

ManualValues PreparationState::effective() {
    const FiscalView& view = *figures().view;
    // An incomplete report passes none, which makes the depreciation pending instead of showing a
    // figure that omits the problem assets.
    return effectiveAdjustments(typed_.adjustments(), depreciationFromAssets(),
                                view.assetReport().complete() ? std::optional(view.businessDepreciation())
                                                              : std::nullopt);
}

MirrorAssetRows PreparationState::assetRows() {
    const FiscalView& view = *figures().view;
    return preparationAssetRows(view.assetReport(), typed_.assetAuto(), period_.regime == TaxRegime::blue,
                                view.rental());
}

// One refresh asks for the summary several times: it is put together again
// only when the figures or the typed values changed, over the statement
// lines worked out with the figures.
std::shared_ptr<const DeclarationSummary> PreparationState::sharedSummary() {
    const std::shared_ptr<const StatementEntries>& statement = figures().view->preparationStatement();
    // effective() calls figures() again, finds them current and replaces nothing, so the statement
    // reference stays valid.
    return cache_.summary(statement, effective());
}

BlueTaxMirror PreparationState::blueMirror() {
    std::shared_ptr<const BlueMirrorEntries> entries = figures().view->blueEntries();
    // The white return's figures hold no blue lines: asked for anyway, they
    // are worked out over the same fiscal entries.
    if (!entries) entries = std::make_shared<const BlueMirrorEntries>(figures().view->entries(), period_.year);
    // The mirror receives the effective adjustments, not the raw typed ones, so its depreciation
    // agrees with the summary's.
    return BlueTaxMirror(effective(), assetRows(), books_.business().name, typed_.blueValues(), std::move(entries));
}

bool PreparationState::ready() {
    const std::shared_ptr<const DeclarationSummary> held = sharedSummary();
    ReadinessInput input;
    input.regime = period_.regime;
    input.hasRegisteredAssets = books_.hasAssets();
    input.assetProblems = !figures().view->assetReport().complete();
    // Declared outside the branch because the input keeps only a raw pointer to it, which must
    // stay valid until preparationReady returns.
    std::optional<BlueTaxMirror> blue;
    if (period_.regime == TaxRegime::blue) {
        blue.emplace(blueMirror());
        input.blueMirror = &*blue;
    }
    return preparationReady(*held, manualLines(period_.regime, depreciationFromAssets()), effective(), input);
}

std::optional<std::int64_t> PreparationState::whiteResult() {
    if (period_.regime != TaxRegime::white || !ready()) return std::nullopt;
    // Readiness is checked first, so a pending return yields none; 0 stands in only when a ready
    // summary has no value on the result line.
    return summary().value(DeclarationLine::incomeResult).value_or(0);
}

std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>> PreparationState::fiscalFigures() {
    const std::shared_ptr<const DeclarationSummary> held = sharedSummary();
    bool hasLines = false;
    // Looks for at least one entry, so a year confirmed entirely with zeros gives a pair of none
    // instead of zero amounts.
    for (const auto& [line, entries] : held->lineEntries()) hasLines |= !entries.empty();
    if (!(ready() && reviewed() && hasLines)) return {};
    if (period_.regime == TaxRegime::blue) {
        const BlueTaxMirror mirror = blueMirror();
        // Blue pairs the revenue with the income after the special deduction, while white takes
        // both from its own mirror.
        return {mirror.base().value(DeclarationLine::revenueTotal), mirror.income()};
    }
    const WhiteTaxMirror mirror = whiteMirror();
    return {mirror.value(DeclarationLine::revenueTotal), mirror.value(DeclarationLine::incomeResult)};
}

std::vector<int> PreparationState::yearsOffered() {
    std::vector<int> assetYears;
    // An asset first used in 2019 makes 2019 available even when no entry falls in that year.
    for (const FixedAsset& asset : books_.assets()) assetYears.push_back(static_cast<int>(asset.useDate.year()));
    return preparationYears(period_.year, figures().years, assetYears);
}

bool PreparationState::mayOutput(PreparationOutput output) {
    // Tested first, so that summary() below is not reached while a worker is still deriving the
    // figures, which would work them out a second time here.
    if (busy_ || loading()) return false;
    if (output == PreparationOutput::officialForm) return period_.year == 2025;
    if (output == PreparationOutput::worksheet) return reviewed() && summary().unclassified().empty();
    // The mirrors need neither readiness nor the review mark, so they can be printed while values
    // are still pending.
    return true;
}

} // namespace app
