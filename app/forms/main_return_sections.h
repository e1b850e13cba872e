#pragma once

#include "app/forms/form_drawing.h"
#include "core/json.h"

// The sections of the main return's pages, each drawing its own form.
namespace app::main_return {

void firstSheet(FormDrawing& drawing, bool blueStatements);
void secondSheets(FormDrawing& drawing, bool headerOnlyPage);
void businessStatement(FormDrawing& drawing);
void fourthSheet(FormDrawing& drawing, bool blueStatements);
void medicalStatements(FormDrawing& drawing, const core::Json& input);
void transferStatements(FormDrawing& drawing);
void inheritedAnnuities(FormDrawing& drawing);

} // namespace app::main_return
