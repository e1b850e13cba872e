#pragma once

// Functions that golden case files may name. A test file registers its own
// with TOLVEK_REGISTER_CASE; the golden runner looks them up by name.

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/json.h"

namespace etax::testing {

// Takes the case's "input" and returns the result to compare with "expected";
// a throw is compared with "expected_error" (the exception's what()).
using CaseFunction = std::function<core::Json(const core::Json& input)>;

inline std::map<std::string, CaseFunction>& caseRegistry() {
    static std::map<std::string, CaseFunction> registry;
    return registry;
}

inline const CaseFunction* findCase(const std::string& name) {
    const auto& registry = caseRegistry();
    const auto found = registry.find(name);
    return found == registry.end() ? nullptr : &found->second;
}

struct CaseRegistrar {
    CaseRegistrar(std::string name, CaseFunction function) {
        caseRegistry().emplace(std::move(name), std::move(function));
    }
};

} // namespace etax::testing

#define TOLVEK_CASE_CONCAT_INNER(a, b) a##b
#define TOLVEK_CASE_CONCAT(a, b) TOLVEK_CASE_CONCAT_INNER(a, b)
// TOLVEK_REGISTER_CASE("FiscalEngine.evaluate", [](const core::Json& in) { ... });
#define TOLVEK_REGISTER_CASE(name, ...)                                                                  \
    static const ::etax::testing::CaseRegistrar TOLVEK_CASE_CONCAT(tolvekCaseRegistrar_, __COUNTER__) { \
        name, __VA_ARGS__                                                                                \
    }
