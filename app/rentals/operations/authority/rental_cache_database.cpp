/*
 * Opens the rental cache files and upgrades their schema as part of the open, through a factory
 * whose hooks can replace the default SQLite open and close. The tariff file and the snapshot
 * files share the same options and upgrade steps and differ only in their SQL. The binding rules
 * and providers here are small adapters that answer questions about a runtime binding.
 */
#include "rentals/operations/authority/rental_cache_database.h"

#include "commands/host/runtime/runtime_binding_access.h"

#include "core/base/errors.h"

namespace nurv {

namespace {

// The CHECK allows a single session row, and it is inserted with the table, so the row exists from
// creation with generation 0 and an empty authority.
constexpr const char* kTariffSchemaV1 =
    "CREATE TABLE tariff_session (id INTEGER PRIMARY KEY CHECK(id=1), generation INTEGER NOT NULL, authority TEXT "
    "NOT NULL);"
    "INSERT INTO tariff_session VALUES(1,0,'');"
    "CREATE TABLE tariff_fact (authority TEXT NOT NULL, tariff TEXT NOT NULL, version INTEGER NOT NULL, requested "
    "INTEGER NOT NULL, blocked INTEGER NOT NULL, payload TEXT, PRIMARY KEY(authority,tariff,version));";
// One row per authority; observed and payload may be NULL, so requested and blocked can be
// recorded without a schedule.
constexpr const char* kTariffSchemaV2 =
    "CREATE TABLE tariff_schedule (authority TEXT PRIMARY KEY, requested INTEGER NOT NULL, blocked INTEGER NOT "
    "NULL, observed INTEGER, payload TEXT);";

constexpr const char* kSnapshotSchemaV1 =
    "CREATE TABLE inventory_session (id INTEGER PRIMARY KEY CHECK(id=1), generation INTEGER NOT NULL, requested "
    "INTEGER NOT NULL, applied INTEGER NOT NULL, authority TEXT NOT NULL);"
    "INSERT INTO inventory_session VALUES (1,0,0,0,'');"
    "CREATE TABLE inventory_snapshot (authority TEXT PRIMARY KEY, payload TEXT NOT NULL, digest TEXT NOT NULL);";
// The row carries nothing but its key, so its presence is the whole information.
constexpr const char* kSnapshotSchemaV2 = "CREATE TABLE inventory_read_block (authority TEXT PRIMARY KEY);";

SqliteOpenOptions cacheOpenOptions() {
    SqliteOpenOptions options;
    options.walJournal = true;
    options.synchronousFull = true;
    // SQLite's data_version moves only for commits made through other connections, so
    // readCacheDataVersion depends on this separation.
    options.ownConnection = true;
    return options;
}

// Brings the file to version 2 in one transaction; a newer file is left as
// it is and read by what it holds.
void upgradeCacheFile(SqliteDatabase& db, const char* versionOne, const char* versionTwo) {
    // Tables and version number commit together. The CREATE statements have no IF NOT EXISTS, so a
    // half-applied upgrade would make the next open fail on a table that is already there.
    db.transaction([&] {
        const int stored = db.userVersion();
        if (stored >= kRentalCacheSchemaVersion) return;
        // SQLite reports user_version 0 for a file that was never stamped, so 0 runs both scripts,
        // 1 skips this one, and 2 or more has already returned.
        if (stored < 1) db.executeScript(versionOne);
        db.executeScript(versionTwo);
        db.setUserVersion(kRentalCacheSchemaVersion);
    });
}

}  // namespace

std::shared_ptr<SqliteDatabase> RentalCacheDatabaseFactory::openFile(
    const std::filesystem::path& path, const SqliteOpenOptions& options,
    const std::function<void(SqliteDatabase&)>& prepare) const {
    // A replacement hook receives prepare and has to run it itself, since the schema upgrade
    // happens nowhere else.
    if (open) return open(path, options, prepare);
    return SqliteDatabase::open(path, options, prepare);
}

void RentalCacheDatabaseFactory::closeFile(SqliteDatabase& database) const {
    if (close) {
        close(database);
    } else {
        database.close();
    }
}

bool RentalCacheBindingRules::intakeIsValid(const ClientPilotRuntimeBinding& binding) const {
    // The emptiness test must come first, because calling an empty std::function throws
    // std::bad_function_call.
    return intakeState && intakeState(binding) == OfflineGrantIntakeState::valid;
}

bool RentalCacheBindingRules::cashAdjudicationAllowed(const ClientPilotRuntimeBinding& binding) const {
    return allowsCashAdjudication && allowsCashAdjudication(binding);
}

RentalCacheBindingRules pipelineHostBindingRules() {
    return RentalCacheBindingRules{runtimeBindingIntakeState, runtimeBindingAllowsCashAdjudication};
}

namespace {

QCoro::Task<std::optional<ClientPilotRuntimeBinding>> answerBinding(ClientPilotRuntimeBinding binding) {
    co_return binding;
}

}  // namespace

RentalBindingProvider fixedRentalBindingProvider(ClientPilotRuntimeBinding binding) {
    // The closure keeps its own copy and hands another to the coroutine by value, so a pending
    // task does not depend on the provider staying alive.
    return [binding] { return answerBinding(binding); };
}

void requireDedicatedCachePath(const std::filesystem::path& path, const std::string& expectedFileName,
                               const std::string& message) {
    // The comparison is on the path text alone, so a relative path with the right file name is
    // still refused.
    if (!path.is_absolute() || path.filename() != expectedFileName) throw ArgumentError(message);
}

std::shared_ptr<SqliteDatabase> openTariffCacheFile(const RentalCacheDatabaseFactory& factory,
                                                    const std::filesystem::path& path) {
    return factory.openFile(path, cacheOpenOptions(),
                            [](SqliteDatabase& db) { upgradeCacheFile(db, kTariffSchemaV1, kTariffSchemaV2); });
}

std::shared_ptr<SqliteDatabase> openSnapshotCacheFile(const RentalCacheDatabaseFactory& factory,
                                                      const std::filesystem::path& path) {
    return factory.openFile(path, cacheOpenOptions(),
                            [](SqliteDatabase& db) { upgradeCacheFile(db, kSnapshotSchemaV1, kSnapshotSchemaV2); });
}

std::int64_t readCacheDataVersion(SqliteDatabase& database) {
    const Json value = database.queryValue("PRAGMA data_version");
    // Compare values only when they come from the same connection; a non-integer answer reads as
    // 0.
    return value.is_number_integer() ? value.get<std::int64_t>() : 0;
}

}  // namespace nurv
