#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "app/store/entry.h"

namespace app {

// A list of entries held once and shared, read-only, by every view of the
// books that shows it (copies share the same list).
class EntryList {
public:
    using const_iterator = std::vector<Entry>::const_iterator;

    EntryList() : entries_(none()) {}
    // Implicit, so that a list of entries can be given wherever one is shown.
    EntryList(std::vector<Entry> entries)
        : entries_(std::make_shared<const std::vector<Entry>>(std::move(entries))) {}
    EntryList(std::initializer_list<Entry> entries) : EntryList(std::vector<Entry>(entries)) {}
    explicit EntryList(std::shared_ptr<const std::vector<Entry>> entries)
        : entries_(entries ? std::move(entries) : none()) {}

    operator const std::vector<Entry>&() const noexcept { return *entries_; }
    const std::vector<Entry>& all() const noexcept { return *entries_; }
    const std::shared_ptr<const std::vector<Entry>>& shared() const noexcept { return entries_; }

    const_iterator begin() const noexcept { return entries_->begin(); }
    const_iterator end() const noexcept { return entries_->end(); }
    std::size_t size() const noexcept { return entries_->size(); }
    bool empty() const noexcept { return entries_->empty(); }
    const Entry& operator[](std::size_t i) const { return (*entries_)[i]; }
    const Entry& front() const { return entries_->front(); }
    const Entry& back() const { return entries_->back(); }

private:
    static const std::shared_ptr<const std::vector<Entry>>& none() {
        static const auto empty = std::make_shared<const std::vector<Entry>>();
        return empty;
    }

    std::shared_ptr<const std::vector<Entry>> entries_;
};

} // namespace app
