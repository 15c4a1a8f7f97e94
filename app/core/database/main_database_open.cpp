#include "core/database/main_database_open.h"

#include "core/base/errors.h"
#include "core/database/main_database_recovery.h"
#include "core/database/main_schema.h"
#include "core/database/wal_checkpoints.h"
#include "core/sqlite/sqlite_database.h"
#include "core/sqlite/sqlite_error.h"

#include <memory>
#include <string>
#include <system_error>

namespace nurv {

namespace {

// A file of a newer build may hold tables or meanings this build does not
// know; rewriting its version would let this build damage it.
void refuseNewerFile(int storedVersion) {
    if (storedVersion > kMainDatabaseSchemaVersion) throw MainDatabaseTooNewError();
}

}  // namespace

bool entityCacheCheckedInBackground(SqliteDatabase& db) { return db.userVersion() == kMainDatabaseSchemaVersion; }

void checkEntityCacheOfCurrentFile(const std::filesystem::path& file, Clock& clock) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return;
    SqliteOpenOptions options;
    options.walJournal = false;  // a file at this build's version is in the write-ahead journal already
    options.createIfMissing = false;
    const std::shared_ptr<SqliteDatabase> db = SqliteDatabase::open(file, options);
    // The check reads every page of the cache and its indexes once, before
    // anyone signs in: through a bounded page cache, so that the file is
    // not held in memory (kEntityCacheCheckCacheKib).
    db->queryValue("PRAGMA mmap_size = 0");
    db->executeScript("PRAGMA cache_size = -" + std::to_string(kEntityCacheCheckCacheKib));
    if (entityCacheCheckedInBackground(*db)) checkEntityCacheIntegrityAtStartup(*db, clock);
    db->close();
}

void configureMainDatabaseConnection(SqliteDatabase& db, Clock& clock, EntityCacheCheck check) {
    db.executeScript("PRAGMA busy_timeout = 5000");
    db.queryValue("PRAGMA journal_mode = WAL");
    // Checkpoints leave the committing thread when a request is installed.
    if (WalCheckpointRequest request = mainDatabaseCheckpointRequest()) watchWalForCheckpoints(db, std::move(request));
    // A bounded mapping (kMainDatabaseMapSize): its pages are not copied into
    // the connection's page cache first, and the file is not held in memory.
    db.queryValue("PRAGMA mmap_size = " + std::to_string(kMainDatabaseMapSize));
    if (check == EntityCacheCheck::duringOpen || !entityCacheCheckedInBackground(db)) {
        checkEntityCacheIntegrityAtStartup(db, clock);
    }
}

void runMainDatabaseOpenSequence(SqliteDatabase& db, Clock& clock, EntityCacheCheck check) {
    // Checked before anything can write: the start-up repair would too.
    refuseNewerFile(db.userVersion());
    configureMainDatabaseConnection(db, clock, check);
    if (db.userVersion() != kMainDatabaseSchemaVersion) {
        db.transaction(
            [&] {
                // Read again under the lock: another process may have moved it.
                const int stored = db.userVersion();
                refuseNewerFile(stored);
                if (stored == kMainDatabaseSchemaVersion) return;
                if (stored == 0) {
                    createMainDatabaseSchema(db, kMainDatabaseSchemaVersion);
                } else {
                    upgradeMainDatabase(db, stored, kMainDatabaseSchemaVersion);
                }
                db.setUserVersion(kMainDatabaseSchemaVersion);
            },
            TransactionMode::exclusive);
    }
    prepareMainDatabaseOnOpen(db);
}

bool mainDatabaseFileLockedElsewhere(const std::filesystem::path& file) {
    std::error_code missing;
    if (!std::filesystem::exists(file, missing)) return false;
    SqliteOpenOptions options;
    options.ownConnection = true;
    options.busyTimeout = std::chrono::milliseconds(0);
    options.walJournal = false;
    options.createIfMissing = false;
    try {
        const std::shared_ptr<SqliteDatabase> db = SqliteDatabase::open(file, options);
        db->executeScript("BEGIN IMMEDIATE");
        db->executeScript("ROLLBACK");
        db->close();
    } catch (const SqliteError& error) {
        return error.isBusy();
    }
    return false;
}

}  // namespace nurv
