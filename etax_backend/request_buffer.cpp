#include "etax_backend/request_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include <sys/mman.h>

namespace etax_backend {

namespace {

constexpr std::size_t largePage = std::size_t{2} << 20;

std::size_t wholePages(std::size_t bytes) { return (bytes + largePage - 1) / largePage * largePage; }

} // namespace

RequestBuffer::RequestBuffer(std::size_t capacity) {
    // One large page more than asked, so that the region can begin on a
    // large page's boundary: a large page is given only to a whole aligned
    // 2 MB of a region that asked for them.
    mappingSize_ = wholePages(capacity) + largePage;
    void* mapping = ::mmap(nullptr, mappingSize_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapping == MAP_FAILED) throw std::bad_alloc();
    mapping_ = static_cast<char*>(mapping);
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(mapping_);
    base_ = mapping_ + ((largePage - start % largePage) % largePage);
    capacity_ = mappingSize_ - static_cast<std::size_t>(base_ - mapping_);
    // Advice only: without large pages the region serves as it is.
    ::madvise(base_, capacity_, MADV_HUGEPAGE);
}

RequestBuffer::~RequestBuffer() { ::munmap(mapping_, mappingSize_); }

std::size_t RequestBuffer::makeRoom(std::size_t size) {
    const std::size_t wanted = std::min(capacity_, used_ + std::min(size, capacity_ - used_));
    if (wanted > usable_) {
        const std::size_t usable = std::min(capacity_, wholePages(wanted));
        if (::mprotect(base_ + usable_, usable - usable_, PROT_READ | PROT_WRITE) != 0) throw std::bad_alloc();
        usable_ = usable;
    }
    return usable_ - used_;
}

char* RequestBuffer::take(std::size_t size) {
    if (size > capacity_ - used_ || makeRoom(size) < size) throw std::bad_alloc();
    char* at = next();
    used_ += size;
    return at;
}

void RequestBuffer::giveBack(std::size_t size) noexcept { used_ -= std::min(size, used_); }

std::string_view RequestBuffer::keep(std::string_view text) {
    char* at = take(text.size());
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    return {at, text.size()};
}

} // namespace etax_backend
