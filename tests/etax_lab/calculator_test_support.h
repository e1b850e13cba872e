#pragma once

#include <string>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/json.h"

namespace etax::testing {

// The message of the FormatException that f throws, or "<accepted>" when it
// throws none. Other exceptions pass through and fail the test.
template <class F>
std::string formatRefusal(F&& f) {
    try {
        f();
    } catch (const core::FormatException& e) {
        return e.message();
    }
    return "<accepted>";
}

// Each key of expected holds the same value (integers and reals kept apart).
inline void expectSubset(const core::Json& actual, const core::Json& expected) {
    for (const auto& item : expected.items()) {
        const core::Json* value = core::find(actual, item.key());
        ASSERT_NE(value, nullptr) << "missing " << item.key();
        EXPECT_EQ(core::compactJson(*value), core::compactJson(item.value())) << item.key();
    }
}

// A copy of base with patch merged in (RFC 7386: null removes a key).
inline core::Json patched(core::Json base, const core::Json& patch) {
    base.merge_patch(patch);
    return base;
}

} // namespace etax::testing
