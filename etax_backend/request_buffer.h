#pragma once

#include <cstddef>
#include <string_view>

namespace etax_backend {

// The memory of one request: the request as read, the sealed draft and the
// answer, taken one after another from one region asked for on 2 MB pages.
// The process lives for one request, and on 4 KB pages a draft of a few
// hundred KB costs a page fault for every page, more than the work on it;
// here it costs one or two. Where the system gives no large pages the region
// is ordinary memory. The region is reserved as address space only and made
// usable 2 MB at a time as it is taken, so a small request commits no more
// memory than it uses, even where the system counts every commitment.
class RequestBuffer {
public:
    // Reserves `capacity` bytes of address space.
    explicit RequestBuffer(std::size_t capacity);
    ~RequestBuffer();
    RequestBuffer(const RequestBuffer&) = delete;
    RequestBuffer& operator=(const RequestBuffer&) = delete;

    // `size` bytes after those already taken; throws std::bad_alloc when the
    // region has no room for them.
    char* take(std::size_t size);
    // Gives back the last `size` bytes taken (a scratch area, once used).
    void giveBack(std::size_t size) noexcept;
    // A copy of the text in the region.
    std::string_view keep(std::string_view text);
    // Usable room after what is taken, at least `size` bytes where the region
    // has them (fewer only at its end), for a read; the bytes read are then
    // taken. Throws std::bad_alloc when the room cannot be made usable.
    std::size_t makeRoom(std::size_t size);
    char* next() const noexcept { return base_ + used_; }

private:
    char* mapping_ = nullptr;
    std::size_t mappingSize_ = 0;
    char* base_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t usable_ = 0;
    std::size_t used_ = 0;
};

} // namespace etax_backend
