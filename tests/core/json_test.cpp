#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/json.h"

using core::Json;

TEST(StrictJson, IntegersAreOnlyIntegers) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> expected;
    };
    const Case cases[] = {
        {"1000", 1000},
        {"-5", -5},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", std::nullopt},  // past int64: refused, not wrapped
        {"18446744073709551616", std::nullopt}, // past 64 bits entirely
        {"1000.0", std::nullopt},
        {"1e3", std::nullopt},
        {"\"1000\"", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(core::asInt64(core::parseJson(c.text)), c.expected);
    }
}

TEST(StrictJson, RefusesMalformedText) {
    for (const char* bad : {"{\"a\":1,}", "[1,2", "", "{} x", "\xff\"", "\"\xc3\x28\"", "1E400", "[-1e999]"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(core::parseJson(bad), core::FormatException);
    }
    EXPECT_THROW(core::parseObject("[1]"), core::TypeError);
    EXPECT_THROW(core::parseJson(std::string(2000, '[') + std::string(2000, ']')), core::FormatException);
}

TEST(StrictJson, CompactFormKeepsOrderAndEscapesOnlyWhatItMust) {
    Json j = core::parseJson(R"({"z":1,"a":"x\"y\\z","ctl":"\u0001\n\t","jp":"日本/é","n":null,"f":1.5})");
    EXPECT_EQ(core::compactJson(j), "{\"z\":1,\"a\":\"x\\\"y\\\\z\",\"ctl\":\"\\u0001\\n\\t\",\"jp\":\"日本/é\",\"n\":null,\"f\":1.5}");
}

TEST(StrictJson, EqualityIgnoresKeyOrderButNotNumberKinds) {
    EXPECT_TRUE(core::jsonEquals(core::parseJson(R"({"a":1,"b":[1,{"c":2}]})"),
                                 core::parseJson(R"({"b":[1,{"c":2}],"a":1})")));
    EXPECT_FALSE(core::jsonEquals(core::parseJson("1"), core::parseJson("1.0")));
    EXPECT_FALSE(core::jsonEquals(core::parseJson("[1,2]"), core::parseJson("[2,1]")));
    EXPECT_TRUE(core::jsonEquals(Json(static_cast<std::uint64_t>(7)), Json(static_cast<std::int64_t>(7))));
    EXPECT_FALSE(core::jsonEquals(core::parseJson(R"({"a":1})"), core::parseJson(R"({"a":1,"b":null})")));
}

TEST(StrictJson, TypedReadsNeverCreateKeys) {
    const Json j = core::parseJson(R"({"n":3,"s":"x","b":true,"f":2.0})");
    EXPECT_EQ(core::intAt(j, "n"), 3);
    EXPECT_EQ(core::intAt(j, "f"), std::nullopt);
    EXPECT_EQ(core::stringAt(j, "missing"), std::nullopt);
    EXPECT_EQ(core::boolAt(j, "b"), true);
    EXPECT_THROW(core::requireInt(j, "s"), core::TypeError);
    EXPECT_EQ(j.size(), 4u);

    Json k = core::parseJson(R"({"a":1,"b":2})");
    core::setKeepingPlace(k, "a", 9);
    core::setKeepingPlace(k, "c", 3);
    EXPECT_EQ(core::compactJson(k), R"({"a":9,"b":2,"c":3})");
}
