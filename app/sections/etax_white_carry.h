#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/sections/section_frame.h"
#include "core/json.h"

namespace app {

class RecordIdClock;

// The record dialog of one loss of an earlier white return.
struct WhiteLossForm {
    SectionTexts texts;
    int year = 2025;
    std::string kind = "business_disaster";
    bool fiveYear = false;
    bool tenPercent = false;
    bool confirmed = false;
};

const SectionFields& whiteLossAmountFields();
// The disaster date and the designation, shown with the five-year switch.
const SectionFields& whiteLossExtensionFields();
const SectionFieldMessages& whiteLossMessages();
const std::vector<int>& whiteLossYears();
// "2023 / 令和5" and so on.
std::string whiteLossYearLabel(int year);
const std::vector<SectionChoice>& whiteLossKinds();

WhiteLossForm whiteLossForm(const core::Json* record);
bool whiteLossFieldShown(const WhiteLossForm& form, std::string_view key);
// The ten-percent box applies only to a five-year loss that is not a
// casualty, of 2024 or later.
bool whiteLossTenPercentShown(const WhiteLossForm& form);
SectionProblems whiteLossProblems(const WhiteLossForm& form);

// The record, built anew (only the id of an edited one is kept); a hidden
// control contributes nothing.
core::Json whiteLossRecord(const WhiteLossForm& form, const std::string& id);

struct WhiteLossSave {
    SectionProblems problems;
    std::optional<core::Json> record;
};
// Validates, builds and checks the loss alone; refusals are core::FormatException.
WhiteLossSave saveWhiteLoss(const WhiteLossForm& form, const core::Json* edited, RecordIdClock& ids);

// A list row: "2024 · Sinistro pessoal (雑損失) · 5 anos" and its amounts.
std::string whiteLossRowTitle(const core::Json& record);
std::string whiteLossRowSubtitle(const core::Json& record);

// The section map the list dialog closes with; the whole list is checked.
core::Json saveWhiteCarry(const core::Json& copy, const std::vector<core::Json>& losses);

inline constexpr std::string_view kWhiteCarryRefusalJapanese = "同じ年・種類の損失の重複と過去の申告内容を確認してください。";
inline constexpr std::string_view kWhiteLossRefusalJapanese =
    "損失の年分・種類・金額と特定非常災害の要件を確認してください。";

} // namespace app
