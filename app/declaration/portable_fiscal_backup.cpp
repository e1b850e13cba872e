/*
 * Names and reads a fiscal backup file, checks it against the page and words the confirmation.
 * Reading yields the bytes and whether a password is needed; the check decrypts those bytes and
 * compares the result with the page's year, declarant and business. The confirmation text can then
 * be built from the draft the check returns. Nothing here writes that draft over the page's own.
 */
#include "app/declaration/portable_fiscal_backup.h"

#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/store/fiscal_envelope.h"
#include "app/store/plain_files.h"
#include "core/errors.h"
#include "core/text.h"

namespace fs = std::filesystem;

namespace app {

namespace {

// None covers both a missing step of the path and a final value that is not a string.
std::optional<std::string> textAt(const core::Json& draft, std::initializer_list<std::string_view> path) {
    const core::Json* value = &draft;
    for (const std::string_view key : path) {
        value = core::find(*value, key);
        if (!value) return std::nullopt;
    }
    return value->is_string() ? std::optional(value->get<std::string>()) : std::nullopt;
}

} // namespace

std::string portableBackupName(int year) { return "Tolvek-fiscal-" + std::to_string(year) + ".zuvirizadevi"; }

ChosenBackup readPortableBackup(const fs::path& file) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    // The limit itself is allowed: 67,108,864 bytes pass, one more is refused. When the size
    // cannot be taken, this check is skipped and the limited read below decides.
    if (!error && size > portableBackupLimit) throw Refusal("Arquivo muito grande.");
    ChosenBackup chosen;
    try {
        const std::string text = readPlainFile(file, portableBackupLimit);
        chosen.bytes.assign(text.begin(), text.end());
    } catch (const Refusal&) {
        throw;
    } catch (const core::FormatException&) {
        // Grown past the limit since its size was taken.
        throw Refusal("Arquivo muito grande.");
    }
    chosen.needsPassword = FiscalDraftBackup::requiresPassword(chosen.bytes);
    return chosen;
}

core::Json checkedPortableRestore(const core::Bytes& file, const std::string& password, const RestoreTarget& target) {
    const core::Json backup = FiscalDraftBackup::decrypt(file, password);
    const core::Json& input = core::valueAt(backup, "input");
    if (core::intAt(input, "year") != target.year) throw Refusal("Exercício diferente.");
    const std::optional<std::string> current = textAt(target.draft, {"input", "identity", "name"});
    // A name of blanks only is no name yet: any declarant may be restored over it.
    if (current && !core::trim(*current).empty() && textAt(backup, {"input", "identity", "name"}) != current) {
        throw Refusal("Perfil diferente: use o cadastro fiscal correspondente.");
    }
    // Both sides may be none: a backup without a trade name fits a target without a business name,
    // but not one that has it.
    if (core::stringAt(input, "declaration_kind") != "salary" &&
        textAt(backup, {"input", "profile", "trade_name"}) != target.businessName) {
        throw Refusal("Empresa diferente: restaure primeiro a contabilidade correspondente.");
    }
    return backup;
}

std::string restoreConfirmationText(const core::Json& backupDraft, int year) {
    const std::optional<std::string> name = textAt(backupDraft, {"input", "identity", "name"});
    return (name && !name->empty() ? *name : std::string("—")) + " · " + std::to_string(year) + "\n" +
           tr("Somente este rascunho será restaurado. Os lançamentos não serão substituídos. "
                             "Autorizações e transmissões anteriores não são restauradas.");
}

} // namespace app
