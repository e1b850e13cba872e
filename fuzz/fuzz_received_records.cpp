// Feeds the store received records: a record file name and an envelope per
// input, split at the first newline, into a data folder of its own. A record
// is taken or refused, never thrown past the receipt, and a folder that took
// one still reads.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "app/store/ledger.h"
#include "core/crypto.h"
#include "core/errors.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t line = input.find('\n');
    if (line == std::string::npos) return 0;
    static const fs::path root = fs::temp_directory_path() / ("fuzz-received-" + core::newRandomId());
    std::error_code ignored;
    fs::remove_all(root, ignored);
    fs::create_directories(root);
    const app::Ledger ledger(root);
    const std::string link(32, 'a');
    try {
        const auto receipts =
            ledger.sync().receiveSyncRecords(link, {{input.substr(0, line), input.substr(line + 1)}}, "linux");
        if (receipts.size() != 1) __builtin_trap();
        if (!receipts[0].failure) ledger.sync().nextSyncRecords(link, {}, 4);
    } catch (const core::Error&) {
    }
    return 0;
}
