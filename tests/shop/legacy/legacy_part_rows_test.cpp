// Part rows of the legacy backend: a new row is cached under a negative id
// as "pending_create" with its queued create; a delivered row's change is a
// patch; a negative stock is refused with nothing written.

#include "shop/legacy/legacy_part_rows.h"
#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "operations_fixture.h"

namespace nurv {
namespace {

using testing::sqlite3Output;

class LegacyPartRowsTest : public testing::OperationsDatabaseTest {
public:
    // The category has a space on both sides, while the cached row and its queued create are
    // expected without them, so this input also covers the trimming. The part field stays unset
    // here, which is what makes the change a new row; the patch test sets it.
    LegacyPartStock newBikes(std::int64_t quantity) {
        LegacyPartStock change;
        change.category = " Новые велосипеды ";
        change.deviceId = "device-1";
        change.name = "Stern Motion";
        change.point = RentalPoint{1, "Набережная", std::string("p-1")};
        change.purchasePrice = Money::fromKopecks(2000000);
        change.sellingPrice = Money::fromKopecks(3000000);
        change.quantity = quantity;
        change.sku = "SM-1";
        return change;
    }
};

TEST_F(LegacyPartRowsTest, ANewRowIsCachedUnderANegativeIdWithItsQueuedCreate) {
    setPartStockQuantity(*database, clock, newBikes(2));
    // The expression id < 0 prints 1, the first field of the pattern. The match has to cover the
    // whole output, so a second cached row would fail it too. The local_ref ends in generated
    // characters, hence a pattern and not a fixed text.
    const std::string cached = sqlite3Output(
        file(), "SELECT id < 0, name, category, point_id, quantity, local_state, local_ref FROM parts_cache");
    EXPECT_TRUE(std::regex_match(
        cached,
        std::regex(R"(1\|Stern Motion\|Новые велосипеды\|1\|2\|pending_create\|vantle_part_[0-9]+_[0-9a-f]{8})")))
        << cached;
    // The last 1 says the queued payload carries the same local_ref as the cached row, the link
    // between the two while the row has no delivered id.
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT operation_type || '|' || table_name || '|' || (json_extract(payload_json, "
                            "'$.local_ref') = (SELECT local_ref FROM parts_cache)) FROM outbox_operations"),
              "table.create|parts|1");
    // The keys are joined as the payload stores them, so a missing, added or moved key fails here.
    EXPECT_EQ(sqlite3Output(file(), "SELECT group_concat(key, ',') FROM outbox_operations, json_each(payload_json)"),
              "name,sku,category,point_id,point_name,quantity,purchase_price,selling_price,created_at,local_ref");
}

TEST_F(LegacyPartRowsTest, ADeliveredRowIsPatchedAndANegativeStockIsRefused) {
    // The stock goes from 5 to 4, an absolute quantity and not a difference.
    db().execute("INSERT INTO parts_cache (id, name, quantity, cached_at) VALUES (7, 'Фляга', 5, '')");
    LegacyPartStock change = newBikes(4);
    PartStockRecord part;
    part.id = 7;
    part.name = "Фляга";
    change.part = part;
    setPartStockQuantity(*database, clock, change);
    EXPECT_EQ(sqlite3Output(file(), "SELECT quantity || '|' || local_state FROM parts_cache"), "4|pending_patch");
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT operation_type || '|' || row_id || '|' || json_extract(payload_json, "
                            "'$.id') || '|' || json_extract(payload_json, '$.quantity') FROM outbox_operations"),
              "table.patch|7|7|4");
    // The count stays at 1, the patch queued above, so the refused call added nothing.
    change.quantity = -1;
    EXPECT_THROW(setPartStockQuantity(*database, clock, change), StateError);
    EXPECT_EQ(sqlite3Output(file(), "SELECT COUNT(*) FROM outbox_operations"), "1");
}

}  // namespace
}  // namespace nurv
