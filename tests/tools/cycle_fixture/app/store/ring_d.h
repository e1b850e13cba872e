#pragma once
// Reaches the ring without being on it: not a cycle.
#include "app/store/ring_a.h"
#include "app/store/ring_b.h"
