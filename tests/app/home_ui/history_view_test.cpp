/*
 * Drives the home's history list with mouse and keys and checks its rows, filters, dialogs and the
 * books behind them. Entries are written through a copy of the home's ledger, refreshAccounting
 * makes the home read them, and the list follows the session's selected year. The buttons of a row
 * are areas inside the list and not widgets, so a click needs rows that are laid out and a
 * rectangle asked from the view. A dialog's answer is prepared with onNextDialog before the click
 * that opens it. Changes are awaited in the books, because the store answers from a worker.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>

#include "app/books/classifications.h"
#include "app/shell/ui/app_dialog.h"
#include "app/assets/ui/asset_editor.h"
#include "app/i18n/app_language.h"
#include "app/home/ui/history_model.h"
#include "app/home/ui/history_view.h"
#include "app/vehicles/vehicle_account.h"
#include "app/vehicles/vehicle_ledger.h"
#include "app/vehicles/vehicle_book_fixture.h"
#include "entry_test_support.h"
#include "support/hostile_input.h"
#include "support/qt_app.h"

namespace {

// Always dated in March, so the year and day alone set the order; without an explicit day it is
// the 10th. A key of nullopt makes an unclassified entry.
app::Entry entry(const std::string& description, bool income, std::int64_t amount,
                 std::optional<std::string> key, int year = 2026, int day = 10) {
    app::Entry e;
    e.description = description;
    e.isIncome = income;
    e.amount = amount;
    e.category = std::move(key);
    e.date = core::DateTime::local(year, 3, day);
    return e;
}

// Every test starts from four entries: three in 2026 (an expense, a sale and an expense without a
// key) and one in 2025. Tests that add records wait for a count from there, for example 5 after
// one more. The view is a separate one made on the home's context; it is declared after the home
// and so destroyed before it.
class HistoryViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::AppLanguage::select("pt");
        ASSERT_TRUE(waitOpened(home));
        app::Ledger ledger = *home.ledger();
        light = ledger.addEntry(entry("Conta de luz", false, 800, "水道光熱費", 2026, 12)).id;
        sale = ledger.addEntry(entry("Venda na feira", true, 5000, "売上（収入）金額", 2026, 11)).id;
        loose = ledger.addEntry(entry("Compra sem classe", false, 300, std::nullopt)).id;
        old = ledger.addEntry(entry("Ano passado", false, 100, "雑費", 2025)).id;
        home.refreshAccounting();
        ASSERT_TRUE(waitEntries(home, 4));
        // Fixed by hand, so that the tests do not depend on the year the session starts with.
        HomeSelectionYear(2026);
        view.resize(700, 900);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    void HomeSelectionYear(int year) {
        app::HomeSelection selection = home.selection();
        selection.selectedYear = year;
        home.session().setSelection(selection);
    }
    std::vector<std::string> listed() const {
        std::vector<std::string> ids;
        for (int row = 0; row < view.model()->rowCount(); ++row) ids.push_back(view.model()->entryAt(row)->id);
        return ids;
    }
    // The list lays its rows out in batches on the event loop: once they are
    // all done the last row has its place.
    void settleRows() {
        drainEvents();
        QListView* list = view.list();
        // With no rows last is -1 and the wait ends at once.
        const int last = view.model()->rowCount() - 1;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return last < 0 || !list->visualRect(view.model()->index(last, 0)).isEmpty(); }, 10000));
    }
    // The rectangle is in the viewport's coordinates, so the click goes to the viewport and not to
    // the list. The key is the button's name followed by the entry id. A failed ASSERT leaves only
    // this helper, and the calling test goes on.
    void clickControl(const QString& key) {
        settleRows();
        const QRect rect = view.controlRect(key);
        ASSERT_FALSE(rect.isEmpty()) << key.toStdString();
        QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // Picks the item of a closed combo box with the keyboard, as a person would.
    void pick(const char* name, const QString& text) {
        auto* box = view.findChild<QComboBox*>(name);
        ASSERT_NE(box, nullptr);
        const int target = box->findText(text);
        ASSERT_GE(target, 0) << text.toStdString();
        box->setFocus();
        // Home puts the box on item 0, then one Down per place reaches the target: item 2 takes
        // two. Each step counts as a choice, so the items in between are applied on the way.
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < target; ++i) QTest::keyClick(box, Qt::Key_Down);
    }

    QApplication& qt = qtApp();
    EntryDataRoot root;
    app::AccountingHome home;
    app::HistoryView view{home.context()};
    std::string light, sale, loose, old;
};

TEST_F(HistoryViewTest, ListsTheYearAndFilters) {
    // Newest first: 12, 11 and 10 March 2026. The entry of 2025 is left out by the year.
    EXPECT_EQ(listed(), (std::vector<std::string>{light, sale, loose}));
    pick("history-year", "Todos os anos");
    EXPECT_TRUE(home.selection().allYears);
    EXPECT_EQ(listed().size(), 4u);
    pick("history-year", "2025");
    EXPECT_EQ(home.session().year(), 2025) << "the history's year is the dashboard's year";
    EXPECT_EQ(listed(), (std::vector<std::string>{old}));

    pick("history-year", "2026");
    pick("history-category-filter", "Sem classificação fiscal");
    EXPECT_EQ(listed(), (std::vector<std::string>{loose}));
    auto* total = view.findChild<QLabel*>("history-expense-total");
    EXPECT_TRUE(total->isVisible());
    // Only the unclassified 300 passes the filter, so the total leaves out the 800 of the
    // classified expense.
    EXPECT_EQ(total->text(), "Despesas neste filtro: ¥ 300");
    EXPECT_FALSE(view.controlRect(QString::fromStdString("entry-complete-" + loose)).isEmpty());

    // Typing in the directory's search moves the shared selection but not the list.
    QSignalSpy resets(view.model(), &QAbstractItemModel::modelReset);
    app::HomeSelection selection = home.selection();
    selection.directorySearch = "sato";
    home.session().setSelection(selection);
    EXPECT_EQ(resets.count(), 0);
}

// Personal entries kept from older data are listed apart, read-only, each
// with its date and amount, and only once the list is opened.
TEST_F(HistoryViewTest, PersonalEntriesAreListedApartWithTheirDateAndAmount) {
    auto* toggle = view.findChild<QToolButton*>("history-personal");
    auto* list = view.findChild<QListView*>("history-personal-list");
    ASSERT_NE(toggle, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(toggle->isVisible()) << "no personal entries yet";
    app::Ledger ledger = *home.ledger();
    for (const auto& [description, amount, day] :
         {std::tuple{"Mercado", 1'200, 5}, std::tuple{"Farmácia", 3'450, 20}}) {
        // Dated 2024 while 2026 is selected: the personal list does not follow the year.
        app::Entry personal = entry(description, false, amount, std::nullopt, 2024, day);
        personal.usage = app::Usage::personal;
        ledger.addEntry(personal);
    }
    home.refreshAccounting();
    ASSERT_TRUE(waitEntries(home, 6));
    drainEvents();
    EXPECT_TRUE(toggle->isVisible());
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(listed().size(), 3u) << "the business's own list keeps its entries only";
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(list->isVisible());
    QStringList shown;
    for (int row = 0; row < list->model()->rowCount(); ++row) shown << list->model()->index(row, 0).data().toString();
    // Sorted because the test fixes the texts and not their order. 3450 shows as ¥ 3.450, with the
    // point Portuguese uses for thousands.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (QStringList{QString::fromUtf8("Farmácia · 2024-03-20 · ¥ 3.450"),
                                  QString::fromUtf8("Mercado · 2024-03-05 · ¥ 1.200")}));
    EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
}

// Rows fit the list's width from the first showing on, also once the
// vertical scroll bar takes its room: no amount or "Excluir" under it.
TEST_F(HistoryViewTest, RowsFitTheWidthWhenTheScrollBarAppears) {
    // Three rows do not fit in 260 pixels, which forces the vertical bar to appear.
    view.resize(700, 260);
    settleRows();
    QListView* list = view.list();
    ASSERT_TRUE(list->verticalScrollBar()->isVisible()) << "the case needs more rows than room";
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    for (int row = 0; row < view.model()->rowCount(); ++row) {
        EXPECT_LE(list->visualRect(view.model()->index(row, 0)).right(), list->viewport()->width()) << row;
    }
}

// From 600 wide a row trails its amount with "Editar" and "Excluir"; a
// narrower row puts them in a row of their own under its lines. Either way
// every control stays inside its row and inside the window.
TEST_F(HistoryViewTest, RowLayoutFollowsTheWidth) {
    struct Case { int width; bool wide; };
    for (const Case& c : {Case{430, false}, Case{1200, true}}) {
        SCOPED_TRACE(c.width);
        view.resize(c.width, 900);
        settleRows();
        QListView* list = view.list();
        // Maps the viewport's right edge into the view, to catch a list that is itself wider than
        // the window.
        EXPECT_LE(list->viewport()->mapTo(&view, QPoint(list->viewport()->width(), 0)).x(), view.width());
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
        // A delegate of the test's own repeats the layout from the same rectangle, text and font,
        // so the expected geometry is computed and not written down.
        const app::HistoryDelegate delegate;
        for (int row = 0; row < view.model()->rowCount(); ++row) {
            const QRect rect = list->visualRect(view.model()->index(row, 0));
            const app::RowGeometry shape = delegate.geometry(rect, view.model()->rowText(row), list->font());
            EXPECT_EQ(shape.wide, c.wide);
            EXPECT_EQ(rect.height(), shape.height) << "the list's row height is the painted one";
            for (const QRect& control : {shape.amount, shape.edit, shape.remove, shape.complete, shape.asset}) {
                // An empty rectangle means the row does not offer that button, as with the
                // completion of a classified entry.
                if (control.isEmpty()) continue;
                EXPECT_TRUE(rect.contains(control)) << row;
                EXPECT_LE(control.right(), list->viewport()->width()) << row;
            }
            EXPECT_FALSE(shape.edit.intersects(shape.remove));
            if (c.wide) {
                // A top above the other's bottom means the two share a line; in the narrow case
                // the comparison turns round.
                EXPECT_LT(shape.edit.top(), shape.amount.bottom()) << "actions trail on the title line";
                EXPECT_GT(shape.edit.left(), shape.amount.right());
            } else {
                EXPECT_GT(shape.edit.top(), shape.amount.bottom()) << "actions wrap under the lines";
                // A null QRect has bottom -1, so a button the row lacks does not raise the
                // maximum.
                EXPECT_GT(shape.edit.top(), std::max(shape.complete.bottom(), shape.asset.bottom()));
            }
        }
    }
}

TEST_F(HistoryViewTest, CompletesAClassification) {
    // Set before the click: the dialog is modal, and nothing after clickControl could answer it
    // while it is open.
    onNextDialog([](QDialog& dialog) {
        auto* key = dialog.findChild<QComboBox*>("complete-category");
        auto* save = dialog.findChild<QPushButton*>("complete-save");
        ASSERT_TRUE(key && save);
        EXPECT_FALSE(save->isEnabled());
        key->setFocus();
        QTest::keyClick(key, Qt::Key_Down);
        EXPECT_TRUE(save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
    });
    clickControl(QString::fromStdString("entry-complete-" + loose));
    ASSERT_TRUE(QTest::qWaitFor([&] { return home.lastNotice() == "Lançamento atualizado."; }, 10000));
    // The notice can come before the books are read again, so the stored category has a wait of
    // its own.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (const app::Entry& e : home.books().entries) {
            if (e.id == loose) return e.category.has_value();
        }
        return false;
    }, 10000));
    EXPECT_TRUE(view.controlRect(QString::fromStdString("entry-complete-" + loose)).isEmpty());
}

// The history's questions over entries whose texts are hostile (a very
// long description, emoji, ideographic blanks only) and whose amount is the
// most a record holds, met from the keyboard: nothing throws out of a
// handler and Escape deletes and changes nothing.
TEST_F(HistoryViewTest, ItsQuestionsOverHostileEntriesCloseOnEscapeChangingNothing) {
    app::Ledger ledger = *home.ledger();
    std::vector<std::string> ids;
    for (const QString& text : {QString(10000, QChar('x')), QStringLiteral("😀🚗"), QStringLiteral("\u3000\u3000")}) {
        ids.push_back(ledger.addEntry(entry(text.toStdString(), false, 999'999'999'999, std::nullopt)).id);
    }
    home.refreshAccounting();
    ASSERT_TRUE(waitEntries(home, 7));
    HostileLog log;
    for (const std::string& id : ids) {
        for (const char* control : {"entry-delete-", "entry-complete-"}) {
            // Each pass is expected to open the same question once for each value of
            // hostileValues(), and the count below relies on it: 3 entries times 2 questions times
            // the number of values. Since nothing may be deleted or completed, the buttons are
            // still there for the next pass.
            hostilePass(control, [&] { clickControl(QString::fromStdString(control + id)); }, log, {true, true, {}});
            finishWorkers();
        }
    }
    EXPECT_EQ(log.dialogs, static_cast<int>(ids.size() * 2 * hostileValues().size())) << "every question was met";
    EXPECT_EQ(home.books().entries.size(), 7u);
    for (const app::Entry& e : home.books().entries) {
        // The four entries of the fixture are skipped, as some of them have a category.
        if (std::find(ids.begin(), ids.end(), e.id) == ids.end()) continue;
        EXPECT_FALSE(e.category.has_value()) << "Escape completes nothing";
    }
    EXPECT_EQ(log.failedEvents, 0);
}

// An income entry of a rental classification is completed with the key
// the classification fixes: the list shows 賃貸料 chosen and saves it.
TEST_F(HistoryViewTest, CompletesARentalIncomeWithItsOwnKey) {
    app::Ledger ledger = *home.ledger();
    const app::Activity rental = ledger.addActivity("Aluguel do apartamento", "アパート家賃", true, "", "賃貸料");
    app::Entry income = entry("Aluguel de março", true, 80000, std::nullopt);
    // Linked to the activity but without a key, so the row offers completion while the activity
    // already fixes the answer.
    income.activityId = rental.id;
    const std::string rent = ledger.addEntry(income).id;
    home.refreshAccounting();
    ASSERT_TRUE(waitEntries(home, 5));
    settleRows();
    QString shown;
    onNextDialog([&](QDialog& dialog) {
        auto* key = dialog.findChild<QComboBox*>("complete-category");
        auto* save = dialog.findChild<QPushButton*>("complete-save");
        ASSERT_TRUE(key && save);
        shown = key->currentText();
        // Enabled from the start, unlike for a plain entry, because the key is already chosen.
        EXPECT_TRUE(save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
    });
    clickControl(QString::fromStdString("entry-complete-" + rent));
    // shown is read right after the click, so the dialog must have run to its end inside
    // clickControl.
    EXPECT_EQ(shown.toStdString(), app::categoryLabel(true, "賃貸料"));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (const app::Entry& e : home.books().entries)
            if (e.id == rent) return e.category == std::optional<std::string>("賃貸料");
        return false;
    }, 10000));
}

TEST_F(HistoryViewTest, DeletesAfterConfirmation) {
    // First the cancel: the dialog closes and all four entries stay. The second run answers the
    // same question with its confirm button.
    onNextDialog([](QDialog& dialog) {
        QTest::mouseClick(dialog.findChild<QPushButton*>("dialog-cancel"), Qt::LeftButton);
    });
    clickControl(QString::fromStdString("entry-delete-" + light));
    finishWorkers();
    EXPECT_EQ(home.books().entries.size(), 4u);

    onNextDialog([](QDialog& dialog) {
        auto* confirm = dialog.findChild<QPushButton*>("dialog-confirm");
        EXPECT_TRUE(app::isFilledButton(confirm)) << "Excluir is the filled button";
        QTest::mouseClick(confirm, Qt::LeftButton);
    });
    clickControl(QString::fromStdString("entry-delete-" + light));
    ASSERT_TRUE(waitEntries(home, 3));
    EXPECT_EQ(home.lastNotice(), "Lançamento excluído.");
    EXPECT_EQ(listed(), (std::vector<std::string>{sale, loose}));
}

// A vehicle's operations are deleted by the vehicle book's own rules, with
// nothing set up beforehand but the home and its history.
TEST_F(HistoryViewTest, DeletesAVehicleOperationThroughTheVehicleBook) {
    using namespace vehicle_test;
    app::Ledger ledger = *home.ledger();
    // Works on the same ledger as the home, so what it saves reaches the home at the next refresh.
    app::VehicleLedger book(ledger);
    const app::Vehicle stock = vehicleOf('a', app::VehiclePurpose::resale);
    book.saveVehicle(stock);
    const app::Entry purchase = operationOf(stock, "purchase", 1'000'000, at(2026, 3, 1));
    const app::Entry cost = operationOf(stock, "cost", 5000, at(2026, 3, 2));
    book.saveVehicleOperations({purchase}, {}, {});
    book.saveVehicleOperations({cost}, {}, {});
    home.refreshAccounting();
    ASSERT_TRUE(waitEntries(home, 6));
    // onNextDialog answers one dialog, so this is called again before each click.
    const auto confirm = [] {
        onNextDialog([](QDialog& dialog) {
            QTest::mouseClick(dialog.findChild<QPushButton*>("dialog-confirm"), Qt::LeftButton);
        });
    };

    // The purchase goes last: the vehicle book refuses it while a cost is left.
    confirm();
    clickControl(QString::fromStdString("entry-delete-" + purchase.id));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return home.lastNotice() == "Exclua os gastos e a venda desta ficha antes de excluir a compra."; }, 5000))
        << home.lastNotice().toStdString();
    // The question was confirmed and the refusal came after it, so the count shows that nothing
    // was deleted: 4 entries and the 2 operations.
    EXPECT_EQ(home.books().entries.size(), 6u);

    confirm();
    clickControl(QString::fromStdString("entry-delete-" + cost.id));
    ASSERT_TRUE(waitEntries(home, 5));
    EXPECT_EQ(home.lastNotice(), "Lançamento excluído.");
    confirm();
    clickControl(QString::fromStdString("entry-delete-" + purchase.id));
    ASSERT_TRUE(waitEntries(home, 4));
    EXPECT_EQ(home.lastNotice(), "Lançamento excluído.");

    // The vehicle side agrees: nothing is in stock and the vehicle has no
    // operation left, so it can go too.
    EXPECT_EQ(app::vehicleInventory(ledger.readEntries(), at(2026, 12, 31)), 0);
    EXPECT_NO_THROW(book.deleteVehicle(stock.id));
    // Deleting a vehicle keeps its file and marks the record as deleted, so the check reads the
    // file.
    EXPECT_TRUE(app::Ledger::isDeleted(app::RecordFolder::readRecord(ledger.file(stock.id))));
}

TEST_F(HistoryViewTest, EditsAnEntry) {
    onNextDialog([](QDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QLabel*>("edit-gap"), nullptr) << "a classified entry needs no review";
        auto* amount = dialog.findChild<QLineEdit*>("edit-amount");
        amount->setFocus();
        // Replaces the old amount; without the selection the keys would be added to the text
        // already there.
        amount->selectAll();
        QTest::keyClicks(amount, "900");
        QTest::mouseClick(dialog.findChild<QPushButton*>("edit-save"), Qt::LeftButton);
    });
    clickControl(QString::fromStdString("entry-edit-" + light));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (const app::Entry& e : home.books().entries) {
            if (e.id == light) return e.amount == 900;
        }
        return false;
    }, 10000));
    EXPECT_EQ(home.lastNotice(), "Lançamento atualizado.");
}

TEST_F(HistoryViewTest, EditShowsTheGapAndTheStoresRefusal) {
    // Set inside the handler and checked after the dialog is gone, so a handler that stopped early
    // or never ran fails the test too.
    bool refused = false;
    onNextDialog([&](QDialog& dialog) {
        auto* gap = dialog.findChild<QLabel*>("edit-gap");
        ASSERT_NE(gap, nullptr) << "a commercial entry without a key is pointed out";
        EXPECT_EQ(gap->text().toStdString(), app::entryGapText(app::EntryGap::classification));
        // Another device deletes the entry while the dialog is open.
        app::Ledger ledger = *home.ledger();
        ledger.deleteEntry(loose);
        QTest::mouseClick(dialog.findChild<QPushButton*>("edit-save"), Qt::LeftButton);
        auto* error = dialog.findChild<QLabel*>("edit-error");
        // The store answers from its worker.
        EXPECT_TRUE(QTest::qWaitFor([&] { return error->isVisible(); }, 5000));
        refused = dialog.isVisible() && error->isVisible() && error->text() == "Lançamento excluído.";
        // The refusal leaves the dialog open with its message, so the test has to close it.
        QTest::mouseClick(dialog.findChild<QPushButton*>("edit-cancel"), Qt::LeftButton);
    });
    clickControl(QString::fromStdString("entry-edit-" + loose));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == nullptr; }, 10000));
    EXPECT_TRUE(refused);
    EXPECT_NE(home.lastNotice(), "Lançamento atualizado.");
}

TEST_F(HistoryViewTest, ReviewMarksPendingEntriesUntilNoneIsLeft) {
    EXPECT_FALSE(view.findChild<QWidget*>("history-review")->isVisible()) << "no review, no card";
    app::HistoryReview review;
    // Built by hand and not by startReview. The record names the entry, but pendingIds decides
    // what is left to do: further down it is emptied while the record still names the entry.
    review.record = app::ReviewRecord{core::Json::object(), {loose}, false, 2026};
    review.pendingIds = {loose};
    view.setReview(review);
    auto* card = view.findChild<QWidget*>("history-review");
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(view.findChild<QLabel*>("history-review-count")->text(), "Lançamentos pendentes: 1");
    EXPECT_EQ(listed(), (std::vector<std::string>{loose}));
    EXPECT_TRUE(view.model()->index(0).data(app::HistoryModel::PendingRole).toBool());

    // Ends the narrowing to pending entries: the three of 2026 are listed again.
    QTest::mouseClick(view.findChild<QPushButton*>("history-review-clear"), Qt::LeftButton);
    EXPECT_EQ(listed().size(), 3u);

    review.pendingIds.clear();
    view.setReview(review);
    auto* back = view.findChild<QPushButton*>("history-review-back");
    EXPECT_TRUE(back->isVisible());
    QSignalSpy spy(&view, &app::HistoryView::backToDeclaration);
    QTest::mouseClick(back, Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.front().front().toInt(), 2026);
}

} // namespace

// Rows are measured by their shape alone, once per shape: every row keeps
// the height its own texts give it, narrow and wide, with each optional line
// and button present or not.
TEST(HistoryRowHeights, EveryRowMeasuresAsItsOwnTextsWould) {
    qtApp();
    app::AppLanguage::select("pt");
    app::HomeBooks books;
    std::vector<app::Entry> entries;
    // Each bit of i switches one property, so 64 entries cover all combinations of the six. For
    // example 37 = 32 + 4 + 1 is an income without a key, not a cash movement, with an activity
    // and without an account or a percentage.
    for (int i = 0; i < 64; ++i) {
        const bool income = i & 1;
        app::Entry e = entry("Lançamento " + std::to_string(i), income, 100 + i,
                             i & 2 ? std::optional<std::string>(income ? "売上（収入）金額" : "雑費") : std::nullopt);
        e.id = "lancamento-" + std::to_string(100000 + i) + ".json";
        e.cashMovement = !(i & 4);
        if (i & 8) e.accountId = "conta-" + std::string(32, 'a') + ".json";
        if (i & 16) e.businessPercent = 50;
        if (i & 32) e.activityId = "atividade-local-x";
        // On top of the bits, entries 0, 11, 22, 33, 44 and 55 become personal.
        if (i % 11 == 0) e.usage = app::Usage::personal;
        entries.push_back(std::move(e));
    }
    books.entries = std::move(entries);
    app::HistoryReview review;
    review.record = app::ReviewRecord{core::Json::object(), {}, false, 2026};
    for (int i = 0; i < 64; i += 3) review.pendingIds.insert(books.entries[static_cast<std::size_t>(i)].id);
    // Keeps the entries that are not pending in the list, so all 64 rows are measured.
    review.onlyPending = false;
    // listed gives for each row the index of its entry; here row and index are the same.
    std::vector<std::size_t> listed(books.entries.size());
    for (std::size_t i = 0; i < listed.size(); ++i) listed[i] = i;
    app::HistoryModel model;
    model.show(books, {}, review, listed);
    // One delegate serves all rows at both widths, so a height kept from one shape and given to
    // another would show up in the comparison.
    app::HistoryDelegate delegate;
    QStyleOptionViewItem option;
    for (const int width : {360, 900}) {
        option.rect = QRect(0, 0, width, 0);
        for (int row = 0; row < model.rowCount(); ++row) {
            SCOPED_TRACE("width " + std::to_string(width) + ", row " + std::to_string(row));
            const int own = delegate.geometry(option.rect, model.rowText(row), option.font).height;
            EXPECT_EQ(delegate.sizeHint(option, model.index(row)), QSize(width, own));
        }
    }
}

namespace {

TEST_F(HistoryViewTest, AnExpenseOpensItsAssetEditor) {
    settleRows();
    // Expenses offer to register their asset; income rows offer nothing.
    EXPECT_EQ(view.model()->rowText(view.model()->rowOf(light)).asset, "Cadastrar como equipamento ou bem");
    EXPECT_TRUE(view.controlRect(QString::fromStdString("entry-asset-" + sale)).isEmpty());

    // A new asset filled in from the payment and linked to it.
    onNextDialog([this](QDialog& dialog) {
        auto* editor = dialog.findChild<app::AssetEditor*>();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->state().cost, "800");
        EXPECT_EQ(editor->state().links, std::vector<std::string>{light});
        // The payment is already in the books, so the editor must not be set to record it a second
        // time.
        EXPECT_FALSE(editor->state().recordPayment);
        dialog.reject();
    });
    clickControl(QString::fromStdString("entry-asset-" + light));

    // Once an asset lists the payment, the row opens that asset.
    const app::FixedAsset asset = app::FixedAsset::fromJson(core::Json{
        {"id", "bem-000000000000000000000000000000aa.json"}, {"name", "Lâmpadas"}, {"kind", "computer"},
        {"cost", 800}, {"purchaseDate", "2026-12-10"}, {"useDate", "2026-12-10"}, {"life", 4},
        {"method", "linear"}, {"confirmed", true}, {"purchaseEntryIds", {light}}});
    // The id of light in purchaseEntryIds is what ties the asset to the row and changes its button
    // from registering to viewing.
    app::Ledger(*home.ledger()).saveAsset(asset);
    home.refreshAccounting();
    ASSERT_TRUE(QTest::qWaitFor([&] { return home.books().assets.size() == 1; }, 10000));
    EXPECT_EQ(view.model()->rowText(view.model()->rowOf(light)).asset, "Bem vinculado · Ver cadastro");
    onNextDialog([&](QDialog& dialog) {
        auto* editor = dialog.findChild<app::AssetEditor*>();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->state().id, asset.id);
        dialog.reject();
    });
    clickControl(QString::fromStdString("entry-asset-" + light));
}

} // namespace

namespace {

// Every text of a dialog, to tell which row it was opened for.
QString dialogTexts(QDialog& dialog) {
    // The title comes first, then the labels, then the field texts, joined by line breaks, so a
    // search for two texts with a break between them finds neighbours only.
    QStringList texts{dialog.windowTitle()};
    for (const QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
    for (const QLineEdit* field : dialog.findChildren<QLineEdit*>()) texts << field->text();
    return texts.join('\n');
}

// The rows' buttons by keyboard alone, in their order on screen at both
// widths, each opening its dialog for the row it belongs to; the focused
// button is framed.
TEST_F(HistoryViewTest, KeysReachEveryButtonOfTheRightRow) {
    QListView* list = view.list();
    view.activateWindow();
    list->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }, 2000));
    ASSERT_EQ(listed(), (std::vector<std::string>{light, sale, loose}));
    const auto keys = [list](std::initializer_list<Qt::Key> keys) {
        for (Qt::Key key : keys) QTest::keyClick(list, key);
    };
    // Presses the keys and answers the texts of the dialog they open.
    const auto opened = [&](std::initializer_list<Qt::Key> pressed) {
        // Shared with the handler, because on a timeout this function returns while the handler
        // may still run later.
        auto seen = std::make_shared<QString>();
        onNextDialog([seen](QDialog& dialog) {
            *seen = dialogTexts(dialog);
            dialog.reject();
        });
        keys(pressed);
        // Waits for both the texts and the closing, since keys sent while a dialog is open would
        // not reach the list.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !seen->isEmpty() && !QApplication::activeModalWidget(); }, 5000));
        return *seen;
    };

    settleRows();
    // Wide rows begin at the edit button, so Right moves to delete and Return presses it.
    EXPECT_TRUE(opened({Qt::Key_Right, Qt::Key_Return}).contains("Excluir lançamento?\nConta de luz"));
    const QRect remove = view.controlRect(QString::fromStdString("entry-delete-" + light));
    EXPECT_EQ(view.focusWidget(), list) << "the dialog hands the focus back to the list";
    view.activateWindow(); // the dialog had it
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }, 2000));
    const QImage shot = list->viewport()->grab().toImage();
    // Two pixels left of the button at half its height: the frame is drawn outside the rectangle
    // the view reports.
    EXPECT_EQ(shot.pixelColor(remove.left() - 2, remove.center().y()), QColor(0x15, 0x5C, 0x80))
        << "the focused button is framed";
    EXPECT_TRUE(opened({Qt::Key_Down, Qt::Key_Delete}).contains("Venda na feira"));
    EXPECT_TRUE(opened({Qt::Key_Down, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space}).contains("Completar classificação\nCompra sem classe"))
        << "wide rows: edit, delete, then the lines' buttons";
    EXPECT_EQ(home.books().entries.size(), 4u);

    view.resize(430, 900);
    settleRows();
    // Leaves the row and comes back, which puts the focus on its first button again; without it
    // the button reached before the resize might stay current.
    keys({Qt::Key_Up, Qt::Key_Down});
    EXPECT_TRUE(opened({Qt::Key_Return}).contains("Completar classificação"))
        << "narrow rows: the lines' buttons come first";
    // Narrow order is complete, asset, edit, so two steps right pass the asset button of this
    // expense.
    EXPECT_TRUE(opened({Qt::Key_Right, Qt::Key_Right, Qt::Key_Space}).contains("Editar lançamento"));
    // The first 17 characters are the whole of Compra sem classe, so the tooltip must start with
    // the description of the current row.
    EXPECT_EQ(list->model()->data(list->currentIndex(), Qt::ToolTipRole).toString().left(17), "Compra sem classe");
}

// The home makes its history when the section is first chosen; the view
// then lists the books as last read, not those of the opening.
TEST(HistoryInTheHome, FirstShownAfterARereadListsTheBooksOfThatMoment) {
    qtApp();
    app::AppLanguage::select("pt");
    EntryDataRoot root;
    app::Ledger(root.folder()).saveBusiness({"Oficina Sol", std::nullopt, app::Usage::commercial});
    app::AccountingHome home;
    home.resize(1200, 900);
    home.show();
    ASSERT_TRUE(waitOpened(home));
    app::AppLanguage::select("pt");
    EXPECT_EQ(home.findChild<app::HistoryView*>(), nullptr) << "not made before it is shown";
    app::Ledger ledger = *home.ledger();
    // Written and read before the view exists, so the view can show it only if it takes the books
    // as they are when it is made.
    ledger.addEntry(entry("Conta de luz", false, 800, "水道光熱費"));
    home.refreshAccounting();
    ASSERT_TRUE(waitEntries(home, 1));
    app::HomeSelection selection = home.selection();
    selection.allYears = true;
    home.session().setSelection(selection);

    home.chooseSection(1);
    auto* history = home.findChild<app::HistoryView*>();
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(history->isVisible());
    ASSERT_EQ(history->model()->rowCount(), 1);
    EXPECT_EQ(history->model()->entryAt(0)->description, "Conta de luz");
}

} // namespace
