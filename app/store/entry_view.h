#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "app/store/entry.h"
#include "app/store/entry_list.h"

namespace app {

// Walks entries held through pointers as if they were a list of entries.
class EntryRefIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    using pointer = const Entry*;
    using reference = const Entry&;

    EntryRefIterator() = default;
    explicit EntryRefIterator(std::vector<const Entry*>::const_iterator at) : at_(at) {}
    reference operator*() const { return **at_; }
    pointer operator->() const { return *at_; }
    reference operator[](difference_type n) const { return *at_[n]; }
    EntryRefIterator& operator++() { ++at_; return *this; }
    EntryRefIterator operator++(int) { return EntryRefIterator(at_++); }
    EntryRefIterator& operator--() { --at_; return *this; }
    EntryRefIterator operator--(int) { return EntryRefIterator(at_--); }
    EntryRefIterator& operator+=(difference_type n) { at_ += n; return *this; }
    EntryRefIterator& operator-=(difference_type n) { at_ -= n; return *this; }
    friend EntryRefIterator operator+(EntryRefIterator i, difference_type n) { return i += n; }
    friend EntryRefIterator operator+(difference_type n, EntryRefIterator i) { return i += n; }
    friend EntryRefIterator operator-(EntryRefIterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(const EntryRefIterator& a, const EntryRefIterator& b) { return a.at_ - b.at_; }
    friend bool operator==(const EntryRefIterator& a, const EntryRefIterator& b) = default;
    friend auto operator<=>(const EntryRefIterator& a, const EntryRefIterator& b) = default;

private:
    std::vector<const Entry*>::const_iterator at_;
};

// Entries held by another list, read in an order of their own like a list
// of entries: a big book's lines are never copied for it. Whoever hands
// one out keeps the entries alive as long as it.
class EntryRefs {
public:
    using const_iterator = EntryRefIterator;

    void reserve(std::size_t count) { refs_.reserve(count); }
    void push_back(const Entry& entry) { refs_.push_back(&entry); }

    const_iterator begin() const noexcept { return const_iterator(refs_.begin()); }
    const_iterator end() const noexcept { return const_iterator(refs_.end()); }
    std::size_t size() const noexcept { return refs_.size(); }
    bool empty() const noexcept { return refs_.empty(); }
    const Entry& operator[](std::size_t i) const { return *refs_[i]; }
    const Entry& front() const { return *refs_.front(); }
    const Entry& back() const { return *refs_.back(); }

    // The same entries, by value, in the same order.
    friend bool operator==(const EntryRefs& a, const EntryRefs& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

protected:
    std::vector<const Entry*> refs_;
};

// Entries of lists held elsewhere (the opened books, another view), seen in
// a selection and order of their own, read-only. The few entries that count
// differently here (another amount or category) are held as adjusted copies;
// every other one is the books' own entry, never copied. The lists it points
// into are kept alive with it. Not copyable: share it as
// std::shared_ptr<const EntryView>.
class EntryView : public EntryRefs {
public:
    EntryView() = default;
    EntryView(const EntryView&) = delete;
    EntryView& operator=(const EntryView&) = delete;

    // Every entry of a shared list, in its order.
    static std::shared_ptr<const EntryView> whole(const EntryList& list) {
        auto view = std::make_shared<EntryView>();
        view->keep(list.shared());
        view->reserve(list.size());
        for (const Entry& entry : list) view->push_back(entry);
        return view;
    }

    // Keeps a list alive as long as this view: entries pushed by reference
    // must lie in a kept list.
    void keep(std::shared_ptr<const void> owner) { owners_.push_back(std::move(owner)); }
    // An entry of a kept list, as it is.
    using EntryRefs::push_back;
    // An entry that counts differently here, held by the view (a deque keeps
    // every earlier copy where it is).
    void push_back(Entry&& adjusted) {
        adjusted_.push_back(std::move(adjusted));
        refs_.push_back(&adjusted_.back());
    }

    // How many of its entries are copies of its own.
    std::size_t adjustedCount() const noexcept { return adjusted_.size(); }

private:
    std::vector<std::shared_ptr<const void>> owners_;
    std::deque<Entry> adjusted_;
};

} // namespace app
