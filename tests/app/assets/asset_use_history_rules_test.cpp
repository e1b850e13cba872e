/*
 * Checks the rules for an asset's history of private and business use while it is still a draft of
 * raw JSON events. checkConversionDraft judges the whole list and returns a message or nothing,
 * nextConversionUsage proposes the use of the next event, and the two setters turn typed text into
 * optional fields.
 */
#include "app/assets/asset_use_history_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

const std::string kMessage = "Confira as datas crescentes, os motivos e a alternância dos usos.";

core::Json event(core::Json date, const char* usage, const char* reason = "motivo") {
    return core::Json{{"date", std::move(date)}, {"usage", usage}, {"reason", reason}};
}

TEST(AssetUseHistoryRulesTest, DraftChecks) {
    struct Case { const char* name; std::vector<core::Json> events; bool passes; };
    // A history starts with a withdrawal to private use, then alternates, and its dates must rise
    // strictly. Each failing case breaks one rule, so it shows which rule was lost.
    const std::vector<Case> cases = {
        {"empty history", {}, true},
        {"withdrawal then re-entry", {event("2026-03-01", "private"), event("2026-09-01", "business")}, true},
        {"same day twice", {event("2026-03-01", "private"), event("2026-03-01", "business")}, false},
        {"first event a re-entry", {event("2026-03-01", "business")}, false},
        {"one-digit month", {event("2026-3-01", "private")}, false},
        {"thirtieth of February", {event("2026-02-30", "private")}, false},
        {"date with a time of day", {event("2026-03-01T10:00", "private")}, false},
        {"date never typed", {core::Json{{"usage", "private"}, {"reason", "motivo"}}}, false},
        {"blank reason", {event("2026-03-01", "private", "   ")}, false},
        {"two withdrawals", {event("2026-03-01", "private"), event("2026-04-01", "private")}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = checkConversionDraft(c.events);
        EXPECT_EQ(error.has_value(), !c.passes);
        if (error) {
            EXPECT_EQ(*error, kMessage);
        }
    }
}

TEST(AssetUseHistoryRulesTest, NewEventsAndOptionalFields) {
    std::vector<core::Json> events;
    // Each proposal depends on the events already added, so the loop has to append before it asks
    // again.
    for (int i = 0; i < 3; ++i) events.push_back(core::Json{{"usage", nextConversionUsage(events)}});
    EXPECT_EQ(events[0]["usage"], "private");
    EXPECT_EQ(events[1]["usage"], "business");
    EXPECT_EQ(events[2]["usage"], "private");

    core::Json reentry = event("2026-09-01", "business");
    // Text that is no number is stored as null rather than dropped, which keeps a wrong entry
    // distinct from an empty field.
    setConversionNumber(reentry, "statutory_life", "abc");
    EXPECT_TRUE(reentry["statutory_life"].is_null());
    setConversionNumber(reentry, "statutory_life", " 6 ");
    EXPECT_EQ(reentry["statutory_life"], 6);
    // Empty or blank text removes the key instead of storing an empty value.
    setConversionNumber(reentry, "statutory_life", "");
    EXPECT_FALSE(reentry.contains("statutory_life"));
    setConversionText(reentry, "private_reduction_reference", "  laudo 3 ");
    EXPECT_EQ(reentry["private_reduction_reference"], "laudo 3");
    setConversionText(reentry, "private_reduction_reference", " ");
    EXPECT_FALSE(reentry.contains("private_reduction_reference"));
}

} // namespace
} // namespace app
