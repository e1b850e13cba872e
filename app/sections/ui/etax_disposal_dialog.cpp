/*
 * Collects what is needed to assess the disposal of one fixed asset, such as a sale, an exchange
 * or scrapping, and answers the JSON once the assessment finds it complete. DisposalState holds a
 * working copy of the answer that the controls write into directly. Checks, choices and row
 * changes then rebuild the column, because the kind and the ticks decide which questions appear.
 * Text fields do not rebuild; their text is kept apart in typed_ so that it survives the rebuilds
 * caused by other controls. Saving prepares the working answer, has it assessed, and either closes
 * the dialog or shows the error.
 */
#include "app/sections/ui/etax_disposal_dialog.h"

#include <map>
#include <optional>
#include <string>

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/declaration/etax_disposals.h"
#include "app/i18n/formats.h"
#include "app/sections/etax_disposal_answer.h"
#include "app/sections/section_frame.h"
#include "app/sections/ui/record_controls.h"
#include "app/sections/ui/section_dialog.h"
#include "app/shell/date_input.h"
#include "app/shell/failure.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/ime_line_edit.h"
#include "app/shell/ui/program_icons.h"
#include "app/shell/ui/qt_text.h"
#include "core/civil_time.h"

namespace app {

namespace {

using core::Json;

QString pickEtaxDisposalDialog(std::string_view portuguese, std::string_view japanese) {
    return qs(AppLanguage::pick(portuguese, japanese));
}

// Where a field's value lives: the working answer, one of its allocation
// maps, or one element (by id) of one of its proof lists.
// Where a field's value lives: the answer itself, a map under list (the
// allocations), or a row of the list, found by its id or, for a stored row
// without one, by its place.
struct Holder {
    // For example, an empty Holder is the working answer, income_allocations with an empty id and
    // no place is that whole map, and receipts with an id is one receipt.
    std::string list;
    std::string id;
    std::optional<std::size_t> row;

    // Prefers the id and otherwise counts the place from 1, so a row at place 0 without an id is
    // named 1. The name is empty for the answer itself and for a whole map.
    std::string rowName() const { return id.empty() && row ? std::to_string(*row + 1) : id; }
};

// The asset row and the ledger entries are references and must outlive the dialog. Edits go to
// working_, so a cancelled dialog leaves the caller's answer as it was.
class DisposalState {
public:
    DisposalState(const AssetYear& row, const Json& answer, const std::vector<Entry>& entries)
        : row_(row), entries_(entries), working_(disposalWorkingAnswer(answer)) {
        // A stored row without an id (the assessment needs one to save it)
        // gets one as a row added here does.
        const std::int64_t now = core::DateTime::nowUtc().microsecondsSinceEpoch();
        // Rows completed here share one time stamp, so the place is added to keep their ids apart:
        // the third receipt gets receipts_, the stamp and then _3. Elements that are not objects
        // are left alone.
        for (const char* list : {"receipts", "expense_rows"}) {
            Json& rows = working_[list];
            if (!rows.is_array()) continue;
            for (std::size_t at = 0; at < rows.size(); ++at) {
                if (rows[at].is_object() && !core::stringAt(rows[at], "id")) {
                    rows[at]["id"] = std::string(list) + "_" + std::to_string(now) + "_" + std::to_string(at + 1);
                }
            }
        }
    }

    void fill(SectionDialogParts& parts) {
        dialog_ = parts.dialog;
        content_ = new RebuildingContent([this](QVBoxLayout& column) { build(column); });
        parts.column->addWidget(content_);
        QObject::connect(parts.save, &QPushButton::clicked, parts.dialog, [this] { save(); });
    }

private:
    // Finds the JSON object a field reads and writes, or null when it is absent or of another
    // type; a field then starts empty and skips the write. The pointer is for immediate use,
    // because adding or removing a row can move the elements.
    Json* holder(const Holder& where) {
        if (where.list.empty()) return &working_;
        Json& value = working_[where.list];
        if (where.id.empty() && !where.row) return value.is_object() ? &value : nullptr;
        if (!value.is_array()) return nullptr;
        // The place counts only for a row without an id. With an id, a field still reaches its own
        // row after an earlier one was deleted and the places have shifted.
        if (where.id.empty()) {
            if (*where.row >= value.size() || !value[*where.row].is_object()) return nullptr;
            return &value[*where.row];
        }
        for (Json& element : value) {
            if (element.is_object() && core::valueAt(element, "id") == where.id) return &element;
        }
        return nullptr;
    }

    // Names a text in typed_ by list, row and key, so the amounts of two receipts have separate
    // texts. The control character keeps the parts from running together. ledgerLinks builds the
    // same key to forget a text, so both must use this function.
    static std::string cacheKey(const Holder& where, std::string_view key) {
        return where.list + "\x1f" + where.rowName() + "\x1f" + std::string(key);
    }

    std::string kind() const { return core::stringAt(working_, "kind").value_or(""); }

    void redraw() { content_->rebuild(); }

    // Adds a text field bound to key in the object that where describes. With number set, the
    // stored value is a whole amount in yen or null; otherwise it is the text itself. The
    // control's name contains the list and row name, which keeps fields of different rows apart.
    void field(QVBoxLayout& column, const std::string& key, std::string_view portuguese, std::string_view japanese,
               const Holder& where = {}, bool number = false) {
        const std::string cache = cacheKey(where, key);
        // The typed text wins over the stored value. Text that gives no amount is stored as null,
        // so reading it back after a rebuild would empty the field. The stored value is read just
        // once, when the field is first drawn; a later direct change in working_ shows up only if
        // the cached text is erased as well.
        auto found = typed_.find(cache);
        if (found == typed_.end()) {
            const Json* map = holder(where);
            found = typed_.emplace(cache, qs(map ? recordText(*map, key) : std::string())).first;
        }
        auto* edit = new QLineEdit(found->second);
        const std::string name = where.list.empty() ? key : where.list + "-" + where.rowName() + "-" + key;
        edit->setObjectName(qs("disposal-" + name));
        edit->setAccessibleName(pickEtaxDisposalDialog(portuguese, japanese));
        if (auto formatters = fieldFormatters(key, number)) ImeLineEdit::attach(edit, std::move(*formatters));
        if (isDateKey(key)) {
            const FieldDecoration decoration = dateDecoration(key, {});
            if (decoration.hint) edit->setPlaceholderText(qs(*decoration.hint));
        }
        edit->setInputMethodHints(number || isDateKey(key) ? Qt::ImhPreferNumbers : Qt::ImhNone);
        column.addWidget(labelledControl(pickEtaxDisposalDialog(portuguese, japanese), edit));
        QObject::connect(edit, &QLineEdit::textChanged, edit, [this, where, key, cache, number](const QString& text) {
            // The text is remembered even if there is no object to write to. The object is looked
            // up again at each edit, since a pointer from the time of drawing could be stale after
            // rows were added or removed. There is no redraw here, because it would replace the
            // field while the user types in it.
            typed_[cache] = text;
            Json* map = holder(where);
            if (!map) return;
            if (number) {
                // An amount of 0 is stored as 0, while text without a readable amount becomes
                // null. This keeps an answer of none apart from a missing answer.
                const std::optional<std::int64_t> value = sectionWholeYen(text.toStdString());
                (*map)[key] = value ? Json(*value) : Json();
            } else {
                (*map)[key] = text.toStdString();
            }
        });
    }

    // A missing key and a stored false both show as unticked. After the first click the key holds
    // true or false.
    void check(QVBoxLayout& column, const std::string& key, std::string_view portuguese, std::string_view japanese) {
        column.addWidget(newSectionCheck({portuguese, japanese}, "disposal-" + key,
                                         core::boolAt(working_, key) == true, [this, key](bool on) {
                                             working_[key] = on;
                                             redraw();
                                         }));
    }

    // A check whose tick stores a fixed value and whose untick leaves the key
    // present without a value.
    void valueCheck(QVBoxLayout& column, const std::string& key, const Json& value, std::string_view portuguese,
                    std::string_view japanese) {
        // A tick here does not have to mean true. For special_exchange_relief the fixed value is
        // false, so ticking stores false, and unticking stores null, which keeps a question
        // without an answer apart from that false.
        column.addWidget(newSectionCheck({portuguese, japanese}, "disposal-" + key, core::valueAt(working_, key) == value,
                                         [this, key, value](bool on) {
                                             working_[key] = on ? value : Json();
                                             redraw();
                                         }));
    }

    // Runs again at each redraw, so whatever must last longer than one drawing has to be kept in a
    // member and not in a widget.
    void build(QVBoxLayout& column) {
        const FixedAsset& asset = row_.asset;
        auto* note = new QLabel(pickEtaxDisposalDialog("Custo, datas, percentual e depreciação vêm da ficha do bem. Esta conferência "
                                     "preserva o livro original.",
                                     "取得価額・日付・事業割合・減価償却は資産台帳を使用します。元帳は変更しません。"));
        note->setWordWrap(true);
        column.addWidget(note);
        auto* figures = new QLabel(qs(disposalFigures(row_)));
        figures->setObjectName("disposal-figures");
        column.addWidget(figures);
        std::vector<ChoiceItem> kinds;
        for (const DisposalKind& item : disposalKinds()) kinds.push_back({qs(std::string(item.value)), qs(item.label.text())});
        column.addWidget(newChoiceBox("disposal-kind", kinds, qs(kind()), [this](const QString& value) {
            // Values entered for another kind stay in the working answer, so going from sale to
            // scrap and back shows the sale details again. What is assessed is the answer
            // disposalAnswerForKind makes from all of this.
            working_["kind"] = value.toStdString();
            redraw();
        }));
        check(column, "ordinary_tangible_scope",
              "Bem depreciável ordinário: sem estoque, imóvel, valores mobiliários, dedução imediata, pequeno valor ou "
              "regime especial.",
              "通常の減価償却資産です。棚卸資産・不動産・有価証券・少額経費・特例は含みません。");
        // At 100 percent for the year, the three questions about the business share are left out;
        // at 60 percent they are asked.
        if (assetPercent(asset, row_.year) != 100) {
            field(column, "business_basis", "Base fiscal profissional confirmada (¥)", "確認済み事業部分の取得費（円）", {}, true);
            check(column, "business_basis_confirmed", "Conferi a base profissional e o histórico de uso.",
                  "事業部分の取得費と使用履歴を確認しました。");
            check(column, "private_use_exempt",
                  "Parcela particular enquadrada como bem de uso cotidiano isento, sem perda pessoal dedutível.",
                  "家事部分は非課税の生活用動産です。家事損失は控除しません。");
        }
        // The amount is asked for here only when the asset's own record has no sale value.
        if (!asset.saleValue) {
            field(column, "proceeds", "Valor integral da alienação; retirada sem pagamento: 0", "譲渡総額。無償の家事転用は0", {}, true);
        }
        const std::string chosen = kind();
        // Sale and exchange share one form, the latter with extra fields. A kind other than these
        // two and scrap gets just the common questions.
        if (chosen == "sale" || chosen == "exchange") buildSale(column, chosen == "exchange");
        if (chosen == "scrap") buildScrap(column);
        check(column, "all_year_reviewed", "Todas as alienações do ano estão nesta conferência.",
              "年間の全譲渡をこの申告で確認しました。");
        check(column, "confirmed", "Conferi os dados e documentos deste item.", "この項目の内容と資料を確認しました。");
        auto* error = newSectionErrorLine("disposal-error");
        // The error line is a new widget after each rebuild, so the message of the last refused
        // save is kept in error_ and put back here.
        if (!error_.isEmpty()) {
            error->setText(error_);
            error->show();
        }
        column.addWidget(error);
    }

    // Drawing this part also completes the working answer: proofRows creates missing lists and
    // ledgerLinks creates missing allocation maps. It is therefore not a pure display step.
    void buildSale(QVBoxLayout& column, bool exchange) {
        field(column, "location", "Localização do bem", "資産の所在地");
        field(column, "buyer_name", "Nome do comprador", "買主氏名");
        field(column, "buyer_address", "Endereço do comprador", "買主住所");
        field(column, "seller_name", "Nome de quem vendeu o bem na aquisição", "取得時の売主氏名");
        field(column, "seller_address", "Endereço do vendedor na aquisição", "取得時の売主住所");
        field(column, "contract_date", "Data do contrato AAAA-MM-DD", "契約日 YYYY-MM-DD");
        if (exchange) {
            field(column, "received_asset_value", "Valor comprovado do bem recebido (¥)", "取得資産の確認済み価額（円）", {}, true);
            field(column, "cash_received", "Torna recebida (¥; nenhuma: 0)", "受取交換差金（円。なしは0）", {}, true);
            field(column, "cash_paid", "Torna paga (¥; nenhuma: 0)", "支払交換差金（円。なしは0）", {}, true);
            check(column, "exchange_values_confirmed", "Conferi os valores dos dois bens e da torna.",
                  "両資産の価額と交換差金を確認しました。");
            valueCheck(column, "special_exchange_relief", false, "Sem aplicar benefício especial de troca.",
                       "交換特例は適用しません。");
        }
        proofRows(column, "receipts", true);
        field(column, "receivable", "Saldo a receber (¥; nenhum: 0)", "未収金（円。なしは0）", {}, true);
        field(column, "receivable_date", "Vencimento AAAA-MM-DD, se houver saldo", "未収金の支払予定日（該当時）");
        proofRows(column, "expense_rows", false);
        auto* hint = new QLabel(pickEtaxDisposalDialog("Sem despesas diretas: mantenha a lista vazia. Registre somente recebimentos efetivos; "
                                     "saldo pendente deve ser informado acima.",
                                     "譲渡費用なしの場合は空欄の明細とします。実際の入金と未収金を分けて入力してください。"));
        hint->setWordWrap(true);
        column.addWidget(hint);
        ledgerLinks(column, "income_entry_ids", true);
        ledgerLinks(column, "expense_entry_ids", false);
        check(column, "ledger_reconciled",
              "Conferi os vínculos acima ou confirmei que estes valores não estão nas receitas/despesas operacionais.",
              "上記の元帳項目を照合しました。未選択の譲渡額は事業収入・経費に含まれていません。");
        check(column, "transaction_documents_confirmed", "Conferi contrato, aquisição, pagamentos e comprovantes.",
              "契約・取得・入金・支払の根拠資料を確認しました。");
    }

    // Draws a block for each element of the list and a button to add another. Date and amount are
    // common to both lists, while expenses also have a kind, a payee and an address.
    void proofRows(QVBoxLayout& column, const std::string& list, bool receipts) {
        // A missing or null list becomes an empty one when the section is drawn. A sale without
        // direct expenses thus holds an empty list in the working answer, not null.
        if (!working_.contains(list) || working_[list].is_null()) working_[list] = Json::array();
        // The loop runs over a copy, while the fields it creates look up and change the list
        // inside working_.
        const Json elements = working_[list];
        for (std::size_t at = 0; at < elements.size(); ++at) {
            const std::string id = core::stringAt(elements[at], "id").value_or("");
            auto* frame = new QFrame;
            frame->setFrameShape(QFrame::StyledPanel);
            auto* inner = new QVBoxLayout(frame);
            inner->addWidget(newHeading(QString::number(at + 1)));
            const Holder where{list, id, at};
            if (!receipts) {
                field(*inner, "kind", "Tipo da despesa", "費用の種類", where);
                field(*inner, "payee", "Beneficiário", "支払先氏名", where);
                field(*inner, "address", "Endereço do beneficiário", "支払先住所", where);
            }
            field(*inner, "date", "Data AAAA-MM-DD", "日付 YYYY-MM-DD", where);
            field(*inner, "amount", "Valor integral (¥)", "総額（円）", where, true);
            auto* remove = new QPushButton(pickEtaxDisposalDialog("Excluir este detalhe", "この明細を削除"));
            remove->setFlat(true);
            remove->setObjectName(qs("disposal-" + list + "-remove-" + std::to_string(at)));
            QObject::connect(remove, &QPushButton::clicked, remove, [this, list, id, at] {
                // The row is searched for at the moment of the click, by its id where it has one,
                // because its place may differ from the one it was drawn at. The loop stops after
                // the erase, which shifts the elements behind it.
                Json& items = working_[list];
                for (std::size_t i = 0; i < items.size(); ++i) {
                    if (id.empty() ? i == at : core::valueAt(items[i], "id") == id) {
                        items.erase(i);
                        break;
                    }
                }
                redraw();
            });
            inner->addWidget(remove);
            column.addWidget(frame);
        }
        auto* add = new QPushButton(programIcon(ProgramIcon::add), receipts ? pickEtaxDisposalDialog("Adicionar recebimento", "入金を追加")
                                                                            : pickEtaxDisposalDialog("Adicionar despesa direta", "譲渡費用を追加"));
        add->setFlat(true);
        add->setObjectName(qs("disposal-" + list + "-add"));
        QObject::connect(add, &QPushButton::clicked, add, [this, list] {
            // The id joins the list name and the current time in microseconds. It ties the fields
            // and the remove button to this row; the row holds nothing else yet, so its fields
            // start empty.
            const std::string id = list + "_" + std::to_string(core::DateTime::nowUtc().microsecondsSinceEpoch());
            working_[list].push_back(Json{{"id", id}});
            redraw();
        });
        auto* line = new QHBoxLayout;
        line->addWidget(add);
        line->addStretch(1);
        column.addLayout(line);
    }

    // Offers the ledger entries that can be linked to this disposal and, for a linked one, a field
    // for its share. Two keys describe the same links: the map under mapKey leads from entry id to
    // amount, and the list under idsKey holds the ids.
    void ledgerLinks(QVBoxLayout& column, const std::string& idsKey, bool income) {
        const std::string mapKey = income ? "income_allocations" : "expense_allocations";
        // An answer that has ids but no map gets the map from those ids and the ledger entries.
        // From then on the map leads, and a toggle derives the id list from it.
        if (!working_.contains(mapKey) || working_[mapKey].is_null()) {
            working_[mapKey] = disposalAllocations(core::valueAt(working_, idsKey), entries_);
        }
        const Collapsible panel = newCollapsible(
            income ? pickEtaxDisposalDialog("Recebimentos no livro — informe a parcela deste bem", "元帳の収入・この資産への配分")
                   : pickEtaxDisposalDialog("Despesas no livro — informe a parcela deste bem", "元帳の費用・この資産への配分"),
            "disposal-" + idsKey, expanded_[idsKey]);
        column.addWidget(panel.panel);
        for (const Entry* entry : disposalLinkEntries(entries_, income, row_.year)) {
            const std::string entryId = entry->id;
            const std::int64_t amount = entry->amount;
            const bool linked = working_[mapKey].is_object() && working_[mapKey].contains(entryId);
            const std::string text = entry->description + " · " + yen(amount);
            panel.content->addWidget(newSectionCheck(
                {text, text}, std::string(income ? "disposal-link-income-" : "disposal-link-expense-") + entryId, linked, [this, mapKey, idsKey, entryId, amount](bool on) {
                    Json& map = working_[mapKey];
                    if (!map.is_object()) map = Json::object();
                    if (on) {
                        // A new link starts with the whole amount of the entry, and the share can
                        // then be changed in the field that appears below the check.
                        map[entryId] = amount;
                    } else {
                        map.erase(entryId);
                        // The typed share has to go along with the link. Suppose 30000 was typed
                        // for an entry of 100000, which is then unticked and ticked again: the map
                        // would hold 100000, but a text left in typed_ would still show 30000.
                        typed_.erase(cacheKey({mapKey, ""}, entryId));
                    }
                    // The list is made anew from the keys of the map, so the two cannot drift
                    // apart: a map with e1 and e2 gives a list of those two ids.
                    Json ids = Json::array();
                    for (const auto& item : map.items()) ids.push_back(item.key());
                    working_[idsKey] = std::move(ids);
                    redraw();
                }));
            if (linked) {
                // The map is the holder and the entry id is the key. Editing the share therefore
                // leaves the link in place, even when the text gives no amount and null is stored.
                field(*panel.content, entryId, "Parcela para este bem (¥)", "この資産の配分額（円）", {mapKey, ""}, true);
            }
        }
    }

    void buildScrap(QVBoxLayout& column) {
        field(column, "salvage", "Valor recuperável (¥; nenhum: 0)", "回収可能額（円。なしは0）", {}, true);
        field(column, "compensation", "Indenização por dano ao bem (¥; nenhuma: 0)", "資産損害への補填金（円。なしは0）", {}, true);
        valueCheck(column, "compensation_kind", "property_damage",
                   "Indenização por dano ao bem; não seguro de renda ou estoque.",
                   "資産損害への補填です。収益・棚卸資産の保険は含みません。");
        check(column, "loss_documented", "Baixa e valores comprovados.", "除却と金額の根拠を確認しました。");
        // Kept as an optional because there are three states: without an answer the choice gets no
        // selected value, and otherwise it shows false or true.
        const std::optional<bool> recorded = core::boolAt(working_, "loss_recorded_in_ledger");
        column.addWidget(labelledControl(
            pickEtaxDisposalDialog("Perda já incluída nas despesas do livro?", "除却損は元帳経費に計上済みですか"),
            newChoiceBox("disposal-loss_recorded_in_ledger",
                         {{"false", pickEtaxDisposalDialog("Não — deduzir somente na apuração fiscal", "いいえ。申告計算のみで控除")},
                          {"true", pickEtaxDisposalDialog("Sim — vincular sem deduzir novamente", "はい。再控除せず照合")}},
                         recorded ? (*recorded ? "true" : "false") : QString(), [this](const QString& value) {
                             working_["loss_recorded_in_ledger"] = value == "true";
                             redraw();
                         })));
        // The entry that already contains the loss is asked for only after a yes; a no or a
        // missing answer hides the menu.
        if (recorded == true) {
            std::vector<ChoiceItem> sources;
            for (const Entry* entry : disposalLossEntries(entries_, row_.year)) {
                sources.push_back({qs(entry->id), qs(entry->description + " · " + yen(entry->amount))});
            }
            auto* menu = newChoiceBox("disposal-source_entry_id", sources,
                                      qs(core::stringAt(working_, "source_entry_id").value_or("")),
                                      [this](const QString& value) {
                                          working_["source_entry_id"] = value.toStdString();
                                          redraw();
                                      });
            // The width follows a fixed 40 characters instead of the longest item, so a long entry
            // description does not widen the dialog.
            menu->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            menu->setMinimumContentsLength(40);
            column.addWidget(menu);
        }
    }

    // The order matters: prepareDisposalSave works on working_ first, and the answer is then made
    // from the result. The dialog closes only when fiscal_complete is true, and it hands over the
    // answer, not the assessment.
    void save() {
        prepareDisposalSave(working_, entries_);
        const Json answer = disposalAnswerForKind(working_);
        Json assessment;
        try {
            assessment = reviewAssetDisposal(row_, answer);
        } catch (const std::exception&) {
            // Beyond what the assessment reports (an amount past its limits):
            // logged, and the dialog stays open with everything entered.
            reportFailure("sections", "assessing an asset disposal");
            return;
        }
        if (core::boolAt(assessment, "fiscal_complete") == true) {
            closeDialog(*dialog_, qs(answer.dump()));
            return;
        }
        // The message goes through error_ and a rebuild, since build creates the error line. Texts
        // and ticks come back from typed_ and working_, so nothing entered is lost by a refusal.
        error_ = qs(disposalErrorText(assessment));
        redraw();
    }

    const AssetYear& row_;
    const std::vector<Entry>& entries_;
    Json working_;
    std::map<std::string, QString> typed_;
    std::map<std::string, bool> expanded_;
    QString error_;
    QDialog* dialog_ = nullptr;
    RebuildingContent* content_ = nullptr;
};

} // namespace

std::optional<Json> editFiscalDisposal(QWidget* parent, const AssetYear& row, const Json& answer,
                                       const std::vector<Entry>& entries) {
    DisposalState state(row, answer, entries);
    // The asset name serves as the title in both languages, since it is stored data and not a
    // translated text.
    const SectionDialogLook look{{row.asset.name, row.asset.name}, 680, {"Concluir este item", "この項目を保存"}, "disposal"};
    // The dialog is deleted before the state, whose field texts go with it.
    const QVariant result = showSectionDialog(parent, look, [&state](SectionDialogParts& parts) { state.fill(parts); });
    // Saving closes the dialog with the answer as JSON text, so a result that is not a string
    // counts as cancelled.
    if (!result.isValid() || result.typeId() != QMetaType::QString) return std::nullopt;
    return Json::parse(result.toString().toStdString());
}

} // namespace app
