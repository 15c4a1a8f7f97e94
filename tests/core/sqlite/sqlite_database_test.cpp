/*
 * Temporary database files are used to check how connections are opened and shared, how values are
 * bound and rows built, and how transactions, kept statements and schema passes behave. Opening
 * one path twice normally yields one shared connection, so tests that need a second party ask for
 * an own connection or open the file through the plain sqlite3 calls. Several tests compare the
 * wrapper's results with those of a freshly prepared statement, which serves as the reference. The
 * last test fills a small mounted disk and expects the same full-disk error from opening, writing
 * and backing up.
 */
#include "core/sqlite/sqlite_database.h"

#include <gtest/gtest.h>

#include "core/errors/person_error_text.h"

#include <functional>
#include <string>
#include <vector>

#include "support/store_faults.h"
#include "support/temp_dir.h"

#include <sqlite3.h>

namespace nurv {
namespace {

class SqliteDatabaseTest : public nurv::testing::TempDirTest {
protected:
    // The CREATE TABLE has no IF NOT EXISTS, so a second call on the same file works only after
    // the table was dropped.
    std::shared_ptr<SqliteDatabase> openFresh() {
        auto db = SqliteDatabase::open(tempPath("main.db"));
        db->executeScript("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT NOT NULL, price REAL, data BLOB)");
        return db;
    }
    // Counts on the connection passed in, so inside a transaction it sees that transaction's own
    // view.
    int count(SqliteDatabase& db) { return db.queryValue("SELECT COUNT(*) FROM items").get<int>(); }
};

TEST_F(SqliteDatabaseTest, OneConnectionPerFileSharedByEveryOpener) {
    auto first = SqliteDatabase::open(tempPath("main.db"));
    // The same file spelled with an extra "." in the path, so sharing cannot depend on the literal
    // path text.
    auto second = SqliteDatabase::open(tempDir() / "." / "main.db");
    EXPECT_EQ(first.get(), second.get());
    auto other = SqliteDatabase::open(tempPath("other.db"));
    EXPECT_NE(first.get(), other.get());

    // Once the last holder lets go, the next open makes a new connection.
    sqlite3* handle = first->handle();
    // Both holders must let go; while one remains, an open would return the old connection.
    first.reset();
    second.reset();
    auto reopened = SqliteDatabase::open(tempPath("main.db"));
    // The old handle is not compared, because a new connection may be allocated at the address
    // just freed.
    EXPECT_NE(reopened->handle(), nullptr);
    (void)handle;
}

TEST_F(SqliteDatabaseTest, OpensInWalModeWithBusyTimeout) {
    auto db = openFresh();
    EXPECT_EQ(db->queryValue("PRAGMA journal_mode").get<std::string>(), "wal");
    // In milliseconds: a locked file is waited for up to five seconds before the call fails as
    // busy.
    EXPECT_EQ(db->queryValue("PRAGMA busy_timeout").get<int>(), 5000);
}

TEST_F(SqliteDatabaseTest, BindsValuesOfEveryKindAndReadsRowsBack) {
    auto db = openFresh();
    // The name holds quotes and a DROP TABLE. As a bound value it is plain data and comes back
    // unchanged below.
    db->execute("INSERT INTO items (id, name, price, data) VALUES (?, ?, ?, ?)",
                {1, "Велосипед 'городской'; DROP TABLE items", 1234.5, Json::binary({0x00, 0xFF})});
    db->execute("INSERT INTO items (id, name, price, data) VALUES (?1, ?2, ?3, ?4)", {2, "b", nullptr, true});
    // The names are given without the colon that the statement puts before them.
    db->executeNamed("INSERT INTO items (id, name, price) VALUES (:id, :name, :price)",
                     {{"id", 3}, {"name", "c"}, {"price", 7}});

    const auto rows = db->query("SELECT id, name, price, data FROM items ORDER BY id");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["name"], "Велосипед 'городской'; DROP TABLE items");
    EXPECT_TRUE(rows[0]["price"].is_number_float());
    EXPECT_EQ(rows[0]["data"].get_binary(), (std::vector<std::uint8_t>{0x00, 0xFF}));
    EXPECT_TRUE(rows[1]["price"].is_null());
    EXPECT_EQ(rows[1]["data"], 1);                    // booleans bind as integers
    EXPECT_TRUE(rows[2]["price"].is_number_float());  // REAL affinity stores 7 as 7.0
    std::vector<std::string> keys;
    for (auto& [key, value] : rows[0].items()) keys.push_back(key);
    // Keys come in column order. Sorted by name, data would be first.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "price", "data"}));
}

TEST_F(SqliteDatabaseTest, RefusesWrongValueCountsAndStructuredValues) {
    auto db = openFresh();
    // Wrong counts, structured values and missing names are caught as ArgumentError before
    // anything is written, so id 1 is still free for the insert at the end. A fault in the SQL
    // itself is a SqliteError.
    EXPECT_THROW(db->execute("INSERT INTO items (id, name) VALUES (?, ?)", {1}), ArgumentError);
    EXPECT_THROW(db->execute("INSERT INTO items (id, name) VALUES (?, ?)", {1, Json::object()}), ArgumentError);
    EXPECT_THROW(db->executeNamed("INSERT INTO items (id, name) VALUES (:id, :name)", {{"id", 1}}), ArgumentError);
    EXPECT_THROW(db->query("SELECT nope FROM items"), SqliteError);
    // The statement cache stays usable after a failure.
    EXPECT_EQ(db->execute("INSERT INTO items (id, name) VALUES (?, ?)", {1, "a"}), 1);
}

TEST_F(SqliteDatabaseTest, TransactionCommitsOnReturnAndRollsBackOnThrow) {
    auto db = openFresh();
    // The block's return value is passed on by transaction() after the commit.
    const int id = db->transaction([&] {
        db->execute("INSERT INTO items (id, name) VALUES (1, 'a')");
        return 1;
    });
    EXPECT_EQ(id, 1);
    // The exception reaches the caller with its own type once the rollback is done.
    EXPECT_THROW(db->transaction([&] {
        db->execute("INSERT INTO items (id, name) VALUES (2, 'b')");
        throw StateError("отмена");
    }),
                 StateError);
    EXPECT_EQ(count(*db), 1);
    // The rollback must also end the transaction, or the next block would count as nested.
    EXPECT_FALSE(db->inTransaction());

    // A constraint failure inside the block rolls back the earlier writes too.
    EXPECT_THROW(db->transaction([&] {
        // Row 3 is accepted before the duplicate id 1 fails. The count staying at 1 shows that row
        // 3 was undone with it.
        db->execute("INSERT INTO items (id, name) VALUES (3, 'c')");
        db->execute("INSERT INTO items (id, name) VALUES (1, 'duplicate')");
    }),
                 SqliteError);
    EXPECT_EQ(count(*db), 1);
}

TEST_F(SqliteDatabaseTest, NestedFailureCaughtInsideUndoesOnlyTheInnerWork) {
    auto db = openFresh();
    db->transaction([&] {
        db->execute("INSERT INTO items (id, name) VALUES (1, 'outer')");
        try {
            // SQLite cannot nest BEGIN, so the inner block needs an undo point of its own. Its
            // exception is caught inside the outer block, which therefore goes on and commits rows
            // 1 and 3.
            db->transaction([&] {
                db->execute("INSERT INTO items (id, name) VALUES (2, 'inner')");
                throw StateError("inner");
            });
        } catch (const StateError&) {
        }
        db->execute("INSERT INTO items (id, name) VALUES (3, 'after')");
    });
    const auto rows = db->query("SELECT id FROM items ORDER BY id");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["id"], 1);
    EXPECT_EQ(rows[1]["id"], 3);
}

TEST_F(SqliteDatabaseTest, WritesOfOneConnectionAreSeenByEveryHolder) {
    auto writer = openFresh();
    // The second open of the path returns the connection the writer uses, so the row is visible at
    // once.
    auto reader = SqliteDatabase::open(tempPath("main.db"));
    writer->execute("INSERT INTO items (id, name) VALUES (1, 'a')");
    EXPECT_EQ(count(*reader), 1);
}

TEST_F(SqliteDatabaseTest, UnicodeLowerFoldsCyrillic) {
    auto db = openFresh();
    // Ё lies outside the code range of the letters А to Я, so a fold by that range alone would
    // miss it. The built-in lower() changes ASCII letters only.
    EXPECT_EQ(db->queryValue("SELECT nurv_lower(?)", {"ИВАНОВ Ёж"}), "иванов ёж");
    EXPECT_EQ(db->queryValue("SELECT lower(?)", {"ИВАНОВ"}), "ИВАНОВ");  // why the function exists
    EXPECT_TRUE(db->queryValue("SELECT nurv_lower(NULL)").is_null());
}

TEST_F(SqliteDatabaseTest, SchemaHelpersReadColumnsAndUserVersion) {
    auto db = openFresh();
    EXPECT_EQ(db->tableColumns("items"), (std::vector<std::string>{"id", "name", "price", "data"}));
    // An unknown table gives an empty list, not an error.
    EXPECT_TRUE(db->tableColumns("missing").empty());
    EXPECT_TRUE(db->tableExists("items"));
    EXPECT_FALSE(db->tableExists("missing"));
    // SQLite starts a new file at user version 0.
    EXPECT_EQ(db->userVersion(), 0);
    db->setUserVersion(19);
    EXPECT_EQ(db->userVersion(), 19);
}

TEST_F(SqliteDatabaseTest, ForEachRowAllowsOtherStatementsInsideTheCallback) {
    auto db = openFresh();
    for (int i = 1; i <= 3; ++i) db->execute("INSERT INTO items (id, name) VALUES (?, ?)", {i, "n"});
    std::vector<std::int64_t> seen;
    // The update runs on the same connection while the rows are being handed out. It changes name
    // and leaves id alone, so the order of the walk is not disturbed.
    db->forEachRow("SELECT id FROM items ORDER BY id", {}, [&](const Json& row) {
        seen.push_back(row["id"].get<std::int64_t>());
        db->execute("UPDATE items SET name = 'seen' WHERE id = ?", {row["id"]});
    });
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(db->queryValue("SELECT COUNT(*) FROM items WHERE name = 'seen'"), 3);
}

TEST_F(SqliteDatabaseTest, OpeningAFileThatIsNoDatabaseFailsAsCorrupt) {
    const auto path = tempPath("garbage.db");
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        // The bytes lack the header that SQLite expects at the start of a file.
        const std::string junk(4096, 'x');
        std::fwrite(junk.data(), 1, junk.size(), file);
        std::fclose(file);
    }
    try {
        // SQLite may read the file only at the first statement, so the open and the query share
        // one try block and either may be the one to fail.
        auto db = SqliteDatabase::open(path);
        db->query("SELECT * FROM sqlite_master");
        FAIL() << "expected a corrupt database error";
    } catch (const SqliteError& error) {
        EXPECT_TRUE(error.isCorrupt()) << error.what();
    }
}

// In a rollback journal an exclusive transaction keeps other connections'
// readers out, an immediate one lets them read; nested blocks keep working.
TEST_F(SqliteDatabaseTest, ExclusiveTransactionKeepsOtherReadersOutWhereTheJournalAllows) {
    struct Case {
        TransactionMode mode;
        int expectedReaderResult;
    };
    // An immediate transaction reserves the right to write and still admits readers; an exclusive
    // one shuts them out.
    const Case cases[] = {{TransactionMode::immediate, SQLITE_OK}, {TransactionMode::exclusive, SQLITE_BUSY}};
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index);
        const auto path = tempPath("journal" + std::to_string(index++) + ".db");
        SqliteOpenOptions options;
        // In WAL mode an exclusive transaction does not block readers, so both cases would give
        // the same result.
        options.walJournal = false;
        auto db = SqliteDatabase::open(path, options);
        db->executeScript("CREATE TABLE items (id INTEGER PRIMARY KEY)");
        // A plain connection has no busy timeout, so a lock shows up as SQLITE_BUSY at once.
        sqlite3* reader = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &reader), SQLITE_OK);
        // No SQLite result code is -1, so the check fails if the block never reached the read.
        int readerResult = -1;
        db->transaction(
            [&] {
                db->execute("INSERT INTO items (id) VALUES (1)");
                // The nested block ends before the reader tries. It must not end the outer
                // transaction, or the lock would be gone and the exclusive case would read
                // successfully.
                db->transaction([&] { db->execute("INSERT INTO items (id) VALUES (2)"); });
                readerResult = sqlite3_exec(reader, "SELECT COUNT(*) FROM items", nullptr, nullptr, nullptr);
            },
            c.mode);
        sqlite3_close(reader);
        EXPECT_EQ(readerResult, c.expectedReaderResult);
        EXPECT_EQ(db->queryValue("SELECT COUNT(*) FROM items"), 2);
    }
}

TEST_F(SqliteDatabaseTest, AnOwnConnectionIsNeverSharedAndSeesOtherCommitsInItsDataVersion) {
    SqliteOpenOptions own;
    own.ownConnection = true;
    auto shared = openFresh();
    auto first = SqliteDatabase::open(tempPath("main.db"), own);
    auto second = SqliteDatabase::open(tempPath("main.db"), own);
    EXPECT_NE(first.get(), shared.get());
    EXPECT_NE(first.get(), second.get());
    // Opening the file with its own connections leaves the shared one in place for ordinary opens.
    EXPECT_EQ(SqliteDatabase::open(tempPath("main.db")).get(), shared.get());
    // data_version changes for a connection when some other connection has committed to the file,
    // which is why it is read twice on the same connection.
    const Json seen = first->queryValue("PRAGMA data_version");
    first->execute("INSERT INTO items (name) VALUES ('own')");
    EXPECT_EQ(first->queryValue("PRAGMA data_version"), seen);  // its own commit does not move it
    second->execute("INSERT INTO items (name) VALUES ('other')");
    EXPECT_NE(first->queryValue("PRAGMA data_version"), seen);
}

TEST_F(SqliteDatabaseTest, ADeferredTransactionThatReadsLeavesTheWriteLockFree) {
    struct Case {
        TransactionMode mode;
        int writerResult;
    };
    // Deferred takes no write lock until it writes, so another connection can commit meanwhile.
    // Immediate takes the write lock at its start and the writer finds the file busy.
    const Case cases[] = {{TransactionMode::deferred, SQLITE_OK}, {TransactionMode::immediate, SQLITE_BUSY}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        auto db = openFresh();
        sqlite3* writer = nullptr;
        ASSERT_EQ(sqlite3_open(tempPath("main.db").c_str(), &writer), SQLITE_OK);
        int writerResult = -1;
        db->transaction(
            [&] {
                // The first read fixes the snapshot. Without it the deferred transaction would
                // start its view at the later count and see the writer's row.
                EXPECT_EQ(count(*db), 0);
                // sqlite3_exec stops at the first error, so when BEGIN IMMEDIATE is refused the
                // insert is not attempted.
                writerResult = sqlite3_exec(writer, "BEGIN IMMEDIATE; INSERT INTO items (name) VALUES ('w'); COMMIT;",
                                            nullptr, nullptr, nullptr);
                // The read transaction keeps its snapshot.
                EXPECT_EQ(count(*db), 0);
            },
            c.mode);
        sqlite3_close(writer);
        EXPECT_EQ(writerResult, c.writerResult);
        // The next round creates the table again in the same file, so this one has to leave it
        // without rows and without the table.
        db->execute("DELETE FROM items");
        db->executeScript("DROP TABLE items");
    }
}

}  // namespace
}  // namespace nurv

namespace nurv {
namespace {

class SqliteOpenPrepareTest : public nurv::testing::TempDirTest {};

TEST_F(SqliteOpenPrepareTest, PrepareRunsOnlyForANewConnection) {
    int prepared = 0;
    // Counts how often open() treats a connection as new.
    const auto prepare = [&](SqliteDatabase&) { ++prepared; };
    auto first = SqliteDatabase::open(tempPath("a.db"), {}, prepare);
    auto second = SqliteDatabase::open(tempPath("a.db"), {}, prepare);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(prepared, 1);

    // A connection closed by one holder is never handed out again.
    first->close();
    // Both pointers lead to one connection, so closing through the first closes it for the second
    // as well.
    EXPECT_FALSE(second->isOpen());
    EXPECT_THROW(second->query("SELECT 1"), SqliteError);
    // The closed object is still held by first and second, and open() must nevertheless make a new
    // connection and prepare it.
    auto third = SqliteDatabase::open(tempPath("a.db"), {}, prepare);
    EXPECT_TRUE(third->isOpen());
    EXPECT_NE(third.get(), first.get());
    EXPECT_EQ(prepared, 2);
}

TEST_F(SqliteOpenPrepareTest, FailedPrepareClosesAndIsNotShared) {
    bool fail = true;
    const auto prepare = [&](SqliteDatabase& db) {
        // IF NOT EXISTS lets the script run again, whether or not the table of the failed attempt
        // stayed in the file.
        db.executeScript("CREATE TABLE IF NOT EXISTS t (x)");
        if (fail) throw StateError("не готово");
    };
    // The exception from prepare leaves open() as it is, and the caller gets no connection.
    EXPECT_THROW(SqliteDatabase::open(tempPath("b.db"), {}, prepare), StateError);
    fail = false;
    // The same path can be opened straight away, with nothing left over from the failed attempt in
    // its way.
    auto db = SqliteDatabase::open(tempPath("b.db"), {}, prepare);
    EXPECT_TRUE(db->tableExists("t"));
}

}  // namespace
}  // namespace nurv

namespace nurv {
namespace {

class SqliteStatementReuseTest : public nurv::testing::TempDirTest {
protected:
    // The partial index covers only rows of kind 'a' whose state is not 'gone'. SQLite can use it
    // for kLive only when the bound values fit that condition, so the best plan depends on the
    // values.
    std::shared_ptr<SqliteDatabase> openWithPartialIndex() {
        auto db = SqliteDatabase::open(tempPath("reuse.db"));
        db->executeScript(
            "CREATE TABLE rows (kind TEXT, id TEXT, state TEXT);"
            "CREATE INDEX rows_live_a ON rows (id) WHERE kind = 'a' AND state <> 'gone';"
            "INSERT INTO rows VALUES ('a', '1', 'on'), ('a', '2', 'gone'), ('b', '1', 'on'), ('1', '1', 'on');");
        return db;
    }
    // Kind and state are parameters here, not literals, which is what ties the plan to the
    // binding.
    static constexpr const char* kLive = "SELECT kind, id FROM rows WHERE kind = ? AND id = ? AND state <> ?";
    // The same read through a statement of its own, prepared for this call.
    static std::vector<Json> plainRead(SqliteDatabase& db, const SqlParams& params) {
        // Prepared outside the database's kept statements and finished with the call, so no
        // earlier binding or plan can influence the result.
        SqliteStatement fresh(db.handle(), kLive);
        fresh.bind(params);
        std::vector<Json> rows;
        while (fresh.step()) rows.push_back(fresh.row());
        return rows;
    }
};

TEST_F(SqliteStatementReuseTest, RepeatedValuesKeepThePlanThatDependsOnThem) {
    auto db = openWithPartialIndex();
    SqliteStatement statement(db->handle(), kLive);
    const auto run = [&](const char* kind, const char* id) {
        // The state is the same for each run, so only kind and id can make SQLite plan again.
        statement.bind({kind, id, "gone"});
        std::vector<Json> rows;
        while (statement.step()) rows.push_back(statement.row());
        // SQLite refuses new bindings on a statement that is still running, so it is reset before
        // the next run.
        statement.reset();
        return rows;
    };
    // The first values bound plan the statement for kind 'a'.
    EXPECT_EQ(run("a", "1").size(), 1u);
    const int planned = statement.reprepareCount();
    EXPECT_LE(planned, 1);
    for (int n = 0; n < 3; ++n) EXPECT_EQ(run("a", "1").size(), 1u);
    // Three runs with equal values must not add a single new plan; binding them afresh each time
    // could.
    EXPECT_EQ(statement.reprepareCount(), planned);
    // New values: SQLite plans again for them.
    EXPECT_EQ(run("b", "1").size(), 1u);
    // Kind 'b' falls outside the partial index, so the old plan cannot serve and exactly one new
    // one is made.
    EXPECT_EQ(statement.reprepareCount(), planned + 1);
}

TEST_F(SqliteStatementReuseTest, AKeptStatementReadsWhatAFreshOneReadsForEveryBinding) {
    auto db = openWithPartialIndex();
    // Neighbours repeat fully, differ in one value or differ in type only. The number 1 and the
    // text "1" both match the row of kind '1', because the column's text affinity converts the
    // number; a null kind matches no row.
    const std::vector<SqlParams> bindings = {
        {"a", "1", "gone"}, {"a", "2", "gone"},  {"a", "2", "gone"}, {"a", "2", "off"},
        {"a", "2", "off"},  {"b", "1", "gone"},  {"a", "1", "gone"}, {1, "1", "gone"},
        {"1", "1", "gone"}, {nullptr, "1", "x"}, {"a", 1, "gone"},   {"a", "1", "gone"},
    };
    // Builds the label for a failure message. Anything but null and integer is printed by its
    // bytes, which fits the texts in the list.
    const auto calledWith = [](const SqlParams& params) {
        std::string text;
        for (const SqlValue& value : params) {
            text += value.kind() == SqlValue::Kind::null      ? std::string("NULL")
                    : value.kind() == SqlValue::Kind::integer ? std::to_string(value.integer())
                                                              : value.bytes();
            text += ' ';
        }
        return text;
    };
    for (const SqlParams& params : bindings) {
        // query() goes through the kept statement with whatever the previous round left bound, and
        // plainRead() supplies the reference.
        EXPECT_EQ(db->query(kLive, params), plainRead(*db, params)) << calledWith(params);
    }
    // A schema change under the kept statement: it reads the new shape.
    db->executeScript(
        "DROP INDEX rows_live_a; ALTER TABLE rows ADD COLUMN note TEXT;"
        "CREATE INDEX rows_live_b ON rows (id) WHERE kind = 'b'");
    // The same list again after the index changed from kind 'a' to kind 'b', so plans made for the
    // old index must not survive.
    for (const SqlParams& params : bindings) {
        EXPECT_EQ(db->query(kLive, params), plainRead(*db, params)) << calledWith(params);
    }
    // The new column is readable, so the alteration took effect on this connection.
    EXPECT_EQ(db->query("SELECT note FROM rows WHERE kind = ? AND id = ?", {"a", "1"}).size(), 1u);
    // Closed, the kept statements are gone with the connection.
    db->close();
    EXPECT_THROW(db->query(kLive, bindings.front()), SqliteError);
    // The path gives a new connection although db still holds the closed one, and the rows are
    // read from the file.
    auto reopened = SqliteDatabase::open(tempPath("reuse.db"));
    EXPECT_EQ(reopened->query(kLive, bindings.front()), plainRead(*reopened, bindings.front()));
}

TEST_F(SqliteStatementReuseTest, ALongValueIsNotHeldAfterTheCall) {
    auto db = openWithPartialIndex();
    // Long enough that the wrapper is expected to release it after the call, unlike the short
    // values beside it.
    const std::string note(4000, 'x');
    db->execute("INSERT INTO rows (kind, id, state) VALUES (?, ?, ?)", {"a", "9", note});
    sqlite3_stmt* kept = nullptr;
    // Walks the statements still prepared on the connection to find the kept INSERT, since the
    // wrapper does not hand it out here.
    for (sqlite3_stmt* s = sqlite3_next_stmt(db->handle(), nullptr); s != nullptr;
         s = sqlite3_next_stmt(db->handle(), s)) {
        if (std::string(sqlite3_sql(s)).starts_with("INSERT INTO rows")) kept = s;
    }
    ASSERT_NE(kept, nullptr);
    // The expanded SQL shows the values bound at this moment. SQLite allocates the string, so it
    // has to go back through sqlite3_free.
    char* expanded = sqlite3_expanded_sql(kept);
    ASSERT_NE(expanded, nullptr);
    // The short values stay bound for the next call to compare with.
    EXPECT_STREQ(expanded, "INSERT INTO rows (kind, id, state) VALUES ('a', '9', NULL)");
    sqlite3_free(expanded);
    // The row has the full text, so the long value was released only after it had been written.
    EXPECT_EQ(db->queryValue("SELECT length(state) FROM rows WHERE id = '9'"), 4000);
}

TEST_F(SqliteStatementReuseTest, AKeptStatementWritesWhatAFreshOneWritesForEverySequenceOfValues) {
    auto db = openWithPartialIndex();
    // The columns have no declared type and thus no affinity: a value is stored with the type it
    // was bound with, and a wrong kind cannot be converted out of sight.
    db->executeScript("CREATE TABLE kept (v, w); CREATE TABLE fresh (v, w);");
    const std::string longText(600, 'y');
    // Kinds change under the same parameter, texts grow and shrink, long and
    // real values come between kept ones, and whole calls repeat.
    const std::vector<SqlParams> calls = {
        {"short", "w"},
        {"a much longer text than the one before it", "w"},
        {"short", "w"},
        {"x", "w"},
        {"x", "w"},
        {7, "x"},
        {"x", 7},
        {nullptr, longText},
        {longText, longText},
        {"back", 2.5},
        {"back", 2.5},
        {"after", Json::binary({1, 2})},
        {Json::binary({1, 2}), Json::binary({1, 2})},
        {true, ""},
        {"", true},
        {"é", -3},
        {"é", -3},
        {"e", "é"},
        {longText, "end"},
        {"short", "w"},
    };
    for (const SqlParams& params : calls) {
        // One statement text for the whole list, so the kept statement carries its bindings from
        // call to call.
        db->execute("INSERT INTO kept (v, w) VALUES (?, ?)", params);
        // A new statement for each call has no earlier values to compare with or to reuse.
        SqliteStatement plain(db->handle(), "INSERT INTO fresh (v, w) VALUES (?, ?)");
        plain.bind(params);
        while (plain.step()) {
        }
    }
    const auto rowsOf = [&](const std::string& table) {
        // typeof is read beside each value so that a difference in storage class shows even where
        // the values look alike. Ordering by rowid keeps the order of the calls.
        return db->query("SELECT typeof(v), v, typeof(w), w FROM " + table + " ORDER BY rowid");
    };
    EXPECT_EQ(rowsOf("kept"), rowsOf("fresh"));
    // Two tables that had both lost the same rows would still be equal, so the number of rows is
    // checked too.
    EXPECT_EQ(rowsOf("kept").size(), calls.size());
}

TEST_F(SqliteStatementReuseTest, ARefusedBindingLeavesNoValueBound) {
    auto db = openWithPartialIndex();
    SqliteStatement statement(db->handle(), kLive);
    const auto rows = [&] {
        std::vector<Json> out;
        while (statement.step()) out.push_back(statement.row());
        statement.reset();
        return out;
    };
    statement.bind({"a", "1", "gone"});
    EXPECT_EQ(rows().size(), 1u);
    // The first value is acceptable and the second is not, so the refusal comes in the middle of a
    // binding.
    EXPECT_THROW(statement.bind({"b", Json::object(), "gone"}), ArgumentError);
    sqlite3_stmt* handle = sqlite3_next_stmt(db->handle(), nullptr);
    ASSERT_NE(handle, nullptr);
    // Only one statement may exist on the connection; this proves that the handle found is the one
    // under test.
    ASSERT_EQ(sqlite3_next_stmt(db->handle(), handle), nullptr);
    char* expanded = sqlite3_expanded_sql(handle);
    ASSERT_NE(expanded, nullptr);
    // Not only the refused call's values are gone: 'a', '1' and 'gone' from the call before it are
    // cleared as well.
    EXPECT_STREQ(expanded, "SELECT kind, id FROM rows WHERE kind = NULL AND id = NULL AND state <> NULL");
    sqlite3_free(expanded);
    // A comparison with NULL is never true, so a run after the refusal finds nothing instead of
    // answering for older values.
    EXPECT_TRUE(rows().empty());
    // The values of the call before the refusal are bound again, not assumed.
    statement.bind({"a", "1", "gone"});
    EXPECT_EQ(rows().size(), 1u);
}

// A row's object beside the one built member by member from SQLite's own
// column names, as plain callers would build it.
class SqliteRowObjectTest : public nurv::testing::TempDirTest {
protected:
    // Reads the current row through the plain sqlite3 calls. The statement must be standing on a
    // row.
    static Json plainRow(sqlite3_stmt* stmt) {
        Json out = Json::object();
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            Json value;
            switch (sqlite3_column_type(stmt, i)) {
                case SQLITE_INTEGER:
                    value = static_cast<std::int64_t>(sqlite3_column_int64(stmt, i));
                    break;
                case SQLITE_FLOAT:
                    value = sqlite3_column_double(stmt, i);
                    break;
                case SQLITE_TEXT:
                    // The length comes from SQLite, so text holding a zero byte is not cut short.
                    value = std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                        static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
                    break;
                case SQLITE_BLOB: {
                    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, i));
                    // SQLite returns a null pointer for an empty blob. With a length of 0 the
                    // range is still valid and gives an empty binary value, not null.
                    value = Json::binary(std::vector<std::uint8_t>(bytes, bytes + sqlite3_column_bytes(stmt, i)));
                    break;
                }
                // SQL NULL falls through to here and leaves the value as Json null.
                default:
                    break;
            }
            // With a repeated column name the second assignment replaces the value and keeps the
            // key's first position. "id AS a, name AS b, note AS a" thus gives the keys a, b with
            // note's value under a.
            out[sqlite3_column_name(stmt, i)] = std::move(value);
        }
        return out;
    }
    // Prepares the text anew for each call, so neither kept statements nor remembered column names
    // play a part.
    static std::vector<Json> plainQuery(SqliteDatabase& db, const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
        std::vector<Json> rows;
        while (sqlite3_step(stmt) == SQLITE_ROW) rows.push_back(plainRow(stmt));
        sqlite3_finalize(stmt);
        return rows;
    }
    static std::vector<std::string> keys(const Json& row) {
        std::vector<std::string> names;
        for (const auto& [key, value] : row.items()) names.push_back(key);
        return names;
    }
    // Between them the three rows hold texts, reals and blobs, NULLs, an empty text and an empty
    // blob.
    std::shared_ptr<SqliteDatabase> openFilled() {
        auto db = SqliteDatabase::open(tempPath("rows.db"));
        db->executeScript(
            "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, price REAL, data BLOB, note TEXT);"
            "INSERT INTO t VALUES (1, 'Велосипед', 12.5, x'00ff', NULL), (2, '', NULL, NULL, 'длинная заметка о "
            "прокате'), (3, NULL, -0.0, x'', '7')");
        return db;
    }
};

TEST_F(SqliteRowObjectTest, RowsEqualThePlainBuildForEveryShapeOfColumns) {
    auto db = openFilled();
    const std::vector<std::string> reads = {
        "SELECT * FROM t ORDER BY id",
        "SELECT id, name, price, data, note FROM t ORDER BY id DESC",
        // Repeated names: the later column's value stays in the earlier place.
        "SELECT id AS a, name AS b, note AS a FROM t ORDER BY id",
        "SELECT name, name, id FROM t ORDER BY id",
        "SELECT id, '' AS x, 1 AS \"\", price AS \"\" FROM t ORDER BY id",
        "SELECT COUNT(*), MAX(price) FROM t",
        "SELECT id FROM t WHERE id > 10",
    };
    for (int pass = 0; pass < 2; ++pass) {  // the second pass reads through the kept statements
        for (const std::string& sql : reads) {
            const std::vector<Json> ours = db->query(sql);
            const std::vector<Json> plain = plainQuery(*db, sql);
            ASSERT_EQ(ours, plain) << sql;
            // Checks the order of the keys by itself, so a row whose members are right but
            // misplaced is reported.
            for (std::size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(keys(ours[i]), keys(plain[i])) << sql;
            std::vector<Json> stepped;
            // The row-by-row road has to deliver the same objects as query() does.
            db->forEachRow(sql, {}, [&](const Json& row) { stepped.push_back(row); });
            EXPECT_EQ(stepped, plain) << sql;
        }
    }
    EXPECT_EQ(keys(db->query("SELECT id AS a, name AS b, note AS a FROM t").front()),
              (std::vector<std::string>{"a", "b"}));
}

TEST_F(SqliteRowObjectTest, AKeptStatementReadsTheColumnsOfTheChangedSchema) {
    auto db = openFilled();
    const std::string all = "SELECT * FROM t WHERE id = ?";
    // The first call leaves the statement kept with the five old column names.
    EXPECT_EQ(keys(db->query(all, {1}).front()), (std::vector<std::string>{"id", "name", "price", "data", "note"}));
    db->executeScript("ALTER TABLE t ADD COLUMN point_id TEXT DEFAULT 'p1'; ALTER TABLE t RENAME COLUMN note TO memo");
    // Same text, so the kept statement is used again. SQLite prepares it anew on the next step,
    // and column names remembered from before would be wrong in both number and spelling.
    const std::vector<Json> changed = db->query(all, {1});
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed, plainQuery(*db, "SELECT * FROM t WHERE id = 1"));
    EXPECT_EQ(keys(changed.front()), (std::vector<std::string>{"id", "name", "price", "data", "memo", "point_id"}));

    // A statement stepped past its end and on into a new run.
    SqliteStatement statement(db->handle(), "SELECT * FROM t WHERE rowid = 2");
    ASSERT_TRUE(statement.step());
    const Json first = statement.row();
    // The statement has reached its end and is not reset by hand.
    EXPECT_FALSE(statement.step());
    db->executeScript("ALTER TABLE t DROP COLUMN point_id");
    // Stepping past the end starts a new run. The schema changed in between, so this run already
    // has five columns instead of six.
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(keys(statement.row()), (std::vector<std::string>{"id", "name", "price", "data", "memo"}));
    EXPECT_EQ(statement.row(), plainQuery(*db, "SELECT * FROM t WHERE rowid = 2").front());
    // The earlier row still contains point_id, so the two objects must differ.
    EXPECT_NE(statement.row(), first);
}

class SqliteSchemaPassTest : public nurv::testing::TempDirTest {
protected:
    // Counts how often the pass really ran, for whichever connection asked.
    int runs = 0;
    void ensureItems(SqliteDatabase& db) {
        // The name "items" identifies the pass. The script uses IF NOT EXISTS because a pass can
        // run while the table is already there, as happens on a second connection.
        db.ensureSchemaOnce("items", [&](SqliteDatabase& schema) {
            ++runs;
            schema.executeScript("CREATE TABLE IF NOT EXISTS items (id INTEGER PRIMARY KEY)");
        });
    }
};

TEST_F(SqliteSchemaPassTest, APassRunsOncePerConnectionWhileTheSchemaStays) {
    auto db = SqliteDatabase::open(tempPath("pass.db"));
    ensureItems(*db);
    ensureItems(*db);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(db->tableExists("items"));

    // Another connection drops the table: the cookie moved, the pass runs again.
    SqliteOpenOptions own;
    own.ownConnection = true;
    auto other = SqliteDatabase::open(tempPath("pass.db"), own);
    // Dropping the table changes the schema version stored in the file, which the first connection
    // can notice although it made no change itself.
    other->executeScript("DROP TABLE items");
    ensureItems(*db);
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(db->tableExists("items"));

    // The other connection has its own record: its first pass runs.
    ensureItems(*other);
    EXPECT_EQ(runs, 3);
    ensureItems(*other);
    EXPECT_EQ(runs, 3);
}

TEST_F(SqliteSchemaPassTest, APassInsideATransactionIsNotRemembered) {
    auto db = SqliteDatabase::open(tempPath("pass.db"));
    EXPECT_THROW(db->transaction([&] {
        // The pass creates the table, and the exception then rolls it back. Had the run been
        // remembered, the next call would skip it and leave the file without the table.
        ensureItems(*db);
        throw StateError("отмена");
    }),
                 StateError);
    EXPECT_FALSE(db->tableExists("items"));
    ensureItems(*db);
    // One run inside the failed transaction and one after it.
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(db->tableExists("items"));
}

TEST_F(SqliteSchemaPassTest, AFreshFileGetsItsTablesOnItsNewConnection) {
    auto db = SqliteDatabase::open(tempPath("pass.db"));
    ensureItems(*db);
    db->close();
    // The last pointer is dropped before the file is deleted, so nothing holds the old connection
    // any longer.
    db.reset();
    // The log and shared-memory files go as well, so that nothing of the old database can be
    // applied to the new one. Removing a file that is not there is no error.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(tempPath(std::string("pass.db") + suffix));
    auto fresh = SqliteDatabase::open(tempPath("pass.db"));
    EXPECT_FALSE(fresh->tableExists("items"));
    ensureItems(*fresh);
    // The pass ran on the old connection and again on the new one, so the record does not outlive
    // its connection.
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(fresh->tableExists("items"));
}

}  // namespace
}  // namespace nurv

namespace nurv {
namespace {

// A database that exists on a disk that then filled up: every road where
// the engine reports the lack of room (its open with the shared-memory
// file at start, a script, a statement, a backup onto that disk) fails
// with the engine's full-disk code, whatever the engine called it, and the
// person reads the full disk.
TEST_F(SqliteDatabaseTest, EveryRoadOnAFullDiskFailsAsAFullDisk) {
    const std::filesystem::path folder = tempPath("disk");
    const std::filesystem::path file = folder / "main.db";
    // A named way to run into the full disk; run is expected to throw a SqliteError.
    struct Road {
        std::string name;
        std::function<void()> run;
    };
    const std::vector<Road> roads = {
        {"open at start", [&] { SqliteDatabase::open(file)->queryValue("SELECT COUNT(*) FROM items"); }},
        {"script",
         [&] {
             auto db = SqliteDatabase::open(file, SqliteOpenOptions{.walJournal = false, .ownConnection = true});
             db->executeScript("INSERT INTO items (data) VALUES (zeroblob(1048576))");
         }},
        {"statement",
         [&] {
             auto db = SqliteDatabase::open(file, SqliteOpenOptions{.walJournal = false, .ownConnection = true});
             db->execute("INSERT INTO items (data) VALUES (zeroblob(?))", {1048576});
         }},
        {"backup",
         [&] {
             auto db = SqliteDatabase::open(tempPath("elsewhere.db"));
             db->executeScript("CREATE TABLE t (data BLOB); INSERT INTO t VALUES (zeroblob(1048576));");
             db->backupTo(folder / "copy.db");
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        // Each road gets a fresh disk, so what one leaves behind cannot influence the next.
        nurv::testing::SmallDisk disk(folder, 2);
        // Mounting needs rights that not every machine grants, so the test is skipped there and
        // does not fail.
        if (!disk.mounted()) GTEST_SKIP() << "no right to mount a small disk here";
        {
            // The database has to exist before the disk is filled. It is closed here so that the
            // road makes its own connection.
            auto db = SqliteDatabase::open(file, SqliteOpenOptions{.ownConnection = true});
            db->executeScript("CREATE TABLE items (id INTEGER PRIMARY KEY, data BLOB)");
            db->close();
        }
        disk.fill();
        try {
            road.run();
            ADD_FAILURE() << "no failure";
        } catch (const SqliteError& error) {
            // Compared by primary code, so extended variants of the error count as well.
            EXPECT_EQ(error.primaryCode(), SQLITE_FULL) << error.what();
            // rfind with position 0 can match only at the start, so 0 means that the message
            // begins with the full-disk text.
            EXPECT_EQ(databaseFaultText(error.primaryCode()).rfind("На диске не хватает места", 0), 0u);
        }
        // The next round mounts at the same folder, so the disk has to be gone before it.
        disk.unmount();
    }
}

}  // namespace
}  // namespace nurv
