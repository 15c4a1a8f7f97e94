#include "core/database/main_database_open.h"

#include "core/base/errors.h"
#include "core/database/main_database_recovery.h"
#include "core/database/main_schema.h"
#include "core/sqlite/sqlite_database.h"

namespace nurv {

namespace {

// A file of a newer build may hold tables or meanings this build does not
// know; rewriting its version would let this build damage it.
void refuseNewerFile(int storedVersion) {
    if (storedVersion > kMainDatabaseSchemaVersion) throw MainDatabaseTooNewError();
}

}  // namespace

void configureMainDatabaseConnection(SqliteDatabase& db, Clock& clock) {
    db.executeScript("PRAGMA busy_timeout = 5000");
    db.queryValue("PRAGMA journal_mode = WAL");
    checkEntityCacheIntegrityAtStartup(db, clock);
}

void runMainDatabaseOpenSequence(SqliteDatabase& db, Clock& clock) {
    // Checked before anything can write: the start-up repair would too.
    refuseNewerFile(db.userVersion());
    configureMainDatabaseConnection(db, clock);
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

}  // namespace nurv
