// The review of an import: which existing records a statement line may be,
// which lines an earlier import already dealt with, and the writing of one
// line with its mark.
#include "app/books/csv_import_review.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "app/books/classifications.h"
#include "app/i18n/formats.h"
#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/shell/text_editing.h"
#include "app/store/ledger.h"
#include "core/errors.h"
#include "core/text.h"
#include "core/log.h"

namespace app {

namespace {

constexpr std::int64_t kMicrosPerDay = 86'400'000'000;
// Counted in UTF-16 units, not bytes, so a Japanese text is not cut at a third of the length a
// Latin one gets.
constexpr std::size_t kDescriptionUnits = 160;

[[noreturn]] void refuseCsvImportReview(std::string_view portuguese) { throw Refusal(portuguese); }

// Whole days apart, the fraction dropped; a difference of 3 days still fits.
bool withinThreeDays(const core::DateTime& a, const core::DateTime& b) noexcept {
    // Integer division drops the part day, so the window reaches to just under four days in either
    // direction: 3 days and 23 hours gives 3 and fits, 4 days does not.
    return std::llabs(a.microsecondsSinceEpoch() - b.microsecondsSinceEpoch()) / kMicrosPerDay <= 3;
}

// A shared account takes both personal and commercial records; any other takes only its own usage.
bool serves(const MoneyAccount& account, Usage usage) noexcept { return account.shared || account.usage == usage; }

bool sameInstantAndZone(const core::DateTime& a, const core::DateTime& b) noexcept {
    // The UTC flag is compared as well, so a mark whose date differs only in that flag does not
    // count as the same line.
    return a == b && a.isUtc() == b.isUtc();
}

std::string shortDescription(std::string_view description) { return core::cutUtf16(description, kDescriptionUnits); }

// A figure too large for the method text leaves the field for the user to
// fill in; it must not stop the review at this line.
std::string preparedWalletPaid(const StatementRow& line) {
    try {
        const std::optional<std::int64_t> part = line.walletPart();
        return part ? std::to_string(*part) : std::string();
    } catch (const Refusal&) {
        return {};
    } catch (const core::FormatException&) {
        return {};
    }
}

std::string entryLabel(const CandidateIndex& book, const Entry& entry) {
    std::string label = entry.description + " · " + yen(entry.amount) + " · " + reportDate(entry.date) + " · " +
                        tr(entry.usage == Usage::personal ? "Pessoal" : "Comercial");
    // An entry on terms also shows what is still open, since a payment may settle only part of it.
    if (!entry.cashMovement) label += tr(" · Falta {0}", {yen(book.remaining(entry))});
    return label;
}

std::string movementLabel(const CandidateIndex& book, const MoneyMovement& movement) {
    // A settlement is named after the entry it settles; when that entry is not found, the
    // movement's own note stands in.
    const Entry* settled = book.entry(movement.entryId);
    return tr(movement.isTransfer() ? "Transferência" : "Quitação") + " · " +
           (settled != nullptr ? settled->description : movement.note) + " · " + yen(movement.amount) + " · " +
           reportDate(movement.date);
}

} // namespace

// A transaction id identifies a line only when its count key occurs exactly once in this file. If
// two lines share the key, neither is trusted, and statementReference is told so.
bool CsvImportState::trusted(const StatementRow& line) const {
    if (line.transactionId.empty()) return false;
    const auto found = rowCounts.find(rowCountKey(line));
    return found != rowCounts.end() && found->second == 1;
}

// Both advanceKnown and confirmLine take the mark's id from here. Changing any input, such as the
// account or the file hash, can make lines already imported look new.
std::string CsvImportState::reference(const StatementRow& line) const {
    return statementReference(accountId.value_or(""), line, fileHash, trusted(line));
}

std::vector<CsvImportState::Candidate> CsvImportState::candidates(const StatementRow& line) const {
    std::vector<Candidate> found;
    const MoneyAccount* statementAccount = account();
    if (statementAccount == nullptr) return found;
    const bool topUp = line.topUp();
    // One day of slack lets an entry on terms be dated slightly after the payment that settles it,
    // but no later.
    const std::int64_t latestOnTerms = line.date.microsecondsSinceEpoch() + kMicrosPerDay;

    const CandidateIndex& books = candidateIndex();

    // A top-up moves money between the user's own accounts: never an income
    // or an expense.
    if (!topUp) {
        for (const Entry* listed : books.entriesFor(line.isIncome, line.amount)) {
            const Entry& entry = *listed;
            if (entry.id.empty() || entry.isIncome != line.isIncome) continue;
            if (!serves(*statementAccount, entry.usage)) continue;
            // A cash entry must have the same amount, a near date and no other account. An entry
            // on terms needs only enough left to pay and has no lower date limit: with 10,000 yen
            // open, a line of 4,000 fits even months later.
            const bool fits =
                entry.cashMovement
                    ? entry.amount == line.amount && withinThreeDays(entry.date, line.date) &&
                          (!entry.accountId || *entry.accountId == statementAccount->id)
                    : books.remaining(entry) >= line.amount &&
                          entry.date.microsecondsSinceEpoch() <= latestOnTerms;
            if (fits) found.push_back({entry.id, entryLabel(books, entry)});
        }
    }
    for (const MoneyMovement* listed : books.movementsFor(line.amount)) {
        const MoneyMovement& movement = *listed;
        if (topUp && !movement.isTransfer()) continue;
        // A transfer has no income flag of its own for this account: it comes in when this account
        // is the other account, and goes out otherwise. Without this, the two sides of one
        // transfer could not be told apart.
        const bool incoming =
            movement.isTransfer() ? movement.otherAccountId == statementAccount->id : movement.isIncome;
        const bool ofAccount =
            movement.accountId == statementAccount->id || movement.otherAccountId == statementAccount->id;
        if (movement.amount == line.amount && incoming == line.isIncome && withinThreeDays(movement.date, line.date) &&
            ofAccount) {
            found.push_back({movement.id, movementLabel(books, movement)});
        }
    }
    return found;
}

// Skips the lines whose mark agrees with them, stops at the first open or conflicting one and
// prepares its form fields. Needs the row counts and marks in place, and overwrites whatever the
// fields held.
void CsvImportState::advanceKnown() {
    ++formGeneration;
    while (const StatementRow* line = row()) {
        // A line without a mark has not been dealt with and is the next to review.
        const StatementMark* known = marks.find(reference(*line));
        if (known == nullptr) break;
        const StatementMark& mark = *known;
        // A line finished without an entry that has changed since is offered again.
        if (mark.ignored && mark.fingerprint != statementFingerprint(*line)) break;
        // Amount, instant and direction must all agree before a line is skipped; a matching
        // reference with other data stops the review with an error instead of passing silently.
        if (mark.amount == line->amount && sameInstantAndZone(mark.date, line->date) &&
            mark.isIncome == line->isIncome) {
            ++already;
            ++index;
            continue;
        }
        error = tr("Esta referência já foi conferida com outros dados. Confira a operação no Histórico.");
        break;
    }
    const StatementRow* line = row();
    if (line == nullptr) return;

    description = shortDescription(line->description);
    const std::vector<Candidate> proposed = candidates(*line);
    // The order matters. A line with a notice can only be ignored, so that comes before a possible
    // match, and an existing record comes before a new one, so that the same money is not proposed
    // twice.
    if (line->notice || (line->usesPoints() && line->isIncome)) {
        action = "ignore";
    } else if (!proposed.empty()) {
        action = "match";
    } else if (line->topUp()) {
        action = "transfer";
    } else {
        action = "new";
    }
    // Only a single candidate is chosen in advance. With two or more the user has to pick, and
    // confirmLine refuses a match without an id.
    matchId = proposed.size() == 1 ? std::optional<std::string>(proposed.front().id) : std::nullopt;
    otherAccount.reset();
    purpose = usage;
    pointsTreatment.reset();
    paymentDueDate.reset();
    walletPaid = preparedWalletPaid(*line);
    paymentAccountId.reset();
    // Proposes the first active credit card that serves the statement's usage. The due date stays
    // empty, so confirmLine still asks for it.
    if (line->usesCredit()) {
        for (const MoneyAccount& card : finance.accounts()) {
            if (card.kind == AccountKind::credit && !card.archived && serves(card, usage)) {
                paymentAccountId = card.id;
                break;
            }
        }
    }
    // An unclear or unknown description gives no suggestion, and the general income or expense key
    // is used so that the field is never empty.
    category = suggestCategory(line->description, line->isIncome);
    if (!category) category = line->isIncome ? "売上（収入）金額" : "雑費";
}

// Validates the form, builds the mark and hands both to the ledger with a callback that moves the
// review on. Refusals are thrown before anything is written, so the line stays open with its
// fields as they were.
void confirmLine(CsvImportState& state, Ledger& ledger, const std::function<void()>& onChanged) {
    const StatementRow* current = state.row();
    if (current == nullptr) return;
    // Line and action are copied because the callback moves to the next line and advanceKnown then
    // replaces the form fields.
    const StatementRow line = *current;
    const std::string action = state.action;

    if (line.notice && action != "ignore") throw Refusal(*line.notice);

    std::optional<std::int64_t> accountAmount;
    std::optional<std::int64_t> amount;
    if (action == "new" && line.usesPoints() && !line.isIncome) {
        const YenReading reading = readWholeYen(core::trim(state.walletPaid));
        const std::optional<std::int64_t> paid = reading.ok() ? std::optional(reading.value) : std::nullopt;
        // The part paid from the balance must lie between 0 and the line's amount, both included,
        // and the treatment of the points must be chosen.
        if (!paid || *paid < 0 || *paid > line.amount || !state.pointsTreatment) {
            refuseCsvImportReview("Informe a parte paga com saldo e como os pontos constam no comprovante.");
        }
        accountAmount = *paid;
        // For a line of 1,000 yen with 700 paid from the balance, the account moves 700 in both
        // cases; the entry is recorded at 700 when the points are a discount and at 1,000
        // otherwise.
        amount = *state.pointsTreatment == "discount" ? *paid : line.amount;
    }
    if (action == "new" && line.usesCredit() && (!state.paymentAccountId || !state.paymentDueDate)) {
        refuseCsvImportReview("Escolha o cartão e a data de vencimento desta compra.");
    }
    // Matching is allowed only against an existing transfer. Without this check a top-up could be
    // recorded as income.
    if (line.topUp() && action != "transfer" && action != "ignore") {
        const MoneyMovement* linked = action == "match" ? state.candidateIndex().movement(state.matchId) : nullptr;
        if (linked == nullptr || !linked->isTransfer()) {
            refuseCsvImportReview("Recarga é transferência entre suas contas, não uma receita. Escolha a conta de origem ou vincule "
                   "a uma transferência existente.");
        }
    }
    if (action == "match" && !state.matchId) refuseCsvImportReview("Escolha o lançamento correspondente.");
    if ((action == "new" || action == "transfer") && !state.purpose) {
        refuseCsvImportReview("Escolha se a movimentação é pessoal ou comercial.");
    }
    // A personal movement needs no tax category; a new commercial one does.
    if (action == "new" && state.purpose == Usage::commercial && !state.category) {
        refuseCsvImportReview("Escolha a classificação fiscal.");
    }

    std::optional<Usage> usage;
    if (action == "match") {
        // A match takes its usage from the linked entry, not from the form. If the id belongs to a
        // movement, usage stays empty and the mark falls back to the statement's usage.
        if (const Entry* entry = state.candidateIndex().entry(state.matchId)) usage = entry->usage;
    } else {
        usage = state.purpose;
    }
    const std::string typed = core::trim(state.description);
    // A blank field falls back to the statement's own text.
    const std::string description = shortDescription(typed.empty() ? line.description : typed);

    StatementMark mark;
    // The same reference advanceKnown looks up, which is how this line is recognised when the file
    // is imported again.
    mark.id = state.reference(line);
    mark.accountId = state.accountId.value_or("");
    mark.date = line.date;
    mark.description = description;
    mark.amount = line.amount;
    mark.isIncome = line.isIncome;
    mark.usage = usage.value_or(state.usage);
    mark.fingerprint = statementFingerprint(line);
    mark.fileHash = state.fileHash;
    mark.line = line.line;
    // A purchase paid wholly with points and kept as a discount moves no money.
    const std::string stored = action == "new" && amount == 0 ? "ignore" : action;

    // What the line wrote moves the review on, and the progress that follows
    // from it is saved in the same durable batch as the line's records.
    auto followUp = [&](const StatementImport& outcome) {
        // Nothing written means the mark already existed, so the line counts as already known
        // whatever action was chosen.
        if (!outcome.written) {
            ++state.already;
            state.notice = tr("Este item já estava salvo; não foi repetido.");
        } else if (stored == "ignore") {
            ++state.withoutEntry;
            state.notice = tr("Item concluído sem movimentar dinheiro.");
        } else if (stored == "match") {
            ++state.linked;
            state.notice = tr("Vinculado ao registro existente: {0}.", {description});
        } else {
            ++state.confirmed;
            state.notice = tr("Salvo: {0} · {1}", {description, yen(amount.value_or(line.amount))});
        }

        // The index moves and the new records and mark are put in place before advanceKnown runs,
        // because it searches both for the next line's marks and candidates.
        ++state.index;
        // The next lines see what this one wrote without reading the books again.
        CandidateIndex& books = state.candidateIndex();
        if (outcome.entry) books.put(*outcome.entry);
        if (outcome.movement) books.put(*outcome.movement);
        state.marks.put(outcome.mark);
        state.advanceKnown();
        // With no line left the session is to be cleared; otherwise the progress returned already
        // describes the next line.
        if (state.row() == nullptr) return ImportSessionAfter{std::nullopt, true};
        return ImportSessionAfter{progressToKeep(state), false};
    };
    const StatementImport outcome =
        ledger.importStatementLine(mark, accountAmount, stored, state.category, state.paymentDueDate, amount,
                                   state.matchId, state.otherAccount,
                                   line.usesCredit() ? state.paymentAccountId : std::nullopt, followUp);
    // The session was cleared together with the last line, so the source no longer counts as
    // stored.
    if (state.row() == nullptr) state.sourceStored = false;
    announceConfirmed(state, onChanged);
}

// The line is already saved at this point. An exception from the refresh is logged and shown, not
// passed on, since the caller would otherwise take the import itself as failed.
void announceConfirmed(CsvImportState& state, const std::function<void()>& onChanged) {
    try {
        if (onChanged) onChanged();
    } catch (...) {
        core::logCaught("tolvek.books", "refreshing the pages after an import item was saved");
        state.error = tr("O item foi salvo. A atualização das demais páginas será retomada ao reabrir.");
    }
}

// Returns to the stage before a file is chosen; without a table pauseStores and draftAllowed both
// answer no, so nothing of the finished file is saved again.
void openAnotherFile(CsvImportState& state) {
    state.rows.reset();
    state.table.reset();
    state.sourceStored = false;
    state.notice.reset();
}

} // namespace app
