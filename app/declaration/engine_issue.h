#pragma once

#include <string>
#include <vector>

#include "core/json.h"

namespace app {

// One issue of the engine's result as the program routes it: by its code,
// never by its words. The message is the engine's worded text, kept for the
// log and for the general wording of an issue no section explains better.
struct EngineIssue {
    std::string code;
    std::string message;
    core::Json args = core::Json::object();
};

// The issues of a result's list ("issues" or "electronic_issues"), in order.
// A map without a text code keeps an empty code, which routes as an unknown one.
std::vector<EngineIssue> engineIssuesOf(const core::Json& list);

} // namespace app
