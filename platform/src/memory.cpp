/*
 * Raises glibc malloc's mmap and trim thresholds to 32 and 64 MiB so freed memory stays for reuse,
 * unless GLIBC_TUNABLES already sets malloc tunables.
 */
#include "platform/memory.h"

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kelvor::platform {

void KeepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables && std::strstr(tunables, "glibc.malloc.")) return;
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

}  // namespace kelvor::platform
