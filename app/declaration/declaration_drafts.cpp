/*
 * Opens, reconciles and saves the draft of one year, which may be stored as a protected local
 * file, as a pending copy of that file and as a mirror record in the ledger. open() has the
 * backend unprotect the local text, then compares it with the mirror and either adopts the mirror
 * through persist() or writes the mirror anew. persist() protects, commits and mirrors a draft,
 * and replaces draft_ only at the end, so it needs an earlier open() that left loaded_ true. The
 * vault's extra-password flag and password decide whether the mirror is written plain or sealed,
 * and they are shared with the caller, who may change them between calls.
 */
#include "app/declaration/declaration_drafts.h"

#include "app/reports/preparation_rules.h"
#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/store/file_lock.h"
#include "app/store/declaration_copies.h"
#include "app/store/fiscal_envelope.h"
#include "app/store/ledger.h"
#include "app/store/plain_files.h"
#include "app/store/record_folder.h"
#include "core/errors.h"
#include "core/log.h"

namespace fs = std::filesystem;

namespace app {

namespace {

constexpr std::uintmax_t draftFileLimit = 64 * 1024 * 1024;
constexpr std::string_view envelopeKey = "fiscal_envelope";

// Sealing and opening must name the same year, since it is part of the text the envelope is bound
// to: 2025 gives "declaration-mirror:2025".
std::string mirrorContext(int year) { return "declaration-mirror:" + std::to_string(year); }

// Only the top level counts: null, a list and {} are empty, while {"input": {}} is a draft with
// content.
bool isEmptyDraft(const core::Json& draft) { return !draft.is_object() || draft.empty(); }

core::Json request(std::string_view action, const std::string& context) {
    core::Json request = core::Json::object();
    request["action"] = std::string(action);
    request["context"] = context;
    return request;
}

std::optional<std::string> readIfPresent(const fs::path& path) {
    if (!isPlainFile(path)) return std::nullopt;
    return readPlainFile(path, draftFileLimit);
}

} // namespace

bool isBlueDraft(const core::Json& draft) { return declarationRegime(draft) == TaxRegime::blue; }

// None means unknown, not white: a sealed mirror cannot be judged without its password. A mirror
// of {} is no such case and still gives a basis.
std::optional<StoredReturnBasis> storedReturnBasis(Ledger& ledger, int year) {
    const std::optional<core::Json> mirror = ledger.readDeclarationMirror(year);
    if (!mirror || isSealedMirror(*mirror)) return std::nullopt;
    return StoredReturnBasis{isBlueDraft(*mirror), declarationRental(*mirror)};
}

std::optional<bool> storedReturnIsBlue(Ledger& ledger, int year) {
    const std::optional<StoredReturnBasis> basis = storedReturnBasis(ledger, year);
    if (!basis) return std::nullopt;
    return basis->blue;
}

// The single-key test keeps a plain draft from passing as sealed: a record with "fiscal_envelope"
// beside "input" has two members and is plain, whatever its text.
bool isSealedMirror(const core::Json& mirror) {
    if (!mirror.is_object() || mirror.size() != 1) return false;
    const std::optional<std::string> text = core::stringAt(mirror, envelopeKey);
    return text && FiscalPasswordEnvelope::recognizes(*text);
}

namespace {

// Takes the JSON text, not the draft, so that a save seals the very string it protected and
// verified.
core::Json sealedMirrorOf(std::string_view draftJson, const std::string& password, int year) {
    core::Json mirror = core::Json::object();
    mirror[std::string(envelopeKey)] = FiscalPasswordEnvelope::seal(draftJson, password, mirrorContext(year));
    return mirror;
}

} // namespace

core::Json sealMirror(const core::Json& draft, const std::string& password, int year) {
    return sealedMirrorOf(core::compactJson(draft), password, year);
}

core::Json openSealedMirror(const core::Json& mirror, const std::string& password, int year) {
    const std::string text =
        FiscalPasswordEnvelope::open(core::requireString(mirror, envelopeKey), password, mirrorContext(year));
    return core::parseObject(text);
}

// The ledger and the access are held by reference and must outlive this object. The context and
// the file path are worked out once, here, and do not follow a later change of folder.
DeclarationDrafts::DeclarationDrafts(Ledger& ledger, int year, const EtaxAccess& access)
    : ledger_(ledger), year_(year), access_(access), context_(declarationContextId(ledger, year)),
      file_(fiscalDraftFile(ledger, year)) {}

std::optional<std::string> DeclarationDrafts::storedText() const {
    if (auto text = readIfPresent(file_)) return text;
    if (auto text = readIfPresent(pendingFile(file_))) return text;
    try {
        const std::optional<core::Json> mirror = ledger_.readDeclarationMirror(year_);
        if (mirror && isSealedMirror(*mirror)) return mirror->at(std::string(envelopeKey)).get<std::string>();
    } catch (...) {
        // An unreadable mirror is the opening's to report.
    }
    return std::nullopt;
}

// loaded_ drops first, so a draft that fails to open leaves an object that persist() refuses. A
// failure while rewriting the mirror further down passes on too, but by then the draft counts as
// loaded.
DeclarationDrafts::Opened DeclarationDrafts::open() {
    loaded_ = false;
    Opened opened;
    opened.draft = core::Json::object();
    bool sealedLocally = false;
    const fs::path pending = pendingFile(file_);
    // The pending copy is used only when there is no main file; with both present the main one is
    // read and the pending one is left where it is.
    const bool fromPending = !isPlainFile(file_) && isPlainFile(pending);
    if (isPlainFile(file_) || fromPending) {
        const std::string text = readPlainFile(fromPending ? pending : file_, draftFileLimit);
        // Judged by the stored text itself, because the vault's flag may not match what an earlier
        // session wrote.
        sealedLocally = FiscalPasswordEnvelope::recognizes(text);
        core::Json ask = request("unprotect_state", context_);
        ask["protected"] = text;
        const core::Json answer = access_.callLocalBackend(ask);
        // A refused request and an answer without a "state" object end in the same error, so a
        // broken answer is not taken for an empty draft.
        const core::Json* state = core::boolAt(answer, "ok") == true ? core::find(core::valueAt(answer, "result"), "state") : nullptr;
        if (!state || !state->is_object()) throw core::StateError("protected draft unavailable");
        // The pending copy moves only after it has opened. The main file is looked for again under
        // the folder's lock, because another writer may have put one there since, and the rename
        // would replace it.
        if (fromPending) {
            RecordFolder(ledger_.root()).exclusive([&] {
                if (!isPlainFile(file_)) {
                    fs::rename(pending, file_);
                    syncFolder(file_.parent_path());
                }
            });
        }
        opened.draft = *state;
    }
    // Set before the mirror is looked at: adopting it goes through persist(), which needs loaded_
    // and compares against draft_.
    draft_ = opened.draft;
    loaded_ = true;

    const bool hadLocal = fromPending || isPlainFile(file_);
    std::optional<core::Json> mirror;
    std::optional<core::Json> received; // the mirror's plain draft, when it opens
    bool receivedSealed = false;
    try {
        mirror = ledger_.readDeclarationMirror(year_);
    } catch (...) {
        // Nothing was received: there is nothing to tell the user about.
        core::logCaught("tolvek.declaration", "reading the received declaration draft");
        return opened;
    }
    if (mirror && isSealedMirror(*mirror)) {
        try {
            const std::optional<std::string> password = access_.vault().password();
            if (!password) throw core::StateError("sealed mirror without a password");
            received = openSealedMirror(*mirror, *password, year_);
            receivedSealed = true;
        } catch (...) {
            // A missing password arrives here just as a wrong one does. loaded_ is already true
            // with an empty draft at this point, so forget() is what stops a later save from
            // writing over the sealed mirror.
            if (!hadLocal) {
                // The mirror is the only stored draft: its envelope is what
                // the password was asked for. A wrong password fails the
                // opening and is forgotten, as on a draft file, so that no
                // save seals a draft under it.
                access_.vault().lock();
                forget();
                throw core::StateError("the received draft does not open with this password");
            }
            // Sealed under a password this device does not hold: its own
            // draft stays, and nothing was received.
            core::logCaught("tolvek.declaration", "opening the received sealed declaration draft");
            return opened;
        }
    } else if (mirror) {
        received = *mirror;
    }
    const bool sealedHere = sealedLocally || access_.vault().extraPasswordOn();
    // The mirror's text is part of the key, so another received draft brings a new notice while
    // the same one stays silent. It reads *mirror and may run only where a mirror was read.
    const auto say = [&](const std::string& text) {
        if (access_.firstNotice(context_ + "\n" + core::compactJson(*mirror))) opened.notice = text;
    };
    const auto keptLocal = [&] {
        return tr("O rascunho recebido de outro aparelho não pôde ser aplicado. O rascunho deste aparelho foi mantido.");
    };
    const bool mirrorEmpty = !received || isEmptyDraft(*received);
    // Drafts are compared as compact text; equal ones skip adoption, and with it a needless save
    // and a new previous copy.
    if (!mirrorEmpty && core::compactJson(*received) != core::compactJson(opened.draft)) {
        // An empty local draft has nothing to protect, so even a plain mirror is adopted then, and
        // persist() stores it under the protection in force.
        if (sealedHere && !isSealedMirror(*mirror) && !isEmptyDraft(opened.draft)) {
            // A plain copy never takes the place of a draft under the password.
            say(tr("Um rascunho sem a senha adicional, recebido de outro aparelho, não substituiu o rascunho "
                   "protegido por senha deste aparelho."));
            return opened;
        }
        // Taken before the flag changes, so that a failed adoption can put the flag back as it
        // was.
        const FiscalVault::State before = access_.vault().state();
        try {
            // A draft received sealed stays sealed here (the held password opened it).
            if (receivedSealed) access_.vault().setExtraPasswordOn(true);
            // draft_ changes only if this succeeds; on failure opened.draft still holds the local
            // draft, which is what the caller gets.
            persist(*received);
            opened.draft = draft_;
            opened.adoptedMirror = true;
        } catch (...) {
            if (receivedSealed) access_.vault().setExtraPasswordOn(before.extraPasswordOn);
            core::logCaught("tolvek.declaration", "adopting the received declaration draft");
            say(keptLocal());
        }
        return opened;
    }
    // Reached with equal drafts or an empty mirror. A plain mirror equal to a sealed draft is
    // therefore written again, and takes the sealed form if the extra password is on.
    const bool plainCopyOfSealed = sealedHere && mirror && !isSealedMirror(*mirror);
    if (!isEmptyDraft(opened.draft) && (mirrorEmpty || plainCopyOfSealed)) {
        // Outside a commit nobody else flushes the mirror's folder, so it is done here; no folder
        // comes back when the mirror already held this text.
        if (const std::optional<fs::path> folder = writeMirror(core::compactJson(opened.draft))) syncFolder(*folder);
    }
    // A restore may have brought older plain copies back beside the draft.
    if (sealedLocally && access_.vault().extraPasswordOn()) sealOtherCopies();
    return opened;
}

std::optional<fs::path> DeclarationDrafts::writeMirror(const std::string& draftJson) const {
    if (access_.vault().extraPasswordOn()) {
        const std::optional<std::string> password = access_.vault().password();
        // Failing here keeps a locked vault from falling through to the plain write below.
        if (!password) throw core::StateError("the vault is locked");
        return ledger_.writeDeclarationMirror(year_, core::compactJson(sealedMirrorOf(draftJson, *password, year_)));
    }
    return ledger_.writeDeclarationMirror(year_, draftJson);
}

// A draft file counts by being there, without being opened, and a sealed mirror counts because its
// envelope member makes it non-empty. So {} can be saved only where nothing but {} was ever
// stored.
bool DeclarationDrafts::storedNonEmpty() const {
    if (!isEmptyDraft(draft_) || isPlainFile(file_) || isPlainFile(pendingFile(file_))) return true;
    const std::optional<core::Json> mirror = ledger_.readDeclarationMirror(year_);
    return mirror && !isEmptyDraft(*mirror);
}

// The refusals and the protection come before anything is written, so a failure up to there leaves
// the disk untouched.
void DeclarationDrafts::persist(const core::Json& draft, bool protectionChange, const CommitHooks& hooks) {
    if (!loaded_) throw core::StateError("no draft is loaded");
    if (!draft.is_object()) throw core::StateError("a draft is an object");
    // Written once: the request carries it, the verification compares the
    // opened draft with it, and the mirror holds it as it is.
    const std::string expected = core::compactJson(draft);
    if (protectionChange && expected != core::compactJson(draft_)) {
        throw core::StateError("a protection change keeps the draft");
    }
    if (isEmptyDraft(draft) && storedNonEmpty()) throw core::StateError("an empty draft never replaces a stored one");

    const std::optional<std::string> text = access_.protectDraft(context_, expected);
    if (!text) throw core::StateError("protection unavailable");

    // Opens a protected text again and compares the result with the expected JSON, so that a text
    // which would not give the draft back can be refused by the commit.
    const auto verify = [&](const std::string& candidate) { return access_.opensToDraft(context_, candidate, expected); };
    // For a protection change the same text goes in a second time, for the previous copy, which
    // would otherwise keep the old protection. The mirror's writer returns its folder, leaving the
    // flush to the commit.
    commitFiscalDraft(ledger_, file_, *text, verify, protectionChange ? text : std::nullopt, hooks,
                      [&] { return writeMirror(expected); });
    // Decided by the text that was produced, not by the vault's flag, so the vault's note matches
    // what is on disk.
    if (FiscalPasswordEnvelope::recognizes(*text)) {
        access_.vault().rememberSealed(context_);
        sealOtherCopies();
    } else {
        access_.vault().forgetSealed(context_);
    }
    draft_ = draft;
}

void DeclarationDrafts::sealOtherCopies() const noexcept {
    try {
        // Here the mirror sits under "draft" in its record, whereas readDeclarationMirror hands
        // back that inner value alone.
        replaceOtherDeclarationMirrors(ledger_, year_, [](const core::Json& record) {
            const core::Json* draft = core::find(record, "draft");
            return draft && isSealedMirror(*draft);
        });
    } catch (...) {
        core::logCaught("tolvek.declaration", "sealing the plain copies of the draft");
    }
}

// The argument is draft_ itself, so persist() must not touch draft_ before it is done reading its
// parameter.
void DeclarationDrafts::saveProtectionChange(const FiscalVault::State& before) {
    try {
        persist(draft_, true);
    } catch (...) {
        access_.vault().restore(before);
        throw;
    }
}

// A local text settles the question alone: if it is plain the answer is false, even when a sealed
// mirror exists.
bool DeclarationDrafts::currentPasswordOpens(const std::string& password) const {
    std::optional<std::string> text = readIfPresent(file_);
    if (!text) text = readIfPresent(pendingFile(file_));
    try {
        if (text) {
            if (!FiscalPasswordEnvelope::recognizes(*text)) return false;
            // The opened text is dropped; only whether this throws matters. The file's envelope is
            // bound to context_, the mirror's to the year's mirror context, so the two are not
            // interchangeable.
            FiscalPasswordEnvelope::open(*text, password, context_);
            return true;
        }
        const std::optional<core::Json> mirror = ledger_.readDeclarationMirror(year_);
        if (!mirror || !isSealedMirror(*mirror)) return false;
        openSealedMirror(*mirror, password, year_);
        return true;
    } catch (const Refusal&) {
        // A wrong password, or an envelope that no password opens.
        return false;
    } catch (const core::FormatException&) {
        // A stored text that does not read as an envelope.
        return false;
    }
}

// Clears memory only; the files and the vault's password stay, and a caller who wants the password
// gone locks the vault as well.
void DeclarationDrafts::forget() {
    loaded_ = false;
    draft_ = core::Json::object();
}

} // namespace app
