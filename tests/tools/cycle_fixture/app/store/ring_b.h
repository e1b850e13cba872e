#pragma once
#include "app/store/ring_c.h"
