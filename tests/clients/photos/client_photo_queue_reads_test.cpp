/*
 * Checks that ClientPhotoOutboxReads can read a client_photo_outbox table made without its later
 * columns. The first read on a connection adds the missing columns and indexes, and further reads
 * on that connection go straight to the rows. The tests drop and recreate the table in its older
 * shape, read through the class, and then inspect the schema or count the statements that touch
 * it. The rows also show how a document id is taken from a mirror row's local id.
 */
#include "clients/photos/client_photo_queue_reads.h"

#include "core/sqlite/sqlite_database.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <string>

#include "clients_fixture.h"

namespace nurv::testing {
namespace {

class ClientPhotoQueueReadsTest : public ClientsDatabaseTest {};

TEST_F(ClientPhotoQueueReadsTest, OlderTableGainsItsLaterColumnsAndMirrorIdsRead) {
    // A table of an older version: without the three later columns.
    db().execute("DROP TABLE IF EXISTS client_photo_outbox");
    db().execute(
        "CREATE TABLE client_photo_outbox (local_id TEXT PRIMARY KEY, client_id INTEGER NOT NULL, filename TEXT NOT "
        "NULL, mime_type TEXT NOT NULL, data_url TEXT NOT NULL, photo_kind TEXT NOT NULL DEFAULT 'face', status TEXT "
        "NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, attempt_count INTEGER NOT NULL DEFAULT 0, "
        "last_error TEXT, server_photo_id INTEGER)");
    // The creation times fall from the first entry to the last, and the loop below compares by
    // position, so this list also fixes the order of the result: newest first. The expected ids
    // show that the part after "srv:" is trimmed, that a blank one counts as no document, and that
    // a plain local id names none.
    const struct {
        const char* localId;
        const char* created;
        std::optional<std::string> document;
    } cases[] = {
        {"srv:doc-1", "2026-01-01T00:00:05.000Z", std::string("doc-1")},
        {"srv:  doc-2 ", "2026-01-01T00:00:04.000Z", std::string("doc-2")},
        {"srv:", "2026-01-01T00:00:03.000Z", std::nullopt},
        {"srv:   ", "2026-01-01T00:00:02.000Z", std::nullopt},
        {"0123456789abcdef0123456789abcdef", "2026-01-01T00:00:01.000Z", std::nullopt},
    };
    for (const auto& c : cases) {
        // The insert cannot name a document column, because the table does not have one yet. Any
        // document id in the result must therefore come from the local id.
        db().execute(
            "INSERT INTO client_photo_outbox (local_id, client_id, filename, mime_type, data_url, status, created_at, "
            "updated_at) VALUES (?, 3, 'f.jpg', 'image/jpeg', '', 'Server', ?, ?)",
            {std::string(c.localId), std::string(c.created), std::string(c.created)});
    }
    ClientPhotoOutboxReads reads;
    const std::vector<ClientPhotoOutboxRow> rows = reads.of(database->open(), 3);
    ASSERT_EQ(rows.size(), std::size(cases));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].local_id, cases[i].localId);
        EXPECT_EQ(rows[i].server_document_id, cases[i].document) << cases[i].localId;
    }
    // The names come back in table order, so this also checks the order in which the columns were
    // added.
    EXPECT_EQ(sql("SELECT group_concat(name, ' ') FROM pragma_table_info('client_photo_outbox') WHERE name IN "
                  "('next_attempt_at', 'server_document_id', 'server_owner_client_id')"),
              "next_attempt_at server_document_id server_owner_client_id");
    EXPECT_EQ(sql("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('idx_client_photo_outbox_status', "
                  "'idx_client_photo_outbox_due')"),
              "2");
    // A stored document id wins over the one in the local id.
    db().execute("UPDATE client_photo_outbox SET server_document_id = 'other' WHERE local_id = 'srv:doc-1'");
    // The row srv:doc-1 has the latest creation time and is therefore the front one.
    EXPECT_EQ(reads.of(database->open(), 3).front().server_document_id, std::optional<std::string>("other"));
}

// The clients list reads the photos of every row it paints: the table of
// an older version gains its columns at the first read of a connection,
// the later reads of that connection only read, and a new connection makes
// sure of the table again.
TEST_F(ClientPhotoQueueReadsTest, TheTableIsMadeSureOfOnceForEachConnection) {
    // Puts the table back into its older shape with a single row of client 3. It is used twice,
    // because the first read of a connection changes the table for good.
    const auto olderTable = [this] {
        db().execute("DROP TABLE IF EXISTS client_photo_outbox");
        db().execute(
            "CREATE TABLE client_photo_outbox (local_id TEXT PRIMARY KEY, client_id INTEGER NOT NULL, filename TEXT "
            "NOT NULL, mime_type TEXT NOT NULL, data_url TEXT NOT NULL, photo_kind TEXT NOT NULL DEFAULT 'face', "
            "status TEXT NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, attempt_count INTEGER NOT NULL "
            "DEFAULT 0, last_error TEXT, server_photo_id INTEGER)");
        db().execute(
            "INSERT INTO client_photo_outbox (local_id, client_id, filename, mime_type, data_url, status, created_at, "
            "updated_at) VALUES ('srv:doc-1', 3, 'f.jpg', 'image/jpeg', '', 'Server', '2026-01-01', '2026-01-01')");
    };
    ClientPhotoOutboxReads reads;
    // The statements of a read that change or look up the schema.
    const auto schemaStatementsOf = [this, &reads](std::int64_t client, std::size_t* found) {
        // The shared pointer keeps the connection alive while the trace is set on it, and the same
        // connection is handed to the read.
        std::shared_ptr<SqliteDatabase> connection = database->open();
        int schema = 0;
        // SQLite calls the function as each statement starts to run and passes the pointer to
        // schema along, so the count covers what was executed and not what was merely prepared.
        sqlite3_trace_v2(
            connection->handle(), SQLITE_TRACE_STMT,
            [](unsigned, void* count, void* statement, void*) {
                const std::string sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
                for (const char* word : {"CREATE", "ALTER", "PRAGMA", "pragma_", "sqlite_master"})
                    if (sql.find(word) != std::string::npos) {
                        ++*static_cast<int*>(count);
                        break;
                    }
                return 0;
            },
            &schema);
        *found = reads.of(connection, client).size();
        // The trace points at a local variable, so it has to be switched off before the lambda
        // returns; a later statement on this connection would otherwise write through a dangling
        // pointer.
        sqlite3_trace_v2(connection->handle(), 0, nullptr, nullptr);
        return schema;
    };
    olderTable();
    std::size_t found = 0;
    EXPECT_GT(schemaStatementsOf(3, &found), 0);
    EXPECT_EQ(found, 1u);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM pragma_table_info('client_photo_outbox') WHERE name = 'server_document_id'"),
              "1");
    EXPECT_EQ(schemaStatementsOf(3, &found), 0) << "the same connection";
    EXPECT_EQ(found, 1u);
    // The check belongs to the connection and not to the client: another client's first read
    // causes no schema statement either, and simply finds no rows.
    EXPECT_EQ(schemaStatementsOf(4, &found), 0) << "another client";
    EXPECT_EQ(found, 0u);

    // Closing makes the next open start a new connection. The older table is then put back, so the
    // read that follows really has columns to add; a check remembered from the closed connection
    // would make it fail.
    database->open()->close();
    olderTable();
    EXPECT_GT(schemaStatementsOf(3, &found), 0) << "a new connection";
    EXPECT_EQ(found, 1u);
    EXPECT_EQ(schemaStatementsOf(3, &found), 0);
}

}  // namespace
}  // namespace nurv::testing
