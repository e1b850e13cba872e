// Money accounts and movements in the store: the finance book, and the saving
// rules that keep opening balances fixed and payments real.
#include "app/store/entry_repository.h"
#include "app/store/plain_files.h"
#include "app/store/money_repository.h"
#include "app/store/money_decoder.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/store/finance.h"
#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "core/civil_time.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/text.h"

namespace app {
namespace fs = std::filesystem;

namespace {

// Never returns, so the code after a check can count on it: saveMovement uses the account pointer
// freely once a null one has been refused.
[[noreturn]] void refuseMoneyRepository(std::string_view portuguese) { throw Refusal(portuguese); }

// Names are compared without outer spaces or letter case, so " Cofre " and "cofre" clash.
std::string nameKey(std::string_view name) { return core::toLowerUnicode(core::trim(name)); }

// Covers the fields that are frozen once an account is saved; name, archived, shared and the CSV
// columns may still change. The UTC flag is compared on its own, so a change in it alone also
// counts.
bool sameOpening(const MoneyAccount& a, const MoneyAccount& b) noexcept {
    return a.usage == b.usage && a.kind == b.kind && a.opening == b.opening && a.openingDate == b.openingDate &&
           a.openingDate.isUtc() == b.openingDate.isUtc();
}

// A shared account serves any usage, others only their own.
bool servesMoneyRepository(const MoneyAccount& account, Usage usage) noexcept { return account.shared || account.usage == usage; }

} // namespace

FinanceBook MoneyRepository::readFinanceInSection(std::optional<std::vector<Entry>> entries) const {
    // An empty vector is not the same as none: it gives a book without entries, while nullopt
    // becomes a null pointer and makes the next method read them from the folder.
    return readFinanceSharingInSection(entries ? std::make_shared<const std::vector<Entry>>(std::move(*entries))
                                               : nullptr);
}

FinanceBook MoneyRepository::readFinanceSharingInSection(std::shared_ptr<const std::vector<Entry>> entries) const {
    std::vector<MoneyAccount> accounts = readLiveAccounts(folder_);
    std::vector<MoneyMovement> movements = readLiveMovements(folder_);
    if (!entries) entries = std::make_shared<const std::vector<Entry>>(EntryRepository(folder_).readEntries());
    return FinanceBook::sharing(std::move(accounts), std::move(movements), std::move(entries));
}

FinanceBook MoneyRepository::financeOf(const RecordSet& records, std::vector<Entry> entries) {
    std::vector<MoneyAccount> accounts;
    std::vector<MoneyMovement> movements;
    for (const auto& [name, text] : records) {
        const bool account = core::startsWith(name, "conta-");
        // A record set can hold other kinds of record too; only .json names with one of the two
        // prefixes are parsed.
        if ((!account && !core::startsWith(name, "movimento-")) || !core::endsWith(name, ".json")) continue;
        const core::Json record = core::parseObject(text);
        // Checked before fromJson, so the fields of a deleted record can't fail the read.
        if (RecordFolder::isDeleted(record)) continue;
        if (account) {
            accounts.push_back(MoneyAccount::fromJson(record));
        } else {
            movements.push_back(MoneyMovement::fromJson(record));
        }
    }
    return FinanceBook::sharing(std::move(accounts), std::move(movements),
                                std::make_shared<const std::vector<Entry>>(std::move(entries)));
}

FinanceBook MoneyRepository::readFinance(std::optional<std::vector<Entry>> entries) const {
    return folder_.exclusive([&] { return readFinanceInSection(std::move(entries)); });
}

FinanceBook MoneyRepository::readFinanceSharing(std::shared_ptr<const std::vector<Entry>> entries) const {
    return folder_.exclusive([&] { return readFinanceSharingInSection(std::move(entries)); });
}

void MoneyRepository::saveAccount(const MoneyAccount& given) const {
    folder_.exclusive([&] {
        // The trip through JSON applies the same rules as reading a stored account, so a value
        // that could not be read back is refused before anything is written.
        const MoneyAccount account = MoneyAccount::fromJson(given.toJson());
        // The account rules never look at entries.
        const FinanceBook book = readFinanceInSection(std::vector<Entry>{});
        // The book holds live accounts only, so a deleted record under this id counts as no
        // existing account.
        const MoneyAccount* existing = book.account(account.id);

        const std::string key = nameKey(account.name);
        for (const MoneyAccount& other : book.accounts()) {
            // Skipping its own id lets an account be saved again under its name, and skipping
            // archived ones frees their names for reuse.
            if (other.id == account.id || other.archived) continue;
            // Two unshared accounts of different usages may both be called "Cofre", but a shared
            // one clashes with either, as it appears in both modes.
            const bool sameMode = other.shared || account.shared || other.usage == account.usage;
            if (sameMode && nameKey(other.name) == key) refuseMoneyRepository("Já existe uma conta ativa com esse nome neste modo.");
        }
        if (existing != nullptr && !sameOpening(*existing, account)) {
            refuseMoneyRepository("Para preservar os saldos, os dados iniciais de uma conta salva não podem ser alterados. "
                   "Cadastre uma conta nova se necessário.");
        }

        const fs::path folder = folder_.directory();
        std::optional<core::Json> previous;
        std::error_code error;
        // Read from the file and not from the book, so that the new revision also follows on from
        // a deleted record.
        if (isPlainFile(folder / account.id)) previous = RecordFolder::readRecord(folder / account.id);
        core::Json record = account.toJson();
        core::setKeepingPlace(record, "wifiRevision", RecordFolder::newRevision(previous ? &*previous : nullptr));
        RecordFolder::replaceFile(folder, account.id, core::compactJson(record), folder_.fileSystem());
    });
}

void MoneyRepository::saveMovement(const MoneyMovement& given) const {
    folder_.exclusive([&] {
        const MoneyMovement movement = MoneyMovement::fromJson(given.toJson());
        const core::Json json = movement.toJson();
        const fs::path folder = folder_.directory();

        std::error_code error;
        // A movement id is written once. Saving the same content again returns quietly, so a
        // repeated save does no harm; other content, or an id whose movement was deleted, is
        // refused.
        if (isPlainFile(folder / movement.id)) {
            const core::Json stored = RecordFolder::readRecord(folder / movement.id);
            if (!RecordFolder::isDeleted(stored) &&
                core::compactJson(MoneyMovement::fromJson(stored).toJson()) == core::compactJson(json)) {
                return; // the same movement saved again
            }
            refuseMoneyRepository("Esta movimentação já foi utilizada. Reabra a operação.");
        }

        const FinanceBook book = readFinanceInSection(std::nullopt);
        // The limit is the start of tomorrow in local time: on 10 March a movement dated 23:59
        // that day passes, one dated 00:00 on 11 March does not.
        if (!(movement.date < core::startOfNextLocalDay(core::DateTime::nowLocal()))) {
            refuseMoneyRepository("Registre apenas pagamentos ou recebimentos efetivamente feitos. Para datas futuras, use os "
                   "vencimentos da operação a prazo.");
        }
        const MoneyAccount* account = book.account(movement.accountId);
        if (account == nullptr || account->archived || !servesMoneyRepository(*account, movement.usage) ||
            account->openingDate > movement.date) {
            refuseMoneyRepository("Confira a conta e sua data inicial.");
        }

        // Without a second account the movement settles an entry; with one it is a transfer
        // between accounts.
        if (!movement.otherAccountId) {
            const Entry* entry = book.entry(movement.entryId);
            // Only entries that are not cash movements can be settled, in their own direction and
            // up to what remains: with 500 remaining, 500 passes and 501 is refused. A credit
            // account can't be the one that pays or receives.
            if (entry == nullptr || entry->cashMovement || entry->usage != movement.usage ||
                entry->isIncome != movement.isIncome || movement.amount > book.remaining(*entry) ||
                account->kind == AccountKind::credit) {
                refuseMoneyRepository("Confira a operação, o saldo a quitar e a conta de pagamento ou recebimento.");
            }
            // Compared with the start of the entry's day, so a payment at 09:00 for an entry made
            // at 15:00 the same day is accepted.
            if (movement.date < core::startOfLocalDay(entry->date)) {
                refuseMoneyRepository("A quitação não pode ser anterior à data da operação. Confira as datas.");
            }
        } else {
            // The second account meets the same tests as the first. The account kind is not looked
            // at in this branch, so a credit account can take part in a transfer.
            const MoneyAccount* other = book.account(movement.otherAccountId);
            if (other == nullptr || other->archived || !servesMoneyRepository(*other, movement.usage) ||
                movement.date < other->openingDate) {
                refuseMoneyRepository("Selecione contas ativas do mesmo modo.");
            }
        }

        core::Json record = json;
        // No earlier revision can exist: if a file had this id, the check above has already
        // returned or refused.
        core::setKeepingPlace(record, "wifiRevision", RecordFolder::newRevision(nullptr));
        RecordFolder::replaceFile(folder, movement.id, core::compactJson(record), folder_.fileSystem());
    });
}

void MoneyRepository::deleteMovement(const std::string& id) const {
    // The id is used as a file name, so its form is checked before the section is entered.
    if (!financeId(std::string_view(id), "movimento")) throw core::ArgumentError("Invalid movement id", id);
    folder_.exclusive([&] { folder_.markDeleted(id); });
}

std::string MoneyRepository::newFinanceId(std::string_view kind) {
    if (kind != "conta" && kind != "movimento") throw core::ArgumentError("Invalid finance kind", std::string(kind));
    // The id doubles as the file name, and its prefix and ending are the ones financeOf looks for
    // when it picks out money records.
    return std::string(kind) + "-" + RecordFolder::newId() + ".json";
}

// Sets the account of a cash entry, or clears it when accountId is empty.
void MoneyRepository::assignEntryAccount(const std::string& entryId, const std::optional<std::string>& accountId) const {
    // Both ids name files: check their form before any of them is opened.
    if (!isEntryId(entryId)) throw core::ArgumentError("Invalid entry id", entryId);
    if (accountId && !financeId(std::string_view(*accountId), "conta")) throw core::ArgumentError("Invalid account id", *accountId);
    folder_.exclusive([&] {
        const fs::path folder = folder_.directory();
        // The stored JSON itself is edited and written back, so keys this method doesn't touch
        // keep their values. The Entry built below serves only the checks.
        core::Json record = RecordFolder::readRecord(folder / entryId);
        if (RecordFolder::isDeleted(record)) refuseMoneyRepository("Lançamento excluído.");
        const Entry entry = entryFromRecord(entryId, record);
        if (!entry.cashMovement) {
            refuseMoneyRepository("A conta da operação a prazo é preservada. Use as quitações para indicar onde o valor foi pago "
                   "ou recebido.");
        }
        if (accountId) {
            constexpr std::string_view refusal =
                "Confira a conta e sua data inicial. Compras no cartão a crédito devem ser registradas a pagar.";
            const core::Json stored = RecordFolder::readRecord(folder / *accountId);
            // A deleted account no longer exists for the books.
            if (RecordFolder::isDeleted(stored)) refuseMoneyRepository(refusal);
            const MoneyAccount account = MoneyAccount::fromJson(stored);
            // The record must carry its own file name as id, besides being active, not a credit
            // account and open to the entry's usage.
            if (account.id != *accountId || account.archived || account.kind == AccountKind::credit ||
                !servesMoneyRepository(account, entry.usage)) {
                refuseMoneyRepository(refusal);
            }
            // An entry dated exactly at the opening passes; an earlier one would fall before the
            // opening balance.
            if (entry.date < account.openingDate) refuseMoneyRepository(refusal);
        }
        core::setKeepingPlace(record, "accountId", accountId ? core::Json(*accountId) : core::Json(nullptr));
        // A reconciliation made against the previous account does not carry over to the new
        // choice.
        core::setKeepingPlace(record, "reconciled", false);
        // The record still holds its old revision at this point, so the new one is derived from
        // it.
        core::setKeepingPlace(record, "wifiRevision", RecordFolder::newRevision(&record));
        RecordFolder::replaceFile(folder, entryId, core::compactJson(record), folder_.fileSystem());
    });
}

} // namespace app
