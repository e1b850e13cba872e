// The parts the Prepare screen's state is made of, each on its own: the
// typed values beside the store's, the books with what they free, and the
// cache of the figures and of the summary over them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/reports/preparation_books.h"
#include "app/reports/preparation_figure_cache.h"
#include "app/reports/preparation_typed.h"
#include "report_entries.h"

namespace app {
namespace {

using L = DeclarationLine;

// Every change of a typed value asks for the review again; what the store
// reads fills in over what is typed and becomes what it holds.
TEST(PreparationParts, TypedValuesAskForTheReviewAgainAndKnowWhatTheStoreHolds) {
    struct Case {
        const char* name;
        void (*change)(PreparationTyped&);
        bool unsaved;
    } cases[] = {
        {"a line typed", [](PreparationTyped& t) { t.type(L::ownUse, 5); }, true},
        {"a line blanked", [](PreparationTyped& t) { t.type(L::openingInventory, std::nullopt); }, true},
        {"a blue value typed", [](PreparationTyped& t) { t.type(std::string("cash"), 7); }, true},
        {"the blue values replaced", [](PreparationTyped& t) { t.replaceBlueValues({{"deposits", 0}}); }, true},
        {"the depreciation's switch", [](PreparationTyped& t) { t.setAssetAuto(false); }, false},
        {"the same line typed again", [](PreparationTyped& t) { t.type(L::openingInventory, 100); }, false},
    };
    for (const Case& c : cases) {
        PreparationTyped typed;
        typed.type(L::closingInventory, 40);
        typed.read({{{L::openingInventory, 100}}, {{"cash", 3}}, true});
        EXPECT_EQ(typed.adjustments(), (ManualValues{{L::openingInventory, 100}, {L::closingInventory, 40}}))
            << "what was typed stays beside what the store read";
        typed.stored(typed.values());
        typed.setReviewed(true);
        ASSERT_FALSE(typed.differsFromStored()) << c.name;
        c.change(typed);
        EXPECT_FALSE(typed.reviewed()) << c.name;
        EXPECT_EQ(typed.differsFromStored(), c.unsaved) << c.name;
    }

    PreparationTyped typed;
    typed.read({{{L::ownUse, 1}}, {{"cash", 2}}, false});
    EXPECT_FALSE(typed.assetAuto()) << "the store's switch";
    EXPECT_EQ(typed.adjustment(L::ownUse), 1);
    EXPECT_EQ(typed.blueValue("cash"), 2);
    EXPECT_EQ(typed.blueValue("deposits"), std::nullopt);
    typed.setReviewed(true);
    typed.clear();
    EXPECT_TRUE(typed.adjustments().empty());
    EXPECT_TRUE(typed.blueValues().empty());
    EXPECT_FALSE(typed.differsFromStored());
    EXPECT_FALSE(typed.reviewed());
    EXPECT_FALSE(typed.assetAuto()) << "a blank period keeps the switch as it was";
}

// The books replaced go to the release with the figures that stood on them;
// at the end the books go first, the entries shown after them.
TEST(PreparationParts, TheBooksFreeWhatTheyReplaceWhereTheReleaseSays) {
    std::vector<std::string> freed;
    const auto describe = [](const PreparationReleased& gone) {
        return std::to_string(gone.entries.size()) + " entries, " + std::to_string(gone.assets.size()) +
               " assets, " + (gone.figures ? "figures" : "no figures");
    };
    bool store = false;
    PreparationBooks books(EntryList(std::vector<Entry>{test::bookEntry(true, 10, "売上（収入）金額", 2025)}),
                           Business{"Oficina Sol"}, {}, {}, {}, "mark-1",
                           [&](PreparationReleased gone) { freed.push_back(describe(gone)); }, [&] { return store; });
    EXPECT_FALSE(books.hasStore());
    store = true;
    EXPECT_TRUE(books.hasStore());
    EXPECT_EQ(books.entries().size(), 1U);
    EXPECT_EQ(books.revision(), 0U);

    PreparationReleased standing;
    standing.figures = std::make_shared<const PreparationFigures>();
    books.take({}, {}, EntryList(std::vector<Entry>{test::bookEntry(false, 5, "雑費", 2025),
                                                     test::bookEntry(false, 6, "雑費", 2025)}),
               "mark-2", standing);
    EXPECT_EQ(freed, (std::vector<std::string>{"1 entries, 0 assets, figures"}));
    EXPECT_EQ(books.mark(), "mark-2");
    EXPECT_EQ(books.revision(), 1U);
    EXPECT_EQ(books.entries().size(), 2U);
    EXPECT_EQ(books.shownEntries().size(), 1U) << "the entries shown are the first ones";

    RentalSection rental;
    books.setRental(2025, rental);
    EXPECT_TRUE(books.rentalOf(2025));
    EXPECT_FALSE(books.rentalOf(2026));
    books.setRental(2025, std::nullopt);
    EXPECT_FALSE(books.rentalOf(2025));

    freed.clear();
    books.releaseAll({});
    EXPECT_EQ(freed, (std::vector<std::string>{"2 entries, 0 assets, no figures", "1 entries, 0 assets, no figures"}));
}

// A job is started once per key and dropped while the books are read; the
// figures that arrive hand back what they replace; the summary is put
// together again only when the statement or the typed values change.
TEST(PreparationParts, TheFigureCacheStartsEachJobOnceAndKeepsItsSummary) {
    PreparationFigureCache cache;
    const FiguresKey first{2025, TaxRegime::white, 0, "pt"};
    const FiguresKey other{2025, TaxRegime::blue, 0, "pt"};
    EXPECT_EQ(cache.plan(first, true), FiguresStep::drop);
    EXPECT_FALSE(cache.deriving());
    EXPECT_EQ(cache.plan(first, false), FiguresStep::start);
    EXPECT_EQ(cache.plan(first, false), FiguresStep::keep);
    EXPECT_TRUE(cache.deriving());
    EXPECT_EQ(cache.plan(other, false), FiguresStep::start) << "another key starts anew";
    cache.failed();
    EXPECT_FALSE(cache.deriving());

    const auto figures = std::make_shared<const PreparationFigures>();
    EXPECT_FALSE(cache.arrived(figures, first).figures);
    EXPECT_TRUE(cache.current(first));
    EXPECT_FALSE(cache.current(other));
    EXPECT_EQ(cache.plan(first, false), FiguresStep::drop) << "current figures need no job";

    const auto statement = std::make_shared<const StatementEntries>(
        std::vector<Entry>{test::bookEntry(true, 900, "売上（収入）金額", 2025)}, 2025);
    const auto summary = cache.summary(statement, {{L::openingInventory, 0}});
    EXPECT_EQ(summary->value(L::sales), 900);
    EXPECT_EQ(cache.summary(statement, {{L::openingInventory, 0}}), summary) << "the same typed values";
    const auto retyped = cache.summary(statement, {{L::openingInventory, 10}});
    EXPECT_NE(retyped, summary);
    EXPECT_EQ(retyped->value(L::openingInventory), 10);
    const auto again = std::make_shared<const StatementEntries>(std::vector<Entry>{}, 2025);
    EXPECT_EQ(cache.summary(again, {{L::openingInventory, 10}})->value(L::sales), 0) << "another statement";

    const PreparationReleased replaced = cache.arrived(std::make_shared<const PreparationFigures>(), other);
    EXPECT_EQ(replaced.figures, figures);
    EXPECT_TRUE(replaced.summary);
    const PreparationReleased taken = cache.take();
    EXPECT_TRUE(taken.figures);
    EXPECT_FALSE(taken.summary);
    EXPECT_FALSE(cache.current(other)) << "nothing is held once taken";
}

} // namespace
} // namespace app
