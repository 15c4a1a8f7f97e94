/*
 * Checks cash rows that are kept between calls and brought up to date as the cache changes. One
 * kept object goes through a table of changes, each applied to the cache the earlier ones left,
 * and its rows are then compared with a plain read of the same rentals. The content, the count of
 * whole reads and the identity of the returned list are checked at each step. The kept object
 * looks at the store's changes before its rows are asked for.
 */
#include "cache/lists/kept_rental_cash.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

#include "cache_fixture.h"

namespace nurv {
namespace {

using testing::CacheDatabaseTest;

// Only group_id is filled in, so nothing else in the records can tell which rentals' rows are
// wanted.
RentalRecordList listOf(const std::vector<std::string>& rentals) {
    std::vector<RentalRecord> records;
    for (const std::string& id : rentals) {
        RentalRecord record;
        record.group_id = id;
        records.push_back(record);
    }
    return RentalRecordList(std::move(records));
}

// Gives each row as id:category, such as co-b1:Возврат, in the order read. A missing id leaves the
// part before the colon empty.
std::vector<std::string> idsOf(const std::vector<CashOperationRecord>& rows) {
    std::vector<std::string> ids;
    for (const CashOperationRecord& row : rows) ids.push_back(row.local_expense_id.value_or("") + ":" + row.category);
    return ids;
}

class KeptRentalCashTest : public CacheDatabaseTest {
protected:
    // A second put with the same id writes the same row again; the table of changes uses this to
    // alter a category or move a row to another rental.
    void put(const std::string& id, const std::string& rental, const std::string& entityType,
             const std::string& category, const std::string& at) {
        store->runEntityCacheTransaction([&](SqliteDatabase& db) {
            store->upsertEntityCacheRow(db, std::nullopt, id, "cash_operations",
                                        Json{{"type", "income"},
                                             {"category", category},
                                             {"amount", 100},
                                             {"payment_method", "card"},
                                             {"entity_type", entityType},
                                             {"entity_id", rental},
                                             {"created_at", at}},
                                        1);
        });
    }
    void writeElsewhere(const std::string& sql) {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(database->open()->path().c_str(), &other), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
    }
};

// Each change in turn: the kept rows are what a plain read of the listed
// rentals' rows gives now, read whole only where the log cannot tell, and
// the same list object comes back while nothing changed.
TEST_F(KeptRentalCashTest, TheKeptRowsAreThePlainReadOfTheListedRentals) {
    put("co-a1", "rent-a", "rental", "Прокат", "2026-05-01T10:00:00Z");
    put("co-a2", "rent-a", "rental_admin_correction", "Доплата", "2026-05-01T11:00:00Z");
    put("co-b1", "rent-b", "rental_refund", "Возврат", "2026-05-01T09:00:00Z");
    // Stands on a listed rental, yet is expected in no result because of its entity type, as is
    // the repair row below.
    put("co-b-deposit", "rent-b", "rental_deposit", "Залог", "2026-05-01T09:00:00Z");
    put("co-c1", "rent-c", "rental", "Прокат", "2026-05-01T09:00:00Z");
    put("co-repair", "rent-a", "repairs", "Ремонт", "2026-05-01T09:00:00Z");

    struct Change {
        const char* name;
        std::function<void()> apply;
        std::vector<std::string> listed;
        bool whole;
        bool sameObject = false;  // no listed rental's rows came or went
    };
    // The order matters: co-a3 is added by the second step and moved by the fourth. The two steps
    // with an empty apply change only which rentals are listed.
    const std::vector<Change> changes = {
        {"a row of an unlisted rental",
         [&] { put("co-c1", "rent-c", "rental", "Прокат", "2026-05-01T09:30:00Z"); },
         {"rent-a", "rent-b"},
         false,
         true},
        {"a new row of a listed rental",
         [&] { put("co-a3", "rent-a", "rental", "Прокат", "2026-05-01T12:00:00Z"); },
         {"rent-a", "rent-b"},
         false},
        {"a row changed",
         [&] { put("co-a1", "rent-a", "rental", "Оплата", "2026-05-01T10:00:00Z"); },
         {"rent-a", "rent-b"},
         false},
        {"a row moved to an unlisted rental",
         [&] { put("co-a3", "rent-c", "rental", "Прокат", "2026-05-01T12:00:00Z"); },
         {"rent-a", "rent-b"},
         false},
        {"a row deleted",
         [&] {
             // The row is marked deleted through the test's own connection, so no whole read is
             // expected, unlike the write from elsewhere below.
             db().execute(
                 "UPDATE next_entity_cache SET operation = 'delete' WHERE entity_type = 'cash_operations' AND "
                 "entity_id = 'co-b1'");
         },
         {"rent-a", "rent-b"},
         false},
        {"a rental paged in", [] {}, {"rent-a", "rent-b", "rent-c"}, false},
        {"a rental gone from the list", [] {}, {"rent-b", "rent-c"}, false},
        {"another connection's write",
         [&] {
             writeElsewhere(
                 "UPDATE next_entity_cache SET payload_json = json_set(payload_json, '$.category', 'Чужое') "
                 "WHERE entity_type = 'cash_operations' AND entity_id = 'co-c1'");
         },
         {"rent-b", "rent-c"},
         true},
    };

    KeptRentalCash kept;
    kept.lookAtChanges(*store);
    KeptRentalCash::Rows before = kept.rowsOf(*store, listOf({"rent-a", "rent-b"}));
    // Oldest first: co-b1 at 09:00, co-a1 at 10:00, co-a2 at 11:00. co-c1 is absent since rent-c
    // is not listed yet.
    EXPECT_EQ(idsOf(*before), (std::vector<std::string>{"co-b1:Возврат", "co-a1:Прокат", "co-a2:Доплата"}));
    EXPECT_EQ(kept.wholeReads(), 1);
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const int wholeReads = kept.wholeReads();
        change.apply();
        const RentalRecordList listed = listOf(change.listed);
        kept.lookAtChanges(*store);
        const KeptRentalCash::Rows after = kept.rowsOf(*store, listed);
        EXPECT_EQ(idsOf(*after), idsOf(readRentalCashRows(*store, listed)));
        EXPECT_EQ(kept.wholeReads(), wholeReads + (change.whole ? 1 : 0));
        // Compares the list objects, not their rows: a step that touches no listed rental must not
        // produce a new list.
        EXPECT_EQ(after == before, change.sameObject);
        // Nothing changed since: the same object.
        kept.lookAtChanges(*store);
        EXPECT_EQ(kept.rowsOf(*store, listed), after);
        before = after;
    }
    // The sum of the steps: rent-b lost co-b1 to the delete, while rent-c has co-c1 at 09:30,
    // renamed from elsewhere, and co-a3 at 12:00, moved there from rent-a.
    EXPECT_EQ(idsOf(*before), (std::vector<std::string>{"co-c1:Чужое", "co-a3:Прокат"}));
}

}  // namespace
}  // namespace nurv
