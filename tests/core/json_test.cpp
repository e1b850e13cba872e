/*
 * Pins down the strict reading and writing of JSON: parseJson turns text into a Json value or
 * throws, the typed readers give a value when its kind matches, and compactJson writes the whole
 * back in insertion order. Several tests compare that compact text, which checks the order of the
 * keys along with the values. The kind of a number counts as well as its size: 1 and 1.0 differ,
 * both to the integer readers and to jsonEquals.
 */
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
        // parseJson must accept every text here, so nullopt comes from asInt64: 1000.0 and 1e3 are
        // whole in value but not written as integers.
        EXPECT_EQ(core::asInt64(core::parseJson(c.text)), c.expected);
    }
}

TEST(StrictJson, RefusesMalformedText) {
    for (const char* bad : {"{\"a\":1,}", "[1,2", "", "{} x", "\xff\"", "\"\xc3\x28\"", "1E400", "[-1e999]"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(core::parseJson(bad), core::FormatException);
    }
    // Well-formed JSON of the wrong shape is a TypeError, unlike the malformed texts above.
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
    // Signed and unsigned are not different kinds, as integer and floating point are.
    EXPECT_TRUE(core::jsonEquals(Json(static_cast<std::uint64_t>(7)), Json(static_cast<std::int64_t>(7))));
    // A member that is null is not the same as a missing one.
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
    // Replacing the value of a leaves it first; the new key c goes to the end.
    core::setKeepingPlace(k, "a", 9);
    core::setKeepingPlace(k, "c", 3);
    EXPECT_EQ(core::compactJson(k), R"({"a":9,"b":2,"c":3})");
}

TEST(StrictJson, ObjectsKeepInsertionOrderAndValuesAsTheyGrow) {
    // Every way a key arrives: assignment, emplace, update, parsing, a literal;
    // the object grows past several capacities while holding a large value.
    Json big = Json::array();
    for (int i = 0; i < 1000; ++i) big.push_back({{"id", "lancamento-" + std::to_string(i)}, {"amount", i}});
    Json object = Json::object();
    object["trace"] = big;
    for (int i = 0; i < 40; ++i) object["k" + std::to_string(i)] = i;
    object.emplace("late", "x");
    object.emplace("trace", "ignored"); // an existing key keeps its value
    object.update(Json{{"first", 1}});
    object["k0"] = "changed";
    EXPECT_EQ(object["trace"], big);
    // trace, k0 to k39, late and first make 1 + 40 + 1 + 1. The second emplace of trace and the
    // new value of k0 add no key.
    EXPECT_EQ(object.size(), 43u);
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    EXPECT_EQ(keys.front(), "trace");
    EXPECT_EQ(keys[1], "k0");
    EXPECT_EQ(keys[40], "k39");
    EXPECT_EQ(keys[41], "late");
    EXPECT_EQ(keys.back(), "first");
    EXPECT_EQ(object["k0"], "changed");
    object.erase("k1");
    // Erasing from the middle must leave an object that survives a round trip: written, read and
    // written again, it gives the same text.
    EXPECT_EQ(core::compactJson(core::parseJson(core::compactJson(object))), core::compactJson(object));
    EXPECT_EQ(core::compactJson(Json{{"z", 1}, {"a", 2}}), R"({"z":1,"a":2})");
}
