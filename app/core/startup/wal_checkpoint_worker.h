#pragma once
// The checkpoints of the main database's write-ahead log on a worker thread
// of the application's thread pool, so that no commit on the window's
// thread copies the log back into the file.

#include "core/base/clock.h"
#include "core/database/wal_checkpoints.h"

#include <filesystem>
#include <functional>

namespace nurv {

// Copies a file's log back into the file on the worker; checkpointWalFile
// in the application.
using WalCheckpointRun = std::function<void(const std::filesystem::path& file)>;

// Installs the main database's checkpoint request (wal_checkpoints.h): a
// PASSIVE checkpoint on a worker thread, one at a time per file; requests
// while one runs are dropped (the next commit asks again). A request from
// the window's thread waits for a quiet second on `clock` without another,
// 5 s at most. Call before the main database is opened.
void checkpointMainDatabaseInBackground(Clock& clock = Clock::system(), WalCheckpointRun run = nullptr);

}  // namespace nurv
