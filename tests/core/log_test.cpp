/*
 * Checks the line that logCaught writes for an exception, with a CapturedLog standing in as the
 * sink for one case at a time.
 */
#include "core/log.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"

namespace {

// Captures what is logged while it lives.
class CapturedLog {
public:
    // The sink holds this, so the object must stay in place and put the old sink back before it
    // dies. lines must stay declared before previous_: the sink is installed while previous_ is
    // initialised and needs a live vector.
    CapturedLog()
        : previous_(core::setLogSink([this](std::string_view category, std::string_view message) {
              lines.emplace_back(std::string(category), std::string(message));
          })) {}
    ~CapturedLog() { core::setLogSink(std::move(previous_)); }
    std::vector<std::pair<std::string, std::string>> lines;

private:
    core::LogSink previous_;
};

TEST(Log, CaughtCauseIsLoggedWithWhatWasBeingDone) {
    struct Case {
        const char* name;
        void (*raise)();
        const char* expected;
    };
    const Case cases[] = {
        {"refusal", [] { throw core::FormatException("Conta inválida."); }, "saving: FormatException: Conta inválida."},
        {"library failure", [] { throw std::runtime_error("disk full"); }, "saving: Error: disk full"},
        {"not an exception class", [] { throw 42; }, "saving: unknown exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        try {
            c.raise();
        } catch (...) {
            // logCaught is given no exception, so it must run inside the handler, while there is a
            // current one.
            core::logCaught("tolvek.store", "saving");
        }
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].first, "tolvek.store");
        EXPECT_EQ(log.lines[0].second, c.expected);
    }
}

} // namespace
