/*
 * Drives the ActivityCatalog screen with typed keys, mouse clicks and answered dialogs over a
 * store in a temporary folder, then compares what the screen shows with what the store holds. A
 * registration goes from the dialog to the background runner, which stores it and then asks for
 * the books to be read again; the screen is free once that re-read is shown. A dialog's answer has
 * to be queued with onNextDialog before add() is called. The tests share the fixture's seed list,
 * its refresh counter and the process-wide language.
 */
#include "app/books/ui/activity_catalog_view.h"
#include "app/books/activities.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include "app/i18n/app_language.h"
#include "app/store/ledger.h"
#include "app/store/ui/page_context.h"
#include "app/i18n/refusal.h"
#include "core/errors.h"
#include "support/data_root.h"
#include "support/dialogs.h"
#include "support/qt_app.h"

namespace app {
namespace {

using Kind = ActivityCatalogModel::Kind;

class ActivityCatalogViewTest : public ::testing::Test {
protected:
    // The language is static state and the tests compare literal Portuguese texts, so the tables
    // are loaded and "pt" is chosen before a view is built.
    void SetUp() override {
        qtApp();
        AppLanguage::loadTables(std::filesystem::path(TOLVEK_SOURCE_DIR) / "assets");
        AppLanguage::select("pt");
        // The two entries cover opposite cases: an expense with a Japanese name and an example,
        // and an income activity with neither. They stand ahead of the defaults, and the tests
        // rely on that: "Café Moído" is looked for at row 0 and "Aulas de violão" at the front of
        // the income side.
        activities = {
            {"local-" + std::string(32, '1'), "Café Moído", "挽いたコーヒー", false, "Grãos da loja",
             Usage::commercial, std::nullopt, std::nullopt},
            {"local-" + std::string(32, '2'), "Aulas de violão", "", true, "", Usage::commercial, std::nullopt,
             std::nullopt},
        };
        // Personal defaults are left out because the counts expected from this list must match
        // what the commercial screen shows.
        for (const Activity& activity : defaultActivities()) {
            if (activity.usage == Usage::commercial) activities.push_back(activity);
        }
    }
    // Some tests switch to Japanese, and the choice would outlive the fixture and reach the next
    // test.
    void TearDown() override { AppLanguage::select("pt"); }

    // The screen over the store of a temporary folder; add replaces the
    // store's registration (on the worker) when given.
    std::unique_ptr<ActivityCatalog> open(bool income, ActivityCatalog::AddActivity add = {}) {
        auto view = std::make_unique<ActivityCatalog>(PageContext{&store, &runner, {}}, activities, income, true,
                                                      std::move(add));
        view->resize(600, 800);
        view->show();
        // An ASSERT cannot be used here: it returns without a value, and this function has to
        // return the view.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return view;
    }
    // Registers through the dialog and waits until the runner is done.
    void addAndWait(ActivityCatalog& view) {
        // add() comes back once the dialog has closed, while the storing may still be under way on
        // the worker. A timeout leaves only this helper, so the caller's next checks still run.
        view.add();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !runner.busy(); }, 5000));
    }
    // Titles of the rows of one kind, in the model's order, so that front() and back() in the
    // tests mean first and last on the screen.
    static std::vector<QString> rows(const ActivityCatalog& view, Kind kind) {
        std::vector<QString> found;
        for (int row = 0; row < view.model()->rowCount(); ++row) {
            const auto* r = view.model()->rowAt(row);
            if (r->kind == kind) found.push_back(r->title);
        }
        return found;
    }
    // Expected counts are worked out from the list itself, so a change in the number of default
    // activities does not break the tests.
    static std::size_t countSide(const std::vector<Activity>& list, bool income) {
        return std::count_if(list.begin(), list.end(), [&](const Activity& a) { return a.isIncome == income; });
    }
    static void search(ActivityCatalog& view, const QString& text) {
        // Typed keys are added to what the field already holds, so the previous search is cleared
        // first. With an empty text, clearing is the whole effect.
        view.searchField()->clear();
        QTest::keyClicks(view.searchField(), text);
    }
    static void click(QWidget& in, const char* name) {
        auto* button = in.findChild<QPushButton*>(name);
        // A missing button fails the test here instead of being dereferenced, but the return
        // leaves only this helper and the caller goes on.
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The seed list handed to the view. The view's own list grows on a registration while this one
    // keeps its size, which is why the tests can expect activities.size() + 1.
    std::vector<Activity> activities;
    TempDataRoot root{"catalog"};
    // Declared after the folder and before the runner, so destruction runs the other way: the
    // runner goes first, then the store, then the folder.
    std::optional<Ledger> store{Ledger{root.folder()}};
    int refreshes = 0;
    // The home's re-read of the books, held until the test shows them.
    std::function<void()> pendingShown;
    // When set, the runner's refresh is left unfinished in pendingShown, and both runner and
    // screen stay busy until the test calls it.
    bool holdRefresh = false;
    BackgroundRunner runner{store,
                            [this](std::function<void()> shown) {
                                // Counted even when the refresh is held, so the number tells how
                                // often a re-read was asked for, not how often one was shown.
                                ++refreshes;
                                if (holdRefresh) pendingShown = std::move(shown); else shown();
                            },
                            {}};
};

TEST_F(ActivityCatalogViewTest, ListsSearchesAndFoldsTheClassifications) {
    auto view = open(false);
    EXPECT_EQ(rows(*view, Kind::activity).size(), countSide(activities, false));
    EXPECT_EQ(rows(*view, Kind::section).size(), 1u);
    EXPECT_FALSE(view->classificationsOpen()) << "closed while nothing is searched";
    EXPECT_TRUE(rows(*view, Kind::classification).empty());

    // Clicking the section's header opens it with its note and the 18 keys.
    const int header = view->model()->find(Kind::section, "Classificações para a declaração");
    ASSERT_GE(header, 0);
    // An item the list has not laid out yet has an empty rectangle, whose centre would be no place
    // to click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->list()->visualRect(view->model()->index(header)).isEmpty(); }));
    const QRect at = view->list()->visualRect(view->model()->index(header));
    // An item view takes mouse events on its viewport, and visualRect is given in the viewport's
    // coordinates, so the click is sent there and not to the list.
    QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, at.center());
    EXPECT_TRUE(view->classificationsOpen());
    EXPECT_EQ(rows(*view, Kind::classification).size(), 18u);
    EXPECT_EQ(rows(*view, Kind::note).size(), 1u);

    // Lower case without the accent has to find "Café Moído". The title joins both names with " ·
    // ", and the section header goes because no classification matches.
    search(*view, "cafe");
    EXPECT_EQ(rows(*view, Kind::activity), std::vector<QString>{"Café Moído · 挽いたコーヒー"});
    EXPECT_TRUE(rows(*view, Kind::section).empty());
    const auto* card = view->model()->rowAt(0);
    EXPECT_EQ(card->detail, "Grãos da loja");

    // Two words without accents narrow the classifications to one. The expected title comes from
    // categoryLabel for the expense side, so the test does not repeat the label's text.
    search(*view, "agua luz");
    EXPECT_TRUE(view->classificationsOpen()) << "open while searching";
    EXPECT_EQ(rows(*view, Kind::classification), std::vector<QString>{QString::fromStdString(categoryLabel(false, "水道光熱費"))});

    search(*view, "zzzz");
    EXPECT_TRUE(view->findChild<QLabel*>("catalog-empty")->isVisible());
    EXPECT_FALSE(view->list()->isVisible());

    // The search is emptied before changing sides; otherwise "zzzz" would filter the income list
    // too and the count below would be 0.
    search(*view, "");
    click(*view, "catalog-income");
    EXPECT_TRUE(view->income());
    EXPECT_EQ(rows(*view, Kind::activity).size(), countSide(activities, true));
    EXPECT_EQ(view->findChild<QPushButton*>("catalog-add")->text(), "Cadastrar atividade");

    // The language changes while the view is open, and the same view must show the new texts
    // without being built again.
    AppLanguage::select("ja");
    EXPECT_EQ(rows(*view, Kind::activity).front().toStdString(), activities[1].portuguese)
        << "a name without Japanese keeps its own";
    EXPECT_NE(view->findChild<QPushButton*>("catalog-add")->text(), "Cadastrar atividade");
}

TEST_F(ActivityCatalogViewTest, RegistersAnIncomeActivity) {
    auto view = open(true);
    // The search is left filled in on purpose, so that finding it empty after the registration
    // proves something.
    search(*view, "aulas");
    bool stayedOpen = false;
    // The answer is queued before add() opens the dialog. The first save is refused and leaves the
    // dialog open, so one answer can try a duplicate name and then a valid one.
    onNextDialog([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Nova classificação de receita");
        auto* name = dialog.findChild<QLineEdit*>("catalog-new-portuguese");
        auto* japanese = dialog.findChild<QLineEdit*>("catalog-new-japanese");
        auto* example = dialog.findChild<QPlainTextEdit*>("catalog-new-example");
        auto* key = dialog.findChild<QComboBox*>("catalog-new-category");
        ASSERT_TRUE(name && japanese && example && key);
        EXPECT_EQ(key->count(), 9);
        EXPECT_EQ(key->currentData().toString(), "売上（収入）金額");
        // Differs from the listed "Aulas de violão" only in case and accent, which still counts as
        // the same name.
        QTest::keyClicks(name, "aulas de VIOLAO");
        click(dialog, "catalog-new-save");
        auto* error = dialog.findChild<QLabel*>("catalog-new-error");
        EXPECT_EQ(error->text(), "Esse nome já existe nesta lista.");
        // Kept in an outer variable because the dialog is gone by the time add() returns.
        stayedOpen = dialog.isVisible();
        name->clear();
        // The blanks around the name, and those around the example below, must be gone in the
        // stored record.
        QTest::keyClicks(name, "  Aulas de canto ");
        japanese->insert("歌のレッスン"); // committed input-method text
        example->insertPlainText(" Turma de sábado ");
        key->setFocus();
        // One step down from the first key, 売上（収入）金額, reaches その他の収入, the category expected in the
        // store.
        QTest::keyClick(key, Qt::Key_Down);
        click(dialog, "catalog-new-save");
    });
    addAndWait(*view);
    EXPECT_TRUE(stayedOpen);
    const std::vector<Activity> stored = store->readActivities();
    // The store holds just the new record: the seed list was given to the view and was not written
    // to the folder.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].portuguese, "Aulas de canto");
    EXPECT_EQ(stored[0].japanese, "歌のレッスン");
    EXPECT_EQ(stored[0].example, "Turma de sábado");
    EXPECT_TRUE(stored[0].isIncome);
    EXPECT_EQ(stored[0].fiscalCategory, "その他の収入");
    EXPECT_EQ(refreshes, 1) << "the books are read again";

    EXPECT_TRUE(view->searchField()->text().isEmpty()) << "the search is cleared";
    EXPECT_EQ(view->lastNotice(), "Atividade cadastrada.");
    EXPECT_EQ(view->activities().size(), activities.size() + 1);
    const std::vector<QString> cards = rows(*view, Kind::activity);
    ASSERT_EQ(cards.size(), countSide(activities, true) + 1);
    EXPECT_EQ(cards.back(), "Aulas de canto · 歌のレッスン");
    // Activity cards fill the model from row 0, so the last card's row is the number of cards less
    // one.
    EXPECT_EQ(view->model()->rowAt(static_cast<int>(cards.size()) - 1)->detail, "Turma de sábado");
}

TEST_F(ActivityCatalogViewTest, RegistersAnExpenseItemInJapaneseOffTheUiThread) {
    AppLanguage::select("ja");
    const QThread* ui = QThread::currentThread();
    // Starts as the UI thread, so the later comparison also fails if the storing function is not
    // called at all.
    const QThread* storedOn = ui;
    auto view = open(false, [&storedOn](Ledger& ledger, const ActivityDraft& draft) {
        storedOn = QThread::currentThread();
        return ledger.addActivity(draft.portuguese, draft.japanese, draft.isIncome, draft.example,
                                  draft.fiscalCategory);
    });
    // With the refresh held, the runner stays busy after storing. That is why add() is called
    // directly below: addAndWait would run into its timeout.
    holdRefresh = true;
    onNextDialog([&](QDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QLineEdit*>("catalog-new-japanese"), nullptr);
        EXPECT_EQ(dialog.findChild<QComboBox*>("catalog-new-category"), nullptr);
        dialog.findChild<QLineEdit*>("catalog-new-portuguese")->insert("梱包資材");
        click(dialog, "catalog-new-save");
    });
    view->add();
    EXPECT_TRUE(view->busy());
    // pendingShown is filled only when the runner asks for the refresh, which comes after the
    // storing, so storedOn has been written by then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(pendingShown); }, 5000));
    EXPECT_NE(storedOn, ui) << "stored on the runner's worker";

    // Until the books read again are shown the screen stays busy: a second
    // registration does not even open its dialog.
    EXPECT_TRUE(view->busy());
    EXPECT_FALSE(view->findChild<QPushButton*>("catalog-add")->isEnabled());
    EXPECT_FALSE(view->findChild<QPushButton*>("catalog-income")->isEnabled());
    // No answer is queued for this call, so a dialog opened by mistake would wait for one.
    view->add();
    EXPECT_FALSE(QApplication::activeModalWidget());
    pendingShown();
    EXPECT_FALSE(view->busy());
    EXPECT_TRUE(view->findChild<QPushButton*>("catalog-add")->isEnabled());

    const std::vector<Activity> stored = store->readActivities();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].portuguese, "梱包資材");
    // The dialog had a single name field, and the name typed there is stored as both names.
    EXPECT_EQ(stored[0].japanese, "梱包資材");
    EXPECT_FALSE(stored[0].isIncome);
    EXPECT_EQ(stored[0].fiscalCategory, std::nullopt);
    EXPECT_EQ(rows(*view, Kind::activity).back().toStdString(), "梱包資材");
    EXPECT_EQ(view->lastNotice().toStdString(), tr("Item cadastrado."));
    // Guards the comparison above, which would also hold if tr() merely gave back its Portuguese
    // key.
    EXPECT_NE(view->lastNotice(), "Item cadastrado.");
}

TEST_F(ActivityCatalogViewTest, FailedOrCancelledRegistrationsLeaveTheList) {
    int attempts = 0;
    // The view's storing function calls through this variable, so one view can go through
    // different failures. It must be set before a save, because calling an empty std::function
    // throws an exception of its own.
    std::function<void()> fail;
    auto view = open(false, [&](Ledger&, const ActivityDraft&) -> Activity {
        ++attempts;
        fail();
        return {};
    });
    const auto fillAndSave = [&] {
        // Queued again for each registration, since an answer serves one dialog only.
        onNextDialog([&](QDialog& dialog) {
            QTest::keyClicks(dialog.findChild<QLineEdit*>("catalog-new-portuguese"), "Caixas");
            click(dialog, "catalog-new-save");
        });
        addAndWait(*view);
    };
    struct Case {
        std::function<void()> fail;
        QString notice;
    };
    // An ordinary exception gives the general notice and its "disk full" stays hidden, while a
    // Refusal carries a text meant for the user and is shown as it is.
    const std::vector<Case> cases{
        {[] { throw std::runtime_error("disk full"); }, "Não foi possível salvar o cadastro."},
        {[] { throw Refusal("Confira os dados da atividade."); }, "Confira os dados da atividade."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice.toStdString());
        fail = c.fail;
        fillAndSave();
        EXPECT_EQ(view->lastNotice(), c.notice);
        EXPECT_EQ(view->activities().size(), activities.size());
        EXPECT_TRUE(store->readActivities().empty());
        EXPECT_FALSE(view->busy());
        EXPECT_TRUE(view->findChild<QPushButton*>("catalog-add")->isEnabled());
    }
    // One attempt for each case: both dialogs were accepted and the failure came from the storing,
    // which was not tried again.
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(refreshes, 0) << "a failure reads nothing again";

    onNextDialog([&](QDialog& dialog) {
        QTest::keyClicks(dialog.findChild<QLineEdit*>("catalog-new-portuguese"), "Caixas");
        click(dialog, "catalog-new-cancel");
    });
    // No wait is needed here, because a cancelled dialog hands nothing to the runner.
    view->add();
    EXPECT_EQ(attempts, 2) << "a cancelled dialog stores nothing";

    onNextDialog([&](QDialog& dialog) {
        click(dialog, "catalog-new-save");
        EXPECT_EQ(dialog.findChild<QLabel*>("catalog-new-error")->text(), "Informe um nome.");
        // An empty name leaves the dialog open with its error, so it has to be closed here for
        // add() to return.
        dialog.reject();
    });
    view->add();
    EXPECT_EQ(attempts, 2);
}

} // namespace
} // namespace app
