/*
 * Edits the list of conversions between business and private use of an asset in a modal dialog. A
 * shared draft holds a copy of the events, and the input handlers write into it as the user types.
 * Changes that alter the layout (adding, removing, switching the use, a failed check) change the
 * draft first and then rebuild the whole content from it. Saving runs the conversion check over
 * the draft and closes the dialog only when no error comes back; the caller then receives the
 * edited list.
 */
#include "app/assets/ui/asset_use_history_dialog.h"

#include <functional>
#include <memory>

#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/assets/asset_use_history_rules.h"
#include "app/i18n/app_language.h"
#include "app/shell/date_input.h"
#include "app/shell/text_editing.h"
#include "app/shell/ui/ime_line_edit.h"
#include "app/shell/ui/app_dialog.h"

namespace app {

namespace {

QString pickAssetUseHistoryDialog(const char* portuguese, const char* japanese) {
    return QString::fromStdString(AppLanguage::pick(portuguese, japanese));
}

// Text for an input field: strings come out unquoted, other values as compact JSON, so a stored
// number 120 shows as "120". A missing key and an explicit null both give an empty field.
QString valueText(const core::Json& event, const char* key) {
    const core::Json* value = core::find(event, key);
    if (!value || value->is_null()) return {};
    return QString::fromStdString(value->is_string() ? value->get<std::string>() : core::compactJson(*value));
}

// The state that outlives a redraw. Widgets are thrown away and rebuilt, so whatever must survive,
// the message of a failed check included, belongs here.
struct Draft {
    std::vector<core::Json> events;
    QString error;
};

// Builds one card per event from the draft's present state. The handlers keep the draft alive
// through their shared pointer and address events by position, so a body is valid only until the
// list changes; whoever adds or removes an event must call redraw right after.
QWidget* draftBody(QDialog& dialog, const std::shared_ptr<Draft>& draft, const std::function<void()>& redraw) {
    auto* body = new QWidget(&dialog);
    auto* column = new QVBoxLayout(body);
    auto* intro = new QLabel(pickAssetUseHistoryDialog("A primeira utilização profissional permanece na ficha. Registre retiradas para uso "
                                  "exclusivamente particular e posteriores reingressos. Uso misto continua nos "
                                  "percentuais mensais. Conversão não é nova compra nem nova despesa.",
                                  "最初の事業供用日は資産台帳に保持します。専ら個人用への転用と、その後の事業用への再転用を登録して"
                                  "ください。混合使用は月別割合で入力します。転用は新しい購入・経費ではありません。"),
                             body);
    intro->setWordWrap(true);
    column->addWidget(intro);
    for (std::size_t i = 0; i < draft->events.size(); ++i) {
        auto* card = new QFrame(body);
        // The inner fields carry the same object names in every card; only the card's name, such
        // as conversion-1 for the second event, tells them apart.
        card->setObjectName(QStringLiteral("conversion-%1").arg(i));
        card->setFrameShape(QFrame::StyledPanel);
        auto* form = new QFormLayout(card);
        // This reference serves only while the card is built. The handlers capture the index
        // instead, because adding an event can move the vector's storage and leave a reference
        // dangling.
        core::Json& event = draft->events[i];
        auto* date = new QLineEdit(valueText(event, "date"), card);
        date->setObjectName("conversion-date");
        date->setPlaceholderText(pickAssetUseHistoryDialog("Ex.: 2026-01-01", "例：2026-01-01"));
        // The program's date input: full-width digits, hyphens put in.
        ImeLineEdit::attach(date, *dateFormatters("date"));
        date->setInputMethodHints(Qt::ImhDigitsOnly);
        // The field's text, not the signal's: the date input may have just
        // rewritten it.
        QObject::connect(date, &QLineEdit::textChanged, card, [draft, i, date] {
            // Clearing the field stores an empty string; the key stays in the event.
            draft->events[i]["date"] = date->text().trimmed().toStdString();
        });
        form->addRow(pickAssetUseHistoryDialog("Data AAAA-MM-DD", "転用日 YYYY-MM-DD"), date);
        auto* use = new QComboBox(card);
        use->setObjectName("conversion-usage");
        use->addItem(pickAssetUseHistoryDialog("Exclusivamente particular", "専ら個人用"), QStringLiteral("private"));
        use->addItem(pickAssetUseHistoryDialog("Profissional — reingresso", "事業用へ再転用"), QStringLiteral("business"));
        // Anything but "business", a missing usage included, selects the private entry.
        const bool business = core::stringAt(event, "usage") == std::optional<std::string>("business");
        use->setCurrentIndex(business ? 1 : 0);
        // The signal activated fires on the user's choice, not on setCurrentIndex, so building a
        // card cannot start another redraw. The redraw is needed because the tax fields exist only
        // on business cards.
        QObject::connect(use, &QComboBox::activated, card, [draft, i, use, redraw](int index) {
            draft->events[i]["usage"] = use->itemData(index).toString().toStdString();
            redraw();
        });
        form->addRow(pickAssetUseHistoryDialog("Novo uso", "転用後の用途"), use);
        auto* reason = new QLineEdit(valueText(event, "reason"), card);
        reason->setObjectName("conversion-reason");
        QObject::connect(reason, &QLineEdit::textEdited, card, [draft, i](const QString& text) {
            draft->events[i]["reason"] = text.trimmed().toStdString();
        });
        form->addRow(pickAssetUseHistoryDialog("Motivo e comprovante", "理由・根拠資料"), reason);
        if (business) {
            auto* toggle = new QToolButton(card);
            toggle->setText(pickAssetUseHistoryDialog("Dados fiscais confirmados, quando necessários", "必要な場合の確認済み税務情報"));
            toggle->setCheckable(true);
            form->addRow(toggle);
            auto* fiscal = new QWidget(card);
            // Collapsed again after each redraw. The fields are created and filled even while
            // hidden, so collapsing loses no value.
            fiscal->setVisible(false);
            auto* fiscalForm = new QFormLayout(fiscal);
            auto* note = new QLabel(pickAssetUseHistoryDialog("Use somente dados confirmados da declaração ou de orientação fiscal. Não estime "
                                         "uma redução para contornar um aviso. Deixe em branco para o cálculo automático "
                                         "fundamentado.",
                                         "申告書・税務確認の根拠がある数値のみ入力してください。警告回避のために推測値を入れないでくだ"
                                         "さい。根拠のある自動計算では空欄にします。"),
                                    fiscal);
            note->setWordWrap(true);
            fiscalForm->addRow(note);
            struct Optional { const char* key; const char* pt; const char* ja; bool number; };
            for (const Optional& o : {Optional{"statutory_life", "Vida útil legal original (anos)", "元の法定耐用年数（年）", true},
                                      Optional{"confirmed_private_reduction", "Redução do período particular certificada (¥)",
                                               "確認済み家事期間の減価額（円）", true},
                                      Optional{"private_reduction_reference", "Referência da redução certificada",
                                               "確認済み減価額の根拠", false}}) {
                auto* field = new QLineEdit(valueText(event, o.key), fiscal);
                field->setObjectName(QString("conversion-") + o.key);
                if (o.number) {
                    ImeLineEdit::attach(field, numberFormatters({std::make_shared<AmountInputFormatter>(
                                                   kEntryAmountChars, false, AmountOverflow::cut)}));
                    field->setInputMethodHints(Qt::ImhDigitsOnly);
                }
                // The entry is captured by value because the loop's list is gone when the signal
                // fires; its pointers stay valid since they point to string literals.
                QObject::connect(field, &QLineEdit::textChanged, fiscal, [draft, i, o, field] {
                    const QString text = field->text();
                    if (o.number) {
                        setConversionNumber(draft->events[i], o.key, text.toStdString());
                    } else {
                        setConversionText(draft->events[i], o.key, text.toStdString());
                    }
                });
                fiscalForm->addRow(pickAssetUseHistoryDialog(o.pt, o.ja), field);
            }
            QObject::connect(toggle, &QToolButton::toggled, fiscal, &QWidget::setVisible);
            form->addRow(fiscal);
        }
        auto* remove = new QPushButton(pickAssetUseHistoryDialog("Excluir esta conversão", "この転用を削除"), card);
        remove->setObjectName("conversion-remove");
        QObject::connect(remove, &QPushButton::clicked, card, [draft, i, redraw] {
            // Later events move down by one: with three events, removing index 1 puts the former
            // index 2 at 1, while its old card still writes to 2. The redraw gives each card its
            // new index.
            draft->events.erase(draft->events.begin() + std::ptrdiff_t(i));
            redraw();
        });
        form->addRow(remove);
        column->addWidget(card);
    }
    auto* add = new QPushButton(pickAssetUseHistoryDialog("Adicionar conversão", "転用を追加"), body);
    add->setObjectName("conversion-add");
    QObject::connect(add, &QPushButton::clicked, body, [draft, redraw] {
        // The next use is worked out from the list before the new event joins it. The event starts
        // with its usage alone, so the date and reason fields come up empty.
        draft->events.push_back(core::Json{{"usage", nextConversionUsage(draft->events)}});
        redraw();
    });
    column->addWidget(add);
    if (!draft->error.isEmpty()) {
        auto* error = new QLabel(draft->error, body);
        error->setObjectName("conversion-error");
        error->setWordWrap(true);
        error->setStyleSheet("color:#B3261E;");
        column->addWidget(error);
    }
    return body;
}

} // namespace

std::optional<std::vector<core::Json>> editAssetUseHistory(QWidget* parent, const std::vector<core::Json>& events) {
    auto draft = std::make_shared<Draft>();
    draft->events = events;  // deep copies: cancelling leaves the caller's list as it was
    const QVariant result = showAppDialog(parent, [draft](QDialog& dialog) -> QWidget* {
        auto* holder = new QWidget(&dialog);
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        QDialog* target = &dialog;
        // The function is held by the holder's destroyed connection and by this builder while it
        // runs. Its own closures get a weak pointer, since a strong one stored inside the function
        // would form a cycle that is never freed.
        auto redraw = std::make_shared<std::function<void()>>();
        // The redraw lives as long as the dialog's content.
        QObject::connect(holder, &QObject::destroyed, [redraw] {});
        *redraw = [draft, holder, layout, target, weak = std::weak_ptr<std::function<void()>>(redraw)] {
            // The redraw often runs inside a click handler of a button in the old content, so the
            // widgets are deleted later, once that handler has returned. The layout item is
            // separate: takeAt hands over its ownership, hence the direct delete.
            while (QLayoutItem* item = layout->takeAt(0)) {
                if (QWidget* w = item->widget()) w->deleteLater();
                delete item;
            }
            auto* cancel = new QPushButton(pickAssetUseHistoryDialog("Cancelar", "キャンセル"), holder);
            auto* save = new QPushButton(pickAssetUseHistoryDialog("Salvar histórico", "履歴を保存"), holder);
            save->setObjectName("conversion-save");
            QObject::connect(cancel, &QPushButton::clicked, holder, [target] { target->reject(); });
            QObject::connect(save, &QPushButton::clicked, holder, [draft, target, weak] {
                // An error keeps the dialog open and is shown below the cards by the redraw, with
                // the user's input intact in the draft.
                if (const auto error = checkConversionDraft(draft->events)) {
                    draft->error = QString::fromStdString(*error);
                    if (auto f = weak.lock()) (*f)();
                    return;
                }
                closeDialog(*target, true);
            });
            layout->addWidget(dialogContent(*target, pickAssetUseHistoryDialog("Conversões completas do bem", "資産の転用履歴"),
                                            draftBody(*target, draft, [weak] {
                                                if (auto f = weak.lock()) (*f)();
                                            }),
                                            {cancel, save}));
        };
        (*redraw)();
        return holder;
    });
    // No result or a false one means the user gave up. That differs from an empty list, which is a
    // saved history without conversions.
    if (!result.isValid() || !result.toBool()) return std::nullopt;
    return draft->events;
}

} // namespace app
