/*
 * Maps the code of an issue to the section of the declaration that fixes it and to the kind of
 * instruction shown for it. A lookup scans one constant table from the top and falls back to a
 * single shared default row, so it always has a row to return. The target alone is read from that
 * same lookup, so it cannot disagree with the whole row. Nothing here changes while the program
 * runs, so calls may come in any order.
 */
#include "app/declaration/issue_routes.h"

#include <algorithm>
#include <array>

namespace app {
namespace {

using T = PendingTarget;
using H = IssueHint;

// Codes must stay unique, since the first match wins and a later row with the same code would not
// be reached. The array size is written by hand: 59 rows down to the marker for the program's own
// issues and 20 after it make 79. A row added without raising it does not compile; a size raised
// too far compiles and leaves blank rows at the end. The own codes are typed here as literals, so
// one renamed in own_issue_codes.h must be renamed here too, or its issues fall to the default
// row.
constexpr std::array<IssueRoute, 79> kRoutes = {{
    {"input_contract", T::information, H::taxpayerData},
    {"input_refused", T::information, H::taxpayerData},
    {"input_failure", T::information, H::taxpayerData},
    {"records_usage", T::classification, H::worded},
    {"records_vehicle_lifecycle", T::classification, H::worded},
    {"records_wages", T::wages, H::worded},
    {"records_business_share", T::classification, H::worded},
    {"records_classification", T::classification, H::worded},
    {"records_inventory", T::inventory, H::inventory},
    {"records_assets", T::assets, H::assets},
    {"records_refused", T::information, H::worded},
    {"asset_sheets", T::assets, H::assets},
    {"foreign_dependents", T::family, H::family},
    {"inventory_disasters", T::inventory, H::inventory},
    {"disposals", T::disposal, H::worded},
    {"accounting", T::information, H::worded},
    {"return_contract", T::information, H::worded},
    {"return_business_details", T::information, H::worded},
    {"return_summary", T::information, H::worded},
    {"return_family", T::family, H::family},
    {"return_salary", T::salary, H::worded},
    {"return_social", T::social, H::insurance},
    {"return_salary_adjustment", T::salaryAdjustment, H::worded},
    {"return_inventory", T::inventory, H::inventory},
    {"return_real_estate", T::realEstate, H::worded},
    {"return_investments", T::investments, H::worded},
    {"return_rental", T::rental, H::worded},
    {"return_blue_return", T::aoiro, H::worded},
    {"return_pensions", T::pensions, H::worded},
    {"return_disposals", T::disposal, H::worded},
    {"return_carryforward", T::carryforward, H::carryforward},
    {"return_life", T::life, H::insurance},
    {"return_earthquake", T::earthquake, H::insurance},
    {"return_medical", T::medical, H::medical},
    {"return_casualty", T::information, H::worded},
    {"return_settlement", T::information, H::worded},
    {"blank_amount", T::information, H::blankAmount},
    {"explicit_list", T::information, H::blankAmount},
    {"expense_details", T::information, H::expenseDetail},
    {"business_profile_scope", T::information, H::businessForm},
    {"counterparty_row", T::information, H::counterparty},
    {"blue_worker_without_rental", T::rental, H::worded},
    {"blue_worker_claimed_as_family", T::aoiro, H::worded},
    {"profile_field", T::information, H::taxpayerData},
    {"rent_sheet", T::rents, H::rents},
    {"document_decision", T::social, H::worded},
    {"employee_wages", T::wages, H::worded},
    {"paper_document", T::information, H::officialForm},
    {"electronic_document", T::information, H::officialForm},
    {"profile_missing", T::information, H::worded},
    {"medical_attachment", T::medical, H::medical},
    {"family_documents", T::family, H::family},
    {"loss_documents", T::carryforward, H::carryforward},
    {"capital_documents", T::disposal, H::worded},
    {"disposal_row", T::disposal, H::worded},
    {"disposal_year_review", T::disposal, H::worded},
    {"disposal_document", T::disposal, H::worded},
    {"disposal_year_absent", T::disposal, H::worded},
    {"money_limit", T::information, H::moneyLimit},
    // The program's own issues (own_issue_codes.h).
    {"rental_expense_missing", T::rental, H::worded},
    {"rental_unregistered", T::rental, H::worded},
    {"inventory_missing", T::inventory, H::inventory},
    {"classification_pending", T::classification, H::worded},
    {"other_revenue_outdated", T::information, H::otherRevenue},
    {"fiscal_year_only", T::information, H::worded},
    {"fiscal_input_missing", T::information, H::worded},
    {"salary_with_business", T::information, H::worded},
    {"blue_balance_assets", T::aoiro, H::worded},
    {"blue_wage_links", T::aoiro, H::worded},
    {"customers_total", T::revenue, H::worded},
    {"suppliers_total", T::purchase, H::worded},
    {"relief_basis", T::assets, H::assets},
    {"relief_pair", T::assets, H::assets},
    {"wages_unreported", T::wages, H::worded},
    {"vehicle_record_missing", T::classification, H::unbookedVehicle},
    {"family_salary_unlinked", T::aoiro, H::worded},
    {"family_salary_white", T::classification, H::worded},
    {"scrap_loss_link", T::disposal, H::worded},
    {"asset_record", T::assets, H::asWritten},
}};

// The code stays empty here, so a caller that needs the code it asked for must keep it: the row
// returned for a miss does not carry it.
constexpr IssueRoute kUnknown{"", T::information, H::worded};

} // namespace

// A view over the static table: nothing is copied and it stays valid for the whole run. The
// default row is not part of it.
std::span<const IssueRoute> issueRoutes() { return kRoutes; }

const IssueRoute& issueRoute(std::string_view code) {
    // The comparison is exact: "rent_sheet" finds the rents section with the rents hint, while
    // "rent" matches no row.
    const auto found =
        std::find_if(kRoutes.begin(), kRoutes.end(), [code](const IssueRoute& row) { return row.code == code; });
    return found == kRoutes.end() ? kUnknown : *found;
}

// Keeps only the section and drops the hint; an issue with an unlisted code lands on information.
PendingTarget targetOfIssue(const EngineIssue& issue) { return issueRoute(issue.code).target; }

} // namespace app
