#include <app/books/totals.h>
#include "app/store/ledger_rows.h"
