/*
 * Edits the wages paid to each employee and compares their sum with the total in the books.
 * WagesDialog keeps its own rows, and build draws them anew as cards whenever a card is added,
 * removed, opened or closed. Typing changes the row directly and refreshes only the totals and
 * headings, so the field in use is not replaced. Saving checks the rows first, then the visible
 * fields, then lets wagesToSave accept or refuse them. The dialog ends with either the saved rows
 * or one ledger entry picked for reclassification, and editEmployeeWages returns that result.
 */
#include "app/sections/ui/etax_wages_dialog.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/i18n/formats.h"
#include "app/i18n/yen_refusal.h"
#include "app/sections/etax_wage_rows.h"
#include "app/sections/ui/record_controls.h"
#include "app/sections/ui/section_dialog.h"
#include "app/shell/date_input.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/ime_line_edit.h"
#include "app/shell/ui/program_icons.h"
#include "app/shell/ui/qt_text.h"
#include "core/civil_time.h"
#include "core/text.h"
#include "core/yen.h"

namespace app {

namespace {

using core::Json;

// Holds the state that must survive a redraw: rows, open cards, the family confirmation and
// messages. Widget pointers such as totals_, error_, fields_ and cards_ belong to the latest build
// only. The object must outlive the dialog, because the handlers capture `this`.
class WagesDialog {
public:
    // `entries` is kept by reference, so the caller's vector must live as long as the dialog; the
    // rows are copied and can be edited freely.
    WagesDialog(const std::vector<Json>& rows, const std::vector<Entry>& entries, bool highlight, std::int64_t bookTotal,
                RecordIdClock::Now now)
        : entries_(entries), bookTotal_(bookTotal) {
        for (const Json& row : rows) rows_.push_back(Json::parse(row.dump()));
        // Reads rows_, so it has to follow the copying loop.
        notFamily_ = wagesNotFamilyAtOpening(rows_);
        // Start value for the ids of added rows, counted up by one each time: a clock answering
        // 1000 gives WAGE-1000, then WAGE-1001.
        counter_ = now ? now() : core::DateTime::nowUtc().microsecondsSinceEpoch();
        if (highlight) {
            // Only open cards have fields, and validate can show messages only under fields. The
            // invalid rows are therefore opened before the first build.
            for (const Json& row : rows_) {
                if (wageRowInvalid(row)) open_.insert(idOf(row));
            }
            validateAfterFrames_ = 2;
        }
    }

    std::optional<WagesResult> result;

    // dialog_ and save_ are set before the content is created, because build switches save_ on or
    // off and the handlers close dialog_.
    void fill(SectionDialogParts& parts) {
        dialog_ = parts.dialog;
        save_ = parts.save;
        content_ = new RebuildingContent([this](QVBoxLayout& column) { build(column); });
        parts.column->addWidget(content_);
        QObject::connect(parts.save, &QPushButton::clicked, parts.dialog, [this] { save(); });
        if (validateAfterFrames_ > 0) later(validateAfterFrames_, [this] { validate(); });
    }

private:
    // One input drawn by the latest build, tied to its row by index. validate reads these to find
    // the text and the label for its message.
    struct Field {
        std::size_t row;
        std::string key;
        QLineEdit* edit;
        QLabel* problem;
    };
    // The two labels of a card that refreshTotals rewrites while the user types. Cards are stored
    // in row order, so index n in cards_ belongs to index n in rows_.
    struct Card {
        QLabel* title;
        QLabel* subtitle;
    };

    static std::string idOf(const Json& row) { return core::stringAt(row, "id").value_or(""); }

    // Runs step after frames more passes of the event loop, while the dialog is shown.
    void later(int frames, std::function<void()> step) {
        QPointer<QDialog> shown = dialog_;
        // Each zero timer stands for one pass. With frames 2 the first shot calls later with 1 and
        // the second runs the step; 0 and 1 both run it on the first shot. Passing dialog_ as
        // context drops the timer if the dialog is destroyed.
        QTimer::singleShot(0, dialog_, [this, shown, frames, step = std::move(step)] {
            if (!shown) return;
            if (frames > 1) {
                later(frames - 1, step);
            } else {
                step();
            }
        });
    }

    QString cardTitle(const Json& row) const {
        const std::string name = core::stringAt(row, "name").value_or("");
        return name.empty() ? qs(app::tr("Funcionário sem nome")) : qs(name);
    }
    QString cardSubtitle(const Json& row) const {
        auto amount = [&](const char* key) {
            // A missing amount shows a dash, which keeps it distinct from an entered zero.
            const std::optional<std::int64_t> value = core::asInt64(core::valueAt(row, key));
            return value ? qs(yen(*value)) : QStringLiteral("—");
        };
        return qs(app::tr("Salário")) + ": " + amount("salary") + " · " + qs(app::tr("Bônus")) + ": " + amount("bonus");
    }

    // Updates texts in place instead of rebuilding, because a rebuild would replace the line edit
    // being typed in.
    void refreshTotals() {
        if (!totals_) return;
        std::optional<std::int64_t> informed;
        try {
            informed = wageRowsTotal(rows_);
        } catch (const core::YenOverflow&) {
            // Rows read from a file beyond 64 bits: the line says so and the
            // dialog goes on.
        }
        totals_->setText(qs(app::tr("Total no livro")) + ": " + qs(yen(bookTotal_)) + " | " +
                         qs(app::tr("Total informado por funcionário")) + ": " +
                         (informed ? qs(yen(*informed)) : qs(yenOverflowText())));
        // An empty `informed` is unequal to any number, so an overflow is marked as a difference
        // too. With 300000 in the books, rows adding up to 250000 colour the line, and 300000
        // clears the colour.
        const bool differs = informed != bookTotal_;
        totals_->setProperty("differs", differs);
        totals_->setStyleSheet(differs ? "color: #e65100;" : "");
        // Both bounds are checked because a deletion shortens rows_ before the cards are drawn
        // again.
        for (std::size_t at = 0; at < cards_.size() && at < rows_.size(); ++at) {
            if (cards_[at].title) cards_[at].title->setText(cardTitle(rows_[at]));
            if (cards_[at].subtitle) cards_[at].subtitle->setText(cardSubtitle(rows_[at]));
        }
    }

    // Runs for each redraw and creates all widgets anew from the stored state. The order matters
    // at the end: refreshTotals needs the new totals_ label and the filled cards_.
    void build(QVBoxLayout& column) {
        // These hold pointers to widgets of the previous build and must be emptied before card and
        // field append the new ones.
        fields_.clear();
        cards_.clear();
        totals_ = new QLabel;
        totals_->setObjectName("wage-totals");
        totals_->setWordWrap(true);
        column.addWidget(totals_);
        for (std::size_t at = 0; at < rows_.size(); ++at) column.addWidget(card(at));
        auto* add = new QPushButton(programIcon(ProgramIcon::add), qs(app::tr("Adicionar funcionário")));
        add->setObjectName("wage-add");
        QObject::connect(add, &QPushButton::clicked, add, [this] {
            const std::string id = "WAGE-" + std::to_string(counter_++);
            // The new row has no name or amounts yet. Its id goes into open_ before the rebuild,
            // so that the card appears with its input fields.
            rows_.push_back({{"id", id}, {"year", 2026}});
            open_.insert(id);
            content_->rebuild();
        });
        auto* addLine = new QHBoxLayout;
        addLine->addWidget(add);
        addLine->addStretch(1);
        column.addLayout(addLine);
        if (!rows_.empty()) {
            column.addWidget(newSectionCheck({"Confirmo que nenhuma destas pessoas é familiar que vive comigo.",
                                              "この中に生計を一にする親族はいません。"},
                                             "wage-not-family", notFamily_, [this](bool on) {
                                                 notFamily_ = on;
                                                 // Same condition as at the end of build. It is
                                                 // repeated here because ticking the box does not
                                                 // cause a rebuild.
                                                 save_->setEnabled(rows_.empty() || notFamily_);
                                             }));
        }
        auto* help = new QLabel(qs(app::tr("Informe cada funcionário com os totais pagos em 2026. A soma de salários e bônus deve "
                                     "ser igual aos lançamentos classificados como salário. Familiares que vivem com você "
                                     "não entram aqui.")));
        help->setWordWrap(true);
        column.addWidget(help);
        if (!entries_.empty()) buildLedger(column);
        error_ = newSectionErrorLine("wage-error");
        // The error label is new in each build, so a refusal from the last save is put back from
        // errorText_.
        if (!errorText_.isEmpty()) {
            error_->setText(errorText_);
            error_->show();
        }
        column.addWidget(error_);
        // Adding or deleting rows can change the answer: an empty list may be saved without
        // confirmation, while a first added row blocks saving until the box is ticked.
        save_->setEnabled(rows_.empty() || notFamily_);
        refreshTotals();
    }

    // Draws one row, with fields only when its id is in open_. The row index is built into object
    // names and handlers, which is why adding or deleting a row must be followed by a rebuild.
    QWidget* card(std::size_t at) {
        const Json& row = rows_[at];
        const std::string id = idOf(row);
        const std::string index = std::to_string(at);
        const bool open = open_.count(id) > 0;
        auto* frame = new QFrame;
        frame->setObjectName(qs(id));
        frame->setFrameShape(QFrame::StyledPanel);
        auto* column = new QVBoxLayout(frame);
        auto* head = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        auto* title = newHeading(cardTitle(row));
        auto* subtitle = new QLabel(cardSubtitle(row));
        texts->addWidget(title);
        texts->addWidget(subtitle);
        head->addLayout(texts, 1);
        cards_.push_back({title, subtitle});
        auto* toggle = new QToolButton;
        toggle->setObjectName(qs("wage-edit-" + index));
        toggle->setIcon(programIcon(open ? ProgramIcon::save : ProgramIcon::pencil));
        toggle->setToolTip(open ? qs(app::tr("Concluir edição")) : qs(app::tr("Editar funcionário")));
        toggle->setAccessibleName(toggle->toolTip());
        QObject::connect(toggle, &QToolButton::clicked, toggle, [this, id] {
            // erase returns how many ids it removed. An open card gives 1 and is now closed; a
            // closed one gives 0 and is inserted.
            if (!open_.erase(id)) open_.insert(id);
            content_->rebuild();
        });
        auto* bin = new QToolButton;
        bin->setObjectName(qs("wage-delete-" + index));
        bin->setIcon(programIcon(ProgramIcon::bin));
        bin->setToolTip(qs(app::tr("Excluir funcionário")));
        bin->setAccessibleName(bin->toolTip());
        QObject::connect(bin, &QToolButton::clicked, bin, [this, at] {
            if (at < rows_.size()) rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(at));
            content_->rebuild();
        });
        head->addWidget(toggle);
        head->addWidget(bin);
        column->addLayout(head);
        if (open) {
            field(*column, at, "name", {"Nome do funcionário", "氏名"});
            for (const WageNumberField& number : wageNumberFields()) field(*column, at, std::string(number.key), number.label);
        }
        return frame;
    }

    // Creates one input with its message label and records both in fields_. The start text comes
    // from the row, so what was typed survives a redraw only as far as the row took it in.
    void field(QVBoxLayout& column, std::size_t at, const std::string& key, const PickedText& label) {
        const bool name = key == "name";
        const std::string index = std::to_string(at);
        const Json& row = rows_[at];
        const std::optional<std::string> start = name ? core::stringAt(row, "name") : wageValueText(row, key);
        auto* edit = new QLineEdit(qs(start.value_or("")));
        edit->setObjectName(qs("wage-" + key + "-" + index));
        edit->setAccessibleName(qs(label.text()));
        if (name) {
            edit->setMaxLength(kWageNameLength);
        } else {
            ImeLineEdit::attach(edit, Formatters{std::make_shared<ImeSafeFormatter>()});
            edit->setInputMethodHints(Qt::ImhPreferNumbers);
        }
        auto* problem = new QLabel;
        problem->setObjectName(qs("wage-" + key + "-" + index + "-problem"));
        problem->setStyleSheet("color: #b3261e;");
        problem->setWordWrap(true);
        // A message stays under its field through redraws until the next validation.
        const auto shown = problems_.find(edit->objectName());
        problem->setVisible(shown != problems_.end());
        if (shown != problems_.end()) problem->setText(shown->second);
        QWidget* box = labelledControl(qs(label.text()), edit);
        box->layout()->addWidget(problem);
        column.addWidget(box);
        // Connected after the start text is set, so drawing a field does not write to its row;
        // only later changes do.
        QObject::connect(edit, &QLineEdit::textChanged, edit, [this, at, key, name](const QString& text) {
            if (at >= rows_.size()) return;
            const std::string typed = text.toStdString();
            if (name) {
                rows_[at][key] = core::trim(typed);
            } else {
                const std::optional<std::int64_t> value = wageWholeNumber(typed);
                // Text that is not a whole number stores null instead of keeping the previous
                // amount, so the total never counts a number that is no longer in the field.
                rows_[at][key] = value ? Json(*value) : Json();
            }
            refreshTotals();
        });
        fields_.push_back({at, key, edit, problem});
    }

    void buildLedger(QVBoxLayout& column) {
        const QString title = qs(app::tr("Conferir lançamentos do livro classificados como salário (")) +
                              QString::number(entries_.size()) + qs(app::tr(" itens)"));
        const Collapsible panel = newCollapsible(title, "wage-ledger", ledgerOpen_);
        column.addWidget(panel.panel);
        for (const Entry& entry : entries_) {
            auto* line = new QPushButton;
            line->setObjectName(qs("wage-entry-" + entry.id));
            line->setFlat(true);
            line->setStyleSheet("text-align: left;");
            line->setText(qs(core::formatDate(entry.date.toLocal().date()) + " · " + entry.description + "\n") +
                          qs(app::tr("Não é salário? Toque para corrigir a classificação.")) +
                          "    " + qs(yen(entry.amount)));
            const Entry picked = entry;
            QObject::connect(line, &QPushButton::clicked, line, [this, picked] {
                // Leaves with the picked entry and no rows, so edits made in this dialog are not
                // part of the answer. The entry is copied into the handler, since the loop
                // variable is gone by then.
                result = WagesResult{picked, std::nullopt};
                closeDialog(*dialog_);
            });
            panel.content->addWidget(line);
        }
    }

    // Shows the message of every field shown now; true when none has one.
    bool validate() {
        problems_.clear();
        bool clean = true;
        for (const Field& field : fields_) {
            if (field.row >= rows_.size()) continue;
            const std::string text = field.edit->text().toStdString();
            const std::optional<std::string> problem =
                field.key == "name" ? wageNameProblem(text) : wageNumberProblem(field.key, text, rows_[field.row]);
            field.problem->setText(problem ? qs(*problem) : QString());
            field.problem->setVisible(problem.has_value());
            if (problem) problems_[field.edit->objectName()] = qs(*problem);
            clean = clean && !problem;
        }
        return clean;
    }

    void save() {
        // Cleared before any rebuild below, which would otherwise show the earlier refusal again.
        errorText_.clear();
        error_->hide();
        bool anyInvalid = false;
        // Closed cards have no field to carry a message, so each invalid row is opened before the
        // rebuild.
        for (const Json& row : rows_) {
            if (wageRowInvalid(row)) {
                open_.insert(idOf(row));
                anyInvalid = true;
            }
        }
        if (anyInvalid) {
            content_->rebuild();
            // The newly opened cards get their fields only from the next build. Waiting two passes
            // lets validate work on those instead of on the old set. Nothing is saved on this
            // path; the user has to press save again.
            later(2, [this] { validate(); });
            return;
        }
        if (!validate()) return;
        std::vector<Json> saved;
        if (!runSectionStep(*error_, kWagesRefusalJapanese, [&] { saved = wagesToSave(rows_); })) {
            // Keeps the refusal text for later redraws, since error_ itself is replaced by them.
            errorText_ = error_->text();
            return;
        }
        // Set before closing, because editEmployeeWages reads it as soon as the dialog returns.
        result = WagesResult{std::nullopt, std::move(saved)};
        closeDialog(*dialog_);
    }

    const std::vector<Entry>& entries_;
    std::int64_t bookTotal_;
    std::vector<Json> rows_;
    bool notFamily_ = false;
    std::int64_t counter_ = 0;
    // Ids of the open cards. Ids rather than indexes, so a card stays open when a row before it is
    // deleted.
    std::set<std::string> open_;
    // Zero means no check at opening; the constructor sets 2 when highlighting is asked for.
    int validateAfterFrames_ = 0;
    bool ledgerOpen_ = false;
    QDialog* dialog_ = nullptr;
    QPushButton* save_ = nullptr;
    RebuildingContent* content_ = nullptr;
    QLabel* totals_ = nullptr;
    QLabel* error_ = nullptr;
    QString errorText_;
    std::vector<Field> fields_;
    std::vector<Card> cards_;
    std::map<QString, QString> problems_;
};

} // namespace

std::optional<WagesResult> editEmployeeWages(QWidget* parent, const std::vector<Json>& rows,
                                             const std::vector<Entry>& wageEntries, bool highlight,
                                             std::int64_t bookTotal, RecordIdClock::Now nowMicros) {
    // Declared before the dialog is shown and read after it closes, so the handlers always find it
    // alive.
    WagesDialog state(rows, wageEntries, highlight, bookTotal, std::move(nowMicros));
    const SectionDialogLook look{{"Funcionários / Arubaito / Pāto (給料賃金)", "従業員・アルバイト・パート給与（給料賃金）"}, 640,
                                 {"Salvar informações", "保存"}, "wage"};
    const QVariant answer = showSectionDialog(parent, look, [&state](SectionDialogParts& parts) { state.fill(parts); });
    // The dialog's own answer only tells whether it was cancelled; the content comes from
    // state.result.
    if (!answer.isValid()) return std::nullopt;
    return state.result;
}

} // namespace app
