// Which online repair requests and bookings the workspace alerts about, in
// which order, and the texts of opening them.

#include "navigation/workspace/online_request_alerts.h"

#include <gtest/gtest.h>

#include <set>

namespace nurv {
namespace {

// Leaves closed_at unset, so a record is open unless the test closes it; without a creation time
// it has nothing but its id to sort by.
RepairRecord repair(std::int64_t id, std::string description, std::optional<std::string> created = std::nullopt) {
    RepairRecord r;
    r.id = id;
    r.description = std::move(description);
    r.created_at = std::move(created);
    return r;
}

// Reduces records to their ids in the given order, so one comparison checks both selection and
// sorting.
std::vector<std::int64_t> ids(const auto& records) {
    std::vector<std::int64_t> result;
    for (const auto& r : records) result.push_back(r.id);
    return result;
}

TEST(OnlineRepairRequests, MarkedOpenUndismissedNewestFirst) {
    // This is the newest marked request, so it would lead the list if closed ones were not
    // filtered out.
    RepairRecord closed = repair(9, "site_repair: тормоза", "2026-03-05T10:00:00Z");
    closed.closed_at = "2026-03-06T10:00:00Z";
    // The marker is recognised in several spellings, after leading spaces and in upper case.
    // Repair 4 has no marker and must be left out.
    const std::vector<RepairRecord> repairs{
        repair(1, "  Онлайн-ремонт: цепь", "2026-03-01T10:00:00Z"),
        repair(2, "ONLINE REPAIR wheel", "2026-03-03T10:00:00Z"),
        repair(3, "site_repair: руль", "2026-03-02T10:00:00Z"),
        repair(4, "обычный ремонт", "2026-03-04T10:00:00Z"),
        closed,
    };
    const auto requests = websiteRepairRequests(repairs, {});
    // Sorted by creation time: 2 is from 3 March, 3 from 2 March and 1 from 1 March.
    EXPECT_EQ(ids(requests), (std::vector<std::int64_t>{2, 3, 1}));
    const auto alert = onlineRequestAlert(requests);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->first.id, 2);
    // The alert shows one request and counts the others: 3 - 1 = 2.
    EXPECT_EQ(alert->more, 2u);
    // Dismissing the first shows the next newest with one more.
    const auto next = onlineRequestAlert(websiteRepairRequests(repairs, {2}));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->first.id, 3);
    EXPECT_EQ(next->more, 1u);
    EXPECT_FALSE(onlineRequestAlert(websiteRepairRequests(repairs, {1, 2, 3})));
    // Without readable times the id decides.
    EXPECT_EQ(ids(websiteRepairRequests({repair(5, "site_repair: a"), repair(8, "site_repair: b", "вчера")}, {})),
              (std::vector<std::int64_t>{8, 5}));
    // A negative id is shown without its sign, so -41 reads as #41.
    EXPECT_EQ(openedRepairRequestStatus(repair(-41, "")), "Открыта заявка на ремонт #41");
}

// The memo the frame asks at every render gives what the walk of the rows
// as they are now gives, through every way the workspace changes them: in
// place with no reader, new rows, a dismissal, another list.
TEST(OnlineRepairRequests, TheKeptRequestsFollowEveryChangeOfTheRows) {
    SharedRows<RepairRecord> rows(std::vector<RepairRecord>{repair(1, "site_repair: цепь", "2026-03-01T10:00:00Z"),
                                                            repair(2, "обычный ремонт", "2026-03-02T10:00:00Z")});
    std::set<std::int64_t> dismissed;
    WebsiteRepairRequestsMemo memo;
    // Asks the memo twice after each change. The first call has to notice the change, the second
    // has to give the same answer with nothing changed in between. Both are compared with a direct
    // walk of the rows.
    const auto expectTheWalk = [&](const char* after) {
        EXPECT_EQ(ids(memo.of(rows, dismissed)), ids(websiteRepairRequests(rows, dismissed))) << after;
        EXPECT_EQ(ids(memo.of(rows, dismissed)), ids(websiteRepairRequests(rows, dismissed))) << after << ", again";
    };
    expectTheWalk("the first render");
    EXPECT_EQ(ids(memo.of(rows, dismissed)), (std::vector<std::int64_t>{1}));
    // Row 2 gains the marker. It is a day newer than row 1, so it now comes first.
    rows.edit()[1].description = "Онлайн-ремонт: колесо";
    expectTheWalk("a row changed in place");
    EXPECT_EQ(ids(memo.of(rows, dismissed)), (std::vector<std::int64_t>{2, 1}));
    // Closing row 1 changes neither the number of rows nor their ids, so the memo cannot rely on
    // those to detect an edit.
    rows.edit()[0].closed_at = "2026-03-03T10:00:00Z";
    expectTheWalk("a request closed in place");
    // Assigns new content to the same SharedRows object, which discards the in-place edits above.
    rows = std::vector<RepairRecord>{repair(7, "online repair: руль", "2026-03-04T10:00:00Z"),
                                     repair(2, "Онлайн-ремонт: колесо", "2026-03-02T10:00:00Z")};
    expectTheWalk("new rows");
    // The rows stay as they are and just the dismissed set changes, so the memo has to take that
    // set into account too.
    dismissed.insert(7);
    expectTheWalk("a request dismissed");
    EXPECT_EQ(ids(memo.of(rows, dismissed)), (std::vector<std::int64_t>{2}));
    // A separate, empty list must not receive the answer kept for the other one, and going back to
    // the first list must work as well.
    const SharedRows<RepairRecord> none;
    EXPECT_TRUE(memo.of(none, dismissed).empty()) << "another list";
    expectTheWalk("back to the list");
}

// The status defaults to reserved, which counts as open; a test passes another one to drop a
// booking from the list.
BookingRecord booking(std::int64_t id, std::string comment, std::optional<std::string> created,
                      std::string status = "reserved") {
    BookingRecord b;
    b.id = id;
    b.comment = std::move(comment);
    b.created_at = std::move(created);
    b.status = std::move(status);
    return b;
}

TEST(OnlineBookingRequests, OpenMarkedTimedBeforeUntimed) {
    // Booking 4 is marked but cancelled, and 5 is open but has no marker; both are later than the
    // others, so they would come first if let through.
    const std::vector<BookingRecord> bookings{
        booking(1, "site_booking: 2 часа", std::nullopt),
        booking(2, "Online booking", "2026-03-01T10:00:00Z"),
        booking(3, "site_booking: день", "2026-03-02T10:00:00Z"),
        booking(4, "site_booking: отменена", "2026-03-03T10:00:00Z", "cancelled"),
        booking(5, "по телефону", "2026-03-04T10:00:00Z"),
        booking(6, "site_booking:", "не время"),
    };
    // Timed bookings come first, newest first: 3, then 2. The unreadable time of 6 counts as no
    // time, and among the untimed the higher id leads, so 6 stands before 1.
    EXPECT_EQ(ids(listNewSiteBookings(bookings, {})), (std::vector<std::int64_t>{3, 2, 6, 1}));
    EXPECT_EQ(ids(listNewSiteBookings(bookings, {3, 6})), (std::vector<std::int64_t>{2, 1}));

    // Same id as the alerted booking but with a client name, which shows which of the two copies
    // is returned.
    BookingRecord named = bookings[1];
    named.client_name = " Анна ";
    // Opening selects the loaded copy when there is one.
    EXPECT_EQ(currentCopyOf(std::vector<BookingRecord>{named}, bookings[1]).client_name, " Анна ");
    // When no loaded booking matches, the alerted one itself comes back.
    EXPECT_EQ(currentCopyOf(std::vector<BookingRecord>{}, bookings[1]).id, 2);
}

TEST(OnlineBookingRequests, TheOpenedStatusNamesTheBookedItem) {
    struct Case {
        std::int64_t id;
        const char* item;
        const char* client;
        const char* status;
    };
    // The item name is trimmed, and a blank one is replaced by the id without its sign. The client
    // name is not used even when there is no item: case two has a client and still reads #7.
    const Case cases[] = {
        {4, " Stels Navigator 500 ", "Анна", "Открыта онлайн-бронь: Stels Navigator 500"},
        {-7, "", "Анна", "Открыта онлайн-бронь #7"},
        {12, "   ", "", "Открыта онлайн-бронь #12"},
    };
    for (const Case& c : cases) {
        BookingRecord b = booking(c.id, "site_booking:", std::nullopt);
        b.inventory_name = c.item;
        b.client_name = c.client;
        EXPECT_EQ(openedOnlineBookingStatus(b), c.status) << c.id;
    }
}

TEST(OnlineBookingRequests, TheCurrentCopyIsFoundByIdElseByLocalBookingId) {
    // The item name tells the copies apart: an alerted booking is called Старая, so that name in
    // the result means nothing was found.
    const auto withLocal = [](std::int64_t id, std::optional<std::string> local, std::string item) {
        BookingRecord b = booking(id, "site_booking:", std::nullopt);
        b.local_booking_id = std::move(local);
        b.inventory_name = std::move(item);
        return b;
    };
    // The card's booking is local (-3, "lb-1"); the reload gave it id 40.
    const std::vector<BookingRecord> loaded{withLocal(7, "lb-7", "Другая"), withLocal(40, " lb-1 ", "Синхронная")};
    struct Case {
        BookingRecord alerted;
        std::int64_t id;
        const char* item;
    };
    // An id match wins over a local one: id 7 with lb-1 finds booking 7, although booking 40
    // carries lb-1. A blank or missing local id matches nothing, and the unknown lb-9 keeps the
    // alerted copy.
    const Case cases[] = {
        {withLocal(-3, "lb-1", "Старая"), 40, "Синхронная"}, {withLocal(7, "lb-1", "Старая"), 7, "Другая"},
        {withLocal(-3, "  ", "Старая"), -3, "Старая"},       {withLocal(-3, std::nullopt, "Старая"), -3, "Старая"},
        {withLocal(-3, "lb-9", "Старая"), -3, "Старая"},
    };
    for (const Case& c : cases) {
        const BookingRecord found = currentCopyOf(loaded, c.alerted);
        EXPECT_EQ(found.id, c.id) << c.alerted.local_booking_id.value_or("<none>");
        EXPECT_EQ(found.inventory_name, c.item);
    }
}

}  // namespace
}  // namespace nurv
