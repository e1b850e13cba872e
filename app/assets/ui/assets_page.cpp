#include "app/assets/ui/assets_page.h"

#include <algorithm>
#include <set>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "app/assets/asset_pdf.h"
#include "app/assets/depreciation.h"
#include "app/assets/ui/asset_editor.h"
#include "app/i18n/app_language.h"
#include "app/i18n/formats.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/document_save_native.h"
#include "app/shell/ui/language_scope.h"
#include "app/shell/ui/pdf_document.h"
#include "app/shell/ui/notices.h"
#include "app/store/ledger.h"

namespace app {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }
QString t(std::string_view portuguese, const TrArgs& args = {}) { return qs(app::tr(portuguese, args)); }
QString yenText(std::int64_t amount) { return qs(yen(amount)); }

std::string dayText(const core::CivilDate& date) {
    return reportDate(core::DateTime::local(int(date.year()), int(unsigned(date.month())), int(unsigned(date.day()))));
}

QLabel* text(const QString& value, QWidget* parent, bool bold = false) {
    auto* label = new QLabel(value, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (bold) label->setStyleSheet("font-weight:bold;");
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
    QObject::connect(header, &QToolButton::toggled, box, [box, header, layout, make](bool open) {
        header->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        QWidget* content = box->findChild<QWidget*>("collapsible-content", Qt::FindDirectChildrenOnly);
        if (!content && open) {
            content = make(box);
            content->setObjectName("collapsible-content");
            layout->addWidget(content);
        }
        if (content) content->setVisible(open);
    });
    return box;
}

} // namespace

struct AssetsPage::Pending {
    QFutureWatcher<std::shared_ptr<AssetInventoryReport>> watcher;
    std::uint64_t generation = 0;
};

AssetsPage::AssetsPage(Ledger& ledger, std::function<void()> onChanged, QWidget* parent)
    : QWidget(parent), ledger_(ledger), onChanged_(std::move(onChanged)),
      reviewYear_(core::DateTime::nowLocal().year()), pending_(std::make_unique<Pending>()) {
    setObjectName("assets-page");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    body_ = new QWidget(scroll);
    auto* centred = new QHBoxLayout(body_);
    auto* column = new QWidget(body_);
    column->setMaximumWidth(900);
    centred->addStretch(1);
    centred->addWidget(column, 100);
    centred->addStretch(1);
    content_ = new QVBoxLayout(column);
    content_->setContentsMargins(20, 20, 20, 68);
    scroll->setWidget(body_);
    outer->addWidget(scroll);
    connect(&pending_->watcher, &QFutureWatcher<std::shared_ptr<AssetInventoryReport>>::finished, this,
            [this] { showReport(pending_->generation, pending_->watcher.result()); });
    language_ = new LanguageScope(this, [this] { buildReport(); });
}

AssetsPage::~AssetsPage() { pending_->watcher.waitForFinished(); }

void AssetsPage::setData(std::vector<FixedAsset> assets, std::vector<Entry> entries) {
    assets_ = std::move(assets);
    entries_ = std::move(entries);
    buildReport();
}

void AssetsPage::setReviewYear(std::int64_t year) {
    reviewYear_ = year;
    buildReport();
}

void AssetsPage::setBlueReturn(bool on) {
    blueReturn_ = on;
    buildReport();
}

void AssetsPage::waitForReport() {
    pending_->watcher.waitForFinished();
    QCoreApplication::processEvents();
}

void AssetsPage::buildReport() {
    const std::uint64_t generation = ++generation_;
    if (pending_->watcher.isRunning()) pending_->watcher.waitForFinished();
    pending_->generation = generation;
    // The texts of the report follow the language selected when it is built.
    pending_->watcher.setFuture(QtConcurrent::run(
        [assets = assets_, entries = entries_, blue = blueReturn_, year = reviewYear_] {
            return std::make_shared<AssetInventoryReport>(assets, blue, entries, year);
        }));
}

void AssetsPage::showReport(std::uint64_t generation, std::shared_ptr<AssetInventoryReport> report) {
    if (generation != generation_) return;
    report_ = std::move(report);
    rebuild();
    emit reportShown();
}

void AssetsPage::rebuild() {
    while (QLayoutItem* item = content_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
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
    std::set<std::int64_t, std::greater<>> years{current, reviewYear_};
    std::int64_t earliest = current - 5;
    for (const FixedAsset& a : assets_) {
        years.insert(depreciation_detail::yearOf(a.useDate));
        earliest = std::min<std::int64_t>(earliest, depreciation_detail::yearOf(a.useDate));
    }
    for (std::int64_t y = earliest; y <= current + 5; ++y) years.insert(y);
    content_->addWidget(text(t("Ano de conferência"), column));
    year_ = new QComboBox(column);
    year_->setObjectName("assets-year");
    for (std::int64_t y : years) year_->addItem(QString::number(y), qlonglong(y));
    year_->setCurrentIndex(year_->findData(qlonglong(reviewYear_)));
    year_->setEnabled(!busy_);
    connect(year_, &QComboBox::activated, this, [this](int index) { setReviewYear(year_->itemData(index).toLongLong()); });
    content_->addWidget(year_);

    blue_ = new QCheckBox(t("Conferir regras do 青色申告"), column);
    blue_->setObjectName("assets-blue");
    blue_->setToolTip(t("Ative para avaliar bens registrados na regra especial da declaração azul."));
    blue_->setChecked(blueReturn_);
    blue_->setEnabled(!busy_);
    connect(blue_, &QCheckBox::toggled, this, [this](bool on) { setBlueReturn(on); });
    content_->addWidget(blue_);
    content_->addWidget(text(t("Ative para avaliar bens registrados na regra especial da declaração azul."), column));

    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(t("Cadastrar equipamento ou bem"), column);
    add->setObjectName("assets-add");
    add->setEnabled(!busy_);
    connect(add, &QPushButton::clicked, this, [this] { edit(nullptr); });
    buttons->addWidget(add);
    for (const bool print : {false, true}) {
        auto* output = new QPushButton(print ? t("Imprimir") : t("Salvar relatório em PDF"), column);
        output->setObjectName(print ? "assets-print" : "assets-pdf");
        output->setEnabled(!busy_ && !assets_.empty() && report_);
        connect(output, &QPushButton::clicked, this, [this, print] { outputPdf(print); });
        buttons->addWidget(output);
    }
    buttons->addStretch(1);
    content_->addLayout(buttons);

    const AssetInventoryReport* report = report_.get();
    if (!report) return;
    content_->addWidget(text(t("Depreciação profissional calculada · {0}", {yen(report->depreciation())}), column, true));
    if (report->directExpenses() > 0) {
        content_->addWidget(text(t("Bens de despesa imediata · {0}", {yen(report->directExpenses())}), column));
    }
    if (!report->problems().empty()) {
        content_->addWidget(text(t("Existem cadastros pendentes abaixo. O total mostra a parte que pôde ser "
                                   "calculada. Confira antes de usar nos formulários."),
                                 column));
    }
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
    for (std::size_t i = 0; i < assets_.size(); ++i) content_->addWidget(card(assets_[i], i));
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
    auto* sources = text(t("Fontes oficiais\n{0}\n{1}\n{2}",
                           {(host + "/taxes/shiraberu/taxanswer/shotoku/2100.htm").toStdString(),
                            (host + "/taxes/shiraberu/taxanswer/shotoku/pdf/2100_02.pdf").toStdString(),
                            (host + "/taxes/shiraberu/taxanswer/shotoku/pdf/2100_01.pdf").toStdString()}),
                         column);
    sources->setOpenExternalLinks(true);
    content_->addWidget(sources);
    content_->addStretch(1);
}

QWidget* AssetsPage::card(const FixedAsset& asset, std::size_t index) {
    const AssetYear* row = nullptr;
    for (const AssetYear& r : report_->rows()) {
        if (r.asset.id == asset.id) {
            row = &r;
            break;
        }
    }
    const std::string method = row && row->fiveYear
                                   ? AppLanguage::pick("Amortização final em cinco anos", "均等償却（５年）")
                                   : methodLabel(asset.effectiveMethod());
    const QString title =
        qs(asset.name) + "\n" + t("{0}\nCusto {1} · {2}", {asset.assetKind().label(), yen(asset.cost), method});
    const std::string* problem = report_->problemOf(asset.id);
    const FixedAsset copy = asset;
    const std::optional<AssetYear> shown = row ? std::optional<AssetYear>(*row) : std::nullopt;
    const std::optional<std::string> problemText = problem ? std::optional<std::string>(*problem) : std::nullopt;
    QWidget* box = collapsible(
        title,
        [this, copy, shown, problemText](QWidget* parent) -> QWidget* {
            auto* content = new QWidget(parent);
            auto* layout = new QVBoxLayout(content);
            auto* editButton = new QPushButton(copy.confirmed ? t("Editar cadastro do bem") : t("Completar cadastro"),
                                               content);
            editButton->setObjectName("asset-edit");
            editButton->setEnabled(!busy_);
            connect(editButton, &QPushButton::clicked, this, [this, copy] { edit(&copy); });
            layout->addWidget(editButton);
            if (!copy.confirmed) {
                layout->addWidget(text(t("Este cadastro está incompleto. Abra Completar cadastro, preencha os campos "
                                         "necessários e salve para incluí-lo no cálculo."),
                                       content));
            }
            if (problemText) {
                auto* label = text(t(*problemText), content, true);
                label->setObjectName("asset-problem-text");
                label->setStyleSheet("font-weight:bold;color:#9C2020;");
                layout->addWidget(label);
            }
            if (reviewYear_ < depreciation_detail::yearOf(copy.useDate)) {
                layout->addWidget(text(t("Uso no trabalho começa em {0}.", {dayText(copy.useDate)}), content));
            }
            if (shown) {
                layout->addWidget(text(t("Meses considerados · {0}", {std::to_string(shown->months)}), content));
                layout->addWidget(text(t("Depreciação total do bem · {0}", {yen(shown->charge)}), content));
                layout->addWidget(
                    text(t("Uso profissional · {0}%", {displayedPercentText(copy, reviewYear_)}), content));
                layout->addWidget(text(t("Despesa profissional do ano · {0}", {yen(shown->businessCharge)}), content,
                                       true));
                layout->addWidget(text(t("Valor contábil no fim do ano · {0}", {yen(shown->closing)}), content));
            }
            if (copy.purchaseEntryIds.empty()) {
                layout->addWidget(text(t("Pagamento ainda não vinculado. Ao registrar a compra no Histórico, vincule-a "
                                         "neste cadastro para evitar repetição nos demonstrativos."),
                                       content));
            }
            if (copy.disposalDate) {
                layout->addWidget(text(t("{0} · {1}. Confira separadamente o resultado fiscal da venda ou baixa.",
                                         {app::tr(copy.disposalReason), dayText(*copy.disposalDate)}),
                                       content));
            }
            layout->addWidget(collapsible(
                t("Próximos anos e memória de cálculo"),
                [this, copy](QWidget* p) { return followingYears(copy); }, content, "asset-following-years"));
            auto* removeButton = new QPushButton(t("Excluir cadastro do bem"), content);
            removeButton->setObjectName("asset-remove");
            removeButton->setFlat(true);
            removeButton->setEnabled(!busy_);
            connect(removeButton, &QPushButton::clicked, this, [this, copy] { remove(copy); });
            layout->addWidget(removeButton);
            return content;
        },
        body_, "asset-card");
    box->setStyleSheet(index % 2 == 0 ? "QFrame#asset-card{background:#E6F2FC;}" : "QFrame#asset-card{background:white;}");
    return box;
}

QWidget* AssetsPage::followingYears(const FixedAsset& asset) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    const std::int64_t last = std::min<std::int64_t>(2100, reviewYear_ + asset.life + 2);
    for (std::int64_t y = reviewYear_; y == reviewYear_ || y <= last; ++y) {
        const AssetYear figures = calculateAsset(asset, y, blueReturn_);
        QString line = QString::number(y) + " · " +
                       (figures.problem ? t(*figures.problem) : yenText(figures.businessCharge));
        auto* label = text(line, box, true);
        label->setObjectName("asset-year-line");
        layout->addWidget(label);
        if (!figures.problem) {
            layout->addWidget(text(t("Abertura {0} · Depreciação {1} · Fim {2}",
                                     {yen(figures.opening), yen(figures.charge), yen(figures.closing)}),
                                   box));
        }
    }
    return box;
}

void AssetsPage::outputPdf(bool print) {
    if (busy_ || !report_) return;
    const std::shared_ptr<AssetInventoryReport> report = report_;
    QPointer<AssetsPage> self(this);
    busy_ = true;
    rebuild();
    try {
        const QByteArray bytes = renderPdf(assetReportDocument(*report), PdfTheme::standard());
        const std::string name = "Tolvek-bens-depreciacao-" + std::to_string(report->year()) + ".pdf";
        if (print) {
            printPdf(bytes, qs(name), this);
        } else {
            if (auto path = chooseSaveLocation(name, {FileTypeGroup{"PDF", {"pdf"}}})) {
                const std::string chosen = path->string();
                if (!QString::fromStdString(chosen).endsWith(".pdf", Qt::CaseInsensitive)) *path += ".pdf";
                writeDocumentFile(*path, bytes);
            }
        }
    } catch (const std::exception&) {
        if (self) postNotice(this, t("Não foi possível gerar o relatório de bens."));
    }
    if (!self) return;
    busy_ = false;
    rebuild();
}

void AssetsPage::edit(const FixedAsset* asset) {
    AssetEditorInputs inputs;
    inputs.ledger = &ledger_;
    inputs.assets = assets_;
    inputs.entries = entries_;
    inputs.year = reviewYear_;
    if (asset) inputs.asset = *asset;
    inputs.offerPaymentRecord = true;
    inputs.onChanged = onChanged_;
    openAssetEditor(this, std::move(inputs));
}

void AssetsPage::remove(const FixedAsset& asset) {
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
    if (!self || !answer.isValid() || !answer.toBool()) return;
    busy_ = true;
    try {
        ledger_.deleteAsset(asset.id);
        if (onChanged_) onChanged_();
    } catch (const std::exception&) {
        if (self) postNotice(this, t("Não foi possível excluir o cadastro."));
    }
    if (!self) return;
    busy_ = false;
    rebuild();
}

} // namespace app
