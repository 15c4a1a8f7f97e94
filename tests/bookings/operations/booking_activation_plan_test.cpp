// The issue plan of a booking over a real main database: the prepayment
// split over all booked items in their order, the prices of the chosen
// items in whole kopecks, the refusals, and the remembered promo plan that
// makes a retried issue reproduce the same rental.

#include "bookings/operations/booking_activation_plan.h"
#include "core/base/errors.h"
#include "core/crypto/identifiers.h"

#include <gtest/gtest.h>

#include "operations_fixture.h"

namespace nurv {
namespace {

constexpr const char* kBooking = "b0000000-0000-4000-8000-000000000001";
constexpr const char* kOperation = "c0000000-0000-4000-8000-000000000001";
constexpr const char* kBikes[] = {"a0000000-0000-4000-8000-00000000000a", "a0000000-0000-4000-8000-00000000000b",
                                  "a0000000-0000-4000-8000-00000000000c"};
// Item entity ids sort in the opposite order of the bikes.
constexpr const char* kItems[] = {"d0000000-0000-4000-8000-000000000003", "d0000000-0000-4000-8000-000000000002",
                                  "d0000000-0000-4000-8000-000000000001"};

class BookingActivationPlanTest : public testing::OperationsDatabaseTest {
protected:
    void SetUp() override {
        OperationsDatabaseTest::SetUp();
        seedRow("bookings", kBooking, {{"id", kBooking}, {"status", "reserved"}, {"prepayment_amount", 100}});
        for (int i = 0; i < 3; ++i)
            seedRow("booking_items", kItems[i], {{"id", kItems[i]}, {"booking_id", kBooking}, {"bike_id", kBikes[i]}});
        booking.id = 5;
        booking.local_booking_id = kBooking;
        booking.prepayment_amount = Money::fromRoubles(100);
    }
    BookingActivationPlan plan(std::vector<std::string> bikes, double total) {
        return planBookingActivation(*store, kOperation, booking, bikes, Money::fromRoubles(total));
    }
    BookingRecord booking;
};

TEST_F(BookingActivationPlanTest, SplitsPrepaymentOverAllItemsAndPricesTheChosenOnes) {
    // Items in entity id order: bike c (33.34), bike b (33.33), bike a (33.33).
    struct Case {
        std::vector<std::string> bikes;
        double total;
        double share;
        std::vector<double> prices;
    };
    const Case cases[] = {
        {{kBikes[0], kBikes[1], kBikes[2]}, 100, 100, {33.34, 33.33, 33.33}},
        {{kBikes[2], kBikes[0]}, 100, 66.67, {50, 50}},
        {{kBikes[0], kBikes[1]}, 100.01, 66.66, {50.01, 50}},
    };
    for (const Case& c : cases) {
        const BookingActivationPlan made = plan(c.bikes, c.total);
        EXPECT_NEAR(made.selectedPrepayment.roubles(), c.share, 1e-9);
        ASSERT_EQ(made.items.size(), c.prices.size());
        for (std::size_t k = 0; k < c.prices.size(); ++k)
            EXPECT_EQ(made.items[k].price, Money::fromRoubles(c.prices[k]));
    }
    const BookingActivationPlan all = plan({kBikes[0], kBikes[1], kBikes[2]}, 100);
    EXPECT_EQ(all.rentalId, deriveNameBasedUuid(kOperation, "booking_activate:rental"));
    EXPECT_EQ(all.items[0].bike_id, kBikes[2]);
    EXPECT_EQ(all.items[0].item_id, deriveNameBasedUuid(kOperation, std::string("booking_activate:item:") + kItems[2]));
}

TEST_F(BookingActivationPlanTest, RefusesBikesThatAreNotTheBookings) {
    const std::vector<std::vector<std::string>> wrong = {
        {"a0000000-0000-4000-8000-0000000000ff"},
        {kBikes[0], "a0000000-0000-4000-8000-0000000000ff"},
        {},
    };
    for (const auto& bikes : wrong) {
        try {
            plan(bikes, 100);
            ADD_FAILURE() << "accepted " << bikes.size() << " bikes";
        } catch (const StateError& error) {
            EXPECT_STREQ(error.what(), "Выбранный инвентарь не совпал с бронью.");
        }
    }
    booking.local_booking_id = "b0000000-0000-4000-8000-0000000000ff";
    try {
        plan({kBikes[0]}, 100);
        ADD_FAILURE() << "planned a booking without its row";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Бронь не найдена в локальном хранилище.");
    }
}

TEST_F(BookingActivationPlanTest, RemembersThePlanInKeyOrderAndClearsIt) {
    const BookingActivationPlan made = plan({kBikes[0]}, 100);
    RememberedPromoPlan remembered{kOperation, made.rentalId, clock.now(), "SPRING", 120, made.items};
    storeRememberedPromoPlan(*database, booking, remembered);
    const std::string stored = testing::sqlite3Output(
        file(), std::string("SELECT value FROM app_meta WHERE key='rental_promotions.booking.") + kBooking + "'");
    EXPECT_EQ(stored.rfind("{\"operation_id\":\"" + std::string(kOperation) + "\",\"rental_id\":", 0), 0u) << stored;
    EXPECT_NE(stored.find("\"code\":\"SPRING\",\"duration\":120,\"items\":[{\"item_id\""), std::string::npos);
    EXPECT_NE(stored.find("\"price\":\"100.00\""), std::string::npos) << stored;

    const std::optional<RememberedPromoPlan> read = readRememberedPromoPlan(*database, booking);
    ASSERT_TRUE(read);
    // A retry with the same terms gives the same text; a changed length does not.
    EXPECT_EQ(rememberedPromoPlanText(*read), rememberedPromoPlanText(remembered));
    RememberedPromoPlan longer = *read;
    longer.duration = 180;
    EXPECT_NE(rememberedPromoPlanText(longer), rememberedPromoPlanText(remembered));

    EXPECT_FALSE(isPromoReservationCancelled(*database, made.rentalId));
    writeAppMetaValue(*database, kPromoCancelMarkPrefix + made.rentalId, "confirmed");
    EXPECT_TRUE(isPromoReservationCancelled(*database, made.rentalId));

    clearRememberedPromoPlan(*database, booking);
    EXPECT_FALSE(readRememberedPromoPlan(*database, booking));
}

}  // namespace
}  // namespace nurv
