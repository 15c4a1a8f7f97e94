// The partial close of a running rental: the items and bikes it returns,
// the rental that rides on at the next revision, the item ids as stored,
// the reason's limit, a replayed and a conflicting operation id, and the
// refusals of the transaction, each leaving the file as it was.

#include "core/base/errors.h"
#include "core/crypto/identifiers.h"
#include "core/errors/errors_revision.h"
#include "rentals/changes/partial/build_rental_partial_close_operation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "running_rental_fixture.h"

namespace nurv {
namespace {

using testing::kSeedBikeA;
using testing::kSeedBikeB;
using testing::kSeedItemA;
using testing::kSeedItemB;
using testing::kSeedRental;
using testing::runTask;

const char* const kPartialOperation = "9a9a9a9a-0000-4000-8000-000000000001";
const char* const kThirdItem = "11111111-0000-4000-8000-000000000003";

// Adds a third active item on its own bike to the seeded rental, so that returning both original
// items still leaves something riding.
class RentalPartialCloseOperationTest : public testing::RunningRentalTest {
protected:
    void SetUp() override {
        RunningRentalTest::SetUp();
        seedBikeRented(testing::kSeedBikeC);
        seedItem(kThirdItem, testing::kSeedBikeC, 600, "active");
    }
    // A valid return of one item, made by an administrator. Revision 5 is the one the seeded
    // rental has; a call expecting another revision is refused as changed elsewhere.
    RentalPartialCloseInputs partialInputs() {
        RentalPartialCloseInputs in;
        in.login = &admin;
        in.administrator = true;
        in.employee = employee;
        in.expectedRevision = 5;
        in.itemIds = {kSeedItemA};
        in.now = *Instant::parseIso8601("2026-01-01T10:30:00Z");
        in.operationId = kPartialOperation;
        in.point = point;
        in.rentalId = kSeedRental;
        return in;
    }
    std::string partial(RentalPartialCloseInputs in) {
        return runTask(buildRentalPartialCloseOperation(store.get(), std::move(in))).operationId;
    }
    // Catches std::exception because the refusals come in more than one type; the table compares
    // them by text alone. "none" means the close was accepted.
    std::string partialRefusal(RentalPartialCloseInputs in) {
        try {
            partial(std::move(in));
        } catch (const std::exception& error) {
            return error.what();
        }
        return "none";
    }
};

TEST_F(RentalPartialCloseOperationTest, ReturnedItemsFreeTheirBikesAndTheRentalRidesOn) {
    RentalPartialCloseInputs in = partialInputs();
    // Upper case and blanks are stored lower-cased, trimmed and sorted.
    in.itemIds = {"  11111111-0000-4000-8000-000000000002 ", "11111111-0000-4000-8000-000000000001"};
    for (char& c : in.itemIds[0]) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // 500 characters is the longest reason allowed; the table below has the 501 that is refused.
    in.reason = std::string(500, 'r');
    const std::string id = partial(in);
    // The ids were passed with the second item first, and the stored list has them in sorted
    // order. A fixed order lets the same selection compare as equal however the user picked it.
    EXPECT_EQ(field("business_operations", id, "item_ids"),
              std::string("[\"") + kSeedItemA + "\",\"" + kSeedItemB + "\"]");
    EXPECT_EQ(field("business_operations", id, "kind"), "rental_partial_close");
    EXPECT_EQ(field("business_operations", id, "contract_version"), "rental_partial_close.v1");
    EXPECT_EQ(field("business_operations", id, "shift_id"), "");
    for (const char* item : {kSeedItemA, kSeedItemB}) EXPECT_EQ(field("rental_items", item, "status"), "completed");
    // The third item is what keeps the rental active, without an end time, while its revision
    // still moves from 5 to 6.
    EXPECT_EQ(field("rental_items", kThirdItem, "status"), "active");
    EXPECT_EQ(field("bikes", kSeedBikeA, "status"), "available");
    EXPECT_EQ(field("bikes", kSeedBikeB, "status"), "available");
    EXPECT_EQ(field("rentals", kSeedRental, "status"), "active");
    EXPECT_EQ(field("rentals", kSeedRental, "actual_end_time"), "");
    EXPECT_EQ(revisionOf("rentals", kSeedRental), "6");
    EXPECT_EQ(outboxCount(), "1");
}

// The second call still expects revision 5 although the first has moved the rental to 6. It passes
// because a known operation id with the same content is accepted as a replay and not refused as
// stale.
TEST_F(RentalPartialCloseOperationTest, AReplayWritesNothingAndOtherItemsUnderTheSameIdAreRefused) {
    partial(partialInputs());
    partial(partialInputs());
    EXPECT_EQ(outboxCount(), "1");
    EXPECT_EQ(revisionOf("rentals", kSeedRental), "6");
    RentalPartialCloseInputs other = partialInputs();
    other.itemIds = {kSeedItemB};
    // Brought up to the current revision, so that the refusal comes from reusing the operation id
    // for another item and not from an outdated revision.
    other.expectedRevision = 6;
    EXPECT_THROW(partial(other), PartialCloseOperationIdConflict);
    EXPECT_EQ(outboxCount(), "1");
}

// Each row makes one change to valid inputs or to the stored rows, then expects one exact message.
TEST_F(RentalPartialCloseOperationTest, RefusalsLeaveTheFileAsItWas) {
    struct Case {
        const char* name;
        // Runs just before the call. It may edit the inputs, or reach the store through the
        // captured fixture, as the closed-item and bike rows do.
        std::function<void(RentalPartialCloseInputs&)> change;
        std::string refusal;
    };
    const Case cases[] = {
        {"501-character reason", [](RentalPartialCloseInputs& in) { in.reason = std::string(501, 'r'); },
         "Причина частичного закрытия не должна превышать 500 символов."},
        {"bad operation id", [](RentalPartialCloseInputs& in) { in.operationId = "x"; },
         "rental partial close operation must have a valid server UUID."},
        {"no items", [](RentalPartialCloseInputs& in) { in.itemIds.clear(); },
         "Rental partial close requires at least one item."},
        {"item twice",
         [](RentalPartialCloseInputs& in) {
             in.itemIds = {kSeedItemA, kSeedItemA};
         },
         "The same rental item was selected twice."},
        {"not an item id", [](RentalPartialCloseInputs& in) { in.itemIds = {"item-a"}; },
         "rental partial close item must have a valid server UUID."},
        {"changed elsewhere", [](RentalPartialCloseInputs& in) { in.expectedRevision = 4; },
         "Rental changed locally: expected revision 4, actual revision 5."},
        {"closed item", [this](RentalPartialCloseInputs&) { seedItem(kSeedItemA, kSeedBikeA, 600, "completed"); },
         std::string("Rental item ") + kSeedItemA + " is already closed."},
        {"bike not rented", [this](RentalPartialCloseInputs&) { seedBike(kSeedBikeA, "available"); },
         std::string("Bike ") + kSeedBikeA + " is no longer rented."},
        {"last items with a held deposit",
         [this](RentalPartialCloseInputs& in) {
             // The deposit is written straight into the stored rental. The loop restores only the
             // first item and its bike, so the deposit stays held afterwards; a row added below
             // this one would run with it too.
             db().execute(
                 "UPDATE next_entity_cache SET payload_json = json_set(payload_json, '$.deposit_status', 'held') "
                 "WHERE entity_type = 'rentals'");
             // All three items are needed to reach this refusal: a held deposit blocks the close
             // only when no item would be left riding.
             in.itemIds = {kSeedItemA, kSeedItemB, kThirdItem};
         },
         "Resolve the held rental deposit before closing the final item."},
    };
    for (const Case& c : cases) {
        // Inputs are built afresh for each row, so one row's change cannot leak into the next.
        RentalPartialCloseInputs in = partialInputs();
        c.change(in);
        EXPECT_EQ(partialRefusal(in), c.refusal) << c.name;
        expectUnchanged();
        // Undoes the rows that closed the item or freed its bike. Without this, later rows could
        // be refused for that leftover state and not for their own reason.
        seedItem(kSeedItemA, kSeedBikeA, 600, "active");
        seedBikeRented(kSeedBikeA);
    }
}

}  // namespace
}  // namespace nurv
