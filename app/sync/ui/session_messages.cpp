/*
 * Turns errors and links into the short texts that the log and the user see. The error functions
 * choose by the exception's dynamic type, so callers can pass any std::exception; the rest fill
 * translated templates.
 */
#include "app/sync/ui/session_messages.h"

#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/sync/sync_frames.h"
#include "core/errors.h"

namespace app::sync {

std::string failureTypeName(const std::exception& error) {
    if (const auto* known = dynamic_cast<const core::Error*>(&error)) return known->typeName();
    // Reached only by errors that are not core::Error; a std::runtime_error, for instance, falls
    // through to "Error".
    if (dynamic_cast<const IgnoredFrame*>(&error) != nullptr) return "IgnoredFrame";
    return "Error";
}

std::string failureText(const std::exception& error, const std::string& otherwise) {
    if (const auto* refusal = dynamic_cast<const Refusal*>(&error)) return refusal->message();
    return otherwise;
}

std::string connectionLabel(const std::vector<SyncLink>& links, const SyncLink* link) {
    if (link == nullptr) return app::tr("Convite");
    int position = 0;
    // Links are compared by their "link" value, so a copy of a link matches too. A match at index
    // 1 gives "Aparelho 2", the last of several matches wins, and no match leaves 0.
    for (std::size_t i = 0; i < links.size(); ++i) {
        if (linkValue(links[i], "link") == linkValue(*link, "link")) position = int(i) + 1;
    }
    return app::tr("Aparelho {0}", {std::to_string(position)});
}

std::string sendFailedText() { return app::tr("Falha ao transmitir. Os dados continuam salvos."); }

std::string directFailedText() {
    return app::tr("Não foi possível conectar diretamente os aparelhos. Confira a rede.");
}

std::string negotiationFailedText(const std::string& reason) {
    return app::tr("Falha de negociação: {0}.", {reason});
}

} // namespace app::sync
