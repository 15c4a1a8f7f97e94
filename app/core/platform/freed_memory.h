#pragma once
// Hands the heap's freed pages back to the system. A remote session frees
// tens of megabytes of frames and encoder buffers when it ends; the C
// library keeps them for the process unless told otherwise, so a program
// that runs many sessions would grow with each.

namespace nurv {

void returnFreedHeapMemory();

}  // namespace nurv
