/*
 * Maps rental and booking rows into RentalRecord and BookingRecord and checks what each storage
 * class turns into. Rows come from three sources: JSON written by hand, a temporary table without
 * column types filled by rowsOf, and the main schema, whose declared types may convert a value
 * before the reader sees it. The two readers do not follow the same rules, for instance on
 * has_card and on ids given as text, so a rule seen for one must not be assumed for the other.
 */
#include "cache/records/booking_record.h"
#include "cache/records/rental_record.h"
#include "cache/records/values/strict_row_values.h"
#include "core/database/main_schema.h"
#include "core/sqlite/sqlite_database.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

// Rows as SQLite returns them from a table whose columns have no declared
// type, so every storage class reaches the reader unchanged.
std::vector<Json> rowsOf(const std::string& columns, const std::vector<SqlParams>& values) {
    // A new in-memory database is opened on each call and goes away with db, so table t cannot
    // clash with one from an earlier call.
    auto db = SqliteDatabase::open(":memory:");
    db->execute("CREATE TABLE t (" + columns + ")");
    std::string marks;
    // Builds one mark per value of the first row: three values give "?, ?, ?". The list must not
    // be empty, because front() needs an element, and the other rows must have as many values as
    // the first.
    for (std::size_t i = 0; i < values.front().size(); ++i) marks += i == 0 ? "?" : ", ?";
    for (const auto& row : values) db->execute("INSERT INTO t (" + columns + ") VALUES (" + marks + ")", row);
    // Sorting by rowid returns the rows in the order of insertion, so the index of a result
    // matches the index in values.
    return db->query("SELECT " + columns + " FROM t ORDER BY rowid");
}

TEST(LegacyTableRecordsTest, RentalRowWithOnlyAnIdTakesEveryDefault) {
    const RentalRecord r = rentalRecordFromRow(Json{{"id", 4}});
    RentalRecord expected;
    expected.id = 4;
    // Comparing whole records also covers fields not named below. The literals that follow are
    // still needed: this comparison alone would pass if a default changed in RentalRecord itself.
    EXPECT_EQ(r, expected);
    EXPECT_EQ(r.tariff_type, "hourly");
    EXPECT_EQ(r.hours, 1);
    EXPECT_EQ(r.half_hours, 0);
    EXPECT_EQ(r.days, 1);
    EXPECT_EQ(r.payment_status, "paid");
    EXPECT_EQ(r.status, "active");
    EXPECT_EQ(r.deposit_status, "none");
    EXPECT_FALSE(r.start_time || r.end_time || r.closed_at || r.created_at || r.reopened_at);
    EXPECT_TRUE(r.client_name.empty() && r.payment_type.empty() && r.local_state.empty());
}

TEST(LegacyTableRecordsTest, RentalRowReadsMixedStorageClasses) {
    const auto rows = rowsOf(
        "id, client_id, client_name, hours, half_hours, days, has_card, price, start_time, "
        "group_id, reopen_count, deposit_amount",
        {
            {"12", "  ", "Иванов", "3", 2.7, "x", 1, 350, "2024-05-01T10:00:00Z", "g1", "2", "100,5"},
            {13, "abc", nullptr, "letters", nullptr, 2, "1", 350.75, nullptr, nullptr, nullptr, nullptr},
            {14, 7.9, "Пётр", 2.9, "1", nullptr, "TRUE", "1500,50", "", "", 1.5, "x"},
        });
    const RentalRecord a = rentalRecordFromRow(rows[0]);
    // A rental id stored as text is accepted, while the booking reader throws for the same kind.
    EXPECT_EQ(a.id, 12);
    // A blank text means no client; compare the next row, where letters give client 0.
    EXPECT_EQ(a.client_id, std::nullopt);
    EXPECT_EQ(a.client_name, "Иванов");
    EXPECT_EQ(a.hours, 3);
    // Reals are cut towards zero: 2.7 gives 2.
    EXPECT_EQ(a.half_hours, 2);
    // An unreadable count falls back to the default of that column, 1 for days, not to 0.
    EXPECT_EQ(a.days, 1);
    EXPECT_TRUE(a.has_card);
    EXPECT_EQ(a.price, Money::fromRoubles(350.0));
    EXPECT_EQ(a.start_time, "2024-05-01T10:00:00Z");
    EXPECT_EQ(a.group_id, "g1");
    EXPECT_EQ(a.reopen_count, 2);
    EXPECT_EQ(a.deposit_amount, Money::fromRoubles(100.5));

    const RentalRecord b = rentalRecordFromRow(rows[1]);
    EXPECT_EQ(b.client_id, 0);  // a text of letters is no blank
    EXPECT_EQ(b.client_name, "");
    // The same kind of text gives 0 in client_id but 1 here, because hours has a default of its
    // own.
    EXPECT_EQ(b.hours, 1);
    EXPECT_EQ(b.days, 2);
    EXPECT_FALSE(b.has_card);  // the card flag takes only the number 1 or "true"
    EXPECT_EQ(b.price, Money::fromRoubles(350.75));

    const RentalRecord c = rentalRecordFromRow(rows[2]);
    EXPECT_EQ(c.client_id, 7);
    EXPECT_EQ(c.hours, 2);
    EXPECT_EQ(c.half_hours, 1);
    // The word is matched without regard to case.
    EXPECT_TRUE(c.has_card);
    EXPECT_EQ(c.price, Money::fromRoubles(1500.5));  // a text left in the price column still reads
    // An empty text is kept as a present value, whereas the NULL in the row before means no start
    // time.
    EXPECT_EQ(c.start_time, "");
    EXPECT_EQ(c.reopen_count, 1);
    // An unreadable amount becomes zero rather than an error.
    EXPECT_EQ(c.deposit_amount, Money::fromRoubles(0.0));
}

TEST(LegacyTableRecordsTest, RentalRowNeverReadsItemPricingFields) {
    // The record has fields of these names, yet the row reader leaves them at their defaults even
    // when the row carries values for them.
    const RentalRecord r = rentalRecordFromRow(Json{{"id", 1},
                                                    {"promotion_discount", 50},
                                                    {"pricing_snapshot", Json{{"a", 1}}},
                                                    {"annulment", Json{{"b", 1}}},
                                                    {"rental_contract", Json{{"c", 1}}}});
    EXPECT_EQ(r.promotion_discount, Money::fromRoubles(0.0));
    EXPECT_FALSE(r.pricing_snapshot || r.annulment || r.rental_contract);
}

TEST(LegacyTableRecordsTest, RentalTextColumnsMustHoldText) {
    // Text columns do not convert: the number 5 throws in each of them. The column name is printed
    // on failure, since the loop would otherwise hide which one it was.
    for (const char* column : {"client_name", "tariff_type", "status", "start_time", "group_id", "local_state"}) {
        EXPECT_THROW(rentalRecordFromRow(Json{{"id", 1}, {column, 5}}), RowValueTypeError) << column;
    }
}

TEST(LegacyTableRecordsTest, BookingRowDefaultsAndRequiredId) {
    // A null in hours must act like a missing key, which the comparison with a default record
    // shows.
    const BookingRecord b = bookingRecordFromRow(Json{{"id", 9}, {"hours", nullptr}});
    BookingRecord expected;
    expected.id = 9;
    EXPECT_EQ(b, expected);
    EXPECT_EQ(b.hours, 1);
    EXPECT_EQ(b.payment_status, "unpaid");
    EXPECT_EQ(b.status, "reserved");
    EXPECT_FALSE(b.pricing_snapshot);

    // Without an id no default is made up, and the text "9" is refused as well, so a booking can
    // never end up with id 0 through a bad column.
    EXPECT_THROW(bookingRecordFromRow(Json{{"hours", 2}}), RowValueTypeError);
    EXPECT_THROW(bookingRecordFromRow(Json{{"id", "9"}}), RowValueTypeError);
    EXPECT_THROW(bookingRecordFromRow(Json{{"id", 9}, {"comment", 1}}), RowValueTypeError);
}

TEST(LegacyTableRecordsTest, BookingRowReadsMixedStorageClasses) {
    const auto rows = rowsOf(
        "id, client_id, point_id, hours, days, has_card, total_price, prepayment_amount, "
        "customer_name, local_booking_id",
        {
            {1, "5", 3, "2", 3.0, "да", "1500,50", 200, "Анна", "local:b1"},
            {2, "abc", " ", "x", nullptr, 0, 99.9, "1 000", nullptr, nullptr},
        });
    const BookingRecord a = bookingRecordFromRow(rows[0]);
    EXPECT_EQ(a.client_id, 5);
    EXPECT_EQ(a.point_id, 3);
    EXPECT_EQ(a.hours, 2);
    // The real 3.0 is accepted as the whole number 3.
    EXPECT_EQ(a.days, 3);
    EXPECT_TRUE(a.has_card);  // the booking flag knows the Russian word
    EXPECT_EQ(a.total_price.roubles(), 1500.5);
    EXPECT_EQ(a.prepayment_amount.roubles(), 200.0);
    EXPECT_EQ(a.customer_name, "Анна");
    EXPECT_EQ(a.local_booking_id, "local:b1");

    const BookingRecord b = bookingRecordFromRow(rows[1]);
    // As in rentals, letters give 0 and a blank gives no value, so an id of 0 is not the same as a
    // missing one.
    EXPECT_EQ(b.client_id, 0);
    EXPECT_EQ(b.point_id, std::nullopt);
    EXPECT_EQ(b.hours, 1);
    EXPECT_EQ(b.days, 1);
    EXPECT_FALSE(b.has_card);
    EXPECT_EQ(b.total_price.roubles(), 99.9);
    // A space between the digits is not accepted as a thousands separator: "1 000" gives 0, not
    // 1000.
    EXPECT_EQ(b.prepayment_amount.roubles(), 0.0);
    EXPECT_EQ(b.customer_name, "");
    EXPECT_EQ(b.local_booking_id, std::nullopt);

    // The same word means no card in a rental row.
    EXPECT_FALSE(rentalRecordFromRow(Json{{"id", 1}, {"has_card", "да"}}).has_card);
}

// The real tables: declared types convert what they can and keep the rest,
// and a list read maps every row.
TEST(LegacyTableRecordsTest, MainSchemaRowsOfEveryKindMapIntoRecords) {
    auto db = SqliteDatabase::open(":memory:");
    // The tables have to exist before the inserts below can run.
    ensureMainSchema(*db);
    // The statement leaves out payment_status, so that the value supplied by the table can be
    // checked.
    const char* insertRental =
        "INSERT INTO rental_cache (id, client_id, hours, has_card, price, status, cached_at) "
        "VALUES (?, ?, ?, ?, ?, ?, '2024-05-01T00:00:00Z')";
    db->execute(insertRental, {1, "5", "3", 1, "350", "active"});
    // None of "abc", "letters" and "1500,50" is a number to SQLite, so column types leave them as
    // text and the reader has to deal with them.
    db->execute(insertRental, {2, "abc", "letters", "TRUE", "1500,50", "closed"});
    db->execute(insertRental, {3, nullptr, 2.5, "1", 99.5, 7});  // TEXT affinity turns 7 into "7"
    std::vector<RentalRecord> rentals;
    for (const Json& row : db->query("SELECT * FROM rental_cache ORDER BY id")) {
        rentals.push_back(rentalRecordFromRow(row));
    }
    // An assertion that stops the test, because the checks below index up to element 2.
    ASSERT_EQ(rentals.size(), 3u);
    EXPECT_EQ(rentals[0].client_id, 5);
    EXPECT_EQ(rentals[0].hours, 3);
    EXPECT_TRUE(rentals[0].has_card);
    EXPECT_EQ(rentals[0].price, Money::fromRoubles(350.0));
    EXPECT_EQ(rentals[1].client_id, 0);
    EXPECT_EQ(rentals[1].hours, 1);
    EXPECT_TRUE(rentals[1].has_card);
    EXPECT_EQ(rentals[1].price, Money::fromRoubles(1500.5));
    EXPECT_EQ(rentals[2].client_id, std::nullopt);
    // SQLite cannot turn 2.5 into an integer without loss and keeps it as a real; the reader then
    // cuts it to 2.
    EXPECT_EQ(rentals[2].hours, 2);
    EXPECT_TRUE(rentals[2].has_card);  // INTEGER affinity stored "1" as 1
    EXPECT_EQ(rentals[2].status, "7");
    EXPECT_EQ(rentals[2].payment_status, "paid");  // the column default

    const char* insertBooking =
        "INSERT INTO bookings_cache (id, point_id, days, has_card, total_price, cached_at) "
        "VALUES (?, ?, ?, ?, ?, '2024-05-01T00:00:00Z')";
    // The comma keeps "12,5" from becoming a number in the table, so it reaches the reader as text
    // and is parsed there to 12.5.
    db->execute(insertBooking, {10, "x", "2", "да", "12,5"});
    db->execute(insertBooking, {11, 4, 1.5, 0, 700});
    std::vector<BookingRecord> bookings;
    for (const Json& row : db->query("SELECT * FROM bookings_cache ORDER BY id")) {
        bookings.push_back(bookingRecordFromRow(row));
    }
    ASSERT_EQ(bookings.size(), 2u);
    // Letters in point_id give 0 here too, so the result matches that of an untyped table.
    EXPECT_EQ(bookings[0].point_id, 0);
    EXPECT_EQ(bookings[0].days, 2);
    EXPECT_TRUE(bookings[0].has_card);
    EXPECT_EQ(bookings[0].total_price.roubles(), 12.5);
    EXPECT_EQ(bookings[1].point_id, 4);
    EXPECT_EQ(bookings[1].days, 1);
    EXPECT_EQ(bookings[1].total_price.roubles(), 700.0);
}

}  // namespace
}  // namespace nurv
