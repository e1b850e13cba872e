#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"
#include "etax_lab/etax_structure.h"

namespace etax {

// One element of a form in schema order with its ancestor groups, outermost
// first.
struct AmountPath {
    std::string_view code;
    std::vector<std::string_view> groups;
};

// The amounts nested under their groups in the order of the table; a group
// is written once, where its first member stands. Codes without an amount
// are left out; zero is written.
std::string amountTree(const std::vector<AmountPath>& table, const std::map<std::string_view, std::int64_t>& amounts);

// The statement of the offset of losses (KOA080) of the year's disposals.
std::string writeCapitalOffsetForm(const core::Json& assessment, const core::Json& values,
                                   const SyntheticIdentity& identity);

// The fourth sheet (KOA020-4) and the short loss annex (KOA020-5) of the same
// offset when the total income stays negative. The references to the return
// kind and the kana name are written only when the document the pages go
// into holds their targets.
std::string writeCapitalFourthPages(const core::Json& assessment, const core::Json& values,
                                    std::string_view document);

} // namespace etax
