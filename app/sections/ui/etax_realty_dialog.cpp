/*
 * Edits the rental section and the real-estate sales of the return. Both entry functions take a
 * working copy of the section map, show a dialog over a local form or vector, and on saving close
 * with a map in which just their own section is replaced. Their row lists open smaller dialogs for
 * one property, interest payment, sale, cost or receipt, which return the row as JSON. Handlers
 * keep references to the locals, so the code relies on the dialog call not returning before the
 * dialog is closed. Field problems are marked in the field views; refusals thrown while saving go
 * to the error line.
 */
#include "app/sections/ui/etax_realty_dialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/i18n/formats.h"
#include "app/sections/etax_real_estate_record.h"
#include "app/sections/etax_rental_record.h"
#include "app/sections/ui/section_dialog.h"
#include "app/sections/ui/rental_expense_list.h"
#include "app/shell/name_suggestions.h"
#include "app/sections/ui/section_row_list.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/qt_text.h"
#include "core/text.h"

namespace app {

namespace {

// Counted in UTF-16 units as QString does: a kana or common kanji is one, a character outside the
// basic plane two.
constexpr int kNotesLimit = 350;

// Fills a combo box with labels to read and values to store, and selects the value equal to
// current. Handlers read the value back with currentData, so the shown language does not reach the
// saved record.
QComboBox* choiceBox(const std::vector<SectionChoice>& choices, const std::string& current, const char* name) {
    auto* box = new QComboBox;
    box->setObjectName(name);
    for (const SectionChoice& choice : choices) {
        box->addItem(qs(choice.label.text()), qs(std::string(choice.value)));
        if (choice.value == current) box->setCurrentIndex(box->count() - 1);
    }
    // A combo box selects its first item as it is filled. When current is not among the values the
    // selection is taken away, so the user does not see a choice the form does not hold.
    if (box->findData(qs(current)) < 0) box->setCurrentIndex(-1);
    return box;
}

// The returned box becomes the parent of control through its layout, so deleting the box deletes
// the control too, which the rebuilding of the sale category counts on.
QWidget* labelled(const PickedText& label, QWidget* control) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(2);
    auto* title = new QLabel(qs(label.text()));
    title->setBuddy(control);
    column->addWidget(title);
    column->addWidget(control);
    return box;
}

QLabel* heading(const PickedText& text) {
    auto* label = new QLabel(qs(text.text()));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

QLabel* wrapped(const std::string& text) {
    auto* label = new QLabel(qs(text));
    label->setWordWrap(true);
    return label;
}

std::string yenLine(const core::Json& record, std::string_view key) { return recordYen(record, key); }

// A record dialog of plain fields that closes with what save builds.
std::optional<core::Json> editPlainRecord(QWidget* parent, const SectionDialogLook& look, const RealtyFields& fields,
                                          const core::Json* row,
                                          const std::function<void(QVBoxLayout&)>& above,
                                          const std::function<RecordSave(const SectionTexts&)>& save) {
    // A null row, or one that is not an object, starts from an empty object. The texts belong to
    // this call; the view edits them in place and save reads them.
    SectionTexts texts = realtyTexts(fields, row && row->is_object() ? *row : core::Json::object());
    return sectionAnswer(showSectionDialog(parent, look, [&](SectionDialogParts& parts) {
        // above may add a control that is not a text field, as editSaleCost does; its value has to
        // reach save by another way than texts.
        if (above) above(*parts.column);
        auto* view = new SectionFieldsView(realtySectionFields(fields), texts, {});
        parts.column->addWidget(view);
        QLabel* error = newSectionErrorLine(look.name + "-error");
        parts.column->addWidget(error);
        QDialog* dialog = parts.dialog;
        // The pointers are copied because they are locals of the building callback, while texts
        // and save are reached by reference and live until editPlainRecord returns.
        QObject::connect(parts.save, &QPushButton::clicked, dialog, [&, view, error, dialog] {
            RecordSave result;
            if (!runSectionStep(*error, kRealtyRefusalJapanese, [&] { result = save(texts); })) return;
            // Field problems are not a refusal: the step passes, and if no record was built the
            // dialog stays open with the fields marked.
            view->showProblems(result.problems);
            if (result.record) closeDialog(*dialog, qs(result.record->dump()));
        });
    }, [] {}));
}

// --- rental -----------------------------------------------------------

std::optional<core::Json> editProperty(QWidget* parent, const core::Json* row, RecordIdClock& ids,
                                       const std::shared_ptr<const NameSuggestions>& names) {
    // Kind, use and the covered flag are kept in the form beside the texts, because they are set
    // by choices and a box and not by the field view.
    PropertyForm form = propertyForm(row);
    const SectionDialogLook look{{"Imóvel alugado", "貸付物件"}, 620, {"Salvar imóvel", "物件を保存"}, "rental-property"};
    std::vector<SectionChoice> kinds;
    for (const auto& [code, label] : rentalPropertyKinds()) kinds.push_back({code, {label, label}});
    return sectionAnswer(showSectionDialog(parent, look, [&](SectionDialogParts& parts) {
        QVBoxLayout& column = *parts.column;
        auto* kind = choiceBox(kinds, form.kind, "kind");
        column.addWidget(labelled({"Tipo", "貸家貸地等の別"}, kind));
        auto* use = choiceBox(rentalPropertyUses(), form.use, "use");
        column.addWidget(labelled({"Uso", "用途"}, use));
        QWidget* covered = newSectionCheck({"Estacionamento coberto", "屋根付"}, "covered", form.covered,
                                           [&form](bool on) { form.covered = on; });
        column.addWidget(covered);
        // Set once by hand, because the combo box's starting value was chosen before the handler
        // below was connected.
        covered->setVisible(form.kind == "parking");
        QObject::connect(kind, &QComboBox::currentIndexChanged, kind, [&form, kind, covered] {
            // The form takes the new kind first and the box then follows it. Changing from parking
            // to another kind hides the box but leaves form.covered as it was.
            form.kind = kind->currentData().toString().toStdString();
            covered->setVisible(form.kind == "parking");
        });
        QObject::connect(use, &QComboBox::currentIndexChanged, use,
                         [&form, use] { form.use = use->currentData().toString().toStdString(); });
        auto* view = new SectionFieldsView(realtySectionFields(rentalPropertyFields()), form.texts, {}, names);
        column.addWidget(view);
        QLabel* error = newSectionErrorLine("rental-property-error");
        column.addWidget(error);
        QDialog* dialog = parts.dialog;
        QObject::connect(parts.save, &QPushButton::clicked, dialog, [&, view, error, dialog] {
            RecordSave result;
            // row is null for a new property; for an edited one the old record goes along with the
            // form.
            if (!runSectionStep(*error, kRealtyRefusalJapanese, [&] { result = saveProperty(form, row, ids); })) return;
            view->showProblems(result.problems);
            if (result.record) closeDialog(*dialog, qs(result.record->dump()));
        });
    }, [] {}));
}

// saveRentalInterest gets nothing but the typed texts, so the new row is built from its fields
// alone and takes no id clock.
std::optional<core::Json> editInterest(QWidget* parent, const core::Json* row) {
    return editPlainRecord(parent, {{"Juros de empréstimo", "借入金利子"}, 600, {"Salvar", "保存"}, "rental-interest"},
                           rentalInterestFields(), row, {}, saveRentalInterest);
}

// Shows the kind's label instead of its stored code.
std::string propertyLine(const core::Json& row) {
    return rentalKindLabel(recordText(row, "kind")) + " · " + recordText(row, "address") + " · " +
           recordText(row, "tenant_name");
}

} // namespace

std::optional<core::Json> editRental(QWidget* parent, const core::Json& extensions2026,
                                     const std::vector<FixedAsset>& assets, const std::vector<Entry>& entries,
                                     RecordIdClock& ids, std::shared_ptr<const NameSuggestions> names) {
    const core::Json copy = sectionWorkingCopy(extensions2026);
    RentalForm form = rentalForm(copy);
    // Worked out once before the dialog: the intro's count, the link panels and saveRental use
    // this same set, so they agree on the book's entries.
    const RentalBooks books = rentalBooks(entries, assets);
    // A rental value of null counts as no section, so no remove button is offered for it.
    const bool stored = copy.contains("rental") && !copy["rental"].is_null();
    SectionDialogLook look{{"Imóveis alugados — renda imobiliária", "不動産所得（貸家・貸地等）"}, 700, {"Salvar", "保存"},
                           "rental"};
    if (stored) look.remove = PickedText{"Remover locação", "不動産所得を削除"};
    return sectionAnswer(showSectionDialog(parent, look, [&](SectionDialogParts& parts) {
        QVBoxLayout& column = *parts.column;
        const std::string count = std::to_string(books.incomeEntries.size());
        column.addWidget(wrapped(tr("Os aluguéis registrados no livro com as categorias de imóveis ({0} lançamento(s) em "
                                    "2026) saem da atividade comercial e entram aqui. O cadastro abaixo deve conferir "
                                    "com esses totais. Terreno não é depreciado.",
                                    {count})));
        // The list edits form.properties itself, so saveRental sees the changed rows without a
        // step to collect them.
        auto* properties = new SectionRowList({"rental-properties", {"Imóveis e locatários", "貸付物件と賃借人"}, propertyLine,
                                             [&ids, &names](QWidget* p, const core::Json* row) { return editProperty(p, row, ids, names); },
                                             std::nullopt, {}},
                                            form.properties);
        column.addWidget(properties);
        column.addWidget(heading({"Despesas da locação", "必要経費"}));
        auto* expenses = new SectionFieldsView(realtySectionFields(rentalExpenseFields()), form.expenses, {});
        expenses->setObjectName("rental-expenses");
        // The typed expenses are shown or hidden by what the form holds. The expense panel is
        // given this to run when its links change; the call after the whole column is built sets
        // the starting state.
        auto refresh = [&form, expenses] { expenses->setVisible(rentalExpensesShown(form)); };
        if (!books.expenseEntries.empty()) column.addWidget(new RentalExpensePanel(books, form.expenseLinks, refresh));
        column.addWidget(expenses);
        auto* interests = new SectionRowList({"rental-interest-rows",
                                             {"Juros por credor (soma = juros)", "借入金利子の内訳（合計＝借入金利子）"},
                                             [](const core::Json& row) {
                                                 return recordText(row, "payee_name") + " · " + recordYen(row, "deductible");
                                             },
                                             editInterest, std::nullopt, {}},
                                            form.interestRows);
        column.addWidget(interests);
        if (!assets.empty()) column.addWidget(new RentalAssetPanel(books.assets, form.assetLinks));
        auto* notesTitle = new QLabel(qs(app::tr("Situação especial / uso dos depósitos (opcional)")));
        notesTitle->setWordWrap(true);
        auto* notes = new QPlainTextEdit(qs(form.notes));
        notes->setObjectName("rental-notes");
        notes->setFixedHeight(80);
        auto* counter = new QLabel;
        // Cuts the note to the limit, stores it and updates the counter. Setting the cut text
        // emits textChanged and so runs this again, but 350 is not over 350 and the inner call
        // goes straight on to storing. With 360 pasted units, the outer call cuts to 350, the
        // inner one stores and counts 350, and the outer one then does the same.
        auto countNotes = [&form, notes, counter] {
            QString text = notes->toPlainText();
            if (text.size() > kNotesLimit) {
                text.truncate(kNotesLimit);
                notes->setPlainText(text);
                // setPlainText puts the cursor at the start, so it is moved back to the end to let
                // typing go on there.
                notes->moveCursor(QTextCursor::End);
            }
            form.notes = text.toStdString();
            counter->setText(QString("%1/%2").arg(text.size()).arg(kNotesLimit));
        };
        QObject::connect(notes, &QPlainTextEdit::textChanged, notes, countNotes);
        // Run once by hand to fill the counter; a stored note over the limit is cut here too, as
        // the dialog opens.
        countNotes();
        column.addWidget(notesTitle);
        column.addWidget(notes);
        column.addWidget(counter, 0, Qt::AlignRight);
        column.addWidget(newSectionCheck({"Conferi contratos e comprovantes. Estes aluguéis e despesas não estão na "
                                          "receita/despesa da atividade comercial. Sem familiar colaborador na locação.",
                                          "契約書と証拠資料を確認しました。これらの賃貸料・経費は事業所得に含めていません。不動産所得の専従者はいません。"},
                                         "rental-confirmation", form.confirmed, [&form](bool on) { form.confirmed = on; }));
        QLabel* error = newSectionErrorLine("rental-error");
        column.addWidget(error);
        refresh();
        QDialog* dialog = parts.dialog;
        // The record or expense a refusal names is marked; the error line says why.
        const auto markRefused = [properties, interests, expenses](const std::exception& failure) {
            const std::optional<std::string> path = refusedSectionField(failure, "extra.extensions2026.rental");
            if (!path) return;
            // A row path names a list, a row and a field. It ends here even when the list is
            // neither of these two, so it is not tried as an expense.
            if (const std::optional<RefusedRow> row = refusedSectionRow(*path)) {
                if (row->list == "properties") {
                    properties->markRow(row->row, qs(refusedRowText(rentalPropertyLabel(row->key))));
                    revealInScroll(*properties);
                } else if (row->list == "interest_rows") {
                    interests->markRow(row->row, qs(refusedRowText(realtyLabel(rentalInterestFields(), row->key))));
                    revealInScroll(*interests);
                }
                return;
            }
            constexpr std::string_view expense = "expenses.";
            // The prefix is cut off to get the field's key: expenses.repairs would give repairs.
            if (path->starts_with(expense)) expenses->showProblems({{path->substr(expense.size()), refusedFieldText()}});
        };
        QObject::connect(parts.save, &QPushButton::clicked, dialog, [&, expenses, error, dialog, markRefused] {
            RentalSave save;
            if (!runSectionStep(*error, kRealtyRefusalJapanese, [&] { save = saveRental(form, books); }, markRefused)) {
                return;
            }
            expenses->showProblems(save.problems);
            if (!save.section) return;
            // copy is const and stays as the dialog found it; a second copy takes the new rental
            // section, so the other sections pass through unchanged.
            core::Json result = copy;
            result["rental"] = std::move(*save.section);
            closeDialog(*dialog, qs(result.dump()));
        });
        if (parts.remove) {
            QObject::connect(parts.remove, &QPushButton::clicked, dialog, [&copy, dialog] {
                // The key is erased, not set to null, and nothing typed in the form is checked.
                core::Json result = copy;
                result.erase("rental");
                closeDialog(*dialog, qs(result.dump()));
            });
        }
    }, [] {}));
}

// --- real-estate sales --------------------------------------------------

namespace {

// The kind is not among the text fields, so it travels in a local: the combo box handler writes it
// and the save callback reads it. Both hold a reference, which is good until editPlainRecord
// returns.
std::optional<core::Json> editSaleCost(QWidget* parent, const core::Json* row) {
    std::string kind = row ? recordText(*row, "kind") : std::string();
    // A new cost, or a row without a kind, starts as brokerage, so saving without touching the box
    // passes brokerage to saveSaleCost.
    if (kind.empty()) kind = "brokerage";
    return editPlainRecord(parent, {{"Despesa da venda", "譲渡費用"}, 600, {"Salvar", "保存"}, "sale-cost"}, saleCostFields(),
                           row,
                           [&kind](QVBoxLayout& column) {
                               auto* box = choiceBox(saleCostKinds(), kind, "cost-kind");
                               QObject::connect(box, &QComboBox::currentIndexChanged, box, [&kind, box] {
                                   kind = box->currentData().toString().toStdString();
                               });
                               column.addWidget(box);
                           },
                           [&kind](const SectionTexts& texts) { return saveSaleCost(kind, texts); });
}

std::optional<core::Json> editReceipt(QWidget* parent, const core::Json* row) {
    return editPlainRecord(parent, {{"Recebimento", "代金の受領"}, 600, {"Salvar", "保存"}, "sale-receipt"},
                           saleReceiptFields(), row, {}, saveSaleReceipt);
}

std::optional<core::Json> editSale(QWidget* parent, const core::Json* row, RecordIdClock& ids) {
    SaleForm form = saleForm(row);
    const SectionDialogLook look{{"Venda imobiliária", "土地・建物の譲渡"}, 680, {"Salvar venda", "譲渡を保存"}, "sale"};
    return sectionAnswer(showSectionDialog(parent, look, [&](SectionDialogParts& parts) {
        QVBoxLayout& column = *parts.column;
        auto* kind = choiceBox(saleKinds(), form.kind, "kind");
        column.addWidget(labelled({"Bem", "資産"}, kind));
        // This box holds the place of the category between kind and usage, so the choice can be
        // rebuilt without moving in the column.
        auto* categoryBox = new QWidget;
        auto* categoryColumn = new QVBoxLayout(categoryBox);
        categoryColumn->setContentsMargins(0, 0, 0, 0);
        column.addWidget(categoryBox);
        // Made anew with each kind, so that it shows the settled category.
        std::function<void()> buildCategory = [&form, categoryColumn] {
            // takeAt hands over the layout item, which does not own its widget: the item is
            // deleted here and the widget by the event loop, after the running signal handler has
            // finished.
            while (QLayoutItem* item = categoryColumn->takeAt(0)) {
                if (QWidget* widget = item->widget()) widget->deleteLater();
                delete item;
            }
            // Done before the box is filled: a category the new kind does not offer would leave
            // the box with no selection.
            settleSaleCategory(form);
            auto* category = choiceBox(saleCategories(form.kind), form.category, "category");
            QObject::connect(category, &QComboBox::currentIndexChanged, category, [&form, category] {
                form.category = category->currentData().toString().toStdString();
            });
            categoryColumn->addWidget(labelled({"Classificação", "種類"}, category));
        };
        buildCategory();
        // The new kind is stored first, as buildCategory reads form.kind. The handler holds its
        // own copy of buildCategory, since the local one is gone once the dialog is built.
        QObject::connect(kind, &QComboBox::currentIndexChanged, kind, [&form, kind, buildCategory] {
            form.kind = kind->currentData().toString().toStdString();
            buildCategory();
        });
        auto* usage = choiceBox(saleUsages(), form.usage, "usage");
        QObject::connect(usage, &QComboBox::currentIndexChanged, usage,
                         [&form, usage] { form.usage = usage->currentData().toString().toStdString(); });
        column.addWidget(labelled({"Uso", "利用状況"}, usage));
        auto* fields = new SectionFieldsView(realtySectionFields(saleFields()), form.texts, {});
        column.addWidget(fields);
        // Which of these fields appear depends on the form, so the view is asked again when the
        // proceeds, the kind or the usage changes.
        auto* certified = new SectionFieldsView(realtySectionFields(saleCertifiedFields()), form.texts,
                                                [&form](std::string_view key) { return saleCertifiedShown(form, key); });
        certified->setObjectName("sale-certified");
        column.addWidget(certified);
        // Connected after the choices' own handlers, so the form has changed first.
        QObject::connect(fields->field("proceeds"), &QLineEdit::textChanged, certified,
                         [certified] { certified->refreshShown(); });
        QObject::connect(kind, &QComboBox::currentIndexChanged, certified, [certified] { certified->refreshShown(); });
        QObject::connect(usage, &QComboBox::currentIndexChanged, certified, [certified] { certified->refreshShown(); });
        column.addWidget(newSectionCheck({"Usar o custo estimado de 5% do preço se for maior",
                                          "取得費が不明・少額の場合は譲渡価額の5％を使用"},
                                         "use-estimated-cost", form.useEstimatedCost,
                                         [&form](bool on) { form.useEstimatedCost = on; }));
        // The list writes into form.costs. The 4 is its row limit, as the 3 below is for receipts;
        // lists given std::nullopt have none.
        column.addWidget(new SectionRowList({"sale-costs", {"Despesas da venda (corretagem, selo, outras)", "譲渡費用"},
                                             [](const core::Json& row) {
                                                 return recordText(row, "kind") + " · " + recordText(row, "payee_name") +
                                                        " · ¥ " + recordText(row, "amount");
                                             },
                                             editSaleCost, 4, {}},
                                            form.costs));
        column.addWidget(new SectionRowList({"sale-receipts", {"Recebimentos (até três)", "代金の受領状況（３回まで）"},
                                             [](const core::Json& row) {
                                                 return recordText(row, "date") + " · ¥ " + recordText(row, "amount");
                                             },
                                             editReceipt, 3, {}},
                                            form.receipts));
        // Starts unticked at each opening, also for a saved sale, unlike the rental confirmation,
        // which starts from the form.
        column.addWidget(newSectionCheck({"Conferi contrato, escritura e recibos. Não é estoque nem receita do negócio; "
                                          "não peço dedução especial.",
                                          "契約書・登記・領収書を確認しました。棚卸資産・事業収入ではなく、特別控除は適用しません。"},
                                         "sale-confirmation", false, [&form](bool on) { form.confirmed = on; }));
        QLabel* error = newSectionErrorLine("sale-error");
        column.addWidget(error);
        QDialog* dialog = parts.dialog;
        QObject::connect(parts.save, &QPushButton::clicked, dialog, [&, fields, certified, error, dialog] {
            RecordSave result;
            const bool passed = runSectionStep(*error, kRealtyRefusalJapanese, [&] { result = saveSale(form, row, ids); });
            // Runs before the early return, so the certified fields match the form after a refusal
            // too; when the step passed, they are settled before problems are put on them.
            certified->refreshShown();
            if (!passed) return;
            SectionProblems problems = result.problems;
            fields->showProblems(problems);
            certified->showProblems(problems);
            if (result.record) closeDialog(*dialog, qs(result.record->dump()));
        });
    }, [] {}));
}

} // namespace

std::optional<core::Json> editRealEstateSales(QWidget* parent, const core::Json& extensions2026, RecordIdClock& ids) {
    const core::Json copy = sectionWorkingCopy(extensions2026);
    // The row list changes this vector in place while copy stays as it was, so cancelling drops
    // the edits together with the vector.
    std::vector<core::Json> sales = sectionRecords(copy, "real_estate_sales");
    const SectionDialogLook look{{"Venda de terrenos e edifícios", "土地・建物の譲渡"}, 680, {"Salvar", "保存"}, "sales"};
    return sectionAnswer(showSectionDialog(parent, look, [&](SectionDialogParts& parts) {
        QVBoxLayout& column = *parts.column;
        column.addWidget(wrapped(app::tr("Venda tributada em separado: longo prazo se o bem foi possuído por mais de cinco anos em 1º de janeiro de "
            "2026 (15%), senão curto prazo (30%), mais o imposto de reconstrução. Perda não compensa outras rendas. "
            "Residência própria e deduções especiais ainda não são calculadas.")));
        column.addWidget(new SectionRowList({"sales-list", {"Vendas de 2026", "2026年の譲渡"},
                                             [](const core::Json& row) {
                                                 return recordText(row, "sale_date") + " · " +
                                                        recordText(row, "property_address") + " · " + yenLine(row, "proceeds");
                                             },
                                             [&ids](QWidget* p, const core::Json* row) { return editSale(p, row, ids); },
                                             std::nullopt, {}},
                                            sales));
        QLabel* error = newSectionErrorLine("sales-error");
        column.addWidget(error);
        QDialog* dialog = parts.dialog;
        QObject::connect(parts.save, &QPushButton::clicked, dialog, [&, error, dialog] {
            // checkSales answers nothing, so a refusal is its way to stop the save; the dialog
            // then stays open with the rows as they are.
            if (!runSectionStep(*error, kRealtyRefusalJapanese, [&] { checkSales(sales); })) return;
            core::Json result = copy;
            // The key is replaced whole, also when the last sale was removed and the list that
            // passed the check is empty.
            result["real_estate_sales"] = core::Json(sales);
            closeDialog(*dialog, qs(result.dump()));
        });
    }));
}

} // namespace app
