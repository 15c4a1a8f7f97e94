#pragma once
// Checkpoints of the main database's write-ahead log away from the window's
// thread. SQLite's own auto-checkpoint copies the log back into the file
// (and waits for the disk twice) inside the commit that crossed its size,
// which stalled the event loop for about half a second now and then during a
// background sync. The window's connection turns it off and asks for a
// PASSIVE checkpoint instead, which a connection of its own runs elsewhere.
// A checkpoint copies only committed frames and never removes one that is
// not yet in the file, so no committed transaction is lost; once the log was
// copied whole, the next commit writes it from its start again, so it does
// not grow without bound.

#include <filesystem>
#include <functional>

namespace nurv {

class SqliteDatabase;

// The log's size, in pages, past which a checkpoint is asked for: SQLite's
// own auto-checkpoint size.
inline constexpr int kWalCheckpointPages = 1000;

// Asks for a checkpoint of the database file's log; it must not run the
// checkpoint in the caller's commit.
using WalCheckpointRequest = std::function<void(const std::filesystem::path& file)>;

// After each commit of `db` that leaves `pages` or more in the log, calls
// `request` with the file's path; the connection's auto-checkpoint is off.
void watchWalForCheckpoints(SqliteDatabase& db, WalCheckpointRequest request, int pages = kWalCheckpointPages);

// The request of every main database connection opened from now on; none
// (the default) leaves them on SQLite's own auto-checkpoint.
void setMainDatabaseCheckpointRequest(WalCheckpointRequest request);
WalCheckpointRequest mainDatabaseCheckpointRequest();

struct WalCheckpointResult {
    // A reader or writer kept part of the log from being copied.
    bool busy = false;
    int logFrames = 0;
    int checkpointedFrames = 0;
};

// A PASSIVE checkpoint of the file's log through a connection of its own,
// closed afterwards: it waits for no reader or writer and copies what it
// can. Throws SqliteError when the file cannot be opened.
WalCheckpointResult checkpointWalFile(const std::filesystem::path& file);

}  // namespace nurv
