/*
 * Moves a CSV statement import through its stages by changing one shared CsvImportState and
 * keeping its records through the Ledger. A new file goes through readChosenStatement,
 * applyChosenFile, storeSource, the column choices, checkStart and startReview, which hands over
 * to the line by line review. A stored import goes through prepareResume and applyResume instead,
 * and blocks the choice of a new file until it is resumed or discarded. The sourceStored flag ties
 * both paths together: it tells whether the file itself is already kept, so that later saves write
 * only the progress.
 */
#include "app/books/csv_import_flow.h"

#include <algorithm>
#include <utility>

#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/store/ledger.h"
#include "app/shell/failure.h"
#include "core/errors.h"
#include "core/log.h"

namespace app {
namespace {

// The match is exact, including letter case and spaces.
bool hasHeaderCsvImportFlow(const CsvTable& table, std::string_view header) {
    return std::find(table.headers.begin(), table.headers.end(), header) != table.headers.end();
}

// An id alone proves nothing, since the account may have left the available ones; no id counts as
// not available.
bool available(const CsvImportState& state, const std::optional<std::string>& id) {
    if (!id) return false;
    const std::vector<MoneyAccount> accounts = state.availableAccounts();
    return std::any_of(accounts.begin(), accounts.end(), [&](const MoneyAccount& a) { return a.id == *id; });
}

std::optional<std::string> firstAvailable(const CsvImportState& state) {
    const std::vector<MoneyAccount> accounts = state.availableAccounts();
    if (accounts.empty()) return std::nullopt;
    return accounts.front().id;
}

// The fields of the line under review as the progress kept them; a null
// keeps what the preparation of the line gave the first five.
void restoreLineFields(CsvImportState& state, const core::Json& progress) {
    if (auto text = core::stringAt(progress, "description")) state.description = *text;
    if (auto text = core::stringAt(progress, "action")) state.action = *text;
    if (const core::Json* purpose = core::find(progress, "purpose"); purpose != nullptr && !purpose->is_null()) {
        state.purpose = usageFromStorage(*purpose);
    }
    if (auto text = core::stringAt(progress, "category")) state.category = *text;
    if (auto text = core::stringAt(progress, "walletPaid")) state.walletPaid = *text;
    // From here on a missing value clears the field: a match or card the user had left open must
    // not come back as the prepared default.
    state.matchId = core::stringAt(progress, "matchId");
    state.otherAccount = core::stringAt(progress, "otherAccount");
    state.pointsTreatment = core::stringAt(progress, "pointsTreatment");
    state.paymentAccountId = core::stringAt(progress, "paymentAccountId");
    // Cleared first, so that progress without a due date leaves none behind.
    state.paymentDueDate.reset();
    if (auto text = core::stringAt(progress, "paymentDueDate")) state.paymentDueDate = core::DateTime::tryParse(*text);
}

// The reference points into state.storedImport and dies when that is reset; a caller that needs
// the part for longer has to copy it.
const core::Json& storedPart(const CsvImportState& state, std::string_view key) {
    if (!state.storedImport) throw core::StateError("No stored import");
    return core::valueAt(*state.storedImport, key);
}

} // namespace

const std::vector<LogicalColumn>& logicalColumns() {
    // Built on the first call and shared by all callers. The texts stay in Portuguese here and are
    // translated only when shown.
    static const std::vector<LogicalColumn> columns = {
        {"date", "Data", "Selecione a data no arquivo / Date & Time"},
        {"description", "Loja / descrição", "Selecione a loja / Business Name"},
        {"out", "Valor pago / saída", "Selecione o valor de saída / Outgoing"},
        {"in", "Valor recebido / entrada", "Selecione o valor de entrada / Incoming"},
        {"amount", "Valor com sinal (alternativa a entrada/saída)", "Selecione o valor com sinal, se houver"},
        {"id", "Identificador da transação (opcional)", "Selecione o identificador / Transaction ID, se houver"},
        {"method", "Meio de pagamento (opcional)", "Selecione o meio de pagamento / Method, se houver"},
        {"type", "Tipo de transação (opcional)", "Selecione o tipo de transação / Transaction Type, se houver"},
        {"status", "Situação da transação (opcional)", "Selecione a situação da transação, se houver"},
    };
    return columns;
}

bool isWalletStatement(const CsvTable& table) {
    return hasHeaderCsvImportFlow(table, "Amount Outgoing (Yen)") && hasHeaderCsvImportFlow(table, "Amount Incoming (Yen)") &&
           hasHeaderCsvImportFlow(table, "Business Name");
}

std::string offeredHeaderLabel(std::string_view header) {
    // Names are compared exactly as the file writes them, full-width digits and brackets included,
    // so "詳細1" with a half-width digit would not be found. Translation happens at each call, not
    // when the table is built.
    static const std::vector<std::pair<std::string_view, const char*>> known = {
        {"取引日", "Data"},
        {"お取引日付", "Data"},
        {"入出金明細ＩＤ", "Identificador da movimentação"},
        {"受入金額（円）", "Valor de entrada em ienes"},
        {"払出金額（円）", "Valor de saída em ienes"},
        {"お支払い金額（円）", "Valor de saída em ienes"},
        {"お預かり金額（円）", "Valor de entrada em ienes"},
        {"詳細１", "Descrição — primeira parte"},
        {"詳細２", "Descrição — segunda parte"},
        {"メモ", "Observações"},
        {"現在（貸付）高", "Saldo da conta"},
        {"差し引き残高（円）", "Saldo da conta em ienes"},
        {"Date & Time", "Data e horário"},
        {"Amount Outgoing (Yen)", "Valor de saída em ienes"},
        {"Amount Incoming (Yen)", "Valor de entrada em ienes"},
        {"Amount Outgoing Overseas", "Valor de saída no exterior"},
        {"Currency", "Moeda"},
        {"Exchange Rate (Yen)", "Taxa de câmbio em ienes"},
        {"Country Paid In", "País do pagamento"},
        {"Transaction Type", "Tipo de transação"},
        {"Business Name", "Loja ou estabelecimento"},
        {"Method", "Meio de pagamento"},
        {"Payment Option", "Opção de pagamento"},
        {"User", "Usuário"},
        {"Transaction ID", "Identificador da transação"},
    };
    for (const auto& [name, explanation] : known) {
        if (name == header) return tr(explanation) + " / " + std::string(header);
    }
    return std::string(header);
}

std::string guardMessage(const std::exception_ptr& failure) {
    return reportFailure("tolvek.books", "reading or confirming a statement", failure,
                         tr("Não foi possível ler ou confirmar. Confira os dados e tente novamente."));
}

void loadImport(CsvImportState& state, Ledger& ledger) {
    // Everything is read before anything is taken over: a failed load
    // leaves the screen with an empty book.
    FinanceBook finance = ledger.readFinance();
    std::vector<StatementMark> marks = ledger.readStatementMarks();
    std::optional<core::Json> stored = ledger.readImportSession();
    state.finance = std::move(finance);
    state.marks = std::move(marks);
    // Follows the takeover of finance, so the choice falls on an account of the books just read;
    // with none available the id is empty.
    state.accountId = firstAvailable(state);
    state.storedImport = std::move(stored);
}

void checkChooseAllowed(const CsvImportState& state) {
    // The block ends when applyResume or discardStoredImport resets storedImport.
    if (state.storedImport) {
        throw Refusal("Retome a importação em andamento antes de abrir outro arquivo.");
    }
}

// Works only on its arguments and touches no import state, which lets it run on a worker. The hash
// is taken over the raw bytes, not the decoded table, and later goes into the line references and
// marks.
ChosenStatement readChosenStatement(std::string_view bytes, const CodePageTable& codePage, std::string fileName) {
    ChosenStatement chosen;
    chosen.table = decodeCsvWork(bytes, codePage);
    chosen.fileHash = csvFileHash(bytes);
    chosen.fileName = std::move(fileName);
    return chosen;
}

void applyChosenFile(CsvImportState& state, ChosenStatement chosen) {
    const MoneyAccount* account = state.account();
    // Needs the headers, so it has to come before the table is moved out of chosen.
    state.columns = initialColumns(chosen.table, account ? account->csvColumns : CsvColumns{});
    state.table = std::move(chosen.table);
    state.fileHash = std::move(chosen.fileHash);
    state.fileName = std::move(chosen.fileName);
    // Dropping the rows puts the import back to the mapping stage, and the old row counts must go
    // too, because trusted() would otherwise judge ids by another file's lines.
    state.rows.reset();
    state.rowCounts.clear();
    state.index = 0;
    state.confirmed = 0;
    state.already = 0;
}

void storeSource(CsvImportState& state, Ledger& ledger) {
    if (!state.table) throw core::StateError("No statement file to store");
    // The source goes first: if this save throws, sourceStored stays false and no progress is
    // written for a file that was not kept.
    ledger.saveImportSource(importSourceJson(state.fileHash, state.fileName, *state.table));
    sourceWasStored(state, ledger);
}

void sourceWasStored(CsvImportState& state, Ledger& ledger) {
    // Opens the delayed saves in draftAllowed and makes storeForPause write only the progress from
    // now on.
    state.sourceStored = true;
    persistProgress(state, ledger);
}

void chooseColumn(CsvImportState& state, const std::string& key, const std::string& header) {
    const auto found =
        std::find_if(state.columns.begin(), state.columns.end(), [&](const auto& c) { return c.first == key; });
    // Clearing a key that was never mapped changes nothing. Replacing a header keeps the key's
    // position, while a new key goes to the end.
    if (header.empty()) {
        if (found != state.columns.end()) state.columns.erase(found);
    } else if (found != state.columns.end()) {
        found->second = header;
    } else {
        state.columns.emplace_back(key, header);
    }
}

ImportStart checkStart(const CsvImportState& state) {
    if (!state.table) throw core::StateError("No statement file to map");
    ImportStart start;
    // The checks run before the copies are made, so a refused start hands nothing to the worker.
    // The year in the result is the one checkImportStart returns, not the text in state.year.
    start.year = checkImportStart(state.finance, state.accountId, state.columns, state.year);
    start.table = *state.table;
    start.columns = state.columns;
    return start;
}

void startReview(CsvImportState& state, Ledger& ledger, std::vector<StatementRow> rows) {
    // Saved before the state changes: if it throws, the screen is still at the mapping stage. The
    // account must be set, as checkStart runs first; value() throws otherwise.
    ledger.saveCsvColumns(state.accountId.value(), state.columns);
    state.rows = std::move(rows);
    // Comes before advanceKnown, which looks up marks by reference and so relies on the row counts
    // that trusted() reads.
    state.indexRows();
    state.index = 0;
    state.confirmed = 0;
    state.already = 0;
    state.withoutEntry = 0;
    state.linked = 0;
    // Counts the lines it skips in already, so the counters have to be zeroed before this call.
    state.advanceKnown();
}

std::optional<ResumeNumbers> resumeNumbers(const CsvImportState& state) {
    if (!state.storedImport) return std::nullopt;
    const core::Json& source = core::valueAt(*state.storedImport, "source");
    const core::Json& progress = core::valueAt(*state.storedImport, "progress");
    ResumeNumbers numbers;
    // The stored index counts from 0 and the button from 1: index 4 shows 5, and a missing index
    // shows 1.
    numbers.next = core::intAt(progress, "index").value_or(0) + 1;
    if (auto count = core::intAt(progress, "count")) {
        numbers.count = *count;
    } else if (const core::Json* rows = core::find(source, "rows"); rows != nullptr && rows->is_array()) {
        numbers.count = static_cast<std::int64_t>(rows->size());
    }
    return numbers;
}

std::string storedFileName(const CsvImportState& state) {
    if (state.storedImport) {
        const core::Json& source = core::valueAt(*state.storedImport, "source");
        if (auto name = core::stringAt(source, "fileName")) return *name;
    }
    return tr("Arquivo CSV");
}

ResumeInput prepareResume(CsvImportState& state, Ledger& ledger) {
    ResumeInput input;
    // Both parts are copied for the worker, and a missing stored import throws here before the
    // books are read. storedImport itself stays, because applyResume reads the progress from it
    // again.
    input.source = storedPart(state, "source");
    input.progress = storedPart(state, "progress");
    state.finance = ledger.readFinance();
    state.marks = ledger.readStatementMarks();
    for (const MoneyAccount& account : state.availableAccounts()) input.accountIds.push_back(account.id);
    return input;
}

void applyResume(CsvImportState& state, Ledger& ledger, ResumedImport resumed) {
    // A copy, not a reference: storedImport is reset below.
    const core::Json progress = storedPart(state, "progress");
    state.table = std::move(resumed.table);
    state.fileHash = std::move(resumed.fileHash);
    state.fileName = std::move(resumed.fileName);
    state.sourceStored = true;
    state.accountId = std::move(resumed.accountId);
    state.columns = std::move(resumed.columns);
    state.year = std::move(resumed.year);
    state.rows = std::move(resumed.rows);
    state.indexRows();
    state.index = resumed.index;
    state.confirmed = resumed.confirmed;
    state.already = resumed.already;
    state.withoutEntry = resumed.withoutEntry;
    state.linked = resumed.linked;
    if (state.rows) {
        const std::int64_t stored = state.index;
        state.advanceKnown();
        if (state.index == stored && state.row() != nullptr) restoreLineFields(state, progress);
    } else if (resumed.notice) {
        state.error = *resumed.notice;
    }
    state.storedImport.reset();
    // Every remaining line turned out to be known, so nothing is left to resume and the session is
    // removed rather than saved again.
    if (state.rows && state.row() == nullptr) {
        ledger.clearImportSession();
        state.sourceStored = false;
    } else {
        persistProgress(state, ledger);
    }
}

void discardStoredImport(CsvImportState& state, Ledger& ledger) {
    // The device comes first: if clearing throws, storedImport remains and the user can still
    // resume or discard.
    ledger.clearImportSession();
    state.storedImport.reset();
}

void chooseAccountAfterRegistration(CsvImportState& state, const std::vector<std::string>& idsBefore) {
    // Under review the new account is for the line's transfer or card: the
    // statement's own account must not change, or the remaining lines would
    // be marked and written under another account.
    if (state.rows) return;
    // The first available account that was not in the earlier list is the new one: with "a" before
    // and "a", "b" now, "b" is chosen.
    for (const MoneyAccount& account : state.availableAccounts()) {
        if (std::find(idsBefore.begin(), idsBefore.end(), account.id) == idsBefore.end()) {
            state.accountId = account.id;
            return;
        }
    }
    if (available(state, state.accountId)) return;
    state.accountId = firstAvailable(state);
}

// With a table but no rows the import is still being mapped, which is worth keeping; with rows it
// is kept only while a line is open.
bool pauseStores(const CsvImportState& state) { return state.table && (!state.rows || state.row() != nullptr); }

void storeForPause(CsvImportState& state, Ledger& ledger) {
    if (!pauseStores(state)) return;
    // storeSource also writes the progress, so each branch ends with the progress saved.
    if (!state.sourceStored) {
        storeSource(state, ledger);
    } else {
        persistProgress(state, ledger);
    }
}

// Without a stored source there is nothing the progress could belong to, and once the user is
// leaving no further delayed save may be armed.
bool draftAllowed(const CsvImportState& state) { return !state.leaving && state.table && state.sourceStored; }

double nextTextScale(double scale) {
    // Exact comparison works because the scale comes back as the same literals returned here. Any
    // other value, 1.6 included, returns to 1.0.
    if (scale == 1.0) return 1.3;
    if (scale == 1.3) return 1.6;
    return 1.0;
}

} // namespace app
