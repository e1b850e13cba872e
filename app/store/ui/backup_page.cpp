#include "app/store/ui/backup_page.h"

#include <filesystem>

#include <QAccessible>
#include <QCheckBox>
#include <QDialog>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QStyle>
#include <QVBoxLayout>
#include <QtConcurrent>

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
#include "core/errors.h"

namespace app {

namespace fs = std::filesystem;

namespace {

fs::path toPath(const QString& path) {
#ifdef _WIN32
    return fs::path(path.toStdWString());
#else
    return fs::path(path.toStdString());
#endif
}

const char* const kCreateFailure = "Não foi possível salvar o backup. Confira o destino e tente novamente.";
const char* const kRestoreFailure = "Não foi possível restaurar. Confira se escolheu um arquivo de backup válido.";

QLabel* wrapped(QLabel* label) {
    label->setWordWrap(true);
    return label;
}


QLabel* errorLabel(const char* name) {
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setStyleSheet("color: #b3261e;");
    label->hide();
    return label;
}

} // namespace

// What the steps of one action hand to each other.
struct BackupPage::Job {
    std::string password;
    core::DateTime instant;
    RecordSet records;
    core::Bytes bytes;
    fs::path path;
    bool needsPassword = false;
    std::optional<BackupArchive> archive;
    std::optional<core::Bytes> recoveryBytes;
};

BackupPage::BackupPage(const std::optional<Ledger>& ledger, bool createOnOpen, FileDialogs dialogs, QWidget* parent)
    : QWidget(parent), ledger_(ledger), dialogs_(std::move(dialogs)) {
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
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->hide();
    column->addWidget(progress_);
    messageLabel_ = wrapped(new QLabel);
    messageLabel_->setObjectName("backup-message");
    messageLabel_->hide();
    column->addWidget(messageLabel_);
    column->addStretch();

    connect(save_, &QPushButton::clicked, this, &BackupPage::create);
    connect(restore_, &QPushButton::clicked, this, [this] { restore(false); });
    connect(recovery_, &QPushButton::clicked, this, [this] { restore(true); });
    new LanguageScope(this, [this] { retranslate(); });
    readStatus();
    retranslate();
    if (createOnOpen) QTimer::singleShot(0, this, &BackupPage::create);
}

BackupPage::~BackupPage() = default;

BackupPage::FileDialogs BackupPage::defaultFileDialogs() {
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

QString BackupPage::formatDate(const core::DateTime& date) {
    const core::DateTime local = date.toLocal();
    const QString day = QString("%1/%2/%3")
                            .arg(local.day(), 2, 10, QChar('0'))
                            .arg(local.month(), 2, 10, QChar('0'))
                            .arg(local.year());
    const QLocale locale(qs(AppLanguage::selected()));
    return day + " · " + locale.toString(QTime(local.hour(), local.minute()), "HH:mm");
}

void BackupPage::readStatus() {
    try {
        const Ledger& ledger = ledger_.value();
        lastBackup_ = ledger.readBackupDate();
        recoveryAvailable_ = fs::exists(ledger.recoveryBackup());
    } catch (const std::exception&) {
        message_ = app::tr("Não foi possível ler a data do último backup.");
        messageFailed_ = true;
    }
    showStatus();
}

void BackupPage::showStatus() {
    status_->setText(lastBackup_ ? t("Último backup confirmado: {0}", {formatDate(*lastBackup_).toStdString()})
                                 : t("Nenhum backup confirmado neste aparelho."));
    recovery_->setVisible(recoveryAvailable_);
    for (QPushButton* button : {save_, restore_, recovery_}) button->setEnabled(!busy_);
    progress_->setVisible(busy_);
    messageLabel_->setText(qs(message_));
    // A failure reads as an error, in the error colour of the form fields.
    messageLabel_->setStyleSheet(messageFailed_ ? "color: #b3261e;" : QString());
    messageLabel_->setProperty("failure", messageFailed_);
    messageLabel_->setVisible(!message_.empty());
    if (!message_.empty()) {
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
    showStatus();
}

bool BackupPage::begin() {
    if (busy_ || !ledger_) return false;
    busy_ = true;
    message_.clear();
    showStatus();
    emit busyChanged(true);
    return true;
}

void BackupPage::finish(const std::string& message, bool failed) {
    message_ = message;
    messageFailed_ = failed;
    busy_ = false;
    showStatus();
    emit busyChanged(false);
}

void BackupPage::background(std::function<void()> work, std::function<void()> next, std::string failureText) {
    auto* watcher = new QFutureWatcher<std::optional<std::string>>(this);
    connect(watcher, &QFutureWatcher<std::optional<std::string>>::finished, this,
            [this, watcher, next = std::move(next)] {
                const std::optional<std::string> failure = watcher->result();
                watcher->deleteLater();
                if (failure) finish(*failure, true);
                else next();
            });
    watcher->setFuture(QtConcurrent::run([work = std::move(work), failureText]() -> std::optional<std::string> {
        try {
            work();
            return std::nullopt;
        } catch (const core::FormatException& e) {
            return e.message();
        } catch (const std::exception&) {
            return failureText;
        }
    }));
}

std::optional<std::string> BackupPage::askPassword(bool creating) {
    const QVariant result = showAppDialog(this, [&](QDialog& dialog) -> QWidget* {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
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
                closeDialog(dialog, QString());
                return;
            }
            const std::string typed = password->text().toStdString();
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
    if (!begin()) return;
    QPointer<BackupPage> self(this);
    const auto password = askPassword(true);
    if (!self) return; // the page was closed meanwhile
    if (!password) {
        finish();
        return;
    }
    auto job = std::make_shared<Job>();
    job->password = *password;
    job->instant = core::DateTime::nowUtc();
    Ledger ledger = *ledger_;
    background(
        [job, ledger]() mutable {
            job->records = ledger.backupRecords();
            job->bytes = BackupArchive(job->instant, job->records).encrypt(job->password);
        },
        [this, job, ledger]() mutable {
            const std::string name = backupFileName(job->instant);
            QPointer<BackupPage> self(this);
            const QString path = dialogs_.save(this, qs(name));
            if (!self) return;
            if (path.isEmpty()) {
                finish();
                return;
            }
            job->path = toPath(path);
            background([job, name] { saveBackupFile(job->path, name, job->bytes); },
                       [this, job, ledger]() mutable {
                           const core::DateTime now = core::DateTime::nowLocal();
                           std::string message = app::tr("Backup salvo no destino escolhido.");
                           try {
                               ledger.saveBackupDate(now, job->records);
                           } catch (const std::exception&) {
                               message = app::tr("Backup salvo. A data não pôde ser registrada no app.");
                           }
                           lastBackup_ = now;
                           finish(message);
                       },
                       app::tr(kCreateFailure));
        },
        app::tr(kCreateFailure));
}

void BackupPage::restore(bool recovery) {
    if (!begin()) return;
    Ledger ledger = *ledger_;
    auto job = std::make_shared<Job>();
    if (recovery) {
        job->path = ledger.recoveryBackup();
    } else {
        QPointer<BackupPage> self(this);
        const QString path = dialogs_.open(this);
        if (!self) return;
        if (path.isEmpty()) {
            finish();
            return;
        }
        job->path = toPath(path);
    }
    const std::string failure = app::tr(kRestoreFailure);
    const auto install = [this, job, ledger, failure] {
        background(
            [job, ledger]() mutable {
                const RecordSet current = ledger.backupRecords();
                if (!current.empty()) {
                    job->recoveryBytes = BackupArchive(core::DateTime::nowUtc(), current).encrypt(job->password);
                }
                Ledger::RestoreOptions options;
                options.recoveryBytes = job->recoveryBytes;
                ledger.restoreRecords(job->archive->records(), current, options);
            },
            [this, job] {
                if (job->recoveryBytes) recoveryAvailable_ = true;
                emit restored();
                if (!onRestored_) {
                    finish(app::tr("Backup restaurado."));
                    return;
                }
                QPointer<BackupPage> self(this);
                onRestored_([self] {
                    if (self) self->finish(app::tr("Backup restaurado."));
                });
            },
            failure);
    };
    const auto confirm = [this, job, install] {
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
            return dialogContent(dialog, t("Substituir os dados atuais?"), text, {cancel, yes});
        });
        if (!self) return;
        if (!answer.isValid() || !answer.toBool()) {
            finish();
            return;
        }
        install();
    };
    background(
        [job] {
            job->bytes = readBackupFile(job->path);
            job->needsPassword = BackupArchive::requiresPassword(job->bytes);
        },
        [this, job, confirm, failure] {
            if (job->needsPassword) {
                QPointer<BackupPage> self(this);
                const auto password = askPassword(false);
                if (!self) return;
                if (!password) {
                    finish();
                    return;
                }
                job->password = *password;
            }
            background([job] { job->archive = BackupArchive::decrypt(job->bytes, job->password); }, confirm, failure);
        },
        failure);
}

} // namespace app
