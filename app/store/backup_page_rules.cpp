/*
 * Keeps the small decisions around making and restoring a backup: the name to offer, the read of a
 * chosen file, the checks on a typed password and the tally of what a record set holds. The
 * functions share no state. Password checks answer with a message or nothing, while file trouble
 * is thrown.
 */
#include "app/store/backup_page_rules.h"

#include <fstream>
#include <system_error>

#include "core/errors.h"
#include "core/text.h"

namespace app {

namespace fs = std::filesystem;

// Cutting at the dot drops the fraction and whatever follows it, so the closing Z is put back by
// hand: "09:15:30.123Z" becomes "09-15-30Z". Colons go because Windows refuses them in file names.
std::string backupFileName(const core::DateTime& instant) {
    std::string iso = instant.toUtc().toIso8601String();
    const auto dot = iso.find('.');
    if (dot != std::string::npos) iso.erase(dot);
    return "Tolvek-Revavade-" + core::replaceAll(iso, ":", "-") + "Z.rovezidurera";
}

core::Bytes readBackupFile(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error) throw core::FileSystemException("Cannot read the backup file", path.string());
    if (size > BackupArchive::maxFileBytes) throw core::FormatException("O backup ultrapassa 64 MB.");
    std::ifstream in(path, std::ios::binary);
    core::Bytes bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that shrank after its size was taken gives a short read, which must fail rather than
    // pass on zero-filled bytes.
    if (!in || static_cast<std::size_t>(in.gcount()) != bytes.size()) {
        throw core::FileSystemException("Cannot read the backup file", path.string());
    }
    return bytes;
}

std::optional<std::string> backupPasswordProblem(bool creating, std::string_view password) {
    if (password.empty()) return "Informe a senha.";
    // Counted in code points, not bytes: "ações" takes 7 bytes in UTF-8 but is 5 characters, so it
    // is refused.
    if (creating && core::codePoints(password).size() < 6) return "Use pelo menos 6 caracteres.";
    return std::nullopt;
}

std::optional<std::string> backupRepeatProblem(std::string_view password, std::string_view repeat) {
    if (password != repeat) return "As senhas não são iguais.";
    return std::nullopt;
}

BackupCounts backupCounts(const RecordSet& records) {
    BackupCounts counts;
    for (const auto& [name, text] : records) {
        if (core::startsWith(name, "lancamento-")) ++counts.entries;
        else if (core::startsWith(name, "contato-")) ++counts.contacts;
        else if (core::startsWith(name, "atividade-")) ++counts.activities;
    }
    return counts;
}

} // namespace app
