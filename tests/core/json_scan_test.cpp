/*
 * Checks scanJsonObject against parseJson, which serves as the reference. Valid texts go through
 * expectSameAsParsed, which reads them both ways and compares the members; a table of other texts
 * shows that the scan gives nothing for them, whether or not parseJson reads them. The last test
 * changes one byte of a valid text again and again and compares the two readings whenever the scan
 * accepts the result. The scan may therefore refuse too much, but a member that differs from the
 * parse is a failure.
 */
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/json.h"
#include "core/json_scan.h"

namespace {

// Turns a FormatException into nullopt, so that a refusal can be compared as a value; an exception
// of another type passes through and fails the test.
std::optional<core::Json> parsed(const std::string& text) {
    try {
        return core::parseJson(text);
    } catch (const core::FormatException&) {
        return std::nullopt;
    }
}

// What the scan takes must be what parseJson reads, member by member, in order.
void expectSameAsParsed(const std::string& text) {
    const auto members = core::scanJsonObject(text);
    ASSERT_TRUE(members) << text;
    const std::optional<core::Json> whole = parsed(text);
    ASSERT_TRUE(whole && whole->is_object()) << text;
    // The loop below advances item without an end check, so the helper must stop here when the
    // counts differ.
    ASSERT_EQ(members->size(), whole->size()) << text;
    auto item = whole->begin();
    for (const core::JsonMember& member : *members) {
        EXPECT_EQ(member.key, item.key()) << text;
        EXPECT_EQ(core::compactJson(core::parseJson(member.value)), core::compactJson(item.value())) << text;
        const std::optional<std::string> string = core::jsonStringValue(member.value);
        EXPECT_EQ(string.has_value(), item.value().is_string()) << member.value;
        if (string) {
            EXPECT_EQ(*string, item.value().get<std::string>());
        }
        ++item;
    }
}

TEST(JsonScan, TakesValidObjectsAsParseJsonReadsThem) {
    for (const std::string& text : {
             std::string("{}"),
             std::string(" \t\r\n{ \"a\" : 1 , \"b\" : [ 1 , 2 , { \"c\" : null } ] , \"d\" : { } } \n"),
             std::string(R"({"k\u00e9y":"a\"b\\c\/\b\f\n\r\t\u00e9\ud83d\ude00\u0000"})"),
             std::string(R"({"n":[-0,0,0.5,1e10,-1.25E-3,2e+3,12345678901234567890123,-9223372036854775809]})"),
             std::string(R"({"名前":"東京 ação 😀","t":true,"f":false,"z":null,"e":"","a":[]})"),
             std::string("{\"a\":\"\x7f\"}"),
         }) {
        expectSameAsParsed(text);
    }
    // As deep as parseJson goes.
    expectSameAsParsed("{\"a\":" + std::string(510, '[') + std::string(510, ']') + "}");
}

TEST(JsonScan, LeavesToParseJsonWhatItRefusesOrMightReadOtherwise) {
    struct Case {
        std::string text;
        bool parsesToObject; // what parseJson does with it; the scan never takes any
    };
    // 1e400 and the 401 digits followed by .5 are both too large for a double and are refused,
    // while 1e-400 is too small for one and still parses.
    const std::vector<Case> cases = {
        {"", false},
        {"[1]", false},
        {"\"x\"", false},
        {"1", false},
        {"{", false},
        {"{\"a\":1,}", false},
        {"{,}", false},
        {"{\"a\" 1}", false},
        {"{'a':1}", false},
        {"{a:1}", false},
        {"{\"a\":01}", false},
        {"{\"a\":1.}", false},
        {"{\"a\":.5}", false},
        {"{\"a\":-}", false},
        {"{\"a\":1e}", false},
        {"{\"a\":+1}", false},
        {"{\"a\":tru}", false},
        {"{\"a\":nul}", false},
        {"{\"a\":1} x", false},
        {"{\"a\":1}{}", false},
        {"{\"a\":[1,]}", false},
        {"{\"a\":\"\x01\"}", false},
        {"{\"a\":\"tab\there\"}", false},
        {"{\"a\":\"\\x\"}", false},
        {"{\"a\":\"\\u12\"}", false},
        {"{\"a\":\"\\ud800\"}", false},
        {"{\"a\":\"\\udc00\"}", false},
        {"{\"a\":\"\\ud800\\u0041\"}", false},
        {"{\"a\":\"open}", false},
        {"{\"a\":\"\xff\"}", false},
        {"{\"a\":\"\xc0\xaf\"}", false},
        {"{\"a\":\"\xed\xa0\x80\"}", false},
        {"{\"\xe6\x97\":1}", false},
        {"{\"a\":1e400}", false},
        {"{\"a\":" + std::string(513, '[') + std::string(513, ']') + "}", false},
        // Taken by parseJson: whether the scan would read them the same is
        // not worth knowing.
        {"{\"a\":1,\"a\":2}", true},
        {"{\"a\":1e-400}", true},
        {"{\"a\":1" + std::string(400, '0') + ".5}", false},
        {"\xef\xbb\xbf{}", true},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.text);
        EXPECT_FALSE(core::scanJsonObject(item.text));
        const std::optional<core::Json> value = parsed(item.text);
        // False covers two outcomes: text that parseJson refuses, and text such as [1] that it
        // reads as something other than an object.
        EXPECT_EQ(value && value->is_object(), item.parsesToObject);
    }
    for (const char* notString : {"1", "null", "\"a", "\"a\"x", "\"\\u00\"", "\"\xff\""}) {
        EXPECT_FALSE(core::jsonStringValue(notString)) << notString;
    }
}

TEST(JsonScan, NeverTakesAChangedTextThatParseJsonReadsOtherwise) {
    // Single-byte changes of a text with every kind of value: each one the
    // scan takes must parse to the same members.
    const std::string base = R"({"s":"a\u00e9\"\\ 日本","n":-12.5e-3,"i":42,"l":[true,false,null,{"x":[]}],"o":{"k":"v"}})";
    // The last three bytes are a control character, a byte that cannot occur in UTF-8, and the
    // first byte of a three-byte character without its rest.
    const std::string alphabet = "{}[]\":,\\u0123456789.eE+- tfnrlsa\x01\xff\xe6";
    // The fixed seed repeats the same 4000 changes on each run, so a failure can be reproduced.
    std::mt19937 random(20261217);
    int taken = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string text = base;
        const std::size_t at = random() % text.size();
        switch (random() % 3) {
        case 0: text[at] = alphabet[random() % alphabet.size()]; break;
        case 1: text.erase(at, 1); break;
        default: text.insert(at, 1, alphabet[random() % alphabet.size()]); break;
        }
        if (!core::scanJsonObject(text)) continue;
        ++taken;
        SCOPED_TRACE(text);
        expectSameAsParsed(text);
    }
    // Had the scan refused every changed text, the loop would have compared nothing and passed.
    EXPECT_GT(taken, 0);
}

} // namespace
