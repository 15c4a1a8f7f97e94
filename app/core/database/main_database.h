#pragma once
// The holder of the main database karisto_next.db: opens it lazily, once, and
// hands the same connection to everybody who asks. Holders of the same file
// share one connection (the SQLite layer's one-connection-per-file rule), so
// the schema steps run only when the connection is really opened.

#include "core/base/instant.h"
#include "core/files/app_data_directory.h"
#include "core/sqlite/sqlite_database.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

class MainDatabase {
public:
    // Runs on a newly opened connection: configure, create or upgrade the
    // schema, check integrity. Throws to fail the open.
    using Preparer = std::function<void(SqliteDatabase&)>;

    // The holder of the application: new connections run the main
    // database's open sequence (configure, create or upgrade, prepare). The
    // entity cache check of a file at this build's version is left to the
    // start-up's background check (checkEntityCacheInBackground), which
    // the workspace waits for.
    explicit MainDatabase(AppDataLocation location);
    MainDatabase(AppDataLocation location, Preparer prepare);

    // openMainDatabase: the cached connection while it is open, else a new
    // open. A failed open caches nothing and the error reaches the caller.
    std::shared_ptr<SqliteDatabase> open();

    // Full path of karisto_next.db, known after the first open.
    const std::optional<std::filesystem::path>& filePath() const { return filePath_; }
    const AppDataLocation& location() const { return location_; }
    // Where the file is, known without opening it.
    std::filesystem::path expectedFilePath() const;

    // The copy taken before an update: a new folder "update_" + the
    // sanitised version + "_" + the UTC time (":" and "." as "-") in
    // "backups" beside the file, holding one consistent copy of the
    // database (SQLite's online backup, taken while a flush may write) and
    // the debug log. Nothing when there is no database file yet; errors of
    // the folder or the copies reach the caller.
    std::optional<std::filesystem::path> backupDatabaseForUpdate(const std::string& targetVersion, const Instant& now);

private:
    std::shared_ptr<SqliteDatabase> createMainDatabaseConnection();

    AppDataLocation location_;
    Preparer prepare_;
    std::shared_ptr<SqliteDatabase> handle_;
    std::optional<std::filesystem::path> filePath_;
};

// Opens and drops an in-memory database: fails when SQLite cannot be used.
void probeSqliteLibrary();

// The settings table app_meta of the whole application.
std::optional<std::string> readAppMetaValue(MainDatabase& database, const std::string& key);
void writeAppMetaValue(MainDatabase& database, const std::string& key, const std::string& value);

}  // namespace nurv
