#include "app/page/page_rules.h"
