// Memory tuning of the sortiva-cli program (not of the library: tests and
// the window keep the standard allocation).
//
// On millions of items most of the time goes into first touching the big
// tables and into address translation when the output reads paths in group
// order. On the development machine (a virtual machine, 2 cores) a run on
// 2,000,000 items took 4.9 to 5.3 s of processor time with 4 KiB pages and
// 2.0 to 2.1 s with blocks of 4 MiB and more on transparent huge pages, at
// the same peak memory. The kernel gives them only where asked (its madvise
// mode, the Debian default), so large blocks ask.

#include <cstdint>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace {

constexpr std::size_t kLargeBlockBytes = std::size_t{4} << 20;

void AdviseHugePages(void* block, std::size_t size)
{
    constexpr std::uintptr_t kPage = 4096;
    // Page-aligned bounds, found by pointer arithmetic on the block itself.
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    const std::size_t head = (kPage - address % kPage) % kPage;
    if (size <= head)
        return;
    const std::size_t length = (size - head) & ~(kPage - 1);
    if (length > 0) // only a hint: a kernel without it simply goes on
        (void)::madvise(static_cast<char*>(block) + head, length, MADV_HUGEPAGE);
}

} // namespace

void* operator new(std::size_t size)
{
    void* block = std::malloc(size > 0 ? size : 1);
    if (!block)
        throw std::bad_alloc();
    if (size >= kLargeBlockBytes)
        AdviseHugePages(block, size);
    return block;
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

// The nothrow forms too (std::stable_sort's buffer comes from them): a
// sanitizer's own nothrow new would otherwise meet the free above.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    void* block = std::malloc(size > 0 ? size : 1);
    if (block && size >= kLargeBlockBytes)
        AdviseHugePages(block, size);
    return block;
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}
