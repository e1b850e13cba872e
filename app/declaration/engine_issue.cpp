/*
 * Turns a JSON list of issues into EngineIssue values with fixed field types; anything but a list
 * gives no issues, and entries that are not maps are skipped.
 */
#include "app/declaration/engine_issue.h"

namespace app {

std::vector<EngineIssue> engineIssuesOf(const core::Json& list) {
    std::vector<EngineIssue> issues;
    if (!list.is_array()) return issues;
    for (const core::Json& item : list) {
        if (!item.is_object()) continue;
        const core::Json& message = core::valueAt(item, "message");
        const core::Json& code = core::valueAt(item, "code");
        const core::Json& args = core::valueAt(item, "args");
        // A message that is not text is kept as compact JSON.
        issues.push_back({code.is_string() ? code.get<std::string>() : std::string(),
                          message.is_string() ? message.get<std::string>() : core::compactJson(message),
                          args.is_object() ? args : core::Json::object()});
    }
    return issues;
}

} // namespace app
