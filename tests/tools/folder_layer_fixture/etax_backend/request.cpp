#include "app/store/ledger_rows.h"
#include <core/money.h>
