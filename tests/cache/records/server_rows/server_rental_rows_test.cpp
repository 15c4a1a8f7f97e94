/*
 * Checks the readers that turn server JSON rows into rental, booking and inventory item records.
 * No row here makes a reader throw: a value of an unsuitable kind ends up as a default, a zero, an
 * absent value or its text. The rental and booking readers apply different number and flag rules,
 * so the same value can give different results, and their expectations are not interchangeable.
 * Several fields also have a second key that is consulted when the first is missing or null.
 */
#include "cache/records/server_rows/server_rental_rows.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

TEST(ServerRentalRowsTest, RentalRowReadsEveryKindWithoutFailing) {
    const RentalRecord r = parseRentalRow(Json{{"id", "17"},
                                               {"hours", "2,5"},
                                               {"half_hours", 1.9},
                                               {"days", true},
                                               {"client_id", "   "},
                                               {"inventory_id", "abc"},
                                               {"employee_id", 4.0},
                                               {"client_name", 12},
                                               {"client_phone", 79161234567},
                                               {"price", "1200,50"},
                                               {"deposit_amount", "1 200,50"},
                                               {"start_time", 5},
                                               {"local_state", false},
                                               {"promotion_discount", 100}});
    EXPECT_EQ(r.id, 17);
    EXPECT_EQ(r.hours, 1);  // no whole number, so the default applies
    // A JSON number is cut to its whole part, so 1.9 becomes 1, and true on the next line counts
    // as 1.
    EXPECT_EQ(r.half_hours, 1);
    EXPECT_EQ(r.days, 1);
    // Blank text leaves an optional id absent, while letters in inventory_id give 0.
    EXPECT_EQ(r.client_id, std::nullopt);
    EXPECT_EQ(r.inventory_id, 0);
    EXPECT_EQ(r.employee_id, 4);
    EXPECT_EQ(r.client_name, "12");
    // The number is written out digit by digit. It does not fit 32 bits, so reading it through a
    // narrower integer would damage the phone.
    EXPECT_EQ(r.client_phone, "79161234567");
    EXPECT_EQ(r.price, Money::fromRoubles(1200.5));
    // The inner space makes "1 200,50" unreadable and the result is zero, whereas "1200,50"
    // without it is read in full.
    EXPECT_EQ(r.deposit_amount, Money::fromRoubles(0.0));
    EXPECT_EQ(r.start_time, "5");
    EXPECT_EQ(r.local_state, "false");
    EXPECT_EQ(r.promotion_discount, Money::fromRoubles(0.0));
    // A number such as 2.9 is cut to 2, but the text "2,5" above is rejected and gives the default
    // 1.
    EXPECT_EQ(parseRentalRow(Json{{"hours", 2.9}}).hours, 2);
}

TEST(ServerRentalRowsTest, RentalRowDefaultsMatchTheTableReader) {
    RentalRecord expected;
    // An empty row and a row that is not an object both give exactly a default-constructed record,
    // so the defaults live in one place.
    EXPECT_EQ(parseRentalRow(Json::object()), expected);
    EXPECT_EQ(parseRentalRow(Json("not an object")), expected);
    // Null counts as absent and takes the default "hourly", while an empty text is a value of its
    // own and is kept.
    const RentalRecord r = parseRentalRow(Json{{"tariff_type", nullptr}, {"status", ""}});
    EXPECT_EQ(r.tariff_type, "hourly");
    EXPECT_EQ(r.status, "");
}

TEST(ServerRentalRowsTest, ObjectsAreCopiedAndOtherValuesDropped) {
    // In these initialisers {1, 2} becomes a JSON array, whereas a list of pairs that each start
    // with a text becomes an object. The contract is a text that merely contains JSON.
    Json row = {{"pricing_snapshot", {{"total", 500}, {"lines", {1, 2}}}},
                {"annulment", Json::array({1})},
                {"rental_contract", "{\"a\":1}"}};
    const RentalRecord r = parseRentalRow(row);
    // Stops the test here if the snapshot is absent, since it is dereferenced below.
    ASSERT_TRUE(r.pricing_snapshot);
    // The source row is changed after parsing: a record that shared the row's data would show the
    // extra key and lose "total".
    row["pricing_snapshot"]["extra"] = 1;
    row["pricing_snapshot"].erase("total");
    EXPECT_EQ(*r.pricing_snapshot, (Json{{"total", 500}, {"lines", {1, 2}}}));
    // Arrays and texts are dropped, even a text that would parse as an object, so the field is
    // either an object or absent.
    EXPECT_FALSE(r.annulment);
    EXPECT_FALSE(r.rental_contract);
    EXPECT_FALSE(parseBookingRow(Json{{"pricing_snapshot", Json::array()}}).pricing_snapshot);
}

TEST(ServerRentalRowsTest, BookingCountsComeFromTextsOrWholeNumbers) {
    // Null takes the default 1, but an unreadable value gives 0. The real 3.0 also gives 0,
    // although the rental reader accepts real numbers, and outer spaces in a text are ignored.
    const struct {
        Json hours;
        std::int64_t expected;
    } cases[] = {
        {Json(nullptr), 1}, {Json("x"), 0}, {Json(3.0), 0}, {Json("3"), 3}, {Json(3), 3}, {Json(" 4 "), 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseBookingRow(Json{{"hours", c.hours}}).hours, c.expected) << c.hours;
        EXPECT_EQ(parseBookingRow(Json{{"days", c.hours}}).days, c.expected) << c.hours;
    }
    // The default for half hours is 0, unlike the 1 used for hours and days.
    EXPECT_EQ(parseBookingRow(Json::object()).half_hours, 0);
    EXPECT_EQ(parseBookingRow(Json{{"half_hours", "2"}}).half_hours, 2);
}

TEST(ServerRentalRowsTest, BookingSecondKeysStandInForAbsentFirstKeys) {
    // The id is present but null, which counts as absent, so booking_id supplies 31.
    const BookingRecord b = parseBookingRow(Json{{"id", nullptr},
                                                 {"booking_id", "31"},
                                                 {"client_name", "Анна"},
                                                 {"client_phone", "+7 900"},
                                                 {"category_name", "Горные"},
                                                 {"price", "900,5"},
                                                 {"prepayment", 100}});
    EXPECT_EQ(b.id, 31);
    EXPECT_EQ(b.client_name, "Анна");
    // One client_name fills two fields: its own and, as customer_name is missing, that one too.
    EXPECT_EQ(b.customer_name, "Анна");
    EXPECT_EQ(b.customer_phone, "+7 900");
    EXPECT_EQ(b.inventory_category, "Горные");
    EXPECT_EQ(b.total_price.roubles(), 900.5);
    EXPECT_EQ(b.prepayment_amount.roubles(), 100.0);

    // Here both keys of each pair are present, and the first one must win whatever the second
    // holds.
    const BookingRecord own = parseBookingRow(Json{{"id", 2},
                                                   {"booking_id", 3},
                                                   {"client_name", "Анна"},
                                                   {"customer_name", "Олег"},
                                                   {"inventory_category", "A"},
                                                   {"category_name", "B"},
                                                   {"total_price", 0},
                                                   {"price", 900}});
    EXPECT_EQ(own.id, 2);
    EXPECT_EQ(own.customer_name, "Олег");
    EXPECT_EQ(own.customer_phone, "");
    EXPECT_EQ(own.inventory_category, "A");
    // A total of 0 is a present value, so the price of 900 does not replace it. Testing for zero
    // instead of absence would turn a free booking into a paid one.
    EXPECT_EQ(own.total_price.roubles(), 0.0);
}

TEST(ServerRentalRowsTest, BookingIdsAndDefaults) {
    const BookingRecord b = parseBookingRow(
        Json{{"id", 5.0}, {"client_id", "  "}, {"inventory_id", "abc"}, {"point_id", 2.0}, {"employee_id", "7"}});
    EXPECT_EQ(b.id, 0);  // a real number is no whole number for this reader
    // Blank text means no client, while the letters in inventory_id read as 0, as in the rental
    // reader.
    EXPECT_EQ(b.client_id, std::nullopt);
    EXPECT_EQ(b.inventory_id, 0);
    EXPECT_EQ(b.point_id, 0);
    EXPECT_EQ(b.employee_id, 7);
    EXPECT_EQ(b.payment_status, "unpaid");
    EXPECT_EQ(b.status, "reserved");
    EXPECT_EQ(b.tariff_type, "hourly");
}

TEST(ServerRentalRowsTest, CardFlagOfRentalsAndFlagOfBookings) {
    // The rental reader is the stricter one: it takes "TRUE" and the number 1, but not " TRUE",
    // "да", 2 or "1". The booking reader accepts all of these, so sharing one flag parser would
    // change the results of one side.
    const struct {
        Json value;
        bool rental;
        bool booking;
    } cases[] = {
        {Json("TRUE"), true, true}, {Json(" TRUE"), false, true}, {Json("да"), false, true},   {Json(1), true, true},
        {Json(2), false, true},     {Json("1"), false, true},     {Json(false), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseRentalRow(Json{{"has_card", c.value}}).has_card, c.rental) << c.value;
        EXPECT_EQ(parseBookingRow(Json{{"has_card", c.value}}).has_card, c.booking) << c.value;
    }
}

}  // namespace
}  // namespace nurv

namespace nurv {
namespace {

TEST(ServerRentalRowsTest, InventoryItemRowReadsSecondKeysAndEveryKind) {
    EXPECT_EQ(parseInventoryItemRow(Json{{"inventory_id", "5"}}).id, 5);
    EXPECT_EQ(parseInventoryItemRow(Json{{"id", nullptr}, {"inventory_id", 5}}).id, 5);
    // Text must be a plain whole number, so "5.0" gives 0 and not 5.
    EXPECT_EQ(parseInventoryItemRow(Json{{"id", "5.0"}}).id, 0);

    // The photos are spread over three keys with overlaps, outer spaces, an object entry and an
    // empty text, to exercise the merging checked below.
    const InventoryItemRecord item = parseInventoryItemRow(Json{{"id", 9},
                                                                {"inventory_name", "Stels"},
                                                                {"category", "bike"},
                                                                {"inventory_category", "Горные"},
                                                                {"point_id", "  "},
                                                                {"price", "1200,50"},
                                                                {"has_child_seat", "да"},
                                                                {"qrCode", "QR-9"},
                                                                {"inventory_number", "12"},
                                                                {"revision", "3"},
                                                                {"photo_url", "a.jpg"},
                                                                {"photo_urls", {" a.jpg ", "b.jpg"}},
                                                                {"photos", {{{"public_url", "c.jpg"}}, "b.jpg", ""}},
                                                                {"partner_id", 77},
                                                                {"partner_share_bps", "abc"},
                                                                {"minimum_duration_hours", 2.0},
                                                                {"reserved_until", "2024-05-01T12:00:00Z"}});
    EXPECT_EQ(item.id, 9);
    EXPECT_EQ(item.name, "Stels");
    EXPECT_EQ(item.category, "bike");
    // inventory_category fills the category name and does not compete with category, which keeps
    // "bike".
    EXPECT_EQ(item.category_name, "Горные");
    EXPECT_EQ(item.point_id, std::nullopt);
    EXPECT_EQ(item.price, Money::fromKopecks(120050));
    EXPECT_TRUE(item.has_child_seat);
    EXPECT_EQ(item.qr_code, "QR-9");
    EXPECT_EQ(item.inventory_number, 12);
    EXPECT_EQ(item.revision, 3);
    EXPECT_EQ(item.photo_url, "a.jpg");
    // The order is photo_url, then photo_urls, then photos. Entries are trimmed before duplicates
    // are dropped, so " a.jpg " merges with "a.jpg". From photos, the object gives its public_url,
    // the second "b.jpg" is already known and the empty text is skipped.
    EXPECT_EQ(item.photos, (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(item.partner_id, "77");
    EXPECT_EQ(item.partner_share_bps, 0);       // letters read as 0, not absent
    EXPECT_EQ(item.minimum_duration_hours, 0);  // 2.0 is no whole number from text
    EXPECT_EQ(item.reserved_until, "2024-05-01T12:00:00Z");
    EXPECT_EQ(item.status, "");
    // A missing local_ref stays absent, while a missing status becomes an empty text.
    EXPECT_EQ(item.local_ref, std::nullopt);

    const InventoryItemRecord named =
        parseInventoryItemRow(Json{{"name", "A"}, {"inventory_name", "B"}, {"qr_code", ""}, {"qrCode", "Q"}});
    EXPECT_EQ(named.name, "A");
    // The empty qr_code is present, so qrCode is not consulted; only a missing or null first key
    // lets the second one in.
    EXPECT_EQ(named.qr_code, "");
}

}  // namespace
}  // namespace nurv
