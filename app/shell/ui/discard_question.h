#pragma once

// The discard question (confirmDiscard) is asked by the dialogs themselves
// (app_dialog), for Escape and the close button over typed text.
#include "app/shell/ui/app_dialog.h"
