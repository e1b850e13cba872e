#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/declaration/etax_access.h"
#include "app/reports/rental_section.h"
#include "core/json.h"

namespace app {

class Ledger;

// The mirror record of a draft sealed by the extra password: {"fiscal_envelope":
// the envelope of the draft's JSON text}, bound to "declaration-mirror:" +
// year (not to this device's folder, so a linked device opens it with the
// same password). While the extra password is on nothing plain of the draft
// leaves the device.
bool isSealedMirror(const core::Json& mirror);
core::Json sealMirror(const core::Json& draft, const std::string& password, int year);
// The plain draft; the envelope's refusals for a wrong password.
core::Json openSealedMirror(const core::Json& mirror, const std::string& password, int year);

// Whether a draft is of a blue return (青色申告): whether it holds the blue
// return's section, as its projection counts it.
bool isBlueDraft(const core::Json& draft);
// Whether the stored return of `year` is a blue one, read from its mirror
// record: none while there is no draft or it is sealed by the extra password.
// A mirror that cannot be read throws, as the page's own reading does.
std::optional<bool> storedReturnIsBlue(Ledger& ledger, int year);
// What the workspace's figures follow of the stored return of `year`: its
// regime and its rental section. None as for storedReturnIsBlue.
struct StoredReturnBasis {
    bool blue = false;
    std::optional<RentalSection> rental;
};
std::optional<StoredReturnBasis> storedReturnBasis(Ledger& ledger, int year);

// The stored drafts of one year of one data folder, as the declaration page
// keeps them: the protected draft file with its ".pending" and ".previous"
// copies at the data folder's root, and the mirror record that the sync
// carries. Synchronous (backend processes, disk, key derivation): run it off
// the UI thread, one call at a time.
class DeclarationDrafts {
public:
    DeclarationDrafts(Ledger& ledger, int year, const EtaxAccess& access);

    int year() const { return year_; }
    const std::string& contextId() const { return context_; }
    const std::filesystem::path& file() const { return file_; }

    // What the vault step looks at before the draft is opened: the main
    // file's text, else the pending copy's, else (no local draft at all) the
    // envelope of a sealed mirror, so that a draft sealed on a linked device
    // asks for its password.
    std::optional<std::string> storedText() const;

    struct Opened {
        core::Json draft;
        bool adoptedMirror = false;
        // Said once per received mirror: why it did not replace the draft.
        std::optional<std::string> notice;
    };
    // The page's loading after the vault step: opens the stored draft (an
    // interrupted save's pending copy takes the main file's place), then
    // reconciles it with the mirror. A mirror that differs replaces the draft
    // (which stays as ".previous"), unless it is plain while the draft is
    // sealed, or saving it fails: then the local draft stays and the notice
    // says so. A missing or empty mirror is written from a non-empty draft.
    // Throws when the stored draft cannot be opened (nothing is moved then).
    Opened open();

    // Saves a new draft: protected (sealed while the extra password is on),
    // verified, committed, and mirrored once verified and durable (plain, or
    // sealed while the extra password is on). With protectionChange the
    // draft must be the loaded one and the previous copy is rewritten in the
    // new protection too. Refuses (core::StateError) while no draft is loaded
    // and an empty draft where a non-empty one is stored. On any failure the
    // loaded draft stays.
    void persist(const core::Json& draft, bool protectionChange = false, const CommitHooks& hooks = {});

    // A protection change: the vault already holds the new state; the loaded
    // draft is saved again under it (the previous copy too). On failure the
    // vault gets `before` back, so that it matches the stored draft again.
    void saveProtectionChange(const FiscalVault::State& before);
    // Whether the password opens the stored envelope (the draft file's, or
    // a sealed mirror's when there is no local draft): asked before the extra
    // password is changed or removed. Key derivation: off the UI thread.
    bool currentPasswordOpens(const std::string& password) const;

    bool loaded() const { return loaded_; }
    const core::Json& draft() const { return draft_; }
    // "Bloquear rascunho": nothing is loaded until the next open.
    void forget();

private:
    // The mirror of a draft's compact JSON text (sealed while the extra
    // password is on), its folder's flush left to the caller: that folder,
    // none when the mirror held it already.
    std::optional<std::filesystem::path> writeMirror(const std::string& draftJson) const;
    bool storedNonEmpty() const;
    // Under the extra password: the plain copies of the year's mirror left
    // elsewhere in the data folder (an earlier folder's, a plain recovery
    // backup's) take the sealed one. Never fails: a copy left is logged.
    void sealOtherCopies() const noexcept;

    Ledger& ledger_;
    int year_;
    const EtaxAccess& access_;
    std::string context_;
    std::filesystem::path file_;
    bool loaded_ = false;
    core::Json draft_ = core::Json::object();
};

} // namespace app
