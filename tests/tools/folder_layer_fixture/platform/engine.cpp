#include "host/window.h"
