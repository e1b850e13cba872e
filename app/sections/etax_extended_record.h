#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/sections/section_frame.h"
#include "core/json.h"

namespace app {

class RecordIdClock;

// Which of the two sections the dialog edits: the pension list or the
// self-medication purchases.
enum class ExtendedSection { pensions, selfMedication };
// "pensions" is the pension list; every other name the self-medication form.
ExtendedSection extendedSectionOf(std::string_view name);

// The record dialog of one pension or one medicine purchase.
struct ExtendedForm {
    ExtendedSection section = ExtendedSection::pensions;
    SectionTexts texts;
    std::string kind = "public";
    bool policyholderPaid = false;
    bool confirmed = false;
};

const SectionFields& pensionFields();
const SectionFields& receiptFields();
const SectionFieldMessages& extendedMessages();
const std::vector<SectionChoice>& pensionKinds();
const std::vector<SectionChoice>& healthActions();

ExtendedForm extendedForm(ExtendedSection section, const core::Json* record);
const SectionFields& extendedFields(const ExtendedForm& form);
bool extendedFieldShown(const ExtendedForm& form, std::string_view key);
// The save button's condition: the confirmation, and for a private pension
// the premiums box too.
bool extendedSaveAllowed(const ExtendedForm& form);
SectionProblems extendedProblems(const ExtendedForm& form);

// The record from a copy of the edited one (unknown keys survive), with the
// shown fields and the section's fixed flags.
core::Json extendedRecord(const ExtendedForm& form, const core::Json* edited, const std::string& id);

struct ExtendedSave {
    SectionProblems problems;
    std::optional<core::Json> record;
};
// Validates and builds the record; the list's save checks it with the others.
ExtendedSave saveExtendedRecord(const ExtendedForm& form, const core::Json* edited, RecordIdClock& ids);

// The list dialog's own state.
struct ExtendedList {
    ExtendedSection section = ExtendedSection::pensions;
    bool confirmed = false;
    // Self-medication only.
    std::string healthAction = "employer_check";
    std::string issuer;
};
ExtendedList extendedList(ExtendedSection section, const core::Json& copy);
// The records the list dialog starts from.
std::vector<core::Json> extendedRecords(ExtendedSection section, const core::Json& copy);
// The issuer field's message, or none.
std::optional<std::string> issuerProblem(const ExtendedList& list);

// The section map the list dialog closes with, the list checked by the
// section's calculator (the pensions at the declarant's age). Refusals are
// core::FormatException.
core::Json saveExtended(const ExtendedList& list, const core::Json& copy, const std::vector<core::Json>& records,
                        const std::string& birth);

inline constexpr std::string_view kExtendedRefusalJapanese = "入力内容と証明書を確認してください。";

} // namespace app
