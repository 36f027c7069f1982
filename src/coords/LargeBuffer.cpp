/*
 * Asks the Linux kernel for huge pages over the whole 2 MiB blocks inside a buffer.
 */
#include "coords/LargeBuffer.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

void AdviseLargeBuffer(const void* data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t HugePage = std::uintptr_t{2} << 20;
    // From 4 MiB up, at least one aligned block fits inside.
    if (bytes < 2 * HugePage)
        return;
    // Rounded inward so neighbouring memory is not advised: 3 to 9 MiB becomes 4 to 8.
    std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + HugePage - 1) & ~(HugePage - 1);
    std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(HugePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE); // only a hint: failure is fine
#else
    (void)data;
    (void)bytes;
#endif
}
