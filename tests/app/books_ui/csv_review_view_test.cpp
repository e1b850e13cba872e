/*
 * Drives the CSV review view through its real widgets: the tests click, type and choose in
 * controls found by object name, then read the import state or count the view's signals. State and
 * view are tied both ways. Input in a control shows up in the state at once, while a test that
 * changes the state directly calls refresh() before it looks at the widgets. review() has to run
 * first in a test, because it supplies the accounts and the row from which the view proposes an
 * action.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include "app/books/csv_import_state.h"
#include "app/store/finance.h"
#include "app/books/ui/csv_review_view.h"
#include "app/i18n/app_language.h"
#include "app/shell/ui/date_picker.h"
#include "core/civil_time.h"
#include "core/crypto.h"
#include "support/calendar_answers.h"
#include "support/dialogs.h"
#include "support/money_records.h"
#include "support/qt_app.h"

namespace {

using app::AccountKind;
using app::CsvImportState;
using app::CsvReviewView;
using app::MoneyAccount;
using app::StatementRow;
using core::DateTime;

// Repeats one character 32 times, so 'a' gives "conta-", 32 times "a", then ".json". A test can
// name an account by one character and still compare whole ids.
std::string accountIdCsvReviewView(char digit) { return "conta-" + std::string(32, digit) + ".json"; }

MoneyAccount account(char digit, AccountKind kind, bool archived = false, bool shared = false) {
    MoneyAccount a =
        app::accountOf(accountIdCsvReviewView(digit), std::string("Conta ") + digit, kind, 0, DateTime::local(2025, 1, 1));
    a.archived = archived;
    a.shared = shared;
    return a;
}

// Date and description are fixed, so amount, method and type are what make one row differ from
// another.
StatementRow line(std::int64_t amount, std::string method = "", std::string type = "") {
    StatementRow row;
    row.line = 1;
    row.amount = amount;
    row.date = DateTime::local(2026, 3, 10);
    row.description = "Mercado";
    row.method = std::move(method);
    row.type = std::move(type);
    return row;
}

// Falls on the same day as line(), so an entry with an equal amount becomes a candidate for the
// row. The date is converted to UTC here, while the row keeps local time.
app::Entry cashEntry(char digit, std::int64_t amount) {
    app::Entry e;
    e.id = "lancamento-" + std::string(32, digit) + ".json";
    e.description = std::string("Compra ") + digit;
    e.amount = amount;
    e.date = DateTime::local(2026, 3, 10).toUtc();
    return e;
}

class CsvReviewViewTest : public ::testing::Test {
protected:
    // The expected texts are Portuguese. The view member is constructed before SetUp runs;
    // review() refreshes it after the language has been chosen.
    void SetUp() override { app::AppLanguage::select("pt"); }

    // The order matters: accounts and rows go in first, the rows are then indexed and the known
    // ones passed over, and refresh() comes last so that the view is built from the finished
    // state.
    void review(std::vector<StatementRow> rows, std::vector<app::Entry> entries = {}) {
        // Account 'a' is the statement's own, 'b' and 'c' are open to choose, and 'd' is archived.
        // A list of other accounts must therefore hold b and c, and a list of cards just c.
        state.finance = app::FinanceBook({account('a', AccountKind::bank, false, true), account('b', AccountKind::digital),
                                          account('c', AccountKind::credit), account('d', AccountKind::cash, true)},
                                         {}, std::move(entries));
        state.accountId = accountIdCsvReviewView('a');
        state.fileHash = core::wifiFingerprint("file");
        state.rows = std::move(rows);
        state.indexRows();
        state.advanceKnown();
        view.refresh();
        view.resize(700, 1200);
        view.show();
    }
    // Chooses by item data, so translated labels do not matter. Qt does not emit activated when
    // code sets the index, so it is emitted by hand. A choice can remove controls from the view;
    // look them up again afterwards.
    void pick(const char* name, const QString& value) {
        QComboBox* box = child<QComboBox>(view, name);
        const int index = box->findData(value);
        ASSERT_GE(index, 0) << value.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    QStringList entries(const char* name) {
        QStringList values;
        QComboBox* box = child<QComboBox>(view, name);
        for (int i = 0; box && i < box->count(); ++i) values << box->itemData(i).toString();
        return values;
    }

    // Members are constructed in this order and destroyed in reverse: the application exists
    // before the widget, and the state outlives the view built on it.
    QApplication& qt = qtApp();
    CsvImportState state;
    CsvReviewView view{state};
};

TEST_F(CsvReviewViewTest, PointsPurchaseChecksThePartPaidBeforeConfirming) {
    // The method text splits the 1200 into 1000 from the balance and 200 in points, which is why
    // the part paid starts at 1000.
    review({line(1200, "PayPay Balance (1,000yen), PayPay Point (200yen)")});
    QSignalSpy confirms(&view, &CsvReviewView::confirmRequested);
    QSignalSpy edits(&view, &CsvReviewView::edited);
    ASSERT_EQ(state.action, "new");
    QLineEdit* paid = child<QLineEdit>(view, "csv-review-wallet-paid");
    EXPECT_EQ(paid->text(), "1000");

    paid->setFocus();
    paid->selectAll();
    QTest::keyClicks(paid, "13a00");
    EXPECT_EQ(state.walletPaid, "1300") << "only digits reach the state";
    EXPECT_GT(edits.count(), 0);
    // 1300 is more than the row's 1200, so the click shows the error and sends no signal. Later
    // 1200, equal to the whole amount, is accepted.
    QTest::mouseClick(child<QPushButton>(view, "csv-review-confirm"), Qt::LeftButton);
    EXPECT_EQ(confirms.count(), 0);
    EXPECT_FALSE(child<QLabel>(view, "csv-review-wallet-error")->isHidden());

    paid->selectAll();
    QTest::keyClicks(paid, "1200");
    pick("csv-review-points", "discount");
    EXPECT_EQ(state.pointsTreatment, "discount");
    QTest::mouseClick(child<QPushButton>(view, "csv-review-confirm"), Qt::LeftButton);
    EXPECT_EQ(confirms.count(), 1);

    // The field belongs to new entries only: a finished line has no part paid to check.
    pick("csv-review-action", "ignore");
    // No event loop turn lies between the choice and this search, so the old field must already be
    // out of the view's object tree.
    EXPECT_EQ(view.findChild<QLineEdit*>("csv-review-wallet-paid"), nullptr);
    EXPECT_EQ(child<QPushButton>(view, "csv-review-confirm")->text(), "Concluir item e avançar");
}

TEST_F(CsvReviewViewTest, ChoicesFollowTheActionAndWriteTheState) {
    review({line(800)}, {cashEntry('1', 800), cashEntry('2', 800)});
    ASSERT_EQ(state.action, "match");
    EXPECT_FALSE(state.matchId) << "two candidates: none preselected";
    QList<QRadioButton*> radios = view.findChildren<QRadioButton*>("csv-review-candidate");
    ASSERT_EQ(radios.size(), 2);
    // Clicks near the left edge, on the round mark. A radio button reacts within its own hit area,
    // which can be narrower than the widget, so a click in the centre could miss.
    QTest::mouseClick(radios[1], Qt::LeftButton, {}, QPoint(8, radios[1]->height() / 2));
    EXPECT_EQ(state.matchId, "lancamento-" + std::string(32, '2') + ".json");
    radios = view.findChildren<QRadioButton*>("csv-review-candidate");
    ASSERT_EQ(radios.size(), 2);
    EXPECT_TRUE(radios[1]->isChecked());

    pick("csv-review-action", "transfer");
    EXPECT_EQ(state.action, "transfer");
    EXPECT_EQ(state.matchId, "lancamento-" + std::string(32, '2') + ".json") << "the action changes nothing else";
    EXPECT_TRUE(view.findChildren<QRadioButton*>("csv-review-candidate").isEmpty());
    // Other accounts: not the statement's own, not archived; cards included.
    EXPECT_EQ(entries("csv-review-other-account"),
              (QStringList{QString::fromStdString(accountIdCsvReviewView('b')), QString::fromStdString(accountIdCsvReviewView('c'))}));
    pick("csv-review-other-account", QString::fromStdString(accountIdCsvReviewView('c')));
    EXPECT_EQ(state.otherAccount, accountIdCsvReviewView('c'));
    EXPECT_NE(view.findChild<QPushButton*>("csv-review-create-account"), nullptr);
    EXPECT_EQ(view.findChild<QComboBox*>("csv-review-category"), nullptr);

    pick("csv-review-action", "new");
    ASSERT_NE(view.findChild<QComboBox*>("csv-review-category"), nullptr);
    pick("csv-review-purpose", "personal");
    EXPECT_EQ(state.purpose, app::Usage::personal);
    EXPECT_EQ(view.findChild<QComboBox*>("csv-review-category"), nullptr) << "personal lines have no tax category";

    // The controls already shown must be disabled by this call itself; the test does not refresh
    // in between.
    view.setBusy(true);
    EXPECT_FALSE(child<QComboBox>(view, "csv-review-action")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(view, "csv-review-confirm")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(view, "csv-review-pause")->isEnabled());
}

TEST_F(CsvReviewViewTest, CreditPurchaseTakesItsDueDateFromThePicker) {
    CalendarAsked asked;
    // The method names credit and 'c' is the one credit account, so it is expected to be
    // preselected for payment.
    review({line(990, "PayPay Credit")});
    EXPECT_EQ(state.paymentAccountId, accountIdCsvReviewView('c'));
    EXPECT_EQ(entries("csv-review-card"), QStringList{QString::fromStdString(accountIdCsvReviewView('c'))});
    QSignalSpy accounts(&view, &CsvReviewView::createAccountRequested);
    QTest::mouseClick(child<QPushButton>(view, "csv-review-create-account"), Qt::LeftButton);
    EXPECT_EQ(accounts.count(), 1);

    // The answer is prepared before the click that opens the calendar. With no due date set yet,
    // the calendar starts on the purchase day, 10 March 2026, which is also the earliest day
    // offered.
    pickOnNextCalendar(QDate(2026, 4, 27), &asked);
    QTest::mouseClick(child<QPushButton>(view, "csv-review-due"), Qt::LeftButton);
    EXPECT_EQ(asked, (CalendarAsked{QDate(2026, 3, 10), QDate(2100, 12, 31), QDate(2026, 3, 10)}));
    ASSERT_TRUE(state.paymentDueDate);
    EXPECT_EQ(*state.paymentDueDate, DateTime::local(2026, 4, 27));
    EXPECT_EQ(child<QPushButton>(view, "csv-review-due")->text(), "Vencimento: 27/04/2026");

    pickOnNextCalendar(QDate(2026, 4, 27), &asked);
    QTest::mouseClick(child<QPushButton>(view, "csv-review-due"), Qt::LeftButton);
    EXPECT_EQ(asked.start, QDate(2026, 4, 27)) << "the picker opens on the date already set";
}

TEST_F(CsvReviewViewTest, CardsSitSideBySideOnlyWhenWideAndTextNotEnlarged) {
    review({line(500, "", "Top-Up")});
    // Cards whose tops share one y position count as side by side. geometry() is relative to the
    // parent, so the comparison needs both cards in the same parent.
    auto direction = [&] {
        QWidget* file = child<QWidget>(view, "csv-review-amount")->parentWidget();
        QWidget* books = child<QWidget>(view, "csv-review-action")->parentWidget();
        return file->geometry().top() == books->geometry().top() ? "side" : "stacked";
    };
    struct Case {
        int width;
        double scale;
        const char* expected;
    };
    // Width and text scale both count: 900 still fits two cards at 1.3 but not at 1.6, and 849 is
    // too narrow even at 1.0.
    for (const Case& c : std::vector<Case>{{900, 1.0, "side"}, {900, 1.3, "side"}, {900, 1.6, "stacked"},
                                            {849, 1.0, "stacked"}}) {
        SCOPED_TRACE(std::to_string(c.width) + " at " + std::to_string(c.scale));
        state.textScale = c.scale;
        view.refresh();
        view.resize(c.width, 1400);
        // Lets the layout run before positions are read; otherwise the geometry of the previous
        // case could be compared.
        QApplication::processEvents();
        EXPECT_STREQ(direction(), c.expected);
    }
    EXPECT_NE(child<QLabel>(view, "csv-review-item")->text().indexOf("Item 1 de 1"), -1);
}

TEST_F(CsvReviewViewTest, SummaryCountsAndOpensAnotherFile) {
    review({line(500)});
    // With a single row, index 1 is past the last one, and the view shows the summary instead of
    // an item.
    state.index = 1;
    // The four counters have different values, so two of them swapped in the text would be
    // noticed.
    state.confirmed = 4;
    state.linked = 2;
    state.withoutEntry = 1;
    state.already = 3;
    state.table = app::CsvTable{{"a", "b"}, {}};
    state.sourceStored = true;
    // Set to busy on purpose: the button for another file must be enabled on the summary even
    // then.
    view.setBusy(true);
    view.refresh();
    EXPECT_EQ(child<QLabel>(view, "csv-review-counters")->text(),
              "4 registros salvos · 2 vínculos com registros existentes · 1 itens sem lançamento · 3 itens já "
              "processados, sem repetição.");
    QPushButton* another = child<QPushButton>(view, "csv-review-open-another");
    EXPECT_TRUE(another->isEnabled());
    QSignalSpy opened(&view, &CsvReviewView::openAnotherFileRequested);
    QTest::mouseClick(another, Qt::LeftButton);
    EXPECT_EQ(opened.count(), 1);
    // The click does more than send the signal: it also drops the rows, the table and the stored
    // mark, so the next file does not start with this one's data.
    EXPECT_FALSE(state.rows);
    EXPECT_FALSE(state.table);
    EXPECT_FALSE(state.sourceStored);
}

} // namespace
