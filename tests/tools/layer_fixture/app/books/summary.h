#pragma once
#include "app/store/record.h"
