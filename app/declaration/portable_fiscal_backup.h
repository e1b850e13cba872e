#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/crypto.h"
#include "core/json.h"

namespace app {

// The portable fiscal backup of one year's draft (".zuvirizadevi"), apart
// from the screens that ask where and with which password.

inline constexpr std::uintmax_t portableBackupLimit = 67'108'864;

// "Tolvek-fiscal-" + year + ".zuvirizadevi".
std::string portableBackupName(int year);

// The file chosen for a restore: its size is checked before a byte is read
// ("Arquivo muito grande." above the limit) and its header after
// ("Formato de backup fiscal não reconhecido."); refusals are app::Refusal.
struct ChosenBackup {
    core::Bytes bytes;
    bool needsPassword = false;
};
ChosenBackup readPortableBackup(const std::filesystem::path& file);

// What the page holds when the backup is restored over it.
struct RestoreTarget {
    int year = 0;
    core::Json draft;                         // the page's current draft
    std::optional<std::string> businessName;  // of the books' business record
};

// The backup's portable draft once it fits the page: decoded with the
// password (its own refusals: "Senha incorreta ou arquivo alterado.",
// "Backup fiscal alterado." …), of the page's year ("Exercício diferente."),
// of the same declarant when the page names one ("Perfil diferente: use o
// cadastro fiscal correspondente.") and, unless a salary declaration, of the
// same business ("Empresa diferente: restaure primeiro a contabilidade
// correspondente."). Refusals are app::Refusal; run it off the UI thread.
core::Json checkedPortableRestore(const core::Bytes& file, const std::string& password, const RestoreTarget& target);

// The confirmation before the restore: the declarant (or "—"), " · ", the
// year, a line break and what is and is not restored.
std::string restoreConfirmationText(const core::Json& backupDraft, int year);

} // namespace app
