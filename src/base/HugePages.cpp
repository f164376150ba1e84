/*
 * Allocates memory aligned to 2 MB in whole 2 MB units, hinted to the kernel as huge pages.
 */
#include "base/HugePages.h"

#include <sys/mman.h>

HugeBytes NewHugePages(size_t bytes)
{
    constexpr size_t kHuge = 2u << 20;
    if (bytes > SIZE_MAX - kHuge) return nullptr;
    // For example, 3 MB rounds up to 4 MB.
    const size_t rounded = (bytes + kHuge - 1) / kHuge * kHuge;
    void* data = nullptr;
    if (posix_memalign(&data, kHuge, rounded) != 0) return HugeBytes(static_cast<uint8_t*>(std::malloc(bytes)));
#ifdef MADV_HUGEPAGE
    madvise(data, rounded, MADV_HUGEPAGE);
#endif
    return HugeBytes(static_cast<uint8_t*>(data));
}
