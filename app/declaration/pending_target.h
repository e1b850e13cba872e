#pragma once

namespace app {

// Where a pending item of the declaration leads.
enum class PendingTarget {
    information, classification, company, revenue, purchase, inventory, assets, wages, rental, rents, aoiro,
    disposal, carryforward, social, family, life, earthquake, medical, pensions, investments, realEstate, salary,
    salaryAdjustment,
};

} // namespace app
