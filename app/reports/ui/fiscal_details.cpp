/*
 * Shows one year's fiscal figures as an editable page and renders them as PDF sheets. load() reads
 * the year's map through the background runner into saved_, rebuild() builds the widgets from it,
 * and save() merges the typed figures into a fresh read of the map and stores the result. dirty()
 * compares the fields with saved_; together with busy_ it decides which actions may start, and
 * updateState() mirrors both into the enabled state of the controls. The sheets and the mirror are
 * drawn from saved_, not from the fields, so they are refused while edits are pending. Each
 * rebuild destroys the widgets, so pointers to them hold only until the next one.
 */
#include "app/reports/ui/fiscal_details.h"

#include <QBuffer>
#include <QComboBox>
#include <QDialog>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/i18n/app_language.h"
#include "app/i18n/formats.h"
#include "app/reports/ui/collapsible_section.h"
#include "app/reports/ui/layout_clearing.h"
#include "app/reports/ui/mirror_pdf.h"
#include "app/reports/ui/mirror_preview.h"
#include "app/reports/ui/report_output.h"
#include "app/shell/date_input.h"
#include "app/shell/text_editing.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/scroll_to_top_list.h"
#include "app/shell/ui/ime_line_edit.h"
#include "app/shell/ui/language_scope.h"
#include "app/shell/ui/pdf_document.h"
#include "app/shell/ui/qt_text.h"
#include "app/store/ledger.h"
#include "app/shell/failure.h"
#include "core/civil_time.h"
#include "core/errors.h"

namespace app {
namespace {

// The help texts are functions, not constants, so each rebuild translates them into the language
// in force at that moment.
std::string incomeHelp() {
    return app::tr("Use o 源泉徴収票 para conferir salário bruto, rendimento salarial e retenção. Se houver mais de um "
                   "empregador, confira os totais sem duplicar salários já incluídos em outra via.");
}
// Shown in the form and also printed on the national conference sheet, so a change here alters
// both.
std::string nationalHelp() {
    return app::tr("Informe as deduções e os valores finais já conferidos no formulário ou no cálculo oficial. A "
                   "retenção do salário fica registrada separadamente do total retido de todas as fontes.");
}
std::string residentHelp() {
    return app::tr("Use esta folha em qualquer município como referência para localizar os campos pelo nome em "
                   "japonês. Confira o formulário do município e informe as deduções locais separadamente. Consulte o "
                   "aviso oficial para o valor final.");
}

// The label has no parent yet; the layout it is added to hands it to its widget. A name is set
// only where one is passed.
QLabel* text(const std::string& content, const char* name = nullptr) {
    auto* label = new QLabel(qs(content));
    label->setWordWrap(true);
    if (name) label->setObjectName(name);
    return label;
}

// A missing key and a value that is not a whole number, such as "120" in quotes or 1.5, both count
// as nothing saved. Callers need no further type check.
std::optional<std::int64_t> savedValue(const core::Json& map, std::string_view key) {
    const auto found = map.find(std::string(key));
    if (found == map.end() || !found->is_number_integer()) return std::nullopt;
    return found->get<std::int64_t>();
}

// Nothing saved gives an empty string while a saved 0 gives "0". The form relies on this
// difference between a pending value and a confirmed zero.
std::string decimal(const core::Json& map, std::string_view key) {
    const auto value = savedValue(map, key);
    return value ? std::to_string(*value) : std::string();
}

// The digits (and sign) a figure takes as it is typed.
constexpr std::size_t kFigureChars = 15;

// "^-?[0-9]+$" and a whole number that fits.
std::optional<std::int64_t> figureOf(const std::string& text) {
    // The number of leading characters to skip: 1 for "-12", 0 for "12". A lone "-" then has a
    // length equal to it and is refused below, as empty text is.
    const std::size_t digits = !text.empty() && text[0] == '-' ? 1 : 0;
    if (text.size() == digits || text.size() > 19) return std::nullopt;
    for (std::size_t i = digits; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    // Nineteen digits can still be too large: 9999999999999999999 passes the checks above, and
    // std::stoll throws out_of_range for it, which becomes "no figure".
    try {
        return std::stoll(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

FiscalDetails::FiscalDetails(PageContext context, int year, std::vector<int> years,
                             std::optional<std::int64_t> businessRevenue, std::optional<std::int64_t> businessIncome,
                             int reloadCounter, QWidget* parent)
    : QWidget(parent), context_(std::move(context)), year_(year), years_(std::move(years)),
      businessRevenue_(businessRevenue), businessIncome_(businessIncome), reloadCounter_(reloadCounter) {
    setObjectName("fiscal-details");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* holder = new QWidget;
    auto* centred = new QHBoxLayout(holder);
    centred->setContentsMargins(20, 20, 20, 20);
    auto* body = new QWidget;
    body->setMaximumWidth(760);
    column_ = new QVBoxLayout(body);
    // The page scrolls; its sections are never squeezed below their height.
    column_->setSizeConstraint(QLayout::SetMinimumSize);
    centred->addWidget(body);
    outer->addWidget(new ScrollToTopList(QMargins(), {holder}));
    // A language change rebuilds every label, so the typed text has to be carried over; the plain
    // rebuild() below has nothing to carry.
    new LanguageScope(this, [this] { rebuild(true); });
    rebuild();
    // Queued, so loading starts from the event loop once the constructor has returned, and
    // connections made to settled() right after construction are in place.
    QMetaObject::invokeMethod(this, [this] { load(); }, Qt::QueuedConnection);
}

QString FiscalDetails::message() const { return qs(message_); }

// Compares text, not numbers: "0100" differs from a saved 100 and counts as an edit. With no form
// built inputs_ is empty, so only the income profile can make the page dirty.
bool FiscalDetails::dirty() const {
    if (incomeProfile_ != savedValue(saved_, "incomeProfile").value_or(0)) return true;
    for (const auto& [key, input] : inputs_)
        if (input->text().trimmed().toStdString() != decimal(saved_, key)) return true;
    return false;
}

// The text is kept in message_ apart from its label because rebuild() destroys the label and then
// shows the same message in a new one.
void FiscalDetails::setMessage(const std::string& text) {
    message_ = text;
    if (messageLine_) {
        messageLine_->setText(qs(message_));
        messageLine_->setVisible(!message_.empty());
    }
}

// settled() is emitted only on becoming idle, after the controls have been updated, so a listener
// finds them in their final state.
void FiscalDetails::setBusy(bool busy) {
    busy_ = busy;
    updateState();
    if (!busy) emit settled();
}

// With preserveDraft, a result that arrives while the fields differ from saved_ is dropped rather
// than written over them. The caller sets busy_ beforehand if the page should be locked meanwhile.
void FiscalDetails::load(bool preserveDraft) {
    // Without a ledger there is nothing to read: the page is rebuilt idle and, as long as loaded_
    // is false, without a form.
    if (!context_.runner || !context_.runner->hasLedger()) {
        busy_ = false;
        rebuild();
        return;
    }
    const int year = year_;
    // The page may be destroyed before the result arrives. The callbacks therefore hold a guarded
    // pointer and test it before touching any member.
    const QPointer<FiscalDetails> self(this);
    // The work is in two steps: the first function only reads the ledger, and the function it
    // returns applies the map to the page. Widgets belong in the second step alone.
    const bool started = context_.runner->run(
        this,
        [self, year, preserveDraft](Ledger& ledger) -> std::function<void()> {
            core::Json map = ledger.readFiscalYear(year);
            return [self, year, preserveDraft, map = std::move(map)] {
                // A result for a year that is no longer the chosen one must not fill the fields of
                // another.
                if (!self || self->year_ != year) return;
                if (preserveDraft && self->dirty()) {
                    self->setBusy(false);
                    return;
                }
                // Anything but an object is replaced by an empty one, so later lookups by key
                // simply find nothing.
                self->saved_ = map.is_object() ? map : core::Json::object();
                self->incomeProfile_ = savedValue(self->saved_, "incomeProfile").value_or(0);
                self->loaded_ = true;
                // Cleared directly and not through setBusy(), since rebuild() ends with
                // updateState() and must already see the page as idle. That is why settled() is
                // emitted by hand below.
                self->busy_ = false;
                self->rebuild();
                emit self->settled();
            };
        },
        "Não foi possível ler os dados fiscais do ano.",
        [self](const std::string& failure) {
            if (!self) return;
            self->setMessage(app::tr(failure));
            self->setBusy(false);
        },
        false);
    if (!started) {
        // Another action holds the runner: try again once it ends.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(context_.runner, &BackgroundRunner::busyChanged, this,
                              [this, preserveDraft, connection](bool running) {
                                  if (running) return;
                                  disconnect(*connection);
                                  load(preserveDraft);
                              });
    }
}

void FiscalDetails::setReloadCounter(int counter) {
    if (counter == reloadCounter_) return;
    // Stored before the edits are examined, so the same counter passed again does not repeat the
    // message.
    reloadCounter_ = counter;
    // Pending edits win over the newer data: the fields stay as typed and the user is told that
    // saving applies them.
    if (dirty()) {
        setMessage(app::tr("Há dados atualizados de outro aparelho. Seus campos em edição foram preservados; ao salvar, "
                           "você aplica os valores desta tela."));
        return;
    }
    if (busy_) return;
    // load() does not raise busy_ itself. The controls are locked here first, so nothing can be
    // typed between the request and its result.
    busy_ = true;
    updateState();
    load(true);
}

void FiscalDetails::chooseYear(int year) {
    // The year cannot change over unsaved edits, because the rebuild below discards the fields
    // without keeping their text.
    if (year == year_ || busy_ || dirty()) return;
    year_ = year;
    // Makes rebuild() leave out the form until the new year has been read, so the old year's
    // figures never appear under the new one. year_ is already set, as rebuild() selects it in the
    // list.
    loaded_ = false;
    busy_ = true;
    message_.clear();
    rebuild();
    load();
}

// Returns the message to show, or nothing when the field is acceptable. Blank is acceptable, as a
// pending value; "-5" is accepted only for fields that allow negatives. The form must exist, since
// at() throws for a key without an input.
std::optional<std::string> FiscalDetails::fieldProblem(const FiscalField& field) const {
    const std::string typed = inputs_.at(std::string(field.key))->text().trimmed().toStdString();
    if (typed.empty()) return std::nullopt;
    const auto value = figureOf(typed);
    if (!value || (*value < 0 && !fiscalFieldAllowsNegative(field.key))) return app::tr("Informe um valor inteiro em ienes.");
    return std::nullopt;
}

void FiscalDetails::save() {
    if (busy_ || !dirty() || !context_.runner) return;
    // The loop does not stop at the first problem: each field's line is set or hidden in the same
    // pass, which also clears messages left from an earlier attempt.
    bool valid = true;
    for (const FiscalField& field : fiscalFields()) {
        const auto problem = fieldProblem(field);
        QLabel* line = problems_.at(std::string(field.key));
        line->setText(qs(problem.value_or("")));
        line->setVisible(problem.has_value());
        valid &= !problem;
    }
    if (!valid) return;
    // Tests whether the fields are filled, not their amounts, so 0 in one and 5000 in the other is
    // refused too. One of the two must be blank.
    if (!inputs_.at("nationalDue")->text().trimmed().isEmpty() &&
        !inputs_.at("nationalRefund")->text().trimmed().isEmpty()) {
        setMessage(app::tr("Preencha apenas imposto a pagar ou restituição."));
        return;
    }
    // A blank field yields no figure, so its key is absent from the values, whereas a typed 0 is
    // passed on as 0.
    FiscalFigures figures;
    figures.incomeProfile = incomeProfile_;
    for (const FiscalField& field : fiscalFields())
        if (const auto value = figureOf(inputs_.at(std::string(field.key))->text().trimmed().toStdString()))
            figures.values[std::string(field.key)] = *value;
    const int year = year_;
    const QPointer<FiscalDetails> self(this);
    const bool started = context_.runner->run(
        this,
        [self, year, figures](Ledger& ledger) -> std::function<void()> {
            // The map as it is now, not as this screen read it: keys written
            // meanwhile by the preparation or another device are kept.
            core::Json written = writeFiscalFigures(ledger.readFiscalYear(year), figures);
            ledger.saveFiscalYear(year, written);
            return [self, written = std::move(written)] {
                if (!self) return;
                // saved_ must be replaced before showSaved() and setBusy(false), since both read
                // it: the first fills the fields from it, the second compares against it to
                // disable saving again.
                self->saved_ = written;
                self->showSaved();
                self->setMessage(app::tr("Dados fiscais salvos."));
                self->setBusy(false);
            };
        },
        "Não foi possível salvar os dados fiscais.",
        [self](const std::string& failure) {
            if (!self) return;
            self->setMessage(app::tr(failure));
            self->setBusy(false);
        },
        false);
    // The page turns busy only when the runner took the work. Otherwise no callback would come to
    // release it; the edits stay and the user can save again.
    if (!started) return;
    message_.clear();
    setMessage("");
    setBusy(true);
}

// Rewrites the fields in the saved form, so that "0100" becomes "100" once saved_ holds 100 and
// the page stops being dirty.
void FiscalDetails::showSaved() {
    for (const auto& [key, input] : inputs_) {
        // Without the blocker each setText() would run the textChanged handler, which clears the
        // message and updates the whole page once per field.
        const QSignalBlocker quiet(input);
        input->setText(qs(decimal(saved_, key)));
    }
}

// Income figures count for either sheet because both print them ahead of or beside their own
// section's. A saved 0 is enough.
bool FiscalDetails::hasOutput(FiscalSection section) const {
    for (const FiscalField& field : fiscalFields())
        if ((field.section == FiscalSection::income || field.section == section) && savedValue(saved_, field.key))
            return true;
    return false;
}

void FiscalDetails::conferenceSheet(FiscalSection section, bool print) {
    // The sheet is drawn from saved_, so it is refused while the fields say something else, or
    // when it would have no rows.
    if (busy_ || dirty() || !hasOutput(section)) return;
    const std::string name = fiscalSheetFileName(section, year_);
    std::optional<std::string> path;
    setMessage("");
    try {
        PdfTheme::standard(); // registers the fonts on this thread
    } catch (...) {
        setMessage(reportFailure("tolvek.reports", "loading the PDF fonts", app::tr("Não foi possível abrir ou salvar o PDF.")));
        return;
    }
    setBusy(true);
    const QPointer<FiscalDetails> self(this);
    buildPdfOffUiThread(
        this, [section, year = year_, map = saved_] { return fiscalConferenceSheetPdf(section, year, map); },
        [self, name, print](QByteArray bytes) {
            if (!self) return;
            try {
                if (print)
                    printReportPdf(bytes, name, self, printServicesOf(self->context_));
                else
                    saveReportPdf(bytes, name);
            } catch (...) {
                const std::string shown = reportFailure("tolvek.reports", print ? "printing a fiscal sheet" : "saving a fiscal sheet",
                                                        app::tr("Não foi possível abrir ou salvar o PDF."));
                // self is tested again because the page may have gone away while the print or save
                // step was running.
                if (self) self->setMessage(shown);
            }
            if (self) self->setBusy(false);
        },
        [self](std::exception_ptr failure) {
            // The failure is reported before the page is checked, so it is not lost when the page
            // has been closed; only showing it needs the page.
            const std::string shown = reportFailure("tolvek.reports", "building a fiscal sheet", failure,
                                                    app::tr("Não foi possível abrir ou salvar o PDF."));
            if (!self) return;
            self->setMessage(shown);
            self->setBusy(false);
        });
}

void FiscalDetails::previewNational() {
    if (busy_ || dirty()) return;
    showPdfPreview(this, app::tr("Espelho nacional · 第一表 · 2025"), "kakutei-espelho-2025.pdf",
                   [map = saved_] { return nationalMirror2025Pdf(map); }, {});
}

// Besides building the section, this registers its widgets in inputs_, problems_, editable_ and
// sheetButtons_. rebuild() must have emptied those first, or they would keep pointers to destroyed
// widgets.
QWidget* FiscalDetails::section(FiscalSection section, const std::string& help) {
    auto* content = new QWidget;
    content->setObjectName("fiscal-section");
    auto* column = new QVBoxLayout(content);
    QWidget* box = collapsibleSection(qs(fiscalSectionLabel(section)), content, section == FiscalSection::income);
    column->addWidget(text(help));
    if (section == FiscalSection::income && businessRevenue_ && businessIncome_) {
        auto* use = new QPushButton(qs(app::tr("Usar valores como renda empresarial · 営業等")));
        use->setObjectName("fiscal-use-business");
        use->setFlat(true);
        // The fields are looked up at the click, so it does not matter that they are created
        // further down. setText() fires textChanged, which makes the page dirty as typing does;
        // nothing is stored until the user saves.
        connect(use, &QPushButton::clicked, this, [this] {
            inputs_.at("businessGross")->setText(QString::number(*businessRevenue_));
            inputs_.at("businessNet")->setText(QString::number(*businessIncome_));
        });
        editable_.push_back(use);
        column->addWidget(use, 0, Qt::AlignLeft);
    }
    for (const FiscalField& field : fiscalFields()) {
        if (field.section != section) continue;
        const std::string key(field.key);
        column->addWidget(text(fiscalFieldLabel(field)));
        auto* row = new QHBoxLayout;
        auto* input = new QLineEdit(qs(decimal(saved_, key)));
        input->setObjectName(qs("fiscal:" + key));
        input->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // The one amount input: letters never get in; the sign only where
        // the figure may be negative.
        ImeLineEdit::attach(input, numberFormatters({std::make_shared<AmountInputFormatter>(
                                       kFigureChars, fiscalFieldAllowsNegative(key), AmountOverflow::keepPrevious)}));
        // Connected after the saved text was put in, so building the form does not trigger it. Any
        // edit removes the message, as "saved" would no longer be true.
        connect(input, &QLineEdit::textChanged, this, [this] {
            message_.clear();
            if (messageLine_) messageLine_->hide();
            updateState();
        });
        row->addWidget(input, 1);
        row->addWidget(new QLabel(QStringLiteral("円")));
        column->addLayout(row);
        auto* problem = text("", "fiscal-field-problem");
        problem->setStyleSheet(QStringLiteral("color: #B3261E;"));
        problem->hide();
        column->addWidget(problem);
        inputs_[key] = input;
        problems_[key] = problem;
        editable_.push_back(input);
    }
    if (section != FiscalSection::income) {
        auto* buttons = new QHBoxLayout;
        // The mirror's picture is the 2025 form, and previewNational() does not check the year
        // itself, so its button exists for that year only. For other years the pointer stays null.
        if (section == FiscalSection::national && year_ == 2025) {
            nationalMirrorButton_ = new QPushButton(qs(app::tr("Abrir espelho nacional · 第一表")));
            nationalMirrorButton_->setObjectName("fiscal-national-mirror");
            nationalMirrorButton_->setFlat(true);
            connect(nationalMirrorButton_, &QPushButton::clicked, this, [this] {
                // Queued, so the button's click handler has returned before the preview opens. The
                // sheet buttons below do the same for their dialogs.
                QMetaObject::invokeMethod(this, [this] { previewNational(); }, Qt::QueuedConnection);
            });
            buttons->addWidget(nationalMirrorButton_);
        }
        const bool national = section == FiscalSection::national;
        for (const bool print : {false, true}) {
            auto* b = new QPushButton(qs(app::tr(print ? "Imprimir folha" : "Salvar folha em PDF")));
            b->setObjectName(national ? (print ? "fiscal-national-print" : "fiscal-national-save")
                                      : (print ? "fiscal-resident-print" : "fiscal-resident-save"));
            b->setFlat(true);
            connect(b, &QPushButton::clicked, this, [this, section, print] {
                QMetaObject::invokeMethod(this, [this, section, print] { conferenceSheet(section, print); },
                                          Qt::QueuedConnection);
            });
            sheetButtons_.emplace_back(b, section);
            buttons->addWidget(b);
        }
        buttons->addStretch();
        column->addLayout(buttons);
    }
    return box;
}

void FiscalDetails::rebuild(bool keepTyped) {
    // Typed but unsaved figures survive a language change.
    std::map<std::string, QString> typed;
    // Copied before the layout is emptied, because the inputs holding the text are destroyed
    // there.
    if (keepTyped)
        for (const auto& [key, input] : inputs_) typed[key] = input->text();
    discardLayoutContents(column_);
    inputs_.clear();
    problems_.clear();
    sheetButtons_.clear();
    editable_.clear();
    nationalMirrorButton_ = nullptr;
    profileChoice_ = nullptr;
    profileHint_ = nullptr;
    saveButton_ = nullptr;

    auto* title = newPageTitle();
    title->setText(qs(app::tr("Dados fiscais do ano")));
    column_->addWidget(title);
    column_->addWidget(text(app::tr("Ano dos rendimentos")));
    yearChoice_ = new QComboBox;
    yearChoice_->setObjectName("fiscal-year");
    for (int y : fiscalYearsOffered(year_, years_, core::DateTime::nowLocal().year()))
        yearChoice_->addItem(QString::number(y), y);
    yearChoice_->setCurrentIndex(yearChoice_->findData(year_));
    // activated fires only when the user picks an entry, so the setCurrentIndex() above does not
    // start a load. The change is queued because chooseYear() rebuilds the page and destroys this
    // very list, which must first finish its signal.
    connect(yearChoice_, &QComboBox::activated, this, [this](int index) {
        const int chosen = yearChoice_->itemData(index).toInt();
        QMetaObject::invokeMethod(this, [this, chosen] { chooseYear(chosen); }, Qt::QueuedConnection);
    });
    column_->addWidget(yearChoice_, 0, Qt::AlignLeft);
    auto* bar = new QProgressBar;
    // An empty range makes the bar show activity without a percentage; the length of the work is
    // not known.
    bar->setRange(0, 0);
    bar->setObjectName("fiscal-progress");
    progress_ = bar;
    column_->addWidget(bar);

    form_ = nullptr;
    // The form waits for the first successful read: blank fields shown earlier could be taken for
    // a year with nothing saved.
    if (loaded_) {
        form_ = new QWidget;
        auto* form = new QVBoxLayout(form_);
        form->setContentsMargins(0, 0, 0, 0);
        form->addWidget(text(app::tr("Como você recebe seus rendimentos?")));
        profileChoice_ = new QComboBox;
        profileChoice_->setObjectName("fiscal-profile");
        // The position in this list is the number stored as incomeProfile, so reordering the
        // labels would change the meaning of saved data. updateState() also relies on 1 and 2
        // being the two with a salary.
        for (const char* label : {"Trabalho por conta própria", "Recebo salário",
                                  "Recebo salário e trabalho por conta própria"})
            profileChoice_->addItem(qs(app::tr(label)));
        // Only the shown entry is clamped: a stored 7 selects the last one, yet incomeProfile_
        // stays 7 until the user picks, so merely opening the page does not make it dirty.
        profileChoice_->setCurrentIndex(static_cast<int>(std::clamp<std::int64_t>(incomeProfile_, 0, 2)));
        connect(profileChoice_, &QComboBox::activated, this, [this](int index) {
            incomeProfile_ = index;
            updateState();
        });
        form->addWidget(profileChoice_);
        profileHint_ = text(app::tr(
            "Confira salário bruto, rendimento salarial e imposto retido no 源泉徴収票. Para os serviços por conta "
            "própria, confira receitas e despesas e o enquadramento em 事業所得 ou 雑所得（業務）. Use os campos "
            "correspondentes, sem repetir o mesmo valor nos dois grupos. Consulte Menu → Classificações e rendimentos."));
        form->addWidget(profileHint_);
        form->addWidget(text(app::tr("Deixe em branco os valores pendentes. Digite 0 quando o valor zero já estiver "
                                     "confirmado. Salve antes de gerar a folha de conferência.")));
        form->addWidget(section(FiscalSection::income, incomeHelp()));
        form->addWidget(section(FiscalSection::national, nationalHelp()));
        form->addWidget(section(FiscalSection::resident, residentHelp()));
        saveButton_ = new QPushButton(qs(app::tr("Salvar dados fiscais")));
        saveButton_->setObjectName("fiscal-save");
        saveButton_->setDefault(true);
        connect(saveButton_, &QPushButton::clicked, this,
                [this] { QMetaObject::invokeMethod(this, [this] { save(); }, Qt::QueuedConnection); });
        form->addWidget(saveButton_, 0, Qt::AlignLeft);
        column_->addWidget(form_);
        for (const auto& [key, text] : typed)
            if (auto found = inputs_.find(key); found != inputs_.end()) {
                // The typed text returns silently; one updateState() at the end judges all the
                // fields together. saved_ is untouched, so restored edits still count as unsaved.
                const QSignalBlocker quiet(found->second);
                found->second->setText(text);
            }
    }
    messageLine_ = text(message_, "fiscal-message");
    column_->addWidget(messageLine_);
    column_->addStretch();
    // Assigns message_ to itself, which changes nothing; the call is there to hide the new label
    // when the message is empty.
    setMessage(message_);
    updateState();
}

// Has to run after each change to busy_, saved_, the fields or the profile, as the controls do not
// follow these by themselves.
void FiscalDetails::updateState() {
    const bool isDirty = dirty();
    if (progress_) progress_->setVisible(busy_);
    // The year is locked during edits, in line with the refusal in chooseYear(), and also when the
    // list offers no second year.
    if (yearChoice_) yearChoice_->setEnabled(!busy_ && !isDirty && yearChoice_->count() >= 2);
    if (profileChoice_) profileChoice_->setEnabled(!busy_);
    if (profileHint_) profileHint_->setVisible(incomeProfile_ == 1 || incomeProfile_ == 2);
    for (QWidget* w : editable_) w->setEnabled(!busy_);
    if (saveButton_) saveButton_->setEnabled(!busy_ && isDirty);
    for (const auto& [button, sheet] : sheetButtons_) button->setEnabled(!busy_ && !isDirty && hasOutput(sheet));
    if (nationalMirrorButton_) {
        bool any = false;
        // One saved figure that has a place on the mirror is enough; figures that appear only on
        // the sheets do not enable it.
        for (const auto& field : nationalMirrorFields()) any |= savedValue(saved_, field.key).has_value();
        nationalMirrorButton_->setEnabled(!busy_ && !isDirty && any);
    }
}

pdf::Document fiscalConferenceSheetDocument(FiscalSection section, int year, const core::Json& fiscalYear) {
    pdf::Document doc;
    doc.page = pdf::PageFormat::a4(pdf::Orientation::portrait, 32);
    doc.title = fiscalSectionLabel(section);
    doc.blocks.push_back(pdf::Paragraph{fiscalSectionLabel(section), {18}});
    doc.blocks.push_back(pdf::Paragraph{app::tr("Folha de conferência · Ano dos rendimentos {0}", {std::to_string(year)})});
    doc.blocks.push_back(pdf::Spacer{10});
    // Every section other than national gets the resident text; the page asks for sheets of these
    // two sections only.
    doc.blocks.push_back(pdf::Paragraph{section == FiscalSection::national ? nationalHelp() : residentHelp()});
    // Label over the width, the amount 14 points after it, 6 points above and
    // below each row and a light rule under it.
    pdf::Table table;
    table.columns = {{"", pdf::ColumnWidth::share(1)}, {"", pdf::ColumnWidth::points(110), pdf::Align::right}};
    table.fontSize = 10;
    table.padding = 6;
    table.shadeAlternateRows = false;
    table.plainRows = true;
    table.columnGap = 14;
    table.ruleColor = 0xFFE0E0E0;
    table.ruleWidth = 1;
    for (const FiscalField& field : fiscalFields()) {
        // Income rows go on both sheets, and the rows follow the order of fiscalFields(). Values
        // not saved are left out, while a saved 0 is printed.
        if (field.section != FiscalSection::income && field.section != section) continue;
        if (const auto value = savedValue(fiscalYear, field.key))
            table.rows.push_back({pdf::Cell{fiscalFieldLabel(field)}, pdf::Cell{yen(*value)}});
    }
    doc.blocks.push_back(std::move(table));
    return doc;
}

QByteArray fiscalConferenceSheetPdf(FiscalSection section, int year, const core::Json& fiscalYear) {
    return renderPdf(fiscalConferenceSheetDocument(section, year, fiscalYear), PdfTheme::standard());
}

QByteArray nationalMirror2025Pdf(const core::Json& fiscalYear) {
    const PdfTheme theme = PdfTheme::standard();
    QImage image;
    // Throws instead of returning a page without its form, on which the figures would stand with
    // nothing to explain them.
    if (!image.loadFromData(readReportAsset("assets/tax/kakutei-espelho-2025.jpg")))
        throw core::FormatException("Not a picture: assets/tax/kakutei-espelho-2025.jpg");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // At 720 dots per inch one point is exactly 10 device units, so k below is 10 and positions
    // can be fine fractions of a point.
    constexpr int dpi = 720;
    QPdfWriter writer(&buffer);
    writer.setResolution(dpi);
    writer.setTitle(QStringLiteral("kakutei-espelho-2025"));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                     QPageLayout::Point));
    QPainter painter(&writer);
    const double k = dpi / 72.0;
    // Positions are given on a grid of 799 by 1130 laid over the whole A4 page. With A4 at about
    // 595 by 842 points both factors come to about 7.45 units, so x = 680 lands near 5066 and the
    // picture keeps its proportions.
    const double sx = pdf::a4ShortSide / 799 * k, sy = pdf::a4LongSide / 1130 * k;
    painter.drawImage(QRectF(0, 0, 799 * sx, 1130 * sy), image);
    QFont font = pdfQFont(theme.regular, theme.fallbacks, 10);
    painter.setFont(font);
    const QRectF stamp(680 * sx, 16 * sy, 114 * sx, 80 * sy);
    // White first, so the picture beneath does not show through the stamp's text.
    painter.fillRect(stamp, Qt::white);
    painter.setPen(QColor(0xC6, 0x28, 0x28));
    painter.drawText(stamp, Qt::AlignCenter, qs(app::tr("CONFERÊNCIA\n参考用")));
    painter.setPen(QColor(0x0D, 0x47, 0xA1));
    // Drawing at a point sets the text's baseline there. Adding the font's 10 points lets 52 mean
    // roughly the top of the digits.
    painter.drawText(QPointF(153 * sx, 52 * sy + 10 * k), QStringLiteral("07"));
    QFont figures = pdfQFont(theme.figures, theme.boldFallbacks, 9);
    painter.setFont(figures);
    painter.setPen(Qt::black);
    for (const auto& field : nationalMirrorFields()) {
        const auto value = savedValue(fiscalYear, field.key);
        if (!value) continue;
        // field.y is the middle of the line: with y = 300 the box runs from 292 to 308 on the
        // grid, and 120 to the right of field.x. It is blanked before the amount is drawn, 2
        // points in from its right edge.
        const QRectF box(field.x * sx, (field.y - 8) * sy, 120 * sx, 16 * sy);
        painter.fillRect(box, Qt::white);
        painter.drawText(box.adjusted(0, 0, -2 * k, 0), Qt::AlignRight | Qt::AlignVCenter, QString::number(*value));
    }
    // Ending the painter makes the writer complete the PDF in the buffer; returning the bytes
    // before that would give a truncated document.
    painter.end();
    return bytes;
}

} // namespace app
