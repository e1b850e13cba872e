#include "app/reports/ui/tax_preparation.h"

#include <algorithm>
#include <memory>

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/i18n/app_language.h"
#include "app/i18n/formats.h"
#include "app/reports/preparation_inputs.h"
#include "app/reports/report_years.h"
#include "app/reports/tax_worksheet.h"
#include "app/reports/ui/collapsible_section.h"
#include "app/reports/ui/entry_lines.h"
#include "app/reports/ui/layout_clearing.h"
#include "app/reports/ui/fiscal_details.h"
#include "app/reports/ui/mirror_pdf.h"
#include "app/reports/ui/mirror_preview.h"
#include "app/reports/ui/report_output.h"
#include "app/shell/ui/balance_style.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/scroll_to_top_list.h"
#include "app/shell/ui/document_save_native.h"
#include "app/shell/ui/ime_line_edit.h"
#include "app/shell/ui/language_scope.h"
#include "app/shell/ui/notices.h"
#include "app/shell/ui/pdf_document.h"
#include "app/shell/ui/program_icons.h"
#include "app/shell/ui/qt_text.h"
#include "app/shell/date_input.h"
#include "app/store/entry_view.h"
#include "app/store/ledger.h"
#include "app/store/ui/let_go.h"
#include "app/vehicles/vehicle_ledger.h"
#include "app/shell/failure.h"
#include "core/errors.h"
#include "core/text.h"

namespace app {
namespace {

constexpr const char* formsGuidePath = "/taxes/shiraberu/shinkoku/syotoku/";
constexpr const char* whatToBringPath = "/taxes/shiraberu/shinkoku/qa/06.htm";

// "term · label", the form's term before its explanation; in Japanese the
// explanation alone when its translation already names the term, so the
// label does not read doubled.
std::string termLabel(std::string_view term, std::string_view portuguese) {
    std::string label = app::tr(portuguese);
    if (AppLanguage::isJapanese() && label.find(term) != std::string::npos) return label;
    return std::string(term) + " · " + label;
}

QLabel* text(const std::string& content, const char* name = nullptr) {
    auto* label = new QLabel(qs(content));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (name) label->setObjectName(name);
    return label;
}

QLabel* heading(const std::string& content) {
    auto* label = text(content);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel* negative(QLabel* label) {
    showBalanceStyle(label, {}, true);
    return label;
}

QLabel* link(const std::string& label, const std::string& url) {
    auto* shown = text(label);
    shown->setText(qs(app::tr(label, {url})).toHtmlEscaped().replace(qs(url),
                   QStringLiteral("<a href=\"%1\">%1</a>").arg(qs(url))));
    shown->setTextFormat(Qt::RichText);
    shown->setOpenExternalLinks(true);
    return shown;
}

std::string taxAgencyUrl(const char* path) { return std::string("https://www.nta.go.jp") + path; }

void clear(QWidget* holder) {
    auto* layout = holder->layout();
    discardLayoutContents(layout);
}

std::string failureText(std::exception_ptr failure, const std::string& fallback) {
    return reportFailure("tolvek.reports", "building a preparation PDF", failure, app::tr(fallback));
}

} // namespace

TaxPreparation::TaxPreparation(QDialog& dialog, EntryList entries, int year, Business business,
                               PageContext context, std::vector<FixedAsset> assets, std::vector<Vehicle> vehicles,
                               TaxRegime regime, std::map<int, RentalSection> rentals)
    : dialog_(dialog), business_(std::move(business)), context_(std::move(context)),
      viewEntries_(std::move(entries)), regime_(regime), year_(year), registeredAssets_(std::move(assets)),
      vehicles_(std::move(vehicles)), rentals_(std::move(rentals)), sourceEntries_(viewEntries_) {
    // The entries given are the books the home read, at the mark it read them.
    if (context_.knownFinance)
        if (const std::optional<MarkedFinance> known = context_.knownFinance()) booksMark_ = known->mark;
    setObjectName("tax-preparation");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 6, 8, 6);
    bar->setSpacing(8);
    auto* title = newPageTitle();
    title->setText(qs(app::tr("Preparar para levar à Receita")));
    close_ = new QToolButton;
    close_->setObjectName("preparation-close");
    close_->setIcon(programIcon(ProgramIcon::close));
    close_->setToolTip(qs(app::tr("Fechar")));
    connect(close_, &QToolButton::clicked, this, [this] {
        if (!busy_) dialog_.reject();
    });
    // Off while work runs, so that the button does not look like it ignores
    // the click; on again once the work and its figures are over.
    connect(this, &TaxPreparation::settled, close_, [this] { close_->setEnabled(!busy_); });
    bar->addWidget(close_);
    bar->addWidget(title, 1);
    outer->addLayout(bar);

    auto* holder = new QWidget;
    auto* centred = new QHBoxLayout(holder);
    auto* body = new QWidget;
    body->setMaximumWidth(760);
    auto* column = new QVBoxLayout(body);
    // The page scrolls; its blocks are never squeezed below their height.
    column->setSizeConstraint(QLayout::SetMinimumSize);
    head_ = new QWidget;
    new QVBoxLayout(head_);
    inputs_ = new QWidget;
    new QVBoxLayout(inputs_);
    tail_ = new QWidget;
    new QVBoxLayout(tail_);
    for (QWidget* part : {head_, inputs_, tail_}) {
        part->layout()->setContentsMargins(0, 0, 0, 0);
        column->addWidget(part);
    }
    column->addStretch();
    centred->addWidget(body);
    auto* scroll = new ScrollToTopList(QMargins(), {holder});
    scroll->setObjectName("preparation-scroll");
    outer->addWidget(scroll, 1);
    new LanguageScope(this, [this] { rebuild(); });
    // The saved preparation is read first: until then the screen is loading.
    loading_ = hasStore();
    rebuild();
    QMetaObject::invokeMethod(this, [this] { loadPreparation(); }, Qt::QueuedConnection);
}

bool TaxPreparation::hasStore() const {
    return context_.runner && context_.runner->hasLedger();
}

void TaxPreparation::notice(const std::string& message) {
    if (context_.notice)
        context_.notice(qs(message));
    else
        postNotice(this, qs(message));
}

void TaxPreparation::setBusy(bool busy) {
    busy_ = busy;
    if (busy_) close_->setEnabled(false);
    refreshDerived();
    for (QWidget* control : inputControls_) control->setEnabled(!busy_ && !loading_);
    if (!busy) emit settled();
}

namespace {

// Everything of the figures that is linear in the books, for one period:
// built on a worker, once per books, period and language.
std::shared_ptr<const PreparationFigures> figuresOf(const std::vector<FixedAsset>& assets,
                                                    const std::vector<Vehicle>& vehicles, const EntryList& entries,
                                                    const EntryList& shown, int year, bool blue,
                                                    std::optional<RentalSection> rental) {
    // The statement sees the books through the year's fiscal view: only the
    // entries that count differently are copies, so a big book is not copied
    // whole (and the copies of a worker are not left strewn over its heap).
    auto figures = std::make_shared<PreparationFigures>(
        PreparationFigures{FiscalView::ofBooks(assets, entries, vehicles, year, blue, std::move(rental)), {},
                           reportYears(shown), {}});
    const FiscalView& view = *figures->view;
    const EntryRefs& unclassified = view.preparationStatement()->unclassified();
    figures->unclassified.reserve(unclassified.size());
    const std::string none = app::tr("Sem classificação fiscal");
    for (const Entry& entry : unclassified)
        figures->unclassified.push_back({qs(entry.description),
                                         qs(reportDate(entry.date) + " · " + (entry.category ? *entry.category : none)),
                                         qs(yen(entry.amount))});
    for (const FixedAsset& asset : assets)
        if (const std::string* problem = view.assetReport().problemOf(asset.id))
            figures->assetProblems.push_back({qs(asset.name), qs(*problem), {}});
    return figures;
}

} // namespace

namespace {

EntryList commercialOnly(std::vector<Entry> entries) {
    std::erase_if(entries, [](const Entry& e) { return e.usage != Usage::commercial; });
    return EntryList(std::move(entries));
}

// The store's commercial entries and the change mark taken before they were
// read. When the store still shows the mark of the entries held, they are
// taken as they are: a big book is not read again.
std::pair<EntryList, std::string> storeEntries(Ledger& ledger, const EntryList& held, const std::string& heldMark) {
    std::string mark = ledger.changeMark();
    if (!heldMark.empty() && mark == heldMark) {
        const bool commercial =
            std::all_of(held.begin(), held.end(), [](const Entry& e) { return e.usage == Usage::commercial; });
        return {commercial ? held : commercialOnly(held.all()), std::move(mark)};
    }
    return {commercialOnly(ledger.readEntries()), std::move(mark)};
}

} // namespace

// The books read again replace the ones shown; those are freed on a worker.
void TaxPreparation::takeSources(std::vector<FixedAsset> assets, std::vector<Vehicle> vehicles, EntryList entries) {
    letGoOnWorker(std::exchange(registeredAssets_, std::move(assets)), std::exchange(vehicles_, std::move(vehicles)),
                  std::exchange(sourceEntries_, std::move(entries)),
                  std::exchange(figures_, nullptr), std::exchange(cachedSummary_, nullptr));
    ++sourcesRevision_;
}

TaxPreparation::~TaxPreparation() {
    letGoOnWorker(std::move(viewEntries_), std::move(sourceEntries_), std::move(registeredAssets_),
                  std::move(figures_), std::move(cachedSummary_));
}

bool TaxPreparation::derivedCurrent() const {
    return figures_ && cachedYear_ == year_ && cachedRegime_ == regime_ &&
           cachedSources_ == sourcesRevision_ && cachedLanguage_ == AppLanguage::selected();
}

// The report, the fiscal entries and their statement lines are linear in
// the books: a big book would hold the screen for a noticeable time.
void TaxPreparation::startDerived() {
    // While the saved preparation and its books are read, the books shown
    // are about to be replaced.
    if (derivedCurrent() || loading_) {
        derivedWork_.drop();
        deriving_ = false;
        return;
    }
    const int year = year_;
    const TaxRegime regime = regime_;
    const std::uint64_t sources = sourcesRevision_;
    const std::string language = AppLanguage::selected();
    if (deriving_ && derivingKey_ == std::make_tuple(year, regime, sources, language)) return;
    deriving_ = true;
    derivingKey_ = std::make_tuple(year, regime, sources, language);
    derivedWork_.start(
        [assets = registeredAssets_, vehicles = vehicles_, entries = sourceEntries_, shown = viewEntries_, year,
         blue = regime == TaxRegime::blue, rental = rentalOf(year)] {
            return figuresOf(assets, vehicles, entries, shown, year, blue, rental);
        },
        [this, year, regime, sources, language](std::shared_ptr<const PreparationFigures> done) {
            deriving_ = false;
            takeFigures(std::move(done), year, regime, sources, language);
            // The period or the books may have changed meanwhile.
            rebuild();
            if (!loading()) emit settled();
        },
        [this](std::exception_ptr failure) {
            deriving_ = false;
            notice(reportFailure("tolvek.reports", "working out the preparation's figures", failure));
            if (!loading()) emit settled();
        });
}

void TaxPreparation::takeFigures(std::shared_ptr<const PreparationFigures> figures, int year, TaxRegime regime,
                                 std::uint64_t sources, std::string language) {
    letGoOnWorker(std::exchange(figures_, std::move(figures)), std::exchange(cachedSummary_, nullptr));
    cachedYear_ = year;
    cachedRegime_ = regime;
    cachedSources_ = sources;
    cachedLanguage_ = std::move(language);
}

const PreparationFigures& TaxPreparation::figures() {
    // Only an action taken while the figures are still being worked out
    // gets here without them: it works them out itself.
    if (!derivedCurrent())
        takeFigures(figuresOf(registeredAssets_, vehicles_, sourceEntries_, viewEntries_, year_,
                              regime_ == TaxRegime::blue, rentalOf(year_)),
                    year_, regime_, sourcesRevision_, AppLanguage::selected());
    return *figures_;
}

const AssetInventoryReport& TaxPreparation::assetReport() { return figures().view->assetReport(); }

ManualValues TaxPreparation::effective() {
    const bool fromAssets = assetAuto_ && !registeredAssets_.empty();
    const FiscalView& view = *figures().view;
    return effectiveAdjustments(adjustments_, fromAssets,
                                view.assetReport().complete() ? std::optional(view.businessDepreciation())
                                                              : std::nullopt);
}

MirrorAssetRows TaxPreparation::assetRows() {
    return preparationAssetRows(assetReport(), assetAuto_, regime_ == TaxRegime::blue, figures().view->rental());
}

std::optional<RentalSection> TaxPreparation::rentalOf(int year) const {
    const auto found = rentals_.find(year);
    if (found == rentals_.end()) return std::nullopt;
    return found->second;
}

const DeclarationSummary& TaxPreparation::summary() { return *sharedSummary(); }

// One refresh asks for the summary several times: it is put together again
// only when the figures or the typed values changed, over the statement
// lines worked out with the figures.
std::shared_ptr<const DeclarationSummary> TaxPreparation::sharedSummary() {
    const std::shared_ptr<const StatementEntries>& statement = figures().view->preparationStatement();
    ManualValues manual = effective();
    if (!cachedSummary_ || cachedSummary_->entries() != statement || summaryManual_ != manual) {
        cachedSummary_ = std::make_shared<const DeclarationSummary>(statement, manual);
        summaryManual_ = std::move(manual);
    }
    return cachedSummary_;
}

BlueTaxMirror TaxPreparation::blueMirror() {
    std::shared_ptr<const BlueMirrorEntries> entries = figures().view->blueEntries();
    // The white return's figures hold no blue lines: asked for anyway, they
    // are worked out over the same fiscal entries.
    if (!entries) entries = std::make_shared<const BlueMirrorEntries>(figures().view->entries(), year_);
    return BlueTaxMirror(effective(), assetRows(), business_.name, blueValues_, std::move(entries));
}

WhiteTaxMirror TaxPreparation::whiteMirror() { return WhiteTaxMirror(summary(), year_, assetRows()); }

bool TaxPreparation::ready() {
    const std::shared_ptr<const DeclarationSummary> held = sharedSummary();
    const DeclarationSummary& current = *held;
    ReadinessInput input;
    input.regime = regime_;
    input.hasRegisteredAssets = !registeredAssets_.empty();
    input.assetProblems = !assetReport().complete();
    std::optional<BlueTaxMirror> blue;
    if (regime_ == TaxRegime::blue) {
        blue.emplace(blueMirror());
        input.blueMirror = &*blue;
    }
    return preparationReady(current, manualLines(regime_, assetAuto_ && !registeredAssets_.empty()), effective(),
                            input);
}

// A typed value moves only the figures that follow it: the head and the
// rest of the screen stay as they are, and a keystroke costs nothing in the
// size of the books.
void TaxPreparation::changed() {
    reviewed_ = false;
    showTyped();
}

void TaxPreparation::showTyped() {
    if (!derivedCurrent()) return;
    showTail();
    if (balanceChecks_ && blueResult_) fillBlueChecks();
}

void TaxPreparation::loadPreparation() {
    if (!hasStore()) return;
    const int year = year_;
    const TaxRegime regime = regime_;
    loading_ = true;
    rebuild();
    const QPointer<TaxPreparation> self(this);
    const bool started = context_.runner->run(
        this,
        [self, year, regime, held = sourceEntries_, heldMark = booksMark_](Ledger& ledger) -> std::function<void()> {
            std::pair<EntryList, std::string> read = storeEntries(ledger, held, heldMark);
            core::Json map = ledger.readFiscalYear(year);
            std::vector<FixedAsset> assets = ledger.readAssets();
            std::vector<Vehicle> vehicles = VehicleLedger(ledger).readVehicles();
            std::optional<TaxRegime> filed;
            std::optional<RentalSection> rental;
            if (const std::optional<core::Json> mirror = ledger.readDeclarationMirror(year)) {
                filed = declarationRegime(*mirror);
                rental = declarationRental(*mirror);
            }
            return [self, year, regime, filed, rental = std::move(rental), map = std::move(map), assets = std::move(assets),
                    vehicles = std::move(vehicles), entries = std::move(read.first),
                    mark = std::move(read.second)] {
                if (!self || self->year_ != year || self->regime_ != regime) return;
                if (!self->regimePicked_ && filed) self->regime_ = *filed;
                const PreparationValues values = readPreparation(map, self->regime_);
                if (rental)
                    self->rentals_[year] = *rental;
                else
                    self->rentals_.erase(year);
                self->takeSources(assets, vehicles, entries);
                self->booksMark_ = mark;
                for (const auto& [line, value] : values.adjustments) self->adjustments_[line] = value;
                for (const auto& [key, value] : values.blueValues) self->blueValues_[key] = value;
                self->assetAuto_ = values.assetAuto;
                self->storedAdjustments_ = values.adjustments;
                self->storedBlueValues_ = values.blueValues;
                self->loading_ = false;
                self->rebuild();
                // Settled once the figures of the new books are worked out too.
                if (!self->loading()) emit self->settled();
            };
        },
        "Não foi possível ler a preparação salva.",
        [self, year, regime](const std::string& message) {
            if (!self) return;
            self->notice(app::tr(message));
            if (self->year_ == year && self->regime_ == regime) {
                self->loading_ = false;
                self->rebuild();
            }
            if (!self->loading()) emit self->settled();
        },
        false);
    if (!started) {
        // Another action holds the runner: read once it ends, unless the
        // period changed meanwhile (that change starts its own read).
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(context_.runner, &BackgroundRunner::busyChanged, this,
                              [this, connection, year, regime](bool running) {
                                  if (running) return;
                                  disconnect(*connection);
                                  if (year_ == year && regime_ == regime) loadPreparation();
                              });
    }
}

bool TaxPreparation::typedUnsaved() const {
    return hasStore() && (adjustments_ != storedAdjustments_ || blueValues_ != storedBlueValues_);
}

void TaxPreparation::pickPeriod(int year, TaxRegime regime) {
    if (year == year_ && regime == regime_) return;
    // Each year and regime keeps its own saved values; only what was typed here and not saved would be lost.
    if (typedUnsaved() && !confirmDiscard(this)) {
        rebuild(); // the drop-downs show the period kept
        return;
    }
    regimePicked_ = regimePicked_ || regime != regime_;
    changePeriod(year, regime);
}

void TaxPreparation::changePeriod(int year, TaxRegime regime) {
    year_ = year;
    regime_ = regime;
    adjustments_.clear();
    blueValues_.clear();
    storedAdjustments_.clear();
    storedBlueValues_.clear();
    reviewed_ = false;
    // Another period starts from blank fields, whatever was left typed.
    inputsShape_.reset();
    rebuild();
    loadPreparation();
}

void TaxPreparation::savePreparation() {
    if (!hasStore() || busy_ || loading()) return;
    const int year = year_;
    const TaxRegime regime = regime_;
    const PreparationValues values{adjustments_, blueValues_, assetAuto_};
    const bool hasAssets = !registeredAssets_.empty();
    const QPointer<TaxPreparation> self(this);
    const bool started = context_.runner->run(
        this,
        [self, year, regime, values, hasAssets](Ledger& ledger) -> std::function<void()> {
            // Read again just before writing: the fiscal data and the other
            // regime may have been saved meanwhile.
            ledger.saveFiscalYear(year, writePreparation(ledger.readFiscalYear(year), regime, values, hasAssets));
            return [self, year, regime, values] {
                if (!self) return;
                if (self->year_ == year && self->regime_ == regime) {
                    self->storedAdjustments_ = values.adjustments;
                    self->storedBlueValues_ = values.blueValues;
                }
                self->notice(app::tr("Preparação do ano salva neste aparelho."));
                self->setBusy(false);
            };
        },
        "Não foi possível salvar a preparação.",
        [self](const std::string& message) {
            if (!self) return;
            self->notice(app::tr(message));
            self->setBusy(false);
        },
        false);
    if (started) setBusy(true);
}

void TaxPreparation::reloadAssets() {
    if (!hasStore() || busy_ || loading()) return;
    const QPointer<TaxPreparation> self(this);
    const bool started = context_.runner->run(
        this,
        [self, held = sourceEntries_, heldMark = booksMark_](Ledger& ledger) -> std::function<void()> {
            std::pair<EntryList, std::string> read = storeEntries(ledger, held, heldMark);
            std::vector<FixedAsset> assets = ledger.readAssets();
            std::vector<Vehicle> vehicles = VehicleLedger(ledger).readVehicles();
            return [self, assets = std::move(assets), vehicles = std::move(vehicles), entries = std::move(read.first),
                    mark = std::move(read.second)] {
                if (!self) return;
                self->takeSources(assets, vehicles, entries);
                self->booksMark_ = mark;
                self->reviewed_ = false;
                self->busy_ = false;
                self->rebuild();
                // Settled once the figures of the new books are worked out too.
                if (!self->loading()) emit self->settled();
            };
        },
        "Não foi possível atualizar os bens cadastrados.",
        [self](const std::string& message) {
            if (!self) return;
            self->notice(app::tr(message));
            self->setBusy(false);
        },
        false);
    if (started) setBusy(true);
}

void TaxPreparation::output(Output kind, bool print) {
    if (busy_ || loading()) return;
    if (kind == Output::officialForm && year_ != 2025) return;
    if (kind == Output::worksheet && !(reviewed_ && summary().unclassified().empty())) return;
    const int year = year_;
    const TaxRegime regime = regime_;
    std::string name;
    std::function<QByteArray()> build;
    switch (kind) {
    case Output::officialForm:
        name = preparationFileName(PreparationOutput::officialForm, regime, year);
        build = [asset = officialFormAsset(regime, year)] { return readReportAsset(asset); };
        break;
    case Output::whiteMirror:
        name = preparationFileName(PreparationOutput::whiteMirror, regime, year);
        build = [mirror = whiteMirror()] { return whiteMirrorPdf(mirror); };
        break;
    case Output::blueMirror:
        name = preparationFileName(PreparationOutput::blueMirror, regime, year);
        build = [mirror = blueMirror()] { return blueMirrorPdf(mirror); };
        break;
    case Output::worksheet: {
        name = preparationFileName(PreparationOutput::worksheet, regime, year);
        const std::shared_ptr<const DeclarationSummary> held = sharedSummary();
    const DeclarationSummary& current = *held;
        std::optional<BlueTaxMirror> blue;
        if (regime == TaxRegime::blue) blue.emplace(blueMirror());
        const pdf::Document document = taxWorksheetDocument(
            business_.name, regime, worksheetRows(current, regime, blueValues_, blue ? &*blue : nullptr), year);
        build = [document] { return renderPdf(document, PdfTheme::standard()); };
        break;
    }
    }
    try {
        // The fonts are registered here, on the UI thread, before the worker uses them.
        PdfTheme::standard();
    } catch (...) {
        notice(reportFailure("tolvek.reports", "loading the PDF fonts", app::tr("Não foi possível abrir ou salvar o PDF.")));
        return;
    }
    setBusy(true);
    const QPointer<TaxPreparation> self(this);
    auto produce = [self, build, name, print] {
        if (!self) return;
        buildPdfOffUiThread(
            self, build,
            [self, name, print](QByteArray bytes) {
                if (self) self->deliver(bytes, name, print);
            },
            [self](std::exception_ptr failure) {
                if (!self) return;
                self->notice(failureText(failure, "Não foi possível abrir ou salvar o PDF."));
                self->setBusy(false);
            });
    };
    if (kind == Output::officialForm || !hasStore()) {
        produce();
        return;
    }
    // The preparation is saved before any mirror or worksheet leaves the screen.
    const PreparationValues values{adjustments_, blueValues_, assetAuto_};
    const bool hasAssets = !registeredAssets_.empty();
    const bool started = context_.runner->run(
        this,
        [self, year, regime, values, hasAssets, produce](Ledger& ledger) -> std::function<void()> {
            ledger.saveFiscalYear(year, writePreparation(ledger.readFiscalYear(year), regime, values, hasAssets));
            return [self, year, regime, values, produce] {
                if (self && self->year_ == year && self->regime_ == regime) {
                    self->storedAdjustments_ = values.adjustments;
                    self->storedBlueValues_ = values.blueValues;
                }
                produce();
            };
        },
        "Não foi possível abrir ou salvar o PDF.",
        [self](const std::string& message) {
            if (!self) return;
            self->notice(app::tr(message));
            self->setBusy(false);
        },
        false);
    if (!started) setBusy(false);
}

void TaxPreparation::deliver(const QByteArray& bytes, const std::string& name, bool print) {
    try {
        if (print)
            printReportPdf(bytes, name, this);
        else
            saveReportPdf(bytes, name);
    } catch (...) {
        notice(reportFailure("tolvek.reports", print ? "printing a preparation PDF" : "saving a preparation PDF",
                             app::tr("Não foi possível abrir ou salvar o PDF.")));
    }
    if (!QPointer<TaxPreparation>(this)) return;
    setBusy(false);
}

void TaxPreparation::rebuild() {
    startDerived();
    // The fields are made again only for another set of them: a load, new
    // figures or a filled-in balance only change what they show.
    const auto shape = std::make_tuple(regime_, assetAuto_, !registeredAssets_.empty(), AppLanguage::selected());
    if (inputsShape_ != shape) {
        inputsShape_ = shape;
        rebuildInputs();
    } else {
        showInputValues();
        enableInputs();
    }
    refreshDerived();
}

void TaxPreparation::refreshDerived() {
    whiteResult_ = nullptr;
    reviewedCheck_ = nullptr;
    worksheetSave_ = worksheetPrint_ = nullptr;
    clear(head_);
    clear(tail_);
    if (!derivedCurrent()) {
        // Until the figures of these books and this period are worked out.
        auto* bar = new QProgressBar;
        bar->setObjectName("preparation-loading");
        bar->setRange(0, 0);
        head_->layout()->addWidget(bar);
        orderTabs();
        return;
    }
    fillHead(addBlock(head_->layout()));
    refreshInputFigures();
    fillTail(addBlock(tail_->layout()));
    orderTabs();
}

void TaxPreparation::refreshInputFigures() {
    fillAssetOffer();
    if (balanceChecks_ && blueResult_) fillBlueChecks();
}

void TaxPreparation::orderTabs() {
    // The head and the tail are made again on every change, after the
    // fields: left alone, Tab would jump from the fields to the top.
    std::vector<QWidget*> chain;
    for (QWidget* part : {head_, inputs_, tail_})
        for (QWidget* widget : part->findChildren<QWidget*>())
            if (widget->focusPolicy() & Qt::TabFocus) chain.push_back(widget);
    for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

namespace {

// One line of the blue checks: its name, its text, and whether it warns.
struct CheckLine {
    const char* name;
    std::string text;
    bool warns = false;
};

// Shows the lines in the holder: the labels shown already take the new
// texts in place when they are the same lines, so that typing a figure does
// not make them again.
void showCheckLines(QWidget* holder, const std::vector<CheckLine>& lines) {
    const QList<QLabel*> shown = holder->findChildren<QLabel*>();
    bool same = static_cast<std::size_t>(shown.size()) == lines.size();
    for (std::size_t i = 0; same && i < lines.size(); ++i) {
        const QLabel* label = shown[static_cast<qsizetype>(i)];
        same = label->objectName() == QLatin1String(lines[i].name) &&
               label->property("warns").toBool() == lines[i].warns;
    }
    if (same) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const QString text = qs(lines[i].text);
            if (shown[static_cast<qsizetype>(i)]->text() != text) shown[static_cast<qsizetype>(i)]->setText(text);
        }
        return;
    }
    clear(holder);
    if (lines.empty()) return;
    QVBoxLayout* block = addBlock(holder->layout());
    for (const CheckLine& line : lines) {
        QLabel* label = text(line.text, line.name);
        label->setProperty("warns", line.warns);
        block->addWidget(line.warns ? negative(label) : label);
    }
}

} // namespace

// The checks against the blue mirror follow every typed value, while the
// fields around them keep their focus.
void TaxPreparation::fillBlueChecks() {
    const BlueTaxMirror mirror = blueMirror();
    std::vector<CheckLine> balance;
    if (mirror.balanceComplete()) {
        balance.push_back(mirror.balanced()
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
            balance.push_back({side.name, app::tr("{0} · Ativos {1} · Dívidas e capital {2}",
                                                  {app::tr(side.label), yen(*assets), yen(*liabilities)})});
    }
    showCheckLines(balanceChecks_, balance);
    std::vector<CheckLine> result;
    if (blueValues_.count("deduction") && mirror.beforeDeduction() && !mirror.deduction())
        result.push_back({"preparation-deduction-hint",
                          app::tr("Confira a modalidade e a dedução informada. A dedução confirmada deve estar entre "
                                  "zero e o limite da modalidade selecionada."),
                          true});
    if (const auto income = mirror.income())
        result.push_back({"preparation-blue-income",
                          app::tr("Resultado após a dedução especial · ㊺") + "  " + yen(*income), *income < 0});
    showCheckLines(blueResult_, result);
}

void TaxPreparation::fillHead(QVBoxLayout* column) {
    const bool idle = !busy_ && !loading_;
    auto button = [&](const std::string& label, const char* name, bool enabled, std::function<void()> action) {
        auto* b = new QPushButton(qs(label));
        b->setObjectName(name);
        b->setEnabled(enabled);
        connect(b, &QPushButton::clicked, this,
                [this, action] { QMetaObject::invokeMethod(this, action, Qt::QueuedConnection); });
        return b;
    };
    if (loading_) {
        auto* bar = new QProgressBar;
        bar->setObjectName("preparation-loading");
        bar->setRange(0, 0);
        column->addWidget(bar);
    }
    if (hasStore())
        column->addWidget(button(app::tr("Atualizar bens cadastrados"), "preparation-reload-assets", idle,
                                 [this] { reloadAssets(); }),
                          0, Qt::AlignLeft);
    if (!registeredAssets_.empty()) {
        const AssetInventoryReport& report = assetReport();
        auto* use = new QCheckBox(qs(app::tr("Usar depreciação calculada dos bens")));
        use->setObjectName("preparation-asset-auto");
        use->setChecked(assetAuto_);
        use->setEnabled(idle);
        connect(use, &QCheckBox::toggled, this, [this](bool on) {
            QMetaObject::invokeMethod(this, [this, on] {
                assetAuto_ = on;
                reviewed_ = false;
                rebuild();
            }, Qt::QueuedConnection);
        });
        column->addWidget(use);
        column->addWidget(text(app::tr("Cadastro em Menu → Bens e depreciação. Total profissional calculado: {0}. "
                                       "Desative para manter um total anual informado manualmente.",
                                       {yen(figures().view->businessDepreciation())})));
        if (!report.complete()) {
            auto* title = text(app::tr("Bens para revisar antes do fechamento"));
            QFont bold = title->font();
            bold.setBold(true);
            title->setFont(bold);
            column->addWidget(title);
            // Painted rows: a book may hold hundreds of assets to review, and
            // a label of them all is laid out again at every width tried.
            auto* problems = new EntryLinesView(figures().assetProblems, false);
            problems->setObjectName("preparation-asset-problem");
            column->addWidget(problems);
        }
    }
    if (hasStore())
        column->addWidget(button(app::tr("Salvar preparação do ano"), "preparation-save", idle,
                                 [this] { savePreparation(); }),
                          0, Qt::AlignLeft);
    column->addWidget(text(app::tr("Confira o ano, o regime e as informações antes de gerar os formulários.")));

    column->addWidget(text(app::tr("Ano da declaração")));
    auto* years = new QComboBox;
    years->setObjectName("preparation-year");
    std::vector<int> assetYears;
    for (const FixedAsset& asset : registeredAssets_) assetYears.push_back(static_cast<int>(asset.useDate.year()));
    for (int y : preparationYears(year_, figures().years, assetYears)) years->addItem(QString::number(y), y);
    years->setCurrentIndex(years->findData(year_));
    years->setEnabled(!busy_);
    connect(years, &QComboBox::activated, this, [this, years](int index) {
        const int chosen = years->itemData(index).toInt();
        QMetaObject::invokeMethod(this, [this, chosen] { pickPeriod(chosen, regime_); }, Qt::QueuedConnection);
    });
    column->addWidget(years, 0, Qt::AlignLeft);

    column->addWidget(text(app::tr("Tipo de formulário · regime confirmado")));
    auto* regimes = new QComboBox;
    regimes->setObjectName("preparation-regime");
    for (TaxRegime r : {TaxRegime::white, TaxRegime::blue})
        regimes->addItem(qs(std::string(regimeLabel(r)) + " · " + std::string(regimeFormName(r))),
                         static_cast<int>(r));
    regimes->setCurrentIndex(static_cast<int>(regime_));
    regimes->setEnabled(!busy_);
    connect(regimes, &QComboBox::activated, this, [this](int index) {
        QMetaObject::invokeMethod(this, [this, index] { pickPeriod(year_, static_cast<TaxRegime>(index)); },
                                  Qt::QueuedConnection);
    });
    column->addWidget(regimes);

    if (hasStore())
        column->addWidget(button(app::tr("Dados fiscais do ano"), "preparation-fiscal-data", !busy_,
                                 [this] { openFiscalDetails(); }),
                          0, Qt::AlignLeft);
    const std::string formName(regimeFormName(regime_));
    column->addWidget(heading(app::tr("Modelo geral · {0}", {formName})));
    if (year_ > 2022) {
        const bool blue = regime_ == TaxRegime::blue;
        auto* open = button(app::tr("Abrir espelho preenchido"), "preparation-open-mirror", blue ? idle : !busy_, [this] {
            if (busy_) return;
            auto onOutput = [self = QPointer<TaxPreparation>(this)](bool print, std::function<void()> done) {
                if (!self) return done();
                self->output(self->regime_ == TaxRegime::blue ? Output::blueMirror : Output::whiteMirror, print);
                if (!self->busy_) return done(); // refused, or already over
                // Over when the screen is free again.
                auto ended = std::make_shared<QMetaObject::Connection>();
                *ended = connect(self, &TaxPreparation::settled, self, [self, ended, done] {
                    if (self->busy_) return;
                    disconnect(*ended);
                    done();
                });
            };
            if (regime_ == TaxRegime::blue)
                showBlueTaxMirrorPreview(this, blueMirror(), onOutput);
            else
                showWhiteTaxMirrorPreview(this, whiteMirror(), onOutput);
        });
        open->setDefault(true);
        column->addWidget(open, 0, Qt::AlignLeft);
    }
    column->addWidget(text(app::tr("A folha de conferência ajuda a transcrever os valores. Complete todas as páginas do "
                                   "formulário oficial ou use o portal da Receita.")));
    if (year_ == 2025) {
        auto* row = new QHBoxLayout;
        row->addWidget(button(app::tr("Salvar modelo oficial em branco"), "preparation-blank-save", !busy_,
                              [this] { output(Output::officialForm, false); }));
        row->addWidget(button(app::tr("Imprimir modelo em branco"), "preparation-blank-print", !busy_,
                              [this] { output(Output::officialForm, true); }));
        row->addStretch();
        column->addLayout(row);
    } else {
        column->addWidget(text(app::tr("Consulte se a Receita já publicou ou confirmou o modelo deste ano."),
                               "preparation-no-official-form"));
    }
    column->addWidget(link("Modelos e guias por ano: {0}", taxAgencyUrl(formsGuidePath)));

    // Shared by the lines' clicks: a line may stand for thousands of entries.
    const std::shared_ptr<const DeclarationSummary> shown = sharedSummary();
    const DeclarationSummary& current = *shown;
    column->addWidget(heading(app::tr("Lançamentos por rubrica")));
    for (DeclarationLine line : declarationLines()) {
        if (!isEntryLine(line)) continue;
        const DeclarationLineInfo& info = lineInfo(line);
        auto* row = new QPushButton;
        row->setObjectName("preparation-line");
        row->setFlat(true);
        // Its labels, not a text of its own: no style sheet to align one.
        auto* layout = new QHBoxLayout(row);
        std::string title = AppLanguage::pick(app::tr(info.portuguese), info.japanese);
        if (!AppLanguage::isJapanese()) title.append("\n").append(info.japanese);
        layout->addWidget(new QLabel(qs(title)), 1);
        layout->addWidget(new QLabel(qs(yen(current.value(line).value_or(0)))));
        row->setMinimumHeight(AppLanguage::isJapanese() ? 32 : 48);
        connect(row, &QPushButton::clicked, this, [this, line, shown] {
            QMetaObject::invokeMethod(this, [this, line, shown] {
                static const EntryRefs none;
                const auto found = shown->lineEntries().find(line);
                explainSource(line, found == shown->lineEntries().end() ? none : found->second);
            }, Qt::QueuedConnection);
        });
        column->addWidget(row);
    }
    if (!current.unclassified().empty()) {
        column->addWidget(heading(app::tr("Lançamentos para revisar ({0})", {std::to_string(current.unclassified().size())})));
        column->addWidget(text(app::tr("Revise a classificação no Histórico. Confira com o zeimusho se o lançamento "
                                       "pertence a outro modelo.")));
        auto* list = new EntryLinesView(figures().unclassified, false);
        list->setObjectName("preparation-unclassified");
        column->addWidget(list);
    }
    column->addWidget(heading(app::tr("Ajustes a confirmar")));
    column->addWidget(text(app::tr(
        "Informe o valor revisado. Use 0 somente se confirmou que não se aplica. Campos em branco continuam pendentes. "
        "Use Salvar preparação do ano antes de sair ou trocar o ano ou regime. Ao salvar ou imprimir o espelho, a "
        "preparação também é salva neste aparelho.")));
    column->addWidget(text(AppLanguage::pick(
        app::tr("O estoque e as retiradas para uso particular das fichas são somados automaticamente. Informe somente "
                "outros estoques e outras mercadorias retiradas para uso próprio nos campos manuais, sem repetir as fichas."),
        "車両台帳の在庫と家事消費は自動加算されます。手入力欄には台帳以外の在庫・家事消費のみ入力し、重複させないでください。")));
}

QWidget* TaxPreparation::amountField(const std::string& label, std::function<std::optional<std::int64_t>()> value,
                                     std::function<void(std::optional<std::int64_t>)> setter, bool allowNegative) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 4, 0, 4);
    // A caption, not a selectable text: a selectable label lays out a text
    // document at every width tried, and the blue return has ninety.
    auto* caption = new QLabel(qs(label));
    caption->setWordWrap(true);
    layout->addWidget(caption);
    auto* row = new QHBoxLayout;
    const std::optional<std::int64_t> shown = value();
    auto* field = new QLineEdit(shown ? QString::number(*shown) : QString());
    field->setObjectName(qs("amount:" + label));
    field->setAlignment(Qt::AlignRight);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field->setEnabled(!busy_ && !loading_);
    ImeLineEdit::attach(field, preparationAmountFormatters(allowNegative));
    auto* problem = new QLabel;
    problem->setObjectName(qs("amount-problem:" + label));
    problem->setWordWrap(true);
    // A palette, not a style sheet: a screen holds about ninety of these.
    QPalette ink = problem->palette();
    ink.setColor(QPalette::WindowText, QColor(0x9C, 0x20, 0x20));
    problem->setPalette(ink);
    const auto showProblem = [problem](const QString& typed) {
        const std::optional<std::string> message = amountFieldProblem(typed.toStdString());
        problem->setText(message ? qs(*message) : QString());
        problem->setVisible(message.has_value());
    };
    showProblem(field->text());
    // The field's text, not the signal's: the input's formatting may have
    // replaced it while the signal was on its way.
    connect(field, &QLineEdit::textChanged, this, [this, field, setter, showProblem] {
        showProblem(field->text());
        setter(typedAmount(field->text().toStdString()));
        changed();
    });
    inputControls_.push_back(field);
    amountInputs_.push_back({field, std::move(value), showProblem});
    row->addWidget(field, 1);
    row->addWidget(new QLabel(QStringLiteral("円")));
    layout->addLayout(row);
    layout->addWidget(problem);
    return box;
}

void TaxPreparation::rebuildInputs() {
    inputControls_.clear();
    amountInputs_.clear();
    balanceChecks_ = nullptr;
    blueResult_ = nullptr;
    assetOffer_ = nullptr;
    deductionTier_ = nullptr;
    clear(inputs_);
    QVBoxLayout* column = addBlock(inputs_->layout());
    for (DeclarationLine line : manualLines(regime_, assetAuto_ && !registeredAssets_.empty())) {
        const DeclarationLineInfo& info = lineInfo(line);
        const std::string label = AppLanguage::isJapanese() ? std::string(info.japanese)
                                                            : app::tr(info.portuguese) + " · " + std::string(info.japanese);
        column->addWidget(amountField(
            label,
            [this, line]() -> std::optional<std::int64_t> {
                const auto found = adjustments_.find(line);
                return found == adjustments_.end() ? std::nullopt : std::optional(found->second);
            },
            [this, line](std::optional<std::int64_t> v) {
                if (v) adjustments_[line] = *v; else adjustments_.erase(line);
            }));
    }
    // The blue return's ninety-odd fields would hold the screen for a
    // noticeable time if made at once: its sections follow, one a turn.
    inputStages_ = regime_ == TaxRegime::blue ? blueInputStages() : std::vector<std::function<void(QVBoxLayout*)>>{};
    const std::uint64_t generation = ++inputsGeneration_;
    buildingInputs_ = !inputStages_.empty();
    if (buildingInputs_)
        QMetaObject::invokeMethod(this, [this, generation] { buildInputStage(generation, 0); }, Qt::QueuedConnection);
}

void TaxPreparation::buildInputStage(std::uint64_t generation, std::size_t stage) {
    if (generation != inputsGeneration_ || stage >= inputStages_.size()) return;
    inputStages_[stage](addBlock(inputs_->layout()));
    if (stage + 1 < inputStages_.size()) {
        QMetaObject::invokeMethod(this, [this, generation, stage] { buildInputStage(generation, stage + 1); },
                                  Qt::QueuedConnection);
        return;
    }
    inputsBuilt();
}

void TaxPreparation::inputsBuilt() {
    inputStages_.clear();
    buildingInputs_ = false;
    if (derivedCurrent()) refreshInputFigures();
    orderTabs();
    if (!loading()) emit settled();
}

void TaxPreparation::showInputValues() {
    for (const AmountInput& input : amountInputs_) {
        const std::optional<std::int64_t> value = input.value();
        // A field that already reads as the value keeps its text as typed.
        if (typedAmount(input.field->text().toStdString()) == value) continue;
        const QSignalBlocker quiet(input.field);
        input.field->setText(value ? QString::number(*value) : QString());
        input.showProblem(input.field->text());
    }
    if (deductionTier_) {
        const auto limit = blueValues_.find("deductionLimit");
        const int index = limit == blueValues_.end() ? -1 : deductionTier_->findData(QVariant::fromValue<qint64>(limit->second));
        if (deductionTier_->currentIndex() != index) deductionTier_->setCurrentIndex(index);
    }
}

void TaxPreparation::enableInputs() {
    for (QWidget* control : inputControls_) control->setEnabled(!busy_ && !loading_);
}

void TaxPreparation::fillAssetOffer() {
    if (!assetOffer_) return;
    clear(assetOffer_);
    // Offered once the report of these books is worked out.
    if (registeredAssets_.empty() || !derivedCurrent()) return;
    const auto opening = assetReport().balanceAmounts("opening");
    const auto closing = assetReport().balanceAmounts("closing");
    if (!opening || !closing) return;
    auto* fill = new QPushButton(qs(app::tr("Preencher contas de bens com este cadastro")));
    fill->setObjectName("preparation-fill-assets");
    fill->setEnabled(!busy_);
    connect(fill, &QPushButton::clicked, this, [this, opening = *opening, closing = *closing] {
        QMetaObject::invokeMethod(this, [this, opening, closing] {
            blueValues_ = filledFromAssetRegister(blueValues_, opening, closing);
            reviewed_ = false;
            rebuild();
        }, Qt::QueuedConnection);
    });
    static_cast<QVBoxLayout*>(assetOffer_->layout())->addWidget(fill, 0, Qt::AlignLeft);
}

std::vector<std::function<void(QVBoxLayout*)>> TaxPreparation::blueInputStages() {
    auto input = [this](const std::string& key, const std::string& label, bool allowNegative = false) {
        // A field made anew shows its value: nothing refused in it yet.
        refusedBlue_.erase(key);
        QWidget* box = amountField(
            label,
            [this, key]() -> std::optional<std::int64_t> {
                const auto found = blueValues_.find(key);
                return found == blueValues_.end() ? std::nullopt : std::optional(found->second);
            },
            [this, key](std::optional<std::int64_t> v) {
                if (v) blueValues_[key] = *v; else blueValues_.erase(key);
            },
            allowNegative);
        if (auto* field = box->findChild<QLineEdit*>()) {
            connect(field, &QLineEdit::textChanged, this, [this, key, field] {
                if (amountFieldProblem(field->text().toStdString())) {
                    refusedBlue_.insert(key);
                } else {
                    refusedBlue_.erase(key);
                }
            });
        }
        return box;
    };
    std::vector<std::function<void(QVBoxLayout*)>> stages;
    stages.emplace_back([this, input](QVBoxLayout* column) {
        column->addWidget(heading(app::tr("補足 · Informações do balanço")));
        column->addWidget(text(app::tr("Use os livros contábeis para confirmar estes totais. O formulário geral pode exigir as "
                                       "contas discriminadas, os dados por mês e outros detalhes.")));
        column->addWidget(text(app::tr(
            "Confirme o regime autorizado e os requisitos da dedução. A dedução fica limitada ao resultado positivo. As "
            "modalidades de ¥550.000 e ¥650.000 exigem escrituração e demonstrações adequadas; ¥650.000 exige também "
            "e-Tax ou os requisitos de livros eletrônicos qualificados. O espelho é uma base de conferência.")));
        column->addWidget(text(app::tr("Modalidade de dedução confirmada")));
        auto* tier = new QComboBox;
        tier->setObjectName("preparation-deduction-tier");
        const std::pair<std::int64_t, const char*> tiers[] = {
            {0, "Sem dedução nesta atividade · ¥0"},
            {100000, "Escrituração simplificada · Até ¥100.000"},
            {550000, "Escrituração regular · Até ¥550.000"},
            {650000, "Escrituração regular e requisitos adicionais · Até ¥650.000"},
        };
        for (const auto& [amount, label] : tiers) tier->addItem(qs(app::tr(label)), QVariant::fromValue<qint64>(amount));
        const auto limit = blueValues_.find("deductionLimit");
        tier->setCurrentIndex(limit == blueValues_.end() ? -1 : tier->findData(QVariant::fromValue<qint64>(limit->second)));
        tier->setEnabled(!busy_ && !loading_);
        connect(tier, &QComboBox::activated, this, [this, tier](int index) {
            blueValues_["deductionLimit"] = tier->itemData(index).toLongLong();
            changed();
        });
        inputControls_.push_back(tier);
        deductionTier_ = tier;
        column->addWidget(tier);
        for (const auto& [key, label] : blueClosingFields()) column->addWidget(input(std::string(key), app::tr(label)));
    });
    stages.emplace_back([this](QVBoxLayout* column) {
        column->addWidget(text(termLabel("貸借対照表", "Balanço de abertura e fechamento")));
        assetOffer_ = new QWidget;
        (new QVBoxLayout(assetOffer_))->setContentsMargins(0, 0, 0, 0);
        column->addWidget(assetOffer_);
        if (!registeredAssets_.empty())
            column->addWidget(text(app::tr(
                "O preenchimento pelo cadastro substitui as contas correspondentes aos bens registrados. Confira e acrescente "
                "bens que estejam fora deste cadastro. Uso misto ou agrupamento em três anos exige conferência do saldo e "
                "permanece manual.")));
        column->addWidget(text(app::tr(
            "Informe os saldos dos livros contábeis. Os lançamentos de caixa, isoladamente, não determinam todas as contas do "
            "balanço. Informe os bens pelo valor contábil após depreciação e confira estoques, direitos e obrigações. 元入金 "
            "é o mesmo na abertura e no fechamento.")));
        column->addWidget(text(app::tr("O balanço é exigido nas modalidades de ¥550.000 e ¥650.000. Na modalidade de até "
                                       "¥100.000, pode ser preenchido para organização e conferência.")));
    });
    const std::pair<const char*, const std::vector<BlueAccount>*> groups[] = {
        {"Ativos · 資産", &blueAssets()}, {"Dívidas e provisões · 負債", &blueLiabilities()}};
    // A group's accounts come a few at a time, into the section made with
    // the first of them.
    constexpr std::size_t kAccountsPerTurn = 6;
    for (const auto& [title, accounts] : groups) {
        const std::string prefix = accounts == &blueAssets() ? "asset" : "liability";
        auto group = std::make_shared<QPointer<QWidget>>();
        for (std::size_t first = 0; first < accounts->size(); first += kAccountsPerTurn) {
            stages.emplace_back([input, title = std::string(title), accounts = accounts, prefix, group,
                                 first](QVBoxLayout* column) {
                if (first == 0) {
                    *group = new QWidget;
                    (new QVBoxLayout(*group))->setContentsMargins(12, 0, 0, 0);
                    column->addWidget(collapsibleSection(qs(app::tr(title)), *group, true));
                }
                if (!*group) return;
                // The group is shown already from the second turn on.
                QVBoxLayout* inner = addBlock((*group)->layout());
                const std::size_t end = std::min(accounts->size(), first + kAccountsPerTurn);
                for (std::size_t at = first; at < end; ++at) {
                    const BlueAccount& account = (*accounts)[at];
                    const std::string label = app::tr(account.label);
                    const std::string key = prefix + "." + std::string(account.key);
                    inner->addWidget(input(key + ".opening", app::tr("{0} · Início do ano", {label})));
                    inner->addWidget(input(key + ".closing", app::tr("{0} · Fim do ano", {label})));
                }
            });
        }
    }
    stages.emplace_back([this, input](QVBoxLayout* column) {
        column->addWidget(input("capital", termLabel("元入金", "Capital de abertura, mantido no fim do ano"), true));
        column->addWidget(input("ownerWithdrawals", termLabel("事業主貸", "Retiradas pessoais do titular no ano")));
        column->addWidget(input("ownerDeposits", termLabel("事業主借", "Recursos do titular recebidos no ano")));
        auto* zeros = new QPushButton(qs(app::tr("Confirmar contas restantes sem saldo")));
        zeros->setObjectName("preparation-confirm-zeros");
        zeros->setEnabled(!busy_ && !loading_);
        inputControls_.push_back(zeros);
        connect(zeros, &QPushButton::clicked, this,
                [this] { QMetaObject::invokeMethod(this, [this] { confirmBlankBalances(); }, Qt::QueuedConnection); });
        column->addWidget(zeros, 0, Qt::AlignLeft);
        // The balance checks close the balance block; the deduction hint and
        // the result after the deduction close the blue inputs.
        for (QWidget** holder : {&balanceChecks_, &blueResult_}) {
            *holder = new QWidget;
            (new QVBoxLayout(*holder))->setContentsMargins(0, 0, 0, 0);
            column->addWidget(*holder);
        }
    });
    return stages;
}

void TaxPreparation::confirmBlankBalances() {
    const QPointer<TaxPreparation> self(this);
    const QVariant answer = showAppDialog(this, [](QDialog& dialog) {
        auto* no = new QPushButton(qs(app::tr("Voltar")));
        no->setObjectName("dialog-cancel");
        auto* yes = new QPushButton(qs(app::tr("Confirmar zeros")));
        yes->setObjectName("dialog-confirm");
        yes->setDefault(true);
        QObject::connect(no, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, false); });
        QObject::connect(yes, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, true); });
        return dialogContent(dialog, qs(app::tr("Confirmar contas sem saldo?")),
                             text(app::tr("Confira seus livros. Todas as contas do balanço ainda em branco serão "
                                          "registradas com zero. Use esta opção após verificar que nenhuma dessas contas "
                                          "tem saldo.")),
                             {no, yes});
    });
    if (!self || !answer.isValid() || !answer.toBool()) return;
    blueValues_ = blankBalancesConfirmed(blueValues_, blueMirror().balanceKeys(), refusedBlue_);
    reviewed_ = false;
    rebuild();
}

void TaxPreparation::fillTail(QVBoxLayout* column) {
    whiteResult_ = text({}, "preparation-white-result");
    column->addWidget(whiteResult_);
    auto* check = new QCheckBox(qs(app::tr("Conferi os valores desta folha de apoio")));
    check->setObjectName("preparation-reviewed");
    connect(check, &QCheckBox::toggled, this, [this](bool on) {
        QMetaObject::invokeMethod(this, [this, on] {
            reviewed_ = on;
            if (derivedCurrent()) showTail();
        }, Qt::QueuedConnection);
    });
    reviewedCheck_ = check;
    column->addWidget(check);
    column->addWidget(text(app::tr("Disponível após revisar as classificações e informar os ajustes.")));
    auto* row = new QHBoxLayout;
    auto* save = new QPushButton(qs(app::tr("Salvar folha de conferência")));
    save->setObjectName("preparation-worksheet-save");
    save->setDefault(true);
    auto* print = new QPushButton(qs(app::tr("Imprimir folha de conferência")));
    print->setObjectName("preparation-worksheet-print");
    worksheetSave_ = save;
    worksheetPrint_ = print;
    connect(save, &QPushButton::clicked, this, [this] {
        QMetaObject::invokeMethod(this, [this] { output(Output::worksheet, false); }, Qt::QueuedConnection);
    });
    connect(print, &QPushButton::clicked, this, [this] {
        QMetaObject::invokeMethod(this, [this] { output(Output::worksheet, true); }, Qt::QueuedConnection);
    });
    row->addWidget(save);
    row->addWidget(print);
    row->addStretch();
    column->addLayout(row);
    column->addWidget(heading(app::tr("O que levar")));
    column->addWidget(text(app::tr("Declaração oficial 確定申告書, {0} completo, identificação e anexos aplicáveis. Leve "
                                   "os livros e os comprovantes solicitados pelo atendimento. A folha de conferência "
                                   "pode ajudar a explicar os valores.",
                                   {std::string(regimeFormName(regime_))})));
    const std::string bring = taxAgencyUrl(whatToBringPath);
    auto* bringLink = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(qs(bring)));
    bringLink->setOpenExternalLinks(true);
    column->addWidget(bringLink);
    showTail();
}

// What the tail shows of the typed values, set on the controls in place.
void TaxPreparation::showTail() {
    if (!whiteResult_ || !reviewedCheck_ || !worksheetSave_ || !worksheetPrint_) return;
    const std::shared_ptr<const DeclarationSummary> held = sharedSummary();
    const bool isReady = ready();
    const bool whiteResult = regime_ == TaxRegime::white && isReady;
    if (whiteResult)
        whiteResult_->setText(qs(app::tr("Resultado do demonstrativo após os ajustes") + "  " +
                                 yen(held->value(DeclarationLine::incomeResult).value_or(0))));
    whiteResult_->setVisible(whiteResult);
    {
        const QSignalBlocker quiet(reviewedCheck_);
        reviewedCheck_->setChecked(reviewed_);
    }
    reviewedCheck_->setEnabled(isReady && !busy_);
    const bool worksheet = isReady && reviewed_ && !busy_;
    worksheetSave_->setEnabled(worksheet);
    worksheetPrint_->setEnabled(worksheet);
}

void TaxPreparation::explainSource(DeclarationLine line, const EntryRefs& entries) {
    const DeclarationLineInfo& info = lineInfo(line);
    showAppDialog(this, [&](QDialog& dialog) {
        QWidget* body = nullptr;
        if (entries.empty()) {
            body = text(app::tr("Nenhum lançamento nesta rubrica."));
        } else {
            std::vector<EntryLine> lines;
            lines.reserve(entries.size());
            for (const Entry& entry : entries)
                lines.push_back({qs(entry.description), qs(reportDate(entry.date)), qs(yen(entry.amount))});
            body = new EntryLinesView(std::move(lines), false, EntryLinesView::Height::scrolling);
            body->setObjectName("preparation-source-line");
        }
        auto* close = new QPushButton(qs(app::tr("Fechar")));
        close->setObjectName("dialog-close");
        QObject::connect(close, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, true); });
        return dialogContent(dialog, qs(AppLanguage::pick(app::tr(info.portuguese), info.japanese)), body, {close});
    });
}

void TaxPreparation::openFiscalDetails() {
    if (busy_ || !hasStore()) return;
    std::optional<std::int64_t> revenue, income;
    const std::shared_ptr<const DeclarationSummary> held = sharedSummary();
    const DeclarationSummary& current = *held;
    bool hasLines = false;
    for (const auto& [line, entries] : current.lineEntries()) hasLines |= !entries.empty();
    if (ready() && reviewed_ && hasLines) {
        if (regime_ == TaxRegime::blue) {
            const BlueTaxMirror mirror = blueMirror();
            revenue = mirror.base().value(DeclarationLine::revenueTotal);
            income = mirror.income();
        } else {
            const WhiteTaxMirror mirror = whiteMirror();
            revenue = mirror.value(DeclarationLine::revenueTotal);
            income = mirror.value(DeclarationLine::incomeResult);
        }
    }
    const int year = year_;
    showFullWindowDialog(this, [this, year, revenue, income](QDialog& dialog) -> QWidget* {
        auto* frame = new QWidget;
        auto* layout = new QVBoxLayout(frame);
        auto* close = new QToolButton;
        close->setObjectName("fiscal-dialog-close");
        close->setText(QStringLiteral("✕"));
        QObject::connect(close, &QToolButton::clicked, &dialog, [&dialog] { dialog.reject(); });
        layout->addWidget(close, 0, Qt::AlignLeft);
        layout->addWidget(new FiscalDetails(context_, year, {}, revenue, income, 0), 1);
        return frame;
    });
}

} // namespace app
