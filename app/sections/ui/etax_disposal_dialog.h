#pragma once

#include <optional>
#include <vector>

#include "app/assets/depreciation.h"
#include "app/store/entry.h"
#include "core/json.h"

class QWidget;

namespace app {

// Reviews how one asset left the business in the year (sale, exchange,
// withdrawal or scrap): the asset's year row, its stored answer (an empty
// map when never reviewed) and the book entries. Closes with the answer
// only when the disposal calculator calls it fiscally complete; none when
// cancelled.
std::optional<core::Json> editFiscalDisposal(QWidget* parent, const AssetYear& row, const core::Json& answer,
                                             const std::vector<Entry>& entries);

} // namespace app
