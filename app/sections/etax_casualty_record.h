#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/sections/section_frame.h"
#include "core/json.h"

namespace app {

class RecordIdClock;

// The record dialog of one casualty, as the user fills it.
struct CasualtyForm {
    SectionTexts texts;
    std::string cause = "disaster";
    std::string owner = "self";
    bool removalExpenses = false;
    bool fiveYear = false;
    std::string designationReference;
    bool confirmed = false;
};

// The return's year and the longest description the form holds (UTF-16 units).
inline constexpr int kCasualtyYear = 2026;
inline constexpr std::size_t kCasualtyDescriptionLimit = 24;
// Above it the relative's asset no longer counts for the deduction.
inline constexpr std::int64_t kCasualtyRelativeIncomeLimit = 620'000;

const SectionFields& casualtyFields();
const SectionFieldMessages& casualtyMessages();

const std::vector<SectionChoice>& casualtyCauses();
const std::vector<SectionChoice>& casualtyOwners();

// The form of a record (none: a new record); the confirmation is never ticked.
CasualtyForm casualtyForm(const core::Json* record);

// Which controls the form shows now.
bool casualtyFieldShown(const CasualtyForm& form, std::string_view key);
bool casualtyDisasterOptionsShown(const CasualtyForm& form);
bool casualtyDesignationShown(const CasualtyForm& form);

SectionProblems casualtyProblems(const CasualtyForm& form);

// The record the dialog saves, from what the form shows (a hidden control
// contributes nothing); id is the edited record's or a new one.
core::Json casualtyRecord(const CasualtyForm& form, const std::string& id);

// Saves the form: validated (problems answered, nothing built), the
// confirmation required, the record checked by the casualty calculator.
// Refusals are core::FormatException; the record is answered when it passes.
struct CasualtySave {
    SectionProblems problems;
    std::optional<core::Json> record;
};
CasualtySave saveCasualty(const CasualtyForm& form, const core::Json* edited, RecordIdClock& ids);

// The fixed Japanese text of the casualty dialogs' error line.
inline constexpr std::string_view kCasualtyRefusalJapanese =
    "入力内容を確認してください（必須項目・金額・日付・貸借の一致など）。";

} // namespace app
