/*
 * Builds the page that writes the records to a backup file and puts them back from one, with
 * dialogs and background steps taking turns. An action first gets a task from begin(), which keeps
 * the runner taken while the dialogs are open. A step then works on the ledger and returns a
 * closure, which runs back on the page and opens the next dialog or queues the next step. One
 * shared Job carries the password, bytes and archive along that chain. Dialogs run their own event
 * loop and may outlive the page, so a QPointer is tested after them and at the start of the
 * closures. The widgets are redrawn from the fields by showStatus(), which has to follow a change
 * to them.
 */
#include "app/store/ui/backup_page.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <filesystem>

#include <QAccessible>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QLoggingCategory>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QStyle>
#include <QTime>
#include <QVBoxLayout>

#include "app/i18n/app_language.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/file_choosers.h"
#include "app/shell/ui/language_scope.h"
#include "app/shell/ui/qt_text.h"
#include "app/store/backup_archive.h"
#include "app/store/backup_page_rules.h"
#include "app/store/backup_save_native.h"
#include "app/store/ledger.h"
#include "app/shell/ui/program_icons.h"
#include "app/shell/failure.h"
#include "core/errors.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// Windows takes the wide form, because a narrow string would be read in the active code page and
// could lose accented letters; elsewhere the path is built from the UTF-8 bytes.
fs::path toPath(const QString& path) {
#ifdef _WIN32
    return fs::path(path.toStdWString());
#else
    return fs::path(path.toStdString());
#endif
}

// Both texts are source keys: begin() translates them when an action starts, so a failure is told
// in the language selected at that moment.
const char* const kCreateFailure = "Não foi possível salvar o backup. Confira o destino e tente novamente.";
const char* const kRestoreFailure = "Não foi possível restaurar. Confira se escolheu um arquivo de backup válido.";

QLabel* wrapped(QLabel* label) {
    label->setWordWrap(true);
    return label;
}


// Starts hidden, so an empty error takes no room in the form until a check fills it.
QLabel* errorLabel(const char* name) {
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setStyleSheet("color: #b3261e;");
    label->hide();
    return label;
}

} // namespace

// What the steps of one action hand to each other.
struct BackupPage::RestoreMeter {
    // Atomic because the restoring step and the page use them at the same time: the step stores
    // the two counts and reads cancelled, while the page's timer reads the counts and its button
    // sets cancelled.
    std::atomic<std::size_t> written{0};
    std::atomic<std::size_t> total{0};
    std::atomic<bool> cancelled{false};
};

// Filled in stage by stage and held by shared_ptr, so it outlives the page if a step is still
// working. A stage writes its fields before it queues the next one, which is why they need no
// lock, unlike the meter.
struct BackupPage::Job {
    std::string password;
    core::DateTime instant;
    RecordSet records;
    core::Bytes bytes;
    fs::path path;
    // Stays false for a plain file; password is then left empty and goes to decrypt() like that.
    bool needsPassword = false;
    std::optional<BackupArchive> archive;
    // Stays empty when the store held no records before the restore, as there is nothing to go
    // back to.
    std::optional<core::Bytes> recoveryBytes;
};

BackupPage::BackupPage(const PageContext& context, bool createOnOpen, FileDialogs dialogs, QWidget* parent)
    : QWidget(parent), context_(context), dialogs_(std::move(dialogs)) {
    // The two choosers are filled in separately, so a caller may replace one and keep the
    // platform's dialog for the other.
    const FileDialogs defaults = defaultFileDialogs();
    if (!dialogs_.save) dialogs_.save = defaults.save;
    if (!dialogs_.open) dialogs_.open = defaults.open;
    setObjectName("backup-page");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* page = new QWidget;
    scroll->setWidget(page);
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(20, 20, 20, 20);
    auto* content = new QWidget;
    content->setMaximumWidth(640);
    centring->addWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);

    title_ = newPageTitle();
    column->addWidget(title_);
    cloudToggle_ = new QPushButton;
    cloudToggle_->setObjectName("backup-cloud");
    cloudToggle_->setCheckable(true);
    cloudToggle_->setFlat(true);
    cloudToggle_->setIcon(programIcon(ProgramIcon::cloud));
    column->addWidget(cloudToggle_, 0, Qt::AlignLeft);
    cloudText_ = wrapped(new QLabel);
    cloudText_->hide();
    column->addWidget(cloudText_);
    connect(cloudToggle_, &QPushButton::toggled, cloudText_, &QWidget::setVisible);
    advice_ = wrapped(new QLabel);
    column->addWidget(advice_);
    status_ = wrapped(new QLabel);
    status_->setObjectName("backup-status");
    column->addWidget(status_);
    save_ = new QPushButton;
    save_->setObjectName("backup-save");
    save_->setIcon(programIcon(ProgramIcon::save));
    restore_ = new QPushButton;
    restore_->setObjectName("backup-restore");
    restore_->setIcon(programIcon(ProgramIcon::restore));
    recovery_ = new QPushButton;
    recovery_->setObjectName("backup-restore-previous");
    for (QPushButton* button : {save_, restore_, recovery_}) column->addWidget(button);
    progress_ = new QProgressBar;
    // A range of 0 to 0 makes Qt draw a moving bar without a percentage, which suits the steps
    // whose length is unknown.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->hide();
    column->addWidget(progress_);
    cancelRestore_ = new QPushButton;
    cancelRestore_->setObjectName("backup-restore-cancel");
    cancelRestore_->hide();
    column->addWidget(cancelRestore_, 0, Qt::AlignLeft);
    // The click just raises the flag; the restoring step sees it at its next progress call. The
    // button stays disabled to show that the request was taken, until confirmRestore() enables it
    // for another restore.
    connect(cancelRestore_, &QPushButton::clicked, this, [this] {
        if (meter_) meter_->cancelled = true;
        cancelRestore_->setEnabled(false);
    });
    // The page polls the meter ten times a second, so the restoring step needn't post an event for
    // each record. The timer runs from confirmRestore() to finish().
    meterTimer_ = new QTimer(this);
    meterTimer_->setInterval(100);
    connect(meterTimer_, &QTimer::timeout, this, &BackupPage::showRestoreMeter);
    messageLabel_ = wrapped(new QLabel);
    messageLabel_->setObjectName("backup-message");
    messageLabel_->hide();
    column->addWidget(messageLabel_);
    column->addStretch();

    connect(save_, &QPushButton::clicked, this, &BackupPage::create);
    connect(restore_, &QPushButton::clicked, this, [this] { restore(false); });
    connect(recovery_, &QPushButton::clicked, this, [this] { restore(true); });
    new LanguageScope(this, [this] { retranslate(); });
    if (context_.runner) {
        // The signal reports changes alone, so a runner that is already working when the page
        // opens has to be asked once for its present state.
        busy_ = context_.runner->busy();
        connect(context_.runner, &BackgroundRunner::busyChanged, this, [this](bool busy) {
            busy_ = busy;
            showStatus();
            emit busyChanged(busy);
        });
    }
    // The widgets were made without texts; this call gives them their first ones and, through
    // showStatus(), their first state.
    retranslate();
    // The status is read first; a backup asked for on opening starts after it.
    const QPointer<BackupPage> self(this);
    std::function<void()> next;
    if (createOnOpen) next = [self] { if (self) self->create(); };
    if (context_.runner) context_.runner->whenFree(this, [this, next] { readStatus(next); });
}

BackupPage::~BackupPage() = default;

BackupPage::FileDialogs BackupPage::defaultFileDialogs() {
    // The texts are translated inside the lambdas, when a dialog opens, so a page kept open
    // through a language change still shows them in the new language.
    return {
        [](QWidget* parent, const QString& suggestedName) {
            return chooseFileToSave(parent, t("Salvar backup"), suggestedName,
                                    t("Backup Quorrelantiva") + " (*.rovezidurera)");
        },
        [](QWidget* parent) { return chooseFileToOpen(parent, t("Restaurar backup"), QString()); },
    };
}

QString BackupPage::message() const {
    return qs(message_);
}

// Day and month are padded to two digits: 5 March 2024 at 9:07 local time gives "05/03/2024 ·
// 09:07" in a language with Western digits. The instant is turned to local time first, so the day
// can differ from the UTC one.
QString BackupPage::formatDate(const core::DateTime& date) {
    const core::DateTime local = date.toLocal();
    const QString day = QString("%1/%2/%3")
                            .arg(local.day(), 2, 10, QChar('0'))
                            .arg(local.month(), 2, 10, QChar('0'))
                            .arg(local.year());
    const QLocale locale(qs(AppLanguage::selected()));
    return day + " · " + locale.toString(QTime(local.hour(), local.minute()), "HH:mm");
}

// Uses run() with its own failure handler instead of begin(), so it neither clears a message nor
// goes through finish(). next follows a successful read; after a failure the error is shown and
// next is not called.
void BackupPage::readStatus(std::function<void()> next) {
    const QPointer<BackupPage> self(this);
    const bool started = context_.runner->run(
        this,
        [self, next](Ledger& ledger) -> std::function<void()> {
            const std::optional<core::DateTime> date = ledger.readBackupDate();
            const bool recovery = fs::exists(ledger.recoveryBackup());
            return [self, date, recovery, next] {
                if (!self) return;
                self->lastBackup_ = date;
                self->recoveryAvailable_ = recovery;
                self->showStatus();
                // begin() refuses while busy_ is set, so next starts from the event loop rather
                // than inside this closure. With the page as the timer's context, the call is
                // dropped if the page goes first.
                if (next) QTimer::singleShot(0, self, next);
            };
        },
        app::tr("Não foi possível ler a data do último backup."),
        [self](const std::string& message) {
            if (!self) return;
            self->message_ = message;
            self->messageFailed_ = true;
            self->showStatus();
        },
        false);
    // When the runner doesn't take the read, neither closure will come, so the page is drawn from
    // what it already knows.
    if (!started) showStatus();
}

// Redraws the changing widgets from the fields and changes no field itself, so it can be called at
// any moment, also in the middle of an action.
void BackupPage::showStatus() {
    status_->setText(lastBackup_ ? t("Último backup confirmado: {0}", {formatDate(*lastBackup_).toStdString()})
                                 : t("Nenhum backup confirmado neste aparelho."));
    recovery_->setVisible(recoveryAvailable_);
    for (QPushButton* button : {save_, restore_, recovery_}) button->setEnabled(!busy_);
    progress_->setVisible(busy_);
    // meter_ exists just while records are being replaced, so the cancel button stays hidden
    // during the dialogs, the reading and the decrypting, although the page is busy then too.
    cancelRestore_->setVisible(busy_ && meter_);
    // Without this reset the bar would keep the range and text of the last restore, say 120 of
    // 120, into the next action.
    if (!meter_) {
        progress_->setRange(0, 0);
        progress_->setTextVisible(false);
    }
    messageLabel_->setText(qs(message_));
    // A failure reads as an error, in the error colour of the form fields.
    messageLabel_->setStyleSheet(messageFailed_ ? "color: #b3261e;" : QString());
    messageLabel_->setProperty("failure", messageFailed_);
    messageLabel_->setVisible(!message_.empty());
    if (!message_.empty()) {
        // Changing a label's text doesn't make a screen reader speak; the alert event announces
        // the outcome to someone who can't see the label appear.
        QAccessibleEvent event(messageLabel_, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
}

void BackupPage::retranslate() {
    title_->setText(t("Backup e Restauração"));
    cloudToggle_->setText(t("Guardar no Drive, iCloud ou Dropbox"));
    cloudText_->setText(t(
        "Para proteger sua cópia caso perca o aparelho, você pode guardá-la também no Google Drive, iCloud, Dropbox "
        "ou outro serviço de sua preferência. Se o seletor do aparelho oferecer uma pasta de nuvem, pode salvar "
        "diretamente nela. O Tolvek não envia o backup automaticamente para esses serviços."));
    advice_->setText(t("Guarde o arquivo fora da pasta do aplicativo. Escolha uma pasta ou um provedor disponível "
                         "no seletor do aparelho. A senha é opcional. Se usar senha, guarde-a para restaurar essa "
                         "cópia."));
    save_->setText(t("Salvar backup"));
    restore_->setText(t("Restaurar backup"));
    recovery_->setText(t("Restaurar cópia anterior"));
    cancelRestore_->setText(t("Cancelar restauração"));
    // The date line is translated text as well, but depends on the state, so showStatus() writes
    // it again here.
    showStatus();
}

// Null tells the caller to stop without a message: there is no runner, it is busy, or it refused
// the start. The old message is cleared once the task is there, so a refused call leaves the last
// outcome on screen. A caller that gets a task has to bring it to its end, also when the user
// cancels a dialog.
std::shared_ptr<RunnerTask> BackupPage::begin(const char* failureText) {
    if (busy_ || !context_.runner) return nullptr;
    const QPointer<BackupPage> self(this);
    std::shared_ptr<RunnerTask> task =
        context_.runner->start(this, app::tr(failureText), [self](const std::string& message) {
            if (self) self->finish(message, true);
        });
    if (!task) return nullptr;
    message_.clear();
    messageFailed_ = false;
    showStatus();
    return task;
}

// Closes the page's side of an action and leaves the task alone; ending that is up to the caller
// or the runner. The cancel flag has to be read before the meter is reset, or a cancelled restore
// would be shown in the error colour.
void BackupPage::finish(const std::string& message, bool failed) {
    // A cancel asked for is no failure: the data stayed as it was.
    if (meter_ && meter_->cancelled) failed = false;
    meterTimer_->stop();
    meter_.reset();
    message_ = message;
    messageFailed_ = failed;
    showStatus();
}

void BackupPage::showRestoreMeter() {
    if (!meter_) return;
    // The bar takes int values, so a count above INT_MAX is held at INT_MAX instead of wrapping to
    // a negative number. With a total of 0 the range is 0 to 0 and the bar simply moves.
    const auto bounded = [](std::size_t count) { return static_cast<int>(std::min<std::size_t>(count, INT_MAX)); };
    progress_->setRange(0, bounded(meter_->total));
    progress_->setValue(bounded(meter_->written));
    // The translated text gets Qt's own marks for value and maximum, which the bar replaces as it
    // paints: 40 written of 120 reads "Restaurando: 40 de 120 registros".
    progress_->setFormat(t("Restaurando: {0} de {1} registros", {"%v", "%m"}));
    progress_->setTextVisible(true);
}

// The answer has three cases the callers rely on: nullopt when the dialog was cancelled, an empty
// string for a backup without a password, otherwise the text typed. An empty string must therefore
// not be taken for a cancel.
std::optional<std::string> BackupPage::askPassword(bool creating) {
    const QVariant result = showAppDialog(this, [&](QDialog& dialog) -> QWidget* {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        // Stays null when a backup is opened, and the lambdas below use that as the sign of the
        // shorter form: the password is then asked for, with no choice and no second field.
        QCheckBox* usePassword = nullptr;
        if (creating) {
            usePassword = new QCheckBox(t("Usar senha (opcional)"));
            usePassword->setObjectName("backup-use-password");
            column->addWidget(usePassword);
        }
        auto* passwordLabel = new QLabel(t("Senha"));
        auto* password = new QLineEdit;
        password->setObjectName("backup-password");
        password->setEchoMode(QLineEdit::Password);
        passwordLabel->setBuddy(password);
        auto* passwordError = errorLabel("backup-password-error");
        auto* repeatLabel = new QLabel(t("Repita a senha"));
        auto* repeat = new QLineEdit;
        repeat->setObjectName("backup-password-repeat");
        repeat->setEchoMode(QLineEdit::Password);
        repeatLabel->setBuddy(repeat);
        auto* repeatError = errorLabel("backup-password-repeat-error");
        for (QWidget* widget : {static_cast<QWidget*>(passwordLabel), static_cast<QWidget*>(password),
                                static_cast<QWidget*>(passwordError), static_cast<QWidget*>(repeatLabel),
                                static_cast<QWidget*>(repeat), static_cast<QWidget*>(repeatError)}) {
            column->addWidget(widget);
        }
        auto* cancel = new QPushButton(t("Cancelar"));
        cancel->setObjectName("backup-cancel");
        auto* main = new QPushButton;
        main->setObjectName("backup-continue");
        const auto withPassword = [usePassword] { return !usePassword || usePassword->isChecked(); };
        // Captures the widget pointers by value, because it runs again on later toggles, after the
        // enclosing lambda has returned. Unticking the box also hides old errors, which would
        // otherwise stand there without their fields.
        const auto arrange = [=] {
            const bool shown = withPassword();
            passwordLabel->setVisible(shown);
            password->setVisible(shown);
            repeatLabel->setVisible(shown && usePassword);
            repeat->setVisible(shown && usePassword);
            if (!shown) {
                passwordError->hide();
                repeatError->hide();
            }
            main->setText(t(shown ? "Continuar" : "Criar sem senha"));
            if (shown) password->setFocus();
        };
        if (usePassword) QObject::connect(usePassword, &QCheckBox::toggled, body, arrange);
        arrange();
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
        QObject::connect(main, &QPushButton::clicked, &dialog, [=, &dialog] {
            if (!withPassword()) {
                // A QVariant holding an empty QString is still valid, which keeps "no password"
                // apart from a cancelled dialog in the isValid() test at the end.
                closeDialog(dialog, QString());
                return;
            }
            const std::string typed = password->text().toStdString();
            // Both checks run before anything is decided, so one click shows the errors of both
            // fields. The dialog stays open until neither reports a problem.
            const auto problem = backupPasswordProblem(creating, typed);
            passwordError->setText(problem ? t(*problem) : QString());
            passwordError->setVisible(problem.has_value());
            std::optional<std::string> repeatProblem;
            if (usePassword) repeatProblem = backupRepeatProblem(typed, repeat->text().toStdString());
            repeatError->setText(repeatProblem ? t(*repeatProblem) : QString());
            repeatError->setVisible(repeatProblem.has_value());
            if (!problem && !repeatProblem) closeDialog(dialog, password->text());
        });
        auto* content = dialogContent(dialog, t(creating ? "Criar backup" : "Senha do backup"), body, {cancel, main});
        // The form grows when the password fields appear; the scroll area keeps its buttons within
        // reach in a low window.
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(content);
        return scroll;
    });
    if (!result.isValid()) return std::nullopt;
    return result.toString().toStdString();
}

void BackupPage::create() {
    // The task is taken before the password is asked, so no other work can get hold of the runner
    // between the dialog and the first step.
    const std::shared_ptr<RunnerTask> task = begin(kCreateFailure);
    if (!task) return;
    QPointer<BackupPage> self(this);
    const auto password = askPassword(true);
    if (!self) return; // the page was closed meanwhile; the task ends as it goes
    if (!password) {
        task->end();
        return;
    }
    auto job = std::make_shared<Job>();
    job->password = *password;
    // One instant, in UTC, goes into both the archive and the suggested file name, so the two
    // agree however long the dialogs stay open.
    job->instant = core::DateTime::nowUtc();
    // The step holds the task weakly, since a strong pointer inside a step that the task keeps
    // would make the task own itself. If the task is gone by the time the closure runs, lock()
    // gives null and saveEncoded() returns at once.
    task->step([self, job, weak = std::weak_ptr<RunnerTask>(task)](Ledger& ledger) -> std::function<void()> {
        job->records = ledger.backupRecords();
        job->bytes = BackupArchive(job->instant, job->records).encrypt(job->password);
        return [self, job, weak] {
            if (self) self->saveEncoded(job, weak.lock());
        };
    });
}

// The archive is already encoded when the destination is asked for, so a cancel here just drops
// the bytes with the job and leaves the disk untouched.
void BackupPage::saveEncoded(const std::shared_ptr<Job>& job, const std::shared_ptr<RunnerTask>& task) {
    if (!task) return;
    const std::string name = backupFileName(job->instant);
    QPointer<BackupPage> self(this);
    const QString path = dialogs_.save(this, qs(name));
    if (!self) return;
    if (path.isEmpty()) {
        task->end();
        return;
    }
    job->path = toPath(path);
    // The reminder of the home follows the new date: the books are read again.
    task->last([self, job, name](Ledger& ledger) -> std::function<void()> {
        // The file comes first: if writing it throws, the step fails before a date is recorded,
        // and the last confirmed backup stays the older one.
        saveBackupFile(job->path, name, job->bytes);
        const core::DateTime now = core::DateTime::nowLocal();
        bool dated = true;
        // The file is already written here, so a failure to record its date must not make the
        // whole action read as failed. It is reported, and the user gets the second message below
        // instead.
        try {
            ledger.saveBackupDate(now, job->records);
        } catch (...) {
            reportFailure("tolvek.store", "recording the backup date");
            dated = false;
        }
        return [self, now, dated] {
            if (!self) return;
            // Set even when the date could not be recorded, as the file does exist; the page then
            // shows a date that the ledger may not have.
            self->lastBackup_ = now;
            self->finish(dated ? app::tr("Backup salvo no destino escolhido.")
                               : app::tr("Backup salvo. A data não pôde ser registrada no app."));
        };
    }, true);
}

// With recovery set no file is asked for; the path comes from the ledger, which is at hand only
// inside the step. From there both ways are the same, password and confirmation included.
void BackupPage::restore(bool recovery) {
    const std::shared_ptr<RunnerTask> task = begin(kRestoreFailure);
    if (!task) return;
    auto job = std::make_shared<Job>();
    if (!recovery) {
        QPointer<BackupPage> self(this);
        const QString path = dialogs_.open(this);
        if (!self) return;
        if (path.isEmpty()) {
            task->end();
            return;
        }
        job->path = toPath(path);
    }
    const QPointer<BackupPage> self(this);
    task->step([self, job, recovery, weak = std::weak_ptr<RunnerTask>(task)](Ledger& ledger) -> std::function<void()> {
        if (recovery) job->path = ledger.recoveryBackup();
        job->bytes = readBackupFile(job->path);
        // Found out from the bytes themselves, so the password dialog opens just for a file that
        // needs it.
        job->needsPassword = BackupArchive::requiresPassword(job->bytes);
        return [self, job, weak] {
            if (self) self->askRestorePassword(job, weak.lock());
        };
    });
}

void BackupPage::askRestorePassword(const std::shared_ptr<Job>& job, const std::shared_ptr<RunnerTask>& task) {
    if (!task) return;
    if (job->needsPassword) {
        QPointer<BackupPage> self(this);
        const auto password = askPassword(false);
        if (!self) return;
        if (!password) {
            task->end();
            return;
        }
        job->password = *password;
    }
    const QPointer<BackupPage> self(this);
    task->step([self, job, weak = std::weak_ptr<RunnerTask>(task)](Ledger&) -> std::function<void()> {
        // A throw here fails the step and with it the action, before any record has been touched;
        // another try starts again from the restore button.
        job->archive = BackupArchive::decrypt(job->bytes, job->password);
        return [self, job, weak] {
            if (self) self->confirmRestore(job, weak.lock());
        };
    });
}

// The last stop before the data is replaced: the archive is already decrypted, so the dialog can
// show its date and counts. Closing the dialog without an answer counts as a no.
void BackupPage::confirmRestore(const std::shared_ptr<Job>& job, const std::shared_ptr<RunnerTask>& task) {
    if (!task) return;
    const BackupCounts counts = backupCounts(job->archive->records());
    QPointer<BackupPage> self(this);
    const QVariant answer = showAppDialog(this, [&](QDialog& dialog) -> QWidget* {
        auto* text = wrapped(new QLabel(t(
            "Backup de {0}\n{1} lançamentos, {2} contatos e {3} atividades personalizadas.\n\nA restauração "
            "substitui os dados ativos. Antes disso, o app guarda uma cópia local dos dados atuais com a mesma "
            "opção de senha do backup escolhido.",
            {formatDate(job->archive->date()).toStdString(), std::to_string(counts.entries),
             std::to_string(counts.contacts), std::to_string(counts.activities)})));
        text->setObjectName("backup-confirm-text");
        auto* cancel = new QPushButton(t("Cancelar"));
        cancel->setObjectName("backup-cancel");
        auto* yes = new QPushButton(t("Restaurar"));
        yes->setObjectName("backup-restore-confirm");
        connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, false); });
        connect(yes, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, true); });
        // Return keeps the current data: only a deliberate click replaces it.
        return dialogContent(dialog, t("Substituir os dados atuais?"), text, {yes, cancel});
    });
    if (!self) return;
    if (!answer.isValid() || !answer.toBool()) {
        task->end();
        return;
    }
    // The bar measures the records written; the cancel is heard between two.
    meter_ = std::make_shared<RestoreMeter>();
    // Set in advance from the archive, so the bar has its full range before the first progress
    // call.
    meter_->total = job->archive->records().size();
    cancelRestore_->setEnabled(true);
    // The order matters: with meter_ set, showStatus() reveals the cancel button and leaves the
    // bar's range alone, and showRestoreMeter() then gives the bar its numbers at once instead of
    // at the first tick.
    showStatus();
    showRestoreMeter();
    meterTimer_->start();
    // The step keeps its own share of the meter, because finish() or the end of the page lets go
    // of meter_ while the callback may still write to it.
    task->step([self, job, meter = meter_, weak = std::weak_ptr<RunnerTask>(task)](Ledger& ledger) -> std::function<void()> {
        const RecordSet current = ledger.backupRecords();
        if (!current.empty()) {
            // The recovery copy is encoded from the current records before they are replaced, with
            // the password just used. Going back to it later asks for that password, or for none
            // after a plain backup.
            job->recoveryBytes = BackupArchive(core::DateTime::nowUtc(), current).encrypt(job->password);
        }
        Ledger::RestoreOptions options;
        options.recoveryBytes = job->recoveryBytes;
        options.progress = [meter](std::size_t written, std::size_t total) {
            meter->written = written;
            meter->total = total;
            // False asks the ledger to stop, so the flag is turned round here.
            return !meter->cancelled;
        };
        ledger.restoreRecords(job->archive->records(), current, options);
        return [self, job, weak] {
            const std::shared_ptr<RunnerTask> task = weak.lock();
            if (!self || !task) return;
            // Not set to false otherwise: without new bytes, what readStatus() found earlier still
            // stands.
            if (job->recoveryBytes) self->recoveryAvailable_ = true;
            emit self->restored();
            // A receiver of the signal may have closed the page, so the pointer is tested again
            // before a member is used.
            if (!self) return;
            if (!self->onRestored_) {
                self->finish(app::tr("Backup restaurado."));
                task->end(true);
                return;
            }
            // The restore ends once the data opened again is shown.
            self->onRestored_([self, task] {
                if (self) self->finish(app::tr("Backup restaurado."));
                task->end();
            });
        };
    });
}

} // namespace app
