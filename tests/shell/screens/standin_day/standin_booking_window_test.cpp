// The bookings section against the stand-in: the cashier creates a client
// from the new booking form, books two bikes for her, syncs, and issues the
// booking as a rental; after each step the stand-in's state and the
// sections agree, and the first point's inventory still holds its 20 bikes.

#include "bookings/screens/booking_issue_dialog.h"
#include "bookings/screens/bookings_screen.h"
#include "bookings/screens/new_booking_dialog.h"

#include "standin_day_fixture.h"

#include <QPushButton>

namespace nurv::testing {
namespace {

class StandinBookingTest : public StandinDayTest {
protected:
    BookingsScreen* bookingsScreen() const {
        MainWindowFrame* frame = view->workspaceFrame();
        if (frame == nullptr || !frame->isVisible()) return nullptr;
        auto* screen = frame->findChild<BookingsScreen*>(QStringLiteral("bookings_screen"));
        return screen != nullptr && screen->isVisible() ? screen : nullptr;
    }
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
    // "Добавить клиента" of the booking form: "Яндекс", then the new client.
    void createClientFromTheForm(NewBookingDialog* form) {
        click(form->findChild<QWidget*>(QStringLiteral("new-booking-add-client")));
        auto* chooser = shownAs<QDialog>(QStringLiteral("referral-source-chooser"));
        ASSERT_NE(chooser, nullptr) << view->state().statusMessage();
        QPushButton* yandex = nullptr;
        for (QPushButton* chip : chooser->findChildren<QPushButton*>())
            if (chip->text() == QStringLiteral("Яндекс")) yandex = chip;
        click(yandex);
        click(chooser->findChild<QPushButton*>(QStringLiteral("referral-source-continue")));
        auto* client = shownAs<QDialog>(QStringLiteral("new-client-form"));
        ASSERT_NE(client, nullptr);
        typeInto(client->findChild<QLineEdit*>(QStringLiteral("new-client-last-name")), QStringLiteral("Белова"));
        typeInto(client->findChild<QLineEdit*>(QStringLiteral("new-client-first-name")), QStringLiteral("Анна"));
        typeInto(client->findChild<QLineEdit*>(QStringLiteral("new-client-phone")), QStringLiteral("8 916 555-44-33"));
        click(client->findChild<QPushButton*>(QStringLiteral("new-client-submit")));
        ASSERT_TRUE(
            runWhileServed([] { return shownWidget<QDialog>(QStringLiteral("new-client-form")) == nullptr; }, 200));
        ASSERT_TRUE(runWhileServed([&] { return form->state().client.has_value(); }, 200))
            << view->state().statusMessage();
    }
    // "Выбрать велосипед": the first two free bikes.
    void chooseTwoBikes(NewBookingDialog* form) {
        click(form->findChild<QWidget*>(QStringLiteral("new-booking-choose-bikes")));
        ASSERT_TRUE(runWhileServed([] { return shownPicker() != nullptr; }, 100));
        InventoryMultiPicker* inventory = shownPicker();
        // Each tap rebuilds the tiles, so the next one is looked up afresh.
        for (int turn = 0; turn < 2; ++turn) {
            QAbstractButton* tile = nullptr;
            for (QAbstractButton* button : inventory->findChildren<QAbstractButton*>())
                if (tile == nullptr && button->objectName().startsWith(QStringLiteral("inventoryPickerTile_")) &&
                    !button->isChecked())
                    tile = button;
            ASSERT_NE(tile, nullptr) << turn;
            click(tile);
            spinPending();
        }
        ASSERT_EQ(inventory->state().chosen.size(), 2u);
        click(inventory->findChild<QWidget*>(QStringLiteral("inventoryPickerChoose")));
        ASSERT_TRUE(runWhileServed([&] { return form->state().items.size() == 2; }, 100));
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

    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::bookings));
    ASSERT_TRUE(runWhileServed([this] { return bookingsScreen() != nullptr && !view->state().busy; }))
        << view->state().statusMessage();
    const std::size_t bookingsBefore = bookingsScreen()->shownBookings().size();
    click(bookingsScreen()->findChild<QWidget*>(QStringLiteral("bookings_new")));
    auto* form = shownAs<NewBookingDialog>(QStringLiteral("new-booking-form"));
    ASSERT_NE(form, nullptr) << view->state().statusMessage();
    ASSERT_NO_FATAL_FAILURE(createClientFromTheForm(form));
    EXPECT_EQ(form->state().client->last_name, "Белова");
    ASSERT_NO_FATAL_FAILURE(chooseTwoBikes(form));
    click(form->findChild<QWidget*>(QStringLiteral("new-booking-create")));
    ASSERT_TRUE(runWhileServed([] { return shownWidget<QWidget>(QStringLiteral("new-booking-form")) == nullptr; }))
        << view->state().statusMessage();
    ASSERT_TRUE(runWhileServed([&] {
        return bookingsScreen() != nullptr && bookingsScreen()->shownBookings().size() == bookingsBefore + 2;
    })) << view->state().statusMessage();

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
    ASSERT_TRUE(runWhileServed([this] { return bookingsScreen() != nullptr && !view->state().busy; }));
    const BookingRecord* shown = nullptr;
    for (const BookingRecord& record : bookingsScreen()->shownBookings())
        if (shown == nullptr && record.client_name.find("Белова") != std::string::npos) shown = &record;
    ASSERT_NE(shown, nullptr);
    QWidget* row = bookingsScreen()->findChild<QWidget*>(BookingsScreen::rowName(*shown));
    ASSERT_NE(row, nullptr);
    click(row->findChild<QWidget*>(QStringLiteral("booking_issue_button")));
    auto* issue = shownAs<BookingIssueDialog>(QStringLiteral("booking-issue-dialog"));
    ASSERT_NE(issue, nullptr) << view->state().statusMessage();
    ASSERT_EQ(issue->state().choice.selectedItemIds.size(), 2u);
    click(issue->findChild<QWidget*>(QStringLiteral("booking-issue-confirm")));
    ASSERT_TRUE(runWhileServed([this] {
        return view->state().statusMessage() == "Бронь выдана в прокат и поставлена в очередь";
    })) << view->state().statusMessage();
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
