/*
 * Copies protected declaration drafts into the ledger's mirror for years whose mirror holds
 * nothing yet. The directory listing supplies only years, collected in a sorted set; publishYear
 * then checks each year's mirror, reads its draft file, has the local backend unprotect it and
 * saves the result. A failed listing ends the run with 0, while a failed year costs only itself.
 */
#include "app/declaration/declaration_publish.h"

#include <filesystem>
#include <set>

#include "app/declaration/declaration_drafts.h"
#include "app/declaration/etax_access.h"
#include "app/store/fiscal_envelope.h"
#include "app/store/ledger.h"
#include "app/store/plain_files.h"
#include "core/log.h"
#include "core/text.h"

namespace fs = std::filesystem;

namespace app {

namespace {

constexpr std::uintmax_t draftFileLimitDeclarationPublish = 64 * 1024 * 1024;

bool publishYear(Ledger& ledger, const EtaxAccess& access, int year) {
    const std::optional<core::Json> mirror = ledger.readDeclarationMirror(year);
    // A mirror with content wins over the local file, so such a year costs no file read or backend
    // call. A mirror that is not an object, or is {}, counts as missing.
    if (mirror && mirror->is_object() && !mirror->empty()) return false;
    const fs::path file = fiscalDraftFile(ledger, year);
    if (!isPlainFile(file)) return false;
    const std::string text = readPlainFile(file, draftFileLimitDeclarationPublish);
    core::Json request = core::Json::object();
    request["action"] = "unprotect_state";
    request["context"] = declarationContextId(ledger, year);
    request["protected"] = text;
    const core::Json answer = access.callLocalBackend(request);
    if (core::boolAt(answer, "ok") != true) return false;
    const core::Json* state = core::find(core::valueAt(answer, "result"), "state");
    // An empty state is refused too: a mirror of {} would count as missing again on the next run.
    if (!state || !state->is_object() || state->empty()) return false;
    const core::Json draft = core::parseObject(core::compactJson(*state));
    if (FiscalPasswordEnvelope::recognizes(text)) {
        // The envelope opened, so the password is held; nothing plain of a
        // sealed draft goes out.
        const std::optional<std::string> password = access.vault().password();
        if (!password) return false;
        ledger.saveDeclarationMirror(year, sealMirror(draft, *password, year));
    } else {
        ledger.saveDeclarationMirror(year, draft);
    }
    return true;
}

} // namespace

std::optional<int> draftFileYear(std::string_view name) {
    constexpr std::string_view front = "declaracao-";
    constexpr std::string_view back = ".dpapi";
    // The length test keeps the subtractions below from wrapping around. The minimum is 11 + 4 + 6
    // = 21 characters: in "declaracao-2026.dpapi" the digits start at 11 and the front at 0.
    if (name.size() < front.size() + 4 + back.size() || !core::endsWith(name, back)) return std::nullopt;
    const std::string_view digits = name.substr(name.size() - back.size() - 4, 4);
    if (name.substr(name.size() - back.size() - 4 - front.size(), front.size()) != front) return std::nullopt;
    if (!core::isAsciiDigits(digits) || digits[0] == '0') return std::nullopt;
    return std::stoi(std::string(digits));
}

int publishLocalDeclarationDrafts(Ledger& ledger, const EtaxAccess& access) {
    // Names that differ only in their prefix give one attempt for their year.
    std::set<int> years;
    try {
        for (const fs::directory_entry& entry : fs::directory_iterator(ledger.root())) {
            const std::string name = core::replaceAll(entry.path().filename().string(), "\\", "/");
            if (const std::optional<int> year = draftFileYear(name)) years.insert(*year);
        }
    } catch (...) {
        core::logCaught("tolvek.declaration", "listing the declaration drafts to publish");
        return 0;
    }
    int published = 0;
    for (const int year : years) {
        try {
            if (publishYear(ledger, access, year)) ++published;
        } catch (...) {
            core::logCaught("tolvek.declaration", "publishing a declaration draft");
        }
    }
    return published;
}

} // namespace app
