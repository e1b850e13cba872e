#include "app/store/ring_d.h"
#include "app/store/ring_c.h"
