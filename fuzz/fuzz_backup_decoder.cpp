// Feeds the backup decoder raw files, and payloads wrapped into well-formed
// plain and protected files so that the JSON and record checks behind the
// digest and the tag are reached too.
#include <cstddef>
#include <cstdint>

#include "app/store/backup_archive.h"
#include "core/crypto.h"
#include "core/errors.h"

namespace {

constexpr int cheapIterations = 1;

core::Bytes plainAround(const core::Bytes& payload) {
    core::Bytes file = core::toBytes(app::BackupArchive::plainMagic);
    const core::Bytes digest = core::sha256(payload);
    file.insert(file.end(), digest.begin(), digest.end());
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
}

core::Bytes protectedAround(const core::Bytes& payload) {
    const core::Bytes salt(16, 0x11);
    const core::Bytes nonce(12, 0x22);
    core::Bytes file = core::toBytes(app::BackupArchive::protectedMagic);
    file.insert(file.end(), salt.begin(), salt.end());
    file.insert(file.end(), nonce.begin(), nonce.end());
    const core::Bytes sealed =
        app::BackupArchive::sealBytes("pw", salt, nonce, payload, file, cheapIterations);
    file.insert(file.end(), sealed.begin(), sealed.end());
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const core::Bytes rest(data + 1, data + size);
    core::Bytes file;
    switch (data[0] % 3) {
    case 0: file = rest; break;
    case 1: file = plainAround(rest); break;
    default: file = protectedAround(rest); break;
    }
    try {
        const app::BackupArchive archive = app::BackupArchive::decryptWithIterations(file, "pw", cheapIterations);
        // Whatever decodes must encode again into a file that decodes the same.
        const app::BackupArchive again =
            app::BackupArchive::decryptWithIterations(archive.encrypt(""), "", cheapIterations);
        if (again.records() != archive.records() || !(again.date() == archive.date())) {
            __builtin_trap();
        }
    } catch (const core::Error&) {
        // Refusals are the expected outcome for most inputs.
    }
    return 0;
}
