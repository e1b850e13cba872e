// The program reads its translation tables as it starts (on a thread of its
// own); the suites of its layers do the same, so that a rule's or a screen's
// text reads, in each language, as the program shows it. A test that needs
// other tables loads them itself.
#include <gtest/gtest.h>

#include "app/i18n/app_language.h"

namespace {

class ShippedTables : public testing::Environment {
public:
    void SetUp() override { app::AppLanguage::loadTablesInBackground(TOLVEK_SOURCE_ASSETS); }
};

[[maybe_unused]] testing::Environment* const shipped = testing::AddGlobalTestEnvironment(new ShippedTables);

} // namespace
