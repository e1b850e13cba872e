#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/civil_time.h"
#include "core/json.h"

namespace app {

// The depreciation methods, in the order the asset editor lists them. Stored
// by name.
enum class DepreciationMethod {
    linear,
    oldLinear,
    oldDeclining,
    declining200,
    declining250,
    immediate,
    pooled,
    blueImmediate,
    manual,
    none,
};

const std::vector<DepreciationMethod>& depreciationMethods();
// The stored name ("linear", "oldLinear" ...).
std::string_view methodName(DepreciationMethod method) noexcept;
// ArgumentError naming the value for a name outside the list.
DepreciationMethod methodFromName(std::string_view name);
// The bilingual label ("定額法 · Linear"), and its form in the user's language.
std::string_view methodBilingual(DepreciationMethod method) noexcept;
std::string methodLabel(DepreciationMethod method);

// One row of the asset-kind table.
struct AssetKind {
    std::string_view id;
    std::string_view bilingual;        // Japanese term · Portuguese term
    std::optional<int> life;           // statutory life proposed by the editor
    std::string_view category;         // tools, vehicles, machines, buildings, fixtures, land

    std::string label() const;         // in the user's language
};

// The 23 kinds, in list order.
const std::vector<AssetKind>& assetKinds();
const AssetKind* findAssetKind(std::string_view id) noexcept;

// A map keyed by calendar year, in the order its keys were read or set.
template <typename T>
using YearMap = std::vector<std::pair<std::int64_t, T>>;

// The stored record of one business asset ("bem-" + 32 hex + ".json").
// Dates are local calendar dates.
struct FixedAsset {
    std::string id;
    std::string name;
    std::string kind;                  // id of an assetKinds() row
    std::int64_t cost = 0;
    core::CivilDate purchaseDate{};
    core::CivilDate useDate{};
    std::int64_t life = 0;
    DepreciationMethod method = DepreciationMethod::linear;
    std::int64_t quantity = 1;
    std::int64_t businessPercent = 100;
    YearMap<std::vector<std::int64_t>> monthlyBusinessPercents;
    YearMap<std::int64_t> percentChanges;
    YearMap<std::int64_t> manualCharges;
    std::optional<std::int64_t> firstCalculationYear;
    std::int64_t priorDepreciation = 0;
    std::optional<std::int64_t> revisedBasis;
    std::optional<core::CivilDate> disposalDate;
    std::string disposalReason;
    std::optional<std::int64_t> saleValue;
    std::vector<std::string> purchaseEntryIds;
    std::vector<std::pair<std::string, std::int64_t>> purchaseAllocations;
    bool confirmed = false;
    bool used = false;
    std::int64_t elapsedMonths = 0;
    bool shortLife = false;
    bool specialEligible = false;
    bool rental = false;
    bool mainRentalBusiness = false;
    std::string notes;
    std::vector<core::Json> usageEvents;          // conversion events, carried as read
    std::optional<core::Json> fiscalRelief;       // relief link (a map)
    std::optional<core::Json> privateConversion;  // a map
    std::optional<core::Json> usedLifeInfo;       // a map

    // Reads a stored map and validates it. A missing required key or a value
    // of the wrong type fails with TypeError, an unknown method with
    // ArgumentError, an unreadable date with the date parser's
    // FormatException; validation failures as validate().
    static FixedAsset fromJson(const core::Json& map);
    // The stored form, keys in the record's fixed order.
    core::Json toJson() const;

    // Throws FormatException with a translated message for the first rule the
    // record breaks (the relief and used-life calculators' own failures pass
    // through).
    void validate() const;

    // The kind's table row (every valid record has one; StateError otherwise).
    const AssetKind& assetKind() const;
    // The part of a linked payment of entryAmount yen that this asset takes.
    std::int64_t allocation(std::string_view entryId, std::int64_t entryAmount) const;
    // linear bought before 2007-04-01 counts as oldLinear.
    DepreciationMethod effectiveMethod() const;
    // Acquisition cost and date that count for tax after an exchange or
    // replacement relief.
    std::int64_t fiscalAcquisitionCost() const;
    core::CivilDate fiscalHoldingDate() const;

    // Lookups in the year maps.
    const std::vector<std::int64_t>* monthlyPercentsOf(std::int64_t year) const noexcept;
    std::optional<std::int64_t> percentChangeOf(std::int64_t year) const noexcept;
    std::optional<std::int64_t> manualChargeOf(std::int64_t year) const noexcept;
};

// Checks an asset's business/private conversion events: strictly later dates
// from the use date on, alternating uses starting with a withdrawal, all
// before the disposal, each with a reason, on an ordinarily depreciated
// asset. Throws FormatException with the first failed rule's message.
void validateAssetUseHistory(const FixedAsset& asset);

// How asset dates are written: local date-time with milliseconds, no zone
// ("2025-04-01T00:00:00.000").
std::string assetDateText(const core::CivilDate& date);

} // namespace app
