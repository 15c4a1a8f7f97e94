#include "core/sqlite/sqlite_database.h"

#include "core/sqlite/sqlite_failure.h"

#include "core/base/text.h"
#include "core/sqlite/allocator_tuning.h"

#include <sqlite3.h>

#include <map>

#ifndef SQLITE_DEFAULT_WAL_AUTOCHECKPOINT
#define SQLITE_DEFAULT_WAL_AUTOCHECKPOINT 1000
#endif

namespace nurv {

namespace {

// Connections of this thread by canonical path; weak so that the last holder
// closes the file.
thread_local std::map<std::string, std::weak_ptr<SqliteDatabase>> tConnections;

std::string canonicalKey(const std::filesystem::path& path) {
    std::error_code error;
    auto canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
    return (error ? path : canonical).string();
}

// nurv_lower(text): full Unicode lower case, since SQLite's lower() folds
// ASCII only and Cyrillic must fold too.
void unicodeLower(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int size = sqlite3_value_bytes(argv[0]);
    const std::string lowered = toLowerText(std::string_view(text, static_cast<std::size_t>(size)));
    sqlite3_result_text64(context, lowered.data(), lowered.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

}  // namespace

std::shared_ptr<SqliteDatabase> SqliteDatabase::open(const std::filesystem::path& path,
                                                     const SqliteOpenOptions& options) {
    return open(path, options, nullptr);
}

std::shared_ptr<SqliteDatabase> SqliteDatabase::open(const std::filesystem::path& path,
                                                     const SqliteOpenOptions& options,
                                                     const std::function<void(SqliteDatabase&)>& prepare) {
    keepFreedHeapForDatabaseWork();
    const bool inMemory = path == ":memory:";
    const bool shared = !inMemory && !options.ownConnection;
    const std::string key = shared ? canonicalKey(path) : std::string();
    if (shared) {
        if (auto existing = tConnections[key].lock(); existing && existing->isOpen()) return existing;
    }
    std::shared_ptr<SqliteDatabase> opened(new SqliteDatabase(path, options));
    if (prepare) {
        try {
            prepare(*opened);
        } catch (...) {
            opened->close();
            throw;
        }
    }
    if (shared) tConnections[key] = opened;
    return opened;
}

void SqliteDatabase::close() {
    lastStatement_ = nullptr;
    statements_.clear();
    ensuredSchemas_.clear();
    if (db_ != nullptr) sqlite3_close_v2(db_);
    db_ = nullptr;
    transactionDepth_ = 0;
}

SqliteDatabase::SqliteDatabase(std::filesystem::path path, const SqliteOpenOptions& options) : path_(std::move(path)) {
    int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
    flags |= options.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (options.createIfMissing && !options.readOnly) flags |= SQLITE_OPEN_CREATE;
    const int rc = sqlite3_open_v2(path_.string().c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        const int extended = db_ != nullptr ? sqlite3_extended_errcode(db_) : rc;
        SqliteError failure = sqliteFailure(db_, extended, message + " (open " + path_.string() + ")");
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw failure;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, static_cast<int>(options.busyTimeout.count()));
    try {
        registerFunctions();
        if (options.walJournal && !options.readOnly && path_ != ":memory:") {
            executeScript("PRAGMA journal_mode=WAL;");
        }
        if (options.synchronousFull) executeScript("PRAGMA synchronous=FULL;");
    } catch (...) {
        lastStatement_ = nullptr;
        statements_.clear();
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

SqliteDatabase::~SqliteDatabase() { close(); }

void SqliteDatabase::registerFunctions() {
    const int rc = sqlite3_create_function_v2(db_, "nurv_lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                              unicodeLower, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw sqliteFailure(db_, sqlite3_extended_errcode(db_), sqlite3_errmsg(db_));
}

SqliteStatement& SqliteDatabase::prepared(std::string_view sql) {
    if (db_ == nullptr) throw SqliteError(SQLITE_MISUSE, "Database connection is closed: " + path_.string());
    if (lastStatement_ != nullptr && lastStatement_->sql() == sql) return *lastStatement_;
    if (auto it = statements_.find(sql); it != statements_.end()) {
        lastStatement_ = it->second.get();
        return *lastStatement_;
    }
    // The text is copied before the cache may be emptied (the caller's text
    // could be a kept statement's own).
    std::string text(sql);
    if (statements_.size() >= kStatementCacheLimit) {
        lastStatement_ = nullptr;
        statements_.clear();
    }
    auto statement = std::make_unique<SqliteStatement>(db_, text);
    lastStatement_ = statements_.emplace(std::move(text), std::move(statement)).first->second.get();
    return *lastStatement_;
}

void SqliteDatabase::executeScript(const std::string& sql) {
    if (db_ == nullptr) throw SqliteError(SQLITE_MISUSE, "Database connection is closed: " + path_.string());
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::string message = error != nullptr ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        throw sqliteFailure(db_, sqlite3_extended_errcode(db_), std::move(message));
    }
}

int SqliteDatabase::execute(std::string_view sql, const SqlParams& params) {
    SqliteStatement& statement = prepared(sql);
    statement.bind(params);
    StatementReset guard{statement};
    while (statement.step()) {
    }
    return sqlite3_changes(db_);
}

int SqliteDatabase::executeNamed(std::string_view sql, const Json& named) {
    SqliteStatement& statement = prepared(sql);
    statement.bindNamed(named);
    StatementReset guard{statement};
    while (statement.step()) {
    }
    return sqlite3_changes(db_);
}

std::vector<Json> SqliteDatabase::query(std::string_view sql, const SqlParams& params) {
    SqliteStatement& statement = prepared(sql);
    statement.bind(params);
    StatementReset guard{statement};
    std::vector<Json> rows;
    while (statement.step()) rows.push_back(statement.row());
    return rows;
}

std::vector<Json> SqliteDatabase::queryNamed(std::string_view sql, const Json& named) {
    SqliteStatement& statement = prepared(sql);
    statement.bindNamed(named);
    StatementReset guard{statement};
    std::vector<Json> rows;
    while (statement.step()) rows.push_back(statement.row());
    return rows;
}

std::optional<Json> SqliteDatabase::queryOne(std::string_view sql, const SqlParams& params) {
    SqliteStatement& statement = prepared(sql);
    statement.bind(params);
    StatementReset guard{statement};
    if (!statement.step()) return std::nullopt;
    return statement.row();
}

Json SqliteDatabase::queryValue(std::string_view sql, const SqlParams& params) {
    std::optional<Json> row = queryOne(sql, params);
    if (!row || row->empty()) return nullptr;
    return row->begin().value();
}

std::int64_t SqliteDatabase::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

int SqliteDatabase::changes() const { return sqlite3_changes(db_); }

void SqliteDatabase::setWalCommitHook(std::function<void(int walPages)> hook) {
    if (db_ == nullptr) throw SqliteError(SQLITE_MISUSE, "Database connection is closed: " + path_.string());
    walCommitHook_ = std::move(hook);
    if (!walCommitHook_) {
        sqlite3_wal_autocheckpoint(db_, SQLITE_DEFAULT_WAL_AUTOCHECKPOINT);
        return;
    }
    sqlite3_wal_hook(
        db_,
        [](void* self, sqlite3*, const char*, int pages) {
            // Nothing may leave through SQLite's C frames: a request that
            // failed is made again after the next commit.
            try {
                static_cast<SqliteDatabase*>(self)->walCommitHook_(pages);
            } catch (...) {
            }
            return SQLITE_OK;
        },
        this);
}

void SqliteDatabase::beginTransaction(TransactionMode mode) {
    if (transactionDepth_ == 0) {
        executeScript(mode == TransactionMode::exclusive  ? "BEGIN EXCLUSIVE"
                      : mode == TransactionMode::deferred ? "BEGIN DEFERRED"
                                                          : "BEGIN IMMEDIATE");
    } else {
        executeScript("SAVEPOINT nurv_sp" + std::to_string(transactionDepth_));
    }
    ++transactionDepth_;
}

void SqliteDatabase::commitTransaction() {
    --transactionDepth_;
    try {
        if (transactionDepth_ == 0) {
            executeScript("COMMIT");
        } else {
            executeScript("RELEASE nurv_sp" + std::to_string(transactionDepth_));
        }
    } catch (...) {
        // The caller's catch rolls back; count this level as still open.
        ++transactionDepth_;
        throw;
    }
}

void SqliteDatabase::rollbackTransaction() {
    --transactionDepth_;
    // A rollback must not throw over the error that caused it. SQLite may
    // already have rolled the whole transaction back itself (for example on
    // SQLITE_FULL), in which case there is nothing left to undo.
    if (transactionDepth_ == 0) {
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    } else {
        const std::string name = "nurv_sp" + std::to_string(transactionDepth_);
        if (!sqlite3_get_autocommit(db_)) {
            sqlite3_exec(db_, ("ROLLBACK TO " + name + "; RELEASE " + name).c_str(), nullptr, nullptr, nullptr);
        }
    }
}

void SqliteDatabase::ensureSchemaOnce(std::string_view name, const std::function<void(SqliteDatabase&)>& ensure) {
    const auto schemaCookie = [this] { return queryValue("PRAGMA schema_version").get<std::int64_t>(); };
    const std::string key(name);
    if (auto it = ensuredSchemas_.find(key); it != ensuredSchemas_.end() && it->second == schemaCookie()) return;
    ensuredSchemas_.erase(key);
    ensure(*this);
    if (!inTransaction()) ensuredSchemas_[key] = schemaCookie();
}

std::vector<std::string> SqliteDatabase::tableColumns(const std::string& table) {
    std::vector<std::string> columns;
    for (const Json& row : query("SELECT name FROM pragma_table_info(?1)", {table})) {
        columns.push_back(row["name"].get<std::string>());
    }
    return columns;
}

bool SqliteDatabase::tableExists(const std::string& table) {
    return queryOne("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", {table}).has_value();
}

int SqliteDatabase::userVersion() {
    const Json value = queryValue("PRAGMA user_version");
    return value.is_number_integer() ? value.get<int>() : 0;
}

void SqliteDatabase::setUserVersion(int version) {
    // PRAGMA takes no bound values; the version is an integer we format.
    executeScript("PRAGMA user_version = " + std::to_string(version));
}

}  // namespace nurv
