// Feeds the portable fiscal draft reader raw files, and payloads wrapped into
// well-formed plain files so that the JSON and key checks are reached.
#include <cstddef>
#include <cstdint>

#include "app/store/fiscal_envelope.h"
#include "core/crypto.h"
#include "core/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const core::Bytes rest(data + 1, data + size);
    core::Bytes file;
    if (data[0] % 2 == 0) {
        file = rest;
    } else {
        file = core::toBytes(app::FiscalDraftBackup::plainMagic);
        const core::Bytes digest = core::sha256(rest);
        file.insert(file.end(), digest.begin(), digest.end());
        file.insert(file.end(), rest.begin(), rest.end());
    }
    try {
        const core::Json state = app::FiscalDraftBackup::decryptWithIterations(file, "pw", 1);
        // A state that was read is portable and writes into a file that reads the same.
        const core::Json again = app::FiscalDraftBackup::decrypt(app::FiscalDraftBackup::encrypt(state, ""), "");
        if (!core::jsonEquals(again, state)) {
            __builtin_trap();
        }
    } catch (const core::Error&) {
    }
    return 0;
}
