#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "etax_lab/etax_namespaces.h"
#include "etax_lab/fiscal_engine.h"

namespace etax {

// The fixed refusals of the XML side of the engine. what() is the text form
// "code: message" that the layers show as an issue.
class Koa110Exception : public std::runtime_error {
public:
    // One of the known codes ("result_mismatch", "xml_money_limit",
    // "invalid_xml_character", "invalid_metadata", "invalid_field_set",
    // "invalid_field_order", "contradictory_state", "empty_fragment"); its
    // message is fixed. An unknown code is a programming error (StateError).
    explicit Koa110Exception(std::string_view code);

    const std::string& code() const noexcept { return code_; }
    const std::string& message() const noexcept { return message_; }
    std::string toString() const { return what(); }

private:
    Koa110Exception(std::string code, std::string message);
    std::string code_;
    std::string message_;
};

// The engine's one money overflow: an amount beyond what a money field holds
// (or beyond 64 bits on the way there). Caught by its type; its code stays
// "xml_money_limit" and its text the fixed one.
class MoneyLimitExceeded : public Koa110Exception {
public:
    MoneyLimitExceeded() : Koa110Exception("xml_money_limit") {}
};

// The largest magnitude e-Tax XML money fields hold: 15 digits, sign apart.
inline constexpr std::int64_t maxXmlMoney = 999999999999999;

// Throws "xml_money_limit" unless value is an integer within +-999999999999999
// (null and reals are refused too).
void checkXmlMoney(const core::Json& value);
void checkXmlMoney(std::int64_t value);

struct Koa110Field {
    std::string path;   // below AIG00000, e.g. "AIG00020/AIG00030"
    std::string state;  // "known", "unknown", "out_of_scope", "not_applicable"
    std::optional<std::int64_t> value;
    std::string source; // "inputs.sales", "result.revenue", ...

    core::Json toJson() const;
};

struct Koa110Document {
    int year = 2026;
    std::vector<Koa110Field> fields;
};

struct Koa110Conversion {
    int year = 2026;
    std::string scenario = "ANNUAL";
    std::vector<Koa110Field> fields;
    std::vector<std::string> diagnostics;
    std::optional<Koa110Document> document;

    core::Json toJson() const;
};

// The income-tax namespace of the e-Tax schemas, as the KOA110 fragment declares it.
inline constexpr std::string_view koa110Namespace = shotokuNamespace;

class Koa110Adapter {
public:
    // Re-evaluates the input and refuses a result that differs in any detail
    // ("result_mismatch"); refusals of the input itself propagate.
    Koa110Conversion convert(const core::Json& input, const FiscalResult& result) const;
};

} // namespace etax
