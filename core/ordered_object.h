#pragma once

#include <functional>
#include <memory>
#include <utility>

#include <nlohmann/ordered_map.hpp>

namespace core {

// The object type of the project's JSON: keys in insertion order, as
// nlohmann's ordered map keeps them. That map grows its vector by copying
// every value (its pairs hold a const key, so the vector cannot move them), so
// adding a key to an object that already holds a large value copied that value
// whole; this one moves the values into the larger vector instead.
template <class Key, class T, class IgnoredLess = std::less<Key>,
          class Allocator = std::allocator<std::pair<const Key, T>>>
struct OrderedObject : nlohmann::ordered_map<Key, T, IgnoredLess, Allocator> {
    using Base = nlohmann::ordered_map<Key, T, IgnoredLess, Allocator>;
    using Container = typename Base::Container;
    using iterator = typename Base::iterator;
    using key_type = typename Base::key_type;
    using value_type = typename Base::value_type;

    using Base::Base;
    OrderedObject() noexcept(noexcept(Base())) : Base() {}

    std::pair<iterator, bool> emplace(const key_type& key, T&& value) {
        if (const auto found = locate(key); found != this->end()) return {found, false};
        makeRoomForOne();
        Container::emplace_back(key, std::move(value));
        return {std::prev(this->end()), true};
    }

    template <class KeyType, nlohmann::detail::enable_if_t<
                                 nlohmann::detail::is_usable_as_key_type<typename Base::key_compare, key_type,
                                                                         KeyType>::value,
                                 int> = 0>
    std::pair<iterator, bool> emplace(KeyType&& key, T&& value) {
        if (const auto found = locate(key); found != this->end()) return {found, false};
        makeRoomForOne();
        Container::emplace_back(std::forward<KeyType>(key), std::move(value));
        return {std::prev(this->end()), true};
    }

    T& operator[](const key_type& key) { return emplace(key, T{}).first->second; }

    template <class KeyType, nlohmann::detail::enable_if_t<
                                 nlohmann::detail::is_usable_as_key_type<typename Base::key_compare, key_type,
                                                                         KeyType>::value,
                                 int> = 0>
    T& operator[](KeyType&& key) {
        return emplace(std::forward<KeyType>(key), T{}).first->second;
    }
    using Base::operator[];

    std::pair<iterator, bool> insert(value_type&& item) { return emplace(item.first, std::move(item.second)); }
    std::pair<iterator, bool> insert(const value_type& item) { return emplace(item.first, T(item.second)); }
    template <typename InputIt>
    void insert(InputIt first, InputIt last) {
        for (; first != last; ++first) insert(*first);
    }

private:
    template <class KeyType>
    iterator locate(const KeyType& key) {
        for (auto it = this->begin(); it != this->end(); ++it) {
            if (it->first == key) return it;
        }
        return this->end();
    }

    void makeRoomForOne() {
        if (this->size() < this->capacity()) return;
        Container grown;
        grown.reserve(this->empty() ? 4 : this->capacity() * 2);
        for (auto& item : *this) grown.emplace_back(item.first, std::move(item.second));
        Container::swap(grown);
    }
};

} // namespace core
