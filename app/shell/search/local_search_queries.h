#pragma once
// The five local searches of the global search: each looks first in its
// legacy cache table, then in the entity cache, and returns at most four
// hits. A broken table ends its phase quietly: fewer hits, never an error.

#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"
#include "shell/search/local_search_hit.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nurv {

inline constexpr std::size_t kLocalSearchHitLimit = 4;
inline constexpr int kLocalSearchScanLimit = 2000;
inline constexpr int kLocalSearchBikeScanLimit = 1000;

// The typed text as a LIKE pattern part: "\", "%" and "_" escaped with "\".
std::string escapeLikePattern(const std::string& text);

// The payload as an object; anything else (broken JSON included) is empty.
Json decodeSearchPayload(const Json& payloadText);

// "доступен", "занят", "в ремонте", or the status trimmed.
std::string inventoryStatusLabel(const std::string& status);
// "в работе", "готов", "закрыт", else the program's word for the stage
// (`repairQueueStatusLabel`: "new" is "в работе"), else the status trimmed
// and lower-cased.
std::string repairStatusLabel(const std::string& status);
// An inventory hit's title: the name, else "Инвентарный № " and the
// inventory number, else "Без названия" (as the inventory list names them).
std::string inventoryHitTitle(const Json& object);
// A whole number without decimals, any other with two, then " ₽"; empty
// when the value holds no number.
std::string searchPriceText(const Json& value);
// The same without the currency; the value's own text when not a number.
std::string searchQuantityText(const Json& value);

// Whether one table may have changed since rows were last read from it
// through a connection: the connection marks its own writes to the table
// (temporary triggers of this connection, so writes to other tables keep
// the rows; a rolled-back write counts too), and any commit of another
// connection or change of the schema counts as a change. `table` is one of
// our own table names. With a kind column (one of our own column names) the
// watch follows the rows of one kind only: a write to rows of other kinds
// keeps its rows (a write that moves a row between kinds marks both).
class TableChangeWatch {
public:
    explicit TableChangeWatch(std::string table, std::string kindColumn = {}, std::string kind = {})
        : table_(std::move(table)), kindColumn_(std::move(kindColumn)), kind_(std::move(kind)) {}

    // Follows another kind from now on; its rows count as changed.
    void watchKind(const std::string& kind);

    // True for the first read, another connection, or a possible change
    // since the last `reading`.
    bool changed(const std::shared_ptr<SqliteDatabase>& db);
    // Called right before the rows are read: makes the counting triggers (a
    // dropped table drops its triggers and changes the schema, so the next
    // read makes them again) and records the state of now.
    void reading(SqliteDatabase& db);
    // Whether every change since the last `reading` or `caughtUp` is a write
    // of this connection (no other connection's commit, no change of the
    // schema), which its own triggers can have noted row by row.
    bool onlyOwnWrites(SqliteDatabase& db) const;
    // Records the state of now once the rows were brought up to it.
    void caughtUp(SqliteDatabase& db) { stamp_ = readStamp(db); }

private:
    // The mark of the table's last write on this connection (or, without
    // the triggers, the count of all its writes), the other connections'
    // commits, the schema.
    struct ChangeStamp {
        std::int64_t tableWrites = 0;
        std::int64_t dataVersion = 0;
        std::int64_t schemaVersion = 0;

        bool operator==(const ChangeStamp&) const = default;
    };
    std::optional<ChangeStamp> readStamp(SqliteDatabase& db) const;
    std::string countingTriggersScript() const;

    std::string table_;
    std::string kindColumn_;
    std::string kind_;
    std::weak_ptr<SqliteDatabase> connection_;
    std::optional<ChangeStamp> stamp_;
    bool counting_ = false;  // the connection's triggers count the table's writes
};

// The legacy clients table as the search reads it: every row's lower-case
// full name, phone and phone digits prepared once, in the search's order
// (last name, first name, id). A keystroke then scans prepared texts instead
// of case folding 50 000 names in SQL. The rows are read again only after
// the clients may have changed; after writes of this connection alone only
// the rows they touched are (their row ids noted by its own triggers).
class ClientSearchRows {
public:
    // Reads the rows again when the connection is another one or the
    // clients may have changed since the last read; after a few writes of
    // this connection, outside a transaction since the last refresh, it
    // reads the rows they touched and puts them in their places. A missing
    // or broken table reads as no rows.
    void refresh(const std::shared_ptr<SqliteDatabase>& db);
    // The row ids of the first `limit` rows whose full name holds the lower-case
    // query ("е" and "ё" alike), whose phone holds the query (ASCII letters
    // in any case), or whose normalised phone without "+" holds the query's
    // digits (a typed phone's leading 8 also read as 7).
    std::vector<std::int64_t> matching(const std::string& query, std::size_t limit) const;

    std::size_t size() const { return rows_.size(); }
    // How many times all the rows were read; a keystroke over unchanged
    // data reads nothing.
    std::size_t reads() const { return reads_; }
    // How many times only the rows of this connection's writes were read.
    std::size_t updates() const { return updates_; }

private:
    struct Row {
        std::int64_t rowid = 0;
        std::int64_t id = 0;    // the order's last key (plain rows only)
        std::size_t last = 0;   // offsets into texts_: last and first name
        std::size_t first = 0;  // (plain rows only), name, phone, digits, end
        std::size_t name = 0;
        std::size_t phone = 0;
        std::size_t digits = 0;
        std::size_t end = 0;
    };

    void read(SqliteDatabase& db);
    bool readPlainTable(SqliteDatabase& db);
    void readSortedBySqlite(SqliteDatabase& db);
    // The row as the schema makes it, added at the end; false, with nothing
    // added, for a value of another type.
    bool addPlainRow(const SqliteStatement& row);
    void addRow(std::int64_t rowid, std::string_view last, std::string_view first, std::int64_t id,
                std::string_view name, std::string_view phone, std::string_view digits);
    // The rows of the noted row ids read again and put in their places;
    // false (the rows then read whole) when that cannot be done.
    bool updateNotedRows(SqliteDatabase& db);
    bool inOrder(const Row& a, const Row& b) const;

    std::string_view textOf(std::size_t from, std::size_t to) const {
        return std::string_view(texts_).substr(from, to - from);
    }

    TableChangeWatch watch_{"clients"};
    std::vector<Row> rows_;
    std::string texts_;
    // The texts' length after the last whole read: the texts of replaced
    // rows stay behind until the next one.
    std::size_t readTexts_ = 0;
    // The rows may be updated row by row: they were read from the plain
    // table outside a transaction (a rollback could undo what they show).
    bool updatable_ = false;
    // The highest mark of the noted rows when the rows were last brought up
    // to date.
    std::int64_t noted_ = 0;
    std::size_t reads_ = 0;
    std::size_t updates_ = 0;
};

// One kind's newest entity cache rows as its search scans them, prepared
// once: the hit's id, the payload (decoded again only for the few rows that
// make hits), the lower-case text forms ("ё" folded) of the kind's search
// fields the payload holds and the digits of its phone. Read again only
// after the entity cache may have changed; after writes of this connection
// alone only the rows they touched are (their row ids noted by its own
// triggers).
class EntitySearchRows {
public:
    struct Row {
        std::string id;  // the hit's id
        Json payloadText;
        std::vector<std::string> texts;
        std::string phoneDigits;  // the canonical digits of the kind's phone; empty without one
    };
    // The row of one entity id and payload text, as SQLite gives them.
    using PrepareRow = std::function<Row(const Json& entityId, const Json& payloadText)>;

    // The newest `scanLimit` rows of the type that are not deleted, newest
    // first (rows of the same times by the later row id). After a few writes
    // of this connection, outside a transaction since the last refresh, only
    // the rows they touched are read and put in their places. A missing or
    // broken cache reads as no rows.
    void refresh(const std::shared_ptr<SqliteDatabase>& db, const std::string& entityType, int scanLimit,
                 const PrepareRow& prepare);

    const std::vector<Row>& rows() const { return rows_; }
    // How many times all the rows were read.
    std::size_t reads() const { return reads_; }
    // How many times only the rows of this connection's writes were read.
    std::size_t updates() const { return updates_; }

private:
    // Where a row stands in the cache: its row id, entity id and the order's
    // times, one of each row, in the rows' order.
    struct Place {
        std::int64_t rowid = 0;
        std::string entityId;
        std::optional<std::string> changedAt;
        std::string cachedAt;
    };

    void read(SqliteDatabase& db, const std::string& entityType, int scanLimit, const PrepareRow& prepare);
    // The rows of the noted row ids read again and put in their places, the
    // rows after the last one read when some left; false (the rows then
    // read whole) when that cannot be done.
    bool updateNotedRows(SqliteDatabase& db, const std::string& entityType, int scanLimit, const PrepareRow& prepare);
    // Adds the statement's row (row id, entity id, payload, changed and
    // cached times) at the end; false, with nothing added, when its times
    // or id are not the schema's texts.
    bool addRow(const SqliteStatement& row, const PrepareRow& prepare);

    TableChangeWatch watch_{"next_entity_cache", "entity_type"};
    std::vector<Row> rows_;
    std::vector<Place> places_;
    // The limit of the last read; the rows may be updated row by row: they
    // were read outside a transaction, every time a text.
    int readLimit_ = 0;
    bool updatable_ = false;
    // The highest mark of the noted rows when the rows were last brought up
    // to date.
    std::int64_t noted_ = 0;
    std::size_t reads_ = 0;
    std::size_t updates_ = 0;
};

// Everything the five searches prepare, one set per search service.
struct LocalSearchRows {
    ClientSearchRows clients;
    EntitySearchRows clientEntities;
    EntitySearchRows inventoryEntities;
    EntitySearchRows partEntities;
    EntitySearchRows serviceEntities;
    EntitySearchRows repairEntities;
};

// The query is the cleaned query of the search (at least 2 characters).
using LocalSearch = std::vector<LocalSearchHit> (*)(const std::shared_ptr<SqliteDatabase>& db, LocalSearchRows& rows,
                                                    const std::string& query);
std::vector<LocalSearchHit> searchClientsLocally(const std::shared_ptr<SqliteDatabase>& db, LocalSearchRows& rows,
                                                 const std::string& query);
std::vector<LocalSearchHit> searchInventoryLocally(const std::shared_ptr<SqliteDatabase>& db, LocalSearchRows& rows,
                                                   const std::string& query);
std::vector<LocalSearchHit> searchPartsLocally(const std::shared_ptr<SqliteDatabase>& db, LocalSearchRows& rows,
                                               const std::string& query);
std::vector<LocalSearchHit> searchServicesLocally(const std::shared_ptr<SqliteDatabase>& db, LocalSearchRows& rows,
                                                  const std::string& query);
std::vector<LocalSearchHit> searchRepairsLocally(const std::shared_ptr<SqliteDatabase>& db, LocalSearchRows& rows,
                                                 const std::string& query);

}  // namespace nurv
