#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"
#include "etax_lab/official_tree.h"

namespace etax {

class SyntheticIdentity;

// Turns the document of a blue-return filer into its final form: the
// blue-return general statement KOA210 in place of KOA110 (or KOA110 removed
// when the section has no business activity), the blue-return figures on the
// first sheet, the blue-return real-estate statement KOA220 in place of
// KOA130 when the section has rentals, and the catalogue rebuilt. Without a
// blue-return section the document comes back unchanged. profile may be null.
std::string aoiroForms2026(std::string document, const core::Json& business, const core::Json& details,
                           const core::Json& extra, const core::Json* profile, const core::Json& values,
                           const SyntheticIdentity& identity);

// The schema-ordered content of a blue-return sheet; with a group, one
// element of that group holding the fields below it (a row of a table).
std::string aoiroTree(std::string_view sheet, const ElementMap& fields, std::string_view group = {});
// The element holding the date in era form, trimmed to the element's type.
std::string aoiroDate(std::string_view code, std::string_view date);
// The balance-sheet sheet (KOA210-4 or KOA220-4) of a balance map; income is
// the income before the special deduction on the closing capital side.
std::string aoiroBalanceSheet(std::string_view form, const core::Json& balance, std::int64_t income);

// Constant tables of the statements.
struct BalanceAccountCodes {
    std::string_view key;
    std::string_view opening; // empty: the sheet has only a closing column
    std::string_view closing;
};
struct BalanceSheetCodes {
    std::string_view date;
    std::string_view openingAssetsDate;
    std::string_view openingLiabilitiesDate;
    std::string_view openingAssetsTotal;
    std::string_view closingAssetsTotal;
    std::string_view openingClaimsTotal;
    std::string_view closingClaimsTotal;
    std::string_view income;
};
const std::vector<std::pair<std::string_view, std::string_view>>& aoiroSheetNotations();
const std::vector<std::pair<std::string_view, std::string_view>>& aoiroDateTypes();
const std::vector<BalanceAccountCodes>& balanceAccountCodes(std::string_view form);
const BalanceSheetCodes& balanceSheetCodes(std::string_view form);

// The KOA220 step of aoiroForms2026.
std::string aoiroRentalStatement(std::string document, const core::Json& extensions, const core::Json& aoiro,
                                 const core::Json& values, const SyntheticIdentity& identity);

} // namespace etax
