/*
 * Drives the legacy repair save against a database file and reads back the queue and the caches. A
 * new repair is queued as a create under a negative local id, and later edits fold into the
 * operation still waiting. For an issued repair the save also moves the difference between the
 * cached parts list and the new one through stock, and a refused move has to leave the database as
 * it was. Edits start from cachedRepair, so a second edit builds on the row the first one left.
 */
#include "cache/legacy/snapshot/legacy_cache_rows.h"
#include "core/base/errors.h"
#include "core/text/typed_decimal.h"
#include "repair_fixture.h"
#include "repairs/operations/legacy/legacy_repair_texts.h"
#include "repairs/operations/legacy/patch_legacy_repair_payment.h"
#include "repairs/operations/legacy/save_legacy_repair.h"
#include "sync/legacy/queued_table_operations.h"

#include <gtest/gtest.h>

#include <limits>

namespace nurv::testing {
namespace {

class LegacyRepairRowsTest : public RepairDatabaseTest {
protected:
    // Sets no total and no existing repair: the save then creates one, priced as labour plus
    // parts, 300.00 + 200.00 = 500.00. The same service is listed twice on purpose, to show that
    // duplicates survive in service_ids.
    LegacyRepairInputs newRepair() const {
        LegacyRepairInputs inputs;
        ClientRecord client;
        client.id = 42;
        client.last_name = "Иванов";
        client.first_name = "Пётр";
        client.phone = "8 (900) 123-45-67";
        inputs.client = client;
        inputs.bikeText = " Forward ";
        inputs.problemText = "Восьмёрка";
        inputs.deviceId = "device-1";
        inputs.labour = Money::fromKopecks(30000);
        inputs.partsAmount = Money::fromKopecks(20000);
        inputs.paymentStatus = "unpaid";
        inputs.paymentMethod = "cash";
        ServiceRecord service;
        service.id = 5;
        service.name = "Правка колеса";
        inputs.services = {service, service};
        inputs.point = point;
        return inputs;
    }
    PartStockRecord part(std::int64_t id, const char* name) const {
        PartStockRecord record;
        record.id = id;
        record.name = name;
        return record;
    }
    void seedPart(std::int64_t id, const char* name, std::int64_t quantity) {
        db().execute("INSERT INTO parts_cache (id, name, quantity, cached_at) VALUES (?, ?, ?, '')",
                     {id, name, quantity});
    }
    // An issued repair 21 that used the parts of `partsIds`, a tube (part 3)
    // of `tubeStock` and two ropes (part 4) in stock.
    void seedIssuedRepair(const std::string& partsIds, std::int64_t tubeStock) {
        db().execute("INSERT INTO repair_cache (id, status, parts_ids, cached_at) VALUES (21, 'issued', ?, '')",
                     {partsIds});
        seedPart(3, "Камера", tubeStock);
        seedPart(4, "Трос", 2);
    }
    // Repair 21 saved with one rope as its only part.
    LegacyRepairInputs oneRopeInstead() {
        LegacyRepairInputs swap = newRepair();
        swap.repair = cachedRepair(21);
        swap.parts = {part(4, "Трос")};
        // Quantities are keyed by part id, so the key has to match a part in the list above.
        swap.partQuantities = {{4, 1}};
        return swap;
    }
    // The row has to exist already: the query's optional result is dereferenced directly.
    RepairRecord cachedRepair(std::int64_t id) {
        return repairRecordFromRow(*db().queryOne("SELECT * FROM repair_cache WHERE id = ?", {id}));
    }
    // The rows of the three tables a legacy save writes, without the rest of the database or its
    // schema.
    std::string legacyDump() {
        return sqlite3Output(file(),
                             "SELECT * FROM outbox_operations; SELECT * FROM repair_cache; SELECT * FROM parts_cache");
    }
};

TEST_F(LegacyRepairRowsTest, TwoEditsOfAnUnsentRepairLeaveOneCreate) {
    const std::string localId = saveLegacyRepair(*database, clock, newRepair());
    // The clock's milliseconds are part of the local id, and the same number negated is the row's
    // id until the server gives one.
    EXPECT_EQ(localId.rfind("vantle_1767225600000_", 0), 0U) << localId;
    const std::int64_t id = -1767225600000;
    RepairRecord repair = cachedRepair(id);
    EXPECT_EQ(repair.local_state, "pending_create");
    EXPECT_EQ(repair.price, Money::fromKopecks(50000));
    EXPECT_EQ(repair.service_ids, "5,5");
    // The inputs carry the code "cash"; the row stores its label.
    EXPECT_EQ(repair.payment_type, "Наличные");

    for (const char* bike : {"Первая правка", "Вторая правка"}) {
        LegacyRepairInputs edit = newRepair();
        edit.repair = cachedRepair(id);
        edit.bikeText = bike;
        // A given total wins over the sum: labour and parts still make 500.00, yet 450.0 is what
        // the create carries.
        edit.total = Money::fromKopecks(45000);
        // The clock moves on, but the row keeps the id made from the first save's time. An edit
        // that derived a new id from the clock would leave a second create in the queue.
        clock.advance(std::chrono::minutes(1));
        saveLegacyRepair(*database, clock, edit);
    }
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT count(*), operation_type, json_extract(payload_json, '$.bike_name'), "
                            "json_extract(payload_json, '$.price') FROM outbox_operations"),
              "1|repair.create|Вторая правка|450.0");
    repair = cachedRepair(id);
    EXPECT_EQ(repair.local_state, "pending_create");
    EXPECT_EQ(repair.bike_name, "Вторая правка");
    // An open repair's closed_at is an empty string, not null, and the optional comparison tells
    // the two apart.
    EXPECT_EQ(repair.closed_at, std::optional<std::string>(""));
}

// Without a total the price is labour and parts summed to the kopeck: 0,10 ₽
// and 0,20 ₽ are 0,30 ₽ in the queued create and the cached row, never the
// 0.30000000000000004 of their doubles.
TEST_F(LegacyRepairRowsTest, APriceWithoutATotalIsTheExactSumOfLabourAndParts) {
    LegacyRepairInputs inputs = newRepair();
    inputs.labour = Money::fromKopecks(10);
    inputs.partsAmount = Money::fromKopecks(20);
    saveLegacyRepair(*database, clock, inputs);
    // 0.3 is the double a JSON text "0.3" reads as; 0.30000000000000004 is not.
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT json_extract(payload_json, '$.price') = 0.3 FROM outbox_operations; SELECT price = "
                            "0.3 FROM repair_cache"),
              "1\n1");
}

TEST_F(LegacyRepairRowsTest, EditsOfASyncedRepairFoldIntoOnePatch) {
    // A positive id without a local state stands for a repair the server already has, so its edits
    // queue repair.patch instead of repair.create.
    db().execute("INSERT INTO repair_cache (id, status, cached_at, admin_name) VALUES (17, 'in_progress', '', 'Анна')");
    LegacyRepairInputs first = newRepair();
    first.repair = cachedRepair(17);
    first.bikeText = "Раз";
    saveLegacyRepair(*database, clock, first);
    LegacyRepairInputs second = newRepair();
    second.repair = cachedRepair(17);
    second.bikeText = "Два";
    // The first edit queued the method "cash"; the merged patch has to carry the later value.
    second.paymentMethod = "Карта";
    saveLegacyRepair(*database, clock, second);
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT count(*), operation_type, row_id, json_extract(payload_json, '$.repair_id'), "
                            "json_extract(payload_json, '$.bike_name'), json_extract(payload_json, "
                            "'$.payment_type') FROM outbox_operations"),
              "1|repair.patch|17|17|Два|Карта");
    EXPECT_EQ(cachedRepair(17).local_state, "pending_patch");
    // The edits name no employee, so the name already in the row has to survive them.
    EXPECT_EQ(cachedRepair(17).admin_name, "Анна");
}

TEST_F(LegacyRepairRowsTest, IssuedRepairPartsMoveStockAndAShortPartQueuesNothing) {
    seedIssuedRepair("3", 0);
    LegacyRepairInputs more = newRepair();
    more.repair = cachedRepair(21);
    more.parts = {part(3, "Камера")};
    // The issued repair already holds one tube, so asking for two needs only 2 - 1 = 1 more. That
    // is why the message says 1 is required and not 2.
    more.partQuantities = {{3, 2}};
    // The dump covers the whole database, so a leftover in any table would show after the refusal.
    const std::string before = sqlite3Output(file(), ".dump");
    try {
        saveLegacyRepair(*database, clock, more);
        FAIL();
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Недостаточно запчасти \"Камера\": доступно 0, требуется 1.");
    }
    EXPECT_EQ(sqlite3Output(file(), ".dump"), before);

    // The tube goes back to stock, 0 + 1 = 1, and the rope is taken from it, 2 - 1 = 1.
    saveLegacyRepair(*database, clock, oneRopeInstead());
    EXPECT_EQ(sqlite3Output(file(), "SELECT id, quantity, local_state FROM parts_cache ORDER BY id"),
              "3|1|pending_patch\n4|1|pending_patch");
    // The patches carry the resulting quantity, not the change: the rope's is 1, although its
    // stock moved by -1.
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT operation_type, row_id, json_extract(payload_json, '$.quantity') FROM "
                            "outbox_operations WHERE operation_type = 'table.patch' ORDER BY row_id"),
              "table.patch|3|1\ntable.patch|4|1");
}

// A stored repair's id list is the server's: a part repeated in it counts up
// to the line bound, as the repair editor counts it, so that swapping the
// part out returns at most that many to its stock.
TEST_F(LegacyRepairRowsTest, ARepeatedIdOfAStoredListCountsUpToTheLineBound) {
    std::string repeated = "3";
    // The string starts with one id and the loop adds 149, so the list names the tube 150 times.
    for (int i = 1; i < 150; ++i) repeated += ",3";
    seedIssuedRepair(repeated, 0);
    saveLegacyRepair(*database, clock, oneRopeInstead());
    // The 150 repeats count as 99, so the tube's stock becomes 0 + 99; the rope's is 2 - 1 = 1.
    EXPECT_EQ(sqlite3Output(file(), "SELECT id, quantity FROM parts_cache ORDER BY id"), "3|99\n4|1");
}

// A stock the server holds past the bound is not moved further: the save is
// refused with the stock writers' words and writes nothing.
TEST_F(LegacyRepairRowsTest, AStockPastTheBoundRefusesTheMoveAndWritesNothing) {
    // The tube's stock is the largest 64-bit value, so returning the one tube of the old list
    // would overflow it.
    seedIssuedRepair("3", std::numeric_limits<std::int64_t>::max());
    const std::string before = sqlite3Output(file(), ".dump");
    try {
        saveLegacyRepair(*database, clock, oneRopeInstead());
        FAIL();
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), kStockTooLargeText);
    }
    EXPECT_EQ(sqlite3Output(file(), ".dump"), before);
}

TEST_F(LegacyRepairRowsTest, StockMoveRefusedInsideTheTransactionRollsEverythingBack) {
    // The part row lost its stock after the check: the transaction's own
    // check refuses it, and no operation stays queued.
    db().execute("INSERT INTO repair_cache (id, status, parts_ids, cached_at) VALUES (22, 'issued', '', '')");
    // One spoke in stock covers the one requested, so the check before the transaction passes and
    // the refusal has to come from the later one.
    seedPart(6, "Спица", 1);
    LegacyRepairInputs edit = newRepair();
    edit.repair = cachedRepair(22);
    edit.parts = {part(6, "Спица")};
    edit.partQuantities = {{6, 1}};
    // Fires when the save updates the repair row, which lies between the first check and the stock
    // move. It depends on that write being an UPDATE that sets cached_at; with a row replaced by
    // an insert the trigger would stay silent and the save would go through.
    db().execute(
        "CREATE TRIGGER parts_drain AFTER UPDATE OF cached_at ON repair_cache BEGIN UPDATE parts_cache SET quantity = "
        "0 "
        "WHERE id = 6; END");
    const std::string before = legacyDump();
    try {
        saveLegacyRepair(*database, clock, edit);
        FAIL();
    } catch (const StateError& error) {
        // The check inside the transaction names the part by its id, the one before it by its
        // name, so this text proves which of them refused.
        EXPECT_STREQ(error.what(), "Недостаточно запчасти #6: доступно 0, требуется 1.");
    }
    EXPECT_EQ(legacyDump(), before);
}

TEST_F(LegacyRepairRowsTest, OpenRepairPartsNeverTouchStock) {
    db().execute("INSERT INTO repair_cache (id, status, parts_ids, cached_at) VALUES (23, 'in_progress', '', '')");
    // No stock at all: for an issued repair the two tubes below would be refused.
    seedPart(3, "Камера", 0);
    LegacyRepairInputs edit = newRepair();
    edit.repair = cachedRepair(23);
    edit.parts = {part(3, "Камера")};
    edit.partQuantities = {{3, 2}};
    saveLegacyRepair(*database, clock, edit);
    EXPECT_EQ(sqlite3Output(file(), "SELECT quantity, local_state FROM parts_cache"), "0|");
    // A quantity is stored by repeating the id, so two tubes become "3,3".
    EXPECT_EQ(cachedRepair(23).parts_ids, "3,3");
}

TEST_F(LegacyRepairRowsTest, NewRepairNeedsAClient) {
    LegacyRepairInputs inputs = newRepair();
    inputs.client.reset();
    EXPECT_THROW(saveLegacyRepair(*database, clock, inputs), StateError);
    EXPECT_EQ(sqlite3Output(file(), "SELECT count(*) FROM outbox_operations"), "0");
}

TEST_F(LegacyRepairRowsTest, TablePatchMergesIntoTheWaitingOne) {
    // Both patches are for row 9 of the same table. The later quantity replaces the earlier one,
    // the new name is added, and the id stays in the merged payload.
    queueTablePatch(db(), clock, "device-1", Json::object({{"quantity", 3}}), 9, "parts");
    queueTablePatch(db(), clock, "device-1", Json::object({{"quantity", 2}, {"name", "x"}}), 9, "parts");
    EXPECT_EQ(sqlite3Output(file(), "SELECT count(*), payload_json FROM outbox_operations"),
              "1|{\"id\":9,\"quantity\":2,\"name\":\"x\"}");
}

TEST_F(LegacyRepairRowsTest, PaymentPatchOfAnIssuedRepair) {
    db().execute("INSERT INTO repair_cache (id, status, cached_at) VALUES (30, 'issued', '')");
    // The blank argument does not reach the payload: payment_status is queued as "paid", and the
    // status stays "issued".
    patchLegacyRepairPayment(*database, clock, "device-1", " ", "Карта", cachedRepair(30));
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT json_extract(payload_json, '$.payment_type'), json_extract(payload_json, "
                            "'$.payment_status'), json_extract(payload_json, '$.status') FROM outbox_operations"),
              "Карта|paid|issued");
    EXPECT_EQ(cachedRepair(30).local_state, "pending_patch");
}

TEST_F(LegacyRepairRowsTest, CacheRowAndIdLists) {
    RepairRecord repair;
    repair.amount_split_explicit = true;
    // The legacy caches' own row: every column but cached_at.
    EXPECT_EQ(repairCacheRowFromRecord(repair).columns.at("amount_split_explicit"), 1);
    // The count pins the column set, so a column added to or dropped from the row has to be
    // reflected here.
    EXPECT_EQ(repairCacheRowFromRecord(repair).columns.size(), 26U);
    // Part 3 is written twice and part 5 once. Id 0 is left out despite its quantity of 4, and
    // part 7 because its quantity is 0.
    EXPECT_EQ(
        expandIdsByQuantity({part(3, "a"), part(0, "b"), part(5, "c"), part(7, "d")}, {{3, 2}, {0, 4}, {5, 1}, {7, 0}}),
        "3,3,5");
    EXPECT_EQ(expandIdsByQuantity({}, {}), "");
    EXPECT_EQ(employeeNameOrEmpty(std::nullopt), "");
}

}  // namespace
}  // namespace nurv::testing
