#pragma once

#include <span>
#include <string>
#include <string_view>

#include "app/declaration/engine_issue.h"
#include "app/declaration/pending_target.h"

namespace app {

// What the user is told of an issue: one of the declaration's instructions,
// or (worded) the engine's own text through the general wording.
enum class IssueHint {
    worded,        // the engine's text, its lab words replaced; a general text in ja
    taxpayerData,  // the taxpayer data to correct, naming the fields that fail
    blankAmount,   // the amount fields left blank
    expenseDetail, // an expense detail (wages, rent) to complete
    businessForm,  // the business form that cannot be built yet
    counterparty,  // a customer or supplier without name or address
    rents,         // the rent payments and their business part
    inventory,     // the opening and closing stock
    family,        // a relative's data and documents
    carryforward,  // a loss carried forward and its documents
    assets,        // an asset's record, linked payments and business part
    insurance,     // paid insurance and contributions
    medical,       // medical receipts
    officialForm,  // the official form that could not be built
    otherRevenue,  // an old "other revenue" that differs from the books
    unbookedVehicle, // vehicle operations whose vehicle this device lacks
    moneyLimit,    // an amount too large for a money field
    asWritten,     // a text already worded for the user where it was made
};

// Where an issue with one code leads: the section that fixes it and the
// instruction shown. One row per code the engine can emit and per code of
// the program's own issues (own_issue_codes.h).
struct IssueRoute {
    std::string_view code;
    PendingTarget target;
    IssueHint hint;
};

std::span<const IssueRoute> issueRoutes();
// The route of a code; a code no row names (a newer engine's, or none)
// leads to the declaration's information with the engine's own words.
const IssueRoute& issueRoute(std::string_view code);

// The section the issue belongs to.
PendingTarget targetOfIssue(const EngineIssue& issue);

} // namespace app
