/*
 * Lets the user edit a working copy of the tax section in a dialog and returns the saved section
 * as JSON, or nothing when the dialog ends without an answer. Controls write straight into the
 * working JSON through JSON pointers; choices and ticks then redraw the whole content, while
 * typing refreshes just the balance results. Typed texts, problems and unfolded panels are kept by
 * name outside the controls, so they survive a redraw. Saving checks the drawn field texts first,
 * then runs the calculator, whose refusal is traced back to the control it names.
 */
#include "app/sections/ui/etax_aoiro_dialog.h"

#include "app/i18n/formats.h"

#include <map>
#include <memory>
#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/sections/ui/record_controls.h"
#include "app/sections/ui/section_dialog.h"
#include "app/shell/date_input.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/ime_line_edit.h"
#include "app/shell/ui/program_icons.h"
#include "app/shell/ui/qt_text.h"
#include "core/text.h"

namespace app {

namespace {

using core::Json;
using Pointer = Json::json_pointer;

QString pick(std::string_view portuguese, std::string_view japanese) {
    return qs(AppLanguage::pick(portuguese, japanese));
}
QString pick(const PickedText& text) { return qs(text.text()); }

std::vector<ChoiceItem> items(const std::vector<AoiroChoice>& choices) {
    std::vector<ChoiceItem> list;
    for (const AoiroChoice& choice : choices) list.push_back({qs(std::string(choice.value)), pick(choice.label)});
    return list;
}

// The text a field starts from: 120000 becomes "120000" without grouping, and a string is taken as
// it is. Null, booleans, fractions, lists and maps leave the field empty.
QString valueText(const Json& value) {
    if (value.is_string()) return qs(value.get<std::string>());
    if (value.is_number_integer()) return qs(value.dump());
    return {};
}

// The dialog's working state and the controls of its current drawing.
class AoiroDialog {
public:
    // wageEntries_ holds plain pointers and ids_ a reference, so the books and the id clock must
    // outlive this object. editAoiro meets this by keeping the object within a single call.
    AoiroDialog(const Json& extensions, const AoiroFigures& figures, const std::vector<Entry>& entries,
                RecordIdClock& ids)
        : working_(openAoiro(extensions, figures)), figures_(figures), wageEntries_(aoiroWageEntries(entries)), ids_(ids) {}

    // Hooks this object into the dialog frame. The drawing and save callbacks capture this, so the
    // object has to stay alive and in place for as long as the dialog can call them.
    void fill(SectionDialogParts& parts) {
        dialog_ = parts.dialog;
        content_ = new RebuildingContent([this](QVBoxLayout& column) { build(column); });
        parts.column->addWidget(content_);
        parts.save->setObjectName("blue-save");
        QObject::connect(parts.save, &QPushButton::clicked, parts.dialog, [this] { save(); });
    }

private:
    // A text field of the current drawing, kept so that save() can read its raw text and show its
    // problem. The control pointers serve one drawing: build() empties the list before new fields
    // are added.
    struct FieldSlot {
        std::string id;
        bool number;
        QLineEdit* field;
        QLabel* problem;
        // The folding panel the field is in; none for a field always shown.
        std::string panel;
    };

    // Resolving a pointer on a non-const Json creates what is missing on the way, as null or as a
    // container, so even a read through here can add an empty member to the working copy. Check
    // with contains() first where the path comes from outside, as markRefused() does. The root
    // pointer gives the section itself.
    Json& at(const Pointer& pointer) { return working_.aoiro[pointer]; }

    bool blue() const { return working_.regime != kAoiroWhite; }
    bool level(std::string_view wanted) const { return working_.regime == wanted; }
    // The two levels that ask for double-entry flags and balance sheets; the regime is compared as
    // text, not as a number.
    bool fullLevel() const { return level("550000") || level("650000"); }
    // The stored value may be absent. Comparing the optional with true makes an absent flag count
    // as off, just like a stored false.
    bool flagOn(const Pointer& record, std::string_view key) {
        return core::boolAt(at(record), key) == true;
    }

    // The middle part of a control's name, which is also the key for typed texts and problems. A
    // record's id is preferred because it stays the same when an earlier record is removed,
    // whereas a path follows the position. Without an id, "/balance/opening" gives
    // "balance.opening" and the root gives "aoiro".
    std::string recordName(const Pointer& record) {
        const Json& map = at(record);
        if (const std::optional<std::string> id = core::stringAt(map, "id")) return *id;
        std::string path = record.to_string();
        for (char& c : path) {
            if (c == '/') c = '.';
        }
        return path.empty() ? "aoiro" : path.substr(1);
    }

    // Draws everything anew from the working state. Needed after a change that can add or remove
    // controls; typing goes without it, since the field being typed in would be replaced.
    void rebuild() { content_->rebuild(); }

    // Draws a labelled text field bound to one key of a record. Each keystroke updates both typed_
    // (the raw text) and the working JSON (the parsed or trimmed value), so the two must be kept
    // in step here.
    void field(QVBoxLayout& column, const Pointer& record, const std::string& key, std::string_view portuguese,
               std::string_view japanese, bool number) {
        const std::string id = "blue-" + recordName(record) + "-" + key;
        // The typed text wins over the stored value. A number that could not be read is stored as
        // null, so drawing from the JSON alone would wipe what the user typed at the next redraw.
        const auto typed = typed_.find(id);
        auto* edit = new QLineEdit(typed != typed_.end() ? typed->second : valueText(core::valueAt(at(record), key)));
        edit->setObjectName(qs(id));
        edit->setAccessibleName(pick(portuguese, japanese));
        if (auto formatters = fieldFormatters(key, number)) ImeLineEdit::attach(edit, std::move(*formatters));
        if (isDateKey(key)) {
            const FieldDecoration decoration = dateDecoration(key, {});
            if (decoration.hint) edit->setPlaceholderText(qs(*decoration.hint));
        }
        // A hint for on-screen keyboards only; it does not restrict what can be typed, so the text
        // still has to be checked on saving.
        edit->setInputMethodHints(number || isDateKey(key) ? Qt::ImhPreferNumbers : Qt::ImhNone);
        // The problem label is made even when there is nothing to report, so that save() can fill
        // and show it without a redraw.
        auto* problem = new QLabel;
        problem->setObjectName(qs(id + "-problem"));
        problem->setStyleSheet("color: #b3261e;");
        problem->setWordWrap(true);
        const auto shown = problems_.find(id);
        problem->setVisible(shown != problems_.end());
        if (shown != problems_.end()) problem->setText(qs(shown->second));
        auto* box = labelledControl(pick(portuguese, japanese), edit);
        box->layout()->addWidget(problem);
        column.addWidget(box);
        // The pointer is resolved again on every change instead of keeping a Json reference,
        // because adding or removing records can move the values in their list.
        QObject::connect(edit, &QLineEdit::textChanged, edit, [this, record, key, id, number, problem](const QString& text) {
            typed_[id] = text;
            // What the field was refused for no longer holds once it changes.
            if (problems_.erase(id) > 0) problem->hide();
            Json& map = at(record);
            if (number) {
                const std::optional<std::int64_t> value = aoiroInteger(text.toStdString());
                // Blank or unreadable numbers are stored as null, not as 0, so the calculator can
                // tell a missing figure from a real zero.
                map[key] = value ? Json(*value) : Json();
            } else {
                // Only the stored value is trimmed. typed_ keeps the spaces, so a redraw does not
                // change the text under the user's hands.
                map[key] = core::trim(text.toStdString());
            }
            refreshPreview();
        });
        // The slot remembers the panel being built at this moment, which is how save() knows what
        // to unfold for a problem in it.
        slots_.push_back({id, number, edit, problem, panel_});
    }

    // Draws a tick box bound to a boolean of a record. Ticking redraws the content because some
    // flags decide what else is drawn: with "business_activity" and "rental_business_scale" both
    // on, a second balance sheet appears.
    void flag(QVBoxLayout& column, const Pointer& record, const std::string& key, std::string_view portuguese,
              std::string_view japanese) {
        const std::string name = "blue-" + recordName(record) + "-" + key;
        column.addWidget(newSectionCheck({portuguese, japanese}, name, flagOn(record, key), [this, record, key, name](bool on) {
            at(record)[key] = on;
            problems_.erase(name);
            rebuild();
        }));
        // Flags have no slot in slots_, so their problem line is added while drawing, and only
        // when a refusal named the flag. Ticking removes the problem and the redraw drops the
        // line.
        if (const auto shown = problems_.find(name); shown != problems_.end()) {
            auto* problem = new QLabel(qs(shown->second));
            problem->setObjectName(qs(name + "-problem"));
            problem->setStyleSheet("color: #b3261e;");
            problem->setWordWrap(true);
            column.addWidget(problem);
        }
    }

    // Marks the field a refusal of the engine names ("workers.0.months"
    // below the section): its problem line says so, its folded panel opens.
    // The name is that of the field's control as built.
    void markRefused(const std::exception& failure) {
        const std::optional<std::string> path = refusedSectionField(failure, "extra.extensions2026.aoiro");
        if (!path) return;
        // The last dot parts the record from the key: "workers.0.months" becomes the pointer
        // "/workers/0" and the key "months". A path without a dot, such as "balance_reviewed",
        // leaves the pointer empty, which means the section itself.
        const std::size_t dot = path->rfind('.');
        std::string pointerText = dot == std::string::npos ? std::string() : "/" + path->substr(0, dot);
        for (char& c : pointerText) {
            if (c == '.') c = '/';
        }
        const Pointer record(pointerText);
        // Must come before recordName(), whose lookup would otherwise create the record that the
        // path names.
        if (!working_.aoiro.contains(record)) return;
        const std::string key = dot == std::string::npos ? *path : path->substr(dot + 1);
        const std::string name = "blue-" + recordName(record) + "-" + key;
        problems_[name] = refusedFieldText();
        // The first part of the path doubles as the key in expanded_:
        // "rental_balance.closing.capital" unfolds "rental_balance". These three names have to
        // match those used by buildBalance() and buildLosses().
        const std::string panel = path->substr(0, path->find('.'));
        if (panel == "balance" || panel == "rental_balance" || panel == "prior_losses") expanded_[panel] = true;
        // Kept for save(), which can scroll to the control only after the redraw has created its
        // problem line.
        refusedName_ = name;
    }

    // Adds a button in a row of its own; the stretch after it keeps the button from being widened
    // to the full column.
    QPushButton* button(QVBoxLayout& column, const std::string& name, const QString& text, bool plus) {
        auto* push = plus ? new QPushButton(programIcon(ProgramIcon::add), text) : new QPushButton(text);
        push->setObjectName(qs(name));
        auto* row = new QHBoxLayout;
        row->addWidget(push);
        row->addStretch(1);
        column.addLayout(row);
        return push;
    }

    // Adds a framed box for one record of a list and hands back, through inner, the layout its
    // fields go into. The frame owns that layout.
    QFrame* card(QVBoxLayout& column, QVBoxLayout*& inner) {
        auto* frame = new QFrame;
        frame->setFrameShape(QFrame::StyledPanel);
        inner = new QVBoxLayout(frame);
        column.addWidget(frame);
        return frame;
    }

    static void divider(QVBoxLayout& column) {
        auto* line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        column.addWidget(line);
    }

    // Draws the content from the working state, on each redraw. The lists of controls are emptied
    // first, since they refer to the previous drawing, and the preview is computed before any
    // balance sheet shows its result from it.
    void build(QVBoxLayout& column) {
        slots_.clear();
        resultLines_.clear();
        preview_ = aoiroPreview(working_, figures_);
        column.addWidget(labelledControl(
            QString(), newChoiceBox("blue-regime", items(aoiroRegimes()), qs(working_.regime), [this](const QString& value) {
                working_.regime = value.toStdString();
                // Every regime but the white one must be written in digits: "650000" is stored as
                // the number 650000, and stoll throws on a text that does not start with a number.
                // Choosing the white regime leaves the stored deduction as it was.
                if (working_.regime != kAoiroWhite) working_.aoiro["deduction"] = std::stoll(working_.regime);
                rebuild();
            })));
        if (blue()) buildBlue(column);
        // The error line is new in each drawing, so a refusal's text is carried over in error_.
        auto* error = newSectionErrorLine("blue-error");
        if (!error_.isEmpty()) {
            error->setText(error_);
            error->show();
        }
        column.addWidget(error);
    }

    // Draws the controls the chosen level calls for: "550000" adds the bookkeeping flags and the
    // balance sheets, "650000" adds the electronic route as well. Values of controls no longer
    // drawn stay in the working copy and reappear when the level is chosen again.
    void buildBlue(QVBoxLayout& column) {
        const Pointer root;
        auto* notice = new QLabel(pick("A opção fiscal não envia a declaração nem comprova entrega. A dedução alcança "
                                       "primeiro imóveis e depois a atividade empresarial.",
                                       "方式の選択だけで送信・提出済みにはなりません。特別控除は不動産所得、事業所得の順に適用します。"));
        notice->setWordWrap(true);
        column.addWidget(notice);
        flag(column, root, "approval_confirmed", "Opção Aoiro aprovada e válida para2026", "2026年分の青色申告承認を確認しました");
        flag(column, root, "business_activity", "Tenho atividade empresarial", "事業所得の対象事業があります");
        flag(column, root, "rental_business_scale", "Locação em escala empresarial", "不動産貸付は事業的規模です");
        if (fullLevel()) {
            flag(column, root, "double_entry", "Partida dobrada nos registros", "複式簿記で記帳");
            flag(column, root, "on_time", "Entrega dentro do prazo legal", "期限内申告の条件を満たす");
            flag(column, root, "balance_attached", "Balanço será anexado à declaração", "貸借対照表を添付する");
        }
        if (level("650000")) {
            column.addWidget(labelledControl(
                pick("Condição adicional de65万", "65万円控除の追加要件"),
                newChoiceBox("blue-electronic_route", items(aoiroElectronicRoutes()),
                             valueText(core::valueAt(working_.aoiro, "electronic_route")), [this](const QString& value) {
                                 working_.aoiro["electronic_route"] = value.toStdString();
                                 rebuild();
                             })));
            flag(column, root, "electronic_requirement_confirmed",
                 "Conferi a condição legal eletrônica; isto não simula transmissão", "電子要件を確認しました（送信を代行しません）");
        }
        divider(column);
        buildWorkers(column);
        divider(column);
        buildProvision(column);
        if (fullLevel()) buildBalances(column);
        buildLosses(column);
    }

    void buildWorkers(QVBoxLayout& column) {
        column.addWidget(newHeading(pick("Salários de familiares dedicados", "青色事業専従者給与")));
        // The activity is offered when the extensions hold a rental section, and also for a worker
        // already marked as rental, so that this mark can still be changed once the rental section
        // is gone.
        const bool rentalSection = core::valueAt(working_.extensions, "rental").is_object();
        // A missing list becomes null here, whose size is 0, so no card is drawn. The add button's
        // push_back later turns that null into an array.
        const std::size_t count = working_.aoiro["workers"].size();
        // The loop variable hides the member function at(), hence this->at() throughout this loop.
        for (std::size_t at = 0; at < count; ++at) {
            const Pointer record = Pointer("/workers") / at;
            QVBoxLayout* inner = nullptr;
            card(column, inner);
            const Json& worker = this->at(record);
            const bool rental = core::valueAt(worker, "activity") == "rental";
            if (rentalSection || rental) {
                // An absent or unknown activity is shown as business, but nothing is stored until
                // the user makes a choice.
                const QString activity = rental ? QStringLiteral("rental") : QStringLiteral("business");
                inner->addWidget(labelledControl(
                    pick("Atividade do familiar", "専従する事業"),
                    newChoiceBox("blue-" + recordName(record) + "-activity", items(aoiroWorkerActivities()), activity,
                                 [this, record](const QString& value) {
                                     this->at(record)["activity"] = value.toStdString();
                                     rebuild();
                                 })));
            }
            field(*inner, record, "name", "Nome", "氏名", false);
            field(*inner, record, "birth", "Nascimento AAAA-MM-DD", "生年月日 YYYY-MM-DD", false);
            field(*inner, record, "relation", "Parentesco (japonês)", "続柄", false);
            field(*inner, record, "months", "Meses de dedicação exclusiva", "従事月数", true);
            field(*inner, record, "salary", "Salários pagos (¥)", "支払給料（円）", true);
            field(*inner, record, "bonus", "Bônus pagos (¥)", "支払賞与（円）", true);
            field(*inner, record, "notified_limit", "Limite anual conforme a notificação (¥)", "届出に基づく年間限度額（円）", true);
            field(*inner, record, "withholding", "Imposto retido (¥; nenhum: 0)", "源泉徴収額（円。なしは0）", true);
            flag(*inner, record, "same_household", "Mesma unidade econômica", "生計を一にする親族");
            flag(*inner, record, "exclusive", "Dedicação exclusiva por mais de6 meses", "専ら事業に6か月超従事");
            flag(*inner, record, "notification_filed", "Notificação apresentada previamente", "専従者給与の届出済み");
            flag(*inner, record, "reasonable_salary_confirmed", "Remuneração razoável e pagamentos comprovados",
                 "相当な給与額・支払事実を確認");
            // Three states: no answer yet leaves the choice box without a selection, so that "no"
            // is not assumed for the user. The answer then decides whether the wage entries are
            // listed below.
            const std::optional<bool> booked = core::boolAt(worker, "already_in_expenses");
            inner->addWidget(labelledControl(
                pick("Já lançado como despesa de salário?", "元帳に給料賃金として計上済み？"),
                newChoiceBox("blue-" + recordName(record) + "-already_in_expenses",
                             {{"false", pick("Não — apurar sem duplicar", "いいえ。申告計算に反映")},
                              {"true", pick("Sim — selecionar os lançamentos abaixo", "はい。記帳済み取引を選択")}},
                             booked ? (*booked ? "true" : "false") : QString(), [this, record](const QString& value) {
                                 this->at(record)["already_in_expenses"] = value == "true";
                                 rebuild();
                             })));
            // An unanswered question does not equal true, so the entries appear only after an
            // explicit yes, and not for a rental worker.
            if (booked == true && !rental) buildWorkerEntries(*inner, record);
            QPushButton* remove = button(*inner, "blue-" + recordName(record) + "-remove", pick("Excluir familiar", "削除"), false);
            // The position was captured when the card was drawn. The range check makes a click
            // that comes after the list has shrunk do nothing to it, and the redraw gives the
            // remaining cards their new positions.
            QObject::connect(remove, &QPushButton::clicked, remove, [this, at] {
                Json& workers = working_.aoiro["workers"];
                if (at < workers.size()) workers.erase(at);
                rebuild();
            });
        }
        QPushButton* add = button(column, "blue-add-worker", pick("Adicionar familiar", "専従者を追加"), true);
        QObject::connect(add, &QPushButton::clicked, add, [this] {
            // The inner braces make this an object with one member. The id is given at once so
            // that the record's control names do not depend on its position.
            working_.aoiro["workers"].push_back(Json{{"id", ids_.next("BLUE-")}});
            rebuild();
        });
    }

    // Lists the wage entries as tick boxes, ticked when the worker's "ledger_entry_ids" contains
    // the entry's id. Anything but an array there counts as no links.
    void buildWorkerEntries(QVBoxLayout& column, const Pointer& record) {
        for (const Entry* entry : wageEntries_) {
            const Json& links = core::valueAt(at(record), "ledger_entry_ids");
            bool ticked = false;
            if (links.is_array()) {
                for (const Json& id : links) ticked = ticked || id == entry->id;
            }
            const std::string text = entry->description + " · " + yen(entry->amount);
            const std::string entryId = entry->id;
            // The description comes from the books, so the same text serves both languages.
            column.addWidget(newSectionCheck({text, text}, "blue-" + recordName(record) + "-entry-" + entryId, ticked,
                                             [this, record, entryId](bool on) {
                                                 // The list is built anew without this id, which is
                                                 // then appended if ticked. From ["a","b"], ticking
                                                 // "c" gives ["a","b","c"], ticking "b" again does
                                                 // not double it, and unticking "a" leaves ["b"].
                                                 Json next = Json::array();
                                                 const Json& links = core::valueAt(at(record), "ledger_entry_ids");
                                                 if (links.is_array()) {
                                                     for (const Json& id : links) {
                                                         if (id != entryId) next.push_back(id);
                                                     }
                                                 }
                                                 if (on) next.push_back(entryId);
                                                 // Stored only after the loop, because links may
                                                 // refer to the very list that is replaced here.
                                                 at(record)["ledger_entry_ids"] = std::move(next);
                                                 rebuild();
                                             }));
        }
    }

    // Draws the provision's common fields, then those of its mode: one set of figures for
    // "collective", a list of cards for "individual". Without either mode neither part is drawn;
    // switching modes does not erase the other part's values.
    void buildProvision(QVBoxLayout& column) {
        const Pointer record("/provision");
        column.addWidget(newHeading(pick("Provisão para créditos duvidosos", "貸倒引当金")));
        const QString mode = valueText(core::valueAt(at(record), "mode"));
        column.addWidget(labelledControl(pick("Modalidade", "評価方法"),
                                         newChoiceBox("blue-provision-mode", items(aoiroProvisionModes()), mode,
                                                      [this, record](const QString& value) {
                                                          at(record)["mode"] = value.toStdString();
                                                          rebuild();
                                                      })));
        field(column, record, "prior_reversal", "Estorno da provisão anterior (¥; nenhuma: 0)", "前年分戻入額（円。なしは0）", true);
        flag(column, record, "prior_already_in_income",
             "O estorno já está em Outras receitas do livro — não somar novamente", "戻入額は元帳のその他収入に計上済み（二重加算しない）");
        flag(column, record, "addition_already_in_misc",
             "A provisão nova já está nas Despesas diversas do livro — não deduzir novamente", "繰入額は元帳の雑費に計上済み（二重控除しない）");
        if (mode == "collective") {
            field(column, record, "eligible_receivables", "Recebíveis elegíveis no encerramento (¥)", "期末対象貸金帳簿価額（円）", true);
            field(column, record, "requested", "Provisão pretendida dentro do limite (¥)", "本年分繰入額（円）", true);
            flag(column, record, "financial_business", "Atividade financeira — limite3,3%", "金融業（3.3%）");
            flag(column, record, "eligible_confirmed", "Conferi a elegibilidade dos recebíveis", "対象債権を確認しました");
        }
        if (mode == "individual") {
            // As with the workers, a missing list is created as null and counts as empty.
            const std::size_t count = at(record)["assessments"].size();
            for (std::size_t index = 0; index < count; ++index) {
                const Pointer item = Pointer("/provision/assessments") / index;
                QVBoxLayout* inner = nullptr;
                card(column, inner);
                field(*inner, item, "receivable", "Saldo do crédito", "債権残高", true);
                field(*inner, item, "secured_or_recoverable", "Garantias/parte recuperável", "担保・回収可能額", true);
                field(*inner, item, "statutory_limit", "Limite legal individual comprovado", "確認済み個別法定限度", true);
                field(*inner, item, "requested", "Provisão a constituir", "繰入額", true);
                field(*inner, item, "reference", "Fundamento/documento da avaliação", "法定評価の根拠資料", false);
                flag(*inner, item, "statutory_assessment_confirmed", "Avaliação individual fiscal conferida", "法定個別評価を確認");
                QPushButton* remove = button(*inner, "blue-" + recordName(item) + "-remove", pick("Excluir", "削除"), false);
                QObject::connect(remove, &QPushButton::clicked, remove, [this, index] {
                    // The list is looked up by its full path at click time, and the position is
                    // checked against its current size.
                    Json& list = working_.aoiro["provision"]["assessments"];
                    if (index < list.size()) list.erase(index);
                    rebuild();
                });
            }
            QPushButton* add = button(column, "blue-add-assessment", pick("Adicionar avaliação", "個別評価を追加"), true);
            QObject::connect(add, &QPushButton::clicked, add, [this] {
                working_.aoiro["provision"]["assessments"].push_back(Json{{"id", ids_.next("DEBT-")}});
                rebuild();
            });
        }
    }

    void buildBalances(QVBoxLayout& column) {
        // The first sheet is always drawn at this level. The second needs both activities: with
        // rental alone, the first sheet is the only one, and showResult() passes on that there is
        // no business.
        const bool business = core::boolAt(working_.aoiro, "business_activity") == true;
        const bool rentalScale = core::boolAt(working_.aoiro, "rental_business_scale") == true;
        buildBalance(column, "balance", pick("Balanço inicial/final — atividade empresarial", "貸借対照表（事業）"), false);
        if (rentalScale && business) {
            buildBalance(column, "rental_balance",
                         pick("Balanço inicial/final — atividade imobiliária", "貸借対照表（不動産）"), true);
        }
        flag(column, Pointer(), "balance_reviewed",
             "Conferi Ativo = Passivo + Capital; no encerramento, somar o resultado antes da dedução Aoiro",
             "期首・期末の貸借一致と控除前所得を確認");
    }

    // Draws one folding sheet with its result line and, for the opening and closing days, the
    // asset lines, liability lines and capital. The sheet name serves as JSON key, control name
    // and key in expanded_ at once, so renaming one of these means renaming all.
    void buildBalance(QVBoxLayout& column, const std::string& sheet, const QString& title, bool rentalSheet) {
        const Collapsible panel = newCollapsible(title, "blue-" + sheet, expanded_[sheet]);
        column.addWidget(panel.panel);
        // Set while this sheet's fields are built so that each slot records its panel. It has to
        // be cleared afterwards, or later fields outside the panel would be taken for part of it.
        panel_ = sheet;
        auto* result = new QLabel;
        result->setObjectName(qs("blue-" + sheet + "-result"));
        panel.content->addWidget(result);
        // Registered so that refreshPreview() can update the label while the user types, without a
        // redraw.
        resultLines_.push_back({result, rentalSheet});
        showResult(*result, rentalSheet);
        for (const char* phase : {"opening", "closing"}) {
            const bool opening = std::string_view(phase) == "opening";
            panel.content->addWidget(newHeading(opening ? pick("Abertura — 1º de janeiro", "期首（1月1日）")
                                                        : pick("Encerramento — 31 de dezembro", "期末（12月31日）")));
            // Gives paths such as "/balance/opening/assets". A refusal path
            // "balance.closing.capital" therefore leads back to the control
            // "blue-balance.closing-capital".
            const Pointer base = Pointer("/" + sheet) / phase;
            for (const AoiroBalanceLine& line : aoiroAssetLines()) {
                const PickedText label = line.label();
                field(*panel.content, base / "assets", std::string(line.key), label.portuguese, label.japanese, true);
            }
            for (const AoiroBalanceLine& line : aoiroLiabilityLines()) {
                const PickedText label = line.label();
                field(*panel.content, base / "liabilities", std::string(line.key), label.portuguese, label.japanese, true);
            }
            field(*panel.content, base, "capital", "Capital próprio, sem o lucro do exercício (¥)", "元入金（本年所得を含めない円）", true);
        }
        panel_.clear();
    }

    // Shows the result of one sheet, or hides the line when there is no preview or the preview
    // holds no figure for this sheet.
    void showResult(QLabel& line, bool rentalSheet) {
        const bool business = core::boolAt(working_.aoiro, "business_activity") == true;
        const std::optional<std::int64_t> value =
            preview_ ? aoiroBalanceResult(*preview_, rentalSheet, business) : std::nullopt;
        line.setVisible(value.has_value());
        if (!value) return;
        // The figure grouped as every amount is (yen() less its sign "¥ ");
        // Japanese puts the currency after it.
        std::string digits = yen(*value);
        // The sign and its space take 3 bytes in UTF-8: two for the yen sign, one for the space.
        // "¥ 950" becomes "950", shown as "¥950" in Portuguese and "950円" in Japanese. Text in
        // front of the sign, if there is any, is kept.
        if (const auto sign = digits.find("\u00A5 "); sign != std::string::npos) digits.erase(sign, 3);
        line.setText(pick("Resultado antes da dedução Aoiro: ¥", "控除前所得：") + qs(digits) +
                     (AppLanguage::isJapanese() ? QStringLiteral("円") : QString()));
    }

    // Recomputes the preview and updates the result lines in place, leaving the focus and cursor
    // of the edited field alone. A label that has since been destroyed reads as null through its
    // QPointer and is skipped.
    void refreshPreview() {
        preview_ = aoiroPreview(working_, figures_);
        for (const auto& [line, rentalSheet] : resultLines_) {
            if (line) showResult(*line, rentalSheet);
        }
    }

    void buildLosses(QVBoxLayout& column) {
        // The panel is named "blue-losses" but its state is kept under "prior_losses", the first
        // part of a refusal's path, so that markRefused() can unfold it.
        const Collapsible panel = newCollapsible(pick("Prejuízos azuis anteriores e opção de restituição", "純損失の繰越・繰戻し"),
                                                 "blue-losses", expanded_["prior_losses"]);
        column.addWidget(panel.panel);
        panel_ = "prior_losses";
        QVBoxLayout& content = *panel.content;
        const std::size_t count = working_.aoiro["prior_losses"].size();
        for (std::size_t index = 0; index < count; ++index) {
            const Pointer record = Pointer("/prior_losses") / index;
            QVBoxLayout* inner = nullptr;
            card(content, inner);
            field(*inner, record, "year", "Ano da perda", "損失年", true);
            field(*inner, record, "original_loss", "Perda original (¥)", "当初損失額", true);
            field(*inner, record, "previously_used", "Já compensado (¥)", "控除済額", true);
            flag(*inner, record, "original_return_filed", "Declaração Aoiro original entregue", "損失年の青色申告提出済");
            flag(*inner, record, "continuous_returns_filed", "Declarações posteriores contínuas", "連続して申告書提出");
            flag(*inner, record, "supporting_documents_confirmed", "Conferi declaração e saldo anterior", "前年申告書・未控除額を確認");
            QPushButton* remove = button(*inner, "blue-" + recordName(record) + "-remove", pick("Excluir perda", "削除"), false);
            QObject::connect(remove, &QPushButton::clicked, remove, [this, index] {
                Json& list = working_.aoiro["prior_losses"];
                if (index < list.size()) list.erase(index);
                rebuild();
            });
        }
        QPushButton* add = button(content, "blue-add-loss", pick("Adicionar perda anterior", "繰越損失を追加"), true);
        QObject::connect(add, &QPushButton::clicked, add, [this] {
            working_.aoiro["prior_losses"].push_back(Json{{"id", ids_.next("BLUE-LOSS-")}});
            rebuild();
        });
        // Cleared once the loss fields are built, for the same reason as in buildBalance().
        panel_.clear();
        QString action = valueText(core::valueAt(working_.aoiro, "loss_action"));
        // A default for display only: the stored "loss_action" stays absent until the user picks
        // an entry.
        if (action.isEmpty()) action = QStringLiteral("carryforward");
        content.addWidget(newChoiceBox("blue-loss_action", items(aoiroLossActions()), action, [this](const QString& value) {
            working_.aoiro["loss_action"] = value.toStdString();
            rebuild();
        }));
        auto* note = new QLabel(pick("A solicitação não calcula nem altera imposto de anos já fechados.",
                                     "この選択では確定済み過年度の税額を計算・変更しません。"));
        note->setWordWrap(true);
        content.addWidget(note);
    }

    // Saves in two stages. The drawn fields are checked first, and a problem there stops before
    // the calculator runs; otherwise the calculator runs and either closes the dialog with its
    // result or has its refusal shown at the field it names.
    void save() {
        error_.clear();
        problems_.clear();
        if (blue()) {
            for (const FieldSlot& slot : slots_) {
                // The check reads the field's own text, because in the JSON an unreadable number
                // and a blank one are both null.
                if (auto problem = aoiroFieldProblem(slot.field->text().toStdString(), slot.number)) {
                    problems_[slot.id] = *problem;
                }
            }
            // A problem in a folded panel would be drawn where nobody sees
            // it, and Save would seem to do nothing: its panel opens.
            bool opened = false;
            for (const FieldSlot& slot : slots_) {
                if (slot.panel.empty() || !problems_.count(slot.id) || expanded_[slot.panel]) continue;
                expanded_[slot.panel] = true;
                opened = true;
            }
            // Redrawn after the loop, not inside it, because build() empties and refills slots_
            // while the loop would still be walking through it. The problems are kept by name and
            // so reach the new fields.
            if (opened) rebuild();
            // Brings each label up to date in place, which also hides the problems of a previous
            // attempt that no longer apply.
            for (const FieldSlot& slot : slots_) {
                const auto found = problems_.find(slot.id);
                slot.problem->setVisible(found != problems_.end());
                slot.problem->setText(found != problems_.end() ? qs(found->second) : QString());
            }
        }
        // Looked up by name at this point because a redraw replaces the error line.
        QLabel* errorLine = dialog_->findChild<QLabel*>("blue-error");
        if (!problems_.empty()) {
            if (errorLine) errorLine->hide();
            // Walks slots_ rather than problems_: slots are in drawing order, so the view moves to
            // the topmost problem, while the map is sorted by name.
            for (const FieldSlot& slot : slots_) {
                if (!problems_.count(slot.id)) continue;
                revealInScroll(*slot.problem);
                break;
            }
            return;
        }
        Json result;
        // Gives runSectionStep a label to write to when the dialog has no error line.
        QLabel scratch;
        // Cleared beforehand, since a refusal that names no field leaves it untouched and an old
        // name would scroll to the wrong place.
        refusedName_.clear();
        if (!runSectionStep(errorLine ? *errorLine : scratch, kAoiroRefusalJapanese,
                            [&] { result = saveAoiro(working_, figures_); },
                            [this](const std::exception& failure) { markRefused(failure); })) {
            // The text is copied before the redraw, which replaces this label; build() then puts
            // it into the new one. The redraw is also what shows the marked problem and the
            // unfolded panel.
            if (errorLine) error_ = errorLine->text();
            rebuild();
            if (!refusedName_.empty()) {
                // Found by object name instead of through slots_, because the refused control may
                // be a tick box, which has no slot.
                if (auto* problem = dialog_->findChild<QLabel*>(qs(refusedName_ + "-problem"))) revealInScroll(*problem);
            }
            return;
        }
        // The result travels as JSON text inside the dialog's answer, and editAoiro parses it
        // back.
        closeDialog(*dialog_, qs(result.dump()));
    }

    AoiroWorking working_;
    AoiroFigures figures_;
    // Picked out of the books once: every rebuild lists them for each worker.
    std::vector<const Entry*> wageEntries_;
    RecordIdClock& ids_;
    QDialog* dialog_ = nullptr;
    RebuildingContent* content_ = nullptr;
    // The calculator's figures for the current working state; empty when it cannot give any, which
    // hides the result lines.
    std::optional<Json> preview_;
    std::vector<FieldSlot> slots_;
    // Each result label with whether it belongs to the rental sheet. QPointer is used because the
    // labels are destroyed when the content is redrawn.
    std::vector<std::pair<QPointer<QLabel>, bool>> resultLines_;
    // Raw field texts by control name, kept across redraws; a field the user has not touched has
    // no entry.
    std::map<std::string, QString> typed_;
    // Messages by control name, for text fields and tick boxes alike. An entry goes when its
    // control changes and at the start of each save.
    std::map<std::string, std::string> problems_;
    // Which folding panels are open. A name not seen before starts as false, thus folded.
    std::map<std::string, bool> expanded_;
    // The panel the fields built now go into (see FieldSlot::panel).
    std::string panel_;
    QString error_;
    // The control the last refusal named; empty when it named none.
    std::string refusedName_;
};

} // namespace

// Returns the saved section, or none when the dialog ends with anything but a text as its answer,
// as when it is cancelled. The caller's map is not written to here; the caller has to store the
// returned one.
std::optional<Json> editAoiro(QWidget* parent, const Json& extensions2026, const AoiroFigures& figures,
                              const std::vector<Entry>& entries, RecordIdClock& ids) {
    // Declared before the dialog is shown and destroyed after it returns, because the dialog's
    // callbacks refer to this object.
    AoiroDialog state(extensions2026, figures, entries, ids);
    const SectionDialogLook look{{"Regime fiscal — Shiroiro / Aoiro", "申告方式 — 白色／青色"}, 680,
                                 {"Salvar configuração", "設定を保存"}, "blue"};
    const QVariant answer = showSectionDialog(parent, look, [&state](SectionDialogParts& parts) { state.fill(parts); });
    if (!answer.isValid() || answer.typeId() != QMetaType::QString) return std::nullopt;
    return Json::parse(answer.toString().toStdString());
}

} // namespace app
