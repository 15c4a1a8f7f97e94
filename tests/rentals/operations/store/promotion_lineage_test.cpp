/*
 * Checks when an operation on a promotion rental is acknowledged, left as it is or refused. The
 * tests seed a rental whose promotion lists i1 and i2 while i3 belongs to the rental but not to
 * the promotion, then run attachPromotionToOperation in a transaction. The function edits the
 * payload in place and adds promo_policy_ack, normally the rental's reservation id. The outcome
 * depends on the operation's kind, on the cached rental and item rows and, for a replay, on the
 * stored operation.
 */
#include "rentals/operations/store/promotion_lineage.h"

#include "core/base/errors.h"
#include "rentals/operations/store/business_operation_store.h"

#include <gtest/gtest.h>

#include <string>

#include "operations_fixture.h"

namespace nurv {
namespace {

// The same id is written out inside the raw JSON of seedPromotionRental, so the two must change
// together.
const char* const kPromotionLineageRental = "rrrrrrrr-0000-4000-8000-000000000001";
// The start of the refusal text; the tests match it as a prefix, not as the whole message.
const char* const kLineage = "promo_item_lineage_required";

class PromotionLineageTest : public testing::OperationsDatabaseTest {
protected:
    // A promotion rental with items i1 and i2 in the reservation and i3
    // outside it; i3 is unfinished unless `outsideFinished`.
    void seedPromotionRental(bool outsideFinished = false, const Json& reservationId = "res-1") {
        seedRow("rentals", kPromotionLineageRental,
                Json::parse(R"({"id":"rrrrrrrr-0000-4000-8000-000000000001","total_amount":900,
                    "start_time":"2026-01-01T10:00:00.000Z","planned_end_time":"2026-01-01T12:00:00.000Z",
                    "paid_hours":2,"tariff_type":"hourly","club_card_applied":false,
                    "promotion":{"items":[{"item_id":"i1","bike_id":"b1","price":300},
                                          {"item_id":"i2","bike_id":"b2","price":300}]}})"));
        // The reservation id is set on the parsed row and the rental is seeded again, so that a
        // test can pass null, which the fixed text above could not take.
        Json rental = payloadOf("rentals", kPromotionLineageRental);
        rental["promotion"]["reservation_id"] = reservationId;
        seedRow("rentals", kPromotionLineageRental, rental);
        seedItem("i1", "b1", 300, "active");
        seedItem("i2", "b2", 300, "active");
        seedItem("i3", "b3", 300, outsideFinished ? "completed" : "active");
    }
    void seedItem(const std::string& id, const std::string& bike, double price, const std::string& status,
                  const std::string& rentalId = kPromotionLineageRental) {
        seedRow("rental_items", id,
                Json::object(
                    {{"id", id}, {"rental_id", rentalId}, {"bike_id", bike}, {"price", price}, {"status", status}}));
    }
    // The refusal text, or "ack:" and the acknowledgement, or "none".
    std::string attach(Json payload) {
        // The payload came in by value, so an acknowledgement added here never reaches the
        // caller's object. Tests that change and resend one payload rely on this.
        try {
            db().transaction([&] { attachPromotionToOperation(db(), payload); });
        } catch (const StateError& error) {
            return error.what();
        }
        // dump() keeps the quotes of a text value, which is why the expectations read ack:"res-1"
        // with the quotes escaped.
        return payload.contains("promo_policy_ack") ? "ack:" + payload["promo_policy_ack"].dump() : "none";
    }
    static Json operation(const std::string& kind, const Json& items = nullptr) {
        Json payload = Json::object({{"id", "op-1"}, {"kind", kind}, {"rental_id", kPromotionLineageRental}});
        // Without items the member is left out altogether, which is not the same as an empty list.
        if (!items.is_null()) payload["items"] = items;
        return payload;
    }
};

TEST_F(PromotionLineageTest, CreationAndOtherAreasPassUnchanged) {
    seedPromotionRental();
    // i3 is unfinished and outside the promotion, which gets an amount correction refused in a
    // later test; these kinds pass in spite of it.
    EXPECT_EQ(attach(operation("rental_create")), "none");
    EXPECT_EQ(attach(operation("booking_activate")), "none");
}

TEST_F(PromotionLineageTest, CloseMarkingAListedItemPassesWhileUpdateDoingTheSameIsRefused) {
    seedPromotionRental();
    // One payload serves both calls, so the operation's kind alone decides between acknowledgement
    // and refusal.
    const Json items = Json::parse(R"([{"item_id":"i1","bike_id":"b1","price":300,"status":"completed"}])");
    EXPECT_EQ(attach(operation("rental_close", items)), "ack:\"res-1\"");
    EXPECT_TRUE(attach(operation("rental_update", items)).starts_with(kLineage));
}

TEST_F(PromotionLineageTest, UpdatesAddingOrRemovingItems) {
    seedPromotionRental();
    // The list keeps i1, i2 and i3 and adds i9, which the promotion does not name.
    EXPECT_TRUE(attach(operation("rental_update", Json::parse(R"([{"item_id":"i1","bike_id":"b1","price":300},
        {"item_id":"i2","bike_id":"b2","price":300},{"item_id":"i3","bike_id":"b3","price":300},
        {"item_id":"i9","bike_id":"b9","price":100}])")))
                    .starts_with(kLineage));
    db().execute("DELETE FROM next_entity_cache");
    // With i3 completed, a list of i1 alone drops the promotion's own i2 and is still
    // acknowledged.
    seedPromotionRental(true);
    EXPECT_EQ(attach(operation("rental_update", Json::parse(R"([{"item_id":"i1","bike_id":"b1","price":300}])"))),
              "ack:\"res-1\"");
}

TEST_F(PromotionLineageTest, AmountCorrectionWithAnOutsideItemIsRefusedEvenUnchanged) {
    seedPromotionRental();
    // The payload carries no amount at all; the active i3 is enough for the refusal.
    EXPECT_TRUE(attach(operation("rental_amount_correction")).starts_with(kLineage));
}

TEST_F(PromotionLineageTest, PartialReturnsAndAllocationOnlyOperations) {
    seedPromotionRental();
    Json partial = operation("partial_rental_return");
    // Returning the listed items is acknowledged although i3 stays active; returning i3 itself is
    // refused.
    partial["returned_item_ids"] = Json::array({"i1", "i2"});
    EXPECT_EQ(attach(partial), "ack:\"res-1\"");
    partial["returned_item_ids"] = Json::array({"i3"});
    EXPECT_TRUE(attach(partial).starts_with(kLineage));
    // A text in place of the list must not pass silently. The check accepts any other outcome, a
    // refusal or an acknowledgement.
    partial["returned_item_ids"] = "i1";
    EXPECT_NE(attach(partial), "none");

    Json allocation = operation("rental_amount_correction");
    // This flag lifts the refusal that the same kind met in the test above.
    allocation["payment_allocation_only"] = true;
    EXPECT_EQ(attach(allocation), "ack:\"res-1\"");
}

TEST_F(PromotionLineageTest, ReplaysCopyTheStoredAcknowledgementWithoutChecks) {
    seedPromotionRental();
    Json stored = operation("rental_amount_correction");
    // A stored operation with the same id, op-1, makes the next call a replay. "res-old" differs
    // from the rental's "res-1", so the result shows that the acknowledgement comes from the
    // stored operation.
    stored["promo_policy_ack"] = "res-old";
    seedRow("business_operations", "op-1", businessOperationRowPayload(stored));
    EXPECT_EQ(attach(operation("rental_amount_correction")), "ack:\"res-old\"");
    // A stored operation without an acknowledgement gives none, and i3 still causes no refusal.
    stored.erase("promo_policy_ack");
    seedRow("business_operations", "op-1", businessOperationRowPayload(stored));
    EXPECT_EQ(attach(operation("rental_amount_correction")), "none");
}

TEST_F(PromotionLineageTest, RentalsWithoutAReservationAddNothing) {
    seedPromotionRental(false, nullptr);
    EXPECT_EQ(attach(operation("rental_amount_correction")), "none");
    db().execute("DELETE FROM next_entity_cache");
    // The first half has a promotion with a null reservation id; this rental has no promotion
    // member at all.
    seedRow("rentals", kPromotionLineageRental, Json::object({{"id", kPromotionLineageRental}}));
    EXPECT_EQ(attach(operation("rental_update")), "none");
}

TEST_F(PromotionLineageTest, TotalWithoutACachedTotalIsAMoneyRefusal) {
    seedPromotionRental();
    Json rental = payloadOf("rentals", kPromotionLineageRental);
    // A missing stored total is not read as zero: once the update names a total, the absence is
    // refused with a money message.
    rental.erase("total_amount");
    seedRow("rentals", kPromotionLineageRental, rental);
    Json update = operation("rental_update");
    update["total_amount"] = 900;
    EXPECT_EQ(attach(update), "promo rental money must be finite and non-negative.");
}

TEST_F(PromotionLineageTest, ValueChangesOfListedItemsAreCheckedLikeTheServer) {
    seedPromotionRental();
    Json update = operation("rental_update");
    update["start_time"] = "2026-01-01T13:00:00+03:00";  // the same moment
    // The text "2.0" equals the stored number 2, so it counts as unchanged.
    update["paid_hours"] = "2.0";
    update["tariff_type"] = "hourly";
    EXPECT_EQ(attach(update), "ack:\"res-1\"");
    update["start_time"] = "2026-01-01T10:00:00";  // no zone: not the same
    EXPECT_TRUE(attach(update).starts_with(kLineage));
    // The start is put back to its stored value so that the club card is the one difference left.
    update["start_time"] = "2026-01-01T10:00:00.000Z";
    update["club_card_applied"] = true;
    EXPECT_TRUE(attach(update).starts_with(kLineage));
}

TEST_F(PromotionLineageTest, LiveItemsAreFoundByTheExactRentalId) {
    seedItem("x1", "b1", 100, "active", "rental-A");
    // This id differs from "rental-A" only in letter case, so a lookup that ignores case would
    // return two rows.
    seedItem("x2", "b2", 100, "active", "RENTAL-A");
    seedItem("x3", "b3", 100, "active", "rental-B");
    seedRow("rental_items", "x4", Json::object({{"id", "x4"}, {"rental_id", "rental-A"}}), 1, "delete");
    std::vector<Json> rows;
    db().transaction([&] { rows = loadLiveRentalItemRows(db(), "rental-A"); });
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0]["entity_id"], "x1");
    // The reader goes through the parent index, not a scan of the cache.
    const std::vector<Json> plan = db().query(
        "EXPLAIN QUERY PLAN SELECT * FROM next_entity_cache WHERE entity_type = 'rental_items' AND parent_id = ? "
        "AND operation <> 'delete'",
        {"rental-A"});
    // The plan is taken from the text written above, not from the reader's own call, so the two
    // have to be kept alike. The steps are joined because a plan may have several rows.
    std::string details;
    for (const Json& step : plan) details += step.value("detail", std::string()) + ";";
    EXPECT_NE(details.find("idx_next_timeline_parent"), std::string::npos) << details;
}

}  // namespace
}  // namespace nurv
