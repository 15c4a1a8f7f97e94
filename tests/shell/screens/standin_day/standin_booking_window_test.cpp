// The bookings section against the stand-in: the cashier creates a client
// from the new booking form, books two bikes for her, syncs, and issues the
// booking as a rental; after each step the stand-in's state and the
// sections agree, and the first point's inventory still holds its 20 bikes.

#include "standin_day_steps.h"

namespace nurv::testing {
namespace {

class StandinBookingTest : public StandinDayStepsTest {
protected:
    // The first point's bikes in the stand-in's state, by status.
    std::map<std::string, int> standinBikesOfFirstPoint() const {
        std::map<std::string, int> counts;
        for (const Json& bike : standinRows("bikes", "point_id", seedId(SeedKind::point, 1)))
            if (bike.value("operation", "upsert") != "delete") ++counts[bike.at("payload").value("status", "")];
        return counts;
    }
    static int total(const std::map<std::string, int>& counts) {
        int sum = 0;
        for (const auto& [status, count] : counts) sum += count;
        return sum;
    }
};

TEST_F(StandinBookingTest, TwoBikesBookedForANewClientSyncedAndIssuedAgreeWithTheStandinAndKeepTheInventory) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAsCashier(openSeedRentals()));
    const std::map<std::string, int> bikesBefore = standinBikesOfFirstPoint();
    ASSERT_EQ(total(bikesBefore), 20);
    const std::size_t clientsBefore = standinState().at("entities").at("clients").size();
    // The booking is issued in the day's shift.
    ASSERT_NO_FATAL_FAILURE(openTheDaysShift());

    ASSERT_NO_FATAL_FAILURE(bookTwoBikesForANewClient());

    // The sync delivers the client, the booking, its two bikes reserved.
    ASSERT_NO_FATAL_FAILURE(syncEverything());
    const Json state = standinState();
    EXPECT_EQ(state.at("entities").at("clients").size(), clientsBefore + 1);
    const std::vector<Json> clients = standinRows("clients", "full_name", "Белова Анна");
    ASSERT_EQ(clients.size(), 1u) << state.at("entities").at("clients").dump();
    const std::string clientId = clients.front().at("payload").value("id", "");
    const std::vector<Json> bookings = standinRows("bookings", "client_id", clientId);
    ASSERT_EQ(bookings.size(), 1u);
    const Json booking = bookings.front().at("payload");
    EXPECT_EQ(booking.value("status", ""), "reserved");
    const std::vector<Json> items = standinRows("booking_items", "booking_id", booking.at("id"));
    ASSERT_EQ(items.size(), 2u);
    std::set<std::string> bookedBikes;
    for (const Json& item : items) bookedBikes.insert(item.at("payload").value("bike_id", ""));
    const std::map<std::string, int> bikesBooked = standinBikesOfFirstPoint();
    EXPECT_EQ(total(bikesBooked), 20) << ::testing::PrintToString(bikesBooked);
    EXPECT_EQ(bikesBooked.count("reserved") ? bikesBooked.at("reserved") : 0, 2)
        << ::testing::PrintToString(bikesBooked);
    for (const std::string& bike : bookedBikes)
        EXPECT_EQ(state.at("entities").at("bikes").at(bike).at("payload").value("status", ""), "reserved") << bike;

    // The row's "Выдать" with both bikes: one rental of the two.
    ASSERT_NO_FATAL_FAILURE(issueBookingOf("Белова"));
    ASSERT_NO_FATAL_FAILURE(syncEverything());

    const Json issued = standinState();
    const Json& storedBooking = issued.at("entities").at("bookings").at(booking.at("id").get<std::string>());
    EXPECT_NE(storedBooking.at("payload").value("status", ""), "reserved") << storedBooking.dump();
    const std::vector<Json> rentals = standinRows("rentals", "client_id", clientId);
    ASSERT_EQ(rentals.size(), 1u);
    const std::string rentalId = rentals.front().at("payload").value("id", "");
    std::set<std::string> rentedBikes;
    for (const Json& item : standinRows("rental_items", "rental_id", rentalId))
        rentedBikes.insert(item.at("payload").value("bike_id", ""));
    EXPECT_EQ(rentedBikes, bookedBikes);
    // The rental starts when the booking was issued, on the stand-in as in
    // the desk's own row.
    const std::string issuedAt =
        one("SELECT json_extract(payload_json,'$.occurred_at') FROM next_entity_cache WHERE "
            "entity_type='business_operations' AND json_extract(payload_json,'$.kind')='booking_activate'");
    EXPECT_EQ(rentals.front().at("payload").value("start_time", Json()), Json(issuedAt)) << rentals.front().dump();
    EXPECT_EQ(one("SELECT json_extract(payload_json,'$.start_time') FROM next_entity_cache WHERE "
                  "entity_type='rentals' AND entity_id='" +
                  rentalId + "'"),
              issuedAt);
    for (const std::string& bike : bookedBikes)
        EXPECT_EQ(issued.at("entities").at("bikes").at(bike).at("payload").value("status", ""), "rented") << bike;
    EXPECT_EQ(total(standinBikesOfFirstPoint()), 20);

    // The sections agree: the rentals list shows the new rental, and the
    // stored booking is the stand-in's.
    EXPECT_EQ(one("SELECT json_extract(payload_json,'$.status') FROM next_entity_cache WHERE entity_type='bookings' "
                  "AND entity_id='" +
                  booking.at("id").get<std::string>() + "'"),
              storedBooking.at("payload").value("status", ""));
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::rental));
    EXPECT_TRUE(runWhileServed([&] { return shownRentals().count(rentalId) == 1; }, 200))
        << ::testing::PrintToString(shownRentals());
    EXPECT_EQ(one("SELECT COUNT(*) FROM next_entity_cache WHERE entity_type='bikes' AND "
                  "json_extract(payload_json,'$.point_id')='" +
                  seedId(SeedKind::point, 1) + "' AND operation <> 'delete'"),
              "20");
    saveShots(QStringLiteral("standin_booking_issued"));
}

}  // namespace
}  // namespace nurv::testing
