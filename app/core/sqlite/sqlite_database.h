#pragma once
// One SQLite connection per database file and thread, shared by every holder
// of that file. All calls are synchronous on the owning thread; a transaction
// is a synchronous block that commits when it returns and rolls back when it
// throws: nothing inside suspends, so a caller reads what it needs first and
// then checks and writes inside one transaction. A connection has WAL
// journalling and a 5000 ms busy timeout by default, and `nurv_lower(x)`,
// Unicode case folding for SQL (SQLite's `lower()` folds ASCII only).

#include "core/base/json.h"
#include "core/sqlite/sqlite_error.h"
#include "core/sqlite/sqlite_statement.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

struct sqlite3;

namespace nurv {

// How an outermost transaction takes its locks. `immediate` takes the write
// lock at BEGIN; `exclusive` also keeps readers of other connections out
// where the journal mode allows it (in WAL mode the two behave alike);
// `deferred` takes no lock until the first statement, so a transaction that
// only reads never holds the write lock.
enum class TransactionMode { immediate, exclusive, deferred };

struct SqliteOpenOptions {
    std::chrono::milliseconds busyTimeout{5000};
    bool walJournal = true;
    bool readOnly = false;
    bool createIfMissing = true;
    // Runs "PRAGMA synchronous=FULL" right after the journal mode.
    bool synchronousFull = false;
    // A connection of this open's own, never shared with other opens of the
    // path (for readers that watch "PRAGMA data_version", which only moves
    // for commits of other connections).
    bool ownConnection = false;
};

class SqliteDatabase {
public:
    // The shared connection for `path` on this thread: opens the file the
    // first time and hands every later caller the same connection while any
    // holder keeps it. ":memory:" and `ownConnection` always open a private
    // connection.
    static std::shared_ptr<SqliteDatabase> open(const std::filesystem::path& path,
                                                const SqliteOpenOptions& options = {});
    // As open(), and runs `prepare` on a connection that this call opened
    // (never on one that was shared). When `prepare` throws, the connection
    // is closed and the error reaches the caller.
    static std::shared_ptr<SqliteDatabase> open(const std::filesystem::path& path, const SqliteOpenOptions& options,
                                                const std::function<void(SqliteDatabase&)>& prepare);

    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Closes the connection for every holder; later calls fail, and the next
    // open() of the path makes a new connection.
    void close();
    bool isOpen() const { return db_ != nullptr; }

    // Runs one or more statements without values (schema scripts).
    void executeScript(const std::string& sql);
    // Runs one statement; returns the number of rows it changed.
    int execute(std::string_view sql, const SqlParams& params = {});
    int executeNamed(std::string_view sql, const Json& named);
    // Runs a query; every row as an object of column name to value.
    std::vector<Json> query(std::string_view sql, const SqlParams& params = {});
    std::vector<Json> queryNamed(std::string_view sql, const Json& named);
    // The first row, or nothing.
    std::optional<Json> queryOne(std::string_view sql, const SqlParams& params = {});
    // The first column of the first row, or null.
    Json queryValue(std::string_view sql, const SqlParams& params = {});

    // Steps through the rows one at a time, for large reads. The callback
    // may run other statements on this connection.
    template <typename RowFn>
    void forEachRow(const std::string& sql, const SqlParams& params, RowFn onRow) {
        SqliteStatement statement(db_, sql);
        statement.bind(params);
        while (statement.step()) onRow(statement.row());
    }
    // As forEachRow, handing the callback the statement itself, whose
    // columns it reads by index: no object is built per row.
    template <typename RowFn>
    void forEachStatementRow(const std::string& sql, const SqlParams& params, RowFn onRow) {
        SqliteStatement statement(db_, sql);
        statement.bind(params);
        while (statement.step()) onRow(static_cast<const SqliteStatement&>(statement));
    }

    std::int64_t lastInsertRowId() const;
    int changes() const;
    bool inTransaction() const { return transactionDepth_ > 0; }

    // BEGIN IMMEDIATE (or EXCLUSIVE) … COMMIT, or ROLLBACK and rethrow.
    // Nested calls use savepoints whatever their mode, so an inner failure
    // that the outer block catches undoes only the inner work. Nothing
    // inside may suspend.
    template <typename Fn>
    auto transaction(Fn&& body, TransactionMode mode = TransactionMode::immediate) -> std::invoke_result_t<Fn&> {
        beginTransaction(mode);
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<Fn&>>) {
                body();
                commitTransaction();
            } else {
                auto result = body();
                commitTransaction();
                return result;
            }
        } catch (...) {
            rollbackTransaction();
            throw;
        }
    }

    // Runs the schema pass `ensure` (tables, columns, indexes made when
    // missing) unless the pass of this name already ran on this connection
    // and no connection has changed the file's schema since (the schema
    // cookie). A pass run inside a transaction is not remembered: a rollback
    // may undo it. A new connection, to a fresh file or not, runs every pass.
    void ensureSchemaOnce(std::string_view name, const std::function<void(SqliteDatabase&)>& ensure);

    // Column names of a table, in order (empty when there is no such table).
    std::vector<std::string> tableColumns(const std::string& table);
    bool tableExists(const std::string& table);
    int userVersion();
    void setUserVersion(int version);

    sqlite3* handle() const { return db_; }

    // Called on this connection's thread after each of its commits with the
    // pages the write-ahead log then holds. While a hook is set, SQLite's own
    // auto-checkpoint of this connection is off (it would copy the log back
    // inside the commit); an empty hook turns it on again.
    void setWalCommitHook(std::function<void(int walPages)> hook);

    // One consistent copy of the whole database into a new file at
    // `target`, through SQLite's online backup (writers of this connection
    // wait; other connections' commits restart the copy). Throws SqliteError.
    void backupTo(const std::filesystem::path& target);

private:
    SqliteDatabase(std::filesystem::path path, const SqliteOpenOptions& options);

    struct StatementReset {
        SqliteStatement& statement;
        ~StatementReset() { statement.reset(); }
    };
    static constexpr std::size_t kStatementCacheLimit = 256;

    SqliteStatement& prepared(std::string_view sql);
    void beginTransaction(TransactionMode mode);
    void commitTransaction();
    void rollbackTransaction();
    void registerFunctions();

    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
    // Looked up by the caller's text as it is given (a literal needs no
    // string made for the look-up).
    struct SqlTextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view sql) const { return std::hash<std::string_view>{}(sql); }
    };
    std::unordered_map<std::string, std::unique_ptr<SqliteStatement>, SqlTextHash, std::equal_to<>> statements_;
    // The statement looked up last, compared by text before the map is
    // asked: a loop runs one statement many times.
    SqliteStatement* lastStatement_ = nullptr;
    // Schema pass name -> the schema cookie the pass left behind.
    std::unordered_map<std::string, std::int64_t> ensuredSchemas_;
    int transactionDepth_ = 0;
    std::function<void(int)> walCommitHook_;
};

}  // namespace nurv
