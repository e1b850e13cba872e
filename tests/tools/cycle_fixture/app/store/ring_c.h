#pragma once
#include "app/store/ring_a.h"
