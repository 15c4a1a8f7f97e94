/*
 * Checks the quick rental form's price: the typed hours become a number, the number becomes
 * minutes, and computeRentalItemPrice prices the bike with or without the club card. Most
 * expectations are taken from computeRentalItemPrice itself, so these tests fix what is added
 * around it: the fallback to one hour, the choice between flag and card, the rounding to whole
 * roubles and which fields may change. Category bikes need the scoped registry, while the city
 * bike is priced from the built-in list.
 */
#include "rentals/operations/pricing/rental_price_for_client.h"

#include "rentals/operations/pricing/compute_rental_item_price.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "category_registry_fixture.h"

namespace nurv {
namespace {

using testing::categoryTariff;
using testing::ScopedCategoryRegistry;

// Has neither a snapshot nor an ordinal, so the price comes from the registry or from the built-in
// list.
InventoryItemRecord bike(const std::string& category, const std::string& name = "Велосипед") {
    InventoryItemRecord record;
    record.category = category;
    record.name = name;
    return record;
}

// One category whose hourly tariff has kopecks in its prices, so that the
// whole-rouble rounding shows: 60 min 350.50 ₽ (club 300.49 ₽), every
// started 60 min more 100.25 ₽ (club 80.50 ₽).
InventoryCategoryCatalog kopeckRegistry() {
    InventoryCategory adult;
    adult.id = "adult";
    adult.name = "Прокат взрослый";
    adult.tariffs = {categoryTariff("ct_adult_hourly", 60, 35050, 30049, 60, 10025, 8050)};
    InventoryCategoryCatalog catalog;
    catalog.revision = 3;
    catalog.categories = {adult};
    return catalog;
}

// Text that is not a whole number gives 1 instead of being cut down: "2.5" is 1, not 2.
// Surrounding blanks and a plus sign are accepted. Numbers past 2147483647 also fall back to 1.
// Zero and negatives are returned as typed; raising them to one hour is left to
// rentalPriceForClient.
TEST(QuickRentalHoursTest, WholeNumbersOnly) {
    const struct {
        const char* text;
        std::int64_t hours;
    } cases[] = {
        {"3", 3},          {" 4 ", 4},
        {"2.5", 1},        {"1,5", 1},
        {"", 1},           {"   ", 1},
        {"3 ч", 1},        {"abc", 1},
        {"0", 0},          {"-2", -2},
        {"12", 12},        {"+5", 5},
        {"0x10", 1},       {"2147483647", 2147483647},
        {"2147483648", 1}, {"99999999999999999999", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(quickRentalHours(c.text), c.hours) << '"' << c.text << '"';
}

// Hours are multiplied by 60 only after being raised to at least one, so 0 and -3 cost the same as
// 60 minutes and 4 becomes 240.
TEST(RentalPriceForClientTest, HoursBelowOneCountAsOneHour) {
    const InventoryItemRecord city = bike("Городской");
    for (std::int64_t hours : {0, -3, 1})
        EXPECT_EQ(rentalPriceForClient(city, nullptr, hours, false), computeRentalItemPrice(nullptr, 60, city))
            << hours;
    EXPECT_EQ(rentalPriceForClient(city, nullptr, 4, false), computeRentalItemPrice(nullptr, 240, city));
}

// The flag has three states: set or cleared, it decides alone, even against the client's card or
// without a client. Only when unset is the card looked at, and no client then counts as no card.
TEST(RentalPriceForClientTest, AnUnsetFlagTakesTheClientsCard) {
    ScopedCategoryRegistry registry(kopeckRegistry());
    const InventoryItemRecord adult = bike("adult");
    ClientRecord holder;
    holder.has_card = true;
    EXPECT_EQ(rentalPriceForClient(adult, &holder, 1, std::nullopt).roubles(), 300.49);
    EXPECT_EQ(rentalPriceForClient(adult, &holder, 1, false).roubles(), 350.50);
    EXPECT_EQ(rentalPriceForClient(adult, nullptr, 1, std::nullopt).roubles(), 350.50);
    EXPECT_EQ(rentalPriceForClient(adult, nullptr, 1, true).roubles(), 300.49);
}

// The switch's recomputation over the hours text, the flag, built-in and
// category prices: the price text is the price of the expected minutes,
// rounded to whole roubles.
TEST(RecomputeRentalPriceForClubCardTest, PricesTheSelectedBikeForTheTypedHours) {
    ScopedCategoryRegistry registry(kopeckRegistry());
    ClientRecord holder;
    holder.has_card = true;
    ClientRecord plain;
    InventoryItemRecord seat = bike("Велосипед", "С креслом");
    seat.has_child_seat = true;
    // The minutes are written out by hand and not derived from the hours text, so a wrong reading
    // of the text shows as a different price. An empty price marks rows on the built-in list,
    // which are compared with computeRentalItemPrice alone.
    const struct {
        const char* name;
        InventoryItemRecord bike;
        const ClientRecord* client;
        const char* hours;
        bool club;
        std::int64_t minutes;
        const char* price;
    } cases[] = {
        {"three hours with the card", bike("adult"), nullptr, "3", true, 180, "461"},
        {"three hours without it", bike("adult"), nullptr, "3", false, 180, "551"},
        {"a half hour counts as one hour", bike("adult"), nullptr, "2.5", true, 60, "300"},
        {"one hour rounds half up", bike("adult"), &plain, "1", false, 60, "351"},
        {"an empty field is one hour", bike("adult"), nullptr, "", false, 60, "351"},
        {"zero hours is one hour", bike("adult"), nullptr, "0", true, 60, "300"},
        {"the flag off beats the client's card", bike("adult"), &holder, "2", false, 120, "451"},
        {"built-in list with the card", bike("Городской"), nullptr, "3", true, 180, ""},
        {"built-in list without it", bike("Городской"), &holder, "3", false, 180, ""},
        {"child seat with the card", seat, nullptr, "2", true, 120, ""},
    };
    for (const auto& c : cases) {
        QuickRentalFields fields;
        fields.hoursText = c.hours;
        // A text that no price can equal, so a field left untouched would fail the comparison
        // below.
        fields.priceText = "old";
        const std::optional<std::string> reason =
            recomputeRentalPriceForClubCard(fields, std::optional(c.bike), c.client, c.club);
        // An empty result means there is nothing to report; a text would be the reason why no
        // price was set.
        EXPECT_EQ(reason, std::nullopt) << c.name;
        const double expected = computeRentalItemPrice(c.client, c.minutes, c.bike, "hourly", c.club).roubles();
        EXPECT_EQ(fields.priceText, std::to_string(std::llround(expected))) << c.name;
        if (*c.price != '\0') {
            EXPECT_EQ(fields.priceText, c.price) << c.name;
        }
        // The hours stay as typed, even where "2.5" or an empty field was priced as one hour.
        EXPECT_EQ(fields.hoursText, c.hours) << c.name;
    }
}

// The same fields go through both calls, so the second has to replace the first price. Only the
// direction is checked, which leaves the test valid when the built-in amounts change.
TEST(RecomputeRentalPriceForClubCardTest, TheCardChangesThePriceAndBack) {
    const InventoryItemRecord city = bike("Городской");
    QuickRentalFields fields;
    fields.hoursText = "3";
    EXPECT_EQ(recomputeRentalPriceForClubCard(fields, city, nullptr, true), std::nullopt);
    const std::string withCard = fields.priceText;
    EXPECT_EQ(recomputeRentalPriceForClubCard(fields, city, nullptr, false), std::nullopt);
    EXPECT_NE(fields.priceText, withCard);
    EXPECT_LT(std::stod(withCard), std::stod(fields.priceText));
}

// The result is empty here as well, just as after a successful recomputation, so a caller cannot
// tell from it whether the price was renewed.
TEST(RecomputeRentalPriceForClubCardTest, WithoutABikeNothingChanges) {
    QuickRentalFields fields;
    fields.hoursText = "3";
    fields.priceText = "1800";
    EXPECT_EQ(recomputeRentalPriceForClubCard(fields, std::nullopt, nullptr, true), std::nullopt);
    EXPECT_EQ(fields.priceText, "1800");
    EXPECT_EQ(fields.hoursText, "3");
}

TEST(RecomputeRentalPriceForClubCardTest, ABikeWithoutTariffKeepsThePriceAndSaysWhy) {
    // With no registry the adult category has no tariff, and pricing the bike throws. The
    // recomputation must turn that into a returned reason and leave the old price standing, since
    // it may write the field only after a price is known.
    ScopedCategoryRegistry registry(std::nullopt);
    QuickRentalFields fields;
    fields.hoursText = "2";
    fields.priceText = "1200";
    const std::optional<std::string> reason = recomputeRentalPriceForClubCard(fields, bike("adult"), nullptr, true);
    EXPECT_EQ(reason, std::optional<std::string>("Для adult сначала загрузи действующий тариф."));
    EXPECT_EQ(fields.priceText, "1200");
}

}  // namespace
}  // namespace nurv
