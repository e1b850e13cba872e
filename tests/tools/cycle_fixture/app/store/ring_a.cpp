// The first of three modules that come back to it through each other.
#include "app/store/ring_a.h"
#include "app/store/ring_b.h"
