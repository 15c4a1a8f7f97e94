/*
 * Checks how a cached rental, its item rows and maps of points, clients and bikes become rental
 * records. Prices are allocated over all items of a rental first, and each item is then projected
 * with its own share, falling back to the rental's values where the item has none. Billing,
 * status, discount, order and point rules are tested on bare values, while the fixture at the end
 * projects rows of a seeded store. A rental without items still yields one record, priced by its
 * total.
 */
#include "cache/records/projections/rental_projection.h"
#include "cache/lists/cached_rental_tests.h"
#include "cache/records/projections/client_projection.h"
#include "cache/records/projections/rental_billing.h"
#include "cache/records/values/payload_values.h"
#include "seeded_entity_cache.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace nurv {
namespace {

CachedEntityRecord row(const char* type, std::string id, Json payload) {
    CachedEntityRecord r;
    r.entity_type = type;
    r.entity_id = std::move(id);
    r.payload = std::move(payload);
    return r;
}

// Prices are taken as JSON, not as numbers, so that a case can also hold text such as "200,5".
std::vector<CachedEntityRecord> itemsPriced(const std::vector<Json>& prices) {
    std::vector<CachedEntityRecord> items;
    for (std::size_t i = 0; i < prices.size(); ++i) {
        items.push_back(row("rental_items", "ri-" + std::to_string(i), {{"price", prices[i]}}));
    }
    return items;
}

// Stored prices stand when the total is not positive or lies within a kopeck of their sum.
// Otherwise the total is split in proportion to them, each share is rounded down to a kopeck, and
// the kopecks left go to the largest remainders. Prices that add up to zero give equal shares, as
// {50, -50} with a total of 10 shows.
TEST(RentalItemPricesTest, StoredPricesOrTheTotalSplitInKopecks) {
    struct Case {
        std::vector<Json> prices;
        Json total;
        std::vector<double> expected;
    };
    // In the first case 40000 kopecks over three equal prices are 13333.33 each. Rounded down they
    // make 39999, and the one kopeck left goes to the first item, giving 133.34.
    const Case cases[] = {
        {{100, 100, 100}, 400, {133.34, 133.33, 133.33}},
        {{0, 0, 0}, 100, {33.34, 33.33, 33.33}},
        {{0, 0, 0}, 0.02, {0.01, 0.01, 0}},
        // Within a kopeck of the stored sum the stored prices stand.
        {{0, 0, 0}, 0.01, {0, 0, 0}},
        // A stored price is read to the kopeck: 250.004 is 250.00.
        {{250.004, 250}, 500, {250, 250}},
        {{250.01, 250}, 500, {250.01, 250}},
        {{100, "200,5"}, 0, {100, 200.5}},
        {{100, 300}, "1000", {250, 750}},
        // Largest remainders: 100/300 of 1000 kopecks is 333.33…, 200/300 is
        // 666.66…, so the second position gets the extra kopeck.
        {{100, 200}, 10, {3.33, 6.67}},
        {{50, -50}, 10, {5, 5}},
        // A negative price's share is rounded down too (-0.6 kopecks is -1
        // with 0.4 left), so the two kopecks left go to the larger 0.8s.
        {{-1, 3, 3}, 0.03, {-0.01, 0.02, 0.02}},
        {{900}, 1000, {900}},
        {{}, 1000, {}},
        // Equal remainders: the earlier items get the kopecks left.
        {{1, 1, 1}, 0.05, {0.02, 0.02, 0.01}},
        // The later item has the larger remainder (2.67 against 1.33 kopecks).
        {{1, 2}, 0.04, {0.01, 0.03}},
    };
    for (const Case& c : cases) {
        const CachedEntityRecord rental = row("rentals", "r", {{"total_amount", c.total}});
        const std::vector<Money> prices = allocateRentalItemPrices(rental, itemsPriced(c.prices));
        // Stops before the loop below indexes both lists, since a price list of another length
        // would run past the end of expected.
        ASSERT_EQ(prices.size(), c.expected.size()) << c.total.dump();
        for (std::size_t i = 0; i < prices.size(); ++i) {
            EXPECT_EQ(prices[i], Money::fromRoubles(c.expected[i])) << c.total.dump() << " #" << i;
        }
    }

    // Twenty items of one price: 103 kopecks give 5 each and one more to
    // each of the first three.
    const CachedEntityRecord rental = row("rentals", "r", {{"total_amount", 1.03}});
    // The parentheses matter: they make twenty prices of 1, while braces would make a list of the
    // two values 20 and 1.
    const std::vector<Money> prices = allocateRentalItemPrices(rental, itemsPriced(std::vector<Json>(20, 1)));
    ASSERT_EQ(prices.size(), 20u);
    // Check of the sum: 3 × 6 + 17 × 5 = 103, so no kopeck is lost or added.
    for (std::size_t i = 0; i < prices.size(); ++i) EXPECT_EQ(prices[i], Money::fromKopecks(i < 3 ? 6 : 5)) << i;

    // Seventeen items, the last of twice the price: 20 kopecks give 1.11 to
    // each of the sixteen and 2.22 to the last, so the two kopecks left go to
    // the last item, then to the first.
    std::vector<Json> seventeen(16, 1);
    seventeen.push_back(2);
    const CachedEntityRecord larger = row("rentals", "r", {{"total_amount", 0.2}});
    const std::vector<Money> split = allocateRentalItemPrices(larger, itemsPriced(seventeen));
    ASSERT_EQ(split.size(), 17u);
    for (std::size_t i = 0; i < split.size(); ++i) {
        // The shares again add up to the total: 3 for the last item, 2 for the first and 1 for
        // each of the other fifteen make 20.
        EXPECT_EQ(split[i], Money::fromKopecks(i == 16 ? 3 : i == 0 ? 2 : 1)) << i;
    }
}

TEST(RentalBillingTest, HoursHalfHoursAndDays) {
    struct Case {
        Json payload;
        std::int64_t hours;
        std::int64_t halfHour;
        std::int64_t days;
    };
    // Paid hours come before the times: 2.5 gives two hours and a half hour although the times
    // span ten minutes. From the times, 95 minutes are one hour with 35 left, which reaches the
    // half hour, while 11:29:59 falls a second short of it. Times that cannot be read bill one
    // hour and one day.
    const Case cases[] = {
        {{{"paid_hours", 2.5}, {"start_time", "2026-03-01T10:00:00Z"}, {"planned_end_time", "2026-03-01T10:10:00Z"}},
         2,
         1,
         1},
        {{{"paid_hours", "3,4"}}, 3, 0, 1},
        {{{"paid_hours", 1e300}}, 1, 0, 1},  // beyond whole hours: as if none were paid
        {{{"start_time", "2026-03-01T10:00:00Z"}, {"planned_end_time", "2026-03-01T11:35:00Z"}}, 1, 1, 1},
        {{{"start_time", "2026-03-01T10:00:00Z"}, {"planned_end_time", "2026-03-01T11:29:59Z"}}, 1, 0, 1},
        {{{"start_time", "2026-03-01T10:00:00Z"}, {"planned_end_time", "2026-03-01T10:20:00Z"}}, 0, 0, 1},
        // Backwards by 40 minutes: the remainder is taken from 0 to 59.
        {{{"start_time", "2026-03-01T10:40:00Z"}, {"planned_end_time", "2026-03-01T10:00:00Z"}}, 1, 0, 1},
        {{{"start_time", "soon"}, {"planned_end_time", "later"}}, 1, 0, 1},
        {{{"tariff_type", " Daily"},
          {"start_time", "2026-03-01T10:00:00Z"},
          {"planned_end_time", "2026-03-02T10:01:00Z"}},
         24,
         0,
         2},
        {{{"tariff_type", "daily"}, {"start_time", "x"}}, 1, 0, 1},
        {{{"tariff_type", "weekly"},
          {"start_time", "2026-03-01T10:00:00Z"},
          {"planned_end_time", "2026-03-03T10:00:00Z"}},
         48,
         0,
         1},
    };
    // All three functions run on each payload because they are separate results: a daily rental of
    // 24 hours and a minute is 24 hours and also 2 days. The weekly case spans 48 hours but still
    // counts one day.
    for (const Case& c : cases) {
        EXPECT_EQ(rentalBilledHours(c.payload), c.hours) << c.payload.dump();
        EXPECT_EQ(rentalBilledHalfHour(c.payload), c.halfHour) << c.payload.dump();
        EXPECT_EQ(rentalBilledDays(c.payload), c.days) << c.payload.dump();
    }
}

TEST(RentalProjectionRulesTest, StatusDiscountOrderAndPoint) {
    // Input is trimmed and lowercased before it is looked up. An empty status means active, and a
    // word without a mapping, such as "overdue", passes through.
    const std::pair<const char*, const char*> statuses[] = {
        {" Returned ", "returned"}, {"Started", "active"},   {"", "active"},         {"RENTED", "active"},
        {"Finished", "completed"},  {"closed", "completed"}, {"overdue", "overdue"},
    };
    for (const auto& [input, expected] : statuses) EXPECT_EQ(normaliseRentalStatus(input), expected) << input;

    // Entries that are not objects are skipped, and the first entry for an item counts, so i1 gets
    // 50 and not 70 or 120. Text is read only with a decimal point here: "12.5" is an amount,
    // "50,5" gives zero, unlike item prices, where "200,5" is accepted.
    const Json promotion = {{"items", Json::array({"junk",
                                                   {{"item_id", "i1"}, {"discount_amount", 50}},
                                                   {{"item_id", "i1"}, {"discount_amount", 70}},
                                                   {{"item_id", "i2"}, {"discount_amount", "50,5"}},
                                                   {{"item_id", "i3"}, {"discount_amount", "12.5"}}})}};
    EXPECT_EQ(rentalItemDiscountAmount(promotion, "i1"), Money::fromRoubles(50));
    EXPECT_EQ(rentalItemDiscountAmount(promotion, "i2"), Money::fromRoubles(0));
    EXPECT_EQ(rentalItemDiscountAmount(promotion, "i3"), Money::fromRoubles(12.5));
    EXPECT_EQ(rentalItemDiscountAmount(promotion, "i4"), Money::fromRoubles(0));
    EXPECT_EQ(rentalItemDiscountAmount(promotion, std::nullopt), Money::fromRoubles(0));
    // A promotion of the wrong shape means no discount: neither an array in place of the object
    // nor a string in place of the items list may raise an error.
    EXPECT_EQ(rentalItemDiscountAmount(Json::array(), "i1"), Money::fromRoubles(0));
    EXPECT_EQ(rentalItemDiscountAmount({{"items", "i1"}}, "i1"), Money::fromRoubles(0));

    // Each record is ordered by its closing time, else its end, else its start, newest first. The
    // third one is closed on 2 March but ends on 9 March; it must sort by the 2nd, behind the one
    // that ends on the 3rd.
    std::vector<RentalRecord> records(4);
    records[0].start_time = "2026-03-01T09:00:00Z";
    records[1].end_time = "2026-03-03T09:00:00Z";
    records[1].start_time = "2026-01-01T09:00:00Z";
    records[2].closed_at = "2026-03-02T09:00:00Z";
    records[2].end_time = "2026-03-09T09:00:00Z";
    std::sort(records.begin(), records.end(),
              [](const RentalRecord& a, const RentalRecord& b) { return compareRentalRecordsByRecency(a, b) < 0; });
    // From here the indexes mean sorted positions, no longer the records filled above. The one
    // without any time comes last.
    EXPECT_EQ(records[0].end_time, "2026-03-03T09:00:00Z");
    EXPECT_EQ(records[1].closed_at, "2026-03-02T09:00:00Z");
    EXPECT_EQ(records[2].start_time, "2026-03-01T09:00:00Z");
    EXPECT_FALSE(records[3].start_time);

    RentalRecord atPoint;
    atPoint.point_name = "  Центр ";
    EXPECT_TRUE(rentalRecordAtPoint(atPoint, "ЦЕНТР"));
    // Only the record's point name is trimmed. The requested name is compared without regard to
    // case but with its spaces, so callers have to pass it already trimmed.
    EXPECT_FALSE(rentalRecordAtPoint(atPoint, " Центр"));
}

TEST(CachedRentalTestsTest, ClosedRentalsAndSamePoints) {
    struct Case {
        const char* status;
        std::optional<std::string> closedAt;
        bool closed;
    };
    // Either a closing word in the status or a closing time that is not blank makes a rental
    // closed. That is why "active" with a time is closed, while "active" with only spaces is not.
    const Case cases[] = {
        {"Завершён", std::nullopt, true},   {"active", "2026-03-01T10:00:00Z", true}, {"active", "  ", false},
        {" RETURNED ", std::nullopt, true}, {"overdue", std::nullopt, false},         {"закрыто", std::nullopt, true},
    };
    for (const Case& c : cases) {
        RentalRecord rental;
        rental.status = c.status;
        rental.closed_at = c.closedAt;
        EXPECT_EQ(isClosedCachedRental(rental), c.closed) << c.status;
        // Open must be the exact opposite of closed, so that no rental falls into both groups or
        // into neither.
        EXPECT_EQ(isOpenCachedRental(rental), !c.closed) << c.status;
    }

    // When both points have an external id, the ids alone decide: trimmed but case-sensitive, so
    // "srv-A" and "srv-a" differ even under one name. If an id is missing or blank, the names are
    // compared without case or outer spaces. The numbers 1 and 2 differ in every check and have no
    // influence.
    EXPECT_FALSE(isSameRentalPoint({1, "Центр", "srv-A"}, {2, "Центр", "srv-a"}));
    EXPECT_TRUE(isSameRentalPoint({1, "Центр", " srv-a "}, {2, "Парк", "srv-a"}));
    EXPECT_TRUE(isSameRentalPoint({1, " центр ", std::nullopt}, {2, "ЦЕНТР", "srv-a"}));
    EXPECT_TRUE(isSameRentalPoint({1, "Центр", ""}, {2, "центр", " "}));
    EXPECT_FALSE(isSameRentalPoint({1, "Центр", std::nullopt}, {2, "Парк", std::nullopt}));
}

class RentalProjectionTest : public testing::SeededEntityCacheTest {
protected:
    std::vector<CachedEntityRecord> itemsOf(const std::string& rentalId) {
        std::vector<CachedEntityRecord> items;
        for (CachedEntityRecord& item : store->queryEntityCacheRows("rental_items")) {
            // A row without rental_id reads as an empty string and so matches no real rental.
            // Matching rows are moved out of the query result, which is not used again.
            if (item.payload.value("rental_id", "") == rentalId) items.push_back(std::move(item));
        }
        // Tests pick items by position, so the order must be fixed: ri-group-a is expected at
        // index 0 and ri-group-b at 1.
        std::sort(items.begin(), items.end(),
                  [](const CachedEntityRecord& a, const CachedEntityRecord& b) { return a.entity_id < b.entity_id; });
        return items;
    }
    // The result is dereferenced unchecked, so the id must be one that the seeded store holds.
    CachedEntityRecord rental(const std::string& id) { return *store->findCachedEntityById("rentals", id); }

    // These maps are small on purpose of the checks: a point or client that is not in them takes
    // the path for an unknown reference.
    CachedPointsMap points{{"srv-point-center", RentalPoint{7, "Центр", "srv-point-center"}}};
    CachedClientsMap clients;
    CachedBikesMap bikes;
    // The prefix makes it visible that the category in a record went through this callback and was
    // not copied from the bike.
    InventoryCategoryLabelOf label = [](const InventoryItemRecord& bike) { return "label:" + bike.category; };

    void SetUp() override {
        // The base set-up has to run first, because the next statement already reads a client from
        // the store.
        SeededEntityCacheTest::SetUp();
        clients.insert("cl-ivanov", projectClientRecord(*store->findCachedEntityById("clients", "cl-ivanov")));
        InventoryItemRecord red;
        red.name = "Красный";
        red.category = "city";
        // Only the red bike has a point of its own. It differs from the rental's point, so a test
        // can tell which of the two was used.
        red.point_name = "Склад";
        bikes["bike-red"] = red;
        InventoryItemRecord blue;
        blue.name = "Синий";
        blue.category = "kids";
        bikes["bike-blue"] = blue;
    }
};

TEST_F(RentalProjectionTest, EveryItemOfARentalCarriesTheRentalAndItsOwnBike) {
    const CachedEntityRecord group = rental("rent-group");
    const std::vector<CachedEntityRecord> items = itemsOf("rent-group");
    ASSERT_EQ(items.size(), 3u);
    const std::vector<Money> prices = allocateRentalItemPrices(group, items);

    // The item count is passed along with the item because it changes the price rule: with several
    // items the allocated share is used, with a single one the rental's total.
    const RentalRecord a =
        projectRentalRecord(group, &items[0], items.size(), points, clients, prices[0], bikes, label);
    const RentalRecord b =
        projectRentalRecord(group, &items[1], items.size(), points, clients, prices[1], bikes, label);
    // Records of one rental share its number, so local_rental_item_id is what tells them apart.
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.id, entityNumber("rent-group"));
    EXPECT_EQ(a.group_id, "rent-group");
    EXPECT_EQ(a.local_rental_item_id, "ri-group-a");
    EXPECT_EQ(b.local_rental_item_id, "ri-group-b");

    EXPECT_EQ(a.client_id, entityNumber("cl-ivanov"));
    EXPECT_EQ(a.client_name, "Иванов Пётр Сергеевич");
    EXPECT_EQ(a.client_phone, "+79161234567");
    EXPECT_EQ(a.inventory_id, entityNumber("bike-red"));
    EXPECT_EQ(a.local_inventory_id, "bike-red");
    EXPECT_EQ(a.inventory_name, "Красный");
    EXPECT_EQ(a.inventory_category, "label:city");
    // The rental's point is known and wins over "Склад", the point of the red bike.
    EXPECT_EQ(a.point_name, "Центр");
    EXPECT_EQ(a.employee_id, entityNumber("emp-anna"));

    // The shares follow from a total of 400 split over three equal items, with the odd kopeck on
    // the first.
    EXPECT_EQ(a.price, Money::fromRoubles(133.34));
    EXPECT_EQ(b.price, Money::fromRoubles(133.33));
    EXPECT_EQ(a.promotion_discount, Money::fromRoubles(50));
    EXPECT_EQ(b.promotion_discount, Money::fromRoubles(0));
    // From 10:00 to 11:35 is 95 minutes: one full hour, and a half hour because 35 minutes remain.
    EXPECT_EQ(a.hours, 1);
    EXPECT_EQ(a.half_hours, 1);
    EXPECT_EQ(a.days, 1);
    ASSERT_TRUE(a.pricing_snapshot);
    EXPECT_EQ(*a.pricing_snapshot, Json({{"tariff_id", "t-hour"}}));
    EXPECT_FALSE(b.pricing_snapshot);

    // Item values first, the rental's where the item has none.
    EXPECT_EQ(a.payment_type, "card");
    EXPECT_EQ(a.payment_status, "paid");
    EXPECT_EQ(b.payment_status, "unpaid");
    EXPECT_EQ(a.status, "active");
    EXPECT_EQ(b.status, "returned");
    EXPECT_FALSE(a.closed_at);
    EXPECT_EQ(b.closed_at, "2026-03-02T11:20:00Z");
    EXPECT_EQ(a.start_time, "2026-03-02T10:00:00Z");
    EXPECT_EQ(a.end_time, "2026-03-02T11:35:00Z");
    EXPECT_EQ(a.deposit_status, "received");
    EXPECT_EQ(a.deposit_amount, Money::fromRoubles(1500.5));
    EXPECT_EQ(a.deposit_method, "");
    EXPECT_EQ(a.local_state, "");
}

TEST_F(RentalProjectionTest, AppendedItemRecordsAreEachItemsOwnRecord) {
    // The rental's fields read once give what each item's own projection
    // gives, after records already in the list; no item gives one record.
    const struct {
        const char* rental;
        std::size_t items;
    } cases[] = {{"rent-group", 3}, {"rent-solo", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rental);
        const CachedEntityRecord group = rental(c.rental);
        const std::vector<CachedEntityRecord> items = itemsOf(c.rental);
        ASSERT_EQ(items.size(), c.items);
        const std::vector<Money> prices = allocateRentalItemPrices(group, items);
        std::vector<RentalRecord> out(1);  // a record of another rental stays as it is
        appendRentalItemRecords(out, group, items, prices, points, clients, bikes, label);
        // An empty item list still appends one record: the sizes are 1 + 3 for rent-group and 1 +
        // 1 for rent-solo.
        ASSERT_EQ(out.size(), 1 + std::max<std::size_t>(items.size(), 1));
        EXPECT_EQ(out[0], RentalRecord());
        if (items.empty()) {
            EXPECT_EQ(out[1], projectRentalRecord(group, nullptr, 0, points, clients, Money(), bikes, label));
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(out[1 + i],
                      projectRentalRecord(group, &items[i], items.size(), points, clients, prices[i], bikes, label))
                << i;
        }
    }
}

TEST_F(RentalProjectionTest, ARentalWithoutItemsIsOneRecordPricedByItsTotal) {
    const CachedEntityRecord solo = rental("rent-solo");
    ASSERT_TRUE(itemsOf("rent-solo").empty());
    const RentalRecord r = projectRentalRecord(solo, nullptr, 0, points, clients, Money(), bikes, label);
    // The price passed in is zero, so the 1000 can only come from the rental's total.
    EXPECT_EQ(r.price, Money::fromRoubles(1000));
    EXPECT_FALSE(r.local_rental_item_id);
    EXPECT_FALSE(r.inventory_id);
    EXPECT_EQ(r.inventory_name, "");
    EXPECT_EQ(r.status, "completed");
    EXPECT_EQ(r.closed_at, "2026-03-02T09:00:00Z");
    // The tariff keeps its stored spelling in the record, while the count of days below reads it
    // without regard to case.
    EXPECT_EQ(r.tariff_type, "Daily");
    EXPECT_EQ(r.days, 2);
    // The client is not in the map: the reference stays, the names do not.
    EXPECT_EQ(r.client_id, entityNumber("cl-petrova"));
    EXPECT_EQ(r.client_name, "");
    EXPECT_EQ(r.deposit_status, "none");
    EXPECT_EQ(r.payment_status, "unpaid");
    // Without this check an empty query result would let the loop below pass without comparing
    // anything.
    EXPECT_FALSE(store->queryEntityCacheRows("rentals").empty());
    for (const CachedEntityRecord& each : store->queryEntityCacheRows("rentals"))
        EXPECT_NE(each.entity_id, "rent-deleted");
}

TEST_F(RentalProjectionTest, OneItemTakesThePositiveTotalAndAnUnknownPointTheBikesPoint) {
    CachedEntityRecord single = rental("rent-group");
    // Only the copy in memory is altered. The point is not in the map, so the record has to fall
    // back to the bike's point.
    single.payload["point_id"] = "srv-elsewhere";
    const CachedEntityRecord item = itemsOf("rent-group").front();
    const RentalRecord r =
        projectRentalRecord(single, &item, 1, points, clients, Money::fromRoubles(900), bikes, label);
    // A positive total of 400 overrides the 900 handed in for a lone item. Once the total is 0,
    // the 900 is used.
    EXPECT_EQ(r.price, Money::fromRoubles(400));
    EXPECT_EQ(r.point_name, "Склад");
    single.payload["total_amount"] = 0;
    EXPECT_EQ(projectRentalRecord(single, &item, 1, points, clients, Money::fromRoubles(900), bikes, label).price,
              Money::fromRoubles(900));
}

}  // namespace
}  // namespace nurv
