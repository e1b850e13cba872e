/*
 * Builds the page that lists preserved versions of records and brings a chosen one back. Reading
 * and recovering run as jobs on the context's runner, and each hands back a closure that passes
 * the fresh list to showVersions, which rebuilds the cards from nothing. busy_ mirrors the runner
 * and gates the recover buttons, and items_ holds the versions on screen, where recover looks up
 * its key. The closures hold the page through a QPointer, because it may be closed before they
 * run.
 */
#include "app/sync/ui/sync_history_page.h"

#include <algorithm>

#include <QFrame>
#include <QLabel>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/i18n/app_language.h"
#include "app/sync/sync_history_rules.h"
#include "app/shell/failure.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/program_icons.h"
#include "app/shell/ui/scroll_to_top_list.h"

namespace app::sync {

namespace {

QString qsSyncHistoryPage(const std::string& text) { return QString::fromStdString(text); }

// Wraps long text and lets the user select it with the mouse to copy it.
QLabel* textLabel(const std::string& text, QWidget* parent, bool bold = false) {
    auto* label = new QLabel(qsSyncHistoryPage(text), parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

} // namespace

SyncHistoryPage::SyncHistoryPage(PageContext context, QWidget* parent)
    : QDialog(parent), context_(std::move(context)) {
    setWindowTitle(qsSyncHistoryPage(app::tr("Versões preservadas")));
    resize(560, 640);
    auto* outer = new QVBoxLayout(this);
    // Until the list is read, only a progress indicator in the middle.
    loading_ = new QProgressBar(this);
    loading_->setObjectName("sync-loading");
    // Equal limits of 0 make Qt show a moving bar without a percentage, since the length of the
    // read is not known.
    loading_->setRange(0, 0);
    loading_->setTextVisible(false);
    loading_->setMaximumWidth(160);
    outer->addWidget(loading_, 1, Qt::AlignCenter);
    auto* content = new QWidget;
    list_ = new QVBoxLayout(content);
    scroll_ = new ScrollToTopList(QMargins(), {content}, this);
    scroll_->setObjectName("sync-versions");
    outer->addWidget(scroll_, 1);
    // A short message at the bottom of the screen, gone after a while.
    notice_ = new QLabel(this);
    notice_->setObjectName("sync-notice");
    notice_->setWordWrap(true);
    notice_->hide();
    outer->addWidget(notice_);
    noticeTimer_.setSingleShot(true);
    connect(&noticeTimer_, &QTimer::timeout, notice_, &QWidget::hide);
    // Starts in the loading state; it uses list_, loading_ and scroll_, so it has to follow their
    // creation.
    showVersions(std::nullopt);
    if (context_.runner) {
        // The signal tells only of later changes, so the present state is read first. The
        // connection is made before reload, so that a change during the first read reaches the
        // buttons too.
        busy_ = context_.runner->busy();
        connect(context_.runner, &BackgroundRunner::busyChanged, this, [this](bool busy) {
            busy_ = busy;
            showBusy();
        });
    }
    reload();
}

// Waits until the runner is free before reading. Without a runner nothing is read and the page
// stays in its loading state.
void SyncHistoryPage::reload() {
    if (context_.runner) context_.runner->whenFree(this, [this] { readList(); });
}

// Uses the runner without testing it, so it may be called only where one exists, as reload makes
// sure.
void SyncHistoryPage::readList() {
    const QPointer<SyncHistoryPage> self(this);
    context_.runner->run(
        this,
        [self](Ledger& ledger) -> std::function<void()> {
            std::vector<SyncConflict> items = ledger.sync().readSyncConflicts();
            return [self, items = std::move(items)]() mutable {
                if (self) self->showVersions(std::move(items));
            };
        },
        {},
        // An unreadable list leaves the explanation alone, as before any read.
        [](const std::string&) {}, false);
}

void SyncHistoryPage::showBusy() {
    // The buttons are found by object name, so no list of them has to be kept as cards come and
    // go. Cards built later take busy_ directly in showVersions.
    for (QPushButton* button : findChildren<QPushButton*>("sync-recover")) button->setEnabled(!busy_);
}

// No value means the list is not read yet and shows the progress bar. An empty list is a finished
// read: it shows the explanation and the line saying that nothing is pending.
void SyncHistoryPage::showVersions(std::optional<std::vector<SyncConflict>> read) {
    // Each take shifts the rest down, so index 0 is right until the layout is empty. The stretch
    // at the end has no widget, which is why the widget is tested.
    while (QLayoutItem* item = list_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Out of the page at once (no later lookup finds it), deleted once
            // its own handler has returned.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt hands the item over to the caller. Deleting it does not delete its widget, which
        // deleteLater takes care of.
        delete item;
    }
    loading_->setVisible(!read);
    scroll_->setVisible(read.has_value());
    if (!read) return;
    items_ = std::move(*read);
    QWidget* content = list_->parentWidget();
    list_->addWidget(textLabel(app::tr("Quando o mesmo registro é alterado separadamente, as versões são guardadas neste "
                                  "aparelho. Recuperar uma versão substitui o registro correspondente e comunica a "
                                  "alteração aos aparelhos vinculados."),
                               content));
    for (const SyncConflict& item : items_) {
        auto* card = new QFrame(content);
        card->setObjectName("sync-version");
        card->setFrameShape(QFrame::StyledPanel);
        auto* column = new QVBoxLayout(card);
        QLabel* title = textLabel(conflictTitle(item), card, true);
        QFont big = title->font();
        // Enlarges the title by a fifth: a 10 point font becomes 12 points.
        big.setPointSizeF(big.pointSizeF() * 1.2);
        title->setFont(big);
        column->addWidget(title);
        column->addWidget(textLabel(originText(item), card, true));
        column->addWidget(textLabel(app::tr("Data e hora: {0}", {formatConflictDate(item.date)}), card));
        // A count of 0 leaves out both the line here and the label at the end of the button row.
        const int count = itemCount(item);
        if (count > 0) column->addWidget(textLabel(app::tr("Itens nesta versão: {0}", {std::to_string(count)}), card));
        for (const std::string& line : fieldLines(item)) column->addWidget(textLabel(line, card));
        auto* row = new QHBoxLayout();
        auto* button = new QPushButton(programIcon(ProgramIcon::restore), qsSyncHistoryPage(app::tr("Recuperar esta versão")), card);
        button->setObjectName("sync-recover");
        button->setEnabled(!busy_);
        // The key is copied into the handler, because item belongs to items_, which the next read
        // replaces.
        connect(button, &QPushButton::clicked, this, [this, key = item.key] { recover(key); });
        row->addWidget(button);
        auto* chip = new QPushButton(programIcon(ProgramIcon::devices), qsSyncHistoryPage(platformBadge(item.platform)), card);
        chip->setObjectName("sync-platform");
        chip->setFlat(true);
        chip->setFocusPolicy(Qt::NoFocus);
        // The chip is a button only for its icon and flat look; with no focus and no mouse events
        // it cannot be pressed.
        chip->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(chip);
        if (count > 0) row->addWidget(new QLabel(qsSyncHistoryPage(app::tr("{0} lançamentos", {std::to_string(count)})), card));
        row->addStretch();
        column->addLayout(row);
        list_->addWidget(card);
    }
    if (items_.empty()) list_->addWidget(textLabel(app::tr("Nenhuma versão pendente neste aparelho."), content));
    // Takes up the spare height, so that a few cards stay together at the top.
    list_->addStretch();
}

// Starts the recovery of the version with this key. It returns false when the page is busy, has no
// runner, does not show the key or gets no consent; otherwise it returns the runner's answer. With
// confirm false the question is skipped.
bool SyncHistoryPage::recover(const std::string& key, bool confirm) {
    if (busy_ || !context_.runner) return false;
    const auto chosen =
        std::find_if(items_.begin(), items_.end(), [&key](const SyncConflict& item) { return item.key == key; });
    if (chosen == items_.end()) return false;
    const QPointer<SyncHistoryPage> self(this);
    if (confirm) {
        // Built before the dialog opens, since chosen points into items_ and would dangle if the
        // list were replaced while the user decides.
        const std::string question = recoverQuestion(*chosen);
        const QVariant answer = showAppDialog(this, [&question](QDialog& dialog) {
            auto* content = new QWidget(&dialog);
            auto* layout = new QVBoxLayout(content);
            QLabel* title = newPageTitle();
            title->setText(qsSyncHistoryPage(app::tr("Recuperar esta versão?")));
            layout->addWidget(title);
            layout->addWidget(textLabel(question, content));
            auto* buttons = new QHBoxLayout;
            buttons->addStretch();
            auto* cancel = new QPushButton(qsSyncHistoryPage(app::tr("Cancelar")), content);
            auto* yes = new QPushButton(qsSyncHistoryPage(app::tr("Recuperar")), content);
            yes->setObjectName("sync-recover-confirm");
            setMainButton(yes);
            QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, false); });
            QObject::connect(yes, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, true); });
            buttons->addWidget(cancel);
            buttons->addWidget(yes);
            layout->addLayout(buttons);
            return content;
        });
        // The page may be destroyed while the dialog is open, so self is tested before any member
        // is used again. An invalid answer counts as a no, just like false.
        if (!self || !answer.isValid() || !answer.toBool()) return false;
    }
    const std::string failure = app::tr("Não foi possível recuperar agora. A cópia continua guardada.");
    return context_.runner->run(
        this,
        [self, key](Ledger& ledger) -> std::function<void()> {
            // An exception here leaves the job at once, and no new list is built. Only the reading
            // below has its own catch, so its failure does not make a finished recovery look
            // failed.
            ledger.sync().recoverSyncVersion(key);
            // The version is back even when the list cannot be read again.
            std::optional<std::vector<SyncConflict>> items;
            try {
                items = ledger.sync().readSyncConflicts();
            } catch (...) {
                reportFailure("tolvek.sync", "reading the versions again after a recovery");
            }
            return [self, items = std::move(items)]() mutable {
                if (self) self->showVersions(std::move(items));
            };
        },
        failure,
        [self, failure](const std::string&) {
            if (!self) return;
            // The notice lies outside the scrolled list, so the reload that follows does not
            // remove it.
            self->notify(qsSyncHistoryPage(failure));
            self->reload();
        });
}

void SyncHistoryPage::notify(const QString& text) {
    notice_->setText(text);
    notice_->show();
    // Starting a running timer sets it back to the full six seconds: a second notice shown after 4
    // seconds stays until second 10 instead of vanishing at second 6.
    noticeTimer_.start(6000);
}

} // namespace app::sync
