// Every writer of the legacy queue against a server that applies each
// operation id once: a change sent, applied and its answer lost, then a
// second change of the same row, then a delivery. The server must end with
// the person's last change, and each send tell what became of it.

#include "bookings/operations/legacy_booking_writes.h"
#include "cache/records/expense_record.h"
#include "cash/shifts/writes/legacy_expense_record.h"
#include "cash/shifts/writes/legacy_stale_shift_close.h"
#include "clients/legacy/legacy_client_writer.h"
#include "core/base/errors.h"
#include "core/database/main_database.h"
#include "core/net/legacy_api_client.h"
#include "core/sqlite/sqlite_database.h"
#include "inventory/fleet/legacy_bike_writes.h"
#include "rentals/operations/legacy/queue_legacy_rental_create.h"
#include "repairs/operations/legacy/legacy_repair_outbox.h"
#include "stock/legacy/legacy_part_rows.h"
#include "sync/legacy/legacy_operation_queue.h"
#include "sync/legacy/legacy_operation_sender.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/net/http_test_support.h"
#include "once_applying_legacy_server.h"
#include "support/async_test.h"
#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"
#include "support/temp_dir.h"

namespace nurv {
namespace {

using testing::OnceApplyingLegacyServer;
using testing::runTask;

// Runs the real queue writers and the real sender against a server double that remembers operation
// ids. A change is queued in the local database, sent with its answer lost, followed by a second
// change and sent again; then the server's row, the local queue and the sender's result are
// compared with what the person last asked. The tests share a fixture that holds the database, the
// api and the sender and moves a fake clock on with each send. One test runs a table of writers,
// and three follow a single kind of record through a particular course.
const char* const kDevice = "vantle-device";

// Each test gets its own database in a temporary folder, so no queue or cached row passes from one
// test to another.
class LegacySendersTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        database = std::make_unique<MainDatabase>(testing::dataLocationIn(tempDir()));
        api = std::make_unique<LegacyApiClient>(testing::configFor(server.baseUrl(), "key-1"), clock);
        // The sender is built from the database and the api, so it comes last here and goes first
        // in TearDown.
        sender = std::make_unique<LegacyOperationSender>(*database, *api,
                                                         LegacyOperationSender::DropPendingRentalGroup{}, clock);
    }
    void TearDown() override {
        sender.reset();
        api.reset();
        // The database is closed before the base class removes the folder its file lies in. The
        // check covers a SetUp that ended before the database was made.
        if (database) database->open()->close();
        database.reset();
        TempDirTest::TearDown();
    }
    SqliteDatabase& db() { return *database->open(); }
    // Runs one send to its end. The clock moves a second first, so no two sends happen at the same
    // time by the fake clock.
    LegacySyncResult send() {
        clock.advance(std::chrono::seconds(1));
        return runTask(sender->sendLegacyOperations(kDevice));
    }
    // The first change goes and its answer is lost; the second goes with a
    // delivery that is answered. Each send tells what became of it.
    void sendLostThenDelivered(const std::function<void()>& first, const std::function<void()>& second) {
        first();
        // Set after the first change is queued and right before the send, so the loss falls on the
        // request that carries this change.
        legacy.loseAnswers(1);
        const LegacySyncResult lost = send();
        // The server has applied the change, but the sender has no answer to show it, so it must
        // count nothing as applied.
        EXPECT_EQ(lost.applied, 0);
        EXPECT_NE(lost.message, "Синхронизация применена");
        // Puts the second change clearly later than the lost send.
        clock.advance(std::chrono::seconds(5));
        second();
        const LegacySyncResult delivered = send();
        // At least one, not exactly one: the unanswered operation may go again together with the
        // second change, which makes two.
        EXPECT_GE(delivered.applied, 1);
        EXPECT_EQ(delivered.failed, 0);
        EXPECT_EQ(delivered.message, "Синхронизация применена");
        // Both the unanswered operation and the later change must have left the queue, or they
        // would be sent once more.
        EXPECT_EQ(countPendingLegacyOperations(*database), 0);
    }

    // A complete booking for a client, bike and point that have server ids, so the booking itself
    // is the only thing here that is new to the server.
    LegacyBookingCreate booking() const {
        LegacyBookingCreate c;
        c.client.id = 41;
        c.client.last_name = "Смирнова";
        c.client.first_name = "Ольга";
        c.client.phone_normalized = "+79161234567";
        c.bike.id = 12;
        c.bike.name = "Stels Navigator 500";
        c.bike.category = "adult";
        c.point = RentalPoint{3, "Центр", std::nullopt};
        // Counted from the fake clock, so the start is an hour ahead whatever time the clock
        // shows.
        c.start = clock.now() + std::chrono::hours(1);
        c.hours = 2;
        c.total = Money::fromKopecks(90000);
        return c;
    }
    // Reads the booking as it is now, with whatever the last write or send left in the row. It
    // takes the lowest id and needs at least one booking in the cache.
    BookingRecord bookingRow() {
        return bookingRecordFromRow(*db().queryOne("SELECT * FROM bookings_cache ORDER BY id LIMIT 1"));
    }

    testing::FakeClock clock;
    // The order of these members matters: the server takes the clock's address and the legacy
    // double takes the server, so each is declared after what it uses.
    testing::FakeHttpServer server{&clock};
    OnceApplyingLegacyServer legacy{server};
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<LegacyApiClient> api;
    std::unique_ptr<LegacyOperationSender> sender;
};

// The reproduction: a booking made here, sent, its answer lost, then marked
// a no-show. Folded into the create the server already applied, the no-show
// never reached it.
TEST_F(LegacySendersTest, ABookingChangedAfterItsCreateWentOutReachesTheServer) {
    // Filled when the first step runs; both lambdas capture by reference, so the id can be read
    // once the deliveries are over.
    std::string localId;
    sendLostThenDelivered([&] { localId = createLegacyBooking(*database, clock, kDevice, booking()); },
                          [&] { changeLegacyBookingStatus(*database, clock, kDevice, bookingRow(), "no_show"); });
    // The server files a row made here under "ref:" and its local id, since it had no server id
    // when it was sent.
    const Json row = legacy.row("bookings", "ref:" + localId);
    EXPECT_EQ(row.value("status", Json()), "no_show") << row.dump();
    // The client from the create is still there, so the later status was added to the booking and
    // did not replace it.
    EXPECT_EQ(row.value("client_id", Json()), 41);
}

// Every writer of a change of the legacy backend, by the row it changes.
TEST_F(LegacySendersTest, EveryWriterLeavesTheServerWithTheLastChange) {
    LegacyClientWriter clients(*database, clock);
    // The repair and rental writers work on an open database handle, so the table wraps them in a
    // transaction of their own.
    const auto inTransaction = [this](const std::function<void(SqliteDatabase&)>& write) {
        SqliteDatabase& tx = db();
        tx.transaction([&] { write(tx); });
    };
    // A negative id marks a part made here. The row is read at each call because it does not exist
    // until the case's first step has run.
    const auto localPart = [this] {
        const Json row = *db().queryOne("SELECT id, local_ref, quantity FROM parts_cache WHERE id < 0 LIMIT 1");
        PartStockRecord part;
        part.id = row.at("id").get<std::int64_t>();
        part.local_ref = row.at("local_ref").get<std::string>();
        part.name = "Звонок";
        return part;
    };
    // Without a part the change describes a new one; with a part it sets the quantity of that one.
    const auto partStock = [](std::optional<PartStockRecord> part, std::int64_t quantity) {
        LegacyPartStock change;
        change.deviceId = kDevice;
        change.name = "Звонок";
        change.category = "Аксессуары";
        change.quantity = quantity;
        change.part = std::move(part);
        return change;
    };
    const auto expense = [](double amount) {
        LegacyExpenseInput input;
        input.amount = Money::fromRoubles(amount);
        input.category = "Хозяйственные";
        input.date = "2026-01-01";
        input.deviceId = kDevice;
        input.point = RentalPoint{3, "Центр", std::nullopt};
        return input;
    };
    LegacyFleetWrites fleet{*database, clock, kDevice};
    // Filled by the first step of the bike case and read by its second step and its key, which is
    // why these lambdas capture by reference.
    InventoryItemRecord madeBike;
    InventoryItemRecord knownBike;
    // The known records carry a positive id and no local reference, so their rows on the server
    // are looked up by that number.
    knownBike.id = 12;
    knownBike.name = "Stels Navigator 500";
    PartStockRecord knownPart;
    knownPart.id = 9;
    knownPart.name = "Фляга";
    BookingRecord knownBooking;
    knownBooking.id = 77;

    // key is a function because the local id of a part, bike or expense made here is not known
    // until the first step has run.
    struct Case {
        const char* name;
        std::function<void()> first;
        std::function<void()> second;
        std::string table;
        std::function<std::string()> key;
        const char* field;
        Json last;
    };
    const std::vector<Case> cases = {
        {"booking known to the server: status",
         [&] { changeLegacyBookingStatus(*database, clock, kDevice, knownBooking, "confirmed"); },
         [&] { changeLegacyBookingStatus(*database, clock, kDevice, knownBooking, "no_show"); }, "bookings",
         [] { return std::string("77"); }, "status", "no_show"},
        {"repair made here",
         [&] {
             inTransaction([&](SqliteDatabase& tx) {
                 queueLegacyRepairCreate(tx, clock, kDevice, Json{{"local_repair_id", "rep-1"}, {"status", "new"}});
             });
         },
         [&] {
             // The create has already gone out and been applied when this merge runs. A status
             // folded only into that operation would be skipped as a repeat, and the server would
             // stay at "new".
             inTransaction([&](SqliteDatabase& tx) {
                 mergePendingRepairCreate(tx, clock, "rep-1", Json{{"status", "done"}});
             });
         },
         "repairs", [] { return std::string("ref:rep-1"); }, "status", "done"},
        {"repair known to the server",
         [&] {
             inTransaction([&](SqliteDatabase& tx) {
                 queueLegacyRepairPatch(tx, clock, kDevice, Json{{"status", "work"}}, 5);
             });
         },
         [&] {
             // The second patch of repair 5 must win over the first, which the server has applied
             // without the sender knowing.
             inTransaction([&](SqliteDatabase& tx) {
                 queueLegacyRepairPatch(tx, clock, kDevice, Json{{"status", "done"}}, 5);
             });
         },
         "repairs", [] { return std::string("5"); }, "status", "done"},
        {"rental made here",
         [&] {
             inTransaction([&](SqliteDatabase& tx) {
                 queueLegacyRentalCreate(tx, clock, kDevice,
                                         Json{{"group_id", "grp-1"}, {"inventory_id", 12}, {"price", 500}});
             });
         },
         [&] {
             // The rental's row is found under its group and bike together, grp-1/12, and its
             // price must go from 500 to 700.
             inTransaction([&](SqliteDatabase& tx) {
                 mergePendingLegacyRentalCreate(tx, clock, "grp-1", Json{{"inventory_id", 12}, {"price", 700}});
             });
         },
         "rentals", [] { return std::string("ref:grp-1/12"); }, "price", 700},
        {"part known to the server: stock", [&] { setPartStockQuantity(*database, clock, partStock(knownPart, 5)); },
         [&] { setPartStockQuantity(*database, clock, partStock(knownPart, 3)); }, "parts",
         [] { return std::string("9"); }, "quantity", 3},
        {"part made here: stock", [&] { createPartStockLegacy(*database, clock, partStock(std::nullopt, 4)); },
         [&] { setPartStockQuantity(*database, clock, partStock(localPart(), 2)); }, "parts",
         [&] { return "ref:" + *localPart().local_ref; }, "quantity", 2},
        {"client made here",
         [&] {
             clients.saveLegacyClient(
                 kDevice, Json{{"local_client_id", "cl-1"}, {"phone", "+79161112233"}, {"last_name", "Иванов"}});
         },
         [&] {
             // The same local client id makes this an edit of the client saved above, not a second
             // client.
             clients.saveLegacyClient(
                 kDevice, Json{{"local_client_id", "cl-1"}, {"phone", "+79161112233"}, {"last_name", "Петров"}});
         },
         "clients", [] { return std::string("ref:cl-1"); }, "last_name", "Петров"},
        {"client known to the server",
         [&] {
             clients.queueLegacyClientUpdate(41, kDevice, Json{{"phone", "+79164445566"}, {"last_name", "Орлов"}});
         },
         [&] {
             clients.queueLegacyClientUpdate(41, kDevice, Json{{"phone", "+79164445566"}, {"last_name", "Сидоров"}});
         },
         "clients", [] { return std::string("41"); }, "last_name", "Сидоров"},
        {"bike made here: status",
         [&] {
             // Keeps the returned record, since its local reference is needed to queue the status
             // and to find the row on the server.
             madeBike = createBikeLegacy(fleet, NewBikeInput{"Forward Sporting", "adult", std::nullopt}, "30000");
         },
         [&] { queueLegacyBikeStatus(fleet, madeBike, "repair"); }, "inventory",
         [&] { return "ref:" + madeBike.local_ref.value_or(""); }, "status", "repair"},
        {"bike known to the server: status", [&] { queueLegacyBikeStatus(fleet, knownBike, "repair"); },
         [&] { queueLegacyBikeStatus(fleet, knownBike, "free"); }, "inventory", [] { return std::string("12"); },
         "status", "free"},
        {"expense made here", [&] { queueExpenseRecord(*database, clock, expense(300)); },
         [&] {
             // The expense made by the first step is the one with a negative id; its stored row is
             // what the update starts from.
             const CashOperationRecord row =
                 cashOperationRecordFromRow(*db().queryOne("SELECT * FROM expense_cache WHERE id < 0 LIMIT 1"));
             updateLegacyExpenseRecord(*database, clock, row, expense(450));
         },
         "expense",
         [&] {
             // Reads the id from the table without a condition, which works while the table holds
             // one expense.
             return "ref:" + db().queryValue("SELECT local_expense_id FROM expense_cache LIMIT 1").get<std::string>();
         },
         "amount", 450},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database and one server. Emptying the queue keeps the pending count
        // of one case from including another's; cached rows stay, so the cases use ids of their
        // own.
        db().execute("DELETE FROM outbox_operations");
        sendLostThenDelivered(c.first, c.second);
        // The key is worked out after both changes, when the local ids exist.
        const Json row = legacy.row(c.table, c.key());
        // A field the server never received reads as null, so it fails against the expected value
        // and the row is printed.
        EXPECT_EQ(row.value(c.field, Json()), c.last) << row.dump();
    }
}

// A client made here, its create applied and the answer lost, then edited:
// the edit names the client by the local id its create carried, never by
// the desk's temporary row id, so a server that upserts clients by id
// changes the one client it made. The editor's roads: by the row's id, and
// with the id in the map.
TEST_F(LegacySendersTest, AClientEditAfterItsCreatesAnswerWasLostChangesTheOneClientTheServerMade) {
    legacy.upsertClientsById();
    LegacyClientWriter clients(*database, clock);
    // Looked up at the moment of the edit, because the client's row is made anew for each road.
    const auto rowId = [this] {
        return db().queryValue("SELECT id FROM clients WHERE local_client_id = 'cl-1'").get<std::int64_t>();
    };
    const std::vector<std::function<void()>> edits = {
        [&] {
            clients.queueLegacyClientUpdate(rowId(), kDevice, Json{{"phone", "+79161112233"}, {"last_name", "Петров"}});
        },
        [&] {
            clients.saveLegacyClient(kDevice,
                                     Json{{"id", rowId()}, {"phone", "+79161112233"}, {"last_name", "Петров"}});
        },
    };
    for (std::size_t edit = 0; edit < edits.size(); ++edit) {
        SCOPED_TRACE(edit);
        // The queue, the local clients and the recorded requests are emptied, so the second road
        // starts as the first did. The server keeps its client, and as cl-1 is the same in both
        // rounds, one client must remain after each.
        db().execute("DELETE FROM outbox_operations");
        db().execute("DELETE FROM clients");
        server.clearRequests();
        sendLostThenDelivered(
            [&] {
                clients.saveLegacyClient(
                    kDevice, Json{{"local_client_id", "cl-1"}, {"phone", "+79161112233"}, {"last_name", "Иванов"}});
            },
            edits[edit]);
        // A second client here would mean that the edit reached the server under another identity
        // than the create.
        EXPECT_EQ(legacy.rowCount("clients"), 1u);
        EXPECT_EQ(legacy.row("clients", "ref:cl-1").value("last_name", Json()), "Петров");
        // Looks through the requests of both sends, as the lost one was also received by the
        // server.
        for (const testing::RecordedRequest& request : server.requests()) {
            for (const Json& operation : request.json().value("operations", Json::array())) {
                const Json id = operation.value("payload", Json::object()).value("id", Json());
                // A payload without an id reads as null and passes. A zero or negative number
                // would be a temporary row id from this desk, which means nothing to the server.
                EXPECT_FALSE(id.is_number_integer() && id.get<std::int64_t>() <= 0) << operation.dump();
            }
        }
    }
}

// A row made here whose create went out unanswered cannot be taken back
// here: its deletion is refused as it is, and nothing of it is lost.
TEST_F(LegacySendersTest, ARowWhoseCreateWentOutUnansweredIsNotDeletedSilently) {
    const std::string localId = createLegacyBooking(*database, clock, kDevice, booking());
    // After this send the server has the booking, while the desk cannot tell whether it does.
    legacy.loseAnswers(1);
    EXPECT_EQ(send().applied, 0);
    // Caught by hand because the text is checked too: the refusal must be the one about an
    // unconfirmed row. An exception of another type leaves the test and fails it.
    try {
        deleteLegacyBooking(*database, clock, kDevice, bookingRow());
        ADD_FAILURE() << "the deletion went through";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), kUnconfirmedLegacyRowText);
    }
    // The refused deletion must change nothing: the booking stays in the cache and its create
    // stays pending.
    EXPECT_EQ(db().queryValue("SELECT COUNT(*) FROM bookings_cache"), 1);
    EXPECT_EQ(db().queryValue("SELECT COUNT(*) FROM outbox_operations WHERE status = 'Pending'"), 1);
    // The kept create goes again. The server has already seen its operation id, so it makes no
    // second booking, and the answer that now arrives lets the sender count it as applied.
    EXPECT_EQ(send().applied, 1);
    EXPECT_TRUE(legacy.row("bookings", "ref:" + localId).is_object());
}

}  // namespace
}  // namespace nurv
