/*
 * Runs the screen on which a year's return is prepared, from choosing year and regime to saving or
 * printing the forms. PreparationState holds the books, the period and the typed values and
 * decides what is allowed; this widget starts the slow work, puts the results into the state and
 * redraws from it. The screen has three parts: a head and a tail that are thrown away and made
 * again, and the input fields between them, which follow the state on their own. rebuild() is the
 * way in after a change of data: it plans the figures first, then lets the fields follow, then
 * redraws head and tail. Ledger work goes through context_.runner and the figures through
 * derivedWork_; settled is emitted once the page is free again or has finished loading.
 */
#include "app/reports/ui/tax_preparation.h"

#include <algorithm>
#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/i18n/app_language.h"
#include "app/i18n/formats.h"
#include "app/reports/preparation_inputs.h"
#include "app/reports/tax_worksheet.h"
#include "app/reports/ui/entry_lines.h"
#include "app/reports/ui/layout_clearing.h"
#include "app/reports/ui/preparation_labels.h"
#include "app/reports/ui/fiscal_details.h"
#include "app/reports/ui/mirror_pdf.h"
#include "app/reports/ui/mirror_preview.h"
#include "app/reports/ui/report_output.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/scroll_to_top_list.h"
#include "app/shell/ui/document_save_native.h"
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

QLabel* text(const std::string& content, const char* name = nullptr) { return preparationText(content, name); }

// The label is translated with the address filled in, escaped, and then the address is swapped for
// an anchor. This needs an address without characters that escaping changes, such as an ampersand,
// or the search would not find it.
QLabel* link(const std::string& label, const std::string& url) {
    auto* shown = text(label);
    shown->setText(qs(app::tr(label, {url})).toHtmlEscaped().replace(qs(url),
                   QStringLiteral("<a href=\"%1\">%1</a>").arg(qs(url))));
    shown->setTextFormat(Qt::RichText);
    shown->setOpenExternalLinks(true);
    return shown;
}

std::string taxAgencyUrl(const char* path) { return std::string("https://www.nta.go.jp") + path; }

void clear(QWidget* holder) { discardLayoutContents(holder->layout()); }

std::string failureText(std::exception_ptr failure, const std::string& fallback) {
    return reportFailure("tolvek.reports", "building a preparation PDF", failure, app::tr(fallback));
}

// A range of 0 to 0 makes Qt show a moving bar without a percentage, as the length of the work is
// not known.
QProgressBar* loadingBar() {
    auto* bar = new QProgressBar;
    bar->setObjectName("preparation-loading");
    bar->setRange(0, 0);
    return bar;
}

// The painted lists of a period's figures (made on the worker with them: a
// year may leave thousands of entries to classify).
std::shared_ptr<const PreparationLists> listsOf(const PreparationFigures& figures) {
    // Copies the texts out, so the lists do not point into the figures they came from. The figures
    // must already have their view and preparation statement, which are used here without a test.
    auto lists = std::make_shared<PreparationLists>();
    const EntryRefs& unclassified = figures.view->preparationStatement()->unclassified();
    lists->unclassified.reserve(unclassified.size());
    // Translated once, not per entry; it stands in for the category of an entry that has none.
    const std::string none = app::tr("Sem classificação fiscal");
    for (const Entry& entry : unclassified)
        lists->unclassified.push_back({qs(entry.description),
                                       qs(reportDate(entry.date) + " · " + (entry.category ? *entry.category : none)),
                                       qs(yen(entry.amount))});
    for (const auto& [name, problem] : figures.assetProblems) lists->assetProblems.push_back({qs(name), qs(problem), {}});
    return lists;
}

// Carries the figures and the lists made from them as one result, so the screen receives both in
// the same step.
struct WorkedFigures {
    std::shared_ptr<const PreparationFigures> figures;
    std::shared_ptr<const PreparationLists> lists;
};

} // namespace

TaxPreparation::TaxPreparation(QDialog& dialog, EntryList entries, int year, Business business,
                               PageContext context, std::vector<FixedAsset> assets, std::vector<Vehicle> vehicles,
                               TaxRegime regime, std::map<int, RentalSection> rentals)
    : dialog_(dialog), context_(std::move(context)) {
    // The entries given are the books the home read, at the mark it read them.
    std::string mark;
    // The mark stays empty when the context offers no known finance, or offers the function but
    // has nothing to return.
    if (context_.knownFinance)
        if (const std::optional<MarkedFinance> known = context_.knownFinance()) mark = known->mark;
    // The state gets two functions: one hands what it releases to letGoOnWorker, the other asks
    // the runner for a ledger each time it is called, so the answer can change while the screen is
    // open.
    state_ = std::make_unique<PreparationState>(
        std::move(entries), year, std::move(business), std::move(assets), std::move(vehicles), regime,
        std::move(rentals), std::move(mark), [](PreparationReleased gone) { letGoOnWorker(std::move(gone)); },
        [runner = context_.runner] { return runner && runner->hasLedger(); });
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
        // Tested here as well as through the button's enabled state, so a click that still gets
        // through cannot close the dialog while work runs.
        if (!state_->busy()) dialog_.reject();
    });
    // Off while work runs, so that the button does not look like it ignores
    // the click; on again once the work and its figures are over.
    connect(this, &TaxPreparation::settled, close_, [this] { close_->setEnabled(!state_->busy()); });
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
    inputs_ = new PreparationInputsView(*state_);
    tail_ = new QWidget;
    new QVBoxLayout(tail_);
    // The cast gives the list a single element type; without it the braces would mix QWidget and
    // PreparationInputsView pointers and not compile.
    for (QWidget* part : {head_, static_cast<QWidget*>(inputs_), tail_}) {
        part->layout()->setContentsMargins(0, 0, 0, 0);
        column->addWidget(part);
    }
    column->addStretch();
    centred->addWidget(body);
    auto* scroll = new ScrollToTopList(QMargins(), {holder});
    scroll->setObjectName("preparation-scroll");
    outer->addWidget(scroll, 1);
    // A typed value moves only the figures that follow it: the head and the
    // rest of the screen stay as they are, and a keystroke costs nothing in
    // the size of the books.
    connect(inputs_, &PreparationInputsView::typed, this, [this] { showTyped(); });
    // Unlike a typed value, replaced fields go through the full rebuild, which also plans the
    // figures again.
    connect(inputs_, &PreparationInputsView::replaced, this, [this] { rebuild(); });
    // The fields may finish after the head and tail, so the tab order is set again with them in
    // place. Whichever of figures and fields is done last is the one that finds loading() false
    // and emits settled.
    connect(inputs_, &PreparationInputsView::built, this, [this] {
        orderTabs();
        if (!loading()) emit settled();
    });
    new LanguageScope(this, [this] { rebuild(); });
    // The saved preparation is read first: until then the screen is loading.
    state_->setReading(state_->books().hasStore());
    rebuild();
    // Queued so that the constructor returns first; the caller can then connect to the page before
    // the read begins.
    QMetaObject::invokeMethod(this, [this] { loadPreparation(); }, Qt::QueuedConnection);
}

TaxPreparation::~TaxPreparation() {
    // The fields read the state: they go before it does.
    delete inputs_;
    letGoOnWorker(std::move(lists_));
}

// Covers both kinds of waiting: what the state still expects and fields still being built. The
// places that emit settled after loading test this first.
bool TaxPreparation::loading() const { return state_->loading() || inputs_->building(); }

void TaxPreparation::notice(const std::string& message) {
    if (context_.notice)
        context_.notice(qs(message));
    else
        postNotice(this, qs(message));
}

// The state changes first, because the head, the tail and the fields read it to decide what is
// enabled. The close button is switched off directly at the start of work and comes back through
// settled at the end, the same signal that openMirror() waits for.
void TaxPreparation::setBusy(bool busy) {
    state_->setBusy(busy);
    if (busy) close_->setEnabled(false);
    refreshDerived();
    inputs_->enableFields();
    if (!busy) emit settled();
}

// Ends an action that failed. The message comes in untranslated and is translated here, so callers
// pass the original text on as they got it.
void TaxPreparation::refused(const std::string& message) {
    notice(app::tr(message));
    setBusy(false);
}

const PreparationLists& TaxPreparation::lists() {
    const PreparationFigures& figures = state_->figures();
    // Only an action taken while the figures are still being worked out
    // gets here with lists of other figures: it makes them itself.
    if (listsOf_ != &figures) {
        // The address of the figures serves as the identity of the lists, so lists_ and listsOf_
        // must change together. A reference returned earlier ends with this exchange.
        letGoOnWorker(std::exchange(lists_, listsOf(figures)));
        listsOf_ = &figures;
    }
    return *lists_;
}

// The report, the fiscal entries and their statement lines are linear in
// the books: a big book would hold the screen for a noticeable time.
void TaxPreparation::startDerived() {
    // Called on every rebuild, so it must be cheap when nothing changed: keep leaves finished or
    // running work alone, drop gives up the work under way, and start goes on below.
    switch (state_->planFigures()) {
    case PreparationState::FiguresStep::keep:
        return;
    case PreparationState::FiguresStep::drop:
        derivedWork_.drop();
        return;
    case PreparationState::FiguresStep::start:
        break;
    }
    // Taken before the work starts. The result is later stored under the key it was worked out
    // for, even if the user has picked another period by then.
    const FiguresKey key = state_->wantedKey();
    // figuresWork() is called here, on the UI thread, and the worker runs what it returned; the
    // worker itself does not touch the state.
    derivedWork_.start(
        [work = state_->figuresWork()] {
            WorkedFigures worked{work(), nullptr};
            worked.lists = listsOf(*worked.figures);
            return worked;
        },
        [this, key](WorkedFigures done) {
            // The address must be read before the figures are moved into the state two lines
            // below, when this pointer becomes empty. Setting it together with the lists keeps
            // lists() from making them a second time.
            listsOf_ = done.figures.get();
            letGoOnWorker(std::exchange(lists_, std::move(done.lists)));
            state_->figuresArrived(std::move(done.figures), key);
            // The period or the books may have changed meanwhile.
            rebuild();
            if (!loading()) emit settled();
        },
        [this](std::exception_ptr failure) {
            // This path does not call rebuild(), so the failure itself does not plan the same work
            // again. The state is told first, since loading() below depends on it.
            state_->figuresFailed();
            notice(reportFailure("tolvek.reports", "working out the preparation's figures", failure));
            if (!loading()) emit settled();
        });
}

void TaxPreparation::showTyped() {
    // Without current figures the head and tail hold just a loading bar, so there is nothing to
    // update. The typed values stay in the state and appear with the rebuild that follows the
    // figures.
    if (!state_->figuresCurrent()) return;
    showTail();
    inputs_->showChecks();
}

void TaxPreparation::loadPreparation() {
    if (!state_->books().hasStore()) return;
    // Year and regime are fixed at the start of the read and travel with it, so the answer can be
    // matched with the period on the screen when it arrives.
    const int year = state_->year();
    const TaxRegime regime = state_->regime();
    state_->setReading(true);
    rebuild();
    const QPointer<TaxPreparation> self(this);
    // The first function reads the ledger and touches no widget; the function it returns shows the
    // result. self is tested there, as the dialog may have been closed meanwhile.
    const bool started = context_.runner->run(
        this,
        [self, year, regime, held = state_->books().entries(), heldMark = state_->booksMark()](
            Ledger& ledger) -> std::function<void()> {
            // Held through a shared pointer because std::function needs something it can copy,
            // while the result is to be moved into the state at the end.
            auto stored = std::make_shared<StoredPreparation>(readStoredPreparation(ledger, year, held, heldMark));
            return [self, year, regime, stored] {
                // takeStored() gets the period the read was made for and may turn the answer away.
                // If 2024 was asked for and 2025 is on the screen by then, a refusal leaves the
                // page as it is, without a redraw.
                if (!self || !self->state_->takeStored(year, regime, std::move(*stored))) return;
                self->rebuild();
                // Settled once the figures of the new books are worked out too.
                if (!self->loading()) emit self->settled();
            };
        },
        "Não foi possível ler a preparação salva.",
        [self, year, regime](const std::string& message) {
            if (!self) return;
            self->notice(app::tr(message));
            // The reading flag is cleared only for the period this read belonged to. After a
            // change of period it belongs to the newer read, and clearing it would end the loading
            // display too early.
            if (self->state_->year() == year && self->state_->regime() == regime) {
                self->state_->setReading(false);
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
                                  // Cut before the new attempt: loadPreparation() may find the
                                  // runner taken again and then makes a connection of its own.
                                  // Left in place, the old one would start another read each time
                                  // the runner becomes free.
                                  disconnect(*connection);
                                  if (state_->year() == year && state_->regime() == regime) loadPreparation();
                              });
    }
}

void TaxPreparation::pickPeriod(int year, TaxRegime regime) {
    // Choosing the entry already shown must not ask about unsaved values or read again.
    if (year == state_->year() && regime == state_->regime()) return;
    // Each year and regime keeps its own saved values; only what was typed here and not saved would be lost.
    if (state_->typedUnsaved() && !confirmDiscard(this)) {
        rebuild(); // the drop-downs show the period kept
        return;
    }
    // The order counts: the state takes the new period, the fields drop what they held for the old
    // one, the screen is redrawn for it, and then its saved values are read.
    state_->pickPeriod(year, regime);
    inputs_->forget();
    rebuild();
    loadPreparation();
}

void TaxPreparation::changePeriod(int year, TaxRegime regime) {
    // Switches without asking about unsaved values and without the test for an unchanged period;
    // both belong to pickPeriod(). A call with the current period therefore reads it again.
    state_->changePeriod(year, regime);
    inputs_->forget();
    rebuild();
    loadPreparation();
}

void TaxPreparation::savePreparation() {
    if (!state_->maySave()) return;
    const int year = state_->year();
    const TaxRegime regime = state_->regime();
    // One copy of the values is both written and later reported to the state as saved, so the two
    // cannot differ.
    const PreparationValues values = state_->values();
    const bool hasAssets = state_->books().hasAssets();
    const QPointer<TaxPreparation> self(this);
    const bool started = context_.runner->run(
        this,
        [self, year, regime, values, hasAssets](Ledger& ledger) -> std::function<void()> {
            // Read again just before writing: the fiscal data and the other
            // regime may have been saved meanwhile.
            ledger.saveFiscalYear(year, writePreparation(ledger.readFiscalYear(year), regime, values, hasAssets));
            return [self, year, regime, values] {
                if (!self) return;
                self->state_->saved(year, regime, values);
                self->notice(app::tr("Preparação do ano salva neste aparelho."));
                self->setBusy(false);
            };
        },
        "Não foi possível salvar a preparação.",
        [self](const std::string& message) {
            if (self) self->refused(message);
        },
        false);
    // Busy only if the runner accepted the action; otherwise no callback would come to end it.
    // This also needs the callbacks to run after this call returns, as a busy state set behind
    // them would stay.
    if (started) setBusy(true);
}

void TaxPreparation::reloadAssets() {
    if (!state_->maySave()) return;
    const QPointer<TaxPreparation> self(this);
    const bool started = context_.runner->run(
        this,
        [self, held = state_->books().entries(), heldMark = state_->booksMark()](Ledger& ledger) -> std::function<void()> {
            // Entries, assets and vehicles are read in the same action and handed over together,
            // so the figures are not worked out from new assets with the vehicles held before.
            auto read = std::make_shared<StoredPreparation>();
            std::tie(read->entries, read->mark) = preparationEntries(ledger, held, heldMark);
            read->assets = ledger.readAssets();
            read->vehicles = VehicleLedger(ledger).readVehicles();
            return [self, read] {
                if (!self) return;
                self->state_->takeBooks(std::move(read->assets), std::move(read->vehicles), std::move(read->entries),
                                        std::move(read->mark));
                // The confirmation was given for figures from the books held before, so it is
                // withdrawn and must be given again.
                self->state_->setReviewed(false);
                // Set on the state directly: the page's own setBusy(false) would emit settled at
                // once, before the figures of the new books are there.
                self->state_->setBusy(false);
                self->rebuild();
                // Settled once the figures of the new books are worked out too.
                if (!self->loading()) emit self->settled();
            };
        },
        "Não foi possível atualizar os bens cadastrados.",
        [self](const std::string& message) {
            if (self) self->refused(message);
        },
        false);
    if (started) setBusy(true);
}

void TaxPreparation::output(PreparationOutput kind, bool print) {
    // A refusal is silent and leaves the page idle. openMirror() relies on this to tell whether
    // any output began.
    if (!state_->mayOutput(kind)) return;
    const int year = state_->year();
    const TaxRegime regime = state_->regime();
    const std::string name = preparationFileName(kind, regime, year);
    // Each case makes a function that carries its own data, taken on the UI thread. It can then
    // run later and elsewhere without reading the state, and shows what was on the screen at the
    // click.
    std::function<QByteArray()> build;
    switch (kind) {
    case PreparationOutput::officialForm:
        build = [asset = officialFormAsset(regime, year)] { return readReportAsset(asset); };
        break;
    case PreparationOutput::whiteMirror:
        build = [mirror = state_->whiteMirror()] { return whiteMirrorPdf(mirror); };
        break;
    case PreparationOutput::blueMirror:
        build = [mirror = state_->blueMirror()] { return blueMirrorPdf(mirror); };
        break;
    case PreparationOutput::worksheet: {
        const std::shared_ptr<const DeclarationSummary> held = state_->sharedSummary();
        std::optional<BlueTaxMirror> blue;
        // The worksheet of the blue regime also draws on the blue mirror; for white the optional
        // stays empty and a null pointer is passed.
        if (regime == TaxRegime::blue) blue.emplace(state_->blueMirror());
        const pdf::Document document =
            taxWorksheetDocument(state_->books().business().name, regime,
                                 worksheetRows(*held, regime, state_->typed().blueValues(), blue ? &*blue : nullptr), year);
        // The rows and the document are finished by now, so what is left for the worker is the
        // rendering.
        build = [document] { return renderPdf(document, PdfTheme::standard()); };
        break;
    }
    }
    try {
        // The fonts are registered here, on the UI thread, before the worker uses them.
        PdfTheme::standard();
    } catch (...) {
        notice(reportFailure("tolvek.reports", "loading the PDF fonts", app::tr("Não foi possível abrir ou salvar o PDF.")));
        // Busy has not been set yet, so there is nothing to undo on this way out.
        return;
    }
    // Set before the work starts, unlike in savePreparation(), because both branches below need
    // it. Every way out from here must therefore end in setBusy(false).
    setBusy(true);
    // The official form is an asset chosen by regime and year and holds no typed values, so it
    // needs no saving; without a store there is nowhere to save to.
    if (kind == PreparationOutput::officialForm || !state_->books().hasStore()) {
        produce(build, name, print);
        return;
    }
    // The preparation is saved before any mirror or worksheet leaves the screen.
    const PreparationValues values = state_->values();
    const bool hasAssets = state_->books().hasAssets();
    const QPointer<TaxPreparation> self(this);
    const bool started = context_.runner->run(
        this,
        [self, year, regime, values, hasAssets, build, name, print](Ledger& ledger) -> std::function<void()> {
            // Write first, build afterwards: if the write fails, refused() ends the action and no
            // PDF is made. The record is read again just before, so writePreparation() starts from
            // what is stored now.
            ledger.saveFiscalYear(year, writePreparation(ledger.readFiscalYear(year), regime, values, hasAssets));
            return [self, year, regime, values, build, name, print] {
                if (!self) return;
                self->state_->saved(year, regime, values);
                // The page stays busy across the change from saving to building; deliver() or the
                // failure path of produce() frees it.
                self->produce(build, name, print);
            };
        },
        "Não foi possível abrir ou salvar o PDF.",
        [self](const std::string& message) {
            if (self) self->refused(message);
        },
        false);
    // Here busy is already on, so a runner that does not take the action must be answered by
    // switching it off. That also emits settled for whoever waits.
    if (!started) setBusy(false);
}

void TaxPreparation::produce(std::function<QByteArray()> build, const std::string& name, bool print) {
    const QPointer<TaxPreparation> self(this);
    // Both outcomes end the busy state: a finished PDF through deliver(), a failure here after its
    // notice. If the page is gone, neither does anything.
    buildPdfOffUiThread(
        self, std::move(build),
        [self, name, print](QByteArray bytes) {
            if (self) self->deliver(bytes, name, print);
        },
        [self](std::exception_ptr failure) {
            if (!self) return;
            self->notice(failureText(failure, "Não foi possível abrir ou salvar o PDF."));
            self->setBusy(false);
        });
}

void TaxPreparation::deliver(const QByteArray& bytes, const std::string& name, bool print) {
    // Exceptions from printing or saving stop here and become a notice, so a failed output does
    // not leave the page busy.
    try {
        if (print)
            printReportPdf(bytes, name, this, printServicesOf(context_));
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
    // Comes first because the rest asks the state whether its figures are current, and shows
    // either them or a loading bar.
    startDerived();
    // The fields are made again only for another set of them: a load, new
    // figures or a filled-in balance only change what they show.
    inputs_->follow();
    refreshDerived();
}

void TaxPreparation::refreshDerived() {
    // These point to widgets in the tail that is about to be cleared. Emptied first, they make
    // showTail() return instead of using controls that are gone.
    whiteResult_ = nullptr;
    reviewedCheck_ = nullptr;
    worksheetSave_ = worksheetPrint_ = nullptr;
    clear(head_);
    clear(tail_);
    // Both holders are already empty here, so no amounts of an earlier period stay visible beside
    // the loading bar. The input fields are not part of this and remain.
    if (!state_->figuresCurrent()) {
        // Until the figures of these books and this period are worked out.
        head_->layout()->addWidget(loadingBar());
        orderTabs();
        return;
    }
    fillHead(addBlock(head_->layout()));
    // The fields get the figures between head and tail without being made again, so the field
    // being typed in survives.
    inputs_->showFigures();
    fillTail(addBlock(tail_->layout()));
    orderTabs();
}

void TaxPreparation::orderTabs() {
    // The head and the tail are made again on every change, after the
    // fields: left alone, Tab would jump from the fields to the top.
    std::vector<QWidget*> chain;
    for (QWidget* part : {head_, static_cast<QWidget*>(inputs_), tail_})
        for (QWidget* widget : part->findChildren<QWidget*>())
            if (widget->focusPolicy() & Qt::TabFocus) chain.push_back(widget);
    // Links neighbours in pairs: a, b, c gives a to b and b to c. Starting at 1 also covers a
    // chain of none or one, where no call is made.
    for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

QPushButton* TaxPreparation::button(const std::string& label, const char* name, bool enabled,
                                    std::function<void()> action) {
    auto* b = new QPushButton(qs(label));
    b->setObjectName(name);
    b->setEnabled(enabled);
    // The action is queued, not run inside the click: it may rebuild the head and delete this very
    // button while its signal is still being delivered. The other controls of the head and tail
    // queue their work for the same reason.
    connect(b, &QPushButton::clicked, this,
            [this, action] { QMetaObject::invokeMethod(this, action, Qt::QueuedConnection); });
    return b;
}

// Needs current figures, which refreshDerived() has checked before calling it; the asset block
// below reads them without a test.
void TaxPreparation::fillHead(QVBoxLayout* column) {
    const bool idle = state_->idle();
    if (state_->reading()) column->addWidget(loadingBar());
    if (state_->books().hasStore())
        column->addWidget(button(app::tr("Atualizar bens cadastrados"), "preparation-reload-assets", idle,
                                 [this] { reloadAssets(); }),
                          0, Qt::AlignLeft);
    if (state_->books().hasAssets()) {
        const AssetInventoryReport& report = state_->figures().view->assetReport();
        auto* use = new QCheckBox(qs(app::tr("Usar depreciação calculada dos bens")));
        use->setObjectName("preparation-asset-auto");
        // Set before the signal is connected, so showing the stored choice does not count as a
        // change by the user and start a rebuild.
        use->setChecked(state_->typed().assetAuto());
        use->setEnabled(idle);
        connect(use, &QCheckBox::toggled, this, [this](bool on) {
            QMetaObject::invokeMethod(this, [this, on] {
                state_->setAssetAuto(on);
                rebuild();
            }, Qt::QueuedConnection);
        });
        column->addWidget(use);
        column->addWidget(text(app::tr("Cadastro em Menu → Bens e depreciação. Total profissional calculado: {0}. "
                                       "Desative para manter um total anual informado manualmente.",
                                       {yen(state_->figures().view->businessDepreciation())})));
        // An incomplete report brings its problem list onto the page; with a complete one neither
        // the title nor the list is added.
        if (!report.complete()) {
            auto* title = text(app::tr("Bens para revisar antes do fechamento"));
            QFont bold = title->font();
            bold.setBold(true);
            title->setFont(bold);
            column->addWidget(title);
            // Painted rows: a book may hold hundreds of assets to review, and
            // a label of them all is laid out again at every width tried.
            auto* problems = new EntryLinesView(lists().assetProblems, false);
            problems->setObjectName("preparation-asset-problem");
            column->addWidget(problems);
        }
    }
    if (state_->books().hasStore())
        column->addWidget(button(app::tr("Salvar preparação do ano"), "preparation-save", idle,
                                 [this] { savePreparation(); }),
                          0, Qt::AlignLeft);
    column->addWidget(text(app::tr("Confira o ano, o regime e as informações antes de gerar os formulários.")));
    fillPeriod(column);
    fillForms(column);
    fillLines(column);
}

void TaxPreparation::fillPeriod(QVBoxLayout* column) {
    const bool busy = state_->busy();
    column->addWidget(text(app::tr("Ano da declaração")));
    auto* years = new QComboBox;
    years->setObjectName("preparation-year");
    for (int y : state_->yearsOffered()) years->addItem(QString::number(y), y);
    // A year that is not among those offered gives -1, which leaves the box without a selection.
    years->setCurrentIndex(years->findData(state_->year()));
    years->setEnabled(!busy);
    // activated comes from the user's choice and not from setCurrentIndex(), so filling the box
    // does not start a change of period. The year is read out now, as the box may be gone when the
    // queued call runs.
    connect(years, &QComboBox::activated, this, [this, years](int index) {
        const int chosen = years->itemData(index).toInt();
        QMetaObject::invokeMethod(this, [this, chosen] { pickPeriod(chosen, state_->regime()); },
                                  Qt::QueuedConnection);
    });
    column->addWidget(years, 0, Qt::AlignLeft);

    column->addWidget(text(app::tr("Tipo de formulário · regime confirmado")));
    auto* regimes = new QComboBox;
    regimes->setObjectName("preparation-regime");
    // The order of this list has to match the values of TaxRegime: the index is set from the enum
    // below and cast back to it when the user chooses.
    for (TaxRegime r : {TaxRegime::white, TaxRegime::blue})
        regimes->addItem(qs(std::string(regimeLabel(r)) + " · " + std::string(regimeFormName(r))),
                         static_cast<int>(r));
    regimes->setCurrentIndex(static_cast<int>(state_->regime()));
    regimes->setEnabled(!busy);
    connect(regimes, &QComboBox::activated, this, [this](int index) {
        QMetaObject::invokeMethod(this, [this, index] { pickPeriod(state_->year(), static_cast<TaxRegime>(index)); },
                                  Qt::QueuedConnection);
    });
    column->addWidget(regimes);

    if (state_->books().hasStore())
        column->addWidget(button(app::tr("Dados fiscais do ano"), "preparation-fiscal-data", !busy,
                                 [this] { openFiscalDetails(); }),
                          0, Qt::AlignLeft);
}

void TaxPreparation::fillForms(QVBoxLayout* column) {
    const bool busy = state_->busy();
    const int year = state_->year();
    const std::string formName(regimeFormName(state_->regime()));
    column->addWidget(preparationHeading(app::tr("Modelo geral · {0}", {formName})));
    // The filled-in mirror is offered from 2023 on; for 2022 and earlier the button is left out.
    if (year > 2022) {
        const bool blue = state_->regime() == TaxRegime::blue;
        auto* open = button(app::tr("Abrir espelho preenchido"), "preparation-open-mirror",
                            blue ? state_->idle() : !busy, [this] { openMirror(); });
        open->setDefault(true);
        column->addWidget(open, 0, Qt::AlignLeft);
    }
    column->addWidget(text(app::tr("A folha de conferência ajuda a transcrever os valores. Complete todas as páginas do "
                                   "formulário oficial ou use o portal da Receita.")));
    // A blank official form is offered for 2025 alone; 2024 or 2026 show the advice to ask the tax
    // office instead.
    if (year == 2025) {
        auto* row = new QHBoxLayout;
        row->addWidget(button(app::tr("Salvar modelo oficial em branco"), "preparation-blank-save", !busy,
                              [this] { output(PreparationOutput::officialForm, false); }));
        row->addWidget(button(app::tr("Imprimir modelo em branco"), "preparation-blank-print", !busy,
                              [this] { output(PreparationOutput::officialForm, true); }));
        row->addStretch();
        column->addLayout(row);
    } else {
        column->addWidget(text(app::tr("Consulte se a Receita já publicou ou confirmou o modelo deste ano."),
                               "preparation-no-official-form"));
    }
    // The label goes in untranslated, because link() translates it itself while filling in the
    // address.
    column->addWidget(link("Modelos e guias por ano: {0}", taxAgencyUrl(formsGuidePath)));
}

void TaxPreparation::openMirror() {
    if (state_->busy()) return;
    // The preview passes done to learn when an output is over, so each path has to call it: at
    // once if the page is gone or nothing started, otherwise after the page is free. A print
    // without a store goes through produce() and deliver(), whose setBusy(false) emits settled and
    // so leads to done.
    auto onOutput = [self = QPointer<TaxPreparation>(this)](bool print, std::function<void()> done) {
        if (!self) return done();
        self->output(self->state_->regime() == TaxRegime::blue ? PreparationOutput::blueMirror
                                                               : PreparationOutput::whiteMirror,
                     print);
        if (!self->state_->busy()) return done(); // refused, or already over
        // Over when the screen is free again.
        auto ended = std::make_shared<QMetaObject::Connection>();
        *ended = connect(self, &TaxPreparation::settled, self, [self, ended, done] {
            // settled is also emitted when loading ends, which can happen while the output still
            // runs; such a signal is passed over and the connection kept.
            if (self->state_->busy()) return;
            disconnect(*ended);
            done();
        });
    };
    if (state_->regime() == TaxRegime::blue)
        showBlueTaxMirrorPreview(this, state_->blueMirror(), onOutput);
    else
        showWhiteTaxMirrorPreview(this, state_->whiteMirror(), onOutput);
}

void TaxPreparation::fillLines(QVBoxLayout* column) {
    // Shared by the lines' clicks: a line may stand for thousands of entries.
    const std::shared_ptr<const DeclarationSummary> shown = state_->sharedSummary();
    const DeclarationSummary& current = *shown;
    column->addWidget(preparationHeading(app::tr("Lançamentos por rubrica")));
    for (DeclarationLine line : declarationLines()) {
        // Lines that do not stand for entries get no row, as there would be nothing to open on a
        // click.
        if (!isEntryLine(line)) continue;
        const DeclarationLineInfo& info = lineInfo(line);
        auto* row = new QPushButton;
        row->setObjectName("preparation-line");
        row->setFlat(true);
        // Its labels, not a text of its own: no style sheet to align one.
        auto* layout = new QHBoxLayout(row);
        // In Japanese the title is one line; in other languages the Japanese name follows on a
        // second line, which is why the row is at least 48 high there instead of 32.
        std::string title = AppLanguage::pick(app::tr(info.portuguese), info.japanese);
        if (!AppLanguage::isJapanese()) title.append("\n").append(info.japanese);
        layout->addWidget(new QLabel(qs(title)), 1);
        // A line without a value is shown as 0 yen, the same as a line whose entries add up to
        // zero.
        layout->addWidget(new QLabel(qs(yen(current.value(line).value_or(0)))));
        row->setMinimumHeight(AppLanguage::isJapanese() ? 32 : 48);
        // The click holds the summary itself, so its entries are still there even if newer figures
        // replace them before the queued call runs.
        connect(row, &QPushButton::clicked, this, [this, line, shown] {
            QMetaObject::invokeMethod(this, [this, line, shown] {
                // Lasting and empty, so that a line without entries can be passed by reference
                // just like one that has them.
                static const EntryRefs none;
                const auto found = shown->lineEntries().find(line);
                explainSource(line, found == shown->lineEntries().end() ? none : found->second);
            }, Qt::QueuedConnection);
        });
        column->addWidget(row);
    }
    if (!current.unclassified().empty()) {
        column->addWidget(preparationHeading(
            app::tr("Lançamentos para revisar ({0})", {std::to_string(current.unclassified().size())})));
        column->addWidget(text(app::tr("Revise a classificação no Histórico. Confira com o zeimusho se o lançamento "
                                       "pertence a outro modelo.")));
        auto* list = new EntryLinesView(lists().unclassified, false);
        list->setObjectName("preparation-unclassified");
        column->addWidget(list);
    }
    column->addWidget(preparationHeading(app::tr("Ajustes a confirmar")));
    column->addWidget(text(app::tr(
        "Informe o valor revisado. Use 0 somente se confirmou que não se aplica. Campos em branco continuam pendentes. "
        "Use Salvar preparação do ano antes de sair ou trocar o ano ou regime. Ao salvar ou imprimir o espelho, a "
        "preparação também é salva neste aparelho.")));
    column->addWidget(text(app::tr("O estoque e as retiradas para uso particular das fichas são somados automaticamente. Informe somente "
                "outros estoques e outras mercadorias retiradas para uso próprio nos campos manuais, sem repetir as fichas.")));
}

// Makes the controls without their changing contents; the showTail() at its end fills them in. The
// same call later updates them in place, so both ways show the same thing.
void TaxPreparation::fillTail(QVBoxLayout* column) {
    whiteResult_ = text({}, "preparation-white-result");
    column->addWidget(whiteResult_);
    auto* check = new QCheckBox(qs(app::tr("Conferi os valores desta folha de apoio")));
    check->setObjectName("preparation-reviewed");
    connect(check, &QCheckBox::toggled, this, [this](bool on) {
        QMetaObject::invokeMethod(this, [this, on] {
            state_->setReviewed(on);
            // The call is queued, and by the time it runs the figures may be out of date and the
            // tail cleared. The confirmation is stored either way.
            if (state_->figuresCurrent()) showTail();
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
        QMetaObject::invokeMethod(this, [this] { output(PreparationOutput::worksheet, false); }, Qt::QueuedConnection);
    });
    connect(print, &QPushButton::clicked, this, [this] {
        QMetaObject::invokeMethod(this, [this] { output(PreparationOutput::worksheet, true); }, Qt::QueuedConnection);
    });
    row->addWidget(save);
    row->addWidget(print);
    row->addStretch();
    column->addLayout(row);
    column->addWidget(preparationHeading(app::tr("O que levar")));
    column->addWidget(text(app::tr("Declaração oficial 確定申告書, {0} completo, identificação e anexos aplicáveis. Leve "
                                   "os livros e os comprovantes solicitados pelo atendimento. A folha de conferência "
                                   "pode ajudar a explicar os valores.",
                                   {std::string(regimeFormName(state_->regime()))})));
    const std::string bring = taxAgencyUrl(whatToBringPath);
    auto* bringLink = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(qs(bring)));
    bringLink->setOpenExternalLinks(true);
    column->addWidget(bringLink);
    showTail();
}

// What the tail shows of the typed values, set on the controls in place.
void TaxPreparation::showTail() {
    // The four controls exist only between fillTail() and the next refreshDerived(); outside that
    // time there is nothing to set.
    if (!whiteResult_ || !reviewedCheck_ || !worksheetSave_ || !worksheetPrint_) return;
    const std::optional<std::int64_t> result = state_->whiteResult();
    // No result hides the line, while a result of 0 is shown as an amount. The old text may stay
    // in the hidden label, since it is replaced before the label is shown again.
    if (result) whiteResult_->setText(qs(app::tr("Resultado do demonstrativo após os ajustes") + "  " + yen(*result)));
    whiteResult_->setVisible(result.has_value());
    {
        // Without the blocker setChecked() would emit toggled, and the screen's own update would
        // come back as a choice by the user, with another queued showTail().
        const QSignalBlocker quiet(reviewedCheck_);
        reviewedCheck_->setChecked(state_->reviewed());
    }
    reviewedCheck_->setEnabled(state_->mayReview());
    // Asked once for both buttons, so saving and printing the worksheet are open or closed
    // together.
    const bool worksheet = state_->mayWorksheet();
    worksheetSave_->setEnabled(worksheet);
    worksheetPrint_->setEnabled(worksheet);
}

void TaxPreparation::explainSource(DeclarationLine line, const EntryRefs& entries) {
    const DeclarationLineInfo& info = lineInfo(line);
    // The content is built with references to the caller's data, so the entries must last for this
    // call; the click that leads here holds their summary. The texts for the list are copied out
    // of the entries.
    showAppDialog(this, [&](QDialog& dialog) {
        QWidget* body = nullptr;
        if (entries.empty()) {
            body = text(app::tr("Nenhum lançamento nesta rubrica."));
        } else {
            std::vector<EntryLine> lines;
            lines.reserve(entries.size());
            for (const Entry& entry : entries)
                lines.push_back({qs(entry.description), qs(reportDate(entry.date)), qs(yen(entry.amount))});
            // Scrolls within the dialog, unlike the lists in the page, which are part of the
            // scrolling page itself.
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
    // The fiscal data is kept in the store, so there is nothing to open without one. The button is
    // already left out or disabled in these cases; the test covers a queued click that arrives
    // after work began.
    if (state_->busy() || !state_->books().hasStore()) return;
    // Taken before the dialog opens, so the details start from the revenue and income the page had
    // at the click.
    const auto [revenue, income] = state_->fiscalFigures();
    const int year = state_->year();
    // Revenue and income are captured with initialisers because names from a structured binding
    // cannot be captured plainly before C++20.
    showFullWindowDialog(this, [this, year, revenue = revenue, income = income](QDialog& dialog) -> QWidget* {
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
