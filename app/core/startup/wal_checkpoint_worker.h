#pragma once
// The checkpoints of the main database's write-ahead log on a worker thread
// of the application's thread pool, so that no commit on the window's
// thread copies the log back into the file.

namespace nurv {

// Installs the main database's checkpoint request (wal_checkpoints.h): a
// PASSIVE checkpoint on a worker thread, one at a time per file; requests
// while one runs are dropped (the next commit asks again). Call before the
// main database is opened.
void checkpointMainDatabaseInBackground();

}  // namespace nurv
