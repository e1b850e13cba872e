/*
 * Drives a HomeSession over a temporary data folder with no screen attached, and checks what it
 * emits, when it counts as loading or busy, and which books it ends up holding. Opening and
 * refreshing finish through the Qt event loop, so the tests start the work, spin the loop with
 * qWaitFor and then look at the state. Each refresh takes a generation number, and books go in
 * through applyRefresh under that number. Some tests call applyRefresh themselves with handmade
 * books, which lets them choose the order of arrival. The application object must exist before a
 * session is made, hence qtApp() at the start of each test.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QFutureWatcher>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "app/books/activities.h"
#include "app/home/ui/home_session.h"
#include "app/i18n/app_language.h"
#include "app/store/ledger.h"
#include "core/crypto.h"
#include "support/data_root.h"
#include "support/qt_app.h"

namespace {

class HomeSessionDataRoot : public TempDataRoot {
public:
    // The base class gets the tag of these tests; the folder it provides is read back through
    // root.folder().
    HomeSessionDataRoot() : TempDataRoot("home-session") {}
};

// Opens the data and waits for the result.
bool waitOpenedHomeSession(app::HomeSession& session) {
    // True means that loading ended within ten seconds, not that it succeeded: a folder with a
    // broken record also returns true. Callers therefore check ledger() next, which is empty after
    // a failed opening.
    session.load();
    return QTest::qWaitFor([&] { return !session.loading(); }, 10000);
}

// The session lives without any widget: none is made while it opens, reads
// and applies books (widgets left by other tests do not count).
class NoNewWidgets {
public:
    // Takes the snapshot that check() compares with, so the object has to be made after qtApp()
    // and before the session under test.
    NoNewWidgets() {
        for (QWidget* widget : QApplication::allWidgets()) before_.insert(widget);
    }
    // Looks at the widgets alive at this moment; one made and destroyed in between goes unnoticed.
    void check() const {
        for (QWidget* widget : QApplication::allWidgets()) {
            EXPECT_TRUE(before_.contains(widget)) << "a widget was made: " << widget->metaObject()->className();
        }
    }

private:
    QSet<QWidget*> before_;
};

// The session's reads whose results have not been handled yet (each is
// watched until then).
qsizetype readsPending(app::HomeSession& session) {
    // Relies on the watchers being direct children of the session that go away once handled, so
    // zero means that no result is still on its way.
    return session.findChildren<QFutureWatcherBase*>(Qt::FindDirectChildrenOnly).size();
}

// The views are left unset on purpose: the generation test checks that applying such books fills
// them in.
app::HomeBooks booksWithContact(const std::string& name) {
    app::HomeBooks books;
    books.contacts.push_back({name, true, std::nullopt});
    return books;
}

} // namespace

// Both outcomes go through the same load() call. The callback and loadFinished come once in either
// case, while the other signals tell success from failure.
TEST(HomeSession, OpensTheDataAndSaysWhenTheOpeningFailed) {
    qtApp();
    app::AppLanguage::select("pt");
    struct Case {
        const char* name;
        bool brokenRecord;
    };
    for (const Case& c : {Case{"sound folder", false}, Case{"broken record", true}}) {
        SCOPED_TRACE(c.name);
        HomeSessionDataRoot root;
        // The name is kept because the notice has to repeat it exactly; the random id gives the
        // file the form of an entry's file name.
        const std::string broken = "lancamento-" + core::newRandomId() + ".json";
        if (c.brokenRecord) {
            // The JSON stops after the first key, so it cannot be parsed. The temporary stream
            // closes at the end of this statement, which puts the text on disk before the session
            // reads the folder.
            std::ofstream(root.folder() / broken) << "{\"description\":";
        } else {
            // Stored through a separate, short-lived ledger, so the session can know the contact
            // only by reading the folder.
            app::Ledger(root.folder()).addContact({"Oficina Norte", true, std::nullopt});
        }
        const NoNewWidgets widgets;
        app::HomeSession session({});
        QSignalSpy dataOpened(&session, &app::HomeSession::dataOpened);
        QSignalSpy opened(&session, &app::HomeSession::opened);
        QSignalSpy failed(&session, &app::HomeSession::openingFailed);
        QSignalSpy finished(&session, &app::HomeSession::loadFinished);
        QStringList notices;
        QObject::connect(&session, &app::HomeSession::noticed, [&](const QString& text) { notices << text; });
        // Sampled inside the signal, because loading() is already false by the time the wait below
        // returns.
        bool loadingWhenOpened = false;
        QObject::connect(&session, &app::HomeSession::opened, [&] { loadingWhenOpened = session.loading(); });
        int callbacks = 0;
        session.load([&] {
            ++callbacks;
            EXPECT_EQ(finished.count(), 1) << "the result is applied before the caller hears of it";
        });
        // load() returns before the work is done; the result needs the event loop, which first
        // runs in the wait below.
        EXPECT_TRUE(session.loading());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !session.loading(); }, 10000));
        EXPECT_EQ(callbacks, 1);
        EXPECT_EQ(finished.count(), 1);
        if (c.brokenRecord) {
            EXPECT_FALSE(session.ledger());
            EXPECT_EQ(dataOpened.count(), 0);
            EXPECT_EQ(opened.count(), 0);
            ASSERT_EQ(failed.count(), 1);
            // The signal carries the bare code, the same one the notice shows in parentheses.
            EXPECT_EQ(failed.at(0).at(0).toString(), "INIT-records-FormatException");
            // The record that stopped the opening is named.
            EXPECT_EQ(notices, QStringList{QString::fromStdString("Não foi possível abrir os dados deste aparelho. "
                                                                  "(INIT-records-FormatException)\n"
                                                                  "Lançamento inválido. Arquivo: " + broken)});
        } else {
            ASSERT_TRUE(session.ledger());
            EXPECT_EQ(dataOpened.count(), 1);
            EXPECT_EQ(opened.count(), 1);
            EXPECT_TRUE(loadingWhenOpened) << "opened runs before loading ends";
            EXPECT_EQ(failed.count(), 0);
            ASSERT_EQ(session.books().contacts.size(), 1u);
            EXPECT_EQ(session.books().contacts.front().name, "Oficina Norte");
            EXPECT_NE(session.sync().engine(), nullptr);
        }
        widgets.check();
    }
}

// The event loop is not run after the three refreshes, so their own reads cannot deliver results
// here and the books change through the direct applyRefresh calls alone.
TEST(HomeSession, OnlyTheLatestGenerationApplies) {
    qtApp();
    HomeSessionDataRoot root;
    const NoNewWidgets widgets;
    app::HomeSession session({});
    ASSERT_TRUE(waitOpenedHomeSession(session));
    ASSERT_TRUE(session.ledger());
    // Opening may already have used up numbers, so everything below counts from this value instead
    // of from zero.
    const std::uint64_t start = session.refreshGeneration();
    for (int i = 0; i < 3; ++i) session.refreshAccounting();
    ASSERT_EQ(session.refreshGeneration(), start + 3);
    std::vector<std::uint64_t> applied;
    QObject::connect(&session, &app::HomeSession::refreshApplied,
                     [&](std::uint64_t generation) { applied.push_back(generation); });
    QSignalSpy booksChanged(&session, &app::HomeSession::booksChanged);
    struct Case {
        // With start at 5, the refreshes take 6, 7 and 8: books for 6 and 7 are refused as
        // overtaken, 8 is applied, and 9 is refused because no refresh has asked for it.
        std::uint64_t generation;
        bool applies;
    };
    // Older reads arriving late leave the books as they are; the latest one
    // replaces them.
    for (const Case& c : {Case{start + 1, false}, Case{start + 2, false}, Case{start + 3, true},
                          Case{start + 4, false}}) {
        SCOPED_TRACE(c.generation - start);
        const std::string name = "read " + std::to_string(c.generation - start);
        EXPECT_EQ(session.applyRefresh(c.generation, booksWithContact(name)), c.applies);
        // Refused books must leave no trace: the count stays 0 through the first two cases,
        // becomes 1 with the third and remains 1 after the refused fourth.
        ASSERT_EQ(session.books().contacts.size(), c.generation >= start + 3 ? 1u : 0u);
    }
    EXPECT_EQ(session.books().contacts.front().name, "read 3");
    EXPECT_EQ(applied, std::vector<std::uint64_t>{start + 3});
    EXPECT_EQ(booksChanged.count(), 1);
    EXPECT_TRUE(session.books().views) << "books put together by hand get their views";
widgets.check();
}

// A waiter runs once books at least as new as its refresh's are applied: a
// refresh overtaken by a later one waits for that one's books.
TEST(HomeSession, WaitersRunOnceTheirBooksOrNewerAreApplied) {
    qtApp();
    HomeSessionDataRoot root;
    const NoNewWidgets widgets;
    app::HomeSession session({});
    ASSERT_TRUE(waitOpenedHomeSession(session));
    ASSERT_TRUE(session.ledger());
    QSignalSpy booksChanged(&session, &app::HomeSession::booksChanged);
    app::Ledger(root.folder()).addContact({"Antes da primeira", true, std::nullopt});
    std::vector<std::string> ran;
    std::vector<std::size_t> contactsSeen;
    std::vector<int> booksChangedSeen;
    // The name is copied into the returned function because the parameter is gone when the waiter
    // runs; the vectors and the session outlive it and are captured by reference.
    auto waiter = [&](const std::string& name) {
        return [&, name] {
            ran.push_back(name);
            contactsSeen.push_back(session.books().contacts.size());
            booksChangedSeen.push_back(static_cast<int>(booksChanged.count()));
        };
    };
    // No events are processed between the two refreshes, so the first is overtaken before its
    // result can be handled. Its read may have seen one contact or two, but the waiter must see
    // two.
    session.refreshAccounting(waiter("first"));
    app::Ledger(root.folder()).addContact({"Antes da segunda", true, std::nullopt});
    session.refreshAccounting(waiter("second"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 2; }, 10000));
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(contactsSeen, (std::vector<std::size_t>{2, 2})) << "both saw the second refresh's books";
    EXPECT_EQ(booksChangedSeen, (std::vector<int>{1, 1})) << "the first refresh's books were never applied";
    // Lets the overtaken read come in as well, so the counts below would show a waiter run twice
    // or old books applied late.
    ASSERT_TRUE(QTest::qWaitFor([&] { return readsPending(session) == 0; }, 10000));
    EXPECT_EQ(ran.size(), 2u) << "each waiter runs once";
    EXPECT_EQ(booksChanged.count(), 1);
    widgets.check();
}

// With no ledger there is nothing to read, so the waiter is called inside refreshAccounting itself
// and no generation is used up. A caller waiting for its callback is not left hanging after a
// failed opening.
TEST(HomeSession, ARefreshBeforeTheDataIsOpenRunsItsWaiterAtOnce) {
    qtApp();
    HomeSessionDataRoot root;
    std::ofstream(root.folder() / ("lancamento-" + core::newRandomId() + ".json")) << "{\"description\":";
    app::HomeSession session({});
    ASSERT_TRUE(waitOpenedHomeSession(session));
    ASSERT_FALSE(session.ledger());
    int ran = 0;
    session.refreshAccounting([&] { ++ran; });
    // Checked without running the event loop, which proves the call was direct.
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(session.refreshGeneration(), 0u);
}

// The cash list comes with the books read again only while the screen
// wants it; otherwise it is built when asked for.
TEST(HomeSession, TheCashListIsReadWithTheBooksWhenTheScreenWantsIt) {
    qtApp();
    for (const bool wanted : {false, true}) {
        SCOPED_TRACE(wanted);
        HomeSessionDataRoot root;
        app::HomeSession::Screen screen;
        screen.wantsCash = [wanted] { return wanted; };
        app::HomeSession session(screen);
        ASSERT_TRUE(waitOpenedHomeSession(session));
        ASSERT_TRUE(session.ledger());
        int builds = 0;
        // The real builder is wrapped, not replaced, so the list is still built properly while the
        // calls are counted.
        const app::CommercialCash::Builder original = session.commercialCash().builder();
        session.commercialCash().setBuilder([&builds, original](const app::FinanceBook& finance) {
            ++builds;
            return original(finance);
        });
        bool shown = false;
        session.refreshAccounting([&] { shown = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown; }, 10000));
        // Asking for list() does not build it: in the unwanted case it is empty and the count is
        // still 0 afterwards.
        EXPECT_EQ(session.commercialCash().list().has_value(), wanted);
        EXPECT_EQ(builds, wanted ? 1 : 0);
    }
}

// Activities are matched by id. A stored one with a known id takes the place of the default, and
// one with a new id goes to the end, so N defaults become N + 1.
TEST(HomeSession, ActivitiesReadAgainAreAddedOrReplacedNeverRemoved) {
    qtApp();
    HomeSessionDataRoot root;
    app::HomeSession session({});
    ASSERT_TRUE(waitOpenedHomeSession(session));
    const std::vector<app::Activity> defaults = app::defaultActivities();
    ASSERT_FALSE(defaults.empty());
    ASSERT_EQ(session.activities().size(), defaults.size());
    app::HomeBooks books;
    app::Activity renamed = defaults.front();
    renamed.portuguese = "Renomeada";
    app::Activity added{"atividade-nova", "Nova", "", true};
    books.storedActivities = {renamed, added};
    // Started to obtain a current generation, without which applyRefresh would refuse the handmade
    // books. They are applied before the event loop can deliver the refresh's own result.
    session.refreshAccounting();
    ASSERT_TRUE(session.applyRefresh(session.refreshGeneration(), books));
    ASSERT_EQ(session.activities().size(), defaults.size() + 1);
    EXPECT_EQ(session.activities().front().portuguese, "Renomeada");
    EXPECT_EQ(session.activities().back().id, "atividade-nova");
    // Read again without them: both stay.
    session.refreshAccounting();
    ASSERT_TRUE(session.applyRefresh(session.refreshGeneration(), app::HomeBooks{}));
    EXPECT_EQ(session.activities().size(), defaults.size() + 1);
    EXPECT_EQ(session.activities().front().portuguese, "Renomeada");
}

// Two sources make the session busy, the flag set by the screen and a running action, and
// busyChanged reports changes of the combined state.
TEST(HomeSession, BusyFollowsTheScreensOwnWaitAndTheRunner) {
    qtApp();
    HomeSessionDataRoot root;
    app::HomeSession session({});
    ASSERT_TRUE(waitOpenedHomeSession(session));
    std::vector<bool> changes;
    QObject::connect(&session, &app::HomeSession::busyChanged, [&](bool busy) { changes.push_back(busy); });
    session.setOwnBusy(true);
    // Setting the same value again is no change, so the list below holds a single true for both
    // calls.
    session.setOwnBusy(true);
    EXPECT_TRUE(session.busy());
    EXPECT_FALSE(session.run([](app::Ledger&) {}, "x")) << "no action starts while the screen waits";
    session.setOwnBusy(false);
    EXPECT_FALSE(session.busy());
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    // The action changes the ledger, and busy() covers both the action and the reading of the
    // books that follows. That is why the contact is already in books() when the wait ends.
    ASSERT_TRUE(session.run([](app::Ledger& ledger) { ledger.addContact({"Cliente", true, std::nullopt}); }, "x"));
    EXPECT_TRUE(session.busy());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session.busy(); }, 10000));
    EXPECT_EQ(session.books().contacts.size(), 1u) << "busy lasts until the changed books are applied";
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true, false}));
}
