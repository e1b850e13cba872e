#include "journey_return.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPushButton>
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
constexpr const char* kBeforeBlue = "3737000";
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

// Opens the information card when it is folded, and the section of kind.
void openSection(QWidget& page, const QString& section) {
    auto* card = await<QToolButton>("information-toggle", &page);
    ASSERT_NE(card, nullptr) << describe(&page);
    if (!card->isChecked()) click(card);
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

// The amount a review shows beside label in its group.
QString reviewFigure(const QWidget& review, const QString& group, const QString& label) {
    QWidget* box = shownNamed("review-group-" + group, &review);
    if (!box) return {};
    const QList<QLabel*> labels = box->findChildren<QLabel*>();
    for (qsizetype i = 0; i + 1 < labels.size(); ++i)
        if (labels[i]->text() == label && labels[i + 1]->objectName() == "review-amount") return labels[i + 1]->text();
    return {};
}

// The digits and letters a page of a PDF carries, without the spaces a
// reader puts between placed texts.
QString pageText(QPdfDocument& pdf, int page) {
    QString text = pdf.getAllText(page).text();
    text.remove(' ').remove('\n').remove('\r');
    return text;
}

} // namespace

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
    EXPECT_TRUE(awaitText(QString::fromUtf8("Dedução escolhida: ¥650000"), await<QPushButton>("declaration-regime", &page)))
        << describe(&page);
    snap("19-declaration-blue");
}

QStringList reviewAndSavePdf(QWidget& page, const QString& pdfPath) {
    QStringList formPages;
    auto* preview = await<QPushButton>("declaration-preview", &page);
    if (!preview) {
        ADD_FAILURE() << describe(&page);
        return formPages;
    }
    inWindow([&] { click(preview); }, [&](QWidget& review) {
        EXPECT_EQ(review.windowTitle(), QString::fromUtf8("Conferir declaração"));
        EXPECT_EQ(reviewFigure(review, "tax", "Rendimento total"), QString::fromUtf8(kTotalIncome)) << describe(&review);
        EXPECT_EQ(reviewFigure(review, "deductions", "Total das deduções"), QString::fromUtf8(kTotalDeductions));
        EXPECT_EQ(reviewFigure(review, "tax", "Rendimento tributável"), QString::fromUtf8(kTaxable));
        EXPECT_EQ(reviewFigure(review, "tax", "Imposto a pagar"), QString::fromUtf8(kPayable));
        snap("20-review");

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
        click(await<QPushButton>("review-close", &review));
    });
    return formPages;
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
