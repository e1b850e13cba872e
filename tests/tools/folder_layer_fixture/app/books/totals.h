#pragma once
#include <app/store/ledger_rows.h>
