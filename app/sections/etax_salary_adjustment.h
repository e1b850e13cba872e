#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/sections/section_frame.h"
#include "core/json.h"

namespace app {

class RecordIdClock;

// The record dialog of one person of the income-amount adjustment.
struct AdjustmentPersonForm {
    SectionTexts texts;
    std::string relation = "child";
    bool specialDisability = false;
    bool resident = true;
    bool alreadyPresented = false;
    bool paperPresentation = false;
    bool confirmed = false;
};

const SectionFields& adjustmentPersonFields();
const SectionFieldMessages& adjustmentPersonMessages();
const std::vector<SectionChoice>& adjustmentRelations();

AdjustmentPersonForm adjustmentPersonForm(const core::Json* person);
bool adjustmentFieldShown(const AdjustmentPersonForm& form, std::string_view key);
// The presentation boxes show only for a person abroad; the paper box only
// while the documents were not already given to the employer.
bool adjustmentAbroadShown(const AdjustmentPersonForm& form);
bool adjustmentPaperShown(const AdjustmentPersonForm& form);
SectionProblems adjustmentPersonProblems(const AdjustmentPersonForm& form);

// The person from a copy of the edited one less the keys that apply only
// abroad, which are written again where they apply.
core::Json adjustmentPersonRecord(const AdjustmentPersonForm& form, const core::Json* edited, const std::string& id);

struct AdjustmentPersonSave {
    SectionProblems problems;
    std::optional<core::Json> record;
};
// Validates, builds and checks the person alone; refusals are core::FormatException.
AdjustmentPersonSave saveAdjustmentPerson(const AdjustmentPersonForm& form, const core::Json* edited,
                                          RecordIdClock& ids);

// The section map the list dialog closes with; the whole list is checked,
// so a person given twice, or a second spouse, is refused here.
core::Json saveSalaryAdjustment(const core::Json& copy, const std::vector<core::Json>& persons);

// Brings the relationship documents of input.profile.documents up to date
// with the adjustment persons abroad who are not registered family members:
// those of the previous section are removed, those of the next added.
void attachSalaryAdjustmentDocuments(core::Json& input, const core::Json& previousExtensions,
                                     const core::Json& nextExtensions);

inline constexpr std::string_view kSalaryAdjustmentRefusalJapanese = "続柄・年齢・所得・障害区分を確認してください。";
inline constexpr std::string_view kAdjustmentPersonRefusalJapanese =
    "親族の年齢・所得・該当条件と国外書類の提出方法を確認してください。";

} // namespace app
