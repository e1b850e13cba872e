/*
 * Walks the program through one household's tax year as a user would: a new classification and two
 * book entries, then the declaration page filled section by section, and last the review, the
 * paper items and the saved PDF, compared with figures worked out by hand. The order matters,
 * because the rental step looks for the repair booked earlier and the review expects what all the
 * steps before it entered. The program's own state carries the data from step to step, so names
 * and amounts typed in one function stand again as literals in later ones. A fatal assertion
 * leaves just the function or lambda it stands in, which is why the callers test HasFatalFailure
 * between steps.
 */
#include "journey_household.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QRegularExpression>
#include <QTableView>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTest>

#include "journey_driver.h"
#include "journey_return.h"

namespace journey {

namespace {

// What a list offers, for a failure's message.
std::string offered(const QComboBox* list) {
    // The list is tested in the loop's condition, so a null one gives an empty text and the
    // failure message can still be built.
    std::string items;
    for (int i = 0; list && i < list->count(); ++i) items += "\n  " + list->itemText(i).toStdString();
    return items;
}

// A null list ends this helper but not its caller. A missing row is a nonfatal failure that prints
// what the list did offer, one item to a line.
void chooseListed(QComboBox* list, const char* text) {
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(choose(list, QString::fromUtf8(text))) << text << " among:" << offered(list);
}

// The texts are UTF-8 literals, decoded where they are used. The category is not an input: it is
// compared with what the form shows once the activity has been chosen.
struct HouseholdEntry {
    bool income;
    const char* description;
    const char* activity; // the classification, as its list shows it
    const char* category; // the 区分 it fixes
    const char* amount;
    QDate day;
};

} // namespace

// No classification of the list the program starts with is a rent: one of
// the household's own from the categories' page, whose window proposes 賃貸料.
void registerTheRentClassification() {
    auto* menu = await<QToolButton>("home-menu");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(chooseFromMenu(menu, QString::fromUtf8("カテゴリー")));
    // Waited for before anything is clicked on the page: its appearance is the sign that the menu
    // item has led there.
    auto* add = await<QPushButton>("catalog-add");
    ASSERT_NE(add, nullptr) << describe(nullptr);
    click(await<QPushButton>("catalog-income"));
    // The result of inWindow is not looked at here. If the window never opened, the wait below
    // finds no row of that name and reports it.
    inWindow([&] { click(add); }, [&](QWidget& dialog) {
        type(lineIn(dialog, "catalog-new-portuguese"), QString::fromUtf8("家賃収入"));
        chooseListed(await<QComboBox>("catalog-new-category", &dialog), "賃貸料");
        snap("ja-h-new-classification");
        click(await<QPushButton>("catalog-new-save", &dialog));
    });
    // Saved once the catalogue lists it.
    EXPECT_TRUE(waitFor([] {
        // Looked up afresh at each poll, so no pointer is kept while the page may be redrawn. A
        // list without a model counts as not ready yet.
        auto* list = shown<QListView>("catalog-list");
        if (!list || !list->model()) return false;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            if (list->model()->index(row, 0).data().toString().contains(QString::fromUtf8("家賃収入"))) return true;
        return false;
    })) << describe(nullptr);
    // A click that lands while the saved classification's window is still
    // closing reaches nothing: pressed again until the entry form shows.
    EXPECT_TRUE(waitFor([] {
        // The form is tested before the button, so nothing more is clicked once it shows. The
        // condition acts as well as asks: it clicks, returns false, and leaves the next poll to
        // see the effect.
        if (shown<QWidget>("entry-form")) return true;
        auto* back = shown<QToolButton>("home-back");
        if (back && back->isEnabled() && !QApplication::activeModalWidget()) click(back);
        return false;
    })) << describe(nullptr);
    // The wait above fails without stopping. This assertion is the fatal one, and it makes
    // enterTheHouseholdsBooks return before it types into a form that is not there.
    ASSERT_NE(await<QWidget>("entry-form"), nullptr) << describe(nullptr);
}

void enterTheHouseholdsBooks() {
    // The rent entry below chooses 家賃収入 from the activity list, so the classification has to exist
    // before the loop starts.
    registerTheRentClassification();
    if (::testing::Test::HasFatalFailure()) return;
    // The flat's rent of the year, 12 x 80,000, and a repair of 130,000.
    const HouseholdEntry entries[] = {
        {true, "アパート家賃 2026年分", "家賃収入", "賃貸料", "960000", {2026, 12, 25}},
        {false, "アパート修繕", "修理", "修繕費", "130000", {2026, 6, 15}},
    };
    for (const HouseholdEntry& entry : entries) {
        // Names the entry in failures raised inside the helpers too, since both rounds of the loop
        // run the same lines.
        SCOPED_TRACE(entry.description);
        click(await<QPushButton>(entry.income ? "entry-type-income" : "entry-type-expense"));
        type(await<QLineEdit>("entry-description"), QString::fromUtf8(entry.description));
        if (entry.income) {
            chooseListed(await<QComboBox>("entry-activity"), entry.activity);
        } else {
            chooseListed(await<QComboBox>("entry-activity"), entry.activity);
        }
        // The category is read, not chosen. For the rent it must be 賃貸料, the value given when 家賃収入
        // was registered, so this also checks that registration.
        EXPECT_EQ(shownText(await<QComboBox>("entry-category")), QString::fromUtf8(entry.category))
            << "the classification fixes its 区分" << offered(shown<QComboBox>("entry-category"));
        type(await<QLineEdit>("entry-amount"), entry.amount);
        pickDay(await<QPushButton>("entry-date"), entry.day);
        snap(QString("ja-h-entry-%1").arg(entry.income ? "rent" : "repair"));
        click(await<QPushButton>("entry-save"));
        // The emptied description is taken as the sign that the save is done. Without the wait,
        // the next round could type into a form that still holds this entry.
        EXPECT_TRUE(waitFor([] {
            auto* field = shown<QLineEdit>("entry-description");
            return field && field->isEnabled() && field->text().isEmpty();
        })) << "the form was not cleared after saving\n" << describe(nullptr);
    }
}

namespace {

// Uses shown, not await: the window is already open, so a field that is missing fails at once
// instead of after the long limit. The key is the end of the object name, so "tel1" looks for
// "profile-tel1".
void answer(QWidget& window, const char* key, const char* text) {
    auto* field = shown<QLineEdit>(QString("profile-") + key, &window);
    ASSERT_NE(field, nullptr) << key << "\n" << describe(&window);
    type(field, QString::fromUtf8(text));
}

// Who files, white: no business, so the business's own questions stay as
// the questionnaire asks them (its period the whole year, no stock).
void answerTheQuestionnaire(QWidget& page) {
    inWindow([&] { click(await<QPushButton>("declarant-edit", &page)); }, [&](QWidget& questionnaire) {
        auto* white = await<QRadioButton>("regime-shiroiro", &questionnaire);
        // Leaves the lambda with the window still open; inWindow then rejects it, and
        // declareTheHousehold stops at its next check.
        ASSERT_NE(white, nullptr);
        if (!white->isChecked()) click(white);
        // Several answers are relied on later. The birth date makes the filer 68 at the end of
        // 2026, the age behind the pension deduction of 1,100,000, and the name and occupation are
        // looked for on the PDF's first sheet.
        const std::pair<const char*, const char*> answers[] = {
            {"name", "山田 花子"},           {"address", "東京都杉並区阿佐谷南1-2-3"}, {"name_kana", "ヤマダ ハナコ"},
            {"birth", "1958-06-20"},         {"occupation", "会社員"},                  {"postal_code", "1660004"},
            {"business_address", "東京都杉並区阿佐谷南1-2-3"}, {"jan1_address", "東京都杉並区阿佐谷南1-2-3"},
            {"activity_from", "2026-01-01"}, {"activity_to", "2026-12-31"},            {"filing_date", "2027-03-01"},
            {"tel1", "03"},                  {"tel2", "3312"},                          {"tel3", "4455"},
            {"office_name", "杉並"},         {"office_code", "01117"},
        };
        // A failed assertion in answer ends that one call, so the loop goes on and a single run
        // reports each missing field.
        for (const auto& [key, text] : answers) answer(questionnaire, key, text);
        for (const char* zero : {"opening_inventory", "closing_inventory", "household_consumption", "bad_debts", "prepayments"})
            answer(questionnaire, zero, "0");
        // The box is optional: where it is not shown, it is passed over without a failure. A click
        // toggles it, hence the test that it is not ticked yet.
        if (auto* scope = shown<QCheckBox>("scope", &questionnaire); scope && !scope->isChecked()) click(scope);
        snap("ja-h-11-questionnaire");
        click(await<QPushButton>("questionnaire-save", &questionnaire));
    });
    // The page's label is the sign that the answers were taken over. The comparison is exact, so
    // the space inside the name counts.
    EXPECT_TRUE(waitFor([&] {
        auto* name = shown<QLabel>("declarant-name", &page);
        return name && name->text() == QString::fromUtf8("山田 花子");
    })) << describe(&page);
}

// Opens the information card when it is folded, and the part of it named.
void openPart(QWidget& page, const QString& name) {
    // Clicks toggle both the card and the part, so each is clicked only when it is not open. That
    // makes the function harmless to repeat. An empty name stops after the card, for the sections
    // whose buttons need no part opened.
    auto* card = await<QToolButton>("information-toggle", &page);
    ASSERT_NE(card, nullptr) << describe(&page);
    if (!card->isChecked()) click(card);
    if (name.isEmpty()) return;
    auto* header = await<QAbstractButton>(name, &page);
    ASSERT_NE(header, nullptr) << describe(&page);
    if (header->isCheckable() && !header->isChecked()) click(header);
}

// The salary slip of the year: 5,000,000 paid, 98,000 withheld, 720,000
// of social insurance on it.
void enterTheSalarySlip(QWidget& page) {
    openPart(page, "deduction-salary");
    if (::testing::Test::HasFatalFailure()) return;
    inWindow([&] { click(await<QPushButton>("add-salary", &page)); }, [&](QWidget& editor) {
        // Two of these return in the review: the 720,000 as the social insurance deduction, and
        // the 98,000 within the tax withheld, 98,000 + 45,945 = 143,945.
        const std::pair<const char*, const char*> values[] = {
            {"payer", "株式会社みどり商事"}, {"address", "東京都新宿区西新宿2-8-1"}, {"gross", "5000000"},
            {"tax", "98000"},              {"social", "720000"},
        };
        for (const auto& [key, text] : values) type(lineIn(editor, key), QString::fromUtf8(text));
        // Ticked before the closing button is looked for, because await accepts that button only
        // once it is enabled.
        tick(editor, "fiscal-row-confirm");
        snap("ja-h-13-salary");
        click(await<QPushButton>("fiscal-row-conclude", &editor));
    });
}

// Two pensions: the national one, 1,200,000, and a company's, 600,000.
void enterThePensions(QWidget& page) {
    openPart(page, {});
    if (::testing::Test::HasFatalFailure()) return;
    inWindow([&] { click(await<QPushButton>("section-pensions", &page)); }, [&](QWidget& list) {
        const std::pair<const char*, const char*> pensions[] = {{"日本年金機構", "1200000"}, {"みどり企業年金基金", "600000"}};
        for (const auto& [payer, gross] : pensions) {
            // Returns after the record's window has closed, so the next round's click on the add
            // button reaches the list and not a window still in front of it.
            inWindow([&] { click(await<QPushButton>("extended-add", &list)); }, [&](QWidget& record) {
                type(lineIn(record, "payer"), QString::fromUtf8(payer));
                type(lineIn(record, "address"), QString::fromUtf8("東京都杉並区"));
                type(lineIn(record, "gross"), QString::fromUtf8(gross));
                type(lineIn(record, "tax"), "0");
                type(lineIn(record, "social"), "0");
                tick(record, "extended-record-confirmation");
                snap("ja-h-14-pension");
                click(await<QPushButton>("extended-record-save", &record));
            });
        }
        tick(list, "extended-confirmation");
        click(await<QPushButton>("extended-save", &list));
    });
    // The card is opened again at each poll, in case the page is redrawn with it folded after the
    // save. The expected text is the count and the sum of both pensions, 1,200,000 + 600,000 =
    // 1,800,000, and it is searched for inside this card alone.
    EXPECT_TRUE(waitFor([&] {
        openPart(page, {});
        auto* card = shown<QPushButton>("section-pensions", &page);
        return card && showsText(QString::fromUtf8("2件 · ¥ 1,800,000"), card);
    })) << describe(&page);
}

// The flat let all year at 80,000 a month, the book's rent and repair
// linked to it.
void enterTheRental(QWidget& page) {
    openPart(page, {});
    if (::testing::Test::HasFatalFailure()) return;
    inWindow([&] { click(await<QPushButton>("section-rental", &page)); }, [&](QWidget& rental) {
        inWindow([&] { click(await<QPushButton>("rental-properties-add", &rental)); }, [&](QWidget& property) {
            // 80,000 a month for 12 months is 960,000, the same sum as the rent entered in the
            // books. Change one and the other must follow, as must the expected figures.
            const std::pair<const char*, const char*> values[] = {
                {"address", "東京都中野区中央3-4-5"}, {"tenant_name", "佐藤 一郎"}, {"tenant_address", "東京都中野区中央3-4-5"},
                {"contract_from", "2025-04"}, {"contract_to", "2027-03"}, {"monthly1", "80000"}, {"months1", "12"},
                {"key_money", "0"}, {"premium", "0"}, {"renewal", "0"}, {"other_income", "0"}, {"deposit_balance", "0"},
            };
            for (const auto& [key, text] : values) type(lineIn(property, key), QString::fromUtf8(text));
            snap("ja-h-16-rental-property");
            click(await<QPushButton>("rental-property-save", &property));
        });
        // The repair of the book, ticked as the flat's.
        auto* table = await<QTableView>("rental-expense-list", &rental);
        ASSERT_NE(table, nullptr) << describe(&rental);
        // Stays invalid when no row matches, which the assertion after the loop catches. The loop
        // does not break, so of several matching rows the last would be taken.
        QModelIndex repair;
        for (int row = 0; row < table->model()->rowCount(); ++row)
            if (table->model()->index(row, 0).data().toString().contains(QString::fromUtf8("アパート修繕")))
                repair = table->model()->index(row, 0);
        ASSERT_TRUE(repair.isValid()) << describe(&rental);
        // Space toggles the tick, so a row that is already ticked must be left alone.
        if (repair.data(Qt::CheckStateRole).value<Qt::CheckState>() != Qt::Checked) {
            // The row is scrolled into view first, because visualRect gives its place in the
            // viewport and a click outside that would miss it. The click makes the row current,
            // and Space then acts on the current row.
            table->scrollTo(repair);
            clickAt(table->viewport(), table->visualRect(repair).center());
            QTest::keyClick(table, Qt::Key_Space);
        }
        // Read back from the model, so the test sees the state that was stored and not merely that
        // a key was sent.
        EXPECT_EQ(repair.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
        tick(rental, "rental-confirmation");
        snap("ja-h-17-rental");
        click(await<QPushButton>("rental-save", &rental));
    });
}

// Household goods flooded in a typhoon: worth 1,500,000 before, 300,000
// after, 200,000 paid by the insurance.
void enterTheCasualty(QWidget& page) {
    openPart(page, {});
    if (::testing::Test::HasFatalFailure()) return;
    inWindow([&] { click(await<QPushButton>("section-personal_casualties", &page)); }, [&](QWidget& list) {
        inWindow([&] { click(await<QPushButton>("casualties-add", &list)); }, [&](QWidget& record) {
            const std::pair<const char*, const char*> values[] = {
                {"date", "2026-09-14"}, {"asset_description", "台風で浸水した家具・家電"}, {"value_before", "1500000"},
                {"recoverable_value", "300000"}, {"related_expenses", "0"}, {"insurance", "200000"},
            };
            for (const auto& [key, text] : values) type(lineIn(record, key), QString::fromUtf8(text));
            tick(record, "casualty-confirmation");
            snap("ja-h-18-casualty");
            click(await<QPushButton>("casualty-save", &record));
        });
        // Saving the record closes the inner window only. The list has a save button of its own,
        // clicked once the record is gone.
        click(await<QPushButton>("casualties-save", &list));
    });
}

// Shares sold in a withholding account: 1,500,000 for what cost 1,200,000,
// 45,945 withheld.
void enterTheShares(QWidget& page) {
    openPart(page, {});
    if (::testing::Test::HasFatalFailure()) return;
    inWindow([&] { click(await<QPushButton>("section-investments", &page)); }, [&](QWidget& shares) {
        inWindow([&] { click(await<QPushButton>("investment-add-accounts", &shares)); }, [&](QWidget& account) {
            // The keys are whole object names here, prefix included. The withholding fits the
            // gain: 1,500,000 - 1,200,000 = 300,000, and 15 % with 2.1 % on top of it is 15.315 %,
            // or 45,945.
            const std::pair<const char*, const char*> values[] = {
                {"investment-broker", "みどり証券"}, {"investment-address", "東京都中央区日本橋1-1"},
                {"investment-proceeds", "1500000"}, {"investment-cost", "1200000"}, {"investment-national_withholding", "45945"},
            };
            for (const auto& [key, text] : values) type(lineIn(account, key), QString::fromUtf8(text));
            tick(account, "investment-certificate_confirmed");
            snap("ja-h-19-shares");
            click(await<QPushButton>("investment-row-save", &account));
        });
        tick(shares, "investment-confirmed");
        click(await<QPushButton>("investment-save", &shares));
    });
}

} // namespace

// Each step is followed by a check, so that a later one does not work on a half-filled page.
// HasFatalFailure looks at the whole test, so a fatal failure from before this call also ends the
// walk after the questionnaire.
void declareTheHousehold(QWidget& page) {
    snap("ja-h-10-page");
    answerTheQuestionnaire(page);
    if (::testing::Test::HasFatalFailure()) return;
    snap("ja-h-12-declarant");
    enterTheSalarySlip(page);
    if (::testing::Test::HasFatalFailure()) return;
    enterThePensions(page);
    if (::testing::Test::HasFatalFailure()) return;
    snap("ja-h-15-pensions");
    enterTheRental(page);
    if (::testing::Test::HasFatalFailure()) return;
    enterTheCasualty(page);
    if (::testing::Test::HasFatalFailure()) return;
    enterTheShares(page);
    if (::testing::Test::HasFatalFailure()) return;
    // Nothing is left to ask: no attention card once the page is drawn.
    const bool ready = waitFor([&] {
        // Both signs are needed: a preview that can be clicked and no attention title on the page.
        // The limit is 30 seconds instead of the usual 90, and running out of it is not yet a
        // failure but leads to the report below.
        auto* preview = shown<QPushButton>("declaration-preview", &page);
        return preview && preview->isEnabled() && shown<QLabel>("attention-title", &page) == nullptr;
    }, 30000);
    snap("ja-h-20-entered");
    if (!ready) {
        QStringList items;
        // Opened only to say what is missing: the texts of the pending items go into the failure
        // message, and nothing is answered here.
        inWindow([&] { click(await<QPushButton>("pending-action", &page)); }, [&](QWidget& pending) {
            // The items are numbered from 0 without a known end, so the first number that is not
            // shown ends the loop.
            for (int i = 0;; ++i) {
                QWidget* item = shownNamed(QString("pending-item-%1").arg(i), &pending);
                if (!item) break;
                QStringList texts;
                for (QLabel* label : item->findChildren<QLabel*>()) texts << shownText(label);
                items << texts.join(" / ");
            }
            snap("ja-h-20-pending");
            click(await<QPushButton>("pending-close", &pending));
        });
        // Nonfatal, so a caller that tests only for fatal failures can still go on to the review
        // and show which figures are off.
        ADD_FAILURE() << "still pending:\n" << items.join('\n').toStdString();
    }
}

namespace {

// The figures of the return, worked out by hand.
//
// Salary 5,000,000, less its deduction of 20 % + 440,000 = 1,440,000, is
// 3,560,000; with a pension's income beside it the adjustment takes
// 100,000 + 100,000 - 100,000 = 100,000 more: 3,460,000. Pensions
// 1,800,000 for a filer of 68 less 1,100,000: 700,000. The flat: rent
// 960,000 less the repair 130,000: 830,000. Total of the aggregated
// incomes 4,990,000; the shares' gain 1,500,000 - 1,200,000 = 300,000 is
// taxed apart. The casualty: 1,500,000 - 300,000 - 200,000 = 1,000,000 of
// loss, less 10 % of all income (5,290,000): 471,000. Social insurance
// 720,000 and the basic deduction of 2026 for 5,290,000 of income,
// 670,000: deductions 1,861,000, taxable 3,129,000. Tax 3,129,000 x 10 %
// - 97,500 = 215,400 and 300,000 x 15 % = 45,000: 260,400, with 2.1 %
// (5,468) 265,868; less the 98,000 and 45,945 withheld 121,923: 121,900.
struct Line {
    // Serves two tables. For the review, group is a section of the window and amount has the yen
    // sign and commas; for the paper items, group is a form's code and amount is bare digits. Both
    // are compared as text, so the format must match exactly.
    const char* group;
    const char* label;
    const char* amount;
};
// The lines depend on each other. The deductions are 471,000 + 720,000 + 670,000 = 1,861,000, and
// 4,990,000 - 1,861,000 leaves the taxable 3,129,000. One changed input therefore moves several
// lines here, in the paper items and in the PDF's texts.
const Line kReviewLines[] = {
    {"salary", "支払金額合計", "¥ 5,000,000"},
    {"salary", "給与所得控除", "¥ 1,440,000"},
    {"salary", "所得金額調整控除", "¥ 100,000"},
    {"salary", "給与所得金額", "¥ 3,460,000"},
    {"other-incomes", "公的年金等の収入金額", "¥ 1,800,000"},
    {"other-incomes", "公的年金等の雑所得", "¥ 700,000"},
    {"other-incomes", "不動産収入", "¥ 960,000"},
    {"other-incomes", "不動産の必要経費", "¥ 130,000"},
    {"other-incomes", "不動産所得", "¥ 830,000"},
    {"other-incomes", "上場株式等の譲渡所得等", "¥ 300,000"},
    {"deductions", "基礎控除", "¥ 670,000"},
    {"deductions", "社会保険料控除", "¥ 720,000"},
    {"deductions", "雑損控除", "¥ 471,000"},
    {"deductions", "所得控除合計", "¥ 1,861,000"},
    {"tax", "課税所得", "¥ 3,129,000"},
    {"tax", "源泉徴収税額", "¥ 143,945"},
    {"tax", "納付見込額", "¥ 121,900"},
};

// The first sheet's items as the paper holds them, by their names.
const Line kPaperItems[] = {
    {"KOA020", "給与（収入）", "5000000"},         {"KOA020", "公的年金等（収入）", "1800000"},
    {"KOA020", "不動産（収入）", "960000"},        {"KOA020", "給与（所得）", "3460000"},
    {"KOA020", "公的年金等（所得）", "700000"},    {"KOA020", "不動産（所得）", "830000"},
    {"KOA020", "合計（所得）", "4990000"},         {"KOA020", "雑損控除", "471000"},
    {"KOA020", "社会保険料控除", "720000"},        {"KOA020", "基礎控除", "670000"},
    {"KOA020", "課税される所得金額", "3129000"},   {"KOA020", "納める税金", "121900"},
};


} // namespace

// Returns the page names in the order of the viewer's list, for expectTheHouseholdsPdf. Since it
// returns a value, ASSERT macros can stand only inside its lambdas. If the viewer's list is not
// found, the result is empty.
QStringList reviewTheHouseholdsReturn(QWidget& page, const QString& pdfPath) {
    QStringList formPages;
    // Sending is not offered here, and the page says so beside the button.
    openPart(page, {});
    // The button must be present yet disabled; a missing one fails as well.
    auto* send = shown<QPushButton>("etax-send", &page);
    EXPECT_TRUE(send && !send->isEnabled()) << describe(&page);
    EXPECT_NE(shown<QLabel>("etax-send-unavailable", &page), nullptr);
    inWindow([&] { click(await<QPushButton>("declaration-preview", &page)); }, [&](QWidget& review) {
        EXPECT_EQ(review.windowTitle(), QString::fromUtf8("申告内容の確認"));
        // A complete return must not be shown as a draft, so finding this notice fails the test.
        EXPECT_EQ(shownNamed("draft-preview-notice", &review), nullptr);
        // EXPECT and not ASSERT, so that one run lists all the wrong figures.
        for (const Line& line : kReviewLines)
            EXPECT_EQ(reviewFigure(review, line.group, QString::fromUtf8(line.label)), QString::fromUtf8(line.amount))
                << line.group << " " << line.label;
        snap("ja-h-21-review");
        // Adds the window's whole content once, after the loop, instead of with each wrong figure.
        // HasFailure also counts nonfatal failures from earlier in the test.
        if (::testing::Test::HasFailure()) ADD_FAILURE() << describe(&review);
        inWindow([&] { click(await<QPushButton>("review-fields", &review)); }, [&](QWidget& list) {
            // Read once while the list is open; the expected items are then looked up in this
            // copy.
            const QStringList items = paperItems(list);
            for (const Line& item : kPaperItems)
                EXPECT_EQ(paperItem(items, item.group, item.label), QString::fromUtf8(item.amount))
                    << item.group << " " << item.label << "\n" << items.join('\n').toStdString();
            snap("ja-h-22-paper-items");
            click(awaitButton(QString::fromUtf8("閉じる"), &list));
        });
        inWindow([&] { click(await<QPushButton>("review-forms", &review)); }, [&](QWidget& viewer) {
            auto* list = await<QComboBox>("graphic-page-list", &viewer);
            ASSERT_NE(list, nullptr) << describe(&viewer);
            // Copied out while the viewer is open, because the names are needed after its window
            // has closed.
            for (int i = 0; i < list->count(); ++i) formPages << list->itemText(i);
            snap("ja-h-23-first-sheet");
            click(await<QPushButton>("graphic-close", &viewer));
        });
        inWindow([&] { click(await<QPushButton>("review-save-pdf", &review)); },
                 [&](QWidget& chooser) { chooseFile(chooser, pdfPath); });
        // The status line is waited for before the review is closed, so that the PDF has been
        // reported as saved before the caller goes on to read it.
        EXPECT_TRUE(waitFor([&] { return shownText(shown<QLabel>("review-status", &review)) == QString::fromUtf8("PDFを保存しました。"); }))
            << describe(&review);
        click(await<QPushButton>("review-close", &review));
    });
    return formPages;
}

void expectTheHouseholdsPdf(const QString& pdfPath, const QStringList& formPages) {
    // The first sheet with every income on its line (the rent among them),
    // the deductions and the tax; the shares' gain on the third sheet.
    const std::vector<PageTexts> drawn = {
        {"第一表", {"山田花子", "会社員", "給与（収入）", "5,000,000", "公的年金等（収入）", "1,800,000", "不動産（収入）",
                   "960,000", "3,460,000", "700,000", "不動産（所得）", "830,000", "4,990,000", "雑損控除", "471,000",
                   "3,129,000", "121,900"}},
        {"第三表・分離課税", {"300,000"}},
    };
    // formPages should come from the review that saved this same PDF, because the sheets are
    // looked for by the names the viewer listed. The amounts here have commas but no yen sign,
    // unlike both tables above.
    expectFormPagesText(pdfPath, formPages, drawn);
}

} // namespace journey
