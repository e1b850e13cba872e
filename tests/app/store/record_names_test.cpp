/*
 * Checks which file names the store takes as records. One table of near misses is put to three
 * separate checks that must agree, then a name built from each kind's prefix is tried against
 * every kind in the store's table.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/store/entry.h"
#include "app/store/finance.h"
#include "app/store/ledger.h"
#include "app/store/record_names.h"

namespace {

using app::RecordKind;

const std::string kHex(32, 'c');

TEST(RecordNames, PrefixThirtyTwoLowerHexAndJson) {
    struct Case {
        std::string name;
        bool accepted;
    };
    // The refused rows sit close to the accepted one: 31 or 33 digits miss the length of 32, while
    // 31 digits plus a g has the right length but g is no hex digit.
    const std::vector<Case> cases = {
        {"lancamento-" + kHex + ".json", true},
        {"lancamento-" + std::string(32, 'C') + ".json", false},
        {"lancamento-" + std::string(31, 'c') + ".json", false},
        {"lancamento-" + std::string(33, 'c') + ".json", false},
        {"lancamento-" + std::string(31, 'c') + "g.json", false},
        {"lancamento-" + kHex + ".json.tmp", false},
        {"lancamento-" + kHex + ".JSON", false},
        {"../lancamento-" + kHex + ".json", false},
        {"lancamento" + kHex + ".json", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::isRecordName(c.name, RecordKind::entry), c.accepted);
        EXPECT_EQ(app::isEntryId(c.name), c.accepted);
        EXPECT_EQ(app::financeId(c.name, "lancamento"), c.accepted);
    }
}

TEST(RecordNames, EveryKindIsARecordOfTheFolderUnderItsOwnPrefixOnly) {
    for (const app::RecordKindName& row : app::kRecordKinds) {
        const std::string name = std::string(row.prefix) + kHex + ".json";
        SCOPED_TRACE(name);
        EXPECT_TRUE(app::Ledger::isBackupRecordName(name));
        // Two kinds sharing a prefix would fail here, as the name would be accepted under both.
        for (const app::RecordKindName& other : app::kRecordKinds) {
            EXPECT_EQ(app::isRecordName(name, other.kind), other.kind == row.kind);
        }
    }
}

} // namespace
