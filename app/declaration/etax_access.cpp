#include "app/declaration/etax_access.h"

#include <algorithm>
#include <vector>

#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/store/file_lock.h"
#include "app/store/file_system.h"
#include "app/store/fiscal_envelope.h"
#include "app/store/ledger.h"
#include "app/store/plain_files.h"
#include "app/store/record_folder.h"
#include "app/store/record_folder_batch.h"
#include "core/crypto.h"
#include "core/errors.h"
#include "core/json_scan.h"

namespace fs = std::filesystem;

namespace app {

namespace {

// A stored draft is a protected text, at most an envelope's size.
constexpr std::uintmax_t draftFileLimit = 64 * 1024 * 1024;

core::Json vaultFailure() {
    core::Json answer = core::Json::object();
    answer["ok"] = false;
    answer["error"] = tr("Confira a senha e o arquivo. Os dados anteriores foram preservados.");
    return answer;
}

std::string heldPassword(const FiscalVault& vault) {
    std::optional<std::string> password = vault.password();
    if (!password) throw Refusal("Rascunho bloqueado.");
    return std::move(*password);
}

} // namespace

// --- FiscalVault ---------------------------------------------------------------

FiscalVault::State FiscalVault::state() const {
    std::lock_guard guard(mutex_);
    return state_;
}

void FiscalVault::restore(const State& state) {
    std::lock_guard guard(mutex_);
    state_ = state;
}

std::optional<std::string> FiscalVault::password() const {
    std::lock_guard guard(mutex_);
    return state_.password;
}

bool FiscalVault::extraPasswordOn() const {
    std::lock_guard guard(mutex_);
    return state_.extraPasswordOn;
}

void FiscalVault::setExtraPasswordOn(bool on) {
    std::lock_guard guard(mutex_);
    state_.extraPasswordOn = on;
}

void FiscalVault::hold(std::string password) {
    std::lock_guard guard(mutex_);
    state_.password = std::move(password);
}

void FiscalVault::lock() {
    std::lock_guard guard(mutex_);
    state_.password.reset();
}

void FiscalVault::rememberSealed(const std::string& context) {
    std::lock_guard guard(mutex_);
    sealed_.insert(context);
}

void FiscalVault::forgetSealed(const std::string& context) {
    std::lock_guard guard(mutex_);
    sealed_.erase(context);
}

bool FiscalVault::knownSealed(const std::string& context) const {
    std::lock_guard guard(mutex_);
    return sealed_.count(context) > 0;
}

// --- EtaxAccess --------------------------------------------------------------

core::Json EtaxAccess::sealedAnswer(core::Json answer, const std::string& context) const {
    if (core::boolAt(answer, "ok") != true) return answer;
    core::Json* result = answer.contains("result") ? &answer["result"] : nullptr;
    if (!result || !result->is_object() || !core::stringAt(*result, "protected")) {
        throw core::TypeError("The protected draft is not a text");
    }
    if (vault_.extraPasswordOn()) {
        const std::string password = heldPassword(vault_);
        (*result)["protected"] =
            FiscalPasswordEnvelope::seal(result->at("protected").get<std::string>(), password, context);
    }
    return answer;
}

core::Json EtaxAccess::callLocalBackend(const core::Json& request) const {
    try {
        const std::string action = request.is_object() ? core::stringAt(request, "action").value_or("") : "";
        if (action == "protect_state") {
            return sealedAnswer(app::callLocalBackend(backend_, request), core::requireString(request, "context"));
        }
        if (action == "unprotect_state") {
            const std::optional<std::string> text = core::stringAt(request, "protected");
            if (!text || !FiscalPasswordEnvelope::recognizes(*text)) return app::callLocalBackend(backend_, request);
            const std::string password = heldPassword(vault_);
            core::Json opened = request;
            opened["protected"] =
                FiscalPasswordEnvelope::open(*text, password, core::requireString(request, "context"));
            return app::callLocalBackend(backend_, opened);
        }
        return app::callLocalBackend(backend_, request);
    } catch (...) {
        vault_.lock();
        return vaultFailure();
    }
}

namespace {

// A text appended as a JSON string. A sealed draft (base64, hundreds of
// KB) needs no escape and is only put between quotes; anything else is
// written by the JSON writer.
void appendJsonText(std::string& out, const std::string& text) {
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        return c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
    });
    if (!plain) {
        out += core::compactJson(core::Json(text));
        return;
    }
    out += '"';
    out += text;
    out += '"';
}

// The "state" of an ok answer exactly as the backend wrote it, when the
// answer is plainly one.
std::optional<std::string_view> writtenState(std::string_view output) {
    const auto members = core::scanJsonObject(output);
    const core::JsonMember* ok = members ? core::findMember(*members, "ok") : nullptr;
    const core::JsonMember* result = members ? core::findMember(*members, "result") : nullptr;
    if (!ok || ok->value != "true" || !result) return std::nullopt;
    const auto fields = core::scanJsonObject(result->value);
    const core::JsonMember* state = fields ? core::findMember(*fields, "state") : nullptr;
    if (!state) return std::nullopt;
    return state->value;
}

} // namespace

std::optional<std::string> EtaxAccess::protectDraft(const std::string& context, std::string_view draftJson) const {
    try {
        std::string request = R"({"action":"protect_state","context":)";
        request.reserve(request.size() + context.size() + draftJson.size() + 16);
        appendJsonText(request, context);
        request += R"(,"state":)";
        request += draftJson;
        request += '}';
        const core::Json answer =
            sealedAnswer(takeLocalBackendAnswer(app::callLocalBackendText(backend_, request)), context);
        if (core::boolAt(answer, "ok") != true) return std::nullopt;
        return answer["result"]["protected"].get<std::string>();
    } catch (...) {
        vault_.lock();
        return std::nullopt;
    }
}

bool EtaxAccess::opensToDraft(const std::string& context, const std::string& protectedText,
                              std::string_view draftJson) const {
    try {
        const std::string text = FiscalPasswordEnvelope::recognizes(protectedText)
                                     ? FiscalPasswordEnvelope::open(protectedText, heldPassword(vault_), context)
                                     : protectedText;
        std::string request = R"({"action":"unprotect_state","context":)";
        request.reserve(request.size() + context.size() + text.size() + 20);
        appendJsonText(request, context);
        request += R"(,"protected":)";
        appendJsonText(request, text);
        request += '}';
        const std::string output = app::callLocalBackendText(backend_, request);
        // The backend gives back the text it sealed: equal as written is
        // equal; any other answer is read whole and compared as before.
        if (writtenState(output) == draftJson) return true;
        const core::Json answer = readLocalBackendAnswer(output);
        const core::Json* state =
            core::boolAt(answer, "ok") == true ? core::find(core::valueAt(answer, "result"), "state") : nullptr;
        return state && core::compactJson(*state) == draftJson;
    } catch (...) {
        vault_.lock();
        return false;
    }
}

bool EtaxAccess::ensureFiscalVault(const std::string& context, const std::optional<std::string>& storedText,
                                   const PasswordQuestion& askPassword) const {
    const bool sealed = storedText && FiscalPasswordEnvelope::recognizes(*storedText);
    if (storedText && !sealed && vault_.knownSealed(context)) {
        throw Refusal("O rascunho deste ano estava protegido pela senha adicional e o arquivo atual não está. "
                      "Ele não foi aberto.");
    }
    // A draft file gone missing after it was sealed in this run keeps the
    // password on: the next save is sealed again.
    const bool on = sealed || (!storedText && vault_.knownSealed(context));
    vault_.setExtraPasswordOn(on);
    if (sealed) vault_.rememberSealed(context);
    if (on && !vault_.password()) {
        std::optional<std::string> password = askPassword ? askPassword() : std::nullopt;
        if (!password) return false;
        vault_.hold(std::move(*password));
    }
    return true;
}

bool EtaxAccess::firstNotice(const std::string& key) const {
    std::lock_guard guard(noticesMutex_);
    return notices_.insert(key).second;
}

// --- Draft files -------------------------------------------------------------

std::string declarationContextId(const Ledger& ledger, int year) {
    return "declaration:" + std::to_string(year) + ":" + fs::absolute(ledger.root()).string();
}

fs::path fiscalDraftFile(const Ledger& ledger, int year) {
    return ledger.root() / ("declaracao-" + std::to_string(year) + ".dpapi");
}

fs::path pendingFile(const fs::path& draft) { return draft.string() + ".pending"; }
fs::path previousFile(const fs::path& draft) { return draft.string() + ".previous"; }

namespace {

// Puts at `copy` the file `from` as it is on the disk, by a second name for
// the same file: nothing is copied or flushed again (it was flushed when it
// was written, and draft files are only ever replaced, never changed in
// place). The new name reaches the disk with the folder's next flush. False
// where the file system has no links; `copy` is then as it was.
bool linkCopy(FileSystem& files, const fs::path& from, const fs::path& copy) {
    const fs::path temporary = copy.string() + "." + core::newRandomId() + ".tmp";
    std::error_code error;
    fs::create_hard_link(from, temporary, error);
    const bool linked = !error && files.rename(temporary, copy) == 0;
    // A rename between two names of one file leaves both: the temporary goes.
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return linked;
}

// The new text under the pending name, whole or not at all: written and
// flushed under a temporary name, then renamed. The folder is not flushed
// here: until the final rename the draft file still holds the old text, and
// the folder's flush after that rename makes the pending name's way durable
// with it.
void writePending(FileSystem& files, const fs::path& pending, const std::string& text) {
    const fs::path temporary = pending.string() + "." + core::newRandomId() + ".tmp";
    try {
        writeFileWith(files, temporary, text, true);
        renameWith(files, temporary, pending);
    } catch (...) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
}

} // namespace

void commitFiscalDraft(const Ledger& ledger, const fs::path& target, const std::string& protectedText,
                       const ProtectedVerification& verify, const std::optional<std::string>& previousText,
                       const CommitHooks& hooks, const MirrorWrite& mirror, FileSystem& files) {
    const auto validationFailed = [] { return core::StateError("Protected write validation failed"); };
    if (!verify(protectedText)) throw validationFailed();
    if (previousText && *previousText != protectedText && !verify(*previousText)) throw validationFailed();
    const auto reached = [&](CommitStep step) {
        if (hooks.afterStep) hooks.afterStep(step);
    };
    const RecordFolder folder(ledger.root());
    const fs::path pending = pendingFile(target);
    const fs::path previous = previousFile(target);
    // The folders whose flush waits for the last step: one flush each.
    std::vector<fs::path> unflushed{target.parent_path()};
    const auto owe = [&unflushed](const fs::path& changed) {
        const bool known = std::any_of(unflushed.begin(), unflushed.end(), [&](const fs::path& waiting) {
            std::error_code error;
            return waiting == changed || fs::equivalent(waiting, changed, error);
        });
        if (!known) unflushed.push_back(changed);
    };
    folder.exclusive([&] {
        writePending(files, pending, protectedText);
        reached(CommitStep::pendingWritten);
        if (isPlainFile(target)) {
            // The replaced draft is the file itself, or (a change of
            // protection) the new text, which the pending file holds.
            const bool newText = previousText && *previousText == protectedText;
            if (!(previousText && !newText) && linkCopy(files, newText ? pending : target, previous)) {
                reached(CommitStep::previousWritten);
                return;
            }
            const std::string replaced = previousText ? *previousText : readPlainFile(target, draftFileLimit);
            DurableBatch copy(files);
            copy.put(previous, replaced);
            for (const fs::path& changed : copy.commitLeavingFolders()) owe(changed);
            reached(CommitStep::previousWritten);
        }
    });
    if (mirror)
        if (const std::optional<fs::path> changed = mirror()) owe(*changed);
    if (hooks.beforeReplace) hooks.beforeReplace();
    folder.exclusive([&] {
        renameWith(files, pending, target);
        // Also makes the pending and previous copies' names durable, and the
        // mirror's when it lies in the same folder.
        for (const fs::path& changed : unflushed) syncFolderWith(files, changed);
        reached(CommitStep::replaced);
    });
}

} // namespace app
