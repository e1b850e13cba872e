#include <relay/meeting.h>
#include "app/books/totals.h"
