/*
 * Turns commit notifications into checkpoint requests and runs a checkpoint on a separate
 * connection. The hook only reports the file; whoever supplied the request decides where
 * checkpointWalFile runs. The process-wide request is shared state, reached under requestMutex.
 */
#include "core/database/wal_checkpoints.h"

#include "core/sqlite/sqlite_database.h"

#include <mutex>
#include <utility>

namespace nurv {

namespace {

std::mutex& requestMutex() {
    static std::mutex mutex;
    return mutex;
}

// The reference is unguarded, so callers hold requestMutex while they use it.
WalCheckpointRequest& installedRequest() {
    static WalCheckpointRequest request;
    return request;
}

int integerOf(const Json& row, const char* column) {
    const Json& value = row.value(column, Json());
    return value.is_number_integer() ? value.get<int>() : 0;
}

}  // namespace

void watchWalForCheckpoints(SqliteDatabase& db, WalCheckpointRequest request, int pages) {
    // The hook owns copies of the path and the request, because it runs long after this function
    // has returned.
    db.setWalCommitHook([file = db.path(), request = std::move(request), pages](int walPages) {
        if (walPages >= pages) request(file);
    });
}

void setMainDatabaseCheckpointRequest(WalCheckpointRequest request) {
    const std::lock_guard lock(requestMutex());
    installedRequest() = std::move(request);
}

WalCheckpointRequest mainDatabaseCheckpointRequest() {
    const std::lock_guard lock(requestMutex());
    // Returns a copy, so the caller can invoke it without the lock and a later replacement does
    // not affect it.
    return installedRequest();
}

WalCheckpointResult checkpointWalFile(const std::filesystem::path& file) {
    SqliteOpenOptions options;
    options.walJournal = false;  // the file is in the write-ahead journal already
    // A missing file is an error here, not a reason to create an empty database.
    options.createIfMissing = false;
    options.ownConnection = true;
    const std::shared_ptr<SqliteDatabase> db = SqliteDatabase::open(file, options);
    const std::optional<Json> row = db->queryOne("PRAGMA wal_checkpoint(PASSIVE)");
    db->close();
    WalCheckpointResult result;
    if (!row) return result;
    result.busy = integerOf(*row, "busy") != 0;
    result.logFrames = integerOf(*row, "log");
    result.checkpointedFrames = integerOf(*row, "checkpointed");
    return result;
}

}  // namespace nurv
