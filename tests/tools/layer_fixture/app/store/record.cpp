// A store file that reaches up into the books: the layer check must refuse it.
#include "app/books/summary.h"
#include "app/store/record.h"
