#include "core/platform/freed_memory.h"

// A standard header first: it defines __GLIBC__ where the C library is
// glibc. Without one the check below saw nothing and the trim compiled away
// (it held only in a unity batch whose earlier files included one).
#include <cstdlib>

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
