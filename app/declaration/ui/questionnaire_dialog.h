#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/declaration/etax_questionnaire.h"

class QWidget;

namespace app {

struct DeclarationEditorHost;

// Shows the questionnaire on an open state; true when the user saved (the
// state then holds the answers), false when cancelled. typedOtherRevenue is
// an "other revenue" typed earlier that the books do not bear out.
bool showQuestionnaireDialog(QWidget* parent, QuestionnaireState& state,
                             std::optional<std::int64_t> typedOtherRevenue);

// The page's questionnaire: the dialog on a copy of the draft, the save
// through the host and, after the blue return was chosen for the first
// time, the blue-return settings.
void questionnaire(const DeclarationEditorHost& host, std::vector<std::string> highlight = {});

} // namespace app
