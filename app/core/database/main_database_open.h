#pragma once
// What happens inside the open of the main database, before any other
// component receives the connection: connection settings, the start-up check
// of the entity cache, the version change and the schema pass.

#include "core/base/clock.h"
#include "core/base/errors.h"

#include <filesystem>

namespace nurv {

class SqliteDatabase;

inline constexpr int kMainDatabaseSchemaVersion = 19;

// How much of the main database file a connection maps into memory for its
// reads; the pages beyond go through the connection's page cache. Every
// mapped page a read touches stays in the process's resident set, so a
// mapping of a whole season's file (some 240 MB) held the file in memory for
// no gain: a season's workspace load and the section lists read as fast
// through the page cache. The price of any mapping: a disk read error under
// a mapped page ends the process instead of failing the statement, and
// nothing may shrink the file under an open connection (nothing vacuums it;
// the recovery copies and re-indexes, the backup writes a new file).
inline constexpr long long kMainDatabaseMapSize = 16LL * 1024 * 1024;

// The page cache of the start-up check's own connection, in KiB. The check
// reads the file through it, never through a mapping: every mapped page it
// touched would stay in the process's resident set while the login window
// waits (a season's file, some 250 MB). SQLite's default size: a larger
// cache does not make the check faster.
inline constexpr int kEntityCacheCheckCacheKib = 2 * 1024;

// Shown when the file was written by a newer build; the file stays untouched.
inline constexpr const char* kMainDatabaseTooNewText =
    "База данных создана более новой версией НУРВ. Обновите приложение.";

// The refusal of a file of a newer build: nothing of this build can work
// with it, so the start-up shows it instead of falling back.
class MainDatabaseTooNewError : public StateError {
public:
    MainDatabaseTooNewError() : StateError(kMainDatabaseTooNewText) {}
};

// Where the open leaves the entity cache check. The full check of a season's
// cache takes seconds, so the application's start-up runs it off the UI
// thread (startEntityCacheCheck) for a file at this build's version; a new
// file or one whose schema must change is checked by the open, before its
// schema pass. Exactly one of the two checks a given start.
enum class EntityCacheCheck {
    duringOpen,    // always checked by the open
    inBackground,  // checked by the open only when its schema changes
};

// True when an open in the background mode leaves the check to the
// background: the stored version is this build's one.
bool entityCacheCheckedInBackground(SqliteDatabase& db);

// The background half of the check: checks (and where allowed repairs) the
// entity cache of the database file with a connection of its own, closed
// afterwards. Does nothing when the file does not exist or is not at this
// build's version (its open checks it then). Throws the check's refusal.
void checkEntityCacheOfCurrentFile(const std::filesystem::path& file, Clock& clock);

// Busy timeout, write-ahead journal (its checkpoints asked for through
// mainDatabaseCheckpointRequest when one is installed) and the memory-mapped
// reads, then the entity cache check unless `check` leaves it to the
// background. Runs only after the version check: a connection is opened
// without switching the journal, so that a refused file is never written.
void configureMainDatabaseConnection(SqliteDatabase& db, Clock& clock,
                                     EntityCacheCheck check = EntityCacheCheck::duringOpen);

// Runs the whole open sequence on a freshly opened connection. Throws on any
// failure; the caller then closes the connection. A failed version change is
// rolled back, so the stored version stays as it was.
void runMainDatabaseOpenSequence(SqliteDatabase& db, Clock& clock = Clock::system(),
                                 EntityCacheCheck check = EntityCacheCheck::duringOpen);

// Whether another connection (of this or another program) holds the write
// lock of the database file now: asked once with a connection of its own
// that never waits, takes the write lock and gives it back at once, and
// writes nothing. False when there is no file yet, and for every other
// failure, which the real open then reports.
bool mainDatabaseFileLockedElsewhere(const std::filesystem::path& file);

}  // namespace nurv
