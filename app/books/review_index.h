#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "app/store/finance.h"

namespace app {

// The books as the statement review sees them: the book read from the store,
// indexed once so that the records a line may match are looked up instead of
// walked, then kept up to date with what each confirmed line wrote, so that
// a confirmation costs the same however large the books are. Copies share
// the indexed read; only the records written since are copied.
class CandidateIndex {
public:
    CandidateIndex();
    explicit CandidateIndex(FinanceBook book);

    // Whether this index was built from that read of the books.
    bool builtFrom(const FinanceBook& book) const noexcept;

    const Entry* entry(const std::optional<std::string>& id) const;
    const MoneyMovement* movement(const std::optional<std::string>& id) const;
    // Charged amount minus what the settlements paid, never below 0.
    std::int64_t remaining(const Entry& entry) const;

    // A record as the store now holds it. One the read did not have takes
    // the place a new read would give it: entries newest first (after those
    // of the same instant), movements after the others.
    void put(const Entry& entry);
    void put(const MoneyMovement& movement);

    // The entries of that direction that may match a line of that amount:
    // the cash ones of exactly that amount and those on terms (for a positive
    // amount only those still open), in the book's order. The caller applies
    // the rest of the rules.
    std::vector<const Entry*> entriesFor(bool isIncome, std::int64_t amount) const;
    // The movements of exactly that amount, in the book's order.
    std::vector<const MoneyMovement*> movementsFor(std::int64_t amount) const;

private:
    // A record's position in the book's order: (index in the read, 0, 0, 0)
    // for a record of the read; (index it goes before, -1, -date, n) for an
    // entry written since, n counting the records written.
    using Place = std::tuple<std::size_t, int, std::int64_t, std::size_t>;
    struct Read;
    template <class T>
    struct Written {
        T record;
        Place place;
    };

    void settle(const MoneyMovement& movement, std::int64_t sign);

    std::shared_ptr<const Read> read_;
    std::map<std::string, Written<Entry>> entries_;
    std::map<std::string, Written<MoneyMovement>> movements_;
    std::map<std::string, std::int64_t> paidSince_; // by entry id
    std::size_t writtenCount_ = 0;
};

// The statement marks of the books by id: the ones read from the store and
// those the review wrote since. Copies share the read ones.
class MarkIndex {
public:
    MarkIndex() = default;
    // The last mark of each id counts.
    MarkIndex(std::vector<StatementMark> marks); // NOLINT: read marks convert implicitly
    MarkIndex(std::initializer_list<StatementMark> marks);

    const StatementMark* find(const std::string& id) const;
    void put(const StatementMark& mark);

private:
    std::shared_ptr<const std::unordered_map<std::string, StatementMark>> read_;
    std::unordered_map<std::string, StatementMark> written_;
};

} // namespace app
