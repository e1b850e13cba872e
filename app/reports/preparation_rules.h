#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/reports/blue_tax_mirror.h"
#include "app/reports/report_data.h"
#include "core/json.h"

namespace app {

// The statement kind the user prepares; the name is its stored code.
enum class TaxRegime { white, blue };

std::string_view regimeName(TaxRegime regime) noexcept;     // "white", "blue"
std::string_view regimeLabel(TaxRegime regime) noexcept;    // 白色申告, 青色申告
std::string_view regimeFormName(TaxRegime regime) noexcept; // 収支内訳書, 青色申告決算書
std::string_view regimeFileCode(TaxRegime regime) noexcept; // "shiro", "ao"

// The regime a declaration draft was filed under: blue while its input holds
// an active blue-return section, white for any other input; none for a draft
// without an input (empty, or sealed by the extra password).
std::optional<TaxRegime> declarationRegime(const core::Json& draft);

// "preparation." + regime + ".": every key the preparation of that regime
// owns in the year's fiscal map begins with it.
std::string preparationPrefix(TaxRegime regime);

// What the user typed for one year and regime. A missing line or key is
// pending; 0 is confirmed as none.
struct PreparationValues {
    ManualValues adjustments;
    BlueInputs blueValues;
    bool assetAuto = true;
};

// The regime's keys of a fiscal-year map. Without a stored "assetAuto" the
// switch is on unless a depreciation value was stored.
PreparationValues readPreparation(const core::Json& fiscalYear, TaxRegime regime);

// The map with the regime's keys replaced by `values`; every other key (the
// other regime's, the fiscal data's) is kept as it is. "assetAuto" is stored
// as 1 only when registered assets exist and the switch is on.
core::Json writePreparation(const core::Json& fiscalYear, TaxRegime regime, const PreparationValues& values,
                            bool hasRegisteredAssets);

// The hand-filled lines offered: own use, inventories, depreciation (unless
// taken from the assets), bad debts and, for white, the family deduction.
std::vector<DeclarationLine> manualLines(TaxRegime regime, bool depreciationFromAssets);

// The adjustments with the depreciation of the asset book when it is taken
// from the assets: the report's figure, or pending while the report has a
// problem (assetDepreciation none).
ManualValues effectiveAdjustments(const ManualValues& adjustments, bool depreciationFromAssets,
                                  std::optional<std::int64_t> assetDepreciation);

struct ReadinessInput {
    TaxRegime regime = TaxRegime::white;
    bool hasRegisteredAssets = false;
    bool assetProblems = false;
    const BlueTaxMirror* blueMirror = nullptr; // required for blue
};

// Whether the worksheet and the review mark may be used: nothing left to
// classify, every offered hand-filled line confirmed, no asset problem, and
// for blue a result after the deduction with the balance sheet balanced
// when the tier needs one.
bool preparationReady(const DeclarationSummary& summary, const std::vector<DeclarationLine>& offeredLines,
                      const ManualValues& effective, const ReadinessInput& input);

// 2025, the selected year, the years of the entries and the current year, and
// the start-of-use year of every asset, each once, newest first.
std::vector<int> preparationYears(int selectedYear, const std::vector<int>& entryYears,
                                  const std::vector<int>& assetYears);

enum class PreparationOutput { officialForm, whiteMirror, blueMirror, worksheet };
std::string preparationFileName(PreparationOutput output, TaxRegime regime, int year);
// The blank official form shipped for the year, under assets/tax/.
std::string officialFormAsset(TaxRegime regime, int year);
// Adds ".pdf" unless the path already ends so (in any case).
std::string withPdfExtension(std::string path);

} // namespace app
