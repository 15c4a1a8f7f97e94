/*
 * Checks when a bike counts as free, how a rental is matched to a bike, and which bike is offered
 * to a client who has rented before. The helpers build small records that the tests then change
 * field by field, so an expectation rests on the few fields set in its own body. Rentals hold
 * their times as text while the asked periods are instants from localAt, so both have to be read
 * in the same time zone. The last-rental tests share one fixture and change only the bikes, the
 * client or the predicate that says which bikes may be chosen.
 */
#include "rentals/operations/rules/bike_availability.h"
#include "local_time.h"
#include "rentals/operations/rules/last_rental_bike.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

using testing::localAt;

// The default status is "free", so a test that leaves it out lets rentals or local state decide.
InventoryItemRecord bike(std::int64_t id, const std::string& name, const std::string& status = "free") {
    InventoryItemRecord record;
    record.id = id;
    record.name = name;
    record.status = status;
    record.category = "Горные";
    return record;
}

// The rental id is the bike id plus 50 (bike 7 gives rental 57), so the two kinds of id stay
// apart. Passing std::nullopt makes a rental with no planned end.
RentalRecord rentalOf(std::int64_t inventoryId, const std::string& start, std::optional<std::string> end) {
    RentalRecord rental;
    rental.id = 50 + inventoryId;
    rental.inventory_id = inventoryId;
    rental.start_time = start;
    rental.end_time = std::move(end);
    return rental;
}

TEST(BikeAvailability, StatusWords) {
    // An empty status means free, and " Available " shows that case and outer spaces are ignored.
    // The Russian words for free give "other", with or without the negation. "Продан клиенту"
    // gives "sold", so a sold status may carry further words.
    const std::pair<const char*, const char*> rows[] = {
        {"pending", "pending"},     {"", "free"},
        {" Available ", "free"},    {"Свободен", "other"},
        {"В аренде", "rented"},     {"Списан", "written_off"},
        {"Продан клиенту", "sold"}, {"sale", "sold"},
        {"в ремонте", "repair"},    {"Бронь", "reserved"},
        {"busy", "rented"},         {"written_off", "written_off"},
        {" свободна ", "other"},    {"не свободен", "other"},
    };
    for (const auto& [status, expected] : rows)
        EXPECT_EQ(bikeAvailabilityStatus(bike(1, "A", status)), expected) << status;
}

// The word "rented" blocks a bike only while no rental says when it is out; once one is listed,
// the periods are compared.
TEST(BikeAvailability, RentedBikeIsDecidedByItsOpenRental) {
    const InventoryItemRecord rented = bike(7, "Stels", "rented");
    EXPECT_FALSE(bikeFreeForPeriod(rented, {}, localAt(2026, 5, 1, 12, 0), localAt(2026, 5, 1, 13, 0)));
    const std::vector<RentalRecord> rentals = {rentalOf(7, "2026-05-01 09:00", "2026-05-01 12:00")};
    // The rental runs from 09:00 to 12:00 and its end is exclusive: a period from 12:00 fits,
    // while one from 11:00 shares an hour and is refused.
    EXPECT_TRUE(bikeFreeForPeriod(rented, rentals, localAt(2026, 5, 1, 12, 0), localAt(2026, 5, 1, 14, 0)));
    EXPECT_FALSE(bikeFreeForPeriod(rented, rentals, localAt(2026, 5, 1, 11, 0), localAt(2026, 5, 1, 13, 0)));
    // A period that ends exactly when a rental starts does not conflict.
    EXPECT_TRUE(bikeFreeForPeriod(rented, rentals, localAt(2026, 5, 1, 8, 0), localAt(2026, 5, 1, 9, 0)));
    // The status stays "free" and there are no rentals, so the refusal can come only from
    // local_state.
    InventoryItemRecord pending = bike(7, "Stels");
    pending.local_state = "pending_update";
    EXPECT_FALSE(bikeFreeForPeriod(pending, {}, localAt(2026, 5, 1, 8, 0), localAt(2026, 5, 1, 9, 0)));
}

// With no end time the rental counts as start plus one hour, here 10:00 to 11:00. A period from
// 10:59 still meets its last minute; one from 11:00 does not.
TEST(BikeAvailability, RentalWithoutEndBlocksOneHour) {
    const std::vector<RentalRecord> rentals = {rentalOf(7, "2026-05-01 10:00", std::nullopt)};
    const InventoryItemRecord free = bike(7, "Stels");
    EXPECT_FALSE(bikeFreeForPeriod(free, rentals, localAt(2026, 5, 1, 10, 59), localAt(2026, 5, 1, 12, 0)));
    EXPECT_TRUE(bikeFreeForPeriod(free, rentals, localAt(2026, 5, 1, 11, 0), localAt(2026, 5, 1, 12, 0)));
    // A closed rental blocks nothing, even though its closing time of 10:30 lies inside the asked
    // period.
    RentalRecord closed = rentals.front();
    closed.closed_at = "2026-05-01 10:30";
    EXPECT_FALSE(rentalOverlapsPeriod(closed, localAt(2026, 5, 1, 10, 0), localAt(2026, 5, 1, 12, 0)));
    // A start that cannot be read as a time gives no overlap and no exception.
    RentalRecord undated = rentals.front();
    undated.start_time = "когда-то";
    EXPECT_FALSE(rentalOverlapsPeriod(undated, localAt(2026, 5, 1, 10, 0), localAt(2026, 5, 1, 12, 0)));
}

TEST(BikeAvailability, RentalOfBikeAndSameBike) {
    InventoryItemRecord a = bike(7, "Stels");
    a.local_ref = "uuid-a";
    // Inventory id 7 and the name both agree with the bike, so the refusal below comes from the
    // differing local ids alone.
    RentalRecord rental = rentalOf(7, "2026-05-01 10:00", std::nullopt);
    rental.inventory_name = "stels";
    rental.local_inventory_id = "uuid-b";
    EXPECT_FALSE(rentalIsForBike(rental, a));  // different UUIDs win over names and ids
    rental.local_inventory_id.reset();
    EXPECT_TRUE(rentalIsForBike(rental, a));
    // Only the name is left to compare, and "stels" matches "Stels" because case is ignored.
    rental.inventory_id.reset();
    EXPECT_TRUE(rentalIsForBike(rental, a));  // by name
    // Id and name both differ from the first bike, so equality rests on local_ref, compared
    // without outer spaces.
    InventoryItemRecord b = bike(8, "Other");
    b.local_ref = " uuid-a ";
    EXPECT_TRUE(isSameBike(a, b));
    b.local_ref = "uuid-c";
    EXPECT_FALSE(isSameBike(a, b));
    EXPECT_EQ(rentalStoredKey(a), "uuid-a");
    // A bike without a local_ref gets a key made of "local:" and its numeric id.
    EXPECT_EQ(rentalStoredKey(bike(12, "x")), "local:12");
}

TEST(BikeAvailability, CategoryGroupLabels) {
    // A category id comes back unchanged here, where the test installs no registry. "Детские" goes
    // to the children's group but "Детские кресла" to the adult one, so the first word alone does
    // not decide. An empty key falls into the adult group.
    const std::pair<const char*, const char*> rows[] = {
        {"ic_0123456789abcdef0123456789abcdef", "ic_0123456789abcdef0123456789abcdef"},
        {"Сапборды и доски", "Сапборды"},
        {"Детские", "Прокат детский"},
        {"Детские кресла", "Прокат взрослый"},
        {"BMX", "Прокат детский"},
        {"", "Прокат взрослый"},
    };
    for (const auto& [key, expected] : rows) EXPECT_EQ(categoryGroupLabel(key), expected) << key;
}

TEST(LastRentalBike, NameTokensAndPhones) {
    // Names are lowercased and split at spaces and punctuation, and one-character pieces are
    // dropped: "a" disappears while "26" stays.
    EXPECT_EQ(nameTokens("Stels Navigator-500 (26 inch) a"),
              (std::set<std::string>{"stels", "navigator", "500", "26", "inch"}));
    // Lowercasing covers Cyrillic, "ё" is not folded into "е", and the single digit "2" is
    // dropped.
    EXPECT_EQ(nameTokens("Горный Ёж-2"), (std::set<std::string>{"горный", "ёж"}));
    // The leading 8 becomes 7, so this form compares equal to a number stored with +7.
    EXPECT_EQ(phoneDigits("8 (916) 123-45-67"), "79161234567");
    ClientRecord client;
    client.id = 4;
    client.last_name = "Иванов";
    client.first_name = "Пётр";
    client.phone_normalized = "+79161234567";
    EXPECT_TRUE(rentalMatchesClientContact(client, "", "8 916 123 45 67"));
    // A phone that differs outweighs a matching name; the name decides below, where the phone is
    // empty.
    EXPECT_FALSE(rentalMatchesClientContact(client, "Иванов Пётр", "+79990000000"));
    EXPECT_TRUE(rentalMatchesClientContact(client, "  иванов   пётр ", ""));
}

// Client 4 with three rentals and five bikes. The latest rental by start, on 25 April, is
// cancelled, so the last one that counts is that of bike 2 on 20 April.
struct LastRentalFixture {
    ClientRecord client;
    std::vector<RentalRecord> rentals;
    std::vector<InventoryItemRecord> bikes;

    LastRentalFixture() {
        client.id = 4;
        RentalRecord older = rentalOf(1, "2026-04-01 10:00", "2026-04-01 12:00");
        older.client_id = 4;
        older.closed_at = "2026-04-01 12:00";
        RentalRecord last = rentalOf(2, "2026-04-20 10:00", "2026-04-20 12:00");
        last.client_id = 4;
        last.closed_at = "2026-04-20 12:00";
        RentalRecord cancelled = rentalOf(3, "2026-04-25 10:00", "2026-04-25 12:00");
        cancelled.client_id = 4;
        cancelled.status = "cancelled";
        rentals = {older, last, cancelled};
        InventoryItemRecord two = bike(2, "Stels Navigator 500");
        two.size = "M";
        two.price = Money::fromKopecks(60000);
        // Bike n sits at index n - 1, and the edits below rely on that order: bikes[2] is bike 3
        // and bikes[4] is bike 5.
        bikes = {bike(1, "Forward"), two, bike(3, "Stels Navigator 700"), bike(4, "Stels Pilot"),
                 bike(5, "Trek Navigator 500")};
        bikes[2].size = "M";
        bikes[2].price = Money::fromKopecks(60000);
        bikes[2].inventory_number = 30;
        bikes[3].inventory_number = 12;
        bikes[4].size = "M";
        bikes[4].price = Money::fromKopecks(60000);
        bikes[4].inventory_number = 10;
    }
};

TEST(LastRentalBike, TakesTheLastBikeWhenFree) {
    LastRentalFixture f;
    const auto choice = findBikeFromLastRental(
        f.bikes, f.bikes, f.client, [](const InventoryItemRecord&) { return true; }, f.rentals);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->lastRental.inventory_id, 2);
    EXPECT_TRUE(choice->sameBike);
    EXPECT_EQ(choice->chosenBike->id, 2);
}

TEST(LastRentalBike, RanksSimilarBikesWhenTheLastIsTaken) {
    LastRentalFixture f;
    // Only bike 2 is ruled out, so it is still known as the last bike but cannot be the one
    // chosen.
    const auto selectable = [](const InventoryItemRecord& b) { return b.id != 2; };
    const auto choice = findBikeFromLastRental(f.bikes, f.bikes, f.client, selectable, f.rentals);
    ASSERT_TRUE(choice);
    EXPECT_FALSE(choice->sameBike);
    // Bikes 3 and 5 both score 100 + 50 + 20 + 25 + 10; the lower inventory number wins.
    EXPECT_EQ(bikeSimilarityScore(f.bikes[2], choice->lastRental, choice->lastBike),
              bikeSimilarityScore(f.bikes[4], choice->lastRental, choice->lastBike));
    EXPECT_EQ(choice->chosenBike->id, 5);
    // The label names the bike of the last rental, not the chosen "Trek Navigator 500".
    EXPECT_EQ(lastBikeLabel(*choice), "Stels Navigator 500");
}

TEST(LastRentalBike, NoCandidateAndNoHistory) {
    LastRentalFixture f;
    // When nothing can be selected the result still exists and carries the last rental, but
    // chosenBike is empty, so a caller has to check both levels.
    const auto none = [](const InventoryItemRecord&) { return false; };
    const auto choice = findBikeFromLastRental(f.bikes, f.bikes, f.client, none, f.rentals);
    ASSERT_TRUE(choice);
    EXPECT_FALSE(choice->chosenBike);
    // A client with no rentals gets no result at all, although the predicate accepts all the
    // bikes.
    ClientRecord stranger;
    stranger.id = 99;
    stranger.last_name = "Никто";
    EXPECT_FALSE(findBikeFromLastRental(
        f.bikes, f.bikes, stranger, [](const InventoryItemRecord&) { return true; }, f.rentals));
    // With neither a name in the rental nor a known bike, the label falls back to a fixed phrase.
    LastRentalBikeChoice unnamed{RentalRecord{}, std::nullopt, std::nullopt, false};
    EXPECT_EQ(lastBikeLabel(unnamed), "велосипед из прошлого проката");
}

TEST(LastRentalBike, UnnumberedCandidatesComeLast) {
    LastRentalFixture f;
    // Without numbers, bikes 3 and 5 tie on score and the name decides: "... a" sorts before "...
    // b", so bike 5 wins despite its later place in the list. The one-letter endings are not name
    // tokens, so they leave the score alone. Bike 4 keeps number 12 and still loses, because score
    // is compared before number.
    f.bikes[2].inventory_number.reset();
    f.bikes[4].inventory_number.reset();
    f.bikes[2].name = "Stels Navigator 500 b";
    f.bikes[4].name = "Stels Navigator 500 a";
    const auto choice = findBikeFromLastRental(
        f.bikes, f.bikes, f.client, [](const InventoryItemRecord& b) { return b.id != 2; }, f.rentals);
    ASSERT_TRUE(choice && choice->chosenBike);
    EXPECT_EQ(choice->chosenBike->id, 5);  // same score, no numbers: by name
}

}  // namespace
}  // namespace nurv
