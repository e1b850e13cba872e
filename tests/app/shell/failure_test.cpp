/*
 * Checks how reportFailure turns an exception into one text for the user and one line for the log.
 * A refusal or a yen overflow shows its own message; the other causes tried show the text of the
 * action, or the generic text if that is empty, and their details go to the log alone. The fixture
 * loads the translation tables once for the suite and selects Portuguese again after each test.
 * CapturedLog replaces the log sink for the length of a scope, so a test must create it before it
 * reports anything.
 */
#include "app/shell/failure.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/yen.h"

namespace app {
namespace {

// Captures what is logged while it lives.
class CapturedLog {
public:
    // setLogSink hands back the sink it replaces, which is kept for the destructor. The new sink
    // holds the address of this object, so the object must stay where it is while the sink is
    // installed.
    CapturedLog()
        : previous_(core::setLogSink([this](std::string_view category, std::string_view message) {
              lines.emplace_back(std::string(category), std::string(message));
          })) {}
    // Puts the earlier sink back before the captured lines are destroyed. Nested captures
    // therefore have to end in the reverse order of their start.
    ~CapturedLog() { core::setLogSink(std::move(previous_)); }
    // Declared before previous_, because members are initialised in that order: the vector has to
    // exist before the sink that appends to it is installed.
    std::vector<std::pair<std::string, std::string>> lines;

private:
    core::LogSink previous_;
};

const char* const kGeneric = "Não foi possível concluir. Confira os dados e tente novamente.";
const char* const kOwn = "Não foi possível salvar o PDF.";

class Failure : public ::testing::Test {
protected:
    // The tables belong to AppLanguage and not to a test object, so one load from the source tree
    // serves the whole suite.
    static void SetUpTestSuite() { AppLanguage::loadTables(std::filesystem::path(TOLVEK_SOURCE_DIR) / "assets"); }
    static void TearDownTestSuite() {
        AppLanguage::loadTables(std::filesystem::temp_directory_path() / "no-translation-tables");
    }
    // Runs after a failed assertion too, so a test that stops while English is selected does not
    // change the language for the next one.
    void TearDown() override { AppLanguage::select("pt"); }
};

// Raises each cause twice, once for each overload of reportFailure, and expects the same text and
// the same log line from both.
TEST_F(Failure, OnlyARefusalReachesTheUserAndEveryCauseIsLogged) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. Throwing inside
        // them keeps the exact type of each exception, and even lets one case throw an int.
        void (*raise)();
        const char* otherwise; // the action's own text, or none
        std::string shown;
        const char* logged;
    };
    // The own text matters only for causes that are not refusals: "disk full" with an empty own
    // text shows kGeneric, while a refusal ignores kOwn. YenOverflow is worded and logged as a
    // refusal. The word "refused" or "failed" in the log line tells the two kinds apart.
    const std::vector<Case> cases{
        {"refusal", [] { throw Refusal("Selecione uma conta."); }, kOwn, "Selecione uma conta.",
         "saving the PDF refused: Selecione uma conta."},
        {"refusal without an own text", [] { throw Refusal("Selecione uma conta."); }, "", "Selecione uma conta.",
         "saving the PDF refused: Selecione uma conta."},
        {"refusal already worded", [] { throw Refusal::worded("Quarta folha divergente."); }, kOwn,
         "Quarta folha divergente.", "saving the PDF refused: Quarta folha divergente."},
        {"format error of a record", [] { throw core::FormatException("Invalid UTF-8 text in record x"); }, kOwn, kOwn,
         "saving the PDF failed: FormatException: Invalid UTF-8 text in record x"},
        {"format error without an own text", [] { throw core::FormatException("Invalid trade reference"); }, "",
         kGeneric, "saving the PDF failed: FormatException: Invalid trade reference"},
        {"file system", [] { throw core::FileSystemException("Cannot write", "/ro/a.pdf", "Permission denied"); },
         kOwn, kOwn, "saving the PDF failed: FileSystemException: Cannot write, path = '/ro/a.pdf' (Permission denied)"},
        {"library failure", [] { throw std::runtime_error("disk full"); }, "", kGeneric,
         "saving the PDF failed: Error: disk full"},
        {"not an exception class", [] { throw 42; }, kOwn, kOwn, "saving the PDF failed: unknown exception"},
        {"money overflow", [] { throw core::YenOverflow(); }, kOwn, "Confira o valor em ienes inteiros.",
         "saving the PDF refused: Confira o valor em ienes inteiros."},
        {"money overflow without an own text", [] { throw core::YenOverflow(); }, "",
         "Confira o valor em ienes inteiros.", "saving the PDF refused: Confira o valor em ienes inteiros."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew for each case, so that the lines compared below come from this case alone.
        CapturedLog log;
        std::string inCatch;
        try {
            c.raise();
        } catch (...) {
            // This overload takes no exception and works on the one being handled, so it has to be
            // called inside the catch block.
            inCatch = reportFailure("tolvek.reports", "saving the PDF", c.otherwise);
        }
        EXPECT_EQ(inCatch, c.shown);
        // An exception_ptr keeps the exception alive after its handler has ended, so the second
        // overload can be called outside the catch block.
        std::exception_ptr caught;
        try {
            c.raise();
        } catch (...) {
            caught = std::current_exception();
        }
        EXPECT_EQ(reportFailure("tolvek.reports", "saving the PDF", caught, c.otherwise), c.shown);
        // Two equal entries, one for each call above; a missing or an extra line fails the
        // comparison.
        const std::vector<std::pair<std::string, std::string>> expected(2, {"tolvek.reports", c.logged});
        EXPECT_EQ(log.lines, expected);
    }
}

TEST_F(Failure, TextsAreInTheLanguageShownNotTheOneThrownIn) {
    // Both exceptions are made before a language is selected, which shows that the text is chosen
    // when the failure is reported and not when it is thrown.
    const std::exception_ptr refusal = std::make_exception_ptr(Refusal("Selecione uma conta."));
    const std::exception_ptr internal = std::make_exception_ptr(core::FormatException("Invalid trade reference"));
    CapturedLog log;
    AppLanguage::select("en");
    const std::string english = reportFailure("tolvek.books", "x", refusal);
    // Without this check the next one could pass with the Portuguese text on both sides.
    EXPECT_NE(english, "Selecione uma conta.");
    EXPECT_EQ(english, tr("Selecione uma conta."));
    EXPECT_EQ(reportFailure("tolvek.books", "x", internal), genericFailureText());
    EXPECT_EQ(genericFailureText(), "Could not complete. Check the data and try again.");
    AppLanguage::select("pt");
    EXPECT_EQ(reportFailure("tolvek.books", "x", refusal), "Selecione uma conta.");
    EXPECT_EQ(genericFailureText(), kGeneric);
}

// A null exception_ptr needs a path of its own, since rethrowing one is undefined behaviour. It
// still gives the user the own text and leaves a line in the log.
TEST_F(Failure, NoFailureAtAllIsStillReportedAsAFailure) {
    CapturedLog log;
    EXPECT_EQ(reportFailure("tolvek.home", "reading", std::exception_ptr(), kOwn), kOwn);
    // Stops the test here if nothing was logged, before the first element is read.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].second, "reading failed: no exception");
}

} // namespace
} // namespace app
