// The legacy backend keeps one bike per booking: a form of one bike becomes
// one pending row and one "booking.create"; two bikes or none are refused
// before anything is written.

#include "bookings/screens/legacy_booking_request.h"
#include "core/base/errors.h"

#include <gtest/gtest.h>

#include "operations_fixture.h"

namespace nurv {
namespace {

// Fills in a booking form by hand, converts it with legacyBookingCreateFrom and passes the result
// to createLegacyBooking, then reads the written tables back as plain SQL text. The form's start
// and the write use the same fixture clock, so the booking lies an hour ahead of the moment it is
// stored. The refusal test stops at the conversion, which is where the number of bikes is checked.
class LegacyBookingRequestTest : public testing::OperationsDatabaseTest {
protected:
    static InventoryItemRecord bike(std::int64_t id, const char* name) {
        InventoryItemRecord item;
        item.id = id;
        item.name = name;
        item.category = "adult";
        return item;
    }
    BookingFormResult form(std::vector<InventoryItemRecord> bikes) {
        BookingFormResult r;
        r.client.id = 41;
        r.client.last_name = "Смирнова";
        r.client.first_name = "Ольга";
        r.items = std::move(bikes);
        r.start = clock.now() + std::chrono::hours(1);
        r.hours = 2;
        r.price = Money::fromRoubles(900);
        r.prepayment = Money::fromRoubles(300);
        r.prepaymentMethod = "Наличные";
        r.employeeId = 5;
        return r;
    }
    std::string q(const std::string& sql) { return testing::sqlite3Output(file(), sql); }
    const RentalPoint point{3, "Центр", std::nullopt};
};

TEST_F(LegacyBookingRequestTest, OneBikeIsOnePendingRowAndOneCreate) {
    const LegacyBookingCreate create = legacyBookingCreateFrom(form({bike(12, "Stels")}), point);
    EXPECT_EQ(create.bike.id, 12);
    EXPECT_EQ(create.employeeId, std::optional<std::int64_t>(5));
    createLegacyBooking(*database, clock, "vantle-device", create);
    // There is no WHERE, so a second cached row would change the output and fail the comparison. A
    // NULL in one of the three columns would make the whole joined text NULL.
    EXPECT_EQ(q("SELECT local_state || '|' || inventory_id || '|' || point_name FROM bookings_cache"),
              "pending_create|12|Центр");
    // group_concat joins the types of all queued operations, so a duplicate would read
    // "booking.create,booking.create".
    EXPECT_EQ(q("SELECT group_concat(operation_type) FROM outbox_operations"), "booking.create");
}

TEST_F(LegacyBookingRequestTest, SeveralBikesOrNoneAreRefused) {
    const std::vector<std::vector<InventoryItemRecord>> refused = {
        {bike(12, "Stels"), bike(13, "Forward")},
        {},
    };
    for (const auto& bikes : refused) {
        // ADD_FAILURE does not throw, so a wrongly accepted list is reported and the next one
        // still runs.
        try {
            legacyBookingCreateFrom(form(bikes), point);
            ADD_FAILURE() << "accepted " << bikes.size() << " bikes";
        } catch (const StateError& error) {
            EXPECT_STREQ(error.what(), "Бронь на несколько велосипедов требует нового API.");
        }
    }
}

}  // namespace
}  // namespace nurv
