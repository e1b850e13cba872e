/*
 * Builds the deduction and business parts of the declaration page as Qt widgets. Each builder
 * takes one copy of the draft, draws tiles and folding lists from it, and returns a widget without
 * a parent, or null when the draft has nothing for it. Clicks do not change the draft here: they
 * call an editor with the host and, for a row, its key and position. The handlers therefore
 * capture the host and keys by value, as they run long after the builder has returned.
 */
#include "app/declaration/ui/declaration_sections_view.h"

#include <algorithm>
#include <functional>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/declaration/business_edits.h"
#include "app/declaration/declaration_page_rules.h"
#include "app/declaration/deduction_edits.h"
#include "app/declaration/etax_disposals.h"
#include "app/declaration/etax_issue_texts.h"
#include "app/declaration/etax_ledger_adapter.h"
#include "app/declaration/etax_gaps.h"
#include "app/declaration/picked_text.h"
#include "app/declaration/ui/declaration_editor_host.h"
#include "app/declaration/ui/section_editors.h"
#include "app/declaration/ui/wrapping_button.h"
#include "etax_lab/issue_codes.h"
#include "app/i18n/formats.h"
#include "app/sections/etax_counterparties_dialog.h"
#include "app/sections/ui/etax_counterparties_dialog.h"
#include "core/errors.h"
#include "core/yen.h"
#include "app/shell/ui/program_icons.h"
#include "app/shell/ui/qt_text.h"

namespace app {
namespace {

using core::Json;

// Tells an unknown amount from a known 0: anything but a whole number gives the dash, while 0 goes
// through yen like other amounts.
std::string money(const Json& value) { return core::isInteger(value) ? yen(*core::asInt64(value)) : "—"; }

QLabel* wrappedSectionsView(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

// A tile: title, subtitle and an edit mark; a tile whose dialog is not part
// of the build is shown disabled.
QPushButton* tile(QVBoxLayout* column, const QString& name, const QString& title, const QString& subtitle,
                  bool enabled, std::function<void()> open) {
    // The texts sit in child labels so that they can wrap, and the button's own text stays empty;
    // that is why the title is set again as the accessible name further down.
    auto* button = new LayoutButton;
    button->setObjectName(name);
    button->setEnabled(enabled);
    button->setFlat(true);
    button->setStyleSheet("QPushButton { text-align: left; padding: 6px; }");
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(8, 4, 8, 4);
    auto* texts = new QVBoxLayout;
    auto* head = wrappedSectionsView(title);
    head->setStyleSheet("font-weight: bold;");
    texts->addWidget(head);
    if (!subtitle.isEmpty()) texts->addWidget(wrappedSectionsView(subtitle));
    layout->addLayout(texts, 1);
    auto* mark = new QLabel;
    mark->setPixmap(programIcon(ProgramIcon::pencil).pixmap(18, 18));
    layout->addWidget(mark, 0, Qt::AlignVCenter);
    button->setAccessibleName(title);
    // The callback is copied into the connection, since the parameter ends with this call. A
    // disabled button emits no clicks, so a tile that is not enabled never calls it.
    QObject::connect(button, &QPushButton::clicked, button, [open] { open(); });
    column->addWidget(button);
    return button;
}

// A tile that only informs: title and body, drawn as a card with no edit
// mark and taking no clicks, so it never looks like something to open.
QFrame* informationTile(QVBoxLayout* column, const QString& name, const QString& title, const QString& body) {
    auto* card = new QFrame;
    card->setObjectName(name);
    card->setFrameShape(QFrame::StyledPanel);
    auto* texts = new QVBoxLayout(card);
    texts->setContentsMargins(14, 10, 14, 10);
    auto* head = wrappedSectionsView(title);
    head->setStyleSheet("font-weight: bold;");
    texts->addWidget(head);
    if (!body.isEmpty()) texts->addWidget(wrappedSectionsView(body));
    // The card is a plain frame with labels inside, so title and body are given to assistive tools
    // explicitly.
    card->setAccessibleName(title);
    card->setAccessibleDescription(body);
    column->addWidget(card);
    return card;
}

// A collapsible section: a header that folds its rows in and out.
QVBoxLayout* section(QVBoxLayout* column, const QString& name, const QString& title, const QString& subtitle,
                     bool expanded) {
    // Returns the layout inside the folding body, not the column, so whatever the caller adds to
    // it folds with the header.
    auto* header = new QToolButton;
    header->setObjectName(name);
    header->setText(title);
    header->setCheckable(true);
    header->setChecked(expanded);
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    header->setStyleSheet("QToolButton { font-weight: bold; border: none; }");
    column->addWidget(header);
    auto* body = new QWidget;
    // The body's object name is derived from the header's, so a section can be found by one name
    // and its rows by the same name with a suffix.
    body->setObjectName(name + "-rows");
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(18, 0, 0, 6);
    if (!subtitle.isEmpty()) {
        auto* note = wrappedSectionsView(subtitle);
        note->setStyleSheet("color: gray;");
        // The note goes into the body and not under the header, so it is hidden together with the
        // rows.
        rows->addWidget(note);
    }
    // The first visibility and arrow are set by hand because the header was checked before the
    // signal below was connected, and so no toggle reaches the handler.
    body->setVisible(expanded);
    column->addWidget(body);
    // The body is the context object, which ends the connection when the body is destroyed.
    QObject::connect(header, &QToolButton::toggled, body, [header, body](bool on) {
        body->setVisible(on);
        header->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
    });
    return rows;
}

// One row of a list: its title and amount, with edit and delete.
void rowLine(QVBoxLayout* rows, const QString& name, const QString& title, const QString& amount,
             std::function<void()> edit, std::function<void()> remove) {
    // The wide title button and the pencil run the same edit callback, and only the bin runs
    // remove. The three object names are built from the row's name, which must therefore be unique
    // within the view.
    auto* line = new QWidget;
    line->setObjectName(name);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* open = new QPushButton(title + "\n" + amount);
    open->setObjectName(name + "-open");
    open->setFlat(true);
    open->setStyleSheet("QPushButton { text-align: left; }");
    layout->addWidget(open, 1);
    auto* editButton = new QToolButton;
    editButton->setObjectName(name + "-edit");
    editButton->setIcon(programIcon(ProgramIcon::pencil));
    editButton->setToolTip(qs(app::tr("Editar item")));
    auto* deleteButton = new QToolButton;
    deleteButton->setObjectName(name + "-delete");
    deleteButton->setIcon(programIcon(ProgramIcon::bin));
    deleteButton->setToolTip(qs(app::tr("Excluir item")));
    layout->addWidget(editButton);
    layout->addWidget(deleteButton);
    QObject::connect(open, &QPushButton::clicked, line, [edit] { edit(); });
    QObject::connect(editButton, &QToolButton::clicked, line, [edit] { edit(); });
    QObject::connect(deleteButton, &QToolButton::clicked, line, [remove] { remove(); });
    rows->addWidget(line);
}

// The kind is more than a label: it is the key passed to the row functions and the editors, and
// part of the widgets' object names. Changing one breaks those look-ups.
struct DeductionKind {
    const char* kind;
    PickedText title;
    PickedText subtitle;
};

// The order here is the order of the lists on the page. An empty pair of braces means no subtitle,
// which picked turns into an empty string that section leaves out.
const DeductionKind kDeductionKinds[] = {
    {"social", {"Saúde e pensão", "社会保険料"},
     {"Kokumin Kenkou Hoken, Kokumin Nenkin, Kaigo Hoken ou Shakai Hoken pago fora do holerite (Gensen)",
      "国民健康保険・国民年金・介護保険、または源泉徴収票に含まれない社会保険料"}},
    {"family", {"Familiares no Japão ou no exterior", "国内・国外の家族"}, {}},
    {"life", {"Seguro de vida", "生命保険料"},
     {"Apenas seguros privados (Aflac, seguradoras de vida/saúde privada, previdência privada) — não incluir Kokumin Kenkou Hoken",
      "民間の保険のみ（アフラック等の生命・医療保険、個人年金）。国民健康保険は含めません"}},
    {"earthquake", {"Seguro de terremoto", "地震保険料"}, {}},
    {"medical", {"Despesas médicas (医療費控除)", "医療費控除"},
     {"Consultas, hospitais, dentista e remédios para tratamento (com ou sem receita) — vale acima de ¥100.000/ano",
      "診察・病院・歯科・治療のための医薬品（処方の有無を問いません）— 年間10万円を超える分が対象"}},
    {"salary", {"Rendimentos salariais — Gensen", "給与所得"}, {}},
};

// The year's disposals: the check of the whole year, then one tile per
// disposed asset, which opens its review.
void disposalTiles(QVBoxLayout* column, const DeclarationEditorHost& host, const EtaxLedgerProjection& projection,
                   const Json& draft) {
    // The positions in this list name the disposals from here on: the tiles are numbered by them
    // and the review is opened by them.
    const std::vector<const AssetYear*> rows = yearDisposalRows(projection.assetReport(), projection.year());
    if (rows.empty()) return;
    const Json& stored = core::valueAt(draft, "dispositions");
    // Anything but a map is replaced by an empty one, so the look-ups by asset id below find no
    // answer and do not meet a wrong type.
    const Json dispositions = stored.is_object() ? stored : Json::object();
    std::vector<EngineIssue> assessed;
    const Json assessment = assessLedgerDisposals(rows, dispositions, &assessed);
    std::vector<std::string> issues;
    const Json& input = core::valueAt(draft, "input");
    for (const EngineIssue& issue : assessed) {
        // The year's check says what blocks the calculation; the missing
        // documents are each disposal's own review.
        if (issue.code == etax::issueCodeName(etax::IssueCode::disposalDocument)) continue;
        std::string text = humanIssue(issue, &input);
        // Duplicates are judged by the finished text, not by code: two assets whose issues read
        // the same give one sentence, and the first occurrence keeps its place.
        if (std::find(issues.begin(), issues.end(), text) == issues.end()) issues.push_back(std::move(text));
    }
    QString issueLine;
    for (const std::string& text : issues) issueLine += (issueLine.isEmpty() ? "" : " ") + qs(text);
    informationTile(column, "disposal-check", qs(app::tr("Apuração anual da alienação — conferência")),
                    qs(app::tr("Após dedução anual e prazo")) + ": " +
                        qs(money(core::valueAt(assessment, "income_to_aggregate"))) + "\n" +
                        qs(app::tr("Apuração fiscal integrada; o livro original permanece preservado.")) + "\n" + issueLine);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const AssetYear& row = *rows[i];
        // Answers are stored under the asset's id, so they stay with their asset when the order of
        // the disposals changes.
        const Json& answer = core::valueAt(dispositions, row.asset.id);
        const Json review = reviewAssetDisposal(row, answer.is_object() ? answer : Json::object());
        const Json& classification = core::valueAt(review, "classification");
        // A missing, mistyped or empty classification gets the same unclassified label.
        const QString kind = classification.is_string() && !classification.get<std::string>().empty()
                                 ? qs(classification.get<std::string>())
                                 : qs(app::tr("Alienação não classificada"));
        tile(column, qs("disposal-" + std::to_string(i)), qs(row.asset.name),
             kind + " · " + qs(app::tr("Base não depreciada")) + ": " + qs(yen(row.remaining)), true,
             [host, i] { reviewDisposal(host, i); });
    }
}

// Above the customers or suppliers: the book total against the rows, and
// what the books leave to the general remainder.
void counterpartyHead(QVBoxLayout* list, const std::string& key, const EtaxLedgerProjection* projection,
                      const Json& rows) {
    // The line's total alone: the names' totals are the editor's to work out.
    const std::int64_t bookTotal =
        projection ? projection->summary().value(counterpartyLine(key)).value_or(0) : 0;
    // Counts what the user's own rows account for; with the book total it gives both the totals
    // line and the remainder below.
    const std::int64_t informed = informedAmount(rows);
    list->addWidget(newCounterpartyTotals(bookTotal, informed, key == "revenue_rows"));
    const bool revenue = key == "revenue_rows";
    auto* general = new QWidget;
    general->setObjectName(qs("general-" + key));
    auto* lines = new QVBoxLayout(general);
    lines->setContentsMargins(0, 0, 0, 0);
    auto* head = wrappedSectionsView(qs(revenue ? "上記以外の売上先" : "上記以外の仕入先"));
    head->setStyleSheet("font-weight: bold;");
    lines->addWidget(head);
    // The remainder does not go below 0: books of 1,200,000 against rows of 900,000 leave 300,000,
    // while rows of 1,300,000 leave 0. Without a projection the book total is 0, so the remainder
    // is 0 too.
    const std::int64_t rest = bookTotal > informed ? (core::Yen(bookTotal) - core::Yen(informed)).value() : 0;
    lines->addWidget(wrappedSectionsView(
        (revenue ? qs(app::tr("Clientes gerais: preenchido automaticamente com as vendas da contabilidade."))
                 : qs(app::tr("Fornecedores gerais: preenchido automaticamente com as compras da contabilidade."))) +
        " " + qs(yen(rest))));
    list->addWidget(general);
}

// The Portuguese text alone decides whether there is anything to show, so an entry with only a
// Japanese text would come out empty.
QString picked(const PickedText& text) { return text.portuguese.empty() ? QString() : qs(text.text()); }

} // namespace

// Lays out the extended sections first, as tiles, and then the itemised deductions, as folding
// lists with one add button each.
QWidget* deductionSections(const DeclarationEditorHost& host) {
    const Json draft = host.draft();
    const Json& input = core::valueAt(draft, "input");
    // Null means there is no input to edit yet, and the caller must allow for it.
    if (!input.is_object()) return nullptr;
    auto* view = new QWidget;
    view->setObjectName("deduction-sections");
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    const Json extensions = extensionsOf(draft);
    // Capturing by reference is fine for this helper because it is called only while this function
    // runs. The click handler inside it outlives the function, so it gets its own copy of the host
    // and of the section's name.
    auto extended = [&](const char* section, const QString& title, const QString& subtitle) {
        tile(column, qs(std::string("section-") + section), title, subtitle, extendedSectionAvailable(section),
             [host, section = std::string(section)] { editExtendedSection(host, section); });
    };
    // A card says what it holds once something is entered.
    const auto holding = [&](const char* section, const QString& otherwise) {
        const std::optional<std::string> summary = sectionCardSummary(extensions, section);
        return summary ? qs(*summary) : otherwise;
    };
    extended("pensions", qs(app::tr("Aposentadoria recebida (somente aposentados)")),
             holding("pensions", qs(app::tr("Informar os comprovantes de 2026"))));
    extended("salary_adjustment", qs(app::tr("Ajuste do rendimento salarial")),
             holding("salary_adjustment", {}));
    // Stocks of goods belong to a business, so a salary declaration does not get this tile.
    if (core::valueAt(input, "declaration_kind") != "salary") {
        extended("inventory", qs(app::tr("Estoques e sinistros de mercadorias")),
                 holding("inventory", {}));
    }
    extended("personal_casualties", qs(app::tr("Sinistros pessoais e indenizações")),
             holding("personal_casualties", {}));
    extended("carryforward", qs(app::tr("Transporte de perdas elegíveis — Shiroiro")),
             holding("carryforward", qs(app::tr("3 anos; 5 anos para特定非常災害"))));
    extended("rental", qs(app::tr("Imóveis alugados — renda imobiliária")),
             holding("rental", {}));
    extended("real_estate_sales", qs(app::tr("Venda de terrenos e edifícios")),
             holding("real_estate_sales", {}));
    extended("investments", qs(app::trIn("declaration_sections_view", "Ações e dividendos")), holding("investments", {}));
    extended("self_medication",
             qs(app::tr("Remédios de farmácia sem receita (Self-Medication / セルフメディケーション) — exige exame preventivo no ano")),
             holding("self_medication",
                     qs(app::tr("Remédios de farmácia com selo Self-Medication (acima de ¥12.000/ano + exame preventivo; substitui a dedução médica comum)"))));
    // The key's presence alone switches the mode, even if the section is still empty. The ordinary
    // medical list is then left out below, and this button is the way back to it.
    const bool selfMedication = extensions.contains("self_medication");
    if (selfMedication) {
        auto* restore = new QPushButton(qs(app::tr("Usar a dedução médica comum — recuperar itens anteriores")));
        restore->setObjectName("restore-ordinary-medical");
        restore->setFlat(true);
        column->addWidget(restore);
        QObject::connect(restore, &QPushButton::clicked, restore, [host] { restoreOrdinaryMedical(host); });
    }
    // Rows can come from either map, so both are handed to deductionRowsOf, each replaced by an
    // empty map when it is missing or of another type.
    const Json& details = core::valueAt(input, "details");
    const Json& extra = core::valueAt(input, "extra");
    for (const DeductionKind& kind : kDeductionKinds) {
        if (std::string_view(kind.kind) == "medical" && selfMedication) continue;
        Json rows = Json::array();
        // The catch sits inside the loop, so one mistyped list does not stop the lists after it.
        // When the call throws, the assignment does not happen and rows keeps its empty array.
        try {
            rows = deductionRowsOf(kind.kind, details.is_object() ? details : Json::object(),
                                   extra.is_object() ? extra : Json::object());
        } catch (const core::TypeError&) {
            // A mistyped list shows as empty; the page's checks name it.
        }
        // A list with rows starts open and an empty one folded, so entered items are visible
        // without a click.
        QVBoxLayout* list = section(column, qs(std::string("deduction-") + kind.kind), picked(kind.title),
                                    picked(kind.subtitle), !rows.empty());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::string title = deductionRowTitle(rows[i], i, kind.kind);
            const std::string amount = money(deductionRowAmount(rows[i]));
            // A row is known to its handlers only by kind and position in the draft copied above.
            // After rows are added or removed the positions shift, so the view has to be built
            // anew before they are used again.
            rowLine(list, qs(std::string(kind.kind) + "-row-" + std::to_string(i)), qs(title), qs(amount),
                    [host, k = std::string(kind.kind), i] {
                        if (host.editDeduction) host.editDeduction(k, i, {});
                    },
                    [host, k = std::string(kind.kind), i, label = title + " · " + amount] {
                        // The title and amount go along with the position, giving the deletion a
                        // text that names the row as the user saw it.
                        deleteDeduction(host, k, i, label);
                    });
        }
        auto* add = new QPushButton(qs(app::tr("Informar item")));
        add->setObjectName(qs(std::string("add-") + kind.kind));
        list->addWidget(add, 0, Qt::AlignLeft);
        QObject::connect(add, &QPushButton::clicked, add, [host, k = std::string(kind.kind)] {
            // No position is given, which sets this call apart from the edit of an existing row;
            // the empty list means no fields to highlight.
            if (host.editDeduction) host.editDeduction(k, std::nullopt, {});
        });
    }
    return view;
}

QWidget* businessSections(const DeclarationEditorHost& host) {
    const Json draft = host.draft();
    const Json& input = core::valueAt(draft, "input");
    // A salary declaration has no business part, so it gets null just like a draft without input.
    if (!input.is_object() || core::valueAt(input, "declaration_kind") == "salary") return nullptr;
    auto* view = new QWidget;
    view->setObjectName("business-sections");
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    // Employees are paid apart from the blue return's family workers, so
    // the tile is there for either kind of return.
    {
        const Json& wages = core::valueAt(core::valueAt(core::valueAt(input, "extra"), "business_details"), "wage_rows");
        tile(column, "employee-wages",
             qs(app::tr("Funcionários / Arubaito / Pāto (給料賃金)")),
             QString::number(wages.is_array() ? wages.size() : 0) + " " + qs(app::tr("funcionário(s)")), true,
             [host] { editWages(host); });
    }
    const EtaxLedgerProjection* projection = host.projection ? host.projection() : nullptr;
    // A projection that is not loaded is treated as none: the disposal tiles are left out and the
    // book totals below read 0, while the rows from the draft still show.
    if (projection && !projection->loaded()) projection = nullptr;
    if (projection) disposalTiles(column, host, *projection, draft);
    struct Detail {
        const char* key;
        PickedText title;
        PickedText add;
    };
    // The keys select the rows in the draft and the editor to open. The rent entry takes its own
    // path at three points below: no totals above it, no limit on rows, and a different editor for
    // adding.
    const Detail details[] = {
        {"revenue_rows", {"Clientes e receitas", "売上先と収入"}, {"+ Detalhar cliente principal (opcional)", "＋ 主な売上先を詳しく入力（任意）"}},
        {"purchase_rows", {"Fornecedores e compras", "仕入先と仕入"}, {"+ Detalhar fornecedor principal (opcional)", "＋ 主な仕入先を詳しく入力（任意）"}},
        {"rent", {"Aluguéis e pagamentos", "地代家賃の明細"}, {"Completar detalhe", "明細を追加"}},
    };
    for (const Detail& detail : details) {
        const std::string key = detail.key;
        const Json rows = businessDetailRows(draft, key);
        QVBoxLayout* list = section(column, qs("detail-" + key), qs(detail.title.text()), {}, !rows.empty());
        // The totals go in before the rows so that they stand at the top of the list; rents have
        // no general remainder to show.
        if (key != "rent") counterpartyHead(list, key, projection, rows);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::string name = detailRowName(rows[i]);
            rowLine(list, qs(key + "-row-" + std::to_string(i)), qs(name), qs(money(detailRowAmount(rows[i]))),
                    [host, key, i] { editBusinessDetail(host, key, i); },
                    [host, key, i, name] { deleteBusinessDetail(host, key, i, name); });
        }
        // Customers and suppliers can be added up to four: with three rows the button is still
        // there, with four it is gone. Rents keep it at any count.
        if (key == "rent" || rows.size() < 4) {
            auto* add = new QPushButton(qs(detail.add.text()));
            add->setObjectName(qs("add-" + key));
            list->addWidget(add, 0, Qt::AlignLeft);
            QObject::connect(add, &QPushButton::clicked, add, [host, key] {
                // A rent is added through its row editor, called without a position, while
                // customers and suppliers open the editor for their whole list.
                if (key == "rent") {
                    editBusinessDetail(host, key);
                } else {
                    editCounterpartyList(host, key);
                }
            });
        }
    }
    return view;
}

} // namespace app
