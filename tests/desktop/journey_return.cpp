#include "journey_return.h"

#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

#include "journey_driver.h"

namespace journey {

namespace {

// The figures of the return, worked out by hand from the books and the
// rows typed below.
//
// Business: sales 6,318,000; cost of sales 1,904,000 (no opening stock,
// purchases 2,054,000: parts 36,000 + 68,000, the car 1,800,000 and the van
// taken in trade 150,000, less the van in stock at the year's end); expenses
// 677,000. Before the blue deduction 6,318,000 - 1,904,000 - 677,000 =
// 3,737,000; after its 650,000, 3,087,000, the total income.
//
// Deductions: social insurance 280,000 + 210,120 = 490,120; life insurance
// of a new contract with 80,000 paid, in a household with a child under 23
// (the larger table of 2026): 80,000 / 4 + 30,000 = 50,000; medical 180,000
// paid, less the 100,000 floor of an income of 2,000,000 or more, 80,000;
// the spouse without income 380,000; the child of 17, 380,000; the basic
// deduction of 2026 for a total income up to 4,890,000, 1,040,000. Total
// 2,420,120.
//
// Tax: taxable 3,087,000 - 2,420,120 = 666,880, down to the thousand
// 666,000; at 5 % 33,300; with the reconstruction tax of 2.1 % (699) 33,999,
// payable down to the hundred: 33,900.
//
// The employee's rows (360,000 of salary) and the rent detail (2 x 120,000
// wholly for the business) only detail the wages and rent lines the books
// already hold: the business income, and so every figure above, stays as
// it was before they were entered.
constexpr const char* kBeforeBlue = "3.737.000";
constexpr const char* kTotalIncome = "¥ 3.087.000";
constexpr const char* kTotalDeductions = "¥ 2.420.120";
constexpr const char* kTaxable = "¥ 666.000";
constexpr const char* kPayable = "¥ 33.900";

// A field of a row editor: typed, or chosen from its list by the text shown.
struct RowValue {
    const char* key;
    const char* text;
    bool listed = false;
};

// Opens the information card when it is folded.
void openInformation(QWidget& page) {
    auto* card = await<QToolButton>("information-toggle", &page);
    ASSERT_NE(card, nullptr) << describe(&page);
    if (!card->isChecked()) click(card);
}

// Whether the page, drawn and idle, shows what its information card holds
// under name (the card opened again when a save drew the page folded).
QWidget* inInformation(QWidget& page, const QString& name) {
    if (auto* card = shown<QToolButton>("information-toggle", &page); card && card->isEnabled() && !card->isChecked())
        click(card);
    return shownNamed(name, &page);
}

// Opens the information card when it is folded, and the section of kind.
void openSection(QWidget& page, const QString& section) {
    openInformation(page);
    if (::testing::Test::HasFatalFailure()) return;
    auto* header = await<QToolButton>(section, &page);
    ASSERT_NE(header, nullptr) << describe(&page);
    if (!header->isChecked()) click(header);
}

// One row of a personal deduction, typed into its editor from the "Informar
// item" of its section; the page shows it as its row number index once
// saved, with its amount.
void addRow(QWidget& page, const char* kind, std::initializer_list<RowValue> values, int index,
            const QString& shownAmount) {
    SCOPED_TRACE(kind);
    openSection(page, QString("deduction-") + kind);
    inWindow([&] { click(await<QPushButton>(QString("add-") + kind, &page)); },
             [&](QWidget& editor) {
                 EXPECT_EQ(editor.windowTitle(), "Informar e conferir");
                 for (const RowValue& value : values) {
                     if (value.listed)
                         EXPECT_TRUE(choose(await<QComboBox>(value.key, &editor), QString::fromUtf8(value.text)));
                     else
                         type(lineIn(editor, value.key), QString::fromUtf8(value.text));
                 }
                 tick(editor, "fiscal-row-confirm");
                 auto* conclude = await<QPushButton>("fiscal-row-conclude", &editor);
                 ASSERT_NE(conclude, nullptr) << describe(&editor);
                 click(conclude);
             });
    const QString row = QString("%1-row-%2-open").arg(kind).arg(index);
    // Saved, the page is drawn anew with its card folded: opened again, it
    // shows the row in its section.
    EXPECT_TRUE(waitFor([&] {
        if (auto* card = shown<QToolButton>("information-toggle", &page); card && !card->isChecked()) click(card);
        auto* shownRow = shown<QPushButton>(row, &page);
        return shownRow && shownText(shownRow).endsWith(shownAmount);
    })) << row.toStdString() << "\n" << describe(&page);
}


// The digits and letters a page of a PDF carries, without the spaces a
// reader puts between placed texts.
QString pageText(QPdfDocument& pdf, int page) {
    QString text = pdf.getAllText(page).text();
    text.remove(' ').remove('\n').remove('\r');
    return text;
}


// Whether the page, drawn and idle, counts required pending items: its
// attention card with that count, or no card at all for none.
bool showsAttention(QWidget& page, int required) {
    auto* preview = shown<QPushButton>("declaration-preview", &page);
    if (!preview || !preview->isEnabled()) return false;
    auto* title = shown<QLabel>("attention-title", &page);
    if (required == 0) return title == nullptr;
    return title && shownText(title) == QString::fromUtf8("⚠ Precisa de atenção (%1)").arg(required);
}

// The pending list opened from the attention card: the titles of its
// required items come back (each with its detail under it), the list closed.
QStringList pendingShown(QWidget& page) {
    QStringList items;
    inWindow([&] { click(await<QPushButton>("pending-action", &page)); }, [&](QWidget& pending) {
        EXPECT_EQ(pending.windowTitle(), QString::fromUtf8("Precisa de atenção"));
        for (int i = 0;; ++i) {
            QWidget* item = shownNamed(QString("pending-item-%1").arg(i), &pending);
            if (!item) break;
            QStringList texts;
            for (QLabel* label : item->findChildren<QLabel*>()) texts << shownText(label);
            items << texts.join(" / ");
        }
        snap(QString("19-pending-%1").arg(items.size()));
        click(await<QPushButton>("pending-close", &pending));
    });
    return items;
}
} // namespace

QString reviewFigure(const QWidget& review, const QString& group, const QString& label) {
    QWidget* box = shownNamed("review-group-" + group, &review);
    if (!box) return "(no group)";
    const QList<QLabel*> labels = box->findChildren<QLabel*>();
    for (qsizetype i = 0; i + 1 < labels.size(); ++i)
        if (labels[i]->text() == label && labels[i + 1]->objectName() == "review-amount") return labels[i + 1]->text();
    return "(no line)";
}

QStringList paperItems(const QWidget& list) {
    static const QRegularExpression formName("^K[A-Z]{2}[0-9]{3}$");
    QStringList items;
    QString form;
    QStringList texts;
    for (QLabel* label : list.findChildren<QLabel*>())
        if (label->isVisible()) texts << label->text();
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (formName.match(texts[i]).hasMatch()) {
            form = texts[i];
        } else if (i + 1 < texts.size() && !form.isEmpty()) {
            items << form + "|" + texts[i] + "|" + texts[i + 1];
            ++i;
        }
    }
    return items;
}

QString paperItem(const QStringList& items, const char* form, const char* label) {
    const QString start = QString::fromUtf8(form) + "|" + QString::fromUtf8(label) + "|";
    for (const QString& item : items)
        if (item.startsWith(start)) return item.mid(start.size()).remove(QRegularExpression("[^0-9-]"));
    return "(none)";
}

// The text poppler reads back from page index of the PDF, without spaces.
QString pdfToText(const QString& path, int index) {
    QProcess tool;
    const QString page = QString::number(index + 1);
    tool.start("pdftotext", {"-enc", "UTF-8", "-f", page, "-l", page, path, "-"});
    EXPECT_TRUE(tool.waitForFinished(120000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    return QString::fromUtf8(tool.readAllStandardOutput()).remove(QRegularExpression("\\s"));
}

// Each text is read back from that page as drawn, as the same characters.
void expectPdfPageText(const QString& path, int index, const std::vector<const char*>& texts) {
    const QString text = pdfToText(path, index);
    for (const char* expected : texts)
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected)))
            << expected << " not read back from page " << index + 1 << ": " << text.toStdString();
}

// No ideograph reads back as its radical look-alike (⽉ for 月).
void expectNoRadicalsInPdf(const QString& path, int pages) {
    static const QRegularExpression radical(QString::fromUtf8("[\\x{2E80}-\\x{2FDF}]"));
    for (int index = 0; index < pages; ++index) {
        const QString text = pdfToText(path, index);
        const QRegularExpressionMatch found = radical.match(text);
        EXPECT_FALSE(found.hasMatch()) << "page " << index + 1 << " reads back " << found.captured().toStdString()
                                       << ": " << text.toStdString();
    }
}

void expectFormPagesText(const QString& path, const QStringList& formPages, const std::vector<PageTexts>& drawn) {
    for (const auto& [title, texts] : drawn) {
        // The viewer lists each page as "N. title".
        qsizetype index = -1;
        for (qsizetype i = 0; i < formPages.size(); ++i)
            if (formPages[i].endsWith(". " + QString::fromUtf8(title))) index = i;
        ASSERT_GE(index, 0) << title << " not among " << formPages.join(", ").toStdString();
        expectPdfPageText(path, static_cast<int>(index), texts);
    }
    expectNoRadicalsInPdf(path, static_cast<int>(formPages.size()));
}

void declareTheFamilyAndDeductions(QWidget& page) {
    addRow(page, "family",
           {{"name", "ソル マリア"}, {"birth", "1988-07-03"}, {"relation", "Cônjuge", true}, {"income", "0"}}, 0,
           "¥ 0");
    addRow(page, "family",
           {{"name", "ソル ケンジ"}, {"birth", "2009-05-10"}, {"relation", "Filho ou filha", true}, {"income", "0"}}, 1,
           "¥ 0");
    addRow(page, "social", {{"kind", "Seguro nacional de saúde", true}, {"paid", "280000"}, {"issuer", "磐田市"}}, 0,
           "¥ 280.000");
    addRow(page, "social", {{"kind", "Pensão nacional", true}, {"paid", "210120"}, {"issuer", "日本年金機構"}}, 1,
           "¥ 210.120");
    addRow(page, "life",
           {{"paid", "80000"}, {"issuer", "Seguradora Hikari"}, {"kind", "Vida — geral", true},
            {"contract_regime", "Contrato novo", true}},
           0, "¥ 80.000");
    addRow(page, "medical",
           {{"patient", "ソル ケンジ"}, {"provider", "磐田市立総合病院"}, {"paid", "180000"}, {"compensated", "0"}}, 0,
           "¥ 180.000");
    snap("17-deductions");
}

void setUpTheBlueReturn(QWidget& page) {
    auto* regime = await<QPushButton>("declaration-regime", &page);
    ASSERT_NE(regime, nullptr) << describe(&page);
    inWindow([&] { click(regime); }, [&](QWidget& settings) {
        EXPECT_EQ(settings.windowTitle(), QString::fromUtf8("Regime fiscal — Shiroiro / Aoiro"));
        EXPECT_TRUE(choose(await<QComboBox>("blue-regime", &settings), QString::fromUtf8("青色65万")));
        for (const char* flag : {"blue-aoiro-approval_confirmed", "blue-aoiro-double_entry", "blue-aoiro-on_time",
                                 "blue-aoiro-balance_attached"})
            tick(settings, flag);
        EXPECT_TRUE(choose(await<QComboBox>("blue-electronic_route", &settings),
                           QString::fromUtf8("Escrituração eletrônica conforme a lei")));
        tick(settings, "blue-aoiro-electronic_requirement_confirmed");
        EXPECT_TRUE(choose(await<QComboBox>("blue-provision-mode", &settings), "Sem provisão nova"));
        type(lineIn(settings, "blue-provision-prior_reversal"), "0");
        // The balance sheet. The bank account opened the year with 500,000,
        // the owner's capital. At the year's end: the van in stock 150,000,
        // the computer 240,000 - 45,000 = 195,000 (the books fill it), the
        // instalments of the truck repair still owed 840,000, and the bank
        // what makes assets equal capital plus the year's result before the
        // blue deduction: 500,000 + 3,737,000 - 150,000 - 195,000 - 840,000 =
        // 3,052,000. Every other line is an explicit zero.
        click(await<QToolButton>("blue-balance-toggle", &settings));
        const auto balance = [&](const char* phase, const char* side, const char* line) {
            return QString("blue-balance.%1.%2-%3").arg(phase, side, line);
        };
        struct Line {
            const char* phase;
            const char* side; // "assets", "liabilities" or "" for the capital
            const char* key;
            const char* amount;
        };
        const Line lines[] = {{"opening", "assets", "other_deposit", "500000"},
                              {"opening", "", "capital", "500000"},
                              {"closing", "assets", "other_deposit", "3052000"},
                              {"closing", "assets", "accounts_receivable", "840000"},
                              {"closing", "assets", "inventory", "150000"},
                              {"closing", "", "capital", "500000"}};
        for (const Line& line : lines) {
            const QString name = *line.side ? balance(line.phase, line.side, line.key)
                                            : QString("blue-balance.%1-%2").arg(line.phase, line.key);
            type(lineIn(settings, name), line.amount);
        }
        // What is left blank is a zero, typed as the dialog asks.
        for (QLineEdit* field : settings.findChildren<QLineEdit*>())
            if (field->isVisible() && field->objectName().startsWith("blue-balance.") && field->text().isEmpty())
                type(field, "0");
        EXPECT_EQ(shownText(await<QLabel>("blue-balance-result", &settings)),
                  QString("Resultado antes da dedução Aoiro: ¥") + kBeforeBlue);
        tick(settings, "blue-aoiro-balance_reviewed");
        snap("18-blue-return-balance");
        click(await<QPushButton>("blue-save", &settings));
    });
    // The regime card's texts are labels inside it.
    EXPECT_TRUE(awaitText(QString::fromUtf8("Dedução escolhida: ¥650.000"), await<QPushButton>("declaration-regime", &page)))
        << describe(&page);
    snap("19-declaration-blue");
}

void settleTheWagesAndTheRent(QWidget& page) {
    // What is left: the employee's rows, and the rent the books hold
    // (240,000) without its detail.
    EXPECT_TRUE(waitFor([&] { return showsAttention(page, 2); })) << describe(&page);
    const QStringList before = pendingShown(page);
    ASSERT_EQ(before.size(), 2) << before.join("\n").toStdString();
    EXPECT_TRUE(before[0].startsWith(QString::fromUtf8("Funcionários / Arubaito / Pāto (給料賃金) / ")) &&
                before[0].endsWith(QString::fromUtf8("Total no Histórico: ¥ 360.000")))
        << before[0].toStdString();
    EXPECT_EQ(before[1], QString::fromUtf8("Aluguéis pagos não conferem / Total no Histórico: ¥ 240.000 | "
                                           "Parte profissional informada: ¥ 0"));

    // The wages tile: the employee paid 2 x 180,000 in January and
    // February, no bonus, 3,770 withheld each month; nobody of the family.
    openInformation(page);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    inWindow([&] { click(await<QPushButton>("employee-wages", &page)); }, [&](QWidget& wages) {
        EXPECT_TRUE(awaitText(QString::fromUtf8("Total no livro: ¥ 360.000 | Total informado por funcionário: ¥ 0"), &wages))
            << describe(&wages);
        click(await<QPushButton>("wage-add", &wages));
        const RowValue employee[] = {{"wage-name-0", "阿部　博"},     {"wage-age-0", "34"},    {"wage-months-0", "2"},
                                     {"wage-salary-0", "360000"}, {"wage-bonus-0", "0"}, {"wage-withholding-0", "7540"}};
        for (const RowValue& value : employee) type(lineIn(wages, value.key), QString::fromUtf8(value.text));
        EXPECT_TRUE(awaitText(QString::fromUtf8("Total informado por funcionário: ¥ 360.000"), &wages));
        tick(wages, "wage-not-family");
        snap("19-wages");
        click(await<QPushButton>("wage-save", &wages));
    });
    EXPECT_TRUE(waitFor([&] {
        QWidget* tile = inInformation(page, "employee-wages");
        return tile && showsText(QString::fromUtf8("1 funcionário(s)"), tile) && showsAttention(page, 1);
    })) << describe(&page);

    // The rent detail through its editor: the landlord, the workshop wholly
    // for the business, and January's payment; the books' rent still
    // differs by February's.
    openSection(page, "detail-rent");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const auto payRent = [&](QAbstractButton* opener, std::initializer_list<RowValue> values) {
        inWindow([&] { click(opener); }, [&](QWidget& editor) {
            EXPECT_EQ(editor.windowTitle(), "Informar e conferir");
            for (const RowValue& value : values) type(lineIn(editor, value.key), QString::fromUtf8(value.text));
            tick(editor, "fiscal-row-confirm");
            click(await<QPushButton>("fiscal-row-conclude", &editor));
        });
    };
    payRent(await<QPushButton>("add-rent", &page), {{"payee", "佐藤不動産"},
                                                    {"address", "静岡県磐田市中泉1-1"},
                                                    {"property", "磐田市国府台57-7 工場"},
                                                    {"business_percent", "100"},
                                                    {"date", "2026-01-31"},
                                                    {"payment_amount", "120000"}});
    const auto rentShown = [&](const QString& amount) {
        return waitFor([&] {
            auto* row = qobject_cast<QPushButton*>(inInformation(page, "rent-row-0-open"));
            return row && shownText(row) == QString::fromUtf8("佐藤不動産\n") + amount;
        });
    };
    EXPECT_TRUE(rentShown(QString::fromUtf8("¥ 120.000"))) << describe(&page);
    EXPECT_TRUE(showsAttention(page, 1)) << describe(&page);
    const QStringList half = pendingShown(page);
    ASSERT_EQ(half.size(), 1) << half.join("\n").toStdString();
    EXPECT_EQ(half[0], QString::fromUtf8("Aluguéis pagos não conferem / Total no Histórico: ¥ 240.000 | "
                                         "Parte profissional informada: ¥ 120.000"));

    // February's payment added to the same detail: the return is ready.
    openSection(page, "detail-rent");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    payRent(await<QPushButton>("rent-row-0-open", &page), {{"date", "2026-02-28"}, {"payment_amount", "120000"}});
    EXPECT_TRUE(rentShown(QString::fromUtf8("¥ 240.000"))) << describe(&page);
    EXPECT_TRUE(waitFor([&] { return showsAttention(page, 0); })) << describe(&page);
    // Its automatic checks all pass.
    for (const char* check : {"check-books", "check-assets", "check-taxpayer", "check-deductions"}) {
        QLabel* line = nullptr;
        waitFor([&] { return (line = qobject_cast<QLabel*>(inInformation(page, check))) != nullptr; }, 10000);
        EXPECT_TRUE(line && shownText(line).startsWith(QString::fromUtf8("✔ "))) << check << "\n" << describe(&page);
    }
    snap("19-ready");
}

QStringList reviewSavePdfAndConfirm(QWidget& page, const QString& pdfPath) {
    QStringList formPages;
    auto* preview = await<QPushButton>("declaration-preview", &page);
    if (!preview) {
        ADD_FAILURE() << describe(&page);
        return formPages;
    }
    inWindow([&] { click(preview); }, [&](QWidget& review) {
        EXPECT_EQ(review.windowTitle(), QString::fromUtf8("Conferir declaração"));
        // Nothing left pending: the forms are the return's, not a draft's.
        EXPECT_EQ(shownNamed("draft-preview-notice", &review), nullptr);
        EXPECT_EQ(shownNamed("review-pending-warning", &review), nullptr);
        EXPECT_EQ(reviewFigure(review, "tax", "Rendimento total"), QString::fromUtf8(kTotalIncome)) << describe(&review);
        EXPECT_EQ(reviewFigure(review, "deductions", "Total das deduções"), QString::fromUtf8(kTotalDeductions));
        EXPECT_EQ(reviewFigure(review, "tax", "Rendimento tributável"), QString::fromUtf8(kTaxable));
        EXPECT_EQ(reviewFigure(review, "tax", "Imposto a pagar"), QString::fromUtf8(kPayable));
        // The blue statement's own lines: the employee on the wages line,
        // the special deduction between the income before and after it.
        const std::pair<const char*, const char*> blueLines[] = {
            {"Salários e remunerações", "¥ 360.000"},
            {"Rendimento antes da dedução especial do Aoiro", "¥ 3.737.000"},
            {"Dedução especial do Aoiro", "¥ 650.000"},
            {"Rendimento da atividade", kTotalIncome},
        };
        for (const auto& [label, amount] : blueLines)
            EXPECT_EQ(reviewFigure(review, "business-costs", QString::fromUtf8(label)), QString::fromUtf8(amount))
                << label << "\n" << describe(&review);
        // 給料賃金の内訳: the employee's row, as the statement's second page has it.
        EXPECT_EQ(reviewFigure(review, "wage-rows", QString::fromUtf8("阿部　博")), QString::fromUtf8("¥ 360.000"))
            << describe(&review);
        snap("20-review");

        // The paper's items as the field list names them.
        inWindow([&] { click(await<QPushButton>("review-fields", &review)); }, [&](QWidget& list) {
            const QStringList items = paperItems(list);
            const std::tuple<const char*, const char*, const char*> official[] = {
                {"KOA210", "給料賃金", "360000"},
                {"KOA210", "地代家賃", "240000"},
                {"KOA210", "雑費", "0"},
                {"KOA210", "青色申告特別控除額", "650000"},
                {"KOA210", "所得金額", "3087000"},
                {"KOA020", "営業等（所得）", "3087000"},
                {"KOA020", "合計（所得）", "3087000"},
            };
            for (const auto& [form, label, digits] : official)
                EXPECT_EQ(paperItem(items, form, label), QString::fromUtf8(digits))
                    << form << " " << label << "\n" << items.join('\n').toStdString();
            snap("20-review-paper-items");
            click(awaitButton("Fechar", &list));
        });

        // The form pages, paged through in their viewer.
        inWindow([&] { click(await<QPushButton>("review-forms", &review)); }, [&](QWidget& viewer) {
            auto* list = await<QComboBox>("graphic-page-list", &viewer);
            ASSERT_NE(list, nullptr) << describe(&viewer);
            for (int i = 0; i < list->count(); ++i) formPages << list->itemText(i);
            snap("21-form-first-sheet");
            if (list->count() > 1) {
                click(await<QToolButton>("graphic-next", &viewer));
                EXPECT_TRUE(waitFor([&] { return list->currentIndex() == 1; }));
                snap("22-form-second-sheet");
            }
            click(await<QPushButton>("graphic-close", &viewer));
        });
        EXPECT_GE(formPages.size(), 2) << "the first and second sheets at least";

        // The PDF, named in Qt's file window.
        inWindow([&] { click(await<QPushButton>("review-save-pdf", &review)); },
                 [&](QWidget& chooser) { chooseFile(chooser, pdfPath); });
        EXPECT_TRUE(waitFor([&] { return shownText(shown<QLabel>("review-status", &review)) == "PDF salvo."; }))
            << describe(&review);
        snap("23-review-pdf-saved");
        // The local confirmation: the review's own button.
        click(await<QPushButton>("review-confirm", &review));
    });
    return formPages;
}

void expectTheLocalConfirmation(QWidget& page, const QString& shot) {
    // The preparation's record is on the page once the backend has
    // confirmed the return and the draft holds its operation.
    auto* history = qobject_cast<QPushButton*>(inInformation(page, "declaration-history"));
    EXPECT_TRUE(waitFor([&] {
        history = qobject_cast<QPushButton*>(inInformation(page, "declaration-history"));
        return history && history->isEnabled();
    })) << describe(&page);
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(shownText(history), QString::fromUtf8("Histórico da preparação\n"
                                                    "Conferência local registrada; não é comprovante de transmissão."));
    // The year's figures of the confirmed return, the review's own.
    const std::pair<const char*, const char*> metrics[] = {{"Deduções fiscais", kTotalDeductions},
                                                           {"Imposto estimado", kPayable},
                                                           {"Resultado anual da atividade", kTotalIncome},
                                                           {"Rendimento tributável", kTaxable}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(shownText(shown<QLabel>(QString("metric-label-%1").arg(i + 2), &page)), QString::fromUtf8(metrics[i].first));
        EXPECT_EQ(shownText(shown<QLabel>(QString("metric-amount-%1").arg(i + 2), &page)), QString::fromUtf8(metrics[i].second));
    }
    EXPECT_TRUE(showsAttention(page, 0));
    // The backend's state for the page's input and its operation.
    inWindow([&] { click(history); }, [&](QWidget& message) {
        EXPECT_EQ(message.windowTitle(), QString::fromUtf8("Histórico"));
        auto* text = await<QLabel>("declaration-message-text", &message);
        EXPECT_EQ(shownText(text), QString::fromUtf8("Estado local: dados confirmados neste aparelho\nNenhum comprovante oficial disponível."))
            << describe(&message);
        snap(shot);
        click(await<QPushButton>("declaration-message-close", &message));
    });
}

void expectTheConfirmationRecord(const QString& stateFolder, QString& operationId) {
    QFile file(QDir(stateFolder).filePath("RezivoZerazozu-etax/confirmations.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QJsonObject book = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonArray confirmed = book.value("confirmed").toArray();
    ASSERT_EQ(confirmed.size(), 1) << "one input confirmed";
    int confirmedOperations = 0;
    for (const QJsonValue& operation : book.value("operations").toArray()) {
        const QJsonObject each = operation.toObject();
        if (!each.value("confirmed").toBool()) continue;
        ++confirmedOperations;
        EXPECT_EQ(each.value("input"), confirmed[0]) << "an operation confirmed for another input";
        operationId = each.value("id").toString();
        EXPECT_TRUE(operationId.startsWith("op-"));
    }
    EXPECT_EQ(confirmedOperations, 1);
}

void expectTheSavedPdf(const QString& path, const QStringList& formPages) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    EXPECT_TRUE(file.read(5) == "%PDF-") << "not a PDF";
    file.close();
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(path), QPdfDocument::Error::None);
    // One PDF page for each form page of the viewer.
    EXPECT_EQ(pdf.pageCount(), formPages.size()) << formPages.join(", ").toStdString();
    // The first sheet carries the income and the tax the review shows, in
    // the forms' own way of writing amounts (3,087,000).
    const QString first = pageText(pdf, 0);
    for (const char* figure : {kTotalIncome, kPayable}) {
        const QString digits = QString::fromUtf8(figure).remove(QString::fromUtf8("¥ ")).replace('.', ',');
        EXPECT_TRUE(first.contains(digits)) << digits.toStdString() << " not on the first sheet: " << first.toStdString();
    }
    // What a reader copies out of the pages: the blue statement's lines
    // with their names, the employee on the second sheet.
    const std::vector<PageTexts> drawn = {
        {"青色申告決算書（一般用）1", {"給料賃金", "360,000", "地代家賃", "240,000", "青色申告特別控除額", "650,000", "3,087,000"}},
        {"青色申告決算書（一般用）2", {"阿部博", "360,000", "7,540"}},
    };
    expectFormPagesText(path, formPages, drawn);
}

void expectTheDeclaredFamily(QWidget& page) {
    openSection(page, "deduction-family");
    for (const auto& [row, name] : {std::pair{"family-row-0-open", "ソル マリア"}, std::pair{"family-row-1-open", "ソル ケンジ"}}) {
        auto* shownRow = await<QPushButton>(row, &page);
        ASSERT_NE(shownRow, nullptr) << describe(&page);
        EXPECT_TRUE(shownText(shownRow).contains(QString::fromUtf8(name))) << shownText(shownRow).toStdString();
    }
}

} // namespace journey
