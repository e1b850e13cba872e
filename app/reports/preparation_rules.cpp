/*
 * Holds the rules of a preparation as free functions without state: how its values sit in the
 * fiscal-year map, which lines the user must fill, when the whole is ready, and how its files are
 * named. readPreparation and writePreparation are a pair and must build their keys alike, both
 * starting from preparationPrefix. A value absent from a map means pending and 0 means confirmed,
 * and the readiness check depends on that difference surviving the store.
 */
#include "app/reports/preparation_rules.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <set>

namespace app {

std::string_view regimeName(TaxRegime regime) noexcept { return regime == TaxRegime::white ? "white" : "blue"; }
std::string_view regimeLabel(TaxRegime regime) noexcept { return regime == TaxRegime::white ? "白色申告" : "青色申告"; }
std::string_view regimeFormName(TaxRegime regime) noexcept {
    return regime == TaxRegime::white ? "収支内訳書" : "青色申告決算書";
}
std::string_view regimeFileCode(TaxRegime regime) noexcept { return regime == TaxRegime::white ? "shiro" : "ao"; }

std::optional<TaxRegime> declarationRegime(const core::Json& draft) {
    const core::Json& input = core::valueAt(draft, "input");
    if (!input.is_object()) return std::nullopt;
    // Blue needs an object at the end of this chain; an input that has something else there counts
    // as white.
    const bool blue = core::valueAt(core::valueAt(core::valueAt(input, "extra"), "extensions2026"), "aoiro").is_object();
    return blue ? TaxRegime::blue : TaxRegime::white;
}

std::string preparationPrefix(TaxRegime regime) { return "preparation." + std::string(regimeName(regime)) + "."; }

PreparationValues readPreparation(const core::Json& fiscalYear, TaxRegime regime) {
    PreparationValues values;
    if (!fiscalYear.is_object()) return values;
    const std::string prefix = preparationPrefix(regime);
    for (auto line : declarationLines()) {
        const auto stored = core::asInt64(core::valueAt(fiscalYear, prefix + "adjustment." + std::string(lineInfo(line).name)));
        // A line enters the map only when an integer was read, so a missing one stays pending
        // instead of turning into 0.
        if (stored) values.adjustments[line] = *stored;
    }
    const std::string bluePrefix = prefix + "blue.";
    // For blue the full prefix is "preparation.blue.blue.", so
    // "preparation.blue.blue.asset.cash.opening" is read back as "asset.cash.opening".
    for (const auto& [key, value] : fiscalYear.items())
        if (key.starts_with(bluePrefix))
            if (const auto number = core::asInt64(value)) values.blueValues[key.substr(bluePrefix.size())] = *number;
    // Must follow the loop over the lines, because the fallback looks for a depreciation value
    // among the adjustments just read.
    const core::Json* autoFlag = core::find(fiscalYear, prefix + "assetAuto");
    if (autoFlag)
        values.assetAuto = core::asInt64(*autoFlag) == 1;
    else
        values.assetAuto = !values.adjustments.contains(DeclarationLine::depreciation);
    return values;
}

core::Json writePreparation(const core::Json& fiscalYear, TaxRegime regime, const PreparationValues& values,
                            bool hasRegisteredAssets) {
    const std::string prefix = preparationPrefix(regime);
    core::Json out = core::Json::object();
    // Dropping every old key of the regime first is what makes a blanked field disappear from the
    // store; merely overwriting would leave its former value behind.
    if (fiscalYear.is_object())
        for (const auto& [key, value] : fiscalYear.items())
            if (!key.starts_with(prefix)) out[key] = value;
    out[prefix + "assetAuto"] = hasRegisteredAssets && values.assetAuto ? 1 : 0;
    for (const auto& [line, value] : values.adjustments) out[prefix + "adjustment." + std::string(lineInfo(line).name)] = value;
    for (const auto& [key, value] : values.blueValues) out[prefix + "blue." + key] = value;
    return out;
}

std::vector<DeclarationLine> manualLines(TaxRegime regime, bool depreciationFromAssets) {
    std::vector<DeclarationLine> lines;
    for (auto line : declarationLines()) {
        // preparationReady waits for the lines it is given, so a line skipped here does not hold
        // readiness back when this list is passed to it.
        if (!isManualLine(line)) continue;
        if (line == DeclarationLine::depreciation && depreciationFromAssets) continue;
        if (line == DeclarationLine::familyDeduction && regime == TaxRegime::blue) continue;
        lines.push_back(line);
    }
    return lines;
}

ManualValues effectiveAdjustments(const ManualValues& adjustments, bool depreciationFromAssets,
                                  std::optional<std::int64_t> assetDepreciation) {
    // Works on a copy: the typed depreciation survives in the caller's map and shows again once
    // the switch is turned off.
    ManualValues effective = adjustments;
    if (depreciationFromAssets) {
        if (assetDepreciation)
            effective[DeclarationLine::depreciation] = *assetDepreciation;
        else
            effective.erase(DeclarationLine::depreciation);
    }
    return effective;
}

bool preparationReady(const DeclarationSummary& summary, const std::vector<DeclarationLine>& offeredLines,
                      const ManualValues& effective, const ReadinessInput& input) {
    if (!summary.unclassified().empty()) return false;
    // Presence is tested, not the amount, so a line confirmed as 0 passes.
    for (auto line : offeredLines)
        if (!effective.contains(line)) return false;
    // Applies even when the depreciation is typed by hand, since the switch is not consulted here.
    if (input.hasRegisteredAssets && input.assetProblems) return false;
    if (input.regime == TaxRegime::white) return true;
    // Blue without a mirror is treated as not ready, which also guards the dereference below.
    if (!input.blueMirror || !input.blueMirror->income()) return false;
    return input.blueMirror->requiresBalance() ? input.blueMirror->balanced() : true;
}

std::vector<int> preparationYears(int selectedYear, const std::vector<int>& entryYears,
                                  const std::vector<int>& assetYears) {
    // The set removes duplicates and sorts downwards: selected 2024, entries 2023 and 2025, asset
    // 2019 gives 2025, 2024, 2023, 2019.
    std::set<int, std::greater<>> years{2025, selectedYear};
    years.insert(entryYears.begin(), entryYears.end());
    years.insert(assetYears.begin(), assetYears.end());
    return {years.begin(), years.end()};
}

std::string preparationFileName(PreparationOutput output, TaxRegime regime, int year) {
    const std::string y = std::to_string(year);
    // The two mirrors have fixed names whatever the regime; the other outputs take its code, as in
    // "shiro-folha-de-conferencia-2025.pdf" for the white worksheet.
    switch (output) {
    case PreparationOutput::officialForm: return std::string(regimeFileCode(regime)) + "-modelo-oficial-" + y + ".pdf";
    case PreparationOutput::whiteMirror: return "shiro-espelho-" + y + ".pdf";
    case PreparationOutput::blueMirror: return "ao-espelho-" + y + ".pdf";
    case PreparationOutput::worksheet: return std::string(regimeFileCode(regime)) + "-folha-de-conferencia-" + y + ".pdf";
    }
    return {};
}

std::string officialFormAsset(TaxRegime regime, int year) {
    return "assets/tax/" + std::string(regimeFileCode(regime)) + "-" + std::to_string(year) + ".pdf";
}

std::string withPdfExtension(std::string path) {
    std::string lower = path;
    // Only the copy is lowered, so "Report.PDF" is returned unchanged and "report" becomes
    // "report.pdf". The unsigned char parameter matters because std::tolower is undefined for
    // negative values, which bytes of Japanese names can be.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (!lower.ends_with(".pdf")) path += ".pdf";
    return path;
}

} // namespace app
