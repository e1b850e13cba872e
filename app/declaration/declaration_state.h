#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "app/declaration/etax_access.h"
#include "app/store/ledger.h"
#include "core/json.h"

namespace app {

class DeclarationBooksSource;
class DeclarationDrafts;
class EtaxLedgerProjection;

// What the declaration page's body shows.
enum class PageBody { loading, unavailable, ready };

// The record the page closes with when the user goes to review entries in
// the books: the home takes it over and comes back to the page.
struct HistoryRequest {
    core::Json draft;
    std::set<std::string> ids;
    bool urgent = false;
    int year = 0;
};

// What the page's core asks of its screen. Everything here runs on the UI
// thread; message and askPassword are modal and return once closed.
class DeclarationScreen {
public:
    virtual ~DeclarationScreen() = default;
    // The state changed (busy, error text, draft, projection, counter).
    virtual void rebuild() = 0;
    // A modal information dialog with the title, the text and "Fechar".
    virtual void message(const std::string& title, const std::string& text) = 0;
    // After the information counter rose: bring the information card into view.
    virtual void revealInformation() = 0;
    // The extra password's question before a sealed draft is opened; none
    // when the user cancelled.
    virtual std::optional<std::string> askPassword() = 0;
    // The page ends (none: no result).
    virtual void close(std::optional<HistoryRequest> result) = 0;
    // The onboarding questionnaire of a page opened with the salaried
    // request, once loaded; the page closes after it unless an error shows.
    virtual void onboarding() = 0;
};

// The declaration page of one fiscal year without its screen: the draft,
// its projection, the busy flag and error text, the information counter,
// and the operations every editor of the page goes through. Lives on the UI
// thread; the draft files, the backend and the projection run on the
// offThread jobs, one at a time while busy, and an answer that arrives after
// the page went or after a newer load is dropped.
class DeclarationState {
public:
    // A failure of an asynchronous step, or null for success. Called exactly
    // once, on the UI thread.
    using Done = std::function<void(std::exception_ptr failure)>;
    // An action under guarded: does its work and calls done once.
    using Action = std::function<void(Done done)>;
    // Work for a worker thread: must not touch the page, and answers the
    // step that applies its result on the UI thread.
    using Job = std::function<std::function<void()>()>;
    // Runs a job off the UI thread and its answer back on it.
    using OffThread = std::function<void(Job job)>;

    // Every projection stands on the books of `books` (none: a source that
    // reads them from the ledger when first needed).
    DeclarationState(Ledger ledger, int year, std::shared_ptr<FiscalServices> fiscal, OffThread offThread,
                     DeclarationScreen& screen, bool salaried = false,
                     std::shared_ptr<DeclarationBooksSource> books = nullptr);
    ~DeclarationState();
    DeclarationState(const DeclarationState&) = delete;
    DeclarationState& operator=(const DeclarationState&) = delete;

    // --- State -------------------------------------------------------------
    const Ledger& ledger() const noexcept { return ledger_; }
    // The books the page's projections stand on; for work off the UI thread.
    const std::shared_ptr<DeclarationBooksSource>& books() const noexcept { return books_; }
    int year() const noexcept { return year_; }
    bool salaried() const noexcept { return salaried_; }
    const core::Json& draft() const noexcept { return draft_; }
    // A deep copy of the draft, for an editor to change and persist.
    core::Json draftCopy() const;
    // None before the first load and after a lock.
    const EtaxLedgerProjection* projection() const noexcept { return projection_.get(); }
    std::shared_ptr<const EtaxLedgerProjection> sharedProjection() const noexcept { return projection_; }
    // Hands the projection over to the closing page, which frees it where
    // freeing a year of books does not hold the screen; none is left.
    std::shared_ptr<const EtaxLedgerProjection> takeProjection() noexcept { return std::move(projection_); }
    bool busy() const noexcept { return busy_; }
    const std::optional<std::string>& errorText() const noexcept { return errorText_; }
    int informationCounter() const noexcept { return informationCounter_; }
    PageBody body() const noexcept;

    // "declaration:" + year + ":" + the data folder's absolute path.
    const std::string& contextId() const;
    // "declaracao-" + year + ".dpapi" in the data folder.
    const std::filesystem::path& file() const;
    const EtaxAccess& access() const;
    FiscalServices& fiscal() const { return *fiscal_; }

    // --- Page operations -----------------------------------------------------
    // Opens the stored draft (after the vault step), reconciles it with the
    // mirror and projects it. Also "Abrir / desbloquear rascunho".
    void load();
    // "Bloquear rascunho": forgets the password, the draft and the projection.
    void lock();
    // Runs an action with the page busy and its error text cleared; a
    // failure becomes failureText's text of it, else the one generic text.
    // Never fails; after(ok) runs at the end on the UI thread (ok false: the
    // error text is set).
    void guarded(Action action, std::function<void(bool ok)> after = {},
                 std::function<std::string(std::exception_ptr)> failureText = {});
    // Protects, mirrors and commits a new draft, makes it the page's draft
    // and refreshes the projection. With protectionChange the draft must
    // equal the page's draft. A failure leaves the page's draft as it was
    // and reaches done (normally guarded's).
    void persist(core::Json draft, Done done, bool protectionChange = false);
    // Rebuilds the projection from the books (read again only when the store
    // changed) and the draft.
    void refresh(Done done);
    // guarded around persist: what an editor calls with its changed copy.
    // When the draft cannot be written, the error text says what failed and
    // the copy stays the page's draft, unsaved: the editors reopen with what
    // was typed and the next save writes it.
    void save(core::Json draft, std::function<void(bool ok)> after = {});
    // "Atualizar da contabilidade": guarded refresh with a projection, else load.
    void refreshFromBooks();
    // Runs work off the UI thread inside an action: then(result) on the UI
    // thread while the page lives; a failure goes to done.
    template <class Work, class Then>
    void offThread(Work work, Then then, Done done);

    void message(const std::string& title, const std::string& text);
    // Opens the information card expanded and brings it into view.
    void showInformation();
    // The page's short form of AppLanguage::pick.
    static std::string t(std::string_view portuguese, std::string_view japanese);

    // The generic failure text of every guarded action.
    static std::string guardText();
    // The failure text of a load.
    static std::string loadFailureText();
    // The failure text of a save whose draft could not be written: what
    // failed, and that what was typed is kept.
    static std::string draftSaveFailureText(std::exception_ptr failure);

    // For the screen: the page closes (result given to the home).
    void close(std::optional<HistoryRequest> result);

    // The local preparation and confirmation after the review opened on a
    // projection with this stamp: refused with "Os dados mudaram" when the
    // books or the draft changed since, the pending list (showPending) when
    // not ready; else "prepare", "confirm" and the draft's record of it.
    void authorize(const std::string& stamp, std::function<void()> showPending);
    // "Histórico da preparação": the backend's state of the draft's last
    // operation in the information dialog.
    void history();
    // After the vault's protection changed (configured by the screen): the
    // loaded draft saved again under it; on failure the vault gets before.
    void protectionChanged(const FiscalVault::State& before);
    // Whether password opens the stored draft, asked off the UI thread (the
    // worker shares the drafts, so the page may close meanwhile); answer runs
    // on the UI thread while the page lives, false when the check failed.
    void checkCurrentPassword(std::string password, std::function<void(bool opens)> answer);
    const DeclarationDrafts& drafts() const { return *drafts_; }
    // Sends one request to the local backend off the UI thread; an answer
    // whose ok is not true fails with the backend's error.
    void backend(core::Json request, std::function<void(core::Json answer)> then, Done done);

private:
    struct Alive {
        bool alive = true;
    };
    void runJob(Job job);
    void setBusy(bool busy);
    void failLoad();

    Ledger ledger_;
    int year_;
    bool salaried_;
    std::shared_ptr<FiscalServices> fiscal_;
    std::shared_ptr<DeclarationBooksSource> books_;
    OffThread offThread_;
    DeclarationScreen& screen_;
    std::shared_ptr<DeclarationDrafts> drafts_;
    std::shared_ptr<Alive> alive_ = std::make_shared<Alive>();
    // Raised by every load and lock: an answer of an older one is dropped.
    unsigned loadGeneration_ = 0;

    int informationCounter_ = 0;
    core::Json draft_ = core::Json::object();
    std::shared_ptr<const EtaxLedgerProjection> projection_;
    bool busy_ = true;
    std::optional<std::string> errorText_;
};

template <class Work, class Then>
void DeclarationState::offThread(Work work, Then then, Done done) {
    std::weak_ptr<Alive> alive = alive_;
    runJob([work = std::move(work), then = std::move(then), done = std::move(done), alive]() mutable
           -> std::function<void()> {
        try {
            auto result = std::make_shared<decltype(work())>(work());
            return [result, then = std::move(then), done, alive]() mutable {
                if (alive.expired()) return;
                try {
                    then(std::move(*result));
                } catch (...) {
                    done(std::current_exception());
                }
            };
        } catch (...) {
            auto failure = std::current_exception();
            return [failure, done, alive] {
                if (!alive.expired()) done(failure);
            };
        }
    });
}

} // namespace app
