// The store's side of a statement import: one line written at a time with
// its mark, the marks read back, the account's column choice, and the import
// in progress kept in two files of the root folder.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/store/entry.h"
#include "app/store/plain_files.h"
#include "app/store/record_folder_batch.h"
#include "app/store/record_names.h"
#include "app/store/record_validation.h"
#include "app/store/finance.h"
#include "app/store/money_decoder.h"
#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/store/import_repository.h"
#include "core/civil_time.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/text.h"

namespace app {
namespace fs = std::filesystem;

namespace {

// Both state files lie in the root folder, not in the record folder. Neither is a session on its
// own: readImportSession accepts them only as a pair with equal "fileHash" values.
constexpr const char* kImportSourceFile = ".import-commercial-source.json";
constexpr const char* kImportProgressFile = ".import-commercial-progress.json";
// 24 × 3600 × 1,000,000 microseconds. The product does not fit in 32 bits, hence the 64-bit type.
constexpr std::int64_t kMicrosPerDay = 86'400'000'000;

// Never returns, and the checks below depend on that: the lines after a failed lookup's refusal
// dereference the pointer without testing it again.
[[noreturn]] void refuseImportRepository(std::string_view portuguese) { throw Refusal(portuguese); }

bool servesImportRepository(const MoneyAccount& account, Usage usage) noexcept { return account.shared || account.usage == usage; }

// Accepts null, so the result of a LineRecords lookup can be passed straight in and a missing
// account is refused like an archived one.
bool usable(const MoneyAccount* account, Usage usage) noexcept {
    return account != nullptr && !account->archived && servesImportRepository(*account, usage);
}

// Whole days between the two instants, truncated; at most 3 allowed.
bool withinThreeDays(const core::DateTime& a, const core::DateTime& b) noexcept {
    // The division drops the part day before the comparison, so a gap of 3 days 23 hours gives 3
    // and passes, while exactly 4 days fails. The order of the two dates does not matter.
    return std::llabs(a.microsecondsSinceEpoch() - b.microsecondsSinceEpoch()) / kMicrosPerDay <= 3;
}

// The record derived from a mark: the same hex under another kind.
std::string derivedId(const std::string& markId, std::string_view kind) {
    // "extrato-" followed by some hex becomes "movimento-" followed by the same hex. A line
    // imported again therefore arrives at the same file name instead of creating a second record.
    // The id must be at least as long as the prefix, or substr throws; importStatement checks the
    // name before anything is derived from it.
    return std::string(kind) + markId.substr(std::string_view("extrato-").size());
}

// Empty when there is no plain file of that name. A record marked as deleted is still returned, so
// callers have to test isDeleted themselves.
std::optional<core::Json> storedRecord(const fs::path& folder, const std::string& name) {
    std::error_code error;
    if (!isPlainFile(folder / name)) return std::nullopt;
    return RecordFolder::readRecord(folder / name);
}

// A state file of the import in progress: no record, so not bounded by the
// record size (it may hold a whole statement file).
std::optional<core::Json> storedState(const fs::path& folder, const std::string& name) {
    if (!isPlainFile(folder / name)) return std::nullopt;
    return core::parseObject(RecordFolder::readText(folder / name));
}

// The live records one statement line may touch, each read from its own
// file when first asked for, so that a line costs the same however large the
// books are. A record of another id than its file's name, a deleted one or
// a link counts as missing, as it does for the book as a whole.
class LineRecords {
public:
    // Copies the directory path but keeps only a reference to the folder, which must outlive this
    // object.
    explicit LineRecords(const RecordFolder& folder) : directory_(folder.directory()), folder_(folder) {}

    const fs::path& directory() const noexcept { return directory_; }

    // The pointer stays valid as long as this object lives, because later insertions do not move
    // the elements of a std::map. The same holds for movement() and entry().
    const MoneyAccount* account(const std::optional<std::string>& id) {
        return cached(accounts_, id, RecordKind::account, [](const std::string&, const core::Json& record) {
            return MoneyAccount::fromJson(record);
        });
    }
    const MoneyMovement* movement(const std::optional<std::string>& id) {
        return cached(movements_, id, RecordKind::movement, [](const std::string&, const core::Json& record) {
            return MoneyMovement::fromJson(record);
        });
    }
    const Entry* entry(const std::optional<std::string>& id) {
        return cached(entries_, id, RecordKind::entry, [](const std::string& name, const core::Json& record) {
            return entryFromRecord(name, record);
        });
    }

    // What is still open on the entry: the only question that needs every
    // movement (the settlements of the entry are not found by name).
    std::int64_t remaining(const Entry& entry) {
        // Built once, on the first question, and then reused. It shows the movements as they were
        // at that moment, so an instance should serve a single line under the folder lock.
        if (!settlements_) {
            settlements_ = FinanceBook({}, readLiveMovements(folder_), {});
        }
        return settlements_->remaining(entry);
    }

private:
    // Shared lookup behind account(), movement() and entry(); the decoder is the only part that
    // differs. An exception thrown by the decoder passes through and leaves nothing in the cache.
    template <class T, class Decode>
    const T* cached(std::map<std::string, std::optional<T>>& cache, const std::optional<std::string>& id,
                    RecordKind kind, Decode decode) {
        // The name is checked against the expected kind before it becomes part of a path. An
        // absent id, or one of another kind, yields null, which lets matchTarget try the same id
        // first as an entry and then as a movement.
        if (!id || !isRecordName(*id, kind)) return nullptr;
        auto found = cache.find(*id);
        if (found == cache.end()) {
            std::optional<T> value;
            const std::optional<core::Json> record = storedRecord(directory_, *id);
            if (record && !RecordFolder::isDeleted(*record)) {
                value = decode(*id, *record);
                if (value->id != *id) value.reset();
            }
            // A miss is stored too, as an empty optional, so asking again for a missing record
            // does not read the disk again.
            found = cache.emplace(*id, std::move(value)).first;
        }
        return found->second ? &*found->second : nullptr;
    }

    fs::path directory_;
    const RecordFolder& folder_;
    std::map<std::string, std::optional<MoneyAccount>> accounts_;
    std::map<std::string, std::optional<MoneyMovement>> movements_;
    std::map<std::string, std::optional<Entry>> entries_;
    std::optional<FinanceBook> settlements_;
};

// The file name to write and its full content, not yet checked against what is stored there;
// targetToWrite does that.
struct Target {
    std::string id;
    core::Json record;
};

// For a credit account dueDate must hold a value, since it is dereferenced without a test here.
// newEntryTarget refuses the line earlier when it is missing.
core::Json newEntryFromMark(const StatementMark& mark, const MoneyAccount& payer, std::optional<std::int64_t> amount,
                            std::optional<std::int64_t> accountAmount, const std::optional<std::string>& category,
                            const std::optional<core::DateTime>& dueDate) {
    const bool credit = payer.kind == AccountKind::credit;
    core::Json record = core::Json::object();
    record["description"] = mark.description;
    // An amount given by the caller replaces the one on the statement; without it the mark's
    // amount is used.
    record["amount"] = amount.value_or(mark.amount);
    record["isIncome"] = mark.isIncome;
    record["date"] = mark.date.toUtc().toIso8601String();
    record["usage"] = usageName(mark.usage);
    record["accountId"] = payer.id;
    // A purchase on credit moves no cash yet, so it is stored with a due date instead.
    record["cashMovement"] = !credit;
    if (credit) record["dueDates"] = core::Json::array({dueDate->toIso8601String()});
    if (accountAmount) record["accountAmount"] = *accountAmount;
    record["reconciled"] = true;
    // The category is kept only for commercial usage; in every other case the key is still
    // written, with null.
    record["category"] =
        mark.usage == Usage::commercial && category ? core::Json(*category) : core::Json(nullptr);
    // Ties the entry to its mark. targetToWrite compares this value to tell a repeated import from
    // a clash.
    record["importReference"] = mark.id;
    return record;
}

Target newEntryTarget(LineRecords& book, const StatementMark& mark, const MoneyAccount& account,
                      std::optional<std::int64_t> accountAmount, const std::optional<std::string>& category,
                      const std::optional<core::DateTime>& dueDate, std::optional<std::int64_t> amount,
                      const std::optional<std::string>& paymentAccountId) {
    // Without a payment account the statement's own account pays. An id that is given but not
    // found leads to a refusal, not back to the statement's account.
    const MoneyAccount* payer = paymentAccountId ? book.account(paymentAccountId) : &account;
    if (!usable(payer, mark.usage) || mark.date < payer->openingDate) {
        refuseImportRepository("Escolha uma conta válida para este pagamento.");
    }
    if (payer->kind == AccountKind::credit) {
        if (mark.isIncome) {
            refuseImportRepository("Importe pagamentos de saldo ou banco. Compras no crédito precisam do controle de fatura.");
        }
        // A due date equal to the purchase date is accepted; only an earlier one is refused.
        if (!dueDate || *dueDate < mark.date) refuseImportRepository("Informe o vencimento desta compra no cartão.");
    }
    return {derivedId(mark.id, "lancamento-"),
            newEntryFromMark(mark, *payer, amount, accountAmount, category, dueDate)};
}

// Builds the transfer between the statement's account and the other one. Both must serve the
// mark's usage, be distinct, and be open on the mark's date; importStatement has already checked
// the statement's side.
Target transferTarget(LineRecords& book, const StatementMark& mark, const MoneyAccount& account,
                      const std::optional<std::string>& otherAccountId) {
    const MoneyAccount* other = book.account(otherAccountId);
    if (!usable(other, mark.usage) || other->id == account.id || mark.date < other->openingDate) {
        refuseImportRepository("Escolha a outra conta da transferência.");
    }
    MoneyMovement movement;
    movement.id = derivedId(mark.id, "movimento-");
    // Money runs from accountId to otherAccountId. For a line on account A with B as the other, an
    // outgoing line gives A to B and an incoming one gives B to A. The direction lives in this
    // order alone, which is why isIncome is always false here and why matchTarget reads a
    // transfer's direction from otherAccountId.
    movement.accountId = mark.isIncome ? other->id : account.id;
    movement.otherAccountId = mark.isIncome ? account.id : other->id;
    movement.amount = mark.amount;
    movement.date = mark.date;
    movement.usage = mark.usage;
    movement.isIncome = false;
    movement.note = mark.description;
    movement.reconciled = true;
    return {movement.id, movement.toJson()};
}

// Three outcomes: an existing movement is marked as reconciled, an entry that moved cash is marked
// and tied to the account, and an entry still to be settled gets a settlement movement of its own.
Target matchTarget(LineRecords& book, const StatementMark& mark, const MoneyAccount& account,
                   const std::optional<std::string>& matchId) {
    const fs::path& folder = book.directory();
    const Entry* entry = book.entry(matchId);
    const MoneyMovement* movement = entry == nullptr ? book.movement(matchId) : nullptr;
    if (entry == nullptr && movement == nullptr) refuseImportRepository("O lançamento não está mais disponível. Atualize a conferência.");

    if (movement != nullptr) {
        // A transfer counts as incoming when this account is its destination; other movements
        // carry their own flag.
        const bool incoming = movement->isTransfer() ? movement->otherAccountId == account.id : movement->isIncome;
        const bool ofAccount = movement->isTransfer()
                                   ? movement->accountId == account.id || movement->otherAccountId == account.id
                                   : movement->accountId == account.id;
        if (movement->amount != mark.amount || incoming != mark.isIncome || !ofAccount ||
            !withinThreeDays(movement->date, mark.date)) {
            refuseImportRepository("A movimentação selecionada não corresponde ao extrato.");
        }
        // Starts from the stored JSON rather than from the decoded movement, so that only this key
        // is changed here.
        core::Json record = RecordFolder::readRecord(folder / movement->id);
        core::setKeepingPlace(record, "reconciled", true);
        return {movement->id, std::move(record)};
    }

    if (entry->isIncome != mark.isIncome || !servesImportRepository(account, entry->usage)) {
        refuseImportRepository("A entrada ou saída não corresponde ao lançamento selecionado.");
    }
    // An entry that already moved cash must agree in amount and lie within the day tolerance. One
    // without an account is accepted and takes the statement's account below; one with a different
    // account is refused.
    if (entry->cashMovement) {
        if (entry->amount != mark.amount || !withinThreeDays(entry->date, mark.date) ||
            (entry->accountId && *entry->accountId != account.id)) {
            refuseImportRepository("Confira conta, valor e data do lançamento.");
        }
        core::Json record = RecordFolder::readRecord(folder / entry->id);
        core::setKeepingPlace(record, "accountId", account.id);
        core::setKeepingPlace(record, "reconciled", true);
        return {entry->id, std::move(record)};
    }

    // The entry itself stays untouched from here on. The settlement's id comes from the mark, so a
    // settlement saved earlier for the same line is found by name.
    const std::string settlementId = derivedId(mark.id, "movimento-");
    const MoneyMovement* settlement = book.movement(settlementId);
    if (settlement != nullptr &&
        (settlement->isTransfer() || settlement->entryId != entry->id || settlement->accountId != account.id ||
         settlement->amount != mark.amount || settlement->date != mark.date)) {
        refuseImportRepository("A referência já pertence a outra quitação.");
    }
    // The open balance is asked for only when no settlement exists yet. An existing one may
    // already have used it up: with 1000 owed and 1000 settled by this very line, 0 would remain
    // and the repeat would be refused. The test order also avoids reading every movement
    // needlessly. The date is compared with the start of the entry's day, so a line stamped
    // earlier on the same day still passes.
    if (account.kind == AccountKind::credit || (settlement == nullptr && book.remaining(*entry) < mark.amount) ||
        mark.date < core::startOfLocalDay(entry->date)) {
        refuseImportRepository("Confira o saldo e a data da quitação.");
    }
    // A settlement that passed the checks above is reused with its stored content.
    if (settlement != nullptr) return {settlementId, RecordFolder::readRecord(folder / settlementId)};
    MoneyMovement created;
    created.id = settlementId;
    created.accountId = account.id;
    created.entryId = entry->id;
    created.amount = mark.amount;
    created.date = mark.date;
    created.usage = entry->usage;
    created.isIncome = entry->isIncome;
    created.note = mark.description;
    created.reconciled = true;
    return {settlementId, created.toJson()};
}

// The record that replaces the target: checked against what is stored there.
core::Json targetToWrite(const fs::path& folder, const std::string& action, const StatementMark& mark,
                         const Target& target) {
    // Read afresh from disk, including deleted records, which LineRecords reports as missing.
    // Without this a derived id could overwrite a record the user had deleted.
    const std::optional<core::Json> stored = storedRecord(folder, target.id);
    core::Json record = target.record;
    if (stored) {
        if (RecordFolder::isDeleted(*stored)) {
            refuseImportRepository("O registro correspondente foi excluído. Confira o Histórico antes de continuar.");
        }
        // Both sides go through the same decoding and encoding, so the comparison covers what a
        // MoneyMovement holds and not how the file happens to be written.
        if (action == "transfer" && core::compactJson(MoneyMovement::fromJson(*stored).toJson()) !=
                                        core::compactJson(MoneyMovement::fromJson(target.record).toJson())) {
            refuseImportRepository("A referência já pertence a outra movimentação.");
        }
        if (action == "new") {
            // Only amount, direction and reference have to agree. An entry whose description was
            // edited since is accepted, while one whose amount was changed is refused.
            const bool same = core::intAt(*stored, "amount") == core::intAt(target.record, "amount") &&
                              core::boolAt(*stored, "isIncome") == mark.isIncome &&
                              core::stringAt(*stored, "importReference") == mark.id;
            if (!same) refuseImportRepository("A referência já pertence a outro lançamento.");
            // An entry imported before keeps its content, edits included.
            record = *stored;
        }
    }
    // Set last, because the "new" branch may have swapped in the stored record. The revision is
    // derived from the stored record, or from none when the file is new.
    core::setKeepingPlace(record, "wifiRevision", RecordFolder::newRevision(stored ? &*stored : nullptr));
    return record;
}

// Files that are absent are skipped, so the call can be repeated. Progress goes first; if the
// second removal fails, the source left behind does not count as a session.
void removeSessionFiles(const fs::path& root) {
    for (const char* name : {kImportProgressFile, kImportSourceFile}) {
        std::error_code error;
        const fs::path path = root / name;
        if (!fs::exists(path, error)) continue;
        // remove returning false without an error means the file was already gone, which is not a
        // failure.
        if (!fs::remove(path, error) && error) {
            throw core::FileSystemException("Cannot delete file", path.string(), error.message());
        }
    }
}

// The line's records and the progress that follows them, durable together;
// a finished session goes only once the records are saved.
StatementImport finishLine(const fs::path& root, DurableBatch& batch, const LineFollowUp& followUp,
                           StatementImport outcome) {
    // The follow-up sees the outcome before anything is committed, so the progress it returns can
    // join the same batch. Without a follow-up only the line's own records are committed. Progress
    // returned together with finished is not written, since the session files are removed anyway.
    const ImportSessionAfter after = followUp ? followUp(outcome) : ImportSessionAfter{};
    if (after.progress && !after.finished) batch.put(root / kImportProgressFile, core::compactJson(*after.progress));
    batch.commit();
    if (after.finished) removeSessionFiles(root);
    return outcome;
}

} // namespace

// Runs wholly under the folder's lock: recognise a repeated line, check the account and date,
// build the target for the action, check it against the disk, then write target, mark and progress
// in one batch. Files are put into the batch only after the checks on the line, so a refused line
// adds no records to it.
StatementImport ImportRepository::importStatement(const StatementMark& mark, std::optional<std::int64_t> accountAmount,
                             const std::string& action, const std::optional<std::string>& category,
                             const std::optional<core::DateTime>& dueDate, std::optional<std::int64_t> amount,
                             const std::optional<std::string>& matchId,
                             const std::optional<std::string>& otherAccountId,
                             const std::optional<std::string>& paymentAccountId,
                             const LineFollowUp& followUp) const {
    return folder_.exclusive([&] {
        DurableBatch batch(folder_.fileSystem());
        if (!isRecordName(mark.id, RecordKind::statementMark)) refuseImportRepository("Referência de importação inválida.");
        const fs::path folder = folder_.directory();

        const std::optional<core::Json> storedMark = storedRecord(folder, mark.id);
        if (storedMark) {
            const StatementMark previous = StatementMark::fromJson(*storedMark);
            // A stored mark settles the matter unless it was ignored and carries another
            // fingerprint; such a mark falls through and is replaced. Otherwise amount, direction,
            // date and the date's UTC flag must agree. The action is not compared, so repeating a
            // line with another action returns the earlier mark unchanged.
            if (!previous.ignored || previous.fingerprint == mark.fingerprint) {
                if (previous.amount == mark.amount && previous.isIncome == mark.isIncome &&
                    previous.date == mark.date && previous.date.isUtc() == mark.date.isUtc()) {
                    // The leading false tells the caller that the line was already registered. The
                    // follow-up still runs, so progress can move past a line whose records were
                    // saved earlier.
                    return finishLine(folder_.root(), batch, followUp,
                                      StatementImport{false, previous, std::nullopt, std::nullopt});
                }
                refuseImportRepository("Esta referência já foi conferida com dados diferentes. Confira o lançamento no Histórico.");
            }
        }

        LineRecords book(folder_);
        const MoneyAccount* account = book.account(mark.accountId);
        if (!usable(account, mark.usage)) refuseImportRepository("Escolha uma conta ativa para este uso.");
        // The limit is the start of tomorrow in local time, so any hour of today is accepted. The
        // lower limit is the account's opening date.
        if (!(mark.date < core::startOfNextLocalDay(core::DateTime::nowLocal())) || mark.date < account->openingDate) {
            refuseImportRepository("Confira a data da movimentação e a data inicial da conta.");
        }

        std::optional<Target> target;
        // No target is built, and only the mark is written. The account and date checks above
        // apply to ignored lines as well.
        if (action == "ignore") {
        } else if (action == "new") {
            target = newEntryTarget(book, mark, *account, accountAmount, category, dueDate, amount, paymentAccountId);
        } else if (action == "transfer") {
            target = transferTarget(book, mark, *account, otherAccountId);
        } else if (action == "match") {
            target = matchTarget(book, mark, *account, matchId);
        } else {
            refuseImportRepository("Escolha como registrar a movimentação.");
        }

        StatementMark finished = mark;
        finished.targetId = target ? std::optional<std::string>(target->id) : std::nullopt;
        finished.ignored = action == "ignore";
        // Encoded, decoded and encoded again, so a mark that cannot be read back fails here,
        // before anything is put into the batch.
        core::Json markRecord = StatementMark::fromJson(finished.toJson()).toJson();

        StatementImport outcome{true, StatementMark::fromJson(markRecord), std::nullopt, std::nullopt};
        std::optional<std::string> targetText;
        if (target) {
            const core::Json written = targetToWrite(folder, action, mark, *target);
            targetText = core::compactJson(written);
            // Checks the very text that will be stored, which is why it is serialised first and
            // moved into the batch afterwards.
            verifyRecords({{target->id, *targetText}});
            // The kind is read from the id, not from the action, because a match can end in either
            // an entry or a movement.
            if (isRecordName(target->id, RecordKind::entry)) {
                outcome.entry = entryFromRecord(target->id, written);
            } else {
                outcome.movement = MoneyMovement::fromJson(written);
            }
        }
        // A stored mark can be present here only if it was ignored and is now being replaced; in
        // the other cases the function has already returned or refused.
        core::setKeepingPlace(markRecord, "wifiRevision", RecordFolder::newRevision(storedMark ? &*storedMark : nullptr));
        const std::string markText = core::compactJson(markRecord);

        // The target before its mark: a mark never names a record not saved.
        if (target) batch.put(folder / target->id, std::move(*targetText));
        batch.put(folder / mark.id, markText);
        return finishLine(folder_.root(), batch, followUp, std::move(outcome));
    });
}

std::vector<StatementMark> ImportRepository::readStatementMarks() const {
    // The app:: qualifier is needed: inside the class the plain name finds this member, which
    // hides the free function.
    return folder_.exclusive([&] { return app::readStatementMarks(folder_); });
}

// Replaces the account's whole column choice; columns missing from the new list are dropped. The
// rest of the account record is kept.
void ImportRepository::saveCsvColumns(const std::string& accountId,
                            const std::vector<std::pair<std::string, std::string>>& columns) const {
    // Checked before the id is used as a file name.
    if (!financeId(std::string_view(accountId), "conta")) throw core::ArgumentError("Invalid account id", accountId);
    folder_.exclusive([&] {
        const fs::path folder = folder_.directory();
        core::Json record = RecordFolder::readRecord(folder / accountId);
        core::Json choice = core::Json::object();
        for (const auto& [key, header] : columns) choice[key] = header;
        const std::int64_t revision = RecordFolder::newRevision(&record);
        core::setKeepingPlace(record, "csvColumns", std::move(choice));
        core::setKeepingPlace(record, "wifiRevision", revision);
        // Decoded only for its failures; the result is discarded. An account that can no longer be
        // read throws here, before the file is replaced.
        MoneyAccount::fromJson(record);
        RecordFolder::replaceFile(folder, accountId, core::compactJson(record), folder_.fileSystem());
    });
}

void ImportRepository::saveImportSource(const core::Json& source) const {
    folder_.exclusive([&] {
        RecordFolder::replaceFile(folder_.root(), kImportSourceFile, core::compactJson(source), folder_.fileSystem());
    });
}

// Overwrites the whole progress file. During an import finishLine writes the same file within the
// line's batch, so that progress and records agree.
void ImportRepository::saveImportProgress(const core::Json& progress) const {
    folder_.exclusive([&] {
        RecordFolder::replaceFile(folder_.root(), kImportProgressFile, core::compactJson(progress), folder_.fileSystem());
    });
}

// Empty unless both files exist and belong to the same statement. Reading them under the lock
// keeps a concurrent save from falling between the two reads.
std::optional<core::Json> ImportRepository::readImportSession() const {
    return folder_.exclusive([&]() -> std::optional<core::Json> {
        const std::optional<core::Json> source = storedState(folder_.root(), kImportSourceFile);
        const std::optional<core::Json> progress = storedState(folder_.root(), kImportProgressFile);
        if (!source || !progress) return std::nullopt;
        const core::Json* sourceHash = core::find(*source, "fileHash");
        const core::Json* progressHash = core::find(*progress, "fileHash");
        const core::Json none;
        // Stops progress from one statement being resumed against the source of another. A missing
        // hash is replaced by the same empty value on either side, so two files without one match,
        // while a file with a hash and one without do not.
        if ((sourceHash ? *sourceHash : none) != (progressHash ? *progressHash : none)) return std::nullopt;
        core::Json session = core::Json::object();
        session["source"] = *source;
        session["progress"] = *progress;
        return session;
    });
}

// Takes the same lock as the saves and the reading, and succeeds when there is no session to
// clear.
void ImportRepository::clearImportSession() const {
    folder_.exclusive([&] { removeSessionFiles(folder_.root()); });
}

} // namespace app
