/*
 * Checks the publishing of drafts that exist on this device alone: where a year's mirror is
 * missing or empty, the local draft becomes the mirror and is counted. The helper creates such a
 * year by saving normally and deleting the mirror afterwards. The cases then compare the returned
 * count with the mirrors, for plain, damaged and sealed drafts.
 */
#include "app/declaration/declaration_drafts.h"
#include "app/declaration/declaration_publish.h"
#include "vault_fixture.h"

namespace {

using namespace vault_test;

class PublishTest : public VaultTest {
protected:
    // A year's draft saved on this device alone (its mirror removed after).
    void draftOnlyHere(int year, const core::Json& draft) {
        app::DeclarationDrafts drafts(ledger_, year, access_);
        // Needed before persist(), which refuses to save while no draft is loaded.
        drafts.open();
        drafts.persist(draft);
        fs::remove(ledger_.file("declaracao-" + std::to_string(year) + ".json"));
    }
    // A missing mirror gives "none", which no JSON text can equal, so it stays distinct from an
    // empty mirror, "{}".
    std::string mirrorOf(int year) {
        const auto mirror = ledger_.readDeclarationMirror(year);
        return mirror ? core::compactJson(*mirror) : "none";
    }
};

TEST_F(PublishTest, DraftFileNamesGiveTheirYear) {
    // A prefix before the name is accepted, but nothing may follow .dpapi, and the year needs four
    // digits. Four digits are not enough by themselves: 0999 gives no year.
    const std::vector<std::pair<std::string, std::optional<int>>> cases = {
        {"declaracao-2026.dpapi", 2026},       {"copy of declaracao-2025.dpapi", 2025},
        {"declaracao-0999.dpapi", std::nullopt}, {"declaracao-2026.dpapi.pending", std::nullopt},
        {"declaracao-2026.dpapi.previous", std::nullopt}, {"declaracao-26.dpapi", std::nullopt},
        {"declaracao-2026.json", std::nullopt}, {"declaracao-20a6.dpapi", std::nullopt}};
    for (const auto& [name, year] : cases) EXPECT_EQ(app::draftFileYear(name), year) << name;
}

TEST_F(PublishTest, OnlyYearsWithoutANonEmptyMirrorArePublished) {
    EXPECT_EQ(app::publishLocalDeclarationDrafts(ledger_, access_), 0);
    draftOnlyHere(2025, draftNamed("Old year"));
    draftOnlyHere(2026, draftNamed("This year"));
    ledger_.saveDeclarationMirror(2026, core::Json::object());
    // A year whose mirror holds a draft is left as it is.
    draftOnlyHere(2024, draftNamed("Here"));
    ledger_.saveDeclarationMirror(2024, draftNamed("Elsewhere"));
    // A prefixed copy names a year, but only that year's own file is read.
    writeText(ledger_.root() / "copy declaracao-2023.dpapi", "garbage");
    // A damaged draft is skipped, and the next year still goes.
    writeText(ledger_.root() / "declaracao-2022.dpapi", "damaged");

    // Of the five years, two go out: 2025 has no mirror and 2026 an empty one. 2024 already has a
    // draft in its mirror, 2023 has only a prefixed copy, and 2022 cannot be opened.
    EXPECT_EQ(app::publishLocalDeclarationDrafts(ledger_, access_), 2);
    EXPECT_EQ(mirrorOf(2025), core::compactJson(draftNamed("Old year")));
    EXPECT_EQ(mirrorOf(2026), core::compactJson(draftNamed("This year")));
    EXPECT_EQ(mirrorOf(2024), core::compactJson(draftNamed("Elsewhere")));
    EXPECT_EQ(mirrorOf(2023), "none");
    EXPECT_EQ(mirrorOf(2022), "none");
    EXPECT_EQ(app::publishLocalDeclarationDrafts(ledger_, access_), 0);
}

TEST_F(PublishTest, ASealedDraftGoesOutSealedAndOnlyOnceUnlocked) {
    vault_.hold("pw");
    vault_.setExtraPasswordOn(true);
    draftOnlyHere(2026, draftNamed("Sealed"));
    vault_.lock();
    // A sealed draft under a locked vault is passed over without an error, and stays available for
    // a later run.
    EXPECT_EQ(app::publishLocalDeclarationDrafts(ledger_, access_), 0);
    EXPECT_EQ(mirrorOf(2026), "none");

    vault_.hold("pw");
    // Nothing but the held password has changed since the run that gave 0.
    EXPECT_EQ(app::publishLocalDeclarationDrafts(ledger_, access_), 1);
    const auto mirror = ledger_.readDeclarationMirror(2026);
    ASSERT_TRUE(mirror && app::isSealedMirror(*mirror));
    EXPECT_EQ(core::compactJson(app::openSealedMirror(*mirror, "pw", 2026)), core::compactJson(draftNamed("Sealed")));
}

} // namespace
