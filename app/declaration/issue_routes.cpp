#include "app/declaration/issue_routes.h"

#include <algorithm>
#include <array>

namespace app {
namespace {

using T = PendingTarget;
using H = IssueHint;

constexpr std::array<IssueRoute, 54> kRoutes = {{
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
}};

constexpr IssueRoute kUnknown{"", T::information, H::worded};

} // namespace

std::span<const IssueRoute> issueRoutes() { return kRoutes; }

const IssueRoute& issueRoute(std::string_view code) {
    const auto found =
        std::find_if(kRoutes.begin(), kRoutes.end(), [code](const IssueRoute& row) { return row.code == code; });
    return found == kRoutes.end() ? kUnknown : *found;
}

PendingTarget targetOfIssue(const EngineIssue& issue) { return issueRoute(issue.code).target; }

} // namespace app
