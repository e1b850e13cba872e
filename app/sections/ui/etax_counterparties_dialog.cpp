/*
 * Edits the main customers or suppliers as JSON rows and answers the rows to store, or none on
 * cancel. CounterpartiesDialog keeps the working rows; pulling, editing and deleting all end in
 * changed, which drops the confirmation and builds the column again from the rows. Because the
 * controls are rebuilt, lasting state lives in the members and not in the widgets. The save button
 * belongs to the surrounding dialog, and the rows together with the confirmation decide whether it
 * is enabled. A single row is edited by a callback that the caller supplies.
 */
#include "app/sections/ui/etax_counterparties_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/i18n/formats.h"
#include "app/sections/etax_counterparty_rows.h"
#include "app/sections/ui/record_controls.h"
#include "app/sections/ui/section_dialog.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/program_icons.h"
#include "app/shell/ui/qt_text.h"
#include "core/civil_time.h"

namespace app {

namespace {

using core::Json;

QLabel* orange(const QString& text, const char* name = nullptr) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet("color: #e65100;");
    if (name) label->setObjectName(name);
    return label;
}

// Lives on the stack of editCounterparties while the dialog runs. The addresses, the history and
// the row editor are references to the caller's objects and must outlive it, whereas rows_ belongs
// to this class. The widget pointers are null until fill has run.
class CounterpartiesDialog {
public:
    CounterpartiesDialog(const std::map<std::string, std::string>& addresses, std::vector<Json> rows, bool highlight,
                         const CounterpartyHistory& history, std::string_view rowsKey, std::string_view nameGroup,
                         const CounterpartyRowEditor& editRow, RecordIdClock::Now now)
        : addresses_(addresses), rows_(std::move(rows)), highlight_(highlight), history_(history),
          revenue_(rowsKey == "revenue_rows"), nameGroup_(nameGroup), editRow_(editRow), now_(std::move(now)) {}

    void fill(SectionDialogParts& parts) {
        // Both pointers are set before the content is created, because build uses save_ and may
        // run as soon as the content exists.
        dialog_ = parts.dialog;
        save_ = parts.save;
        content_ = new RebuildingContent([this](QVBoxLayout& column) { build(column); });
        parts.column->addWidget(content_);
        QObject::connect(parts.save, &QPushButton::clicked, parts.dialog, [this] {
            // What gets stored is the list counterpartiesToSave makes from the rows, which need
            // not equal rows_ itself.
            Json list = Json::array();
            for (Json& row : counterpartiesToSave(rows_)) list.push_back(std::move(row));
            closeDialog(*dialog_, qs(list.dump()));
        });
        if (highlight_) {
            // The first incomplete row opens once the dialog is on screen.
            QPointer<QDialog> shown = dialog_;
            // A zero delay puts this on a later turn of the event loop. With dialog_ as context
            // the call is dropped if the dialog is destroyed first, and the check inside covers
            // one that is closed but still exists. The loop ends after one row, since edit may
            // have changed rows_ by then.
            QTimer::singleShot(0, dialog_, [this, shown] {
                if (!shown || !shown->isVisible()) return;
                for (std::size_t at = 0; at < rows_.size(); ++at) {
                    if (counterpartyIncomplete(rows_[at])) {
                        edit(at);
                        break;
                    }
                }
            });
        }
    }

private:
    // A confirmation was given for the rows as they stood, so a change to them withdraws it. The
    // reset has to come before the rebuild, because build draws the check and sets the save button
    // from confirmed_.
    void changed() {
        confirmed_ = false;
        content_->rebuild();
    }

    void build(QVBoxLayout& column) {
        column.addWidget(newCounterpartyTotals(history_.lineTotal, informedAmount(rows_), revenue_));
        auto* pull = new QPushButton(programIcon(ProgramIcon::restore),
                                     revenue_ ? qs(app::tr("Puxar totais por cliente do Histórico"))
                                              : qs(app::tr("Puxar totais por fornecedor do Histórico")));
        pull->setObjectName("counterparty-pull");
        pull->setEnabled(!history_.totalsByName.empty());
        QObject::connect(pull, &QPushButton::clicked, pull, [this] {
            rows_ = pullCounterparties(history_, rows_, addresses_, now());
            changed();
        });
        column.addWidget(pull);
        if (history_.unnamedTotal > 0) {
            auto* unnamed = new QLabel(qs(app::tr("Sem nome no Histórico (edite o lançamento para informar o nome)")) +
                                       ": " + qs(yen(history_.unnamedTotal)));
            unnamed->setObjectName("counterparty-unnamed");
            unnamed->setWordWrap(true);
            column.addWidget(unnamed);
        }
        bool anyIncomplete = false;
        for (const Json& row : rows_) anyIncomplete = anyIncomplete || counterpartyIncomplete(row);
        if (anyIncomplete) {
            column.addWidget(orange(qs(app::tr("Sem nome e endereço em todas as linhas, o formulário não pode ser montado. Toque "
                                         "no lápis das linhas marcadas.")),
                                    "counterparty-incomplete"));
        }
        for (std::size_t at = 0; at < rows_.size(); ++at) column.addWidget(rowLine(at));
        // At the limit the add button is left out, while the rows already there can still be
        // edited and deleted.
        if (rows_.size() < kCounterpartyRowsAdded) {
            // The label carries its own plus sign; an icon beside it would show two.
            auto* add = new QPushButton(qs(detailCounterpartyLabel(revenue_).text()));
            add->setObjectName("counterparty-add");
            // Queued, so the editor opens after the click has been handled and not inside it. The
            // edit may end in a rebuild that creates these buttons anew.
            QObject::connect(add, &QPushButton::clicked, add, [this] { edit(std::nullopt); }, Qt::QueuedConnection);
            auto* line = new QHBoxLayout;
            line->addWidget(add);
            line->addStretch(1);
            column.addLayout(line);
        }
        if (!rows_.empty()) {
            column.addWidget(newSectionCheck({"Conferi nomes, endereços e valores com os comprovantes, e os valores já "
                                              "estão na contabilidade.",
                                              "名称・所在地・金額を証憑と照合しました。金額は帳簿に計上済みです。"},
                                             "counterparty-confirm", confirmed_, [this](bool on) {
                                                 // No rebuild is needed here, as the save button is
                                                 // the one thing that depends on the confirmation.
                                                 confirmed_ = on;
                                                 save_->setEnabled(rows_.empty() || confirmed_);
                                             }));
        }
        // An empty list can be saved without a confirmation, and then no check is drawn. With two
        // rows, the button stays disabled until the check is ticked.
        save_->setEnabled(rows_.empty() || confirmed_);
    }

    // Draws one row and binds its index into the handlers. The index stays right because each
    // change to rows_ redraws the lines: when row 1 of rows 0 to 2 is deleted, the former row 2 is
    // drawn again as row 1.
    QWidget* rowLine(std::size_t at) {
        const Json& row = rows_[at];
        const bool incomplete = counterpartyIncomplete(row);
        auto* frame = new QWidget;
        frame->setObjectName(qs("counterparty-row-" + std::to_string(at)));
        if (highlight_ && incomplete) {
            // A plain QWidget needs this attribute to paint a style sheet border. The selector
            // names this one frame, so the labels and buttons inside it get no border of their
            // own.
            frame->setAttribute(Qt::WA_StyledBackground);
            frame->setStyleSheet(qs("#counterparty-row-" + std::to_string(at) +
                                    " { border: 2px solid #b3261e; border-radius: 8px; }"));
        }
        auto* line = new QHBoxLayout(frame);
        auto* texts = new QVBoxLayout;
        const std::string name = core::stringAt(row, "name").value_or("");
        texts->addWidget(newHeading(qs(name + " · " + yen(core::intAt(row, "amount").value_or(0)))));
        texts->addWidget(incomplete ? orange(qs(app::tr("Falta o endereço ou o nome — toque no lápis")))
                                    : new QLabel(qs(core::stringAt(row, "address").value_or(""))));
        line->addLayout(texts, 1);
        auto* pencil = new QToolButton;
        pencil->setObjectName(qs("counterparty-edit-" + std::to_string(at)));
        pencil->setIcon(programIcon(ProgramIcon::pencil));
        pencil->setToolTip(qs(app::tr("Editar")));
        pencil->setAccessibleName(pencil->toolTip());
        auto* bin = new QToolButton;
        bin->setObjectName(qs("counterparty-delete-" + std::to_string(at)));
        bin->setIcon(programIcon(ProgramIcon::bin));
        bin->setToolTip(qs(app::tr("Excluir")));
        bin->setAccessibleName(bin->toolTip());
        QObject::connect(pencil, &QToolButton::clicked, pencil, [this, at] { edit(at); }, Qt::QueuedConnection);
        QObject::connect(bin, &QToolButton::clicked, bin, [this, at] {
            if (at < rows_.size()) rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(at));
            changed();
        });
        line->addWidget(pencil);
        line->addWidget(bin);
        return frame;
    }

    // Runs the row editor for the row at the index, or for a new row when there is no index. A
    // cancelled editor leaves the rows and the confirmation untouched.
    void edit(std::optional<std::size_t> at) {
        if (at && *at >= rows_.size()) return;
        CounterpartyRowRequest request;
        // The request points to this local copy, which lives until the editor returns, so the
        // pointer does not depend on what happens to rows_ meanwhile.
        const Json current = at ? rows_[*at] : Json();
        request.row = at ? &current : nullptr;
        if (highlight_ && at) request.marks = counterpartyBlanks(current);
        request.nameGroup = nameGroup_;
        request.bookTotal = history_.lineTotal;
        // This sum still includes the present amount of the row being edited.
        request.informed = informedAmount(rows_);
        request.revenue = revenue_;
        request.addresses = &addresses_;
        QPointer<QDialog> shown = dialog_;
        std::optional<Json> row = editRow_(dialog_, request);
        // The dialog may have been closed or destroyed while the editor was open, and then the
        // edited row is dropped. The QPointer becomes null on destruction, where the plain dialog_
        // would dangle. The index is tested once more below in case rows_ has shrunk.
        if (!row || !shown || !shown->isVisible()) return;
        if (!at) {
            rows_.push_back(std::move(*row));
        } else if (*at < rows_.size()) {
            rows_[*at] = std::move(*row);
        }
        changed();
    }

    // Without a supplied clock the current UTC time is used, in microseconds since the epoch.
    std::int64_t now() const {
        return now_ ? now_() : core::DateTime::nowUtc().microsecondsSinceEpoch();
    }

    const std::map<std::string, std::string>& addresses_;
    std::vector<Json> rows_;
    bool highlight_;
    const CounterpartyHistory& history_;
    bool revenue_;
    std::string nameGroup_;
    const CounterpartyRowEditor& editRow_;
    RecordIdClock::Now now_;
    bool confirmed_ = false;
    QDialog* dialog_ = nullptr;
    QPushButton* save_ = nullptr;
    RebuildingContent* content_ = nullptr;
};

} // namespace

// The verdict is also kept in the property named green, so it can be read from the box without
// looking at its colours.
QWidget* newCounterpartyTotals(std::int64_t bookTotal, std::int64_t informed, std::optional<bool> revenue) {
    const CounterpartyTotals totals = counterpartyTotals(bookTotal, informed, revenue);
    auto* box = new QLabel(qs(totals.text));
    box->setObjectName("counterparty-totals");
    box->setWordWrap(true);
    box->setMargin(8);
    box->setProperty("green", totals.green);
    box->setStyleSheet(totals.green ? "background: #e3f4e5; color: #1b1b1b;" : "background: #fff0c2; color: #1b1b1b;");
    return box;
}

std::optional<std::vector<Json>> editCounterparties(QWidget* parent, const std::map<std::string, std::string>& addresses,
                                                    std::vector<Json> rows, bool highlight,
                                                    const CounterpartyHistory& history, std::string_view rowsKey,
                                                    std::string_view nameGroup, const CounterpartyRowEditor& editRow,
                                                    RecordIdClock::Now nowMicros) {
    CounterpartiesDialog state(addresses, std::move(rows), highlight, history, rowsKey, nameGroup, editRow,
                               std::move(nowMicros));
    const bool revenue = rowsKey == "revenue_rows";
    const SectionDialogLook look{revenue ? PickedText{"Clientes e receitas", "売上先と収入"}
                                         : PickedText{"Fornecedores e compras", "仕入先と仕入"},
                                 650, {"Concluir", "保存"}, "counterparty"};
    const QVariant answer = showSectionDialog(parent, look, [&state](SectionDialogParts& parts) { state.fill(parts); });
    // A dialog closed without saving gives no string and so answers none. Saving an empty list
    // gives the text [], which parses to an empty vector: an answer with no rows, not a cancel.
    if (!answer.isValid() || answer.typeId() != QMetaType::QString) return std::nullopt;
    std::vector<Json> saved;
    for (const Json& row : Json::parse(answer.toString().toStdString())) saved.push_back(row);
    return saved;
}

} // namespace app
