/*
 * Keeps one read of a year's books and hands it out as a shared, constant object until the
 * ledger's folder changes in a way that matters to it. A call to current() first tests the kept
 * books, or tries once the books opened earlier, and otherwise reads anew. The mark, folder and
 * position stored beside the books describe the moment they belong to.
 */
#include "app/declaration/declaration_books.h"

#include <utility>

#include "app/store/record_folder_changes.h"
#include "app/vehicles/vehicle_ledger.h"
#include "core/text.h"

namespace app {

DeclarationBooksSource::DeclarationBooksSource(Ledger ledger, int year, std::optional<OpenedBooks> opened,
                                               Reader reader)
    : ledger_(std::move(ledger)), year_(year), opened_(std::move(opened)), reader_(std::move(reader)) {}

bool DeclarationBooksSource::isDeclarationFile(std::string_view name) noexcept {
    return core::startsWith(name, "declaracao-");
}

std::shared_ptr<const DeclarationBooks> DeclarationBooksSource::current() {
    // Held during the read as well, so simultaneous callers wait and share one result.
    std::lock_guard guard(mutex_);
    if (books_) {
        if (stillCurrent(ledger_.changeMark())) return books_;
    } else if (opened_) {
        if (auto taken = takeOpened()) return taken;
    }
    return readAgain();
}

bool DeclarationBooksSource::stillCurrent(const std::string& mark) {
    if (mark == mark_) return true;
    if (!position_) return false;
    const std::filesystem::path folder = ledger_.directory();
    if (folder != folder_) return false;
    // Taken after the mark: whatever changed meanwhile is among the names.
    const FolderChanges changes = folder_changes::since(folder, *position_);
    if (changes.everything) return false;
    // Changes to declaration files alone keep the books and move the mark and position forward; a
    // single other name forces a new read.
    for (const std::string& name : changes.names)
        if (!isDeclarationFile(name)) return false;
    mark_ = mark;
    position_ = changes.cursor;
    return true;
}

std::shared_ptr<const DeclarationBooks> DeclarationBooksSource::takeOpened() {
    OpenedBooks opened = std::move(*opened_);
    // Cleared before the mark is compared, so the opened books get one attempt; on a mismatch
    // current() goes on to readAgain.
    opened_.reset();
    const std::filesystem::path folder = ledger_.directory();
    const std::optional<std::uint64_t> position = folder_changes::position(folder);
    DeclarationBooks books;
    books.vehicles = VehicleLedger(ledger_).readVehicles();
    books.fiscalYear = ledger_.readFiscalYear(year_);
    // Unchanged since the opened books were read, these small reads included:
    // together they are the books of that moment.
    const std::string mark = ledger_.changeMark();
    if (mark != opened.mark) return nullptr;
    books.business = std::move(opened.business);
    books.entries = std::move(opened.entries);
    books.assets = std::move(opened.assets);
    books.activities = std::move(opened.activities);
    books_ = std::make_shared<const DeclarationBooks>(std::move(books));
    mark_ = mark;
    folder_ = folder;
    position_ = position;
    return books_;
}

std::shared_ptr<const DeclarationBooks> DeclarationBooksSource::readAgain() {
    // The position and the mark before the read: a change during it shows
    // at the next call.
    const std::filesystem::path folder = ledger_.directory();
    const std::optional<std::uint64_t> position = folder_changes::position(folder);
    const std::string mark = ledger_.changeMark();
    // If the reader throws, the members keep their earlier values. Callers still holding the
    // previous books keep them intact through their own shared pointer.
    auto books = std::make_shared<const DeclarationBooks>(reader_(ledger_, year_));
    books_ = std::move(books);
    mark_ = mark;
    folder_ = folder;
    position_ = position;
    return books_;
}

} // namespace app
