#include "core/sqlite/sqlite_database.h"

#include "core/sqlite/sqlite_failure.h"

#include <sqlite3.h>

namespace nurv {

void SqliteDatabase::backupTo(const std::filesystem::path& target) {
    if (db_ == nullptr) throw SqliteError(SQLITE_MISUSE, "Database connection is closed: " + path_.string());
    sqlite3* copy = nullptr;
    const std::string targetText = target.string();
    int rc = sqlite3_open_v2(targetText.c_str(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = copy != nullptr ? sqlite3_errmsg(copy) : sqlite3_errstr(rc);
        SqliteError failure = sqliteFailure(copy, rc, message + " (backup " + targetText + ")");
        sqlite3_close(copy);
        throw failure;
    }
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", db_, "main");
    if (backup == nullptr) {
        SqliteError failure = sqliteFailure(copy, sqlite3_extended_errcode(copy),
                                            sqlite3_errmsg(copy) + (" (backup " + targetText + ")"));
        sqlite3_close(copy);
        throw failure;
    }
    // All pages in one step: the copy is one moment of the database.
    rc = sqlite3_backup_step(backup, -1);
    const int finish = sqlite3_backup_finish(backup);
    if (rc == SQLITE_DONE) rc = finish;
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        SqliteError failure = sqliteFailure(copy, rc, sqlite3_errmsg(copy) + (" (backup " + targetText + ")"));
        sqlite3_close(copy);
        throw failure;
    }
    sqlite3_close(copy);
}

}  // namespace nurv
