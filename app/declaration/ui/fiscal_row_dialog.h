#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/record_ids.h"
#include "core/json.h"

class QWidget;

namespace app {

class NameSuggestions;

struct FiscalRowOptions {
    // Lower-case trimmed counterparty name -> its address.
    std::map<std::string, std::string> addresses;
    // Builds a panel shown above the fields (the counterparty totals).
    std::function<QWidget*()> header;
    std::optional<std::string> nameGroup;
    // The draft's salary slips, offered as earlier employments.
    std::vector<core::Json> previousCandidates;
    std::optional<std::string> taxpayerAddress;
    // The names the name fields offer; none leaves them plain.
    std::shared_ptr<const NameSuggestions> names;
};

// The row editor: one row of a kind, the given row or none for a new one,
// with the marked fields outlined red. Answers the concluded row, or none
// when cancelled; saves nothing itself.
std::optional<core::Json> fiscalRow(QWidget* parent, std::string_view kind, const core::Json* row,
                                    std::vector<std::string> marked, const FiscalRowOptions& options = {},
                                    RecordIdClock& ids = RecordIdClock::system());

} // namespace app
