// The move of a free bike to another point as a business operation over a
// real main database: the staged "inventory_transfer.v1" with the revision
// it expects, the bike row at the target point, the replay and the
// refusals that write nothing.

#include "inventory/transfer/inventory_transfer_record.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <string>

#include "operations_fixture.h"

namespace nurv::inventory_transfer_record_test {
namespace {

// Seeds one free bike at the source point, calls recordInventoryTransfer on it and reads the
// result with sqlite3 queries against the database file, so the checks see stored rows and not
// what the store object holds in memory. A full dump taken before and after a call proves that a
// replay or a refusal changed nothing.
constexpr const char* kSource = "5e5e5e5e-0000-4000-8000-000000000001";
constexpr const char* kTarget = "5e5e5e5e-0000-4000-8000-000000000002";
constexpr const char* kBike = "b1b1b1b1-0000-4000-8000-000000000001";
constexpr const char* kOperation = "0d0d0d0d-0000-4000-8000-000000000001";

RentalPoint source() { return RentalPoint{1, "Центр", std::string(kSource)}; }
RentalPoint target() { return RentalPoint{2, "Набережная", std::string(kTarget)}; }

class InventoryTransferRecordTest : public testing::OperationsDatabaseTest {
protected:
    void SetUp() override {
        OperationsDatabaseTest::SetUp();
        // Revision 6 stands both in the payload and in the last argument; the move is expected to
        // stage 6 and leave the row at 7.
        seedRow("bikes", kBike,
                {{"id", kBike}, {"name", "Stels 12"}, {"point_id", kSource}, {"status", "free"}, {"revision", 6}}, 6);
    }
    std::string dump() { return testing::sqlite3Output(file(), ".dump"); }
    std::string query(const std::string& sql) { return testing::sqlite3Output(file(), sql); }
    // No revision is set on this record, so the 6 expected in the staged event has to come from
    // the seeded row.
    InventoryItemRecord bike() {
        InventoryItemRecord item;
        item.id = 3;
        item.name = "Stels 12";
        item.status = "free";
        item.local_ref = std::string(kBike);
        return item;
    }
};

TEST_F(InventoryTransferRecordTest, ABikeMoveStagesTheContractWithTheRevisionBefore) {
    // The spaces around the reason are there to be trimmed: the staged payload must hold the bare
    // text.
    recordInventoryTransfer(*store, " ", bike(), clock.now(), kOperation, " Пополнение точки ", source(), target());
    // The line ends with a bar because the comment comes last and is blank; sqlite3 prints an
    // empty string and NULL alike.
    EXPECT_EQ(query("SELECT json_extract(payload_json,'$.contract_version'), "
                    "json_extract(payload_json,'$.expected_revision'), json_extract(payload_json,'$.bike_id'), "
                    "json_extract(payload_json,'$.reason'), json_extract(payload_json,'$.comment') FROM "
                    "next_outbox_events WHERE entity_type = 'business_operations'"),
              "inventory_transfer.v1|6|" + std::string(kBike) + "|Пополнение точки|");
    EXPECT_EQ(query("SELECT point_id, revision, json_extract(payload_json,'$.point_name'), "
                    "json_extract(payload_json,'$._inventory_transfer.operation_id'), "
                    "json_extract(payload_json,'$._inventory_transfer.source_point_id') FROM next_entity_cache "
                    "WHERE entity_type = 'bikes'"),
              std::string(kTarget) + "|7|Набережная|" + kOperation + "|" + kSource);
    const std::string before = dump();
    // Same operation id, and the reason now comes without the outer spaces, yet it still counts as
    // the same operation.
    recordInventoryTransfer(*store, "", bike(), clock.now(), kOperation, "Пополнение точки", source(), target());
    EXPECT_EQ(dump(), before) << "a replay writes nothing";
}

TEST_F(InventoryTransferRecordTest, ABikeMovedAwayMeanwhileIsRefused) {
    const std::string other = "5e5e5e5e-0000-4000-8000-000000000003";
    const std::string before = dump();
    try {
        // The bike stands at kSource, but target() is passed as the departure point, so the places
        // disagree.
        recordInventoryTransfer(*store, "", bike(), clock.now(), kOperation, "Пополнение", target(),
                                RentalPoint{3, "Парк", other});
        ADD_FAILURE();
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Инвентарь больше не относится к выбранной точке отправления.");
    }
    // Here the departure point is right and the seeded row is still free; the status in the passed
    // record alone brings the refusal.
    InventoryItemRecord rented = bike();
    rented.status = "rented";
    EXPECT_THROW(recordInventoryTransfer(*store, "", rented, clock.now(), kOperation, "Пополнение", source(), target()),
                 StateError);
    // One comparison covers both refused calls, since neither may leave a row behind.
    EXPECT_EQ(dump(), before);
}

}  // namespace
}  // namespace nurv::inventory_transfer_record_test
