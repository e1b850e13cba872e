/*
 * Drives one fiscal year's declaration page by alternating between the UI thread and worker jobs.
 * offThread runs the work and brings its answer back, which then updates the draft, the
 * projection, the busy flag or the error text before the screen rebuilds. An editor's change
 * travels through save, guarded, persist and refresh: written first, then made the page's draft,
 * then projected. Late answers meet two guards: the alive_ token for a page that is gone, and
 * loadGeneration_ for a load or refresh overtaken by a newer load or a lock.
 */
#include "app/declaration/declaration_state.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "app/declaration/declaration_books.h"
#include "app/declaration/declaration_drafts.h"
#include "app/declaration/etax_access.h"
#include "app/declaration/etax_ledger_adapter.h"
#include "app/declaration/etax_profile_input.h"
#include "app/declaration/etax_readiness.h"
#include "app/declaration/declaration_page_rules.h"
#include "app/i18n/app_language.h"
#include "app/shell/failure.h"
#include "core/errors.h"

namespace app {

namespace {

// Runs in worker jobs on copies of the ledger and draft, so it must not reach for page members.
// opened keeps the books alive while load reads them.
std::shared_ptr<const EtaxLedgerProjection> project(DeclarationBooksSource& books, const Ledger& ledger, int year,
                                                    const core::Json& draft) {
    const std::shared_ptr<const DeclarationBooks> opened = books.current();
    auto projection = std::make_shared<EtaxLedgerProjection>(ledger, year, draft);
    projection->load(*opened);
    return projection;
}

// The draft as refresh reads it: a business record may have appeared or
// gone since the draft was saved.
core::Json alignedDraft(core::Json draft) {
    // Changes only its own copy and writes nothing to disk. Testing contains first keeps
    // operator[] from inserting a null input into a draft that has none.
    if (draft.is_object() && draft.contains("input") && draft["input"].is_object()) syncActivityMode(draft);
    return draft;
}

// What a load brings back to the page.
struct LoadedDraft {
    core::Json draft;
    std::shared_ptr<const EtaxLedgerProjection> projection;
    std::optional<std::string> notice;
};

} // namespace

// The store of the page's draft files: the ledger handle the drafts keep a
// reference to, shared with the jobs that use it.
struct DraftStore {
    // Member order matters: drafts is built from the ledger and fiscal members, not from the
    // moved-from parameters, so both must be declared above it.
    DraftStore(Ledger books, int year, std::shared_ptr<FiscalServices> services)
        : ledger(std::move(books)), fiscal(std::move(services)), drafts(ledger, year, fiscal->access) {}
    Ledger ledger;
    std::shared_ptr<FiscalServices> fiscal;
    DeclarationDrafts drafts;
};

// ledger and fiscal are copied into the members because the body moves the parameters into the
// DraftStore. The page starts busy, so body() answers loading until a load ends.
DeclarationState::DeclarationState(Ledger ledger, int year, std::shared_ptr<FiscalServices> fiscal,
                                   OffThread offThread, DeclarationScreen& screen, bool salaried,
                                   std::shared_ptr<DeclarationBooksSource> books)
    : ledger_(ledger), year_(year), salaried_(salaried), fiscal_(fiscal),
      books_(books ? std::move(books) : std::make_shared<DeclarationBooksSource>(ledger, year)),
      offThread_(std::move(offThread)), screen_(screen) {
    auto store = std::make_shared<DraftStore>(std::move(ledger), year, std::move(fiscal));
    // An aliasing pointer: it points at the drafts but owns the whole DraftStore, so a job that
    // captured drafts_ keeps the ledger and fiscal services alive even after the page is
    // destroyed.
    drafts_ = std::shared_ptr<DeclarationDrafts>(store, &store->drafts);
}

DeclarationState::~DeclarationState() {
    // Expires the weak pointers of pending answers before any member is destroyed, so they return
    // without touching this. Work already handed to a worker is not cancelled by it.
    alive_.reset();
}

core::Json DeclarationState::draftCopy() const {
    return core::Json::parse(draft_.dump());
}

PageBody DeclarationState::body() const noexcept {
    // Busy comes first, so a refresh shows loading although the previous projection is still held.
    if (busy_) return PageBody::loading;
    return projection_ ? PageBody::ready : PageBody::unavailable;
}

const std::string& DeclarationState::contextId() const {
    return drafts_->contextId();
}

const std::filesystem::path& DeclarationState::file() const {
    return drafts_->file();
}

const EtaxAccess& DeclarationState::access() const {
    return fiscal_->access;
}

std::string DeclarationState::t(std::string_view portuguese, std::string_view japanese) {
    return AppLanguage::pick(portuguese, japanese);
}

std::string DeclarationState::guardText() {
    return t("Não foi possível concluir. Os lançamentos e o rascunho anterior foram preservados.",
             "処理を完了できません。帳簿と前の下書きは保持されます。");
}

std::string DeclarationState::draftSaveFailureText(std::exception_ptr failure) {
    const std::string noSpace = t("não há espaço livre no disco", "ディスクの空き容量がありません");
    const std::string noWrite = t("a pasta de dados não permite gravar", "データフォルダーに書き込む権限がありません");
    const std::string notWritten = t("o arquivo do rascunho não pôde ser gravado na pasta de dados",
                                     "下書きのファイルをデータフォルダーに書き込めませんでした");
    std::string cause;
    try {
        std::rethrow_exception(failure);
    } catch (const core::FileSystemException& e) {
        // The store words the system's reason as strerror does.
        const std::string& reason = e.osError();
        // osError holds text, not a number, hence the comparison with strerror. A full disk gives
        // the text of ENOSPC and so noSpace; any wording that matches none of the four falls to
        // notWritten.
        cause = reason == std::strerror(ENOSPC)                                       ? noSpace
                : reason == std::strerror(EACCES) || reason == std::strerror(EPERM) ||
                          reason == std::strerror(EROFS)                              ? noWrite
                                                                                      : notWritten;
    } catch (const std::system_error& e) {
        cause = e.code() == std::errc::no_space_on_device ? noSpace
                : e.code() == std::errc::permission_denied || e.code() == std::errc::read_only_file_system
                    ? noWrite
                    : notWritten;
    } catch (const core::StateError&) {
        cause = t("o rascunho não pôde ser protegido para a gravação", "下書きを保存用に保護できませんでした");
    } catch (...) {
        cause = notWritten; // the log has the detail
    }
    return fillPlaceholders(
        t("O rascunho não foi salvo: {0}. O que você preencheu continua nesta tela; salve de novo depois de resolver.",
          "下書きを保存できませんでした：{0}。入力した内容はこの画面に残っています。解決してからもう一度保存してください。"),
        {cause});
}

std::string DeclarationState::loadFailureText() {
    return t("Não foi possível abrir o rascunho protegido. O arquivo foi preservado.",
             "保護された下書きを開けません。元のファイルは保持されます。");
}

void DeclarationState::runJob(Job job) {
    offThread_(std::move(job));
}

void DeclarationState::setBusy(bool busy) {
    busy_ = busy;
    screen_.rebuild();
}

// Leaves draft_ and projection_ alone: a failed first load makes body() answer unavailable, while
// a failed reload keeps the earlier projection.
void DeclarationState::failLoad() {
    busy_ = false;
    errorText_ = loadFailureText();
    screen_.rebuild();
}

void DeclarationState::load() {
    // This number identifies the load. If the counter was 3, this load holds 4; a lock during the
    // wait makes it 5, and the checks below then drop the answers and failures of load 4.
    const unsigned generation = ++loadGeneration_;
    busy_ = true;
    errorText_.reset();
    screen_.rebuild();
    auto drafts = drafts_;
    const auto failed = [this, generation](std::exception_ptr failure) {
        if (generation != loadGeneration_) return;
        reportFailure("tolvek.declaration", "opening the declaration draft", failure);
        failLoad();
    };
    // Two jobs are needed because the password question is modal and belongs to the UI thread: the
    // first reads the stored text, the vault step may ask, and only then does the second open the
    // draft.
    offThread([drafts] { return drafts->storedText(); },
              [this, generation, drafts, failed](std::optional<std::string> stored) {
                  if (generation != loadGeneration_) return;
                  const bool open =
                      fiscal_->access.ensureFiscalVault(drafts->contextId(), stored, [this] { return screen_.askPassword(); });
                  // A vault left closed is not an error, so no text is set. A salaried page closes
                  // without a result instead of staying open.
                  if (!open) {
                      setBusy(false);
                      if (salaried_) close(std::nullopt);
                      return;
                  }
                  const Ledger ledger = ledger_;
                  const int year = year_;
                  offThread(
                      [drafts, books = books_, ledger, year] {
                          DeclarationDrafts::Opened opened = drafts->open();
                          LoadedDraft loaded;
                          loaded.draft = alignedDraft(opened.draft);
                          loaded.projection = project(*books, ledger, year, loaded.draft);
                          loaded.notice = std::move(opened.notice);
                          return loaded;
                      },
                      [this, generation](LoadedDraft loaded) {
                          if (generation != loadGeneration_) return;
                          draft_ = std::move(loaded.draft);
                          projection_ = std::move(loaded.projection);
                          setBusy(false);
                          // Said once per received draft (its key is used up): shown before anything else.
                          if (loaded.notice) {
                              // The page may be destroyed while the modal dialog is open, so the
                              // token is held in a local that can be tested without touching this.
                              const std::weak_ptr<Alive> alive = alive_;
                              message(tr("Rascunho de outro aparelho"), *loaded.notice);
                              if (alive.expired()) return;
                          }
                          if (salaried_) screen_.onboarding();
                      },
                      failed);
              },
              failed);
}

void DeclarationState::lock() {
    // Raising the counter makes a load or refresh still under way stale, so its answer cannot
    // bring back the draft and projection cleared below.
    ++loadGeneration_;
    fiscal_->access.lockFiscalVault();
    drafts_->forget();
    draft_ = core::Json::object();
    projection_.reset();
    busy_ = false;
    errorText_.reset();
    screen_.rebuild();
}

void DeclarationState::guarded(Action action, std::function<void(bool ok)> after,
                               std::function<std::string(std::exception_ptr)> failureText) {
    busy_ = true;
    errorText_.reset();
    screen_.rebuild();
    std::weak_ptr<Alive> alive = alive_;
    // failureText is copied because the catch below still needs it. The error text is set before
    // setBusy rebuilds the screen, and after runs last, when the page is idle again, so it may
    // start another guarded action as authorize does.
    auto finish = [this, alive, after = std::move(after), failureText](std::exception_ptr failure) {
        if (alive.expired()) return;
        if (failure) {
            reportFailure("tolvek.declaration", "a declaration page action", failure);
            errorText_ = failureText ? failureText(failure) : guardText();
        }
        setBusy(false);
        if (after) after(!failure);
    };
    try {
        action(std::move(finish));
    } catch (...) {
        // An action that failed before its first wait: the same text.
        reportFailure("tolvek.declaration", "a declaration page action", std::current_exception());
        errorText_ = failureText ? failureText(std::current_exception()) : guardText();
        setBusy(false);
    }
}

void DeclarationState::persist(core::Json draft, Done done, bool protectionChange) {
    // The serialized texts are compared. On a mismatch nothing is written and done gets the error
    // at once, without a worker job.
    if (protectionChange && draft.dump() != draft_.dump()) {
        done(std::make_exception_ptr(core::StateError("Protection change must preserve draft contents")));
        return;
    }
    auto drafts = drafts_;
    // One draft serves both steps: the worker persists it, and the UI step moves it into draft_
    // only after the write succeeded, when the worker no longer uses it.
    auto shared = std::make_shared<core::Json>(std::move(draft));
    offThread(
        [drafts, shared, protectionChange] {
            drafts->persist(*shared, protectionChange);
            return true;
        },
        [this, shared, done](bool) {
            draft_ = std::move(*shared);
            refresh(done);
        },
        done);
}

void DeclarationState::refresh(Done done) {
    const Ledger ledger = ledger_;
    const int year = year_;
    // The counter is read, not raised: a refresh does not overtake a load. A stale refresh still
    // reports success to done, as the guarded action waiting for it would otherwise stay busy.
    const unsigned generation = loadGeneration_;
    offThread(
        [books = books_, ledger, year, draft = draft_] {
            core::Json aligned = alignedDraft(draft);
            auto projection = project(*books, ledger, year, aligned);
            return std::make_pair(std::move(aligned), std::move(projection));
        },
        [this, generation, done](std::pair<core::Json, std::shared_ptr<const EtaxLedgerProjection>> built) {
            // Locked or loaded anew meanwhile: what this read is stale.
            if (generation != loadGeneration_) return done(nullptr);
            // The aligned draft replaces the page's draft in memory only; the file changes with
            // the next persist.
            draft_ = std::move(built.first);
            projection_ = std::move(built.second);
            busy_ = false;
            screen_.rebuild();
            done(nullptr);
        },
        done);
}

void DeclarationState::save(core::Json draft, std::function<void(bool ok)> after) {
    auto shared = std::make_shared<core::Json>(std::move(draft));
    guarded(
        [this, shared](Done done) {
            // persist consumes its argument, so it gets a copy and shared keeps the original for
            // the failure branch.
            persist(core::Json(*shared), [this, shared, done](std::exception_ptr failure) {
                // Typed data is never dropped by a failed write: it stays
                // the page's draft until a save gets it onto the disk.
                if (failure) draft_ = std::move(*shared);
                done(failure);
            });
        },
        std::move(after), draftSaveFailureText);
}

void DeclarationState::refreshFromBooks() {
    // A request while busy is ignored, not queued. Without a projection a refresh is not enough,
    // because only load goes through the vault step and reads the stored draft.
    if (busy_) return;
    if (!projection_) return load();
    guarded([this](Done done) { refresh(std::move(done)); });
}

void DeclarationState::message(const std::string& title, const std::string& text) {
    screen_.message(title, text);
}

void DeclarationState::showInformation() {
    // The counter rises before the rebuild so that the screen can see the new value in it.
    ++informationCounter_;
    screen_.rebuild();
    screen_.revealInformation();
}

void DeclarationState::close(std::optional<HistoryRequest> result) {
    screen_.close(std::move(result));
}

void DeclarationState::backend(core::Json request, std::function<void(core::Json answer)> then, Done done) {
    auto fiscal = fiscal_;
    offThread(
        [fiscal, request = std::move(request)] {
            core::Json answer = fiscal->access.callLocalBackend(request);
            const core::Json* ok = core::find(answer, "ok");
            // A missing or non-boolean ok counts as a refusal too: {"ok":false,"code":"busy"}
            // gives "local backend refused (busy): ?". offThread carries the exception to done, so
            // then sees only accepted answers.
            if (!ok || !ok->is_boolean() || !ok->get<bool>()) {
                const core::Json* error = core::find(answer, "error");
                const std::optional<std::string> code = core::stringAt(answer, "code");
                throw core::StateError("local backend refused (" + code.value_or("?") + "): " +
                                       (error && error->is_string() ? error->get<std::string>() : std::string("?")));
            }
            return answer;
        },
        std::move(then), std::move(done));
}

void DeclarationState::authorize(const std::string& stamp, std::function<void()> showPending) {
    // The checks run in the after step, on a projection just rebuilt from the current books. A
    // stamp other than the reviewed one ends here, before anything is sent to the backend.
    guarded([this](Done done) { refresh(std::move(done)); },
            [this, stamp, showPending = std::move(showPending)](bool ok) {
                if (!ok) return;
                if (!projection_ || projection_->confirmedStamp() != stamp) {
                    message(t("Os dados mudaram", "内容が変更されました"),
                            t("A contabilidade mudou. Abra a visualização atualizada antes de confirmar.",
                              "帳簿が変更されました。最新の内容を表示して確認してください。"));
                    return;
                }
                if (!declarationReady(*projection_)) {
                    if (showPending) showPending();
                    return;
                }
                // Input and stamp are copied together, so the stamp recorded later belongs to the
                // input that was sent, even if projection_ is replaced during the waits.
                const core::Json input = projection_->input() ? *projection_->input() : core::Json::object();
                const std::string confirmedStamp = projection_->confirmedStamp();
                guarded([this, input, confirmedStamp](Done done) {
                    backend(
                        {{"action", "prepare"}, {"input", input}},
                        [this, input, confirmedStamp, done](core::Json prepared) {
                            const core::Json* result = core::find(prepared, "result");
                            const core::Json* id = result ? core::find(*result, "id") : nullptr;
                            if (!id || !id->is_string()) throw core::StateError("prepare answered no operation");
                            const std::string operation = id->get<std::string>();
                            const core::Json* state = core::find(*result, "state");
                            // Recording comes after the confirmation, so a refused confirm leaves
                            // the draft unchanged. persist takes over done, and the action ends
                            // once the draft is written and projected again.
                            auto record = [this, operation, confirmedStamp, done](core::Json) {
                                core::Json copy = draftCopy();
                                copy["last_operation"] = operation;
                                copy["confirmed_stamp"] = confirmedStamp;
                                persist(std::move(copy), done);
                            };
                            // An operation the backend already reports as confirmed is only
                            // recorded; confirm is not sent.
                            if (state && state->is_string() && state->get<std::string>() == "locally_confirmed")
                                return record(core::Json());
                            backend({{"action", "confirm"}, {"input", input}, {"operation", operation}, {"confirmed", true}},
                                    record, done);
                        },
                        done);
                });
            });
}

void DeclarationState::history() {
    const core::Json* operation = core::find(draft_, "last_operation");
    if (!projection_ || !operation) return;
    const core::Json input = projection_->input() ? *projection_->input() : core::Json::object();
    // The operation is copied because the pointer leads into draft_, which may be replaced while
    // the backend works.
    guarded([this, input, operation = *operation](Done done) {
        backend({{"action", "history"}, {"input", input}, {"operation", operation}},
                [this, done](core::Json answer) {
                    const core::Json* result = core::find(answer, "result");
                    const core::Json* state = result ? core::find(*result, "state") : nullptr;
                    const std::string text = state && state->is_string() ? state->get<std::string>() : std::string("—");
                    // done comes before the modal dialog, so the page is no longer busy behind it.
                    done(nullptr);
                    message(t("Histórico", "履歴"), historyText(text));
                },
                done);
    });
}

void DeclarationState::checkCurrentPassword(std::string password, std::function<void(bool opens)> answer) {
    auto drafts = drafts_;
    // Runs outside guarded, so the page neither turns busy nor gets an error text; to the caller a
    // failed check looks like a wrong password.
    offThread([drafts, password = std::move(password)] { return drafts->currentPasswordOpens(password); },
              [answer](bool opens) { answer(opens); },
              [answer](std::exception_ptr failure) {
                  reportFailure("tolvek.etax", "checking the current fiscal password", failure);
                  answer(false);
              });
}

void DeclarationState::protectionChanged(const FiscalVault::State& before) {
    auto drafts = drafts_;
    guarded([this, drafts, before](Done done) {
        // before travels to the worker by copy, so it still holds the earlier vault state when the
        // caller's object is gone. The refresh waits for the save to succeed.
        offThread(
            [drafts, before] {
                drafts->saveProtectionChange(before);
                return true;
            },
            [this, done](bool) { refresh(done); }, done);
    });
}

} // namespace app
