/*
 * Shows a dialog that gathers the facts for a tax deferral when one asset is swapped for or
 * replaced by another, and applies the result to both. showAssetRelief opens the form and builds
 * the two buttons, while ReliefView draws the form's fields and owns what is typed. Edits go
 * straight into form_.facts; recompute then refreshes the assessment and its preview, and a change
 * of shape goes through rebuild, which replaces the whole body. Applying checks the fields, seals
 * the facts and hands copies to the background runner. The dialog closes once the runner is idle
 * again without an error, and a failure leaves it open with its message.
 */
#include "app/assets/ui/asset_relief_dialog.h"

#include <memory>
#include <set>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shell/ui/qt_text.h"
#include "app/assets/asset_relief_form.h"
#include "app/assets/asset_relief_records.h"
#include "app/i18n/app_language.h"
#include "app/shell/date_input.h"
#include "app/shell/record_ids.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/ime_line_edit.h"
#include "app/store/ledger.h"
#include "app/store/ui/page_context.h"
#include "app/shell/failure.h"
#include "core/errors.h"

namespace app {

namespace {

QString pick(const char* portuguese, const char* japanese) { return qs(AppLanguage::pick(portuguese, japanese)); }
QString pick(const ReliefInput& input) { return pick(input.portuguese, input.japanese); }

// The parent may be null: a label added to a layout that is installed on a widget takes that
// widget as its parent.
QLabel* wrapped(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The form's content: rebuilt whole when what it shows changes shape (regime,
// combination, received asset, rows added or removed); a typed character
// only recomputes the facts and the preview.
class ReliefView : public QWidget {
public:
    // The two buttons belong to the dialog, outside this view, but the view enables and disables
    // them and handles the click on apply. The runner is held by reference and so must outlive the
    // view.
    ReliefView(ReliefForm form, EntryList entries, RegisterReliefAsset registerAsset,
               BackgroundRunner& runner, QPushButton* cancel, QPushButton* apply, std::function<void()> applied,
               QWidget* parent)
        : QWidget(parent), form_(std::move(form)), entries_(std::move(entries)),
          registerAsset_(std::move(registerAsset)), runner_(runner), cancel_(cancel), apply_(apply),
          applied_(std::move(applied)) {
        setObjectName("asset-relief");
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        scroll_ = new QScrollArea(this);
        scroll_->setWidgetResizable(true);
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setMinimumHeight(420);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        outer->addWidget(scroll_);
        connect(apply_, &QPushButton::clicked, this, [this] { applyRelief(); });
        // Closes once the runner has applied the pair and the books read
        // again are shown.
        connect(&runner_, &BackgroundRunner::busyChanged, this, [this](bool busy) {
            // The runner can also go idle after work that is not this view's, so busy_ must show
            // that an apply is pending. A non-empty error text means that the apply failed, and
            // the dialog then stays open to show it.
            if (!busy && busy_ && errorText_.isEmpty()) applied_();
        });
        rebuild();
    }

    void rebuild() {
        // Read before the body is replaced, since the new body starts with a scroll range of its
        // own.
        const int position = scroll_->verticalScrollBar()->value();
        refreshReliefForm(form_, entries_);
        // These lists hold bare pointers to widgets of the old body. They are emptied before
        // build() fills them again; otherwise recompute() and applyRelief() would reach widgets
        // that setWidget() below has deleted.
        fields_.clear();
        choices_.clear();
        busyControls_.clear();
        auto* body = new QWidget;
        body->setMaximumWidth(760);
        column_ = new QVBoxLayout(body);
        build();
        column_->addStretch(1);
        // Long option texts must not widen the form past the dialog.
        for (QComboBox* box : body->findChildren<QComboBox*>()) {
            box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            box->setMinimumContentsLength(16);
        }
        // The scroll area deletes its previous widget here. This has to follow build(), which
        // still reads the text of the old error label, and precede recompute(), which works on the
        // new widgets.
        scroll_->setWidget(body);
        recompute();
        // A scroll bar clamps its value to its current range, and the new body has not been laid
        // out yet. Waiting for the event loop lets the range grow first, so that the old position
        // can be reached again.
        QTimer::singleShot(0, this, [this, position] { scroll_->verticalScrollBar()->setValue(position); });
    }

private:
    // One text field and what applyRelief() needs to check it. An empty shown function means that
    // the field is checked each time; one that returns false exempts it. The function does not
    // hide anything by itself.
    struct Field {
        QLineEdit* edit;
        QLabel* error;
        bool money;
        std::function<bool()> shown;
    };
    // A choice whose current entry must carry a code when the relief is applied. An entry without
    // data counts as unanswered.
    struct Choice {
        QComboBox* box;
        QLabel* error;
    };

    // The map a field writes: the facts, or one item of a list of them.
    using Holder = std::function<core::Json&()>;
    // A function is handed out, not a reference, so that the map is looked up again at each use.
    Holder factsHolder() {
        return [this]() -> core::Json& { return form_.facts; };
    }
    // Adding or removing a row can move the items of the list in memory, so the item is found by
    // its index on each call. The list name is kept as a bare pointer and must outlive the holder;
    // the callers pass string literals.
    Holder itemHolder(const char* list, std::size_t index) {
        return [this, list, index]() -> core::Json& { return form_.facts[list][index]; };
    }

    // Builds the object name of a field from its key, the received asset and the row. With the key
    // "receivable" and no received asset the name is "relief-receivable-null-main"; once an asset
    // with id A1 is chosen, the rebuilt field is "relief-receivable-A1-main".
    QString identity(const std::string& key, const std::string& holderId) const {
        const FixedAsset* received = form_.receivedAsset();
        return qs("relief-" + key + "-" + (received ? received->id : std::string("null")) + "-" + holderId);
    }

    // Adds a label, a line edit and a hidden error label in one box, and returns the edit. Its
    // parent is that box, which lets a caller show or hide the three together. Without a holder
    // the field writes to the facts themselves. The starting text is set before the signal is
    // connected, so building a field writes nothing back.
    QLineEdit* field(const ReliefInput& input, Holder holder = {}, const std::string& holderId = "main",
                     std::function<bool()> shown = {}) {
        if (!holder) holder = factsHolder();
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 4, 0, 0);
        layout->setSpacing(2);
        auto* label = new QLabel(pick(input), box);
        label->setWordWrap(true);
        layout->addWidget(label);
        auto* edit = new QLineEdit(qs(reliefValueText(holder(), input.key)), box);
        edit->setObjectName(identity(input.key, holderId));
        const bool money = input.kind == ReliefInputKind::yen;
        if (input.kind == ReliefInputKind::date) {
            ImeLineEdit::attach(edit, *fieldFormatters("date", false));
            edit->setPlaceholderText(qs(dateDecoration("date", {}).hint.value_or("")));
            edit->setInputMethodHints(Qt::ImhDigitsOnly);
        } else if (money) {
            ImeLineEdit::attach(edit, numberFormatters());
            edit->setInputMethodHints(Qt::ImhDigitsOnly);
        }
        layout->addWidget(edit);
        auto* error = new QLabel(box);
        error->setObjectName("relief-field-error");
        error->setStyleSheet("color:#B3261E;");
        error->hide();
        layout->addWidget(error);
        // The key is copied for the handler because input may be a temporary, as in the calls that
        // pass a braced list, and is then gone when this method returns.
        const std::string key = input.key;
        connect(edit, &QLineEdit::textChanged, this, [this, holder, key, money, error](const QString& text) {
            setReliefText(holder(), key, text.toStdString(), money);
            error->hide();
            recompute();
        });
        fields_.push_back({edit, error, money, std::move(shown)});
        column_->addWidget(box);
        return edit;
    }

    // Adds a check box for one fact. For the inverted kind the box states a denial: ticking it
    // stores false and clearing it stores null, so "denied" and "not answered" stay distinct.
    QCheckBox* flag(const ReliefInput& input) {
        auto* box = new QCheckBox(pick(input));
        box->setObjectName(qs(std::string("relief-") + input.key));
        const std::string key = input.key;
        const bool inverted = input.kind == ReliefInputKind::notAcquiredForExchange;
        // An inverted box starts ticked only on a stored false; a missing value, null or true
        // leaves it clear. A plain box starts ticked only on a stored true.
        const core::Json* stored = core::find(form_.facts, key);
        box->setChecked(inverted ? (stored && stored->is_boolean() && !stored->get<bool>())
                                 : core::boolAt(form_.facts, key) == true);
        connect(box, &QCheckBox::toggled, this, [this, key, inverted](bool on) {
            if (inverted) {
                form_.facts[key] = on ? core::Json(false) : core::Json(nullptr);
            } else {
                form_.facts[key] = on;
            }
            recompute();
        });
        busyControls_.push_back(box);
        column_->addWidget(box);
        return box;
    }

    // Adds a choice that starts on the stored code. The activated signal comes from the user's
    // choice and not from setCurrentIndex(), so drawing the box does not change the facts.
    QComboBox* select(const ReliefInput& input) {
        auto* label = new QLabel(pick(input));
        column_->addWidget(label);
        auto* box = new QComboBox;
        box->setObjectName(qs(std::string("relief-") + input.key));
        const auto stored = core::stringAt(form_.facts, input.key);
        bool known = false;
        for (const ReliefOption& option : input.options) known = known || stored == std::optional<std::string>(option.code);
        // Without this blank entry the box would show its first option as if it had been chosen,
        // though the facts hold no such code. The blank carries no data, which applyRelief()
        // reports as a missing choice.
        if (!known) box->addItem(QString(), QVariant());
        for (const ReliefOption& option : input.options) {
            box->addItem(pick(option.portuguese, option.japanese), QString::fromLatin1(option.code));
            if (stored == std::optional<std::string>(option.code)) box->setCurrentIndex(box->count() - 1);
        }
        auto* error = new QLabel;
        error->setStyleSheet("color:#B3261E;");
        error->hide();
        const std::string key = input.key;
        connect(box, &QComboBox::activated, this, [this, box, key, error](int index) {
            const QVariant code = box->itemData(index);
            // The blank entry has no code to store, so picking it writes nothing.
            if (!code.isValid()) return;
            form_.facts[key] = code.toString().toStdString();
            error->hide();
            recompute();
        });
        busyControls_.push_back(box);
        choices_.push_back({box, error});
        column_->addWidget(box);
        column_->addWidget(error);
        return box;
    }

    void inputs(const std::vector<ReliefInput>& list) {
        for (const ReliefInput& input : list) {
            switch (input.kind) {
            case ReliefInputKind::flag:
            case ReliefInputKind::notAcquiredForExchange: flag(input); break;
            case ReliefInputKind::choice: select(input); break;
            // Amounts, dates and whatever other kinds there are become text fields; field() tells
            // amounts and dates apart itself.
            default: field(input); break;
            }
        }
    }

    // Adds a button to the current column. whileBusy true means that it stays usable during an
    // apply: adding and removing rows does, whereas registering the received asset is listed in
    // busyControls_ and gets disabled.
    QPushButton* button(const QString& text, const char* name, std::function<void()> action, bool whileBusy) {
        auto* push = new QPushButton(text);
        push->setObjectName(name);
        connect(push, &QPushButton::clicked, this, std::move(action));
        if (!whileBusy) busyControls_.push_back(push);
        column_->addWidget(push, 0, Qt::AlignLeft);
        return push;
    }

    // A section that opens on its header, remembered across rebuilds.
    QVBoxLayout* section(const QString& title, const std::string& name) {
        // Adds the header and its content to the current column and returns the content's layout.
        // The caller points column_ at that layout while filling the section and puts the former
        // column back afterwards.
        auto* header = new QToolButton;
        header->setObjectName(qs("relief-section-" + name));
        header->setText(title);
        header->setCheckable(true);
        // The open names live in the view and not in the header, since the header is deleted with
        // the body at the next rebuild.
        header->setChecked(open_.count(name) > 0);
        header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        header->setArrowType(header->isChecked() ? Qt::DownArrow : Qt::RightArrow);
        header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        column_->addWidget(header);
        auto* content = new QWidget;
        content->setVisible(header->isChecked());
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(16, 0, 0, 0);
        connect(header, &QToolButton::toggled, this, [this, header, content, name](bool on) {
            if (on) open_.insert(name); else open_.erase(name);
            header->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
            content->setVisible(on);
        });
        column_->addWidget(content);
        return layout;
    }

    // Lists the ledger entries that can be linked as income or as expense. The linked shares are
    // stored as a map from entry id to amount, and an entry is linked exactly when its id is in
    // that map.
    void links(bool income) {
        const char* key = income ? "income_allocations" : "expense_allocations";
        // Makes sure that the fact is an object, because the code below looks up, adds and erases
        // ids in it. The stored map is copied first, as the pointer found leads into the same
        // facts that the assignment changes.
        core::Json copy = core::Json::object();
        if (const core::Json* stored = core::find(form_.facts, key); stored && stored->is_object()) copy = *stored;
        form_.facts[key] = std::move(copy);
        QVBoxLayout* const outer = column_;
        // section() runs before the assignment, so its header lands in the outer column and what
        // follows goes into its content.
        column_ = section(income ? pick("Recebimentos já lançados no Histórico", "元帳に記帳済みの受取額")
                                 : pick("Despesas de transferência já lançadas no Histórico", "元帳に記帳済みの譲渡費用"),
                          key);
        column_->addWidget(wrapped(pick("Selecione somente parcelas deste negócio. Pagamentos já capitalizados na "
                                        "aquisição não devem ser selecionados novamente.",
                                        "この取引の配分のみ選択してください。取得価額に算入済みの支払は重複選択しません。"),
                                   nullptr));
        for (const Entry* entry : reliefLinkEntries(form_, entries_, income)) {
            auto* tick = new QCheckBox(qs(entry->description + " · ¥" + std::to_string(entry->amount)));
            tick->setObjectName(qs("relief-link-tick-" + entry->id));
            tick->setChecked(form_.facts[key].contains(entry->id));
            busyControls_.push_back(tick);
            column_->addWidget(tick);
            auto* label = new QLabel(pick("Parcela deste negócio (¥)", "この取引の配分額（円）"));
            auto* share = new QLineEdit(qs(reliefValueText(form_.facts[key], entry->id)));
            share->setObjectName(qs("relief-link-" + entry->id));
            ImeLineEdit::attach(share, numberFormatters());
            share->setInputMethodHints(Qt::ImhDigitsOnly);
            label->setVisible(tick->isChecked());
            share->setVisible(tick->isChecked());
            column_->addWidget(label);
            column_->addWidget(share);
            // The handlers keep copies of the id and the amount, so they do not depend on the
            // entry pointer after this loop.
            const std::string id = entry->id;
            const std::int64_t amount = entry->amount;
            connect(tick, &QCheckBox::toggled, this, [this, key, id, amount, label, share](bool on) {
                if (on) {
                    // A newly ticked entry starts with its full amount: for an entry of ¥50000 the
                    // map gets 50000 and the field shows 50000, which the user can then lower to
                    // the part that belongs to this deal. Clearing the tick removes the id and
                    // thus the link.
                    form_.facts[key][id] = amount;
                } else {
                    form_.facts[key].erase(id);
                }
                // Without the blocker, setText() would run the share's own handler, which would
                // store the amount a second time and recompute before the field's visibility has
                // been brought up to date.
                const QSignalBlocker quiet(share);
                share->setText(on ? QString::number(amount) : QString());
                label->setVisible(on);
                share->setVisible(on);
                recompute();
            });
            connect(share, &QLineEdit::textChanged, this, [this, key, id](const QString& text) {
                // Text for an entry that is not ticked must not bring its id back into the map,
                // because the id alone marks the entry as linked.
                if (!form_.facts[key].contains(id)) return;
                setReliefText(form_.facts[key], id, text.toStdString(), true);
                recompute();
            });
        }
        column_ = outer;
    }

    // Fills the body in reading order through column_, which the helpers add to. Cards and
    // sections redirect column_ for a while and must restore it, or the rest of the form would end
    // up inside them. The preview, the error label and the receivable date box are set here, and
    // recompute() needs all three.
    void build() {
        auto* name = wrapped(qs(form_.source.name), nullptr);
        name->setStyleSheet("font-weight:bold;");
        column_->addWidget(name);
        column_->addWidget(wrapped(pick("O benefício difere imposto; não é isenção permanente. Os preços e pagamentos "
                                        "originais serão preservados. A base recebida será utilizada na depreciação e "
                                        "na futura venda.",
                                        "特例は課税の繰延べであり、永久的な非課税ではありません。実際の購入・支払額を保持し、"
                                        "引継取得価額を減価償却と将来の譲渡に使用します。"),
                                   nullptr));

        auto* regime = new QComboBox;
        regime->setObjectName("relief-regime");
        for (const ReliefOption& option : reliefRegimes()) {
            regime->addItem(pick(option.portuguese, option.japanese), QString::fromLatin1(option.code));
        }
        // findData() gives -1 for a code that is not listed, and max turns that into entry 0. This
        // affects the display alone: form_.regime changes only when the user picks an entry.
        regime->setCurrentIndex(std::max(0, regime->findData(qs(form_.regime))));
        connect(regime, &QComboBox::activated, this, [this, regime](int index) {
            form_.regime = regime->itemData(index).toString().toStdString();
            // The regime decides which inputs are asked further down, so the form has to be drawn
            // again.
            rebuildLater();
        });
        busyControls_.push_back(regime);
        column_->addWidget(regime);

        column_->addWidget(new QLabel(pick("Bem recebido ou adquirido", "取得する資産")));
        auto* target = new QComboBox;
        const FixedAsset* received = form_.receivedAsset();
        // The name changes with the number of candidates and the chosen asset: three candidates
        // and no choice give "relief-target-3-null". The property below stays the same across
        // those changes.
        target->setObjectName(qs("relief-target-" + std::to_string(form_.candidates.size()) + "-" +
                                 (received ? received->id : std::string("null"))));
        target->setProperty("reliefTarget", true);
        if (!received) target->addItem(QString(), QVariant());
        for (std::size_t i = 0; i < form_.candidates.size(); ++i) {
            target->addItem(qs(form_.candidates[i].name), qulonglong(i));
        }
        // The blank entry is absent once an asset is chosen, so positions in the box equal
        // positions in candidates: a received index of 2 selects the third entry. Adding the blank
        // in that case too would shift the selection by one.
        if (received) target->setCurrentIndex(int(*form_.received));
        connect(target, &QComboBox::activated, this, [this, target](int index) {
            const QVariant chosen = target->itemData(index);
            if (!chosen.isValid()) return;
            chooseReliefAsset(form_, std::size_t(chosen.toULongLong()));
            rebuildLater();
        });
        busyControls_.push_back(target);
        column_->addWidget(target);
        button(pick("Cadastrar o bem recebido", "取得資産を登録"), "relief-register", [this] { registerReceived(); },
               false);

        inputs(reliefLeadInputs());

        const std::size_t rows = form_.facts["expense_rows"].size();
        for (std::size_t i = 0; i < rows; ++i) {
            auto* card = new QFrame;
            card->setObjectName("relief-expense-row");
            card->setFrameShape(QFrame::StyledPanel);
            auto* cardLayout = new QVBoxLayout(card);
            QVBoxLayout* const outer = column_;
            // field() and button() add to column_, so it points into the card until the row is
            // complete.
            column_ = cardLayout;
            core::Json& row = form_.facts["expense_rows"][i];
            const std::string rowId = core::stringAt(row, "id").value_or("");
            auto* role = new QComboBox;
            role->setObjectName(qs("relief-expense-role-" + rowId));
            for (const ReliefOption& option : reliefExpenseRoles()) {
                role->addItem(pick(option.portuguese, option.japanese), QString::fromLatin1(option.code));
            }
            // A row without a role is shown as "transfer", the same role that a newly added row is
            // stored with.
            role->setCurrentIndex(std::max(0, role->findData(qs(core::stringAt(row, "role").value_or("transfer")))));
            connect(role, &QComboBox::activated, this, [this, role, i](int index) {
                form_.facts["expense_rows"][i]["role"] = role->itemData(index).toString().toStdString();
                recompute();
            });
            cardLayout->addWidget(role);
            for (const ReliefInput& input : reliefExpenseRowInputs()) field(input, itemHolder("expense_rows", i), rowId);
            button(pick("Excluir despesa", "費用を削除"), "relief-expense-remove", [this, i] {
                core::Json& list = form_.facts["expense_rows"];
                // The index is the row's place when the form was drawn, and the redraw comes
                // later. With two rows, a second click on the last one finds i = 1 and a size of
                // 1, and the bound stops it from erasing past the end.
                if (i < list.size()) list.erase(i);
                rebuildLater();
            }, true);
            column_ = outer;
            column_->addWidget(card);
        }
        button(pick("Adicionar despesa comprovada", "確認済み費用を追加"), "relief-expense-add", [this] {
            // Adding an expense contradicts the statement that there were none, so that answer is
            // withdrawn. Its check box is offered only while the list is empty and reads the
            // stored false when it comes back.
            form_.facts["no_expenses"] = false;
            form_.facts["expense_rows"].push_back(core::Json{{"id", reliefRowId("FEE-")}, {"role", "transfer"}});
            rebuildLater();
        }, true);
        if (rows == 0) {
            flag({"no_expenses", ReliefInputKind::flag, "Não houve despesas de transferência nem de aquisição.",
                  "譲渡・取得費用はありません。"});
        }

        inputs(reliefCommonInputs());
        // Only this regime asks for a combination. It comes before the regime's own inputs and
        // redraws the form when changed, since those inputs are derived from the whole form.
        if (form_.regime == "replacement37") {
            column_->addWidget(new QLabel(pick("Combinação legal", "特例の組合せ")));
            auto* combination = new QComboBox;
            combination->setObjectName("relief-combination");
            for (const ReliefOption& option : reliefCombinations()) {
                combination->addItem(pick(option.portuguese, option.japanese), QString::fromLatin1(option.code));
            }
            combination->setCurrentIndex(std::max(0, combination->findData(qs(form_.combination))));
            connect(combination, &QComboBox::activated, this, [this, combination](int index) {
                form_.combination = combination->itemData(index).toString().toStdString();
                rebuildLater();
            });
            busyControls_.push_back(combination);
            column_->addWidget(combination);
        }
        inputs(reliefRegimeInputs(form_));

        const std::size_t receipts = form_.facts["manual_receipts"].size();
        for (std::size_t i = 0; i < receipts; ++i) {
            auto* card = new QFrame;
            card->setObjectName("relief-receipt");
            card->setFrameShape(QFrame::StyledPanel);
            QVBoxLayout* const outer = column_;
            column_ = new QVBoxLayout(card);
            const std::string receiptId = core::stringAt(form_.facts["manual_receipts"][i], "id").value_or("");
            for (const ReliefInput& input : reliefReceiptInputs()) {
                field(input, itemHolder("manual_receipts", i), receiptId);
            }
            button(pick("Excluir recebimento", "受取明細を削除"), "relief-receipt-remove", [this, i] {
                core::Json& list = form_.facts["manual_receipts"];
                if (i < list.size()) list.erase(i);
                rebuildLater();
            }, true);
            column_ = outer;
            column_->addWidget(card);
        }
        button(pick("Adicionar recebimento fora do Histórico", "元帳にない受取明細を追加"), "relief-receipt-add", [this] {
            form_.facts["manual_receipts"].push_back(core::Json{{"id", reliefRowId("PAY-")}});
            rebuildLater();
        }, true);
        field({"receivable", ReliefInputKind::yen, "Saldo ainda a receber (¥; nenhum: 0)", "未収金（円。なしは0）"});
        // The whole box of the field is kept, so that its label and error disappear along with the
        // edit. The same test decides in recompute() whether the box is visible and here whether
        // applyRelief() checks it, so a hidden date cannot block applying.
        receivableDate_ = field({"receivable_date", ReliefInputKind::date, "Previsão de recebimento AAAA-MM-DD",
                                 "未収金の受取予定日 YYYY-MM-DD"},
                                {}, "main", [this] { return reliefAsksReceivableDate(form_.facts); })
                              ->parentWidget();
        links(true);
        links(false);
        flag({"not_in_ordinary_income", ReliefInputKind::flag,
              "Conferi os vínculos; valores não serão repetidos nas receitas/despesas operacionais.",
              "元帳と照合し、事業収入・必要経費に重複計上しません。"});
        flag({"documents_confirmed", ReliefInputKind::flag, "Contratos, valores, classificação e requisitos conferidos.",
              "契約・価額・分類・特例要件の資料を確認しました。"});

        QVBoxLayout* const outer = column_;
        column_ = section(pick("Ajuste fiscal confirmado de fração de iene, se necessário", "円未満の端数処理・確認済み計算がある場合"),
                          "fraction");
        column_->addWidget(wrapped(pick("Preencha apenas quando o cálculo apontar uma fração. Não alterar para ajustar o "
                                        "resultado desejado.",
                                        "端数が生じ、根拠に基づく確認済み金額がある場合のみ入力してください。"),
                                   nullptr));
        for (const ReliefInput& input : reliefFractionInputs()) {
            // Certified figures are not checked here: the calculator uses them only for a fraction.
            field(input, {}, "main", [] { return false; });
        }
        column_ = outer;

        preview_ = wrapped(QString(), nullptr);
        preview_->setObjectName("relief-preview");
        preview_->setStyleSheet("font-weight:bold;");
        column_->addWidget(preview_);
        // On a rebuild error_ still points to the label of the old body, which exists until
        // setWidget() replaces it. On the first build there is none and errorText_ is used;
        // recompute() sets the text from errorText_ in either case.
        error_ = wrapped(error_ ? error_->text() : errorText_, nullptr);
        error_->setObjectName("relief-error");
        error_->setStyleSheet("color:#B3261E;");
        column_->addWidget(error_);
    }

    // Gives a row an id of its own under the given prefix. Widget names use this id and not the
    // position, so they stay with their row when an earlier one is removed.
    static std::string reliefRowId(const char* prefix) { return RecordIdClock::system().next(prefix); }

    // Rebuilt once the signal that asked for it has returned.
    void rebuildLater() {
        // rebuild() deletes the old body, including the box or button whose signal is still being
        // handled. The zero timer waits for the event loop, and naming this as context drops the
        // call if the view is gone by then.
        QTimer::singleShot(0, this, [this] { rebuild(); });
    }

    // Brings the widgets in line with the form and the busy state without replacing them, so the
    // cursor stays where the user types. The form is refreshed first because the preview is read
    // from its assessment; with no assessment the preview is hidden.
    void recompute() {
        refreshReliefForm(form_, entries_);
        preview_->setText(form_.assessment ? qs(reliefPreview(*form_.assessment)) : QString());
        preview_->setVisible(form_.assessment.has_value());
        receivableDate_->setVisible(reliefAsksReceivableDate(form_.facts));
        error_->setText(errorText_);
        error_->setVisible(!errorText_.isEmpty());
        // Enabled states are set again on each call, so controls created by a rebuild during an
        // apply are disabled as well.
        for (QWidget* control : busyControls_) control->setEnabled(!busy_);
        cancel_->setEnabled(!busy_);
        apply_->setEnabled(!busy_);
    }

    void registerReceived() {
        if (busy_ || !registerAsset_) return;
        // The view may be destroyed while the callback runs, so the pointer is tested before form_
        // is touched. An empty result means that no asset was registered, and the form stays as it
        // is.
        const QPointer<ReliefView> alive(this);
        std::optional<FixedAsset> stored = registerAsset_();
        if (!alive || !stored) return;
        addReliefAsset(form_, std::move(*stored));
        rebuild();
    }

    // Ends an attempt: the text is kept in errorText_, which outlasts the labels, and clearing
    // busy_ makes recompute() enable the controls again.
    void fail(const QString& text) {
        errorText_ = text;
        busy_ = false;
        recompute();
    }

    // Runs in stages: check the fields and choices, require a received asset, seal the facts, then
    // start the store on the runner. A stage that fails returns before the next, and nothing is
    // written to the ledger before the last one.
    void applyRelief() {
        if (busy_) return;
        // The loops go on after a failed check, so that the messages of the other fields and
        // choices appear in the same pass.
        bool valid = true;
        for (const Field& f : fields_) {
            const bool shown = f.shown ? f.shown() : true;
            if (!shown) continue;
            if (const auto message = reliefFieldError(f.edit->text().toStdString(), f.money)) {
                f.error->setText(qs(*message));
                f.error->show();
                valid = false;
            }
        }
        for (const Choice& c : choices_) {
            if (!c.box->currentData().isValid()) {
                c.error->setText(pick("Selecione a opção aplicável", "該当区分を選択してください"));
                c.error->show();
                valid = false;
            }
        }
        if (!valid) return;
        if (!form_.receivedAsset()) {
            fail(pick("Selecione ou cadastre o bem recebido.", "取得資産を選択・登録してください。"));
            return;
        }
        try {
            sealReliefFacts(form_);
        } catch (...) {
            const std::string failure = reliefFailureText();
            // If the text that comes back is the general failure text, it is shown as it is;
            // another text is passed through reliefRefusalText() first.
            const std::string shown = reportFailure("tolvek.assets", "sealing the relief facts", failure);
            fail(qs(shown == failure ? shown : reliefRefusalText(shown)));
            return;
        }
        // Set before run(), so that the busyChanged handler can tell this apply from other work
        // and a further click returns at once. The old error is cleared too, since a leftover text
        // would keep the dialog open after a successful retry.
        busy_ = true;
        errorText_.clear();
        recompute();
        const QPointer<ReliefView> alive(this);
        const std::string failure = reliefFailureText();
        const bool started = runner_.run(
            this,
            [sourceId = form_.source.id, receivedId = form_.receivedAsset()->id,
             facts = form_.facts](Ledger& ledger) -> std::function<void()> {
                applyAssetRelief(ledger, sourceId, receivedId, facts);
                return {};
            },
            failure,
            [alive, failure](const std::string& message) {
                // The runner may report a failure after the view has been closed and deleted.
                if (!alive) return;
                alive->fail(message == failure ? qs(failure) : qs(reliefRefusalText(message)));
            });
        // When the runner does not take the work, busy_ has to be cleared here, or the form would
        // stay locked.
        if (!started) fail(qs(failure));
    }

    ReliefForm form_;
    EntryList entries_;
    RegisterReliefAsset registerAsset_;
    BackgroundRunner& runner_;
    QPushButton* cancel_;
    QPushButton* apply_;
    std::function<void()> applied_;
    QScrollArea* scroll_ = nullptr;
    // Where the helpers add their widgets at the moment: the body, or the card or section being
    // filled.
    QVBoxLayout* column_ = nullptr;
    QLabel* preview_ = nullptr;
    QLabel* error_ = nullptr;
    QWidget* receivableDate_ = nullptr;
    // The failure of the last attempt, empty while there is none. It is kept apart from error_
    // because that label is replaced at each rebuild.
    QString errorText_;
    // True from the start of this view's apply until fail() clears it; after a success it stays
    // true while the dialog closes.
    bool busy_ = false;
    std::vector<Field> fields_;
    std::vector<Choice> choices_;
    // Controls that are disabled while an apply runs. Text fields are not among them.
    std::vector<QWidget*> busyControls_;
    std::set<std::string> open_;
};

} // namespace

// Returns true only when the dialog was closed after a successful apply. Cancelling gives false,
// and so does a result that holds no value.
bool showAssetRelief(QWidget* parent, const std::vector<FixedAsset>& assets, RegisterReliefAsset registerAsset,
                     EntryList entries, BackgroundRunner& runner, const FixedAsset& source) {
    ReliefForm form = openReliefForm(source, assets);
    const QVariant result = showAppDialog(parent, [&](QDialog& dialog) -> QWidget* {
        auto* cancel = new QPushButton(pick("Cancelar", "キャンセル"), &dialog);
        cancel->setObjectName("relief-cancel");
        auto* apply = new QPushButton(pick("Aplicar aos dois bens", "両資産に適用"), &dialog);
        apply->setObjectName("relief-apply");
        // The handlers run after this builder has returned, so they capture a pointer to the
        // dialog by value and not the builder's own parameter by reference.
        QDialog* target = &dialog;
        QObject::connect(cancel, &QPushButton::clicked, &dialog, [target] { closeDialog(*target, false); });
        // The form, the entries and the callback are moved out of the enclosing function, so the
        // builder can supply them only once.
        auto* view = new ReliefView(std::move(form), std::move(entries), std::move(registerAsset), runner, cancel, apply,
                                    [target] { closeDialog(*target, true); }, &dialog);
        return dialogContent(dialog, pick("Troca ou substituição com benefício fiscal", "交換・買換えの課税繰延特例"), view,
                             {cancel, apply});
    });
    return result.isValid() && result.toBool();
}

} // namespace app
