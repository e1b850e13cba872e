#include "app/books/totals.h"
#include <core/money.h>
