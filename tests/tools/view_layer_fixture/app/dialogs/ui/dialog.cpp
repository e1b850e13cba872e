#include "app/page/ui/page_view.h"
