/*
 * Checks how a cached booking, its items and the lookup maps become the flat record a list shows.
 * The fixture takes bookings and items from the seeded store and passes them to
 * projectCachedBooking with small maps of points, clients and bikes. Each call gives one record
 * for one item, but is handed the full item list, because price and tariff depend on whether each
 * item has a pricing snapshot. The last test needs no store: it feeds in bare payloads and records
 * to pin down defaults, status words and sort order.
 */
#include "cache/lists/booking_projection.h"
#include "cache/records/projections/client_projection.h"
#include "cache/records/values/payload_values.h"
#include "seeded_entity_cache.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace nurv {
namespace {

// The bikes map holds bike-red and nothing else, so one item of the family booking finds its bike
// and the other shows what a failed lookup gives.
class BookingProjectionTest : public testing::SeededEntityCacheTest {
protected:
    void SetUp() override {
        SeededEntityCacheTest::SetUp();
        // Client records go through the real client projection, so the names and phones expected
        // below depend on it too. The seed must contain this client, as the result is dereferenced
        // directly.
        clients.insert("cl-petrova", projectClientRecord(*store->findCachedEntityById("clients", "cl-petrova")));
        InventoryItemRecord red;
        red.name = "Красный";
        red.category = "city";
        bikes["bike-red"] = red;
    }
    CachedEntityRecord booking(const std::string& id) { return *store->findCachedEntityById("bookings", id); }
    // Sorting by entity_id fixes which item is which, whatever order the store returns: the tests
    // rely on index 0 being the red bike and index 1 the blue one.
    std::vector<CachedEntityRecord> itemsOf(const std::string& bookingId) {
        std::vector<CachedEntityRecord> items;
        for (CachedEntityRecord& item : store->queryEntityCacheRows("booking_items")) {
            if (item.payload.value("booking_id", "") == bookingId) items.push_back(std::move(item));
        }
        std::sort(items.begin(), items.end(),
                  [](const CachedEntityRecord& a, const CachedEntityRecord& b) { return a.entity_id < b.entity_id; });
        return items;
    }
    // item may be null for a booking without items. items is the complete list for the booking,
    // not just the projected one.
    BookingRecord project(const CachedEntityRecord& b, const CachedEntityRecord* item,
                          const std::vector<CachedEntityRecord>& items) {
        return projectCachedBooking(b, item, points, clients, bikes, label, items);
    }

    CachedPointsMap points{{"srv-point-center", RentalPoint{7, "Центр", "srv-point-center"}}};
    CachedClientsMap clients;
    CachedBikesMap bikes;
    // The prefix proves that the category passed through this function: "city" has to appear as
    // "label:city".
    InventoryCategoryLabelOf label = [](const InventoryItemRecord& bike) { return "label:" + bike.category; };
};

// With a snapshot on both items the price comes from the snapshots, not from the booking's own
// total of 999.
TEST_F(BookingProjectionTest, ItemsPricedBySnapshotsShareTheBookingTotal) {
    const CachedEntityRecord family = booking("bk-family");
    const std::vector<CachedEntityRecord> items = itemsOf("bk-family");
    ASSERT_EQ(items.size(), 2u);
    const BookingRecord first = project(family, &items[0], items);
    const BookingRecord second = project(family, &items[1], items);

    // Both records carry the whole 2000, not a share of it, so adding up the records of one
    // booking would count its price twice.
    EXPECT_DOUBLE_EQ(first.total_price.roubles(), 2000.0);
    EXPECT_DOUBLE_EQ(second.total_price.roubles(), 2000.0);
    EXPECT_EQ(first.id, entityNumber("bk-family"));
    EXPECT_EQ(second.id, first.id);
    EXPECT_EQ(first.inventory_id, entityNumber("bike-red"));
    EXPECT_EQ(second.inventory_id, entityNumber("bike-blue"));
    EXPECT_EQ(first.inventory_name, "Красный");
    EXPECT_EQ(first.inventory_category, "label:city");
    // The blue bike is not in the map: its number is still derived from the item, but the name
    // stays empty.
    EXPECT_EQ(second.inventory_name, "");
    ASSERT_TRUE(first.pricing_snapshot);
    EXPECT_EQ(first.pricing_snapshot->value("tariff_id", ""), "t-family");
    EXPECT_EQ(first.tariff_type, "t-family");
    EXPECT_EQ(second.tariff_type, "t-family");
    // The card flag comes from the first snapshot, not from the booking.
    EXPECT_TRUE(first.has_card);

    EXPECT_EQ(first.client_id, entityNumber("cl-petrova"));
    EXPECT_EQ(first.client_name, "Петрова Анна");
    EXPECT_EQ(first.client_phone, "+79035550000");
    EXPECT_EQ(first.customer_name, first.client_name);
    EXPECT_EQ(first.customer_phone, first.client_phone);
    EXPECT_EQ(first.point_id, 7);
    EXPECT_EQ(first.point_name, "Центр");
    EXPECT_EQ(first.status, "reserved");
    EXPECT_EQ(first.hours, 1);
    EXPECT_EQ(first.half_hours, 1);
    EXPECT_EQ(first.days, 1);
    EXPECT_DOUBLE_EQ(first.prepayment_amount.roubles(), 300);
    EXPECT_EQ(first.payment_status, "unpaid");
    EXPECT_EQ(first.local_booking_id, "bk-family");
    EXPECT_EQ(first.local_state, "");
}

// One item without a snapshot is enough to switch the whole booking back to its own total, tariff
// and card flag, even when the projected item still has a snapshot.
TEST_F(BookingProjectionTest, WithoutSnapshotsOnEveryItemTheBookingTotalAndTariffCount) {
    const CachedEntityRecord family = booking("bk-family");
    std::vector<CachedEntityRecord> items = itemsOf("bk-family");
    items[1].payload.erase("pricing_snapshot");
    const BookingRecord r = project(family, &items[0], items);
    EXPECT_DOUBLE_EQ(r.total_price.roubles(), 999);
    EXPECT_EQ(r.tariff_type, "hourly");
    EXPECT_FALSE(r.has_card);
    // The item's own snapshot is still handed on, so its presence does not mean that the price was
    // taken from it.
    ASSERT_TRUE(r.pricing_snapshot);

    const CachedEntityRecord daily = booking("bk-daily");
    // A booking without items still gives a record: bike and snapshot are unset, and the point and
    // client names are empty.
    const BookingRecord alone = project(daily, nullptr, {});
    EXPECT_DOUBLE_EQ(alone.total_price.roubles(), 2500.5);
    EXPECT_FALSE(alone.inventory_id);
    EXPECT_FALSE(alone.pricing_snapshot);
    EXPECT_EQ(alone.status, "confirmed");
    EXPECT_EQ(alone.days, 3);
    EXPECT_EQ(alone.hours, 48);
    EXPECT_EQ(alone.payment_type, "cash");
    EXPECT_FALSE(alone.point_id);
    EXPECT_EQ(alone.point_name, "");
    EXPECT_EQ(alone.client_name, "");
}

TEST(BookingRulesTest, StoredCountsStatusesAndOrder) {
    CachedEntityRecord b;
    b.entity_id = "bk";
    struct Case {
        Json payload;
        std::int64_t hours;
        std::int64_t halfHours;
        std::int64_t days;
        const char* status;
    };
    // Missing or unreadable counts fall back to 1 hour, 0 half hours and 1 day. "2,6" is read with
    // a decimal comma and rounded to 3. Status is trimmed and lowercased, "new" and blank become
    // "reserved", and the number 7 is kept as the text "7".
    const Case cases[] = {
        {{{"start_time", "nonsense"}, {"end_time", "2026-03-01T10:00:00Z"}}, 1, 0, 1, "reserved"},
        {{{"hours", "2,6"}, {"half_hours", 0}, {"days", "x"}, {"tariff_type", "daily"}, {"status", " NEW "}},
         3,
         0,
         1,
         "reserved"},
        {{{"hours", 5}, {"status", "  "}}, 5, 0, 1, "reserved"},
        {{{"status", "Confirmed"}}, 1, 0, 1, "confirmed"},
        {{{"status", 7}}, 1, 0, 1, "7"},
    };
    for (const Case& c : cases) {
        b.payload = c.payload;
        // The label function is empty here, and calling it would throw; it must not be needed when
        // there is no item.
        const BookingRecord r = projectCachedBooking(b, nullptr, {}, {}, {}, {});
        EXPECT_EQ(r.hours, c.hours) << c.payload.dump();
        EXPECT_EQ(r.half_hours, c.halfHours) << c.payload.dump();
        EXPECT_EQ(r.days, c.days) << c.payload.dump();
        EXPECT_EQ(r.status, c.status) << c.payload.dump();
    }

    // A booking without a start time is placed by its creation time. Entry 1 therefore sorts as 1
    // March, ahead of entry 0 on 2 March. Entry 2 was created in January but starts on 3 March,
    // and the start must win.
    std::vector<BookingRecord> list(3);
    list[0].start_time = "2026-03-02T10:00:00Z";
    list[1].created_at = "2026-03-01T10:00:00Z";
    list[2].start_time = "2026-03-03T10:00:00Z";
    list[2].created_at = "2026-01-01T10:00:00Z";
    std::vector<BookingRecord> earliest = list;
    std::stable_sort(earliest.begin(), earliest.end(), bookingStartsEarlier);
    EXPECT_EQ(earliest[0].created_at, "2026-03-01T10:00:00Z");
    EXPECT_EQ(earliest[2].start_time, "2026-03-03T10:00:00Z");
    std::stable_sort(list.begin(), list.end(), bookingStartsLater);
    EXPECT_EQ(list[0].start_time, "2026-03-03T10:00:00Z");

    // Status is compared after trimming and without regard to case, and the Russian word for a
    // reserved booking counts as open too. Cancelled and activated bookings do not.
    const std::pair<const char*, bool> open[] = {
        {"reserved", true},      {" Late ", true},     {"payment_pending", true},
        {"Забронировано", true}, {"cancelled", false}, {"activated", false},
    };
    for (const auto& [status, expected] : open) {
        BookingRecord r;
        r.status = status;
        EXPECT_EQ(isOpenBookingStatus(r), expected) << status;
    }
}

}  // namespace
}  // namespace nurv
