/*
 * Shows the yearly depreciation of the registered assets and starts the work on them. New assets,
 * another year or a change of the blue-return switch is stored first and then goes to buildReport,
 * whose result returns through showReport into rebuild, which empties the column and makes its
 * widgets anew. cards_, progress_ and busyControls_ therefore point into the latest rebuild and
 * must not be kept across one. Editing, relief, removal and PDF output check busy() before they
 * start, and updateBusy carries that state to the controls. A removal reaches the ledger through
 * the page's runner.
 */
#include "app/assets/ui/assets_page.h"

#include <algorithm>
#include <set>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shell/ui/qt_text.h"
#include "app/assets/asset_pdf.h"
#include "app/assets/depreciation.h"
#include "app/assets/ui/asset_cards.h"
#include "app/assets/ui/asset_editor.h"
#include "app/assets/ui/asset_relief_dialog.h"
#include "app/i18n/app_language.h"
#include "app/i18n/formats.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/scroll_to_top_list.h"
#include "app/shell/ui/wrapping_row.h"
#include "app/shell/ui/document_save_native.h"
#include "app/shell/ui/language_scope.h"
#include "app/shell/ui/link_text_view.h"
#include "app/shell/ui/pdf_document.h"
#include "app/shell/ui/notices.h"
#include "app/store/ledger.h"
#include "app/shell/failure.h"

namespace app {

namespace {

QString yenText(std::int64_t amount) { return qs(yen(amount)); }


QLabel* text(const QString& value, QWidget* parent, bool bold = false) {
    auto* label = new QLabel(value, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A font, not a style sheet: a label with a sheet keeps the palette it had
    // when it was made instead of the light page's.
    if (bold) {
        // QLabel::font() gives a const reference, so the font is copied, made bold and set back;
        // the label's family and size stay as they were.
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

// A block whose content is made when it is first opened.
QWidget* collapsible(const QString& title, std::function<QWidget*(QWidget*)> make, QWidget* parent,
                     const QString& objectName = {}) {
    auto* box = new QFrame(parent);
    box->setObjectName(objectName);
    box->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(box);
    auto* header = new QToolButton(box);
    header->setText(title);
    header->setCheckable(true);
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setArrowType(Qt::RightArrow);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(header);
    // The connection has box as its context and ends with it, and header and layout belong to box,
    // so the captured pointers hold whenever this runs. make is kept by value and may run long
    // after collapsible has returned: whatever it captures must be held by value too.
    QObject::connect(header, &QToolButton::toggled, box, [box, header, layout, make](bool open) {
        header->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        // The content is found again by its object name. Searching direct children keeps a block
        // nested inside the content from being taken for this one's own.
        QWidget* content = box->findChild<QWidget*>("collapsible-content", Qt::FindDirectChildrenOnly);
        if (!content && open) {
            content = make(box);
            content->setObjectName("collapsible-content");
            layout->addWidget(content);
        }
        // Closing hides the content and does not delete it, so make runs once per block and a
        // second opening shows the same widgets.
        if (content) content->setVisible(open);
    });
    return box;
}

} // namespace

AssetsPage::AssetsPage(PageContext page, QWidget* parent)
    : QWidget(parent), page_(std::move(page)), reviewYear_(core::DateTime::nowLocal().year()),
      reportBuilder_([](const std::vector<FixedAsset>& assets, bool blue, const EntryList& entries,
                        std::int64_t year) { return std::make_shared<AssetInventoryReport>(assets, blue, entries, year); }) {
    setObjectName("assets-page");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    body_ = new QWidget;
    auto* centred = new QHBoxLayout(body_);
    auto* column = new QWidget(body_);
    column->setMaximumWidth(900);
    centred->addStretch(1);
    // With stretches of 1, 100 and 1 the column takes nearly the whole width until it reaches its
    // maximum of 900 pixels; the rest then goes to both sides. In a body 1200 wide that leaves
    // about 150 on each side.
    centred->addWidget(column, 100);
    centred->addStretch(1);
    content_ = new QVBoxLayout(column);
    content_->setContentsMargins(20, 20, 20, 68);
    outer->addWidget(new ScrollToTopList(QMargins(), {body_}, this));
    language_ = new LanguageScope(this, [this] { buildReport(); });
    // The runner is optional. Without one, busy() depends on busy_ alone and there is no signal to
    // follow.
    if (page_.runner) connect(page_.runner, &BackgroundRunner::busyChanged, this, &AssetsPage::updateBusy);
}

// Two sources count: busy_, which outputPdf holds while it renders, asks for a path or prints, and
// the runner, which may be working on a job that did not start here.
bool AssetsPage::busy() const { return busy_ || (page_.runner && page_.runner->busy()); }

// While the page or the runner works, nothing can start on rows about to change.
void AssetsPage::updateBusy() {
    const bool on = busy();
    for (QWidget* control : busyControls_) control->setEnabled(!on);
    for (const char* name : {"assets-pdf", "assets-print"}) {
        for (QWidget* output : findChildren<QPushButton*>(QString::fromLatin1(name))) {
            // The two output buttons are not in busyControls_ because being idle is not enough for
            // them: they also need at least one asset and a finished report.
            output->setEnabled(!on && !assets_.empty() && report_);
        }
    }
    // progress_ is null before the first rebuild and cards_ is null as long as no report has been
    // shown, and updateBusy can be called in both states.
    if (progress_) progress_->setVisible(on);
    if (cards_) cards_->cards()->setBusy(on);
}

void AssetsPage::notice(const QString& text) {
    if (page_.notice) {
        page_.notice(text);
    } else {
        postNotice(this, text);
    }
}

AssetsPage::~AssetsPage() = default;

// The report is built in the background, so the page keeps the earlier report_ and its cards until
// showReport brings the new ones.
void AssetsPage::setData(std::vector<FixedAsset> assets, EntryList entries) {
    assets_ = std::move(assets);
    entries_ = std::move(entries);
    buildReport();
}

// The year may lie outside the usual range of the year box: rebuild adds it to the choices, so it
// can be selected there.
void AssetsPage::setReviewYear(std::int64_t year) {
    reviewYear_ = year;
    buildReport();
}

void AssetsPage::setBlueReturn(bool on) {
    blueReturn_ = on;
    buildReport();
}

void AssetsPage::waitForReport() {
    reportWork_.waitForLatest();
    // The finished report is handed over through the event loop, so once the work is done the
    // waiting events are processed here to let showReport run.
    QCoreApplication::processEvents();
}

// The job captures the builder and its inputs by value. A setter called while it runs changes the
// members for the next build and leaves the running one alone.
void AssetsPage::buildReport() {
    // The texts of the report follow the language selected when it is built.
    reportWork_.start([build = reportBuilder_, assets = assets_, entries = entries_, blue = blueReturn_,
                       year = reviewYear_] { return build(assets, blue, entries, year); },
                      [this](std::shared_ptr<AssetInventoryReport> report) { showReport(std::move(report)); });
}

void AssetsPage::showReport(std::shared_ptr<AssetInventoryReport> report) {
    // report_ has to be set before rebuild, which reads it for the totals and the cards. The
    // signal comes last, so that a listener finds the new widgets in place.
    report_ = std::move(report);
    rebuild();
    emit reportShown();
}

void AssetsPage::rebuild() {
    while (QLayoutItem* item = content_->takeAt(0)) {
        // deleteLater keeps a widget alive until control is back in the event loop, so a handler
        // of that widget still on the stack can finish. The layout item is a mere holder, or a
        // spacer without a widget, and is deleted at once.
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    // The list holds plain pointers to the widgets just given up for deletion; left in place, they
    // would be used by the updateBusy call at the end.
    busyControls_.clear();
    // Open cards stay open across a refresh of the same asset and year.
    const AssetCardModel::OpenCards kept = cards_ ? cards_->cards()->openCards() : AssetCardModel::OpenCards{};
    // Cleared after the open cards were read from it. When there is no report, rebuild returns
    // before a new list is made, and updateBusy must then find null instead of the old list.
    cards_ = nullptr;
    QWidget* column = content_->parentWidget();
    auto* title = newPageTitle();
    title->setText(t("Bens e depreciação"));
    content_->addWidget(title);
    content_->addWidget(text(t("Cadastre o equipamento ou bem uma vez. O app calcula os meses de uso, a despesa "
                               "profissional do ano e o valor restante. Os pagamentos ficam no fluxo de caixa; a "
                               "depreciação é apurada separadamente para os demonstrativos fiscais."),
                             column));

    // Year choices: newest first, without repetitions.
    const int current = core::DateTime::nowLocal().year();
    // std::greater sorts the set in falling order, which puts the newest year first in the box,
    // and the set drops repeated years.
    std::set<std::int64_t, std::greater<>> years{current, reviewYear_};
    std::int64_t earliest = current - 5;
    for (const FixedAsset& a : assets_) {
        years.insert(depreciation_detail::yearOf(a.useDate));
        earliest = std::min<std::int64_t>(earliest, depreciation_detail::yearOf(a.useDate));
    }
    // Fills the gaps between the earliest year and five years ahead. With 2025 as the current year
    // and no assets the box runs from 2030 down to 2020; an asset in use since 2015 extends it to
    // 2015. A review year of 2035 is added by itself, without 2031 to 2034.
    for (std::int64_t y = earliest; y <= current + 5; ++y) years.insert(y);
    content_->addWidget(text(t("Ano de conferência"), column));
    year_ = new QComboBox(column);
    year_->setObjectName("assets-year");
    for (std::int64_t y : years) year_->addItem(QString::number(y), qlonglong(y));
    // The search finds an entry because reviewYear_ was put into the set above. Both sides use
    // qlonglong, so the stored and the sought values have the same type.
    year_->setCurrentIndex(year_->findData(qlonglong(reviewYear_)));
    busyControls_.push_back(year_);
    // activated is sent for a choice made by the user and not for setCurrentIndex, so filling the
    // box does not start another build.
    connect(year_, &QComboBox::activated, this, [this](int index) { setReviewYear(year_->itemData(index).toLongLong()); });
    content_->addWidget(year_);

    blue_ = new QCheckBox(t("Conferir regras do 青色申告"), column);
    blue_->setObjectName("assets-blue");
    blue_->setToolTip(t("Ative para avaliar bens registrados na regra especial da declaração azul."));
    // Must come before the connect below, since toggled is also sent for changes made in code. The
    // other way round, a blue return would call setBlueReturn from every rebuild, and each call
    // would lead to a further build and rebuild.
    blue_->setChecked(blueReturn_);
    busyControls_.push_back(blue_);
    connect(blue_, &QCheckBox::toggled, this, [this](bool on) { setBlueReturn(on); });
    content_->addWidget(blue_);
    content_->addWidget(text(t("Ative para avaliar bens registrados na regra especial da declaração azul."), column));

    auto* buttonRow = new QWidget(column);
    auto* buttons = new WrappingRow(buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    auto* add = new QPushButton(t("Cadastrar equipamento ou bem"), column);
    add->setObjectName("assets-add");
    busyControls_.push_back(add);
    // A null asset makes edit open the editor for a new record.
    connect(add, &QPushButton::clicked, this, [this] { edit(nullptr); });
    buttons->addWidget(add);
    for (const bool print : {false, true}) {
        auto* output = new QPushButton(print ? t("Imprimir") : t("Salvar relatório em PDF"), column);
        output->setObjectName(print ? "assets-print" : "assets-pdf");
        connect(output, &QPushButton::clicked, this, [this, print] { outputPdf(print); });
        buttons->addWidget(output);
    }
    content_->addWidget(buttonRow);
    progress_ = new QProgressBar(column);
    // An empty range from 0 to 0 turns the bar into a moving indicator without a percentage, as
    // the length of the work is not known.
    progress_->setRange(0, 0);
    content_->addWidget(progress_);

    const AssetInventoryReport* report = report_.get();
    // Before the first report the page ends here, with the year, the switch and the buttons
    // usable. updateBusy is still needed, as new buttons start out enabled and the bar must match
    // the current state.
    if (!report) {
        updateBusy();
        return;
    }
    content_->addWidget(text(t("Depreciação profissional calculada · {0}", {yen(report->depreciation())}), column, true));
    if (report->directExpenses() > 0) {
        content_->addWidget(text(t("Bens de despesa imediata · {0}", {yen(report->directExpenses())}), column));
    }
    if (!report->problems().empty()) {
        content_->addWidget(text(t("Existem cadastros pendentes abaixo. O total mostra a parte que pôde ser "
                                   "calculada. Confira antes de usar nos formulários."),
                                 column));
    }
    // Copied out of the report because the block is filled when it is first opened, and the
    // closure should not depend on the report object. Index 0 is January, shown as 1月, and twelve
    // values are read.
    const auto monthly = report->monthly();
    content_->addWidget(collapsible(
        t("Distribuição mensal do ano"),
        [monthly](QWidget* parent) {
            auto* box = new QWidget(parent);
            auto* grid = new QVBoxLayout(box);
            for (int m = 0; m < 12; ++m) {
                auto* line = new QHBoxLayout;
                line->addWidget(new QLabel(QString::number(m + 1) + QStringLiteral("月"), box));
                line->addStretch(1);
                line->addWidget(new QLabel(yenText(monthly[std::size_t(m)]), box));
                grid->addLayout(line);
            }
            return box;
        },
        column, "assets-monthly"));
    if (assets_.empty()) {
        content_->addSpacing(24);
        content_->addWidget(text(t("Nenhum bem cadastrado. Comece pelo equipamento ou veículo usado no trabalho."),
                                 column));
        content_->addSpacing(24);
    }
    cards_ = new AssetCardList(column);
    // kept carries the open cards over from the list that was just given up.
    cards_->cards()->show(assets_, report_, blueReturn_, kept);
    connect(cards_, &AssetCardList::actionTriggered, this, [this](int row, AssetCardAction action) {
        AssetCardModel* model = cards_->cards();
        const FixedAsset* asset = model->assetAt(row);
        if (!asset) return;
        // The row's asset belongs to the model, so a copy is taken before anything below can
        // change the rows. Opening and folding act on the model at once; the remaining actions
        // carry the copy into the queued call.
        const FixedAsset chosen = *asset;
        switch (action) {
        case AssetCardAction::open: model->toggle(row); break;
        case AssetCardAction::following: model->toggleFollowing(row); break;
        default:
            // The dialogs run after the list's own event handling has
            // returned: books shown meanwhile rebuild the list under them.
            QMetaObject::invokeMethod(this, [this, chosen, action] {
                // The pointer leads to the closure's own copy, which lives until the call ends.
                // Each of the three methods asks busy() again, since work may have begun between
                // the click and this moment.
                if (action == AssetCardAction::edit) edit(&chosen);
                if (action == AssetCardAction::relief) relief(chosen);
                if (action == AssetCardAction::remove) remove(chosen);
            }, Qt::QueuedConnection);
            break;
        }
    });
    content_->addWidget(cards_);
    content_->addWidget(collapsible(
        t("Como o cálculo funciona"),
        [](QWidget* parent) {
            return text(t("A taxa e a vida útil seguem a classificação japonesa. O cálculo considera o início do uso "
                          "no trabalho, os meses do ano e o percentual profissional. Frações de iene são arredondadas "
                          "para cima no valor anual; a distribuição mensal fecha exatamente com o total anual. Bens "
                          "físicos depreciados pelos métodos normais mantêm ¥1 por unidade até a baixa. A compra "
                          "vinculada é retirada das despesas fiscais comuns, mas permanece no fluxo de caixa. Confira o "
                          "método já adotado, especialmente para bens usados ou já depreciados."),
                        parent);
        },
        column));
    const QString host = QStringLiteral("https://www.nta.go.jp");
    auto* sources = new LinkText(t("Fontes oficiais\n{0}\n{1}\n{2}",
                                   {(host + "/taxes/shiraberu/taxanswer/shotoku/2100.htm").toStdString(),
                                    (host + "/taxes/shiraberu/taxanswer/shotoku/pdf/2100_02.pdf").toStdString(),
                                    (host + "/taxes/shiraberu/taxanswer/shotoku/pdf/2100_01.pdf").toStdString()}),
                                 column);
    sources->setObjectName("assets-sources");
    content_->addWidget(sources);
    content_->addStretch(1);
    // Comes last because the controls were created enabled: if the runner is working during a
    // rebuild, this disables them and passes the state to the new cards.
    updateBusy();
}

void AssetsPage::outputPdf(bool print) {
    if (busy() || !report_) return;
    // Holding a share keeps this report alive even if showReport replaces report_ while a dialog
    // is open.
    const std::shared_ptr<AssetInventoryReport> report = report_;
    // The save and print dialogs let events run, and the page can be destroyed meanwhile. self
    // turns null in that case and is checked before members are used again.
    QPointer<AssetsPage> self(this);
    busy_ = true;
    updateBusy();
    try {
        const QByteArray bytes = renderPdf(assetReportDocument(*report), PdfTheme::standard());
        const std::string name = "Tolvek-bens-depreciacao-" + std::to_string(report->year()) + ".pdf";
        if (print) {
            printPdf(bytes, qs(name), this);
        } else {
            // An empty result means that no place was chosen: nothing is written and control goes
            // on to the reset of busy_ below.
            if (auto path = chooseSaveLocation(name, {FileTypeGroup{"PDF", {"pdf"}}})) {
                const std::string chosen = path->string();
                // The ending is compared without regard to case and added to the name as it
                // stands: "bens" becomes "bens.pdf", "bens.2024" becomes "bens.2024.pdf", and
                // "bens.PDF" is left alone.
                if (!QString::fromStdString(chosen).endsWith(".pdf", Qt::CaseInsensitive)) *path += ".pdf";
                writeDocumentFile(*path, bytes);
            }
        }
    } catch (...) {
        const std::string shown = reportFailure("tolvek.assets", print ? "printing the asset report" : "saving the asset report",
                                                t("Não foi possível gerar o relatório de bens.").toStdString());
        if (self) postNotice(this, qs(shown));
    }
    if (!self) return;
    // Success, a cancelled dialog and a caught failure all pass here, so the controls do not stay
    // locked after any of them.
    busy_ = false;
    updateBusy();
}

AssetEditorInputs AssetsPage::editorInputs() const {
    AssetEditorInputs inputs;
    // There are two levels to test: the page may have no ledger holder, and the holder may be
    // empty. In both cases the editor gets null.
    inputs.ledger = page_.ledger && *page_.ledger ? &**page_.ledger : nullptr;
    inputs.runner = page_.runner;
    inputs.assets = assets_;
    inputs.entries = entries_;
    inputs.year = reviewYear_;
    return inputs;
}

// With an asset the editor starts from a copy of it; with null inputs.asset stays unset and a new
// one is entered.
void AssetsPage::edit(const FixedAsset* asset) {
    if (busy()) return;
    AssetEditorInputs inputs = editorInputs();
    if (asset) inputs.asset = *asset;
    inputs.offerPaymentRecord = true;
    openAssetEditor(this, std::move(inputs));
}

void AssetsPage::relief(const FixedAsset& asset) {
    // The runner is dereferenced for the dialog below, so relief does nothing without one.
    if (busy() || !page_.runner) return;
    QPointer<AssetsPage> self(this);
    // The received asset registered from the dialog: the editor stores it on
    // the runner and hands back the record as written.
    auto registerAsset = [self]() -> std::optional<FixedAsset> {
        if (!self) return std::nullopt;
        // The result is shared between this function and onSaved. It stays empty if the editor
        // closes without saving, and the relief dialog then receives no asset. This relies on
        // onSaved being called before openAssetEditor returns.
        auto kept = std::make_shared<std::optional<FixedAsset>>();
        AssetEditorInputs inputs = self->editorInputs();
        inputs.offerPaymentRecord = false;
        inputs.onSaved = [kept](const FixedAsset& stored) { *kept = stored; };
        openAssetEditor(self, std::move(inputs));
        return *kept;
    };
    showAssetRelief(this, assets_, registerAsset, entries_, *page_.runner, asset);
}

// The caller must keep asset alive until this returns, because its id is read after the dialog has
// closed.
void AssetsPage::remove(const FixedAsset& asset) {
    if (busy()) return;
    QPointer<AssetsPage> self(this);
    const QVariant answer = showAppDialog(this, [&](QDialog& dialog) -> QWidget* {
        auto* body = text(t("{0}\n\nO pagamento permanece no Histórico. O cadastro deixará de participar da "
                            "depreciação. Se a compra foi lançada por engano como bem, confira sua classificação no "
                            "Histórico.",
                            {asset.name}),
                          &dialog);
        auto* cancel = new QPushButton(t("Cancelar"), &dialog);
        auto* confirm = new QPushButton(t("Excluir cadastro"), &dialog);
        confirm->setObjectName("asset-remove-confirm");
        QDialog* target = &dialog;
        connect(cancel, &QPushButton::clicked, &dialog, [target] { closeDialog(*target, false); });
        connect(confirm, &QPushButton::clicked, &dialog, [target] { closeDialog(*target, true); });
        return dialogContent(dialog, t("Excluir cadastro do bem?"), body, {cancel, confirm});
    });
    // self is tested first, as page_ must not be touched once the page is gone. An invalid answer
    // means the dialog ended without either button, which counts as a refusal just like Cancelar.
    if (!self || !answer.isValid() || !answer.toBool() || !page_.runner) return;
    // Whatever refused the removal (a vehicle record links the asset, a
    // failed re-read), the page shows only its own text.
    const std::string failure = app::tr("Não foi possível excluir o cadastro.");
    const bool started = page_.runner->run(
        this,
        [id = asset.id](Ledger& ledger) -> std::function<void()> {
            // The job works with a copy of the id, so it does not need the asset after remove has
            // returned. The empty function returned next means there is no follow-up step of its
            // own.
            ledger.deleteAsset(id);
            return {};
        },
        failure, [self, failure](const std::string&) {
            if (self) self->notice(qs(failure));
        });
    // A job that was not started is reported here, one that started and failed by the callback
    // above; both show the same text.
    if (!started) notice(qs(failure));
}

} // namespace app
