// A process that stages operations on a real file is killed at many points;
// every operation must then be wholly there or wholly absent: rental
// creations, booking activations, refunds of returned items and legacy
// handouts.

#include "cache/legacy/legacy_rental_inventory_cache.h"
#include "cache/records/projections/inventory_category_catalog.h"
#include "cache/records/projections/stored_inventory_category_catalog.h"
#include "core/crypto/identifiers.h"
#include "core/database/main_database.h"
#include "core/net/legacy_api_client.h"
#include "core/sqlite/sqlite_database.h"
#include "rentals/changes/refund/build_rental_refund_operation.h"
#include "rentals/operations/bodies/build_booking_activate_operation.h"
#include "rentals/operations/bodies/build_rental_create_operation.h"
#include "rentals/operations/legacy/insert_pending_legacy_rental.h"
#include "rentals/operations/store/business_operation_store.h"
#include "rentals/operations/store/record_cash_entries.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "category_registry_fixture.h"
#include "core/net/http_test_support.h"
#include "operations_fixture.h"
#include "support/async_test.h"

namespace nurv {
namespace {

// Names the environment variable that both passes the data folder to the child and tells the
// child's test case that it may run.
const char* const kChildFolder = "NURV_OPERATION_CRASH_FOLDER";

// Pads n to twelve digits so that the text has the shape of a UUID: 7 gives an id ending in
// 000000000007. The same n gives the same id, which ties the rows of one round together.
std::string operationId(int n) {
    char text[64];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return text;
}

// Uses a head of its own, so the cash row of round n cannot share an id with the operation of
// round n.
std::string cashId(int n) {
    char text[64];
    std::snprintf(text, sizeof text, "cccccccc-0000-4000-8000-%012d", n);
    return text;
}

// The head must be the eight characters of a UUID's first group. It marks the kind of row, and the
// queries after the kill pick rows out by it, for example with LIKE 'd5d5d5d5-%'.
std::string numberedId(const char* head, int n) {
    char text[64];
    std::snprintf(text, sizeof text, "%s-0000-4000-8000-%012d", head, n);
    return text;
}

// The rows a rental creation and a booking activation of number n need.
void seedRentalRows(BusinessOperationStore& store, SqliteDatabase& db, const std::string& pointId, int n) {
    // Writes straight to the entity cache without staging an operation. The seeds therefore add
    // nothing to the outbox, and the check that events equal operations depends on that.
    const auto seed = [&](const std::string& type, const std::string& id, const Json& payload) {
        EntityCacheWriteOptions options;
        options.revision = 1;
        store.entityCache().writeEntityCacheRecord(db, "2026-01-01T00:00:00.000Z", id, type, "upsert", payload,
                                                   options);
    };
    seed("clients", numberedId("c1c1c1c1", n), Json::object({{"id", numberedId("c1c1c1c1", n)}}));
    // Two available bikes: the first head is for the rental creation, the second for the booking
    // activation. They are separate because each operation must turn its own bike into a rented
    // one.
    for (const char* head : {"b1b1b1b1", "b2b2b2b2"}) {
        seed("bikes", numberedId(head, n),
             Json::object({{"id", numberedId(head, n)},
                           {"point_id", pointId},
                           {"category", "adult"},
                           {"status", "available"},
                           {"revision", 1}}));
    }
    // A running rental of one item paid 600, for the refund of round n.
    seed("bikes", numberedId("b5b5b5b5", n),
         Json::object(
             {{"id", numberedId("b5b5b5b5", n)}, {"point_id", pointId}, {"status", "rented"}, {"revision", 1}}));
    // Starts as active and fully paid, with nothing completed. A completed status found later can
    // thus only come from the refund.
    seed("rentals", numberedId("d5d5d5d5", n),
         Json::object({{"id", numberedId("d5d5d5d5", n)},
                       {"point_id", pointId},
                       {"client_id", numberedId("c1c1c1c1", n)},
                       {"status", "active"},
                       {"payment_status", "paid"},
                       {"payment_method", "cash"},
                       {"paid_amount", 600.0},
                       {"total_amount", 600.0},
                       {"revision", 1}}));
    seed("rental_items", numberedId("15151515", n),
         Json::object({{"id", numberedId("15151515", n)},
                       {"rental_id", numberedId("d5d5d5d5", n)},
                       {"bike_id", numberedId("b5b5b5b5", n)},
                       {"price", 600.0},
                       {"status", "active"}}));
    // With no prepayment, the whole 100 is still to be paid, and the activation brings exactly
    // that much in cash.
    seed("bookings", numberedId("b0b0b0b0", n),
         Json::object({{"id", numberedId("b0b0b0b0", n)},
                       {"point_id", pointId},
                       {"client_id", numberedId("c1c1c1c1", n)},
                       {"status", "reserved"},
                       {"total_amount", 100.0},
                       {"prepayment_amount", 0.0}}));
    // Ties the booking to the second bike, the one the activation selects and expects at revision
    // 1.
    seed("booking_items", numberedId("22222222", n),
         Json::object({{"id", numberedId("22222222", n)},
                       {"booking_id", numberedId("b0b0b0b0", n)},
                       {"bike_id", numberedId("b2b2b2b2", n)}}));
}

// One rental creation and one booking activation of number n, each its own
// business operation.
void stageRentalOperations(BusinessOperationStore& store, int n) {
    const std::string pointId = "a0a0a0a0-0000-4000-8000-000000000001";
    LoginRecord admin;
    admin.role = "super_admin";
    admin.login = "anna";
    EmployeeRecord employee;
    employee.id = 7;
    employee.local_ref = "eeeeeeee-0000-4000-8000-000000000001";
    const RentalPoint point{1, "Набережная", pointId};
    // The temporary pointer lives until the call ends, so the reference stays valid throughout the
    // seeding. No transaction is opened here, so a kill may leave seed rows without their
    // operation; the checks below leave those out by id head or status.
    seedRentalRows(store, *store.openPreparedDatabase(), pointId, n);
    RentalCreateInputs create;
    create.login = &admin;
    // No shift is given in these inputs, so the creation depends on this permission and on the
    // administrator's role.
    create.shiftlessPermitted = true;
    create.clientId = numberedId("c1c1c1c1", n);
    create.employee = employee;
    create.point = point;
    create.rentalId = numberedId("d1d1d1d1", n);
    create.tariffType = "hourly";
    create.start = *Instant::parseIso8601("2026-01-01T10:00:00Z");
    create.plannedEnd = *Instant::parseIso8601("2026-01-01T11:00:00Z");
    create.occurredAt = create.start;
    create.items = {
        RentalItemPriceLine{numberedId("11111111", n), numberedId("b1b1b1b1", n), Money::fromRoubles(600), 1, {}, {}}};
    testing::runTask(buildRentalCreateOperation(&store, create));
    BookingActivateInputs activate;
    // This head differs from the one operationId uses, so the activation of round n cannot share
    // an id with the crash_test operation of the same round.
    activate.operationId = numberedId("0a0a0a0a", n);
    activate.login = &admin;
    activate.booking.local_booking_id = numberedId("b0b0b0b0", n);
    activate.total = Money::fromRoubles(100);
    // Equals the booking's total of 100, so the activation leaves nothing unpaid.
    activate.cashEntries = {CashEntryDraft{std::nullopt, Money::fromRoubles(100), "cash", "Прокат", ""}};
    activate.employee = employee;
    activate.occurredAt = create.start;
    activate.plannedEnd = create.plannedEnd;
    activate.point = point;
    activate.selectedBikeIds = {numberedId("b2b2b2b2", n)};
    // Must match the revision the bike was seeded with in this round.
    activate.expectedRevisions[numberedId("b2b2b2b2", n)] = 1;
    testing::runTask(buildBookingActivateOperation(&store, activate));
    // 200 of the seeded rental back to the client's balance: its item and
    // bike, the rental, the refund row, the balance and the event.
    RentalRefundInputs refund;
    refund.login = &admin;
    refund.clientId = numberedId("c1c1c1c1", n);
    refund.employee = employee;
    refund.occurredAt = create.start;
    // Less than the 600 paid, although the one item of the rental is returned. The checks
    // therefore look for a completed rental together with a client balance of 200.
    refund.refundAmount = Money::fromRoubles(200);
    refund.point = point;
    // Sends the money to the client's balance and not to cash. The seeded client has no balance
    // field, so the field's presence marks a refund that was committed.
    refund.refundMethod = "balance";
    refund.rentalId = numberedId("d5d5d5d5", n);
    refund.itemIds = {numberedId("15151515", n)};
    refund.rentalRevision = 1;
    testing::runTask(buildRentalRefundOperation(&store, refund));
}

// A legacy handout of bike n: its rental_cache row, its bike and its
// "rental.create" row.
void insertLegacyRental(LegacyRentalInventoryCache& cache, MainDatabase& database, const Clock& clock, int n) {
    // The free bike is written on its own, ahead of the handout. A kill between the two leaves a
    // free bike with no rental, so the checks count only rented bikes.
    database.open()->execute(
        "INSERT INTO inventory_cache (id, name, point_name, status, cached_at) VALUES (?, 'Велосипед', 'Центр', "
        "'free', 'x')",
        {n});
    PendingLegacyRentalInputs in;
    in.client.id = n;
    in.deviceId = "dev-1";
    // Differs for each n, so handouts of different rounds do not fall into one group.
    in.groupId = "vantle_" + std::to_string(n);
    in.price = Money::fromRoubles(100);
    in.hours = 1;
    in.bike.id = n;
    in.pointName = "Центр";
    in.start = *Instant::parseIso8601("2026-01-01T10:00:00Z");
    in.tariffKind = "hourly";
    insertPendingLegacyRental(cache, database, clock, in);
}

// Run only as the child of the test below: stages operations until killed
// and reports each commit on standard output.
TEST(BusinessOperationCrashChild, StagesOperationsUntilKilled) {
    const char* folder = std::getenv(kChildFolder);
    // In a normal run of the suite the variable is absent and the case is skipped; otherwise its
    // endless loop would hang the whole run.
    if (folder == nullptr) GTEST_SKIP() << "runs only as the crash test's child";
    AppDataLocation location;
    location.appDataEnv = folder;
    location.platformSupportDir = std::string(folder) + "/platform";
    MainDatabase database(location);
    testing::FakeClock clock;
    BusinessOperationStore store(
        database, [] { return std::optional<std::string>("actor-1"); }, {}, clock);
    LegacyApiClient api(testing::configFor("http://127.0.0.1:9"), clock);
    LegacyRentalInventoryCache legacy(database, api, clock);
    const std::shared_ptr<SqliteDatabase> db = store.openPreparedDatabase();
    db->execute("INSERT OR REPLACE INTO app_meta (key, value) VALUES (?, ?)",
                {kInventoryCategoryRegistryKeyV2, inventoryCategoryCatalogToJson(testing::sampleRegistry()).dump()});
    // Has no end of its own; only the signal from the parent stops it. Numbers start at 1 and have
    // no gaps, so the highest number present must equal the count of rounds.
    for (int n = 1;; ++n) {
        const std::string id = operationId(n);
        const std::string at = "2026-01-01T10:00:00.000Z";
        // The two item rows, the cash row and the staged operation with its event share one
        // transaction. A kill inside it must leave none of them, and a kill after it must leave
        // them all.
        db->transaction([&] {
            for (const char* part : {"a", "b"}) {
                upsertProjectedEntityRow(store.entityCache(), *db, id + "-" + part, "crash_items", at,
                                         Json::object({{"operation", id}, {"part", part}}), "point", 1);
            }
            const Json cash = Json::array({Json::object({{"id", cashId(n)}, {"amount", n}, {"operation", id}})});
            // Runs before the cash row is recorded. Ids come from n, so on a fresh file each round
            // brings one that has not been used.
            requireUniqueCashOperationIds(*db, cash);
            recordCashEntries(store.entityCache(), *db, cash, "point", at);
            store.stageBusinessOperation(*db, "event-" + id, at, id,
                                         Json::object({{"id", id}, {"kind", "crash_test"}, {"n", n}}), "point");
        });
        // The order within a round matters to the checks. The crash_test operation comes first,
        // then creation, activation and refund, and the legacy handout last, so a later step being
        // present implies the earlier ones of its round.
        stageRentalOperations(store, n);
        insertLegacyRental(legacy, database, clock, n);
        // Printed after the last commit of the round, so a reported n vouches for everything up to
        // round n. Standard output is a pipe here and is buffered in blocks, so without the flush
        // the parent would wait for a line that is still in memory.
        std::printf("committed %d\n", n);
        std::fflush(stdout);
    }
}

// A started process and the read end of its output. A pid of -1 means there is nothing to kill or
// wait for. The struct frees nothing by itself: whoever holds it must reap the process and close
// the stream.
struct Child {
    pid_t pid = -1;
    std::FILE* output = nullptr;
};

Child startChild(const std::string& folder) {
    // The child replaces itself with a new run of this same test program, limited to the child
    // case, so it starts without the parent's open databases or threads. If that fails it leaves
    // with 127 at once and does not go on running the parent's tests. A failed pipe gives a Child
    // with no process, which the caller's assertion catches.
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::setenv(kChildFolder, folder.c_str(), 1);
        // The child runs its one case whatever shard of the suite started it.
        ::unsetenv("GTEST_TOTAL_SHARDS");
        ::unsetenv("GTEST_SHARD_INDEX");
        ::execl("/proc/self/exe", "crash-child", "--gtest_filter=BusinessOperationCrashChild.*", nullptr);
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    // The parent's write end is closed before this, and so before a later child is forked. No
    // sibling can hold it open, and reading reaches the end of the file as soon as this child
    // dies. A failed fork comes back as pid -1.
    return Child{pid, ::fdopen(pipeEnds[0], "r")};
}

class BusinessOperationCrashTest : public testing::TempDirTest {};

TEST_F(BusinessOperationCrashTest, EachOperationIsWhollyThereOrWhollyAbsentAfterAKill) {
    // The children start together, each on its own file, and each is killed
    // once it has reported its number of commits; the others commit on
    // meanwhile, so the kill lands at a different point of the loop each time.
    const int killPoints[] = {1, 2, 5, 11, 23, 47};
    // Declared before the guard below, so it is destroyed after it and the guard still finds its
    // entries.
    std::vector<std::pair<int, Child>> children;
    // A child left running by a failed assertion is killed all the same.
    struct KillLeftovers {
        // A reference, not a copy: the guard has to see children added later and the pids that are
        // reset once a child has been reaped.
        std::vector<std::pair<int, Child>>& children;
        ~KillLeftovers() {
            for (auto& entry : children) {
                // Leaves out children that never started or were already reaped. The test is
                // essential, because kill with pid -1 signals every process the user may signal,
                // and with 0 the whole process group.
                if (entry.second.pid <= 0) continue;
                ::kill(entry.second.pid, SIGKILL);
                ::waitpid(entry.second.pid, nullptr, 0);
            }
        }
    } leftovers{children};
    // All children are started before the first one is waited for. The folder name carries the
    // kill point, which lets the checking loop find the same file again.
    for (const int killAfter : killPoints) {
        const std::string folder = (tempDir() / ("run" + std::to_string(killAfter))).string();
        std::filesystem::create_directories(folder);
        children.emplace_back(killAfter, startChild(folder));
        ASSERT_GT(children.back().second.pid, 0);
        ASSERT_NE(children.back().second.output, nullptr);
    }
    for (auto& [killAfter, child] : children) {
        int reported = 0;
        char line[128];
        // Lines that are not commit reports, such as GoogleTest's own output, do not match and
        // leave the count as it was. For a kill point of 5 the loop ends after "committed 5"; if
        // the child dies early, fgets returns null and the assertion on the count fails.
        while (reported < killAfter && std::fgets(line, sizeof line, child.output) != nullptr) {
            if (std::sscanf(line, "committed %d", &reported) != 1) continue;
        }
        ::kill(child.pid, SIGKILL);
        int status = 0;
        ::waitpid(child.pid, &status, 0);
        // Marks the child as reaped. The system may give its number to another process, which the
        // guard must not kill.
        child.pid = -1;
        std::fclose(child.output);
        ASSERT_EQ(reported, killAfter) << "the child stopped before reporting its commits";
        // Makes sure the child was ended by the signal and had not left by itself, as it would
        // after a skip or a failed start. Otherwise the file would show an orderly exit and prove
        // nothing about crashes.
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    for (const int killAfter : killPoints) {
        const std::string folder = (tempDir() / ("run" + std::to_string(killAfter))).string();
        std::filesystem::path file;
        // The child's data may lie at some depth below its folder, so the file is searched for by
        // name.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (entry.path().filename() == "karisto_next.db") file = entry.path();
        }
        ASSERT_FALSE(file.empty());
        // This is the first query on the file after the kill, so SQLite has to recover here from a
        // transaction that was cut short. The counts below mean little unless the file itself is
        // intact.
        EXPECT_EQ(testing::sqlite3Output(file, "PRAGMA integrity_check"), "ok") << killAfter;
        // Counts rounds by the operation staged first in each. The other expected numbers are
        // worked out from this one, from allOperations and from refunds.
        const int operations = std::stoi(
            testing::sqlite3Output(file,
                                   "SELECT COUNT(*) FROM next_entity_cache WHERE entity_type='business_operations' AND "
                                   "json_extract(payload_json,'$.kind')='crash_test'"));
        const int allOperations = std::stoi(testing::sqlite3Output(
            file, "SELECT COUNT(*) FROM next_entity_cache WHERE entity_type='business_operations'"));
        // A refund is stored under the kind partial_rental_return, and it is the last of the four
        // operations in a round.
        const int refunds = std::stoi(
            testing::sqlite3Output(file,
                                   "SELECT COUNT(*) FROM next_entity_cache WHERE entity_type='business_operations' AND "
                                   "json_extract(payload_json,'$.kind')='partial_rental_return'"));
        // Each rental operation is there with its rental, item, bike and
        // event, or not at all; at most the last round is incomplete.
        EXPECT_GE(allOperations, 4 * operations - 3);
        // Only the round that was cut short may lack its refund. With 6 rounds begun there are 5
        // or 6 refunds.
        EXPECT_GE(refunds, operations - 1);
        // Each refund has its item returned, its bike freed, its rental
        // completed, its refund row, the client's balance and its event.
        EXPECT_EQ(testing::sqlite3Output(
                      file,
                      "SELECT COUNT(*) FROM next_entity_cache b WHERE b.entity_type='business_operations' AND "
                      "json_extract(b.payload_json,'$.kind')='partial_rental_return' AND (SELECT "
                      "json_extract(r.payload_json,'$.status') FROM next_entity_cache r WHERE r.entity_type='rentals' "
                      "AND r.entity_id=json_extract(b.payload_json,'$.rental_id'))='completed' AND (SELECT "
                      "json_extract(i.payload_json,'$.status') FROM next_entity_cache i WHERE "
                      "i.entity_type='rental_items' AND i.parent_id=json_extract(b.payload_json,'$.rental_id'))="
                      "'completed' AND (SELECT COUNT(*) FROM next_entity_cache c WHERE c.entity_type='cash_operations' "
                      "AND json_extract(c.payload_json,'$.entity_type')='rental_refund' AND "
                      "json_extract(c.payload_json,'$.entity_id')=json_extract(b.payload_json,'$.rental_id')) = 1 "
                      "AND (SELECT json_extract(k.payload_json,'$.balance') FROM next_entity_cache k WHERE "
                      "k.entity_type='clients' AND k.entity_id=json_extract(b.payload_json,'$.client_id')) = 200 AND "
                      "(SELECT COUNT(*) FROM next_outbox_events e WHERE e.entity_id=b.entity_id) = 1"),
                  std::to_string(refunds));
        // The query above goes from operations to their rows; this one goes the other way and
        // would find a refund row whose operation is missing.
        EXPECT_EQ(testing::sqlite3Output(file,
                                         "SELECT COUNT(*) FROM next_entity_cache WHERE entity_type='cash_operations' "
                                         "AND json_extract(payload_json,'$.entity_type')='rental_refund'"),
                  std::to_string(refunds));
        // The refunded rental, item and bike were seeded as active, active and rented, so these
        // statuses come only from a refund. Each refund changes all three: 5 refunds must give
        // exactly 15 such rows, and a refund written in part would break the sum.
        EXPECT_EQ(testing::sqlite3Output(file,
                                         "SELECT COUNT(*) FROM next_entity_cache WHERE ((entity_type='rentals' AND "
                                         "entity_id LIKE 'd5d5d5d5-%') OR (entity_type='rental_items' AND entity_id "
                                         "LIKE '15151515-%') OR (entity_type='bikes' AND entity_id LIKE "
                                         "'b5b5b5b5-%')) AND json_extract(payload_json,'$.status') IN ('completed', "
                                         "'available')"),
                  std::to_string(3 * refunds));
        // A balance without its refund operation would mean money credited by a half-written
        // refund. Seeded clients have no balance, so counting the field is enough.
        EXPECT_EQ(testing::sqlite3Output(file,
                                         "SELECT COUNT(*) FROM next_entity_cache WHERE entity_type='clients' AND "
                                         "json_extract(payload_json,'$.balance') IS NOT NULL"),
                  std::to_string(refunds));
        // Taking the crash_test operations and the refunds from the total leaves creations and
        // activations. Each must have one rental, one item and one event. For 21 operations in
        // all, 6 of them crash_test and 5 refunds, the query must give 10.
        EXPECT_EQ(testing::sqlite3Output(
                      file,
                      "SELECT COUNT(*) FROM next_entity_cache b WHERE b.entity_type='business_operations' AND "
                      "json_extract(b.payload_json,'$.kind') IN ('rental_create','booking_activate') AND "
                      "(SELECT COUNT(*) FROM next_entity_cache r WHERE r.entity_type='rentals' AND "
                      "r.entity_id=json_extract(b.payload_json,'$.rental_id')) = 1 AND (SELECT COUNT(*) FROM "
                      "next_entity_cache i WHERE i.entity_type='rental_items' AND "
                      "i.parent_id=json_extract(b.payload_json,'$.rental_id')) = 1 AND (SELECT COUNT(*) FROM "
                      "next_outbox_events e WHERE e.entity_id=b.entity_id) = 1"),
                  std::to_string(allOperations - operations - refunds));
        // Catches a rental left behind without an operation. The rentals seeded for the refunds
        // exist before their operation does and are left out by their id head.
        EXPECT_EQ(testing::sqlite3Output(file,
                                         "SELECT COUNT(*) FROM next_entity_cache WHERE entity_type='rentals' AND "
                                         "entity_id NOT LIKE 'd5d5d5d5-%'"),
                  std::to_string(allOperations - operations - refunds));
        // Both operations hand out one bike each. Bikes seeded for the refunds start as rented and
        // must be left out, or an interrupted round would add one too many.
        EXPECT_EQ(testing::sqlite3Output(file,
                                         "SELECT COUNT(*) FROM next_entity_cache WHERE entity_type='bikes' AND "
                                         "json_extract(payload_json,'$.status')='rented' AND entity_id NOT LIKE "
                                         "'b5b5b5b5-%'"),
                  std::to_string(allOperations - operations - refunds));
        // At least, not exactly: the child keeps committing between its report and the arrival of
        // the signal.
        EXPECT_GE(operations, killAfter);
        // One event for each operation of any kind, and none from the seeds. An event without an
        // operation, or the reverse, shifts this count.
        EXPECT_EQ(testing::sqlite3Output(file, "SELECT COUNT(*) FROM next_outbox_events"),
                  std::to_string(allOperations));
        // Two rows, "a" and "b", for each round. An odd number would mean a transaction that was
        // cut in half.
        EXPECT_EQ(
            testing::sqlite3Output(file, "SELECT COUNT(*) FROM next_entity_cache WHERE entity_type='crash_items'"),
            std::to_string(2 * operations));
        // Only the cash rows of the crash_test rounds carry an operation field, so the cash rows
        // of activations and refunds stay out of the count.
        EXPECT_EQ(testing::sqlite3Output(file,
                                         "SELECT COUNT(*) FROM next_entity_cache WHERE "
                                         "entity_type='cash_operations' AND json_extract(payload_json,'$.operation') "
                                         "IS NOT NULL"),
                  std::to_string(operations));
        // Operations are staged in order, so the ones present are 1..count,
        // each with its rows and exactly one event.
        EXPECT_EQ(testing::sqlite3Output(
                      file,
                      "SELECT COUNT(*) FROM next_entity_cache b WHERE b.entity_type='business_operations' AND "
                      "(SELECT COUNT(*) FROM next_entity_cache i WHERE i.entity_type='crash_items' AND "
                      "json_extract(i.payload_json,'$.operation')=b.entity_id) = 2 AND (SELECT COUNT(*) FROM "
                      "next_outbox_events e WHERE e.entity_id=b.entity_id) = 1 AND (SELECT COUNT(*) FROM "
                      "next_entity_cache c WHERE c.entity_type='cash_operations' AND "
                      "json_extract(c.payload_json,'$.operation')=b.entity_id) = 1"),
                  std::to_string(operations));
        // The highest number equals the count of rounds, so no round in between was lost. Events
        // of the other operations have no such number, and MAX passes over their nulls.
        EXPECT_EQ(testing::sqlite3Output(file, "SELECT MAX(json_extract(payload_json,'$.n')) FROM next_outbox_events"),
                  std::to_string(operations));
        // Each legacy handout has its rental_cache row, its rented bike and
        // its outbox row, or none of them.
        const std::string legacyRentals =
            testing::sqlite3Output(file, "SELECT COUNT(*) FROM rental_cache WHERE local_state = 'pending_create'");
        // The handout is the last step before the report, so every reported round must have one.
        EXPECT_GE(std::stoi(legacyRentals), killAfter);
        // Looks at all rows of rental_cache, while the expected number counts the pending ones.
        // Each pending handout needs exactly one matching outbox row and a bike marked as rented.
        EXPECT_EQ(testing::sqlite3Output(
                      file,
                      "SELECT COUNT(*) FROM rental_cache r WHERE (SELECT COUNT(*) FROM outbox_operations o WHERE "
                      "o.operation_type = 'rental.create' AND json_extract(o.payload_json, '$.inventory_id') = "
                      "r.inventory_id) = 1 AND (SELECT status FROM inventory_cache i WHERE i.id = r.inventory_id) = "
                      "'rented'"),
                  legacyRentals);
        // Together with the next check this rules out the opposite remains: an outbox row or a
        // rented bike whose handout is missing.
        EXPECT_EQ(testing::sqlite3Output(file, "SELECT COUNT(*) FROM outbox_operations"), legacyRentals);
        EXPECT_EQ(testing::sqlite3Output(file, "SELECT COUNT(*) FROM inventory_cache WHERE status = 'rented'"),
                  legacyRentals);
    }
}

}  // namespace
}  // namespace nurv
