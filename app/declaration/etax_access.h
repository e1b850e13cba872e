#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "app/declaration/etax_platform_native.h"
#include "app/store/file_system.h"
#include "core/json.h"

namespace app {

class Ledger;

// The extra password of the declaration drafts for the running program:
// held in memory only, never stored. One instance, made by the home and
// shared by every declaration page and the republishing of drafts; safe to
// use from the UI thread and the workers alike.
class FiscalVault {
public:
    struct State {
        std::optional<std::string> password; // none: locked
        bool extraPasswordOn = false;        // drafts are sealed with the password
    };

    State state() const;
    void restore(const State& state);
    std::optional<std::string> password() const;
    bool extraPasswordOn() const;
    void setExtraPasswordOn(bool on);
    void hold(std::string password);
    // Forgets the password; the flag stays.
    void lock();

    // The drafts (by context id) that this run has seen or made sealed: an
    // unsealed file in their place is not taken as a change of protection.
    void rememberSealed(const std::string& context);
    void forgetSealed(const std::string& context);
    bool knownSealed(const std::string& context) const;

private:
    mutable std::mutex mutex_;
    State state_;
    std::set<std::string> sealed_;
};

// The one road to the local tax backend: the platform's call wrapped with
// the extra password of the vault. Synchronous; run it off the UI thread.
class EtaxAccess {
public:
    EtaxAccess(FiscalVault& vault, LocalBackendProgram backend) : vault_(vault), backend_(std::move(backend)) {}

    FiscalVault& vault() const { return vault_; }

    // "protect_state" seals the backend's protected text with the held
    // password while the extra password is on; "unprotect_state" opens an
    // envelope before the backend sees it; other actions pass unchanged.
    // Never throws: a failure on the way (no password, a wrong one, a
    // damaged envelope, a backend that cannot start or writes no UTF-8)
    // locks the vault and answers "ok" false.
    core::Json callLocalBackend(const core::Json& request) const;
    void lockFiscalVault() const { vault_.lock(); }

    // The two calls of a save, on the same road, with the draft as its
    // compact JSON text so that a large draft is never built again from the
    // answer. "protect_state" of the draft: the protected text (sealed with
    // the held password while the extra password is on), or none where
    // callLocalBackend would answer "ok" false.
    std::optional<std::string> protectDraft(const std::string& context, std::string_view draftJson) const;
    // "unprotect_state" of a protected text: whether it opens to that draft
    // (the returned state's JSON text is the draft's); false on any failure,
    // which locks the vault as callLocalBackend does.
    bool opensToDraft(const std::string& context, const std::string& protectedText, std::string_view draftJson) const;

    // Before a page opens the stored draft of a context: the flag follows the
    // stored text (an envelope or not), and for an envelope without a held
    // password the question is asked (none: false, nothing changes). An
    // unsealed text where this run knows the draft sealed is refused
    // (app::Refusal): a swapped file never turns the password off.
    using PasswordQuestion = std::function<std::optional<std::string>()>;
    bool ensureFiscalVault(const std::string& context, const std::optional<std::string>& storedText,
                           const PasswordQuestion& askPassword) const;

    // True the first time a key is given in this run: what is said about a
    // received draft is said once, not at every opening.
    bool firstNotice(const std::string& key) const;

private:
    // A protect_state answer with its protected text sealed while the extra password is on.
    core::Json sealedAnswer(core::Json answer, const std::string& context) const;

    FiscalVault& vault_;
    LocalBackendProgram backend_;
    mutable std::mutex noticesMutex_;
    mutable std::set<std::string> notices_;
};

// The vault and the road to the backend of the running program, kept
// together so that a worker may hold on to both (shared_ptr).
struct FiscalServices {
    explicit FiscalServices(LocalBackendProgram backend) : access(vault, std::move(backend)) {}
    FiscalVault vault;
    EtaxAccess access;
};

// "declaration:" + year + ":" + the absolute path of the data folder's root
// (where the draft files lie, whatever generation is active).
std::string declarationContextId(const Ledger& ledger, int year);

// The draft files of a year, at the data folder's root.
std::filesystem::path fiscalDraftFile(const Ledger& ledger, int year);
std::filesystem::path pendingFile(const std::filesystem::path& draft);
std::filesystem::path previousFile(const std::filesystem::path& draft);

// The steps of a commit, for a caller that watches them.
enum class CommitStep { pendingWritten, previousWritten, replaced };

// Replaces a year's protected draft file: the new text (and a previous text,
// when given and different) must pass the verification first, else
// core::StateError "Protected write validation failed" and nothing is
// written. Then, under the store's folder lock, the text is written durably
// to ".pending" (its name reaching the disk with the folder's flush at the
// end) and, when the file exists, ".previous" gets the replaced text
// (the previous text, or the file's own): as a second name of the file that
// already holds it where the file system has links, else written durably;
// the mirror is written, then beforeReplace runs (both outside the lock:
// they may use the store); and ".pending" is renamed onto the file under the
// lock, and each folder changed is flushed once: the root's, and the
// mirror's (the folder it answers, whose flush it left to the commit) when
// that is another. A failure before the rename leaves the file as it was.
using ProtectedVerification = std::function<bool(const std::string& protectedText)>;
struct CommitHooks {
    std::function<void()> beforeReplace;
    std::function<void(CommitStep)> afterStep;
};
using MirrorWrite = std::function<std::optional<std::filesystem::path>()>;
void commitFiscalDraft(const Ledger& ledger, const std::filesystem::path& target, const std::string& protectedText,
                       const ProtectedVerification& verify, const std::optional<std::string>& previousText,
                       const CommitHooks& hooks = {}, const MirrorWrite& mirror = {},
                       FileSystem& files = systemFileSystem());

} // namespace app
