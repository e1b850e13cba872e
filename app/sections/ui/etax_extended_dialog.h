#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/shell/record_ids.h"
#include "core/json.h"

class QWidget;

namespace app {

class NameSuggestions;

// The record dialog of an inherited annuity: the record to edit (none for a
// new one); answers the record, or none when cancelled.
using InheritedAnnuityEditor = std::function<std::optional<core::Json>(QWidget* parent, const core::Json* record)>;

// The pensions ("pensions") or the self-medication purchases (any other
// section name) of the return, checked by their calculator at the age of a
// declarant born on birth; answers the changed copy of the section map, or
// none when cancelled. Inherited annuities in the pension list are edited
// with inherited, by default the inherited annuity dialog. The payer and
// issuer fields offer the names given.
std::optional<core::Json> editExtendedFiscal(QWidget* parent, std::string_view section,
                                             const core::Json& extensions2026, const std::string& birth,
                                             RecordIdClock& ids = RecordIdClock::system(),
                                             InheritedAnnuityEditor inherited = {},
                                             std::shared_ptr<const NameSuggestions> names = {});

} // namespace app
