/*
 * Checks how bookings and repairs from the web site get their keys, which records count as such
 * requests, and when a load of them should sound. The helpers build records that count by default,
 * and a test changes the id, text or status for its case. Each collect call stands for one load
 * and is judged against the calls before it, so the steps of a test cannot be reordered. The last
 * test goes through the shell and reads from a recording window channel what the host was asked to
 * do.
 */
#include "shell/state/online_request_alert.h"

#include "app_window_channel.h"
#include "shell/state/app_shell_state.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"

#include <QCoreApplication>
#include <QTimer>

#include <string>
#include <vector>

namespace nurv::testing {

namespace {

// The defaults make an open request: a marker in the comment and the status "reserved". Id 0
// stands for a booking without an id, so its key falls back to other fields.
BookingRecord webBooking(std::int64_t id, std::string comment = "SITE_BOOKING: 42", std::string status = "reserved") {
    BookingRecord booking;
    booking.id = id;
    booking.comment = std::move(comment);
    booking.status = std::move(status);
    return booking;
}

RepairRecord webRepair(std::int64_t id, std::string description = "Online repair: chain") {
    RepairRecord repair;
    repair.id = id;
    repair.description = std::move(description);
    return repair;
}

// Stands in for the host window and notes the method names, not the arguments.
class CountingChannel : public AppWindowChannel {
public:
    std::vector<std::string> calls;
    void invokeMethod(const std::string& method, const std::string&, ResultCallback onResult) override {
        calls.push_back(method);
        AppWindowCallResult result;
        result.ok = true;
        // The answer comes from the event loop, after invokeMethod has returned, so the callback
        // and the result are captured by copy.
        QTimer::singleShot(0, [onResult, result] { onResult(result); });
    }
    QWidget* contentHost() override { return nullptr; }
    void setMethodCallHandler(MethodCallHandler) override {}
};

}  // namespace

// Starts from the weakest key and adds stronger fields to the same record. The weaker ones stay
// filled, so each check shows which field wins.
TEST(OnlineRequestKeysTest, KeysPreferLocalIdThenIdThenFields) {
    BookingRecord booking = webBooking(0);
    // A local id of spaces counts as none; further down " lb-1 " is trimmed to "lb-1" in the key.
    booking.local_booking_id = "  ";
    booking.created_at = "2026-05-01T10:00:00";
    booking.start_time = "2026-05-02T09:00:00";
    booking.customer_phone = "+79990000000";
    booking.inventory_name = "Stels";
    EXPECT_EQ(onlineRequestKeyOfBooking(booking), "booking:2026-05-01T10:00:00|2026-05-02T09:00:00|+79990000000|Stels");
    // The client's phone takes the place of the customer's phone, which is still set.
    booking.client_phone = "+79991111111";
    EXPECT_EQ(onlineRequestKeyOfBooking(booking), "booking:2026-05-01T10:00:00|2026-05-02T09:00:00|+79991111111|Stels");
    booking.id = 12;
    EXPECT_EQ(onlineRequestKeyOfBooking(booking), "booking-id:12");
    booking.local_booking_id = " lb-1 ";
    EXPECT_EQ(onlineRequestKeyOfBooking(booking), "booking-local:lb-1");

    RepairRecord repair = webRepair(0);
    repair.created_at = "2026-05-01";
    repair.client_phone = "+7999";
    repair.bike_name = "Forward";
    EXPECT_EQ(onlineRequestKeyOfRepair(repair), "repair:2026-05-01|+7999|Forward");
    repair.id = 5;
    EXPECT_EQ(onlineRequestKeyOfRepair(repair), "repair-id:5");
    repair.local_repair_id = "r-9";
    EXPECT_EQ(onlineRequestKeyOfRepair(repair), "repair-local:r-9");
}

TEST(OnlineRequestKeysTest, WhichRecordsAreWebSiteRequests) {
    EXPECT_TRUE(isSiteBookingRequest(webBooking(1, "  Online Booking from form")));
    EXPECT_FALSE(isSiteBookingRequest(webBooking(1, "позвонил по телефону")));
    // The text carries a marker, so it is the cancelled status that rules this booking out.
    EXPECT_FALSE(isSiteBookingRequest(webBooking(1, "site_booking: 1", "cancelled")));
    EXPECT_TRUE(isWebsiteRepairRequest(webRepair(1, "site_repair: brakes")));
    EXPECT_FALSE(isWebsiteRepairRequest(webRepair(1, "brakes")));
    RepairRecord closed = webRepair(2);
    closed.status = "done";
    closed.closed_at = "2026-05-01T10:00:00";
    EXPECT_FALSE(isWebsiteRepairRequest(closed));
}

TEST(OnlineRequestKeysTest, SoundsOnlyForRequestsNewSinceSignIn) {
    OnlineRequestKeys keys;
    // Present at sign-in: silent.
    EXPECT_FALSE(keys.collect({webBooking(1)}, {webRepair(1)}));
    EXPECT_FALSE(keys.collect({webBooking(1)}, {webRepair(1)}));
    // Two new requests in one load: one sound.
    EXPECT_TRUE(keys.collect({webBooking(1), webBooking(2)}, {webRepair(1), webRepair(3)}));
    // Closed, then reopened: it dropped out of the open requests, so it
    // counts as new again.
    EXPECT_FALSE(keys.collect({webBooking(2, "SITE_BOOKING: 42", "cancelled")}, {}));
    EXPECT_TRUE(keys.collect({webBooking(2)}, {}));
    // A request that is no longer open is not collected.
    EXPECT_FALSE(keys.collect({webBooking(4, "site_booking: x", "cancelled")}, {}));
    // The load before this one left no open requests, and yet this one sounds. An empty set of
    // keys is therefore not taken for a fresh sign-in; only clear() brings the silent filling
    // back.
    EXPECT_TRUE(keys.collect({webBooking(4)}, {}));
    // Sign-out: the next filling is silent again.
    keys.clear();
    EXPECT_FALSE(keys.collect({webBooking(9)}, {}));
}

TEST(OnlineRequestKeysTest, ARequestThatLeavesTheListsAndComesBackSoundsAgain) {
    // Each step: the lists of one load and whether it sounds.
    struct Step {
        std::vector<BookingRecord> bookings;
        std::vector<RepairRecord> repairs;
        bool sounds;
    };
    // A key is held only while its request is in the latest load. Repair 5 loses its marker in the
    // fifth step and so counts as absent, which makes its return in the sixth sound.
    const Step steps[] = {
        {{webBooking(1)}, {webRepair(5)}, false},                // sign-in: silent
        {{}, {webRepair(5)}, false},                             // booking 1 gone
        {{webBooking(1)}, {webRepair(5)}, true},                 // booking 1 back
        {{webBooking(1)}, {}, false},                            // repair 5 gone
        {{webBooking(1)}, {webRepair(5, "brakes")}, false},      // 5 back, no longer marked
        {{webBooking(1)}, {webRepair(5)}, true},                 // 5 marked again
        {{webBooking(1)}, {webRepair(5)}, false},                // nothing new
        {{webBooking(1), webBooking(2)}, {webRepair(5)}, true},  // a new one
        {{webBooking(2)}, {webRepair(5)}, false},                // one less: silent
    };
    // One object goes through the whole table, since each expected value depends on the loads
    // before it.
    OnlineRequestKeys keys;
    int index = 0;
    for (const Step& step : steps) {
        EXPECT_EQ(keys.collect(step.bookings, step.repairs), step.sounds) << "step " << index;
        ++index;
    }
}

TEST(OnlineRequestKeysTest, ShellAsksTheHostForTheSound) {
    FakeClock clock;
    AppShellState shell(clock);
    CountingChannel channel;
    shell.windowChannel = &channel;
    shell.bookings = {webBooking(1)};
    shell.collectOnlineRequestKeys();
    shell.bookings.push_back(webBooking(2));
    shell.repairs = {webRepair(3)};
    // A new booking and a new repair arrive together and ask for one sound; the repeated call
    // finds nothing new.
    shell.collectOnlineRequestKeys();
    shell.collectOnlineRequestKeys();
    // Delivers the channel's queued answers while the shell and the channel still exist.
    QCoreApplication::processEvents();
    EXPECT_EQ(channel.calls, (std::vector<std::string>{"playNotificationSound"}));
}

}  // namespace nurv::testing
