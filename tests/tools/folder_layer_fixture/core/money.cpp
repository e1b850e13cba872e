#include <etax_lab/round.h>
#include <core/money.h>
