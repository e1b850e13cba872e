#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/declaration/etax_profile_input.h"
#include "app/declaration/picked_text.h"
#include "core/json.h"

namespace app {

// One tap-to-fill choice under the issuer field of a social insurance row.
struct IssuerSuggestion {
    std::string label; // shown on the chip, in the selected language
    std::string value; // put into the issuer field
    friend bool operator==(const IssuerSuggestion&, const IssuerSuggestion&) = default;
};

// The issuers offered for a social insurance kind: the municipal office
// (with the taxpayer's own municipality for national health insurance),
// the pension service for the national pension, both for any other kind.
std::vector<IssuerSuggestion> socialIssuerSuggestions(std::string_view kind,
                                                       std::optional<std::string_view> taxpayerAddress);

// The municipality (city, town, village or Tokyo ward) a Japanese address
// begins with, after an optional postal code and prefecture; none when the
// address does not start with one.
std::optional<std::string> municipalityOf(std::optional<std::string_view> address);

// --- The questionnaire of the taxpayer's data --------------------------

struct QuestionnaireField {
    std::string_view key;
    PickedText label; // empty for the telephone parts, shown by their own control
};

// The 22 answers in the order of the dialog.
const std::vector<QuestionnaireField>& questionnaireFields();
bool isQuestionnaireAmountKey(std::string_view key);
bool isQuestionnaireDateKey(std::string_view key);

// One open questionnaire: the answers and choices; nothing reaches the
// draft before the save.
struct QuestionnaireState {
    FiscalAnswers answers;
    bool lossChoice = false;
    bool blue = false;
    bool hadBlue = false; // the draft had a blue-return section at opening
    bool scopeConfirmed = false;
    std::vector<std::string> highlight;
    std::optional<std::string> reveal; // the field (or "scope") to scroll to
};

// Opens on a draft: the answers from its input, "other_revenue" from the
// books' total of the year (none: empty).
QuestionnaireState openQuestionnaire(const core::Json& draft, std::optional<std::int64_t> booksOtherRevenue,
                                     std::vector<std::string> highlight = {});

// The save on the caller's copy of the draft: the first save makes the
// input, later ones rewrite the answered keys. tradeName is the business
// record's name ("" without one).
void saveQuestionnaire(core::Json& draft, const QuestionnaireState& state, const std::string& tradeName);

// After a save that chose the blue return for the first time the blue-return
// settings open.
inline bool opensBlueSettings(const QuestionnaireState& state) { return state.blue && !state.hadBlue; }

// A field marked red: highlighted and blank or with a problem.
bool questionnaireFieldRed(const QuestionnaireState& state, std::string_view key);

// The copy-address and prefecture actions of the dialog.
void usePrefecture(QuestionnaireState& state, const std::string& prefecture);
// A postal code that gives a prefecture fills a blank current address.
void postalCodeTyped(QuestionnaireState& state);

} // namespace app
