#pragma once
#include <app/books/totals.h>
