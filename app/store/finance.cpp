/*
 * Reads, checks and writes accounts, movements and statement marks as JSON, and answers money
 * questions over them. Each fromJson reads its keys first and ends in checkRules, which refuses a
 * bad record as a whole. A FinanceBook holds one immutable Records object with id indexes and
 * settled sums built in its constructor, and the queries read from it. Paid sums feed remaining
 * and schedule, while balance and the cash view walk entries first and then movements. Yen sums
 * across records go through checked arithmetic, so an overflow becomes a refusal rather than a
 * wrapped number.
 */
#include "app/store/finance.h"
#include "app/store/record_names.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/i18n/yen_refusal.h"
#include "core/checked_int.h"
#include "core/errors.h"
#include "core/text.h"

namespace app {

namespace {

// An absent key and an explicit JSON null count as the same thing, so the optional readers fall
// back in both cases and throw only for a value of the wrong type.
bool isNull(const core::Json* value) { return value == nullptr || value->is_null(); }

std::optional<std::string> optionalText(const core::Json& json, std::string_view key) {
    const core::Json* value = core::find(json, key);
    if (isNull(value)) return std::nullopt;
    if (!value->is_string()) throw core::TypeError("\"" + std::string(key) + "\" is not a text");
    return value->get<std::string>();
}

bool optionalBool(const core::Json& json, std::string_view key, bool fallback) {
    const core::Json* value = core::find(json, key);
    if (isNull(value)) return fallback;
    if (!value->is_boolean()) throw core::TypeError("\"" + std::string(key) + "\" is not a boolean");
    return value->get<bool>();
}

core::DateTime requireDate(const core::Json& json, std::string_view key) {
    return core::DateTime::parse(core::requireString(json, key));
}

// Yields an empty list when the key is absent or null. Pairs are appended in the order items()
// walks the object; the limits on count and header length are left to MoneyAccount::checkRules.
CsvColumns readCsvColumns(const core::Json& json) {
    CsvColumns columns;
    const core::Json* value = core::find(json, "csvColumns");
    if (isNull(value)) return columns;
    if (!value->is_object()) throw core::TypeError("\"csvColumns\" is not an object");
    for (const auto& [key, header] : value->items()) {
        if (!header.is_string()) throw core::TypeError("\"csvColumns\" holds a value that is not a text");
        columns.emplace_back(key, header.get<std::string>());
    }
    return columns;
}

core::Json textOrNull(const std::optional<std::string>& text) { return text ? core::Json(*text) : core::Json(nullptr); }

bool yearInRange(const core::DateTime& date) { return date.year() >= 1900 && date.year() <= 2100; }

// Zero and negative amounts are refused because the direction of a record is held in isIncome or
// in its two accounts, not in the sign.
bool amountInRange(std::int64_t amount) { return amount >= 1 && core::Yen(amount).withinRecordLimit(); }

// True only when the text is exactly prefix, then hexDigits lowercase hex digits, then suffix. The
// exact length test is needed because a prefix and suffix may overlap in a short text and both
// still match. For isHash both ends are empty, which leaves 64 hex digits.
bool hasForm(std::string_view id, std::string_view prefix, std::size_t hexDigits, std::string_view suffix) {
    if (!core::startsWith(id, prefix) || !core::endsWith(id, suffix)) return false;
    if (id.size() != prefix.size() + hexDigits + suffix.size()) return false;
    return core::isLowerHex(id.substr(prefix.size(), hexDigits));
}

bool isHash(std::string_view text) { return hasForm(text, "", 64, ""); }

[[noreturn]] void refuse(std::string_view message) { throw Refusal(message); }

} // namespace

// Turns the empty result of a checked computation into the thrown refusal, so callers can keep
// working with plain 64-bit numbers.
std::int64_t yenOrRefuse(const std::optional<core::Yen>& amount) {
    if (!amount) throw yenOverflowRefusal();
    return amount->value();
}

std::int64_t addYen(std::int64_t total, std::int64_t amount) {
    return yenOrRefuse(core::Yen(total).plus(core::Yen(amount)));
}

std::int64_t subYen(std::int64_t total, std::int64_t amount) {
    return yenOrRefuse(core::Yen(total).minus(core::Yen(amount)));
}

const char* accountKindName(AccountKind kind) noexcept {
    switch (kind) {
    case AccountKind::cash: return "cash";
    case AccountKind::bank: return "bank";
    case AccountKind::digital: return "digital";
    case AccountKind::credit: return "credit";
    }
    // Reached only by a value outside the enumerators. The switch has no default, which lets a
    // compiler warn when a new kind is left out.
    return "bank";
}

AccountKind accountKindFromName(std::string_view name) {
    // Compares against accountKindName so that reading and writing share one spelling. A new kind
    // must be added to this list too, or its records could be written but not read back.
    for (AccountKind kind : {AccountKind::cash, AccountKind::bank, AccountKind::digital, AccountKind::credit}) {
        if (name == accountKindName(kind)) return kind;
    }
    throw core::ArgumentError("Unknown account kind", std::string(name));
}

std::string accountKindText(AccountKind kind) { return std::string("AccountKind.") + accountKindName(kind); }

const char* accountKindLabel(AccountKind kind) noexcept {
    switch (kind) {
    case AccountKind::cash: return "Dinheiro";
    case AccountKind::bank: return "Banco / cartão de débito";
    case AccountKind::digital: return "Carteira digital · PayPay e similares";
    case AccountKind::credit: return "Cartão de crédito";
    }
    return "Banco / cartão de débito";
}

bool financeId(std::string_view id, std::string_view prefix) {
    // The dash is added here, so callers pass the bare prefix, such as "conta".
    return isHexRecordName(id, std::string(prefix) + "-");
}

bool financeId(const std::optional<std::string>& id, std::string_view prefix) {
    // The explicit string_view selects the overload above, which does the actual test; an unset id
    // is simply false.
    return id && financeId(std::string_view(*id), prefix);
}

MoneyAccount MoneyAccount::fromJson(const core::Json& json) {
    MoneyAccount account;
    account.id = core::requireString(json, "id");
    account.name = core::requireString(json, "name");
    account.kind = accountKindFromName(core::requireString(json, "kind"));
    account.usage = usageFromStorage(core::find(json, "usage"));
    account.openingDate = requireDate(json, "openingDate");
    account.opening = core::requireInt(json, "opening");
    account.archived = optionalBool(json, "archived", false);
    account.shared = optionalBool(json, "shared", false);
    account.csvColumns = readCsvColumns(json);
    // Runs after every key was read, so a missing or mistyped key is reported before a broken
    // rule.
    account.checkRules();
    return account;
}

// Gathers all rules into one flag and throws a single message, whichever rule failed. The opening
// amount has no minimum of 1, unlike a movement's amount. Lengths count UTF-16 units, so a
// character outside the basic plane, such as most emoji, takes two of the 80.
void MoneyAccount::checkRules() const {
    bool valid = financeId(std::string_view(id), "conta") && !core::trim(name).empty() &&
                 core::utf16Length(name) <= 80 && core::Yen(opening).withinRecordLimit() &&
                 yearInRange(openingDate) && csvColumns.size() <= 10;
    for (const auto& [key, header] : csvColumns) {
        if (core::utf16Length(header) > 100) valid = false;
    }
    if (!valid) refuse("Confira os dados da conta.");
}

core::Json MoneyAccount::toJson() const {
    // Starting from an explicit object makes an account without columns write {} instead of null.
    // Should a key occur twice in csvColumns, the later header replaces the earlier one.
    core::Json columns = core::Json::object();
    for (const auto& [key, header] : csvColumns) columns[key] = header;
    return core::Json{
        {"id", id},
        {"name", name},
        {"kind", accountKindName(kind)},
        {"usage", usageName(usage)},
        {"openingDate", openingDate.toIso8601String()},
        {"opening", opening},
        {"archived", archived},
        {"shared", shared},
        {"csvColumns", columns},
    };
}

MoneyMovement MoneyMovement::fromJson(const core::Json& json) {
    MoneyMovement movement;
    movement.id = core::requireString(json, "id");
    movement.accountId = core::requireString(json, "accountId");
    movement.otherAccountId = optionalText(json, "otherAccountId");
    movement.entryId = optionalText(json, "entryId");
    movement.amount = core::requireInt(json, "amount");
    movement.date = requireDate(json, "date");
    movement.usage = usageFromStorage(core::find(json, "usage"));
    movement.isIncome = core::requireBool(json, "isIncome");
    // A missing or null note becomes an empty text, and toJson then writes it as text, not as
    // null.
    movement.note = optionalText(json, "note").value_or("");
    movement.reconciled = optionalBool(json, "reconciled", false);
    movement.checkRules();
    return movement;
}

void MoneyMovement::checkRules() const {
    // Exactly one of the two shapes must hold. A movement with both otherAccountId and entryId
    // fails both tests, and so does one with neither.
    bool settlement = !otherAccountId && financeId(entryId, "lancamento");
    // financeId is true only for a set id, so it has to stand before the dereference. A transfer
    // from an account to itself is refused.
    bool transfer = financeId(otherAccountId, "conta") && *otherAccountId != accountId && !entryId;
    bool valid = financeId(std::string_view(id), "movimento") && financeId(std::string_view(accountId), "conta") &&
                 amountInRange(amount) && core::utf16Length(note) <= 300 && yearInRange(date) &&
                 (settlement || transfer);
    if (!valid) refuse("Movimentação financeira inválida.");
}

core::Json MoneyMovement::toJson() const {
    return core::Json{
        {"id", id},
        {"accountId", accountId},
        {"otherAccountId", textOrNull(otherAccountId)},
        {"entryId", textOrNull(entryId)},
        {"amount", amount},
        {"date", date.toIso8601String()},
        {"usage", usageName(usage)},
        {"isIncome", isIncome},
        {"note", note},
        {"reconciled", reconciled},
    };
}

StatementMark StatementMark::fromJson(const core::Json& json) {
    StatementMark mark;
    mark.id = core::requireString(json, "id");
    mark.accountId = core::requireString(json, "accountId");
    mark.date = requireDate(json, "date");
    mark.description = core::requireString(json, "description");
    mark.amount = core::requireInt(json, "amount");
    mark.isIncome = core::requireBool(json, "isIncome");
    mark.usage = usageFromStorage(core::find(json, "usage"));
    mark.fingerprint = core::requireString(json, "fingerprint");
    mark.fileHash = core::requireString(json, "fileHash");
    mark.line = core::requireInt(json, "line");
    mark.targetId = optionalText(json, "targetId");
    mark.ignored = optionalBool(json, "ignored", false);
    mark.checkRules();
    return mark;
}

void StatementMark::checkRules() const {
    // An unset target matches neither prefix, so a mark without one passes only when it is
    // ignored. For an ignored mark the target's form is not checked at all.
    std::string target = targetId.value_or("");
    bool linked = financeId(std::string_view(target), "lancamento") || financeId(std::string_view(target), "movimento");
    bool valid = financeId(std::string_view(id), "extrato") && financeId(std::string_view(accountId), "conta") &&
                 amountInRange(amount) && core::utf16Length(description) <= 160 && line > 0 && isHash(fingerprint) &&
                 isHash(fileHash) && (ignored || linked);
    if (!valid) refuse("Conferência de extrato inválida.");
}

core::Json StatementMark::toJson() const {
    return core::Json{
        {"id", id},
        {"accountId", accountId},
        {"date", date.toIso8601String()},
        {"description", description},
        {"amount", amount},
        {"isIncome", isIncome},
        {"usage", usageName(usage)},
        {"fingerprint", fingerprint},
        {"fileHash", fileHash},
        {"line", line},
        {"targetId", textOrNull(targetId)},
        {"ignored", ignored},
    };
}

// An accountAmount of 0 counts as set and yields 0; it does not fall back to amount.
std::int64_t chargedAmount(const Entry& entry) noexcept { return entry.accountAmount.value_or(entry.amount); }

// The records of one book and the indexes built over them once. The maps
// key on views of the ids inside the vectors, which never change after.
struct FinanceBook::Records {
    // The indexes below hold pointers and views into these vectors, so nothing may be added,
    // removed or moved once the constructor has filled the maps.
    std::vector<MoneyAccount> accounts;
    std::vector<MoneyMovement> movements;
    // Shared with the books that were read with it: the entries are held once.
    std::shared_ptr<const std::vector<Entry>> sharedEntries;
    // Bound to *sharedEntries during construction. Members are initialised in declaration order,
    // so this must stay declared after sharedEntries.
    const std::vector<Entry>& entries;
    std::unordered_map<std::string_view, const MoneyAccount*> accountById; // first of each id
    std::unordered_map<std::string_view, const Entry*> entryById;          // first of each id
    // Settled sum per entry id; none once the sum passed 64 bits, so that
    // paid refuses exactly where adding one settlement at a time would.
    std::unordered_map<std::string_view, std::optional<std::int64_t>> paidByEntry;

    // The entries pointer must not be null, since it is dereferenced in the initialiser list; the
    // functions that build Records put an empty vector in its place.
    Records(std::vector<MoneyAccount> a, std::vector<MoneyMovement> m, std::shared_ptr<const std::vector<Entry>> e)
        : accounts(std::move(a)), movements(std::move(m)), sharedEntries(std::move(e)), entries(*sharedEntries) {
        accountById.reserve(accounts.size());
        // try_emplace leaves an existing key alone, which is what makes the first record win when
        // an id occurs twice. Plain assignment would let the last one win.
        for (const MoneyAccount& account : accounts) accountById.try_emplace(account.id, &account);
        entryById.reserve(entries.size());
        for (const Entry& entry : entries) entryById.try_emplace(entry.id, &entry);
        for (const MoneyMovement& movement : movements) {
            // Only settlements count towards what is paid; a transfer has otherAccountId set and
            // is passed over.
            if (movement.otherAccountId || !movement.entryId) continue;
            // The first settlement of an entry starts its sum at 0 and later ones find the same
            // slot. Settlements of 3000 and 2000 for one entry leave 5000 here.
            std::optional<std::int64_t>& sum = paidByEntry.try_emplace(*movement.entryId, 0).first->second;
            // An overflowed sum stays empty. Adding on from there would restart the count and hide
            // the overflow from paid.
            if (!sum) continue;
            const std::optional<core::Yen> next = core::Yen(*sum).plus(core::Yen(movement.amount));
            sum = next ? std::optional<std::int64_t>(next->value()) : std::nullopt;
        }
    }
    // A copy's maps would still point into the vectors of the original, so books share one Records
    // through a pointer instead.
    Records(const Records&) = delete;
    Records& operator=(const Records&) = delete;

    const Entry* entry(const std::optional<std::string>& id) const noexcept {
        if (!id) return nullptr;
        const auto found = entryById.find(*id);
        return found == entryById.end() ? nullptr : found->second;
    }
};

FinanceBook::FinanceBook() {
    // Built once and shared by every default-constructed book, so sameBook is true between two of
    // them.
    static const std::shared_ptr<const Records> empty =
        std::make_shared<const Records>(std::vector<MoneyAccount>{}, std::vector<MoneyMovement>{},
                                        std::make_shared<const std::vector<Entry>>());
    records_ = empty;
}

FinanceBook::FinanceBook(std::vector<MoneyAccount> accounts, std::vector<MoneyMovement> movements,
                         std::vector<Entry> entries)
    : records_(std::make_shared<const Records>(std::move(accounts), std::move(movements),
                                               std::make_shared<const std::vector<Entry>>(std::move(entries)))) {}

FinanceBook FinanceBook::sharing(std::vector<MoneyAccount> accounts, std::vector<MoneyMovement> movements,
                                 std::shared_ptr<const std::vector<Entry>> entries) {
    // Starts as an empty book and then swaps in its own records. A null entries pointer is
    // replaced by an empty vector, because Records dereferences what it is given.
    FinanceBook book;
    book.records_ = std::make_shared<const Records>(
        std::move(accounts), std::move(movements), entries ? std::move(entries) : std::make_shared<const std::vector<Entry>>());
    return book;
}

// Passing this pointer to sharing builds a new book with other accounts or movements over the same
// entries, without copying them.
const std::shared_ptr<const std::vector<Entry>>& FinanceBook::sharedEntries() const noexcept {
    return records_->sharedEntries;
}

const std::vector<MoneyAccount>& FinanceBook::accounts() const noexcept { return records_->accounts; }
const std::vector<MoneyMovement>& FinanceBook::movements() const noexcept { return records_->movements; }
const std::vector<Entry>& FinanceBook::entries() const noexcept { return records_->entries; }

const MoneyAccount* FinanceBook::account(const std::optional<std::string>& id) const noexcept {
    if (!id) return nullptr;
    const auto found = records_->accountById.find(*id);
    return found == records_->accountById.end() ? nullptr : found->second;
}

const Entry* FinanceBook::entry(const std::optional<std::string>& id) const noexcept { return records_->entry(id); }

// Looks the sum up by id, so the entry may be a copy from outside the book. An entry without
// settlements has no slot and gives 0, while a slot emptied by overflow refuses.
std::int64_t FinanceBook::paid(const Entry& entry) const {
    const auto found = records_->paidByEntry.find(entry.id);
    if (found == records_->paidByEntry.end()) return 0;
    return yenOrRefuse(found->second ? std::optional<core::Yen>(core::Yen(*found->second)) : std::nullopt);
}

std::int64_t FinanceBook::remaining(const Entry& entry) const {
    // Settlements beyond the charge give 0, not a negative rest: 5000 charged and 6000 paid leaves
    // 0. Such an excess is not visible from this result.
    return std::max<std::int64_t>(0, subYen(chargedAmount(entry), paid(entry)));
}

// Splits the charge evenly, then pours the paid sum over the parts from the first on. For 10000
// over three dates, base is 3333 and rest is 1, so the parts are 3334, 3333 and 3333. With 5000
// paid, their shares are 3334, 1666 and 0.
std::vector<DuePart> FinanceBook::schedule(const Entry& entry) const {
    const std::vector<core::DateTime> ownDate{entry.date};
    const auto& dates = entry.dueDates.empty() ? ownDate : entry.dueDates;
    const auto parts = static_cast<std::int64_t>(dates.size());
    const std::int64_t total = chargedAmount(entry);
    // Rounding down keeps the parts summing to the total even for a negative
    // one; a quotient of a 64-bit total always fits, and rest lies below parts.
    const std::int64_t base = core::Yen::quotient(total, parts, core::YenRounding::down)->value();
    // With rounding down, base times parts can fall below the 64-bit range for a total near its
    // lower end, hence the 128-bit product. For a total of -10 in three parts, base is -4 and rest
    // is 2, giving -3, -3 and -4.
    const auto rest = static_cast<std::int64_t>(core::Int128(total) - core::Int128(base) * parts);
    std::int64_t left = paid(entry);

    std::vector<DuePart> schedule;
    schedule.reserve(dates.size());
    for (std::size_t i = 0; i < dates.size(); ++i) {
        const std::int64_t amount = base + (static_cast<std::int64_t>(i) < rest ? 1 : 0);
        // The inner max keeps the upper bound from dropping below 0, since std::clamp is undefined
        // when its bounds are reversed. A part with a negative amount therefore takes no share.
        const std::int64_t share = std::clamp<std::int64_t>(left, 0, std::max<std::int64_t>(amount, 0));
        left -= share;
        schedule.push_back({static_cast<int>(i + 1), amount, share, dates[i]});
    }
    return schedule;
}

std::int64_t FinanceBook::balance(std::string_view accountId) const {
    return balance(accountId, core::DateTime::nowLocal());
}

// Starts from the opening amount and applies entries, then movements, dated up to and including
// the given moment. Each step is checked, so an overflow on the way refuses even if later records
// would bring the sum back into range.
std::int64_t FinanceBook::balance(std::string_view accountId, const core::DateTime& through) const {
    const MoneyAccount* own = account(std::string(accountId));
    if (!own) return 0;
    const bool card = own->kind == AccountKind::credit;
    // Before the opening date the opening amount counts as 0. The date affects nothing else:
    // entries and movements are filtered by their own dates only.
    std::int64_t sum = own->openingDate > through ? 0 : own->opening;

    for (const auto& entry : records_->entries) {
        if (entry.accountId != own->id || entry.date > through) continue;
        // On a card a purchase on credit is debt from its date; elsewhere it
        // only moves money through its settlements.
        if (!entry.cashMovement && !card) continue;
        sum = entry.isIncome ? addYen(sum, chargedAmount(entry)) : subYen(sum, chargedAmount(entry));
    }
    for (const auto& movement : records_->movements) {
        if (movement.date > through) continue;
        const bool settlement = !movement.isTransfer();
        if (movement.accountId == own->id) {
            // isIncome matters only for a settlement. A transfer always leaves accountId, whatever
            // its flag says, and arrives in otherAccountId below.
            sum = settlement && movement.isIncome ? addYen(sum, movement.amount) : subYen(sum, movement.amount);
        }
        if (movement.otherAccountId == own->id) sum = addYen(sum, movement.amount);
        // Settling a credit purchase made on this card pays its debt back. A 5000 purchase puts
        // the card at -5000; a 5000 settlement from a bank account takes the bank down by 5000 and
        // the card back to 0. Without this step the debt would stay on the card after being paid.
        if (settlement && card) {
            const Entry* settled = entry(movement.entryId);
            // A purchase with cashMovement set is excluded here, as is one that belongs to another
            // account. If the card itself is the paying account, the subtraction above and this
            // addition cancel out.
            if (settled && !settled->cashMovement && settled->accountId == own->id) sum = addYen(sum, movement.amount);
        }
    }
    return sum;
}

std::vector<std::string> FinanceBook::problems() const {
    std::vector<std::string> texts;
    for (const auto& entry : records_->entries) {
        // An entry that names no account is not reported; only an id that finds no account is.
        if (entry.accountId && !account(entry.accountId)) {
            texts.push_back(tr("Conta ainda indisponível para {0}. Confira a sincronização.", {entry.description}));
        }
    }
    for (const auto& entry : records_->entries) {
        if (!entry.cashMovement && paid(entry) > entry.amount) {
            texts.push_back(tr("Quitações acima do valor da operação: {0}. Confira possíveis registros simultâneos.",
                               {entry.description}));
        }
    }
    for (const auto& movement : records_->movements) {
        // A transfer needs both of its accounts, a settlement its account and its entry. One
        // movement gives at most one text, even with two broken links.
        bool broken = !account(movement.accountId) ||
                      (movement.isTransfer() ? !account(movement.otherAccountId) : !entry(movement.entryId));
        if (broken) {
            texts.push_back(tr("Há uma movimentação com vínculo ainda indisponível. Aguarde a sincronização ou confira o "
                               "registro."));
        }
    }
    return texts;
}

// Visits entries first and then settlements, each in the book's order, so the result is not sorted
// by date. The visitor must copy whatever it wants to keep, since a rebuilt entry is gone once the
// call returns.
void FinanceBook::forEachCashEntry(const std::function<void(const Entry&)>& visit) const {
    for (const auto& entry : records_->entries) {
        const std::int64_t charged = chargedAmount(entry);
        // cashPartOf makes the same two tests, so past this line its result is set and can be
        // dereferenced. A change to one of them has to be made in both places.
        if (!entry.cashMovement || charged <= 0) continue;
        // Most entries are handed over as they are, without a copy.
        if (charged == entry.amount) visit(entry);
        else visit(*cashPartOf(entry));
    }
    for (const auto& movement : records_->movements) {
        if (std::optional<Entry> payment = paymentOf(movement)) visit(*payment);
    }
}

std::optional<Entry> FinanceBook::cashPartOf(const Entry& entry) {
    const std::int64_t charged = chargedAmount(entry);
    if (!entry.cashMovement || charged <= 0) return std::nullopt;
    // When the charge equals the amount, the whole entry is returned with every field, as
    // forEachCashEntry hands it over.
    if (charged == entry.amount) return entry;
    // Rebuilt field by field with the charge as its amount. Fields not listed here, accountAmount
    // and dueDates among them, keep their defaults, so a new Entry field that the cash view needs
    // must be added by hand.
    Entry part;
    part.description = entry.description;
    part.amount = charged;
    part.isIncome = entry.isIncome;
    part.date = entry.date;
    part.contact = entry.contact;
    part.category = entry.category;
    part.activityId = entry.activityId;
    part.id = entry.id;
    part.usage = entry.usage;
    part.accountId = entry.accountId;
    part.reconciled = entry.reconciled;
    return part;
}

// Combines two records: description, contact, category and activity come from the settled entry,
// while amount, date, account and usage come from the movement. If the entry is not in the book, a
// translated placeholder stands as the description and the payment is still returned, so the money
// is counted.
std::optional<Entry> FinanceBook::paymentOf(const MoneyMovement& movement) const {
    if (movement.isTransfer()) return std::nullopt;
    const Entry* settled = records_->entry(movement.entryId);
    Entry payment;
    payment.description = settled ? settled->description : tr("Quitação com lançamento indisponível");
    payment.amount = movement.amount;
    payment.isIncome = movement.isIncome;
    payment.date = movement.date;
    if (settled) {
        payment.contact = settled->contact;
        payment.category = settled->category;
        payment.activityId = settled->activityId;
    }
    // Carries the movement's id, not the entry's, so several settlements of one entry remain
    // distinguishable.
    payment.id = movement.id;
    payment.usage = movement.usage;
    payment.accountId = movement.accountId;
    payment.reconciled = movement.reconciled;
    return payment;
}

std::vector<Entry> FinanceBook::cashEntries() const {
    std::vector<Entry> cash;
    // An upper bound, as each entry and each movement adds at most one item.
    cash.reserve(records_->entries.size() + records_->movements.size());
    forEachCashEntry([&cash](const Entry& entry) { cash.push_back(entry); });
    return cash;
}

bool isOverdue(const DuePart& part, const core::DateTime& now) {
    // A part that is fully paid, or whose amount is zero or negative, has less than 1 yen open and
    // is never overdue.
    return part.open() >= 1 && part.dueDate < core::startOfLocalDay(now);
}

std::vector<core::DateTime> monthlyDueDates(const core::DateTime& first, int count) {
    std::vector<core::DateTime> dates;
    // Must come before reserve, where a negative count cast to size_t would become a huge size.
    if (count <= 0) return dates;
    const core::DateTime start = first.toLocal();
    // Numbers the months continuously from zero, so that adding i carries over the year end.
    // November 2023 is 2023 * 12 + 10 = 24286; two months on, 24288 divides into year 2024 with
    // remainder 0, which is January.
    const std::int64_t firstMonth = static_cast<std::int64_t>(start.year()) * 12 + (start.month() - 1);
    dates.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::int64_t months = firstMonth + i;
        const int year = static_cast<int>(core::floorDiv(months, 12));
        const int month = static_cast<int>(months - static_cast<std::int64_t>(year) * 12) + 1;
        // Takes the day from start each time, not from the date before. From 31 January 2023 the
        // dates are 31 January, 28 February and 31 March.
        const int day = std::min(start.day(), core::daysInMonth(year, static_cast<unsigned>(month)));
        dates.push_back(core::DateTime::local(year, month, day));
    }
    return dates;
}

} // namespace app
