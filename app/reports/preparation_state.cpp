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
    for (const FixedAsset& asset : assets)
        if (const std::string* problem = figures->view->assetReport().problemOf(asset.id))
            figures->assetProblems.emplace_back(asset.name, *problem);
    return figures;
}

namespace {

EntryList commercialOnly(std::vector<Entry> entries) {
    std::erase_if(entries, [](const Entry& e) { return e.usage != Usage::commercial; });
    return EntryList(std::move(entries));
}

} // namespace

std::pair<EntryList, std::string> preparationEntries(Ledger& ledger, const EntryList& held,
                                                     const std::string& heldMark) {
    std::string mark = ledger.changeMark();
    if (!heldMark.empty() && mark == heldMark) {
        const bool commercial =
            std::all_of(held.begin(), held.end(), [](const Entry& e) { return e.usage == Usage::commercial; });
        return {commercial ? held : commercialOnly(held.all()), std::move(mark)};
    }
    return {commercialOnly(ledger.readEntries()), std::move(mark)};
}

StoredPreparation readStoredPreparation(Ledger& ledger, int year, const EntryList& held,
                                        const std::string& heldMark) {
    StoredPreparation stored;
    std::tie(stored.entries, stored.mark) = preparationEntries(ledger, held, heldMark);
    stored.fiscalYear = ledger.readFiscalYear(year);
    stored.assets = ledger.readAssets();
    stored.vehicles = VehicleLedger(ledger).readVehicles();
    if (const std::optional<core::Json> mirror = ledger.readDeclarationMirror(year)) {
        stored.filed = declarationRegime(*mirror);
        stored.rental = declarationRental(*mirror);
    }
    return stored;
}

std::vector<CheckLine> balanceCheckLines(const BlueTaxMirror& mirror) {
    std::vector<CheckLine> lines;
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
        if (assets && liabilities)
            lines.push_back({side.name, app::tr("{0} · Ativos {1} · Dívidas e capital {2}",
                                                {app::tr(side.label), yen(*assets), yen(*liabilities)})});
    }
    return lines;
}

std::vector<CheckLine> blueResultLines(const BlueTaxMirror& mirror, const BlueInputs& typed) {
    std::vector<CheckLine> lines;
    if (typed.count("deduction") && mirror.beforeDeduction() && !mirror.deduction())
        lines.push_back({"preparation-deduction-hint",
                         app::tr("Confira a modalidade e a dedução informada. A dedução confirmada deve estar entre "
                                 "zero e o limite da modalidade selecionada."),
                         true});
    if (const auto income = mirror.income())
        lines.push_back({"preparation-blue-income",
                         app::tr("Resultado após a dedução especial · ㊺") + "  " + yen(*income), *income < 0});
    return lines;
}

PreparationState::PreparationState(EntryList entries, int year, Business business, std::vector<FixedAsset> assets,
                                   std::vector<Vehicle> vehicles, TaxRegime regime,
                                   std::map<int, RentalSection> rentals, std::string booksMark, Release release,
                                   std::function<bool()> storeOpen)
    : business_(std::move(business)), release_(std::move(release)), storeOpen_(std::move(storeOpen)),
      shownEntries_(std::move(entries)), entries_(shownEntries_), assets_(std::move(assets)),
      vehicles_(std::move(vehicles)), rentals_(std::move(rentals)), booksMark_(std::move(booksMark)), year_(year),
      regime_(regime) {}

PreparationState::~PreparationState() {
    PreparationReleased last{std::move(assets_), std::move(vehicles_), std::move(entries_), std::move(figures_),
                             std::move(summary_)};
    release(std::move(last));
    // The entries shown go the same way, apart from the books they share.
    PreparationReleased shown;
    shown.entries = std::move(shownEntries_);
    release(std::move(shown));
}

void PreparationState::release(PreparationReleased released) {
    if (release_) release_(std::move(released));
}

void PreparationState::setAssetAuto(bool on) {
    assetAuto_ = on;
    reviewed_ = false;
}

std::optional<std::int64_t> PreparationState::adjustment(DeclarationLine line) const {
    const auto found = adjustments_.find(line);
    return found == adjustments_.end() ? std::nullopt : std::optional(found->second);
}

std::optional<std::int64_t> PreparationState::blueValue(const std::string& key) const {
    const auto found = blueValues_.find(key);
    return found == blueValues_.end() ? std::nullopt : std::optional(found->second);
}

void PreparationState::type(DeclarationLine line, std::optional<std::int64_t> value) {
    if (value)
        adjustments_[line] = *value;
    else
        adjustments_.erase(line);
    reviewed_ = false;
}

void PreparationState::type(const std::string& key, std::optional<std::int64_t> value) {
    if (value)
        blueValues_[key] = *value;
    else
        blueValues_.erase(key);
    reviewed_ = false;
}

void PreparationState::fillFromAssetRegister() {
    if (assets_.empty() || !figuresCurrent()) return;
    const auto opening = assetReport().balanceAmounts("opening");
    const auto closing = assetReport().balanceAmounts("closing");
    if (!opening || !closing) return;
    blueValues_ = filledFromAssetRegister(blueValues_, *opening, *closing);
    reviewed_ = false;
}

void PreparationState::confirmBlankBalances(const std::set<std::string>& refused) {
    blueValues_ = blankBalancesConfirmed(blueValues_, blueMirror().balanceKeys(), refused);
    reviewed_ = false;
}

bool PreparationState::typedUnsaved() const {
    return hasStore() && (adjustments_ != storedAdjustments_ || blueValues_ != storedBlueValues_);
}

void PreparationState::saved(int year, TaxRegime regime, const PreparationValues& values) {
    if (year != year_ || regime != regime_) return;
    storedAdjustments_ = values.adjustments;
    storedBlueValues_ = values.blueValues;
}

void PreparationState::clearTyped() {
    adjustments_.clear();
    blueValues_.clear();
    storedAdjustments_.clear();
    storedBlueValues_.clear();
    reviewed_ = false;
}

void PreparationState::changePeriod(int year, TaxRegime regime) {
    year_ = year;
    regime_ = regime;
    clearTyped();
}

void PreparationState::pickPeriod(int year, TaxRegime regime) {
    regimePicked_ = regimePicked_ || regime != regime_;
    changePeriod(year, regime);
}

bool PreparationState::takeStored(int year, TaxRegime regime, StoredPreparation stored) {
    if (year != year_ || regime != regime_) return false;
    if (!regimePicked_ && stored.filed) regime_ = *stored.filed;
    if (stored.rental)
        rentals_[year] = *stored.rental;
    else
        rentals_.erase(year);
    takeBooks(std::move(stored.assets), std::move(stored.vehicles), std::move(stored.entries),
              std::move(stored.mark));
    // The regime's values, once the regime shown is settled.
    PreparationValues values = readPreparation(stored.fiscalYear, regime_);
    for (const auto& [line, value] : values.adjustments) adjustments_[line] = value;
    for (const auto& [key, value] : values.blueValues) blueValues_[key] = value;
    assetAuto_ = values.assetAuto;
    storedAdjustments_ = std::move(values.adjustments);
    storedBlueValues_ = std::move(values.blueValues);
    reading_ = false;
    return true;
}

void PreparationState::takeBooks(std::vector<FixedAsset> assets, std::vector<Vehicle> vehicles, EntryList entries,
                                 std::string mark) {
    release({std::exchange(assets_, std::move(assets)), std::exchange(vehicles_, std::move(vehicles)),
             std::exchange(entries_, std::move(entries)), std::exchange(figures_, nullptr),
             std::exchange(summary_, nullptr)});
    booksMark_ = std::move(mark);
    ++sourcesRevision_;
}

FiguresKey PreparationState::wantedKey() const {
    return {year_, regime_, sourcesRevision_, AppLanguage::selected()};
}

bool PreparationState::figuresCurrent() const { return figures_ && figuresKey_ == wantedKey(); }

PreparationState::FiguresStep PreparationState::planFigures() {
    // While the saved preparation and its books are read, the books shown
    // are about to be replaced.
    if (figuresCurrent() || reading_) {
        deriving_ = false;
        return FiguresStep::drop;
    }
    const FiguresKey wanted = wantedKey();
    if (deriving_ && derivingKey_ == wanted) return FiguresStep::keep;
    deriving_ = true;
    derivingKey_ = wanted;
    return FiguresStep::start;
}

std::function<std::shared_ptr<const PreparationFigures>()> PreparationState::figuresWork() const {
    return [assets = assets_, vehicles = vehicles_, entries = entries_, shown = shownEntries_, year = year_,
            blue = regime_ == TaxRegime::blue, rental = rentalOf(year_)] {
        return preparationFigures(assets, vehicles, entries, shown, year, blue, rental);
    };
}

void PreparationState::figuresArrived(std::shared_ptr<const PreparationFigures> figures, const FiguresKey& key) {
    deriving_ = false;
    PreparationReleased old;
    old.figures = std::exchange(figures_, std::move(figures));
    old.summary = std::exchange(summary_, nullptr);
    release(std::move(old));
    figuresKey_ = key;
}

const PreparationFigures& PreparationState::figures() {
    if (!figuresCurrent()) figuresArrived(figuresWork()(), wantedKey());
    return *figures_;
}

ManualValues PreparationState::effective() {
    const FiscalView& view = *figures().view;
    return effectiveAdjustments(adjustments_, depreciationFromAssets(),
                                view.assetReport().complete() ? std::optional(view.businessDepreciation())
                                                              : std::nullopt);
}

MirrorAssetRows PreparationState::assetRows() {
    return preparationAssetRows(assetReport(), assetAuto_, regime_ == TaxRegime::blue, figures().view->rental());
}

// One refresh asks for the summary several times: it is put together again
// only when the figures or the typed values changed, over the statement
// lines worked out with the figures.
std::shared_ptr<const DeclarationSummary> PreparationState::sharedSummary() {
    const std::shared_ptr<const StatementEntries>& statement = figures().view->preparationStatement();
    ManualValues manual = effective();
    if (!summary_ || summary_->entries() != statement || summaryManual_ != manual) {
        summary_ = std::make_shared<const DeclarationSummary>(statement, manual);
        summaryManual_ = std::move(manual);
    }
    return summary_;
}

BlueTaxMirror PreparationState::blueMirror() {
    std::shared_ptr<const BlueMirrorEntries> entries = figures().view->blueEntries();
    // The white return's figures hold no blue lines: asked for anyway, they
    // are worked out over the same fiscal entries.
    if (!entries) entries = std::make_shared<const BlueMirrorEntries>(figures().view->entries(), year_);
    return BlueTaxMirror(effective(), assetRows(), business_.name, blueValues_, std::move(entries));
}

bool PreparationState::ready() {
    const std::shared_ptr<const DeclarationSummary> held = sharedSummary();
    ReadinessInput input;
    input.regime = regime_;
    input.hasRegisteredAssets = !assets_.empty();
    input.assetProblems = !assetReport().complete();
    std::optional<BlueTaxMirror> blue;
    if (regime_ == TaxRegime::blue) {
        blue.emplace(blueMirror());
        input.blueMirror = &*blue;
    }
    return preparationReady(*held, manualLines(regime_, depreciationFromAssets()), effective(), input);
}

std::optional<std::int64_t> PreparationState::whiteResult() {
    if (regime_ != TaxRegime::white || !ready()) return std::nullopt;
    return summary().value(DeclarationLine::incomeResult).value_or(0);
}

std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>> PreparationState::fiscalFigures() {
    const std::shared_ptr<const DeclarationSummary> held = sharedSummary();
    bool hasLines = false;
    for (const auto& [line, entries] : held->lineEntries()) hasLines |= !entries.empty();
    if (!(ready() && reviewed_ && hasLines)) return {};
    if (regime_ == TaxRegime::blue) {
        const BlueTaxMirror mirror = blueMirror();
        return {mirror.base().value(DeclarationLine::revenueTotal), mirror.income()};
    }
    const WhiteTaxMirror mirror = whiteMirror();
    return {mirror.value(DeclarationLine::revenueTotal), mirror.value(DeclarationLine::incomeResult)};
}

std::vector<int> PreparationState::yearsOffered() {
    std::vector<int> assetYears;
    for (const FixedAsset& asset : assets_) assetYears.push_back(static_cast<int>(asset.useDate.year()));
    return preparationYears(year_, figures().years, assetYears);
}

bool PreparationState::mayOutput(PreparationOutput output) {
    if (busy_ || loading()) return false;
    if (output == PreparationOutput::officialForm) return year_ == 2025;
    if (output == PreparationOutput::worksheet) return reviewed_ && summary().unclassified().empty();
    return true;
}

std::optional<RentalSection> PreparationState::rentalOf(int year) const {
    const auto found = rentals_.find(year);
    if (found == rentals_.end()) return std::nullopt;
    return found->second;
}

} // namespace app
