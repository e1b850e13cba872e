#include "app/books/review_index.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "app/i18n/refusal.h"
#include "core/errors.h"

namespace app {

// The read of the books and its indexes, built once and never changed.
struct CandidateIndex::Read {
    FinanceBook book;
    // Positions in the book's entries, in order, per direction (0 expense, 1 income).
    std::unordered_map<std::int64_t, std::vector<std::size_t>> cashByAmount[2];
    std::vector<std::size_t> onTerms[2];
    std::vector<std::size_t> openOnTerms[2];
    std::unordered_map<std::int64_t, std::vector<std::size_t>> movementsByAmount;
    std::unordered_map<std::string_view, std::size_t> movementById; // first of each id

    explicit Read(FinanceBook read) : book(std::move(read)) {
        const std::vector<Entry>& entries = book.entries();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Entry& entry = entries[i];
            const int direction = entry.isIncome ? 1 : 0;
            if (entry.cashMovement) {
                cashByAmount[direction][entry.amount].push_back(i);
                continue;
            }
            onTerms[direction].push_back(i);
            if (open(entry)) openOnTerms[direction].push_back(i);
        }
        const std::vector<MoneyMovement>& movements = book.movements();
        for (std::size_t i = 0; i < movements.size(); ++i) {
            movementsByAmount[movements[i].amount].push_back(i);
            movementById.try_emplace(movements[i].id, i);
        }
    }

    // An entry whose settled sum cannot be worked out stays listed, so that
    // the review meets the same refusal as ever when it asks.
    bool open(const Entry& entry) const {
        try {
            return book.remaining(entry) > 0;
        } catch (const Refusal&) {
            // Beyond 64 bits (the one money overflow refusal).
            return true;
        }
    }
};

CandidateIndex::CandidateIndex() : read_(std::make_shared<const Read>(FinanceBook())) {}

CandidateIndex::CandidateIndex(FinanceBook book) : read_(std::make_shared<const Read>(std::move(book))) {}

bool CandidateIndex::builtFrom(const FinanceBook& book) const noexcept { return read_->book.sameBook(book); }

const Entry* CandidateIndex::entry(const std::optional<std::string>& id) const {
    if (!id) return nullptr;
    if (const auto found = entries_.find(*id); found != entries_.end()) return &found->second.record;
    return read_->book.entry(id);
}

const MoneyMovement* CandidateIndex::movement(const std::optional<std::string>& id) const {
    if (!id) return nullptr;
    if (const auto found = movements_.find(*id); found != movements_.end()) return &found->second.record;
    const auto found = read_->movementById.find(*id);
    return found == read_->movementById.end() ? nullptr : &read_->book.movements()[found->second];
}

std::int64_t CandidateIndex::remaining(const Entry& entry) const {
    std::int64_t paid = read_->book.paid(entry);
    if (const auto since = paidSince_.find(entry.id); since != paidSince_.end()) paid = addYen(paid, since->second);
    return std::max<std::int64_t>(0, subYen(chargedAmount(entry), paid));
}

void CandidateIndex::put(const Entry& entry) {
    if (const auto found = entries_.find(entry.id); found != entries_.end()) {
        found->second.record = entry;
        return;
    }
    const std::vector<Entry>& read = read_->book.entries();
    const Entry* before = read_->book.entry(entry.id);
    Place place;
    if (before != nullptr) {
        place = {static_cast<std::size_t>(before - read.data()), 0, 0, 0};
    } else {
        // Newest first: before the first entry of the read that is older.
        const auto older = std::partition_point(read.begin(), read.end(),
                                                [&](const Entry& other) { return !(other.date < entry.date); });
        place = {static_cast<std::size_t>(older - read.begin()), -1, -entry.date.microsecondsSinceEpoch(),
                 writtenCount_++};
    }
    entries_.insert_or_assign(entry.id, Written<Entry>{entry, place});
}

void CandidateIndex::settle(const MoneyMovement& movement, std::int64_t sign) {
    if (movement.otherAccountId || !movement.entryId) return;
    std::int64_t& sum = paidSince_[*movement.entryId];
    sum = sign > 0 ? addYen(sum, movement.amount) : subYen(sum, movement.amount);
    // The entry is looked at again wherever it was listed in the read.
    if (const Entry* settled = entry(movement.entryId)) put(Entry(*settled));
}

void CandidateIndex::put(const MoneyMovement& movement) {
    if (const MoneyMovement* before = this->movement(movement.id)) settle(*before, -1);
    settle(movement, 1);
    if (const auto found = movements_.find(movement.id); found != movements_.end()) {
        found->second.record = movement;
        return;
    }
    const auto read = read_->movementById.find(movement.id);
    const Place place = read != read_->movementById.end()
                            ? Place{read->second, 0, 0, 0}
                            : Place{read_->book.movements().size(), 1, 0, writtenCount_++};
    movements_.insert_or_assign(movement.id, Written<MoneyMovement>{movement, place});
}

namespace {

template <class Place, class T>
std::vector<const T*> inPlaceOrder(std::vector<std::pair<Place, const T*>> found) {
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const T*> records;
    records.reserve(found.size());
    for (const auto& item : found) records.push_back(item.second);
    return records;
}

} // namespace

std::vector<const Entry*> CandidateIndex::entriesFor(bool isIncome, std::int64_t amount) const {
    const int direction = isIncome ? 1 : 0;
    const std::vector<Entry>& read = read_->book.entries();
    std::vector<std::pair<Place, const Entry*>> found;
    const auto fromRead = [&](const std::vector<std::size_t>& positions) {
        for (std::size_t i : positions) {
            if (!entries_.contains(read[i].id)) found.push_back({Place{i, 0, 0, 0}, &read[i]});
        }
    };
    if (const auto cash = read_->cashByAmount[direction].find(amount); cash != read_->cashByAmount[direction].end()) {
        fromRead(cash->second);
    }
    fromRead(amount > 0 ? read_->openOnTerms[direction] : read_->onTerms[direction]);
    for (const auto& [id, written] : entries_) {
        if (written.record.isIncome == isIncome) found.push_back({written.place, &written.record});
    }
    return inPlaceOrder(std::move(found));
}

std::vector<const MoneyMovement*> CandidateIndex::movementsFor(std::int64_t amount) const {
    const std::vector<MoneyMovement>& read = read_->book.movements();
    std::vector<std::pair<Place, const MoneyMovement*>> found;
    if (const auto same = read_->movementsByAmount.find(amount); same != read_->movementsByAmount.end()) {
        for (std::size_t i : same->second) {
            if (!movements_.contains(read[i].id)) found.push_back({Place{i, 0, 0, 0}, &read[i]});
        }
    }
    for (const auto& [id, written] : movements_) {
        if (written.record.amount == amount) found.push_back({written.place, &written.record});
    }
    return inPlaceOrder(std::move(found));
}

MarkIndex::MarkIndex(std::vector<StatementMark> marks) {
    auto byId = std::make_shared<std::unordered_map<std::string, StatementMark>>();
    byId->reserve(marks.size());
    for (StatementMark& mark : marks) {
        std::string id = mark.id;
        byId->insert_or_assign(std::move(id), std::move(mark));
    }
    read_ = std::move(byId);
}

MarkIndex::MarkIndex(std::initializer_list<StatementMark> marks) : MarkIndex(std::vector<StatementMark>(marks)) {}

const StatementMark* MarkIndex::find(const std::string& id) const {
    if (const auto found = written_.find(id); found != written_.end()) return &found->second;
    if (!read_) return nullptr;
    const auto found = read_->find(id);
    return found == read_->end() ? nullptr : &found->second;
}

void MarkIndex::put(const StatementMark& mark) { written_.insert_or_assign(mark.id, mark); }

} // namespace app
