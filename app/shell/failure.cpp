/*
 * Turns a caught exception into the text a screen shows and one warning line in the log. The
 * overload without an exception_ptr takes the exception being handled and forwards it to the
 * other. That one rethrows it, so the order of its catch clauses decides the class. Refusals and
 * yen overflows bring their own text, the rest fall back to the text chosen before the rethrow.
 */
#include "app/shell/failure.h"

#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/i18n/yen_refusal.h"
#include "core/errors.h"
#include "core/log.h"

namespace app {

namespace {

// Joins the parts into one line, such as "saving the PDF failed: no exception".
void logged(std::string_view category, std::string_view doing, std::string_view verdict, std::string_view cause) {
    try {
        std::string line(doing);
        line.append(" ").append(verdict).append(": ").append(cause);
        core::logWarning(category, line);
    } catch (...) {
        // A report that cannot be made must not replace the failure itself.
    }
}

} // namespace

std::string genericFailureText() { return tr("Não foi possível concluir. Confira os dados e tente novamente."); }

std::string reportFailure(std::string_view category, std::string_view doing, std::string_view otherwise) {
    // Outside a catch block current_exception() is null, which the overload below logs as "no
    // exception".
    return reportFailure(category, doing, std::current_exception(), otherwise);
}

std::string reportFailure(std::string_view category, std::string_view doing, const std::exception_ptr& failure,
                          std::string_view otherwise) {
    const std::string shown = otherwise.empty() ? genericFailureText() : std::string(otherwise);
    if (!failure) {
        logged(category, doing, "failed", "no exception");
        return shown;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const Refusal& refusal) {
        std::string message = refusal.message();
        logged(category, doing, "refused", message);
        return message;
    } catch (const core::YenOverflow&) {
        // Amounts beyond 64 bits are the user's figures, not a fault: the
        // one overflow text says what to check.
        std::string message = yenOverflowText();
        logged(category, doing, "refused", message);
        return message;
    } catch (const std::exception& e) {
        // The type name goes in front because what() alone often doesn't tell which class was
        // thrown.
        logged(category, doing, "failed", std::string(core::typeNameOf(e)) + ": " + e.what());
    } catch (...) {
        logged(category, doing, "failed", "unknown exception");
    }
    return shown;
}

} // namespace app
