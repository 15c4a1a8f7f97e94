#pragma once
// The C library's allocator gives freed memory at the top of the heap back
// to the system once more than its trim threshold (128 KiB) is free. SQLite
// allocates and frees a page cache for the temporary table of every UPDATE
// of an indexed column, so a page of cache writes grew and shrank the heap
// for each row: a page fault storm that made a pulled page six times slower
// than the writes themselves. A larger threshold keeps that memory mapped.

namespace nurv {

// Raises the trim threshold to 64 MiB, once per process; does nothing where
// the C library has no such setting.
void keepFreedHeapForDatabaseWork();

}  // namespace nurv
