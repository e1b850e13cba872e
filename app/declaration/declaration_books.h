#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/declaration/etax_ledger_adapter.h"

namespace app {

// Books a caller has opened already, as read at the store's change mark
// `mark` (taken before the read): everything a projection reads but the
// vehicles and the year's fiscal map, a few small files read where needed.
struct OpenedBooks {
    std::string mark;
    std::optional<Business> business;
    EntryList entries;
    std::vector<FixedAsset> assets;
    std::vector<Activity> activities;
};

// The books every projection of one declaration page stands on, shared by
// its loads, refreshes, saves and review: taken from the opened books or
// read once, and read again only once the store changed. A change of the
// declaration's own files alone (its drafts and their mirror, which no
// projection reads) keeps them: the store's change journal says which files
// changed. Safe on any thread; the reading runs on the caller's.
class DeclarationBooksSource {
public:
    using Reader = std::function<DeclarationBooks(Ledger& ledger, int year)>;

    DeclarationBooksSource(Ledger ledger, int year, std::optional<OpenedBooks> opened = std::nullopt,
                           Reader reader = readDeclarationBooks);

    // The books as the store holds them now. The store's failures pass on;
    // the next call tries again.
    std::shared_ptr<const DeclarationBooks> current();

    // Files the declaration writes itself: "declaracao-" + year + ".json"
    // (the mirror), the ".dpapi" draft with its copies and temporaries.
    static bool isDeclarationFile(std::string_view name) noexcept;

private:
    // Inside mutex_.
    bool stillCurrent(const std::string& mark);
    std::shared_ptr<const DeclarationBooks> takeOpened();
    std::shared_ptr<const DeclarationBooks> readAgain();

    std::mutex mutex_;
    Ledger ledger_;
    int year_;
    std::optional<OpenedBooks> opened_;
    Reader reader_;
    std::shared_ptr<const DeclarationBooks> books_;
    // What books_ are known current at: the store's mark, the active folder
    // and the change journal's position in it (none: not watched).
    std::string mark_;
    std::filesystem::path folder_;
    std::optional<std::uint64_t> position_;
};

} // namespace app
