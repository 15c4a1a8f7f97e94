// The plans of the rebuild's store read: the reader is run over a seeded file
// while every connection it opens records its statements, and each statement
// must reach the entity cache through an index without a sort of its own (a
// temporary sort would hold a type's rows and take a pass over them before
// the first batch).

#include "analytics/projection/store_source_rows.h"
#include "projection_fixture.h"

#include <sqlite3.h>

#include <algorithm>
#include <set>
#include <string>

namespace nurv::testing {
namespace {

std::set<std::string>* recordedStatements = nullptr;

int recordStatement(unsigned, void*, void* statement, void*) {
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    if (recordedStatements != nullptr && sql != nullptr) recordedStatements->insert(sql);
    return 0;
}

// Installed on every connection opened while a test records.
int traceEveryConnection(sqlite3* db, const char**, const struct sqlite3_api_routines*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, recordStatement, nullptr);
    return SQLITE_OK;
}

class StoreReadPlansTest : public ProjectionDatabaseTest {
protected:
    void TearDown() override {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(traceEveryConnection));
        recordedStatements = nullptr;
        ProjectionDatabaseTest::TearDown();
    }

    // The plan's steps, joined.
    std::string planOf(const std::string& sql) {
        const SqlParams unbound(
            std::vector<Json>(static_cast<std::size_t>(std::count(sql.begin(), sql.end(), '?')), Json()));
        std::string steps;
        for (const Json& step : db().query("EXPLAIN QUERY PLAN " + sql, unbound))
            steps += step.value("detail", std::string()) + "; ";
        return steps;
    }
};

TEST_F(StoreReadPlansTest, EveryStatementOfTheReadUsesAnIndexAndNoSortOfItsOwn) {
    for (int i = 0; i < 40; ++i) {
        const std::string n = std::to_string(i);
        write("clients", "cl-" + n, {{"full_name", "Клиент " + n}, {"phone", "+7900000" + n}});
        write("rentals", "r-" + n, {{"status", "closed"}, {"client_id", "cl-" + n}});
        write("rental_items", "i-" + n, {{"rental_id", "r-" + n}, {"bike_id", "b-1"}});
        db().execute("UPDATE next_entity_cache SET parent_id = ? WHERE entity_type = 'rental_items' AND entity_id = ?",
                     {"r-" + n, "i-" + n});
        write("cash_operations", "op-" + n,
              {{"type", "income"}, {"amount", 100}, {"entity_type", "rentals"}, {"entity_id", "r-" + n}});
    }
    // A contested id (read again by id) and a rental whose id sorts apart
    // from its key (its items asked for by parent).
    write("cash/operations", "op-1", {{"type", "income"}, {"amount", 50}});
    write("rentals", " r-1", {{"status", "closed"}});

    std::set<std::string> statements;
    recordedStatements = &statements;
    ASSERT_EQ(sqlite3_auto_extension(reinterpret_cast<void (*)()>(traceEveryConnection)), SQLITE_OK);
    std::size_t rows = 0;
    {
        StoreSourceReader reader(db().path(), nullptr);
        StoredSourceBatch batch;
        while (reader.next(batch)) {
            rows += batch.rows.size();
            if (!batch.rowids.empty()) reader.rowAt(batch.rowids.front());
        }
    }
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(traceEveryConnection));
    recordedStatements = nullptr;
    EXPECT_GT(rows, 0u);

    std::size_t cacheReads = 0;
    for (const std::string& sql : statements) {
        if (sql.find("next_entity_cache") == std::string::npos) continue;
        ++cacheReads;
        const std::string steps = planOf(sql);
        EXPECT_EQ(steps.find("TEMP B-TREE"), std::string::npos) << sql << "\n  " << steps;
        EXPECT_EQ(steps.find("SCAN next_entity_cache"), std::string::npos) << sql << "\n  " << steps;
    }
    // The ids of a type, its rows, a row by id, a row by rowid, the items in
    // order of their parent and those of one parent.
    EXPECT_GE(cacheReads, 6u) << [&] {
        std::string seen;
        for (const std::string& sql : statements) seen += sql + "\n";
        return seen;
    }();
}

}  // namespace
}  // namespace nurv::testing
