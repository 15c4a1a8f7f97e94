// The report capture's one-stream reads beside the lists a pass reads
// through its memo, on the same season-like cache: the rentals with their
// items and the rental-to-point map, the clients and the pass's clients
// lookup, and the snapshot of a run that streams them beside one whose
// caller's memo holds every row.

#include "analytics/reports/report_snapshot_run.h"

#include "cache/lists/cached_client_lists.h"
#include "cache/lists/cached_rental_lists.h"
#include "cache/lists/cash_drawer_state_reader.h"
#include "cache/lists/entity_cache_list_reader.h"
#include "cache/records/projections/cached_clients_map.h"
#include "cache/store/entity_cache_store.h"
#include "core/base/errors.h"
#include "core/database/main_database.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "report_sources_fixture.h"
#include "support/async_test.h"
#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace nurv::testing {
namespace {

// The tuple holds references into the record, so it must be compared while both records are alive.
// It takes in every field listed here, so a stream that drops one of them fails the comparison.
auto clientFields(const ClientRecord& c) {
    return std::tie(c.id, c.last_name, c.first_name, c.middle_name, c.phone, c.phone_normalized, c.has_card, c.passport,
                    c.address, c.referral_source, c.registration_point_id, c.registration_point_name,
                    c.registration_channel, c.created_at, c.photo_url, c.local_client_id, c.balance, c.bonus_balance,
                    c.debt_balance, c.is_blacklisted, c.blacklist_reason, c.blacklist_updated_at,
                    c.blacklist_updated_by_user_id, c.local_state);
}

auto lookupFields(const ClientLookupRecord& c) {
    return std::tie(c.id, c.local_client_id, c.display_name, c.phone_normalized);
}

// Points are compared by value, so two maps agree only when the id, the name and the external id
// all do.
auto pointFields(const RentalPoint& p) { return std::tie(p.id, p.name, p.external_id); }

// Each test gets a new cache with the same rows. The clock stands at 20 May 2026, after all the
// seeded rentals, which run from 10 to 19 May.
class ReportCaptureReadsTest : public ReportSourcesTest {
protected:
    // The order matters: the sources have to be open before seeding, since putRow writes through
    // the store and the database. TearDown goes the other way and closes the sources before the
    // base fixture ends.
    void SetUp() override {
        ReportSourcesTest::SetUp();
        openSources("2026-05-20T09:00:00Z");
        seedSeason();
    }
    void TearDown() override {
        closeSources();
        ReportSourcesTest::TearDown();
    }
    // The write time is the same for all rows; only changedAt varies. A "delete" row still carries
    // its payload, so a reader has to go by the operation, not by an empty payload, to leave it
    // out.
    void putRow(const std::string& type, const std::string& id, const Json& payload,
                const std::string& operation = "upsert", const std::string& changedAt = "2026-05-01T18:00:00Z") {
        EntityCacheWriteOptions options;
        options.changedAt = changedAt;
        store->writeEntityCacheRecord(*database->open(), "2026-05-01T18:05:00.000Z", id, type, operation, payload,
                                      options);
    }
    // Points, bikes at two of them, clients (two of one phone, one deleted,
    // one with neither name nor phone), rentals with none, one or two items
    // (a deleted item, a cancelled one), a deleted rental, rentals at a point
    // id no cached point has (placed by their first item's bike) and cash.
    void seedSeason() {
        putRow("rental_points", "p0", {{"name", "Центр"}});
        putRow("rental_points", "p1", {{"name", "Набережная"}});
        // Even bikes stand at p0 and odd ones at p1. The placing of the rentals with an unknown
        // point rests on this parity.
        for (int i = 0; i < 6; ++i) {
            putRow("bikes", "b" + std::to_string(i),
                   {{"name", "Велосипед " + std::to_string(i)},
                    {"category", i % 3 == 0 ? "kids" : "adult"},
                    {"status", i == 5 ? "InRepair" : "Available"},
                    {"point_id", i % 2 == 0 ? "p0" : "p1"}});
        }
        // The phone's last digit is i % 7, so cl-0 and cl-7 share a number while their names and
        // change times differ. The eight rows therefore come out as seven people.
        for (int i = 0; i < 8; ++i) {
            const std::string n = std::to_string(i);
            putRow("clients", "cl-" + n,
                   {{"full_name", "Клиентов Клиент " + n},
                    {"phone", "+7916000000" + std::to_string(i % 7)},
                    {"club_card", i % 3 == 0},
                    {"registration_point_id", i % 2 == 0 ? "p0" : "p1"},
                    {"created_at", "2026-05-0" + std::to_string(1 + i % 9) + "T09:00:00Z"},
                    {"updated_at", "2026-05-0" + std::to_string(1 + i % 5) + "T09:00:00Z"}},
                   "upsert", "2026-05-0" + std::to_string(1 + i % 4) + "T10:00:00Z");
        }
        putRow("clients", "cl-deleted", {{"full_name", "Удалённый"}, {"phone", "+79160000099"}}, "delete");
        putRow("clients", "cl-blank", {{"balance", 5}});
        putRow("client_debts", "debt-1",
               {{"client_id", "cl-2"}, {"amount", 400}, {"status", "open"}, {"occurred_at", "2026-05-03T10:00:00Z"}});
        // The digit n is pasted into the dates ("2026-05-1" + n), so the loop cannot go past 9
        // without making invalid days. Rentals 3 and 7 get the unknown point, 8 is cancelled and 9
        // is still active.
        for (int i = 0; i < 10; ++i) {
            const std::string n = std::to_string(i);
            const std::string point = i == 3 || i == 7 ? "p-elsewhere" : i % 2 == 0 ? "p0" : "p1";
            putRow("rentals", "rn-" + n,
                   {{"client_id", "cl-" + std::to_string(i % 8)},
                    {"status", i == 9   ? "active"
                               : i == 8 ? "cancelled"
                                        : "closed"},
                    {"point_id", point},
                    {"start_time", "2026-05-1" + n + "T10:00:00Z"},
                    {"planned_end_time", "2026-05-1" + n + "T18:00:00Z"},
                    {"deposit", 3000},
                    {"deposit_status", i % 2 == 0 ? "returned" : "received"},
                    {"payment_status", "paid"},
                    {"total_amount", 700 + i},
                    {"created_at", "2026-05-1" + n + "T09:55:00Z"}},
                   "upsert", "2026-05-1" + n + "T18:05:00Z");
            if (i == 4) continue;  // no items
            // The first item's bike decides the point of rn-3 and rn-7: b3 and b1, both at p1.
            putRow("rental_items", "ri-" + n,
                   {{"rental_id", "rn-" + n},
                    {"bike_id", "b" + std::to_string(i % 6)},
                    {"tariff_id", i % 2 == 0 ? "daily" : "night"},
                    {"price", 500 + i},
                    {"status", "returned"},
                    {"start_time", "2026-05-1" + n + "T10:00:00Z"},
                    {"end_time", "2026-05-1" + n + "T18:00:00Z"}});
            // Rentals 0, 3, 6 and 9 get a second item. For rn-3 it is b4 at p0, while its first
            // bike b3 is at p1, so placing the rental by the wrong item would change its point.
            // The one on rn-6 is cancelled.
            if (i % 3 == 0) {
                putRow("rental_items", "ri-" + n + "-second",
                       {{"rental_id", "rn-" + n},
                        {"bike_id", "b" + std::to_string((i + 1) % 6)},
                        {"price", 300},
                        {"status", i == 6 ? "cancelled" : "returned"}});
            }
        }
        // Deleted rows hang on live ones: this item names rn-1, and the deleted rental below names
        // client cl-1 and point p0. A reader that ignored the operation would return extra
        // records.
        putRow("rental_items", "ri-deleted", {{"rental_id", "rn-1"}, {"bike_id", "b2"}, {"price", 99}}, "delete");
        putRow("rentals", "rn-deleted", {{"client_id", "cl-1"}, {"status", "closed"}, {"point_id", "p0"}}, "delete");
        // Operations 2 and 5 are expenses. The last one is dated 28 April, outside the May period
        // that report() asks for, so the date filter has something to drop.
        for (int i = 0; i < 6; ++i) {
            putRow("cash_operations", "co-" + std::to_string(i),
                   {{"type", i % 3 == 2 ? "expense" : "income"},
                    {"amount", 100 + i},
                    {"payment_method", i % 2 == 0 ? "cash" : "card"},
                    {"point_id", i % 2 == 0 ? "p0" : "p1"},
                    {"date", i == 5 ? "2026-04-28" : "2026-05-12"},
                    {"created_at", "2026-05-12T10:00:00Z"}});
        }
    }
    // Both runs of the snapshot test go through here with the same period, point and flags, so the
    // memo is the one thing that can make them differ. A null memo makes the run do its own reads.
    QCoro::Task<ReportSnapshot> report(EntityQueryMemo* memo) {
        return computeReportSnapshot(&service, *Instant::parseIso8601("2026-05-01T00:00:00"),
                                     *Instant::parseIso8601("2026-05-31T00:00:00"), std::nullopt, memo, false, false,
                                     std::string("test"));
    }
};

TEST_F(ReportCaptureReadsTest, OneStreamOfTheRentalsGivesTheListAndThePointMapOfThePass) {
    const EntityCacheListReader reader(*store);
    // The three scopes are no point at all, a point with a blank name and no external id, and a
    // real one. The middle one checks that a point with nothing to match on is treated alike by
    // both ways of reading.
    const std::vector<std::optional<RentalPoint>> scopes = {std::nullopt, RentalPoint{0, " ", std::nullopt},
                                                            RentalPoint{1, "Центр", std::string("p0")}};
    for (const std::optional<RentalPoint>& point : scopes) {
        const std::string name = point ? "«" + point->name + "»" : "all points";
        // A new memo for each scope keeps lists held for one point from answering for the next.
        EntityQueryMemo full(*store);
        const std::vector<RentalRecord> records = listCachedRentalsWithItems(reader, point, &full);
        const std::map<std::string, RentalPoint> map = mapRentalsToPoints(reader, &full);
        // The stream has to give the same result when it has a memo to use and when it has none.
        for (const bool withMemo : {true, false}) {
            EntityQueryMemo streamed(*store);
            const RentalsWithPointMap both =
                listCachedRentalsAndPointMap(reader, point, withMemo ? &streamed : nullptr);
            EXPECT_EQ(both.records, records) << name;
            // Equal sizes, together with every expected id being found below, prove that the two
            // maps have the same keys. The lookup is asserted before at(), which would throw on a
            // missing id.
            ASSERT_EQ(both.pointMap.size(), map.size()) << name;
            for (const auto& [id, mapped] : map) {
                ASSERT_TRUE(both.pointMap.count(id)) << name << " " << id;
                EXPECT_EQ(pointFields(both.pointMap.at(id)), pointFields(mapped)) << name << " " << id;
            }
        }
    }
    EntityQueryMemo full(*store);
    const std::vector<RentalRecord> all = listCachedRentalsWithItems(reader, std::nullopt, &full);
    // Nine live rentals, the two-item ones three records less one cancelled
    // item: the case is not empty.
    EXPECT_GE(all.size(), 10U);
    const std::map<std::string, RentalPoint> map = mapRentalsToPoints(reader, &full);
    // No rental_points row has this id; it occurs only on rentals 3 and 7. Its entry shows that
    // the map also covers ids that can be placed only through a bike.
    ASSERT_TRUE(map.count("p-elsewhere"));
}

TEST_F(ReportCaptureReadsTest, TheClientsReadOnceGiveTheListAndThePassesLookup) {
    const EntityCacheListReader reader(*store);
    EntityQueryMemo full(*store);
    const std::vector<ClientRecord> clients = listCachedClients(*store, clock, 50000, &full);
    const CachedClientsMap lookup = reader.mapCachedClientsById(&full);

    EntityQueryMemo streamed(*store);
    // This call returns the list and also leaves the lookup in the memo, so it has to come before
    // mapCachedClientsById reads that same memo below.
    const std::vector<ClientRecord> list = listCachedClientsHoldingLookup(*store, clock, 50000, streamed);
    // The size is asserted first because the loop indexes both lists together.
    ASSERT_EQ(list.size(), clients.size());
    for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(clientFields(list[i]), clientFields(clients[i])) << i;
    const CachedClientsMap held = reader.mapCachedClientsById(&streamed);
    // The lookup is the one held: no row of the clients was kept for it.
    EXPECT_EQ(streamed.heldRows("clients", std::nullopt, CachedColumns::payload), nullptr);
    ASSERT_EQ(held.size(), lookup.size());
    // The ids cover the two clients of one phone, the one with a debt, the one without name or
    // phone, and the deleted one. A client missing from one lookup must be missing from the other
    // as well.
    for (const std::string id : {"cl-0", "cl-2", "cl-7", "cl-blank", "cl-deleted"}) {
        const ClientLookupRecord* expected = lookup.find(id);
        const ClientLookupRecord* found = held.find(id);
        ASSERT_EQ(found == nullptr, expected == nullptr) << id;
        if (found != nullptr) {
            EXPECT_EQ(lookupFields(*found), lookupFields(*expected)) << id;
        }
    }
    // Two clients of one phone are one person; the nameless one is left out.
    EXPECT_EQ(clients.size(), 7U);
}

TEST_F(ReportCaptureReadsTest, TheSnapshotOfTheStreamedCaptureIsTheOneOverACallersFullMemo) {
    EntityQueryMemo full(*store);
    // The memo is filled before the run, so that the run finds these five types already held and
    // need not stream them.
    for (const char* type : {"bikes", "clients", "rentals", "rental_items", "rental_points"})
        full.memoizedEntityQuery(type, std::nullopt);
    const Json held = reportSnapshotToMap(runTask(report(&full)));
    const Json streamed = reportSnapshotToMap(runTask(report(nullptr)));
    // Comparing the whole text takes in every field of the snapshot map, including those added
    // later. The count below keeps two empty snapshots from passing as equal.
    EXPECT_EQ(streamed.dump(), held.dump());
    EXPECT_GT(streamed.value("rental_count", 0), 0);
}

}  // namespace
}  // namespace nurv::testing
