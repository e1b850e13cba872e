/*
 * Shows one year's tax declaration as a dark page inside a dialog, and carries edits, the pending
 * list, the review and backups between the editor callbacks and the DeclarationState that holds
 * the draft. The state sends slow work through the offThread function given to it here, and the
 * answers come back as steps on the page's thread. rebuild() throws the body away and builds a new
 * one from the state. The page can be gone when a modal editor or a queued step returns, so code
 * after them tests a QPointer. close() stores the result that openDeclarationPage() collects when
 * the dialog finishes.
 */
#include "app/declaration/ui/etax_declaration_page.h"

#include <atomic>
#include <memory>

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/declaration/declaration_books.h"
#include "app/declaration/declaration_drafts.h"
#include "app/declaration/declaration_page_rules.h"
#include "app/declaration/deduction_saving.h"
#include "app/declaration/etax_gaps.h"
#include "app/declaration/etax_issue_texts.h"
#include "app/declaration/etax_ledger_adapter.h"
#include "app/declaration/etax_pending.h"
#include "app/declaration/etax_readiness.h"
#include "app/declaration/ui/etax_guide.h"
#include "app/declaration/ui/etax_review.h"
#include "app/declaration/ui/fiscal_password_dialog.h"
#include "app/declaration/ui/fiscal_protection.h"
#include "app/declaration/ui/pending_dialog.h"
#include "app/declaration/ui/portable_backup_view.h"
#include "app/declaration/ui/wrapping_button.h"
#include "app/declaration/portable_fiscal_backup.h"
#include "app/shell/ui/document_save_native.h"
#include "app/store/fiscal_envelope.h"
#include "app/i18n/app_language.h"
#include "app/i18n/formats.h"
#include "app/i18n/refusal.h"
#include "app/shell/failure.h"
#include "app/shell/name_suggestions.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/program_icons.h"
#include "app/shell/ui/qt_text.h"
#include "app/store/ui/latest_work.h"
#include "app/store/ui/let_go.h"
#include "core/errors.h"

namespace app {

namespace {

constexpr const char* kCategory = "tolvek.declaration";

// An exception_ptr does not tell its type, so the failure is thrown again and sorted by the catch
// clauses. A null pointer counts as no refusal.
bool refusedBy(const std::exception_ptr& failure) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const Refusal&) {
        return true;
    } catch (...) {
        // Not a refusal: whoever holds the failure reports it.
        return false;
    }
    return false;
}

// Widths below this, in pixels, get one column of figures and smaller amounts; 650 itself still
// counts as wide.
constexpr int kNarrow = 650;

// The language is chosen at the moment of the call and the widget keeps the string it got, which
// is why a change of language needs a rebuild().
QString pick(std::string_view portuguese, std::string_view japanese) {
    return qs(DeclarationState::t(portuguese, japanese));
}

QLabel* text(const QString& value, const QString& style = {}, const QString& name = {}) {
    auto* label = new QLabel(value);
    label->setWordWrap(true);
    if (!style.isEmpty()) label->setStyleSheet(style);
    if (!name.isEmpty()) label->setObjectName(name);
    return label;
}

QFrame* card(const QString& name, const QString& style) {
    auto* frame = new QFrame;
    frame->setObjectName(name);
    // The selector names the frame itself: QLabel is a QFrame too, so a bare QFrame rule would
    // draw the border around the texts inside. The given style must end in a semicolon, since the
    // radius is appended right after it.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { %2 border-radius: 12px; }").arg(name, style));
    return frame;
}

QPushButton* button(const QString& label, const QString& name, bool filled = false) {
    auto* b = new QPushButton(label);
    b->setObjectName(name);
    // Inside a dialog a push button is an auto default by itself, and Enter could then press it.
    b->setAutoDefault(false);
    if (filled) setFilledButton(b);
    return b;
}

// The ink of the page's light top bar: its title and icons.
constexpr QRgb kBarInk = 0xFF424242;

// An icon in the ink of the dark page: its light blue on the dark ground and
// on outlined buttons, the dark blue of the text on a filled button.
QIcon pageIcon(ProgramIcon kind, bool filled = false) {
    return programIcon(kind, filled ? QColor(0x00, 0x35, 0x4A) : QColor(0x8C, 0xCF, 0xF0));
}

// The page's own dark look, whatever the application's theme.
void applyDarkTheme(QWidget* page) {
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, QColor(0x21, 0x21, 0x21));
    palette.setColor(QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
    palette.setColor(QPalette::AlternateBase, QColor(0x18, 0x3F, 0x54));
    palette.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    palette.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
    palette.setColor(QPalette::Button, QColor(0x18, 0x3F, 0x54));
    palette.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
    palette.setColor(QPalette::Highlight, QColor(0x8C, 0xCF, 0xF0));
    palette.setColor(QPalette::HighlightedText, QColor(0x00, 0x35, 0x4A));
    palette.setColor(QPalette::PlaceholderText, QColor(0x9E, 0x9E, 0x9E));
    page->setPalette(palette);
    page->setAutoFillBackground(true);
    QFont font = page->font();
    // The application's own family stays last in the list, as the fallback for a system that has
    // neither of the Japanese fonts.
    font.setFamilies({QStringLiteral("NotoSansJP"), QStringLiteral("Noto Sans CJK JP"), font.family()});
    page->setFont(font);
    // The container rules go by object name, so the names set in the constructor, rebuild() and
    // buildWorkspace() must match these. A new container on the page needs its name added here to
    // be dark.
    page->setStyleSheet(QStringLiteral(
        "QPushButton { border: 1px solid #8CCFF0; border-radius: 12px; padding: 6px 14px; color: #8CCFF0;"
        " background: transparent; }"
        "QPushButton:disabled { color: #777; border-color: #555; }"
        "QPushButton[filled=\"true\"] { background: #8CCFF0; color: #00354A; border: none; }"
        "QToolButton { border: none; padding: 4px; color: #EEEEEE; }"
        // The program's own style paints pages light: the page's parts are dark.
        "QWidget#declaration-page, QWidget#declaration-body, QWidget#declaration-holder,"
        " QWidget#declaration-workspace, QScrollArea#declaration-list { background-color: #212121; color: #EEEEEE; }"
        "QLabel { color: #EEEEEE; background: transparent; }"
        "QWidget#declaration-bar { background-color: #EFEFEF; }"));
}

// The tone of the amount wins over the metric's own colour: a green metric with a negative amount
// is red, with a zero amount pale white, and green for the other tones.
QString metricColor(MetricColor color, AmountTone tone) {
    if (tone == AmountTone::negative) return QStringLiteral("#FF8585");
    if (tone == AmountTone::zero) return QStringLiteral("rgba(255,255,255,0.55)");
    switch (color) {
    case MetricColor::green: return QStringLiteral("#00BA57");
    case MetricColor::amber: return QStringLiteral("#FFBF00");
    case MetricColor::white: break;
    }
    return QStringLiteral("#FFFFFF");
}

// What a refused row says: a refusal's own text, else the check's message
// (in Japanese the page's fixed sentence, the check's text being Portuguese).
std::string rowRefusalText(const core::Error& refused) {
    // The refusal is tested first because its message is shown as it stands, while the format
    // check's message is used for Portuguese alone. Other errors get a fixed sentence in either
    // language.
    if (const auto* refusal = dynamic_cast<const Refusal*>(&refused)) return refusal->message();
    if (const auto* format = dynamic_cast<const core::FormatException*>(&refused))
        return DeclarationState::t(format->message(), "入力内容を確認してください。この項目は保存されていません。");
    return DeclarationState::t("Confira os valores do item: ele não foi salvo.", "入力内容を確認してください。この項目は保存されていません。");
}

} // namespace

// The page's widgets and bookkeeping. The bar's buttons last as long as the page; body, list,
// information and progress belong to the current body, and rebuild() clears the last three before
// it builds the next, so they must be tested for null before use.
struct EtaxDeclarationPage::Parts {
    // One shared object for the page's life: rebuild() loads it anew in place, and the row editor
    // gets the same pointer, so both look at the same names.
    std::shared_ptr<NameSuggestions> names = std::make_shared<NameSuggestions>();
    QVBoxLayout* root = nullptr;
    QToolButton* protection = nullptr;
    QToolButton* lock = nullptr;
    QToolButton* refresh = nullptr;
    QWidget* body = nullptr;
    QScrollArea* list = nullptr;
    QWidget* information = nullptr;
    QLabel* progress = nullptr;
    QTimer progressTimer;
    // Jobs started and not yet answered. It is a plain int because it is changed on the page's
    // thread alone, when a job starts and when its answer arrives.
    int pendingJobs = 0;
    bool narrow = false;
    // The last known scroll offset. It outlives the list, so a loading body between two ready ones
    // does not lose the place.
    int scroll = 0;
    // The information card stays as the user left it across rebuilds; a new
    // counter (showInformation) opens it anew.
    bool informationOpen = false;
    // The counter the card was last built with; -1 makes the first build count as a new one.
    int informationCounterShown = -1;
    // Shared with the running job, which may still read the flag after the page has been
    // destroyed; a plain member would be gone by then.
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    // Passed to the review's worker and read by the progress timer, hence atomic, and shared for
    // the same reason as the cancel flag.
    std::shared_ptr<std::atomic<int>> engineRuns = std::make_shared<std::atomic<int>>(0);
    AppLanguage::ListenerId language = 0;
    ReviewOutput output;
};

// The order matters: the state needs the offThread function, the bar's slots and the first
// rebuild() need the state, and rebuild() looks up the bar's widgets by name. The load comes last,
// from the event loop.
EtaxDeclarationPage::EtaxDeclarationPage(QDialog& dialog, Ledger ledger, int year, std::shared_ptr<FiscalServices> fiscal,
                                         DeclarationEditors editors, bool salaried, QWidget* parent,
                                         ReviewOutput output, std::shared_ptr<DeclarationBooksSource> books)
    : QWidget(parent), dialog_(dialog), editors_(std::move(editors)), parts_(std::make_unique<Parts>()) {
    setObjectName("declaration-page");
    // An output without a save function is taken as not given, and the standard one replaces it
    // whole.
    parts_->output = output.save ? std::move(output) : ReviewOutput::standard();
    applyDarkTheme(this);
    auto offThread = [this](DeclarationState::Job job) {
        // A LatestWork of its own for this job, so that a later job does not take the place of one
        // still running. It is a child of the page and is deleted once its answer is in.
        auto* work = new LatestWork(this);
        ++parts_->pendingJobs;
        work->start([job = std::move(job)] { return job(); },
                    [this, work](std::function<void()> step) {
                        // Counted down before the step runs: the step may itself ask for idle() or
                        // start a further job, which counts itself up again.
                        --parts_->pendingJobs;
                        work->deleteLater();
                        step();
                        // Tested after the step. If the step started another job the count is back
                        // at 1 and the signal waits for that job's answer.
                        if (idle()) emit settled();
                    },
                    [this, work](std::exception_ptr failure) {
                        // Jobs answer their failures as steps; this is a fault.
                        --parts_->pendingJobs;
                        // The state gets no step on this path; the fault goes to the failure
                        // report alone.
                        work->deleteLater();
                        reportFailure(kCategory, "a declaration page job", failure);
                    });
    };
    state_ = std::make_unique<DeclarationState>(std::move(ledger), year, std::move(fiscal), std::move(offThread),
                                                static_cast<DeclarationScreen&>(*this), salaried, std::move(books));

    parts_->root = new QVBoxLayout(this);
    parts_->root->setContentsMargins(0, 0, 0, 0);
    // The bar is painted in its own light colour: behind it the window's,
    // dark under a dark system palette, would hide its grey ink.
    auto* barHolder = new QWidget(this);
    barHolder->setObjectName("declaration-bar");
    // Makes the plain widget paint the background that the style sheet gives to its name.
    barHolder->setAttribute(Qt::WA_StyledBackground, true);
    auto* bar = new QHBoxLayout(barHolder);
    bar->setContentsMargins(12, 8, 12, 8);
    auto* back = new QToolButton;
    back->setObjectName("declaration-back");
    const QColor barInk = QColor::fromRgba(kBarInk);
    back->setIcon(programIcon(ProgramIcon::back, barInk));
    // No history request: whoever opened the page gets an empty result.
    connect(back, &QToolButton::clicked, this, [this] { close(std::nullopt); });
    bar->addWidget(back);
    auto* title = new QLabel;
    title->setObjectName("declaration-title");
    // The bar keeps the program's light look: the title takes the ink of
    // the bar's icons, not the dark page's pale text.
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold; color: %1;").arg(barInk.name()));
    bar->addWidget(title, 1);
    auto tool = [&](const char* name, const QIcon& icon) {
        auto* b = new QToolButton;
        b->setObjectName(name);
        b->setIcon(icon);
        bar->addWidget(b);
        return b;
    };
    // The system theme's icon is used where it exists, and the program's own drawing is the
    // fallback.
    parts_->protection = tool("declaration-protection", QIcon::fromTheme("security-high", programIcon(ProgramIcon::settings, barInk)));
    parts_->lock = tool("declaration-lock", QIcon::fromTheme("system-lock-screen", programIcon(ProgramIcon::close, barInk)));
    parts_->refresh = tool("declaration-refresh", programIcon(ProgramIcon::restore, barInk));
    connect(parts_->protection, &QToolButton::clicked, this, [this] {
        if (state_->busy()) return;
        // Taken before the dialog opens, because the dialog may change the vault;
        // protectionChanged() gets the old state to set against the new one.
        const FiscalVault::State before = state_->fiscal().vault.state();
        configureFiscalProtection(
            this, state_->access(),
            [this](std::string password, std::function<void(bool)> answer) {
                state_->checkCurrentPassword(std::move(password), std::move(answer));
            },
            [this, before] { state_->protectionChanged(before); });
    });
    connect(parts_->lock, &QToolButton::clicked, this, [this] {
        if (!state_->busy()) state_->lock();
    });
    connect(parts_->refresh, &QToolButton::clicked, this, [this] { state_->refreshFromBooks(); });
    parts_->root->addWidget(barHolder);

    parts_->progressTimer.setInterval(100);
    // The worker counts in an atomic and this timer reads it ten times a second, so the worker
    // never touches a label. The label exists in the loading body alone, and nothing is written
    // while the count is 0. A count of 7 shows as (7/29).
    connect(&parts_->progressTimer, &QTimer::timeout, this, [this] {
        if (parts_->progress && parts_->engineRuns->load() > 0)
            parts_->progress->setText(pick("Preparando os formulários… ({0}/29)", "帳票を準備しています…（{0}/29）")
                                          .replace("{0}", QString::number(parts_->engineRuns->load())));
    });

    // The listener is called from outside the page, so the rebuild is queued on the application
    // and tests the pointer when it runs: the page may be destroyed between the change of language
    // and that moment.
    QPointer<EtaxDeclarationPage> self(this);
    parts_->language = AppLanguage::addListener([self] {
        QMetaObject::invokeMethod(
            qApp, [self] { if (self) self->rebuild(); }, Qt::QueuedConnection);
    });
    rebuild();
    // Started from the event loop, when the constructor has returned and the first body is in
    // place.
    QTimer::singleShot(0, this, [this] { state_->load(); });
}

EtaxDeclarationPage::~EtaxDeclarationPage() {
    // Removed first, so that no change of language reaches a page that is being taken down.
    AppLanguage::removeListener(parts_->language);
    // Tells a review still being prepared to stop. The job holds its own reference to the flag, so
    // the store is seen even after the page is gone.
    parts_->cancel->store(true);
    // The projection holds the year's books: freed on a worker, so that
    // closing the page never waits for it.
    letGoOnWorker(state_->takeProjection());
    state_.reset();
}

std::shared_ptr<NameSuggestions> EtaxDeclarationPage::nameSuggestions() const { return parts_->names; }

// Both parts are needed: a job may be on its way without the state being busy, and the state may
// be busy between two jobs.
bool EtaxDeclarationPage::idle() const {
    return parts_->pendingJobs == 0 && !state_->busy();
}

void EtaxDeclarationPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool narrow = event->size().width() < kNarrow;
    // Rebuilds when the width crosses the limit, not at every resize: from 700 to 640 it does,
    // from 640 to 600 it does not. The state is tested because a resize may come before the
    // constructor has made it, and the other bodies have no layout that depends on the width.
    if (narrow != parts_->narrow && state_ && state_->body() == PageBody::ready) rebuild();
}

// Refreshes the bar in place and replaces the body below it with one made for the state's present
// stage. Everything shown is read from the state again, so a change to the draft needs no other
// update of the widgets.
void EtaxDeclarationPage::rebuild() {
    if (!state_) return;
    const DeclarationState& s = *state_;
    // The name fields of the page's dialogs offer the names the draft holds.
    parts_->names->load(s.draft());
    findChild<QLabel*>("declaration-title")->setText(pick("Declaração de Imposto", "確定申告"));
    parts_->protection->setToolTip(pick("Proteção adicional por senha", "追加のパスワード保護"));
    parts_->lock->setToolTip(pick("Bloquear rascunho", "下書きをロック"));
    parts_->refresh->setToolTip(pick("Atualizar da contabilidade", "帳簿から更新"));
    findChild<QToolButton*>("declaration-back")->setToolTip(pick("Voltar", "戻る"));
    // Without a projection there is no opened declaration to protect, so the button is hidden; the
    // lock is offered only while the vault has an extra password.
    parts_->protection->setVisible(s.projection() != nullptr);
    parts_->protection->setEnabled(!s.busy());
    parts_->lock->setVisible(s.fiscal().vault.extraPasswordOn());
    parts_->lock->setEnabled(!s.busy());
    parts_->refresh->setEnabled(!s.busy());

    // Read before the old list is let go. While loading there is no list and the earlier offset
    // stays as it is.
    if (parts_->list) parts_->scroll = parts_->list->verticalScrollBar()->value();
    if (parts_->body) {
        // Hidden at once, so that the old and the new body never show together, but deleted later:
        // the rebuild may come from a click on a button inside this very body.
        parts_->body->hide();
        parts_->body->deleteLater();
    }
    // Cleared along with the old body. The timer's slot and revealInformation() test these
    // pointers and would otherwise reach widgets about to be deleted.
    parts_->list = nullptr;
    parts_->information = nullptr;
    parts_->progress = nullptr;
    parts_->progressTimer.stop();

    auto* body = new QWidget;
    body->setObjectName("declaration-body");
    auto* column = new QVBoxLayout(body);
    switch (s.body()) {
    case PageBody::loading: {
        column->addStretch();
        auto* bar = new QProgressBar;
        bar->setObjectName("declaration-progress");
        // An empty range makes the bar run without end instead of showing a share of the work.
        bar->setRange(0, 0);
        bar->setMaximumWidth(320);
        column->addWidget(bar, 0, Qt::AlignHCenter);
        // Starts empty; the timer fills it once the counter is above 0.
        parts_->progress = text({}, {}, "declaration-progress-text");
        parts_->progress->setAlignment(Qt::AlignHCenter);
        column->addWidget(parts_->progress, 0, Qt::AlignHCenter);
        column->addStretch();
        parts_->progressTimer.start();
        break;
    }
    case PageBody::unavailable: {
        column->addStretch();
        // The state's error text says why the draft did not open; without one the draft is simply
        // called locked.
        auto* message = text(s.errorText() ? qs(*s.errorText()) : pick("Rascunho bloqueado", "下書きはロックされています"),
                             {}, "declaration-unavailable");
        message->setAlignment(Qt::AlignHCenter);
        column->addWidget(message);
        QPushButton* open = button(pick("Abrir / desbloquear rascunho", "下書きを開く・ロック解除"), "declaration-open", true);
        connect(open, &QPushButton::clicked, this, [this] {
            if (!state_->busy()) state_->load();
        });
        column->addWidget(open, 0, Qt::AlignHCenter);
        column->addStretch();
        break;
    }
    case PageBody::ready: {
        column->setContentsMargins(0, 0, 0, 0);
        parts_->list = new QScrollArea;
        parts_->list->setObjectName("declaration-list");
        parts_->list->setWidgetResizable(true);
        // A bar that is always there keeps the width of the content the same, whether or not the
        // content is taller than the window.
        parts_->list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        parts_->list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        parts_->list->setFrameShape(QFrame::NoFrame);
        auto* holder = new QWidget;
        holder->setObjectName("declaration-holder");
        auto* centre = new QHBoxLayout(holder);
        auto* workspace = new QWidget;
        workspace->setObjectName("declaration-workspace");
        workspace->setMaximumWidth(1160);
        centre->addStretch();
        // The workspace has the stretch and takes the width up to its maximum of 1160 pixels; what
        // a wider window has left goes to the empty stretches on both sides, which keeps it
        // centred.
        centre->addWidget(workspace, 100);
        centre->addStretch();
        buildWorkspace(workspace);
        parts_->list->setWidget(holder);
        column->addWidget(parts_->list);
        // Back where the user was: the place is taken once the laid-out
        // content is tall enough to hold it, unless the user scrolls first.
        const int scroll = parts_->scroll;
        QScrollBar* bar = parts_->list->verticalScrollBar();
        auto waiting = std::make_shared<QMetaObject::Connection>();
        auto moved = std::make_shared<QMetaObject::Connection>();
        *waiting = connect(bar, &QScrollBar::rangeChanged, bar, [bar, scroll, waiting, moved](int, int maximum) {
            // The range grows in steps while the layout settles. For an old offset of 900, a
            // maximum of 400 is passed over and a maximum of 1200 sets the place and ends the
            // waiting.
            if (maximum < scroll) return;
            bar->setValue(scroll);
            disconnect(*waiting);
            disconnect(*moved);
        });
        *moved = connect(bar, &QScrollBar::actionTriggered, bar, [waiting, moved](int) {
            // Wheel, keys and dragging trigger an action, while setValue() does not, so this ends
            // the waiting for the user's own scrolling and not for the program's.
            disconnect(*waiting);
            disconnect(*moved);
        });
        // Covers a range that is already large enough, and the offset 0, which fits the empty
        // range of a list not yet laid out.
        if (bar->maximum() >= scroll) bar->setValue(scroll);
        break;
    }
    }
    parts_->body = body;
    parts_->root->addWidget(body, 1);
    // Sent after the new body is in the layout, so a listener finds the new widgets by name.
    emit rebuilt();
}

// Fills the ready body from top to bottom. It dereferences the projection without a test, so it
// may be called only while the state has one.
void EtaxDeclarationPage::buildWorkspace(QWidget* workspace) {
    const DeclarationState& s = *state_;
    const EtaxLedgerProjection& projection = *s.projection();
    const core::Json& draft = s.draft();
    // Remembers the layout this build chose, which resizeEvent() compares with the new width. A
    // width of 0, before any layout, counts as wide.
    parts_->narrow = width() > 0 && width() < kNarrow;
    auto* column = new QVBoxLayout(workspace);
    column->setSpacing(12);

    // Title block.
    column->addWidget(text(pick("Tolvek — Declaração de Imposto", "Tolvek — 確定申告"),
                           "font-size: 26px; font-weight: bold;", "declaration-heading"));
    column->addWidget(text(qs(yearLine(projection)), "color: #BBBBBB;", "declaration-year-line"));

    // Declarant card with the regime card.
    QFrame* declarant = card("declarant-card", "background: rgba(24,63,84,0.5); border: 1px solid #3C6A80;");
    auto* declarantColumn = new QVBoxLayout(declarant);
    declarantColumn->addWidget(text(pick("Dados do declarante", "申告者の情報"), "font-weight: bold;"));
    declarantColumn->addWidget(text(qs(declarantName(draft)), "font-size: 17px;", "declarant-name"));
    if (const std::string address = declarantAddress(draft); !address.empty())
        declarantColumn->addWidget(text(qs(address), {}, "declarant-address"));
    QPushButton* edit = button(pick("Editar informações fiscais", "申告情報を編集"), "declarant-edit");
    edit->setIcon(pageIcon(ProgramIcon::pencil));
    connect(edit, &QPushButton::clicked, this, [this] { questionnaire(); });
    declarantColumn->addWidget(edit, 0, Qt::AlignLeft);
    if (draftIsSalary(draft)) {
        QPushButton* salary = button(pick("Meu salário (Gensen)", "給与（源泉徴収票）"), "declarant-salary");
        salary->setIcon(pageIcon(ProgramIcon::receipt));
        // With no statement the editor opens for a new one, with one it opens that one at index 0,
        // and with two or more the information card is opened, where the user picks the row.
        connect(salary, &QPushButton::clicked, this, [this] {
            const std::size_t statements = salaryStatements(state_->draft());
            if (statements > 1) return state_->showInformation();
            editDeduction("salary", statements == 1 ? std::optional<std::size_t>(0) : std::nullopt);
        });
        declarantColumn->addWidget(salary, 0, Qt::AlignLeft);
    }
    if (showRegime(draft, projection)) {
        const auto [first, second] = regimeTexts(draft);
        auto* regime = new WrappingButton;
        regime->setObjectName("declaration-regime");
        regime->setAutoDefault(false);
        regime->setLeadingIcon(pageIcon(ProgramIcon::details));
        regime->setWrappedText(qs(first) + "\n" + qs(second));
        connect(regime, &QPushButton::clicked, this, [this] {
            // The editors are optional callbacks: one that was not supplied leaves its button
            // without effect.
            if (editors_.editAoiroRegime) editors_.editAoiroRegime(*this);
        });
        declarantColumn->addWidget(regime);
    }
    column->addWidget(declarant);

    // The year's figures.
    column->addWidget(text(pick("Resumo financeiro do ano", "年間の収支まとめ"), "font-size: 18px; font-weight: bold;"));
    auto* metricsBox = new QWidget;
    metricsBox->setObjectName("declaration-metrics");
    auto* grid = new QGridLayout(metricsBox);
    grid->setContentsMargins(0, 0, 0, 0);
    const std::vector<PageMetric> metrics = declarationMetrics(projection);
    // Gives the cell by division and remainder: at two per row, metric 3 sits in row 1, column 1;
    // at one per row, in row 3, column 0.
    const int perRow = parts_->narrow ? 1 : 2;
    for (std::size_t i = 0; i < metrics.size(); ++i) {
        const PageMetric& metric = metrics[i];
        QFrame* box = card(QStringLiteral("metric-%1").arg(i), "border: 1px solid #4A4A4A;");
        auto* boxColumn = new QVBoxLayout(box);
        boxColumn->addWidget(text(qs(metric.label), "color: #CCCCCC;", QStringLiteral("metric-label-%1").arg(i)));
        // A missing amount is shown as a dash, not as zero yen, so that unknown and nothing stay
        // apart.
        auto* amount = text(metric.amount ? qs(yen(*metric.amount)) : QStringLiteral("—"),
                            QStringLiteral("font-size: %1px; font-weight: bold; color: %2;")
                                .arg(parts_->narrow ? 24 : 28)
                                .arg(metricColor(metric.color, amountTone(metric.amount))),
                            QStringLiteral("metric-amount-%1").arg(i));
        boxColumn->addWidget(amount);
        grid->addWidget(box, static_cast<int>(i) / perRow, static_cast<int>(i) % perRow);
    }
    // Equal stretches keep both columns the same width whatever the length of their amounts.
    if (perRow == 2) {
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
    }
    column->addWidget(metricsBox);

    if (s.errorText()) column->addWidget(text(qs(*s.errorText()), "color: #FFBF00;", "declaration-error"));

    // What still needs attention.
    const std::vector<PendingItem> items = pendingList();
    // Optional items do not raise the warning: of three items with one optional the title says
    // (2), and with optional items alone the card is left out.
    const auto required = std::count_if(items.begin(), items.end(), [](const PendingItem& item) { return !item.optional; });
    if (required > 0) {
        QFrame* attention = card("attention-card", "background: #4A3B00; border: 1px solid #FFBF00;");
        auto* row = new QHBoxLayout(attention);
        row->addWidget(text(QStringLiteral("⚠ ") + pick("Precisa de atenção", "確認が必要です") +
                                QStringLiteral(" (%1)").arg(required),
                            "font-weight: bold; color: #FFE08A;", "attention-title"),
                       1);
        QPushButton* open = button(pick("Clique para ver", "タップして確認"), "pending-action");
        open->setStyleSheet("border-color: #FFBF00; color: #FFBF00;");
        connect(open, &QPushButton::clicked, this, [this] { showPending(); });
        row->addWidget(open);
        column->addWidget(attention);
    } else {
        column->addSpacing(4);
    }

    // The stamp comes from the projection as it is now, so a confirmation given for other figures
    // can be told from one that still holds.
    const Confirmation confirmation = confirmationOf(s.draft(), projection.confirmedStamp());
    if (confirmation != Confirmation::none) {
        // Green for a confirmation that still stands; every other state that is not none gets the
        // amber look and the warning sign.
        const bool current = confirmation == Confirmation::confirmed;
        QFrame* confirmed = card("declaration-confirmed", current ? "background: #0F3D24; border: 1px solid #00BA57;"
                                                                  : "background: #4A3B00; border: 1px solid #FFBF00;");
        auto* row = new QHBoxLayout(confirmed);
        QLabel* line = text((current ? QStringLiteral("✔ ") : QStringLiteral("⚠ ")) + qs(confirmationText(confirmation)),
                            current ? "color: #B8F5CF;" : "color: #FFE08A;", "declaration-confirmed-text");
        line->setWordWrap(true);
        row->addWidget(line, 1);
        column->addWidget(confirmed);
    }
    QPushButton* preview = button(pick("Visualizar declaração / PDF", "申告内容を表示 / PDF"), "declaration-preview", true);
    preview->setIcon(pageIcon(ProgramIcon::declaration, true));
    preview->setMinimumHeight(48);
    connect(preview, &QPushButton::clicked, this, [this] { review(); });
    column->addWidget(preview);
    auto* guide = new QPushButton(pick("Guia Prático de Uso", "使い方ガイド"));
    guide->setObjectName("declaration-guide");
    guide->setAutoDefault(false);
    guide->setFlat(true);
    guide->setIcon(pageIcon(ProgramIcon::info));
    connect(guide, &QPushButton::clicked, this, [this] { showEtaxGuide(this); });
    column->addWidget(guide, 0, Qt::AlignLeft);

    column->addWidget(informationCard());
    column->addStretch();
}

// Builds the collapsible card: the sections supplied by the editors, the backups, the automatic
// checks, the sending notice and the history. Like buildWorkspace() it needs a projection. The
// card is built in full even when closed, and opening it merely shows the content.
QWidget* EtaxDeclarationPage::informationCard() {
    const DeclarationState& s = *state_;
    const EtaxLedgerProjection& projection = *s.projection();
    QFrame* frame = card("declaration-information", "background: rgba(24,63,84,0.35); border: 1px solid #5C7F90;");
    parts_->information = frame;
    auto* column = new QVBoxLayout(frame);
    auto* header = new QToolButton;
    header->setObjectName("information-toggle");
    header->setText(pick("+ Outras deduções e opções avançadas (opcional)", "＋ その他の控除・詳細設定（任意）"));
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setIcon(pageIcon(ProgramIcon::details));
    header->setCheckable(true);
    column->addWidget(header);
    auto* content = new QWidget;
    // The name carries the counter, so the content built after a new showInformation() can be told
    // from the one before.
    content->setObjectName(QStringLiteral("information-%1").arg(s.informationCounter()));
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    // Either the callback or the widget it returns may be missing, and the card then goes on
    // without that part.
    if (editors_.deductionSections)
        if (QWidget* sections = editors_.deductionSections(*this)) inner->addWidget(sections);
    if (editors_.businessSections)
        if (QWidget* sections = editors_.businessSections(*this)) inner->addWidget(sections);
    QPushButton* backup = button(pick("Backup fiscal criptografado", "暗号化バックアップ"), "fiscal-backup-export");
    backup->setIcon(pageIcon(ProgramIcon::save));
    QPushButton* restore = button(pick("Restaurar backup fiscal", "申告下書きを復元"), "fiscal-backup-restore");
    restore->setIcon(pageIcon(ProgramIcon::restore));
    connect(backup, &QPushButton::clicked, this, [this] { portableBackup(false); });
    connect(restore, &QPushButton::clicked, this, [this] { portableBackup(true); });
    auto* backups = new QHBoxLayout;
    backups->addWidget(backup);
    backups->addWidget(restore);
    backups->addStretch();
    inner->addLayout(backups);
    inner->addWidget(text(pick("Conferência automática", "自動確認"), "font-weight: bold; margin-top: 8px;"));
    for (const PageCheck& check : automaticChecks(projection)) {
        auto* line = text((check.done ? QStringLiteral("✔ ") : QStringLiteral("⚠ ")) + qs(check.label),
                          check.done ? "color: #00BA57;" : "color: #FFBF00;", qs("check-" + check.key));
        // Keeps the outcome as a property, readable without taking the sign or the colour apart.
        line->setProperty("done", check.done);
        inner->addWidget(line);
    }
    QPushButton* send = button(pick("Enviar declaração pelo e-Tax", "e-Taxで申告書を送信"), "etax-send", true);
    send->setIcon(pageIcon(ProgramIcon::forward, true));
    connect(send, &QPushButton::clicked, this, [this] {
        state_->message(DeclarationState::t("Envio oficial ainda indisponível", "正式送信は利用できません"),
                        DeclarationState::t(
                            "O envio direto depende da habilitação oficial da NTA para Reiwa 8 e ainda não está "
                            "disponível. A conferência e a exportação/impressão dos formulários oficiais em PDF já estão "
                            "liberadas em \"Visualizar declaração\". Nenhuma conexão com o e-Tax é feita.",
                            "直接送信は国税庁の令和8年分の正式対応が必要なため、まだ利用できません。「申告内容を表示」から、"
                            "正式様式の帳票の確認・PDF保存・印刷は利用できます。e-Taxには接続しません。"));
    });
    // Nothing can be sent yet: the button says so instead of inviting a click.
    const QString unavailable = pick("A declaração ainda não foi transmitida. O envio oficial está indisponível.",
                                     "正式な送信機能は現在利用できません。");
    send->setEnabled(false);
    send->setToolTip(unavailable);
    send->setAccessibleDescription(unavailable);
    inner->addWidget(send, 0, Qt::AlignLeft);
    inner->addWidget(text(unavailable, "color: #BBBBBB;", QStringLiteral("etax-send-unavailable")));
    // The button appears once the draft holds a recorded operation; a draft without one has no
    // history to open.
    if (s.draft().contains("last_operation")) {
        auto* history = new QPushButton(pick("Histórico da preparação", "準備履歴") + "\n" +
                                        pick("Conferência local registrada; não é comprovante de transmissão.",
                                             "ローカル確認を記録。送信の受信通知ではありません。"));
        history->setObjectName("declaration-history");
        history->setAutoDefault(false);
        history->setStyleSheet("text-align: left; padding: 8px 14px;");
        connect(history, &QPushButton::clicked, this, [this] { state_->history(); });
        inner->addWidget(history);
    }
    column->addWidget(content);
    // With -1 stored and a counter of 0 the first build is fresh but stays closed, since 0 is not
    // above 0. When the counter goes to 1 the card opens once; if the user closes it, later builds
    // with counter 1 find it no longer fresh and leave it closed.
    const bool fresh = s.informationCounter() != parts_->informationCounterShown;
    parts_->informationCounterShown = s.informationCounter();
    const bool expanded = fresh ? s.informationCounter() > 0 : parts_->informationOpen;
    parts_->informationOpen = expanded;
    // The state is set before the signals are connected, so the content's visibility is set by
    // hand on the next line.
    header->setChecked(expanded);
    content->setVisible(expanded);
    connect(header, &QToolButton::toggled, content, &QWidget::setVisible);
    // Stored on each toggle, because the next rebuild() makes a new header and has nothing else to
    // learn the user's choice from.
    connect(header, &QToolButton::toggled, this, [this](bool open) { parts_->informationOpen = open; });
    return frame;
}

// Works the list out anew from the projection and the draft at each call, so a caller that has
// just saved gets the list as it is after the save. Without a projection it is empty.
std::vector<PendingItem> EtaxDeclarationPage::pendingList() const {
    const EtaxLedgerProjection* projection = state_->projection();
    if (!projection) return {};
    const PendingFacts facts = pendingFactsOf(*projection, personalReady(*projection), declarationReady(*projection));
    return pendingItems(facts, state_->draft());
}

void EtaxDeclarationPage::showPending() { pendingRound(pendingList()); }

// One turn of the pending list: the user picks an item, its editor opens, and after its save the
// list is offered again while something required is left. The items are held by value, because the
// index in the choice refers to this very list and not to a newer one.
void EtaxDeclarationPage::pendingRound(std::vector<PendingItem> items) {
    if (!state_->projection()) return;
    QPointer<EtaxDeclarationPage> self(this);
    const std::vector<std::string> history = historyReviewIds(*state_->projection());
    // The dialog is modal, and the page may be closed under it; an empty choice means that nothing
    // was picked.
    const std::optional<PendingChoice> choice =
        choosePending(this, items, !history.empty(), dialogHost(this)->width() >= 700);
    if (!self || !choice) return;
    bool again = false;
    switch (choice->kind) {
    case PendingChoice::item: again = openPending(items[choice->index]); break;
    // The history and the information card lead away from the list, so these two choices end the
    // round here.
    case PendingChoice::history: openHistory(history); return;
    case PendingChoice::information: state_->showInformation(); return;
    }
    const bool required = choice->kind == PendingChoice::item && !items[choice->index].optional;
    // The page is tested first, since the editor may have closed it. An optional item ends the
    // round, as does an editor that could not be opened or led elsewhere, or an error that the
    // user should see on the page.
    if (!self || !required || !again || state_->errorText()) return;
    // The list comes back once the page has settled: an editor that saves
    // runs off the UI thread, and the next round goes on from its answer.
    whenSettled([this] {
        // Tested a second time, because the save that just ended may have failed after the editor
        // was closed.
        if (state_->errorText()) return;
        std::vector<PendingItem> next = pendingList();
        // Stops when only optional items are left, so the user is not brought back to a list that
        // nothing obliges him to finish.
        if (std::none_of(next.begin(), next.end(), [](const PendingItem& item) { return !item.optional; })) return;
        pendingRound(std::move(next));
    });
}

void EtaxDeclarationPage::whenSettled(std::function<void()> next) {
    // A page with nothing under way runs the function at once, inside this call; callers must be
    // ready for both ways.
    if (idle()) return next();
    // Run from the event loop after the step that settled it, never inside
    // that step; nothing runs for a page that is gone.
    connect(
        this, &EtaxDeclarationPage::settled, this,
        [this, next = std::move(next)] { QTimer::singleShot(0, this, next); }, Qt::SingleShotConnection);
}

// Opens the editor that belongs to an item. The answer says whether the list may come back
// afterwards: false where the user has been sent elsewhere or nothing could be opened.
bool EtaxDeclarationPage::openPending(const PendingItem& item) {
    const std::string_view name = pendingTargetName(item.target);
    // Takes the part after the first dot, which serves as the kind of deduction row: a name ending
    // in .family gives family. Without a dot find() returns npos, adding 1 wraps it to 0, and the
    // whole name is taken.
    const std::string target(name.substr(name.find('.') + 1));
    switch (item.target) {
    case PendingTarget::information:
    case PendingTarget::inventory: questionnaire(item.fields); return true;
    // The company is not edited here, so the page closes and the caller gets no history request.
    case PendingTarget::company: close(std::nullopt); return false;
    case PendingTarget::assets:
        // A text in the row is the asset's id; anything else opens the assets without choosing
        // one.
        if (item.row.is_string()) {
            openAssets(item.row.get<std::string>(), item.detail);
        } else {
            openAssets();
        }
        return true;
    case PendingTarget::social:
    case PendingTarget::family:
    case PendingTarget::life:
    case PendingTarget::earthquake:
    case PendingTarget::medical:
    case PendingTarget::salary: {
        // The rows are read from the draft as it is now. A draft without an input object leaves
        // them empty, and editDeduction() then turns to the questionnaire.
        const core::Json* input = core::find(state_->draft(), "input");
        core::Json rows = core::Json::array();
        if (input && input->is_object()) {
            const core::Json* details = core::find(*input, "details");
            const core::Json* extra = core::find(*input, "extra");
            rows = deductionRowsOf(target, details ? *details : core::Json::object(),
                                   extra ? *extra : core::Json::object());
        }
        // The item's position counts only if it still lies within the rows. With position 2 and
        // two rows left it does not, and the choice falls to the branches below.
        if (const std::optional<std::size_t> row = rowPosition(item); row && *row < rows.size()) {
            editDeduction(target, *row, item.fields);
        } else if (rows.size() > 1) {
            // Several rows and no usable position: the program cannot tell which is meant, so the
            // user picks in the card.
            state_->showInformation();
            return false;
        } else {
            // One row can only be the one meant, so index 0 opens it; with none, the editor starts
            // a new row.
            editDeduction(target, rows.empty() ? std::nullopt : std::optional<std::size_t>(0));
        }
        return true;
    }
    default:
        // The remaining targets belong to a callback of the editors, whose own answer decides
        // whether the list comes back.
        if (!editors_.openPendingTarget) return false;
        return editors_.openPendingTarget(*this, item);
    }
}

// Leaves the page for the review of the given entries. Before leaving, it records the present
// category in the books for each classified entry that has no basis yet, so that a later change of
// category can be told from it.
void EtaxDeclarationPage::openHistory(const std::vector<std::string>& ids) {
    const EtaxLedgerProjection* projection = state_->projection();
    if (!projection) return;
    const core::Json& draft = state_->draft();
    const core::Json* classifications = core::find(draft, "classifications");
    const core::Json* basis = core::find(draft, "classification_basis");
    // Gathers only what is missing. An entry that already has a basis keeps it, since overwriting
    // it would lose the category it was first classified against; an entry without a category is
    // recorded as null.
    core::Json added = core::Json::object();
    if (classifications && classifications->is_object())
        for (const Entry& entry : projection->entries().all())
            if (classifications->contains(entry.id) && !(basis && basis->is_object() && basis->contains(entry.id)))
                added[entry.id] = entry.category ? core::Json(*entry.category) : core::Json();
    HistoryRequest request;
    request.ids = std::set<std::string>(ids.begin(), ids.end());
    // Marks the request urgent if any entry of the projection needs an urgent review, whether or
    // not it is among the ids passed on.
    request.urgent = !urgentReviewIds(*projection).empty();
    request.year = state_->year();
    QPointer<EtaxDeclarationPage> self(this);
    auto leave = [self, request]() mutable {
        if (!self) return;
        // The draft is copied at the moment of leaving and not when the request is made, so that
        // it includes the basis saved in between.
        request.draft = self->state_->draftCopy();
        self->close(std::move(request));
    };
    // Nothing to record: the page is left without a save.
    if (added.empty()) return leave();
    core::Json copy = state_->draftCopy();
    // Starts from the basis already in the draft and adds to it; a basis that is not an object is
    // replaced.
    core::Json merged = basis && basis->is_object() ? *basis : core::Json::object();
    for (auto& [id, key] : added.items()) merged[id] = key;
    copy["classification_basis"] = std::move(merged);
    // The page is left whatever the save answers, and the request then carries the draft the state
    // holds at that time.
    state_->save(std::move(copy), [leave](bool) mutable { leave(); });
}

void EtaxDeclarationPage::openAssets(const std::optional<std::string>& assetId,
                                     const std::optional<std::string>& problem) {
    if (!editors_.openAssets || state_->busy()) return;
    QPointer<EtaxDeclarationPage> self(this);
    editors_.openAssets(*this, assetId, problem);
    // The callback returns nothing about what was changed, so the books are read again in every
    // case, provided the page is still there.
    if (self) state_->refreshFromBooks();
}

void EtaxDeclarationPage::questionnaire(const std::vector<std::string>& highlight) {
    if (editors_.questionnaire) editors_.questionnaire(*this, highlight);
}

// Edits one deduction row, or adds one if the index is absent or out of range. The work is done on
// a copy of the draft and reaches the state only through the save at the end, so cancelling or a
// refusal leaves the draft untouched.
void EtaxDeclarationPage::editDeduction(const std::string& kind, std::optional<std::size_t> index,
                                        const std::vector<std::string>& highlight) {
    const core::Json* input = core::find(state_->draft(), "input");
    // Rows hang below the input object; without it the questionnaire, which asks for the basic
    // data, comes first.
    if (!input || !input->is_object()) return questionnaire();
    if (!editors_.fiscalRow) return;
    core::Json copy = state_->draftCopy();
    core::Json& details = copy["input"]["details"];
    core::Json& extra = copy["input"]["extra"];
    // A missing or misshapen section becomes an empty object in the copy, so the helpers below can
    // rely on its shape.
    if (!details.is_object()) details = core::Json::object();
    if (!extra.is_object()) extra = core::Json::object();
    const core::Json rows = deductionRowsOf(kind, details, extra);
    FiscalRowRequest request;
    request.kind = kind;
    // With two rows, index 1 hands the second row to the editor; index 2 or none leaves the
    // request without a row.
    if (index && *index < rows.size()) request.row = rows[*index];
    request.highlight = highlight;
    if (const core::Json* identity = core::find(copy["input"], "identity"))
        if (const core::Json* address = core::find(*identity, "address"); address && address->is_string())
            request.taxpayerAddress = address->get<std::string>();
    // Offers the salary statements already entered, whatever kind of row is being edited.
    if (const core::Json* salaries = core::find(extra, "salaries"); salaries && salaries->is_array())
        request.previousCandidates = *salaries;
    request.names = parts_->names;
    QPointer<EtaxDeclarationPage> self(this);
    // A row the draft refuses comes back in its editor as it was typed, after
    // the message that says why: nothing typed is lost.
    for (;;) {
        // Blocks until the editor closes. No value means the user gave up, and nothing is changed.
        const std::optional<core::Json> row = editors_.fiscalRow(this, request);
        if (!self || !row) return;
        // Copied afresh in each round: the draft may have changed while the editor was open, and a
        // refused attempt may have left the previous copy half changed. The references below are
        // taken anew as well, since the earlier ones pointed into the value just replaced.
        copy = state_->draftCopy();
        core::Json& details = copy["input"]["details"];
        core::Json& extra = copy["input"]["extra"];
        if (!details.is_object()) details = core::Json::object();
        if (!extra.is_object()) extra = core::Json::object();
        const std::string title = DeclarationState::t("Confira o familiar", "家族情報");
        try {
            // Puts the row into the copy and says whether it fits. Only an index within the rows
            // read at the start is passed on, so any other value adds a row instead of replacing
            // one.
            switch (placeDeductionRow(copy, kind, index && *index < rows.size() ? index : std::nullopt, *row)) {
            case DeductionFit::secondSpouse:
                return state_->message(title, DeclarationState::t("Já existe um cônjuge. Edite o cadastro existente.",
                                                                  "配偶者は登録済みです。既存情報を編集してください。"));
            case DeductionFit::familyBirth:
                return state_->message(title, DeclarationState::t(
                                                  "Informe a data de nascimento de cada familiar (ano-mês-dia) antes de salvar.",
                                                  "保存する前に、家族ごとの生年月日（年-月-日）を入力してください。"));
            case DeductionFit::confirmPresentation: {
                const QVariant answer = showAppDialog(this, [](QDialog& dialog) -> QWidget* {
                    dialog.setObjectName("medical-presentation");
                    auto* back = new QPushButton(pick("Voltar ao item", "項目へ戻る"));
                    QObject::connect(back, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, false); });
                    auto* confirm = new QPushButton(pick("Confirmar procedimento", "提出手順を確認"));
                    confirm->setObjectName("medical-presentation-confirm");
                    QObject::connect(confirm, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, true); });
                    return dialogContent(
                        dialog, pick("Demonstrativo médico separado", "医療費明細書の別途提出"),
                        text(pick("Os totais ficam no XML. O PDF oficial com continuação deve ser apresentado separadamente "
                                  "em papel; guarde os recibos por cinco anos. O aplicativo não transmite nem comprova a "
                                  "entrega. Confirma este procedimento?",
                                  "合計額をXMLに記載し、続紙付き明細書は別途書面提出します。領収書は５年間保存してください。"
                                  "アプリは送信・受領を証明しません。この手順を確認しましたか。")),
                        {back, confirm});
                });
                // Closing the dialog in any way other than by its buttons gives an invalid answer,
                // which counts as going back, and nothing is saved.
                if (!self || !answer.isValid() || !answer.toBool()) return;
                confirmMedicalPresentation(copy);
                break;
            }
            case DeductionFit::ready: break;
            }
            // Inside the try block because it may refuse too: the row and its document go into the
            // same copy and are saved together or not at all.
            writeRowDocument(copy, kind, *row, state_->year());
        } catch (const core::Error& refused) {
            // A receipt amount the grouping refuses: said, and typed again from where it was.
            const std::string why = rowRefusalText(refused);
            reportFailure(kCategory, "placing an edited deduction row");
            state_->message(DeclarationState::t("Não foi possível salvar o item", "項目を保存できません"), why);
            // The message is modal, so the page is tested again before the editor is opened on it.
            if (!self) return;
            // The next round opens the editor with the refused values instead of the row from the
            // draft.
            request.row = *row;
            continue;
        }
        // Reached only when placing the row and writing its document have both gone through.
        state_->save(std::move(copy));
        return;
    }
}

// Prepares the forms on a worker, shows them and, if the user confirms, records the confirmation.
// What the worker needs is copied or shared beforehand, because it must not read the state from
// another thread.
void EtaxDeclarationPage::review() {
    if (!state_->projection() || state_->busy()) return;
    // Holding the projection keeps the figures shown alive and unchanged, even if the state takes
    // a newer one while the review is open.
    std::shared_ptr<const EtaxLedgerProjection> shown = state_->sharedProjection();
    const Ledger ledger = state_->ledger();
    const std::shared_ptr<DeclarationBooksSource> books = state_->books();
    const int year = state_->year();
    const core::Json draft = state_->draft();
    auto cancel = parts_->cancel;
    auto runs = parts_->engineRuns;
    // Reset before the job starts, so that the progress text does not begin with the count of an
    // earlier review.
    runs->store(0);
    QPointer<EtaxDeclarationPage> self(this);
    // The two flags carry the outcome from the worker's answer to the last callback, which runs
    // after both functions here have returned; hence shared and not local.
    auto noForms = std::make_shared<bool>(false);
    auto confirmed = std::make_shared<bool>(false);
    state_->guarded(
        [this, self, shown, ledger, books, year, draft, cancel, runs, noForms, confirmed](DeclarationState::Done done) {
            state_->offThread([ledger, books, year, draft, cancel, runs] {
                                  // The books are fetched on the worker too, inside the job, so
                                  // that reading them does not hold up the page.
                                  return prepareReview(ledger, *books->current(), year, draft, *cancel, *runs);
                              },
                              [this, self, shown, done, noForms, confirmed](std::optional<ReviewMaterial> material) {
                                  // No material means there are no forms to show: the run ends
                                  // without an error and the last callback opens the pending list
                                  // instead.
                                  if (!material) {
                                      *noForms = true;
                                      return done(nullptr);
                                  }
                                  const core::Json* result = shown->result() ? &*shown->result() : nullptr;
                                  const core::Json* complete = result ? core::find(*result, "fiscal_profile_complete") : nullptr;
                                  // Confirming needs a material that is not a draft and a profile
                                  // flagged complete. A missing result, a missing flag or one that
                                  // is not a boolean counts as incomplete.
                                  const bool allowConfirm =
                                      !material->draft && complete && complete->is_boolean() && complete->get<bool>();
                                  *confirmed = showFiscalReview(this, *material, allowConfirm, parts_->output);
                                  // The review is modal; if the page went away under it there is
                                  // no one left to tell.
                                  if (self) done(nullptr);
                              },
                              [this, self, done](std::exception_ptr failure) {
                                  // A form that cannot be drawn says what the user must merge or change:
                                  // that text, not the page's generic one.
                                  if (!refusedBy(failure)) return done(failure);
                                  const std::string text = reportFailure(kCategory, "drawing the review's forms", failure);
                                  if (self) state_->message(DeclarationState::t("Conferir declaração", "申告内容の確認"), text);
                                  done(nullptr);
                              });
        },
        [self, shown, noForms, confirmed](bool ok) {
            if (!self || !ok) return;
            if (*noForms) return self->showPending();
            // The stamp is that of the projection the user looked at, not of the state's present
            // one, so the confirmation cannot stand for figures never shown.
            if (*confirmed) self->state_->authorize(shown->confirmedStamp(), [self] {
                if (self) self->showPending();
            });
        });
}

// Writes the draft to an encrypted file, or reads one back in its place. A callback among the
// editors replaces the whole procedure; otherwise it needs a projection and a state that is not
// busy.
void EtaxDeclarationPage::portableBackup(bool restore) {
    if (editors_.portableBackup) return editors_.portableBackup(*this, restore);
    if (state_->busy() || !state_->projection()) return;
    QPointer<EtaxDeclarationPage> self(this);
    const int year = state_->year();
    if (!restore) {
        const std::optional<std::string> password = backupPassword(this, true);
        if (!self || !password) return;
        // A copy, so the file holds the draft as it was when the password was given, whatever
        // happens to the state meanwhile.
        const core::Json draft = state_->draft();
        state_->guarded([this, self, draft, password = *password, year](DeclarationState::Done done) {
            state_->offThread([draft, password] { return FiscalDraftBackup::encrypt(draft, password); },
                              [self, done, year](core::Bytes bytes) {
                                  // Takes the bytes as they are into Qt's own type; the
                                  // constructor copies them, so the array does not depend on the
                                  // vector.
                                  const QByteArray file(reinterpret_cast<const char*>(bytes.data()),
                                                        static_cast<qsizetype>(bytes.size()));
                                  if (self) saveDocument(portableBackupName(year), file);
                                  // Called even if the page is gone or the user did not choose a
                                  // place, because it is what ends the guarded run.
                                  done(nullptr);
                              },
                              done);
        });
        return;
    }
    const std::optional<std::filesystem::path> chosen = chooseBackupToRestore(this);
    if (!self || !chosen) return;
    ChosenBackup backup;
    try {
        // Reading comes before the password is asked, so the user does not type one for a file
        // that is refused anyway.
        backup = readPortableBackup(*chosen);
    } catch (...) {
        // Too large or not a backup: refused before anything else.
        state_->message(DeclarationState::t("Restaurar backup fiscal", "申告下書きを復元"),
                        reportFailure(kCategory, "reading a portable fiscal backup"));
        return;
    }
    std::string password;
    // Only a backup that says it needs a password leads to the question; giving up there ends the
    // restore.
    if (backup.needsPassword) {
        const std::optional<std::string> typed = backupPassword(this, false);
        if (!self || !typed) return;
        password = *typed;
    }
    // What the backup is checked against on the worker: the year, the present draft and, if the
    // projection has a company, its name.
    RestoreTarget target;
    target.year = year;
    target.draft = state_->draftCopy();
    if (const auto& company = state_->projection()->company()) target.businessName = company->name;
    state_->guarded([this, self, bytes = std::move(backup.bytes), password, target, year](DeclarationState::Done done) {
        // A refused backup (a wrong password, another year, declarant or
        // business) is told in its own words; the draft stays as it was.
        const auto refusedOrFailed = [this, self, done](std::exception_ptr failure) {
            std::optional<std::string> refusal;
            try {
                std::rethrow_exception(failure);
            } catch (const Refusal&) {
                refusal = reportFailure(kCategory, "checking a portable fiscal backup", failure);
            } catch (...) {
                return done(failure);
            }
            // The run is ended before the message opens, so the state is not held busy while the
            // user reads. The text was taken beforehand, inside the catch clause.
            done(nullptr);
            if (self) state_->message(DeclarationState::t("Restaurar backup fiscal", "申告下書きを復元"), *refusal);
        };
        state_->offThread([bytes, password, target] { return checkedPortableRestore(bytes, password, target); },
                          [this, self, done, year](core::Json restored) {
                              if (!self) return;
                              // Nothing has been written up to here: declining ends the run
                              // without an error and the draft stays as it was.
                              if (!confirmDraftRestore(this, restoreConfirmationText(restored, year))) return done(nullptr);
                              // Hands on done instead of calling it, so the guarded run lasts
                              // until the restored draft has been stored or has failed.
                              state_->persist(std::move(restored), done);
                          },
                          refusedOrFailed);
    });
}

// Returns after the dialog has closed, which is why the lambda may hold the title and body by
// reference and why callers test their pointer to the page afterwards.
void EtaxDeclarationPage::message(const std::string& title, const std::string& body) {
    showAppDialog(this, [&](QDialog& dialog) -> QWidget* {
        dialog.setObjectName("declaration-message");
        auto* area = new QScrollArea;
        auto* label = text(qs(body), {}, "declaration-message-text");
        // Lets the user copy the text, for instance to pass on an error.
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        area->setWidget(label);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->setMinimumWidth(420);
        auto* close = new QPushButton(pick("Fechar", "閉じる"));
        close->setObjectName("declaration-message-close");
        QObject::connect(close, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, true); });
        return dialogContent(dialog, qs(title), area, {close});
    });
}

// Scrolls the information card to the top of the view. The card may not be laid out yet right
// after a rebuild, so it tries from the event loop, up to four times: with 4, 3, 2 and 1 attempts
// left, and at 0 it gives up.
void EtaxDeclarationPage::revealInformation() {
    QPointer<EtaxDeclarationPage> self(this);
    auto attempt = std::make_shared<std::function<void(int)>>();
    *attempt = [self, attempt](int left) {
        // The page and its list are looked up in each attempt, since a rebuild in between replaces
        // the list and a loading body has none.
        if (!self || left == 0 || !self->parts_->list) return;
        QScrollArea* list = self->parts_->list;
        if (QWidget* card = self->parts_->information; card && card->isVisible()) {
            list->ensureWidgetVisible(card, 0, 0);
            // The card's top in the coordinates of the scrolled content, which is also the scroll
            // value that brings it to the upper edge; the bar limits it to its maximum if too
            // little follows below.
            const int top = card->mapTo(list->widget(), QPoint(0, 0)).y();
            list->verticalScrollBar()->setValue(top);
            self->parts_->scroll = list->verticalScrollBar()->value();
            return;
        }
        // Not visible yet: goes to the bottom, where the card stands as the last part of the page,
        // and tries again in the next turn.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QTimer::singleShot(0, self, [attempt, left] { (*attempt)(left - 1); });
    };
    QTimer::singleShot(0, this, [attempt] { (*attempt)(4); });
}

std::optional<std::string> EtaxDeclarationPage::askPassword() {
    return fiscalPasswordDialog(this, pick("Desbloquear rascunho fiscal", "申告下書きのロック解除"));
}

// Ends the page with or without a request to go to the history. The result is stored before the
// dialog is closed, because it is collected when the dialog reports that it has finished.
void EtaxDeclarationPage::close(std::optional<HistoryRequest> result) {
    // Tells on the dialog itself whether a request is waiting, for code that has the dialog but
    // not the page.
    dialog_.setProperty("historyRequest", result.has_value());
    result_ = std::move(result);
    QPointer<QDialog> dialog = &dialog_;
    // Closed from the event loop, so that the slot or step that called this can return before the
    // page is taken down. The pointer covers a dialog that has gone by then.
    QTimer::singleShot(0, &dialog_, [dialog] {
        if (dialog) closeDialog(*dialog, true);
    });
}

// Opens the questionnaire from the event loop, waits for any save it started, and then closes the
// page. If the state has an error text the page stays open to show it.
void EtaxDeclarationPage::onboarding() {
    QPointer<EtaxDeclarationPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        self->questionnaire();
        // The questionnaire may run a dialog of its own, during which the page can be closed.
        if (!self) return;
        self->whenSettled([self] {
            if (self && !self->state_->errorText()) self->close(std::nullopt);
        });
    });
}

// Opens the page in a dialog of full window size and returns what it was closed with: a history
// request, or nothing for an ordinary return.
std::optional<HistoryRequest> openDeclarationPage(QWidget* parent, Ledger ledger, int year,
                                                  std::shared_ptr<FiscalServices> fiscal, DeclarationEditors editors,
                                                  bool salaried, ReviewOutput output,
                                                  std::shared_ptr<DeclarationBooksSource> books) {
    std::optional<HistoryRequest> result;
    showFullWindowDialog(parent, [&](QDialog& dialog) -> QWidget* {
        dialog.setObjectName("declaration-dialog");
        // Created without a parent; it is handed over as the dialog's content by the return below.
        auto* page = new EtaxDeclarationPage(dialog, std::move(ledger), year, std::move(fiscal), std::move(editors),
                                             salaried, nullptr, std::move(output), std::move(books));
        // Collected at finished, while the page still exists. The lambda writes to a local
        // variable by reference, so showFullWindowDialog() must not return before the dialog has
        // finished.
        QObject::connect(&dialog, &QDialog::finished, page, [page, &result] { result = page->takeResult(); });
        return page;
    });
    return result;
}

} // namespace app
