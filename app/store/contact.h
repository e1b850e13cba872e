#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"

namespace app {

// A customer (contact of income entries) or supplier (of expense entries).
struct Contact {
    std::string name;
    bool isCustomer = false;
    // Set from the first rename on: the record file name kept for good.
    std::optional<std::string> stableId;

    // The record file name: the stable id, or one derived from kind and name.
    std::string id() const;
};

// The file name a contact of this kind and name is filed under before any
// rename: names differing only in case or surrounding white space share it.
std::string contactIdentity(std::string_view name, bool isCustomer);

// Names compare trimmed and lower-cased.
bool sameContactName(std::string_view a, std::string_view b);

// "name" and "isCustomer" required, "stableId" optional text; a key of the
// wrong type throws core::TypeError.
Contact contactFromRecord(const core::Json& record);

} // namespace app
