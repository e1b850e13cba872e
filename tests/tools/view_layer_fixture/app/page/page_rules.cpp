#include "app/dialogs/dialog_rules.h"
