#pragma once
// Arrays of the size of a long program (the time law, the split grid, the resampled text) are
// written once from end to end right after they are allocated. Backed by pages of a few
// kilobytes, each first write of a page stops for the kernel to map it: tens of thousands of
// stops for the 10^8 bytes of a 10^6-waypoint program, which on a virtual machine cost more than
// computing what is written. Where the kernel can back such an array with huge pages it is
// asked to; elsewhere nothing changes.

#include <cstddef>
#include <memory>

namespace KMX {

// Arrays from this size on are worth the advice.
constexpr std::size_t kLargeArrayBytes = std::size_t(4) << 20;

// Asks that the whole huge pages within [data, data + bytes) be backed by huge pages when they
// are first written; a hint the kernel may ignore.
void AdviseHugePages(void* data, std::size_t bytes);

// Allocates like std::allocator, with the advice for large arrays.
template <class T> struct LargeArrayAllocator : std::allocator<T>
{
    template <class U> struct rebind
    {
        using other = LargeArrayAllocator<U>;
    };
    LargeArrayAllocator() = default;
    template <class U> LargeArrayAllocator(const LargeArrayAllocator<U>&) noexcept {}
    T* allocate(std::size_t count)
    {
        T* data = std::allocator<T>::allocate(count);
        if (count * sizeof(T) >= kLargeArrayBytes)
            AdviseHugePages(data, count * sizeof(T));
        return data;
    }
};

} // namespace KMX
