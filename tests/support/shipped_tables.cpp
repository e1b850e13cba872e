// The program reads its translation tables as it starts; the suites of its
// layers have the same tables, so that a rule's or a screen's text reads, in
// each language, as the program shows it. They are read the first time a
// test needs a language other than Portuguese, on that test's thread: a test
// in Portuguese reads no file for them. A test that needs other tables loads
// them itself. Each test starts in Portuguese, as it does when CTest runs it
// in a process of its own, whatever the test before it selected.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "app/i18n/app_language.h"
#include "app/i18n/fiscal_tables.h"

namespace {

class ShippedTables : public testing::Environment {
public:
    void SetUp() override {
        app::i18n::installTablesWhenLoaded(std::async(std::launch::deferred, [] {
                                               return app::i18n::TranslationTables::load(
                                                   std::filesystem::path(TOLVEK_SOURCE_ASSETS) / "i18n");
                                           }).share());
    }
};

class StartInPortuguese : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override { app::AppLanguage::select("pt"); }
};

[[maybe_unused]] testing::Environment* const shipped = testing::AddGlobalTestEnvironment(new ShippedTables);

[[maybe_unused]] const bool portuguese = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new StartInPortuguese);
    return true;
}();

} // namespace
