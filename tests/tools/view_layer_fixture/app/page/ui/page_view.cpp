#include "app/dialogs/ui/dialog.h"
