#pragma once
// The C library's allocator gives freed memory at the top of the heap back
// to the system once more than its trim threshold (128 KiB) is free. SQLite
// allocates and frees a page cache for the temporary table of every UPDATE
// of an indexed column, so a page of cache writes grew and shrank the heap
// for each row: a page fault storm that made a pulled page six times slower
// than the writes themselves. A larger threshold keeps that memory mapped.
//
// Blocks above the mapping threshold (128 KiB, growing to 32 MiB) get a
// mapping of their own, unmapped again when freed: each list of a few
// thousand records then starts on fresh pages that fault one by one (almost
// half the time of reading 50 000 clients). Served from the heap instead,
// freed list memory is reused by the next read.

namespace nurv {

// Raises the trim threshold to 64 MiB and serves every block from the heap,
// once per process; does nothing where the C library has no such settings.
void keepFreedHeapForDatabaseWork();

}  // namespace nurv
