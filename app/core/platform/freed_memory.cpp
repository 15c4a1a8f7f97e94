#include "core/platform/freed_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace nurv {

void returnFreedHeapMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace nurv
