#pragma once
// Hands the heap's freed pages back to the system. A remote session frees
// tens of megabytes of frames and encoder buffers when it ends, the
// analytics rebuild hundreds of the season's rows; the C library keeps them
// for the process unless told otherwise, so a program that runs many
// sessions or rebuilds would grow with each.

namespace nurv {

void returnFreedHeapMemory();

}  // namespace nurv
