#pragma once
// What happens inside the open of the main database, before any other
// component receives the connection: connection settings, the start-up check
// of the entity cache, the version change and the schema pass.

#include "core/base/clock.h"
#include "core/base/errors.h"

namespace nurv {

class SqliteDatabase;

inline constexpr int kMainDatabaseSchemaVersion = 19;

// Shown when the file was written by a newer build; the file stays untouched.
inline constexpr const char* kMainDatabaseTooNewText =
    "База данных создана более новой версией НУРВ. Обновите приложение.";

// The refusal of a file of a newer build: nothing of this build can work
// with it, so the start-up shows it instead of falling back.
class MainDatabaseTooNewError : public StateError {
public:
    MainDatabaseTooNewError() : StateError(kMainDatabaseTooNewText) {}
};

// Busy timeout and write-ahead journal, then the entity cache check. Runs
// only after the version check: a connection is opened without switching
// the journal, so that a refused file is never written.
void configureMainDatabaseConnection(SqliteDatabase& db, Clock& clock);

// Runs the whole open sequence on a freshly opened connection. Throws on any
// failure; the caller then closes the connection. A failed version change is
// rolled back, so the stored version stays as it was.
void runMainDatabaseOpenSequence(SqliteDatabase& db, Clock& clock = Clock::system());

}  // namespace nurv
