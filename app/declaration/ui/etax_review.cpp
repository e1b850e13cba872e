/*
 * Prepares a declaration for checking and shows it in a dialog with amounts, form pages, field
 * list, PDF output and a confirmation. prepareReview does the computing without touching a widget:
 * it loads the projection, falls back to draft forms when the normal result has none to show, and
 * turns the paper document into pages and fields. showFiscalReview then only reads that
 * ReviewMaterial, which has to outlive the dialog because the button handlers refer to it.
 * Building a PDF is handed to a LatestWork, and its outcome goes to a status line in the dialog.
 * The function's answer is true only when the user presses the confirm button, which needs both a
 * ready declaration and the caller's permission.
 */
#include "app/declaration/ui/etax_review.h"

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/declaration/declaration_state.h"
#include "app/declaration/etax_ledger_adapter.h"
#include "app/declaration/etax_readiness.h"
#include "app/declaration/review_rows.h"
#include "app/forms/etax_graphic_pages.h"
#include "app/forms/standin_marks.h"
#include "app/forms/etax_preview.h"
#include "app/forms/ui/graphic_pdf.h"
#include "app/forms/ui/graphic_viewer.h"
#include "app/i18n/formats.h"
#include "app/reports/ui/report_output.h"
#include "app/shell/failure.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/qt_text.h"
#include "app/shell/ui/wrapping_row.h"
#include "app/store/ui/latest_work.h"
#include "core/errors.h"

namespace app {

namespace {

constexpr const char* kReviewCategory = "tolvek.declaration";

QString pickEtaxReview(std::string_view portuguese, std::string_view japanese) {
    return qs(DeclarationState::t(portuguese, japanese));
}

// The size is passed along with the pointer, so zero bytes inside the asset do not cut the text
// short. Empty bytes give an empty string and no error here.
std::string assetText(const AssetBytes& assets, std::string_view name) {
    const QByteArray bytes = assets(name);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Lightness runs from 0 to 255 and the middle is the border: a window colour of #202020 has 32 and
// counts as dark, #F0F0F0 has 240 and counts as light.
bool darkScheme(const QWidget* widget) {
    return widget->palette().color(QPalette::Window).lightness() < 128;
}

// An empty string means that no colour is to be set, and group() tests for it. The hint colour
// comes from the palette and so follows the scheme by itself; the other tones carry one colour for
// dark and one for light.
QString toneColor(ReviewTone tone, bool dark, const QWidget* widget) {
    switch (tone) {
    case ReviewTone::plain: return {};
    case ReviewTone::hint: return widget->palette().color(QPalette::PlaceholderText).name();
    case ReviewTone::negative: return dark ? "#FF8585" : "#9C2020";
    case ReviewTone::income: return dark ? "#00BA57" : "#008A42";
    case ReviewTone::payable: return dark ? "#FFBF00" : "#8A6500";
    }
    return {};
}

QLabel* wrapped(const QString& text, const QString& style = {}, const char* name = nullptr) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    // Lets the user select and copy the labels and values, by mouse or by keyboard.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    if (!style.isEmpty()) label->setStyleSheet(style);
    if (name) label->setObjectName(name);
    return label;
}

// A divider, the title in bold and one row per shown value.
QWidget* group(const ReviewGroup& group, bool showZero) {
    auto* box = new QWidget;
    box->setObjectName(qs("review-group-" + group.key));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 4, 0, 4);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    column->addWidget(line);
    column->addWidget(wrapped(qs(group.title), "font-weight: bold;"));
    // The box has no parent yet, so the scheme is judged by the application's palette, not by one
    // set on the dialog.
    const bool dark = darkScheme(box);
    for (const ReviewRow& row : shownRows(group, showZero)) {
        auto* rowLayout = new QHBoxLayout;
        rowLayout->addWidget(wrapped(qs(row.label)), 1);
        // A dash stands for a value that is absent, which keeps it apart from a real zero, written
        // as a yen amount.
        auto* amount = new QLabel(row.value ? qs(yen(*row.value)) : QStringLiteral("—"));
        const QString color = toneColor(reviewAmountColor(row.label, row.value), dark, box);
        amount->setStyleSheet(color.isEmpty() ? QStringLiteral("font-weight: bold;")
                                              : QStringLiteral("font-weight: bold; color: %1;").arg(color));
        amount->setObjectName("review-amount");
        rowLayout->addWidget(amount);
        column->addLayout(rowLayout);
    }
    return box;
}

// At most width wide; asks at first for 560, or what the window shows where that is less.
QScrollArea* scrolled(QWidget* parent, QWidget* content, int width) {
    auto* area = new QScrollArea;
    // The content follows the width of the area up to its maximum. With the horizontal bar off,
    // long texts have to wrap, which is why the labels put in here come from wrapped().
    area->setWidgetResizable(true);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content->setMaximumWidth(width);
    area->setWidget(content);
    area->setMinimumWidth(dialogBodyWidth(parent, std::min(width, 560)));
    area->setMinimumHeight(420);
    return area;
}

void showFieldList(QWidget* parent, const std::vector<FiscalFormRecord>& fields) {
    // Capturing by reference works because showAppDialog comes back only after the dialog has
    // closed, so fields is still alive while the list is built.
    showAppDialog(parent, [&](QDialog& dialog) -> QWidget* {
        dialog.setObjectName("review-field-list");
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        for (const auto& form : fields) {
            column->addWidget(wrapped(qs(form.name), "font-weight: bold;"));
            for (const auto& field : form.fields) {
                column->addWidget(wrapped(qs(field.label)));
                column->addWidget(wrapped(qs(field.value), "padding-left: 12px;"));
            }
        }
        // Takes up the spare height, so a short list stays packed at the top.
        column->addStretch();
        auto* close = new QPushButton(pickEtaxReview("Fechar", "閉じる"));
        QObject::connect(close, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, false); });
        return dialogContent(dialog, pickEtaxReview("Campos dos formulários", "申告書の項目"), scrolled(parent, content, 760), {close});
    });
}

} // namespace

// The first function saves and the second prints. Both answer whether the output was done, and
// showFiscalReview shows a success text only for true. A caller may pass other functions in their
// place.
ReviewOutput ReviewOutput::standard() {
    return {[](const QByteArray& pdf, const std::string& name) { return saveReportPdf(pdf, name); },
            [](const QByteArray& pdf, const std::string& name, QWidget* parent) {
                return printReportPdf(pdf, name, parent, PrintServices{});
            }};
}

// Ends in one of three ways: the material, none when no draft forms can be built, or an exception
// when cancelled or when the result lacks what the review needs. The flag and the counter are
// atomic so that another thread can cancel the run and follow it.
std::optional<ReviewMaterial> prepareReview(const Ledger& ledger, const DeclarationBooks& books, int year,
                                            const core::Json& draft, const std::atomic<bool>& cancel,
                                            std::atomic<int>& progress) {
    ReviewMaterial material;
    auto preview = std::make_shared<EtaxLedgerProjection>(ledger, year, draft, true);
    preview->load(books);
    material.preview = preview;
    const bool hasInput = draft.contains("input") && draft["input"].is_object();
    // Placeholders in use, or a draft whose "input" is missing or not an object, make this a
    // draft. An "input" holding an array, for instance, counts as no input.
    material.draft = preview->usesPlaceholders() || !hasInput;
    material.result = preview->result() ? *preview->result() : core::Json::object();
    // Without a paper to show, the forms are built from the input by repeated evaluation, leaving
    // out some items if need be; their labels end up in omitted.
    if (preview->paperWithheld() || !hasForms(&material.result)) {
        const EngineRun run = [&](const core::Json& input) {
            // Cancelling takes effect between evaluations, not within one. The counter goes up
            // before the evaluation starts, so it tells how many were begun, not how many
            // finished.
            if (cancel.load()) throw core::StateError("review cancelled");
            progress.fetch_add(1);
            return preview->evaluate(input);
        };
        std::optional<DraftForms> forms = buildDraftForms(preview->input(), run);
        // Catches a cancel that came during the last evaluation. It stands before the test for
        // missing forms, so that a cancelled run is not reported as one that has no forms.
        if (cancel.load()) throw core::StateError("review cancelled");
        if (!forms) return std::nullopt;
        material.result = std::move(forms->result);
        material.omitted = std::move(forms->omitted);
        // Set even where the projection itself used no placeholders, because these forms did not
        // come from the normal result.
        material.draft = true;
    }
    if (!reviewableResult(material.result)) throw core::FormatException("review result without tax values");
    // Looked up only now because the pointer leads into material.result, which the fallback above
    // may have replaced.
    const core::Json* paper = core::find(material.result, "paper_document");
    if (!paper || !paper->is_string()) throw core::FormatException("review result without its paper document");
    const FiscalDocument document(paper->get_ref<const std::string&>());
    const AssetBytes assets = bundleAssets();
    const FiscalModels models = loadFiscalModels(year, [&](std::string_view name) { return assetText(assets, name); });
    const core::Json* normalized = core::find(material.result, "normalized_input");
    // The pages are filled from the engine's normalized input where the result carries one, else
    // from the projection's input, else from an empty object.
    const core::Json input = normalized && normalized->is_object() ? *normalized
                             : preview->input()                    ? *preview->input()
                                                                   : core::Json::object();
    material.pages = fiscalGraphicPages(document, input, models);
    const FiscalFieldTable table =
        FiscalFieldTable::fromText(assetText(assets, "assets/etax/2026/nta-r07plus/fields.json"));
    // The order matters: the pages must exist before they can be marked, and the field list below
    // is derived from those same pages.
    markStandInPages(material.pages, table);
    // Every amount the pages show reads as one in the field list as well.
    material.fields = document.fields(withDrawnAmounts(table, material.pages));
    return material;
}

// Blocks until the dialog closes. Both material and output are used by reference from the
// handlers, so the caller has to keep them alive until this returns.
bool showFiscalReview(QWidget* parent, const ReviewMaterial& material, bool allowConfirm, const ReviewOutput& output) {
    const EtaxLedgerProjection& preview = *material.preview;
    const bool ready = declarationReady(preview);
    // Readiness and groups are worked out once, before the dialog opens. The groups live in this
    // function and not in the dialog, since the zero-value switch reads them again each time it is
    // toggled.
    const std::vector<ReviewGroup> groups = reviewGroups(preview, material.result);
    // The same name serves saving and printing; the year 2025 gives "Tolvek-2025.pdf".
    const std::string pdfName = "Tolvek-" + std::to_string(preview.year()) + ".pdf";
    const QVariant answer = showAppDialog(parent, [&](QDialog& dialog) -> QWidget* {
        dialog.setObjectName("fiscal-review");
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        if (material.draft)
            column->addWidget(wrapped(pickEtaxReview("RASCUNHO: há itens incompletos. Valores ainda não informados aparecem como 0 "
                                           "nestes formulários. Confira antes de usar.",
                                           "下書き：未確認の項目があります。未入力の金額はこの帳票では0と表示されます。使用前にご確認ください。"),
                                      "font-weight: bold; color: #9C2020;", "draft-preview-notice"));
        if (!material.omitted.empty()) {
            std::string joined;
            for (const auto& label : material.omitted) joined += (joined.empty() ? "" : ", ") + label;
            column->addWidget(wrapped(pickEtaxReview("Ficaram de fora desta prévia (confira em \"Precisa de atenção\")",
                                           "このプレビューに含まれていない項目（「確認が必要です」をご覧ください）") +
                                          ": " + qs(joined),
                                      "font-weight: bold; color: #FF8585;", "preview-omitted"));
        }
        column->addWidget(wrapped(qs(reviewIdentity(preview, material.result)), {}, "review-identity"));
        auto* showZero = new QCheckBox(pickEtaxReview("Mostrar valores zerados", "0円の項目を表示"));
        showZero->setObjectName("review-show-zero");
        column->addWidget(showZero);
        auto* groupsBox = new QWidget;
        auto* groupsColumn = new QVBoxLayout(groupsBox);
        groupsColumn->setContentsMargins(0, 0, 0, 0);
        column->addWidget(groupsBox);
        auto fillGroups = [groupsColumn, &groups](bool zero) {
            // takeAt only detaches the item from the layout. The widget stays a child of
            // groupsBox, so without deleting it the old groups would remain on screen under the
            // new ones; the item needs a delete of its own.
            while (QLayoutItem* item = groupsColumn->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            for (const auto& each : groups) groupsColumn->addWidget(group(each, zero));
        };
        // Matches the unticked box at the start. Toggling calls the same function with the new
        // state and rebuilds the groups from the beginning.
        fillGroups(false);
        QObject::connect(showZero, &QCheckBox::toggled, groupsBox, fillGroups);
        const core::Json* casualty = core::find(material.result, "personal_casualty");
        const core::Json* carry = casualty ? core::find(*casualty, "future_carry_requires_loss_attachment") : nullptr;
        // The notice needs a boolean that is true. A missing section, a missing key or a value of
        // another type shows nothing.
        if (carry && carry->is_boolean() && carry->get<bool>())
            column->addWidget(wrapped(pickEtaxReview("A dedução por sinistro excede o rendimento disponível. O saldo exige o "
                                           "demonstrativo de transporte de perdas; não foi prorrogado automaticamente.",
                                           "雑損控除が利用できる所得を超えています。残額には繰越損失明細が必要で、自動的に繰越登録していません。"),
                                      "color: #FF8585;", "review-casualty-carry"));
        column->addWidget(wrapped(pickEtaxReview("Saldo financeiro não é lucro nem imposto. A declaração ainda não foi transmitida.",
                                       "預金残高は利益や税額とは異なります。申告書はまだ送信されていません。")));
        if (!allowConfirm)
            column->addWidget(wrapped(pickEtaxReview("Espelhos locais disponíveis para conferência, PDF e impressão. A transmissão "
                                           "eletrônica é independente e não foi realizada.",
                                           "確認用帳票の表示・PDF保存・印刷が可能です。電子申告は別の処理で、送信していません。"),
                                      {}, "review-local-mirrors"));
        // Independent of the notice above: with confirming not allowed and items still pending,
        // both appear.
        if (!ready)
            column->addWidget(wrapped(pickEtaxReview("Existem pendências: você pode conferir e salvar a declaração, mas não concluir "
                                           "a autorização.",
                                           "未確認事項があります。確認用の保存は可能ですが承認できません。"),
                                      "color: #9C2020;", "review-pending-warning"));
        // The buttons go on further lines where the dialog is narrow (a phone's width).
        auto* buttonRow = new QWidget;
        buttonRow->setObjectName("review-buttons");
        auto* buttons = new WrappingRow(buttonRow);
        auto button = [&](const QString& text, const char* name) {
            auto* b = new QPushButton(text);
            b->setObjectName(name);
            // Push buttons in a dialog are auto-default unless told otherwise, and Enter could
            // then start one of these, such as printing.
            b->setAutoDefault(false);
            buttons->addWidget(b);
            return b;
        };
        // With no pages there is nothing to view, so the button is left out. The field list and
        // the PDF buttons are offered either way.
        if (!material.pages.empty()) {
            QPushButton* forms = button(pickEtaxReview("Visualizar formulários", "生成帳票を確認"), "review-forms");
            QObject::connect(forms, &QPushButton::clicked, &dialog, [&dialog, &material] {
                showGraphicForms(&dialog, material.pages, material.fields, material.draft);
            });
        }
        QPushButton* fieldList = button(pickEtaxReview("Detalhes dos campos XML", "XML項目の詳細"), "review-fields");
        QObject::connect(fieldList, &QPushButton::clicked, &dialog,
                         [&dialog, &material] { showFieldList(&dialog, material.fields); });
        // Made before the handlers that write to it, though it is placed in the column below the
        // buttons.
        auto* status = wrapped({}, {}, "review-status");
        auto* pdfWork = new LatestWork(&dialog);
        auto output_ = [&dialog, &material, pdfWork, status, &output, pdfName](bool print) {
            status->setText(pickEtaxReview("Gerando o PDF…", "PDFを作成しています…"));
            // The job gets its own copies of the pages and the draft flag, so building the PDF
            // does not depend on material still being alive. The finished bytes go to the save or
            // print function chosen by the button.
            pdfWork->start([pages = material.pages, draft = material.draft] { return graphicFiscalPdf(pages, draft); },
                           [&dialog, status, &output, pdfName, print](QByteArray pdf) {
                               try {
                                   const bool done =
                                       print ? output.print(pdf, pdfName, &dialog) : output.save(pdf, pdfName);
                                   // A false answer is neither success nor failure: it just clears
                                   // the "Gerando o PDF…" text.
                                   status->setText(!done ? QString()
                                                   : print ? pickEtaxReview("PDF enviado para impressão.", "PDFを印刷に送りました。")
                                                           : pickEtaxReview("PDF salvo.", "PDFを保存しました。"));
                               } catch (...) {
                                   // Called inside the handler, while the exception is still
                                   // current. A failure of the building step arrives below as an
                                   // exception_ptr instead and gets its own text.
                                   status->setText(qs(reportFailure(kReviewCategory, "writing the review's PDF",
                                                                    DeclarationState::t("Não foi possível salvar o PDF. Nada foi gravado.",
                                                                                        "PDFを保存できません。何も書き込まれていません。"))));
                               }
                           },
                           [status](std::exception_ptr failure) {
                               status->setText(qs(reportFailure(kReviewCategory, "building the review's PDF", failure,
                                                                DeclarationState::t("Não foi possível gerar o PDF.",
                                                                                    "PDFを作成できません。"))));
                           });
        };
        QObject::connect(button(pickEtaxReview("Salvar declaração em PDF", "確認用PDFを保存"), "review-save-pdf"),
                         &QPushButton::clicked, &dialog, [output_] { output_(false); });
        QObject::connect(button(pickEtaxReview("Imprimir declaração", "確認用資料を印刷"), "review-print"), &QPushButton::clicked,
                         &dialog, [output_] { output_(true); });
        column->addWidget(buttonRow);
        column->addWidget(status);
        column->addStretch();
        auto* close = new QPushButton(pickEtaxReview("Fechar", "閉じる"));
        close->setObjectName("review-close");
        QObject::connect(close, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, false); });
        auto* confirm = new QPushButton(pickEtaxReview("Confirmo estes dados", "内容を確認しました"));
        confirm->setObjectName("review-confirm");
        // Both conditions are needed: a ready declaration shown with allowConfirm false still has
        // the button greyed out. It stays visible, and the notices above give the reason.
        confirm->setEnabled(ready && allowConfirm);
        QObject::connect(confirm, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, true); });
        return dialogContent(dialog, pickEtaxReview("Conferir declaração", "申告内容の確認"), scrolled(parent, content, 760), {close, confirm});
    });
    // A dialog that closed without giving an answer counts as not confirmed, the same as pressing
    // the close button.
    return answer.isValid() && answer.toBool();
}

} // namespace app
