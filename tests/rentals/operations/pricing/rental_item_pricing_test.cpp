/*
 * Checks how a rental is priced in kopecks, from a single tariff up to the split of a payment over
 * its positions. Category items take their tariff from a registry that a scoped object installs
 * for the length of a test, while other items fall to the built-in price list, which needs no
 * registry. The tariff kind text is normalised first and then joined with a category to find the
 * tariff. The last tests feed item prices and a total into the allocation and compare its parts
 * with fixed values and with a Python script that does the same sum in exact fractions.
 */
#include "rentals/operations/pricing/allocate_rental_payment_over_items.h"
#include "rentals/operations/pricing/built_in_rental_item_price.h"
#include "rentals/operations/pricing/category_tariff_code.h"
#include "rentals/operations/pricing/compute_rental_item_price.h"
#include "rentals/operations/pricing/normalize_tariff_kind.h"
#include "rentals/operations/pricing/resolve_category_tariff.h"
#include "rentals/operations/pricing/tariff_price_kopecks.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "category_registry_fixture.h"

namespace nurv {
namespace {

using testing::sampleRegistry;
using testing::ScopedCategoryRegistry;

// Ordinal, snapshot, local reference and child seat stay at their defaults, so only the category
// and the name can steer the price until a test sets more.
InventoryItemRecord item(const std::string& category, const std::string& name = "Велосипед") {
    InventoryItemRecord record;
    record.category = category;
    record.name = name;
    return record;
}

// The ordinal is the helmet's place among the rental's helmets as far as pricing goes: 1 falls
// within the included quantity, 2 does not, and nullopt gets no free place.
InventoryItemRecord helmet(std::optional<std::int64_t> ordinal) {
    InventoryItemRecord record = item(testing::kHelmetCategory, "Шлем");
    record.equipment_ordinal = ordinal;
    return record;
}

// A started extension step is charged whole. At 91 minutes the hourly tariff is 31 minutes past
// its base, which is two started steps of 30: 60000 + 2 × 10000 = 80000, or 50000 + 2 × 5000 =
// 60000 at the club price.
TEST(TariffPriceTest, BaseAndStartedExtensionSteps) {
    const TariffDefinition hourly = testing::categoryTariff("ct_adult_hourly", 60, 60000, 50000, 30, 10000, 5000);
    EXPECT_EQ(tariffPriceKopecks(hourly, false, 60), 60000);
    EXPECT_EQ(tariffPriceKopecks(hourly, false, 61), 70000);
    EXPECT_EQ(tariffPriceKopecks(hourly, false, 90), 70000);
    EXPECT_EQ(tariffPriceKopecks(hourly, false, 91), 80000);
    EXPECT_EQ(tariffPriceKopecks(hourly, true, 91), 60000);
    // Without an extension the base price covers any length, so 5000 minutes still cost 100.
    EXPECT_EQ(tariffPriceKopecks(testing::categoryTariff("ct_x", 60, 100, 90), false, 5000), 100);
    // Zero minutes are refused at this level; computeRentalItemPrice has to raise them to 1 before
    // it gets here.
    EXPECT_THROW(tariffPriceKopecks(hourly, false, 0), ArgumentError);
}

TEST(RentalItemPriceTest, CategoryItems) {
    // It has to be a named variable: a temporary would be destroyed at the end of this statement,
    // before the prices are computed.
    ScopedCategoryRegistry registry(sampleRegistry());
    ClientRecord clubClient;
    clubClient.has_card = true;
    EXPECT_EQ(computeRentalItemPrice(nullptr, 90, item("adult")).roubles(), 750.0);
    EXPECT_EQ(computeRentalItemPrice(&clubClient, 90, item("adult")).roubles(), 600.0);
    // An explicit false wins over the client's card, so the card holder pays the same 750 as a
    // guest. Left out, as in the call above, the flag follows the card.
    EXPECT_EQ(computeRentalItemPrice(&clubClient, 90, item("adult"), "hourly", false).roubles(), 750.0);
    // 0 minutes is priced as 1, inside the base period.
    EXPECT_EQ(computeRentalItemPrice(nullptr, 0, item("adult")).roubles(), 600.0);
    EXPECT_EQ(computeRentalItemPrice(nullptr, 1440, item("adult"), "daily").roubles(), 2000.0);

    InventoryItemRecord variantBike = item("adult");
    // The reference to a variant alone lifts the same 60 minutes from 600 to 900 roubles, so a
    // variant's price goes before that of its category.
    variantBike.local_ref = testing::kVariantBike;
    EXPECT_EQ(computeRentalItemPrice(nullptr, 60, variantBike).roubles(), 900.0);
}

TEST(RentalItemPriceTest, IncludedExtrasAreFree) {
    ScopedCategoryRegistry registry(sampleRegistry());
    EXPECT_EQ(computeRentalItemPrice(nullptr, 60, helmet(1)).roubles(), 0.0);
    EXPECT_EQ(computeRentalItemPrice(nullptr, 60, helmet(2)).roubles(), 100.0);
    // A helmet without an ordinal pays, because nothing shows that it is within the included
    // quantity.
    EXPECT_EQ(computeRentalItemPrice(nullptr, 60, helmet(std::nullopt)).roubles(), 100.0);

    // The earlier position's snapshot decides: included quantity 2 with
    // ordinal 2 is free, ordinal 3 pays.
    InventoryItemRecord carried = item("adult");
    // The snapshot brings its own tariff as well: 30000 kopecks for the hour, where the registry's
    // adult tariff would give 600 roubles. The 300 below therefore proves that the registry was
    // not asked.
    carried.pricing_snapshot = Json::object(
        {{"included_quantity", 2},
         {"equipment_ordinal", 2},
         {"tariff", tariffDefinitionToJson(testing::categoryTariff("ct_adult_hourly", 60, 30000, 30000))}});
    EXPECT_EQ(computeRentalItemPrice(nullptr, 60, carried).roubles(), 0.0);
    (*carried.pricing_snapshot)["equipment_ordinal"] = 3;
    EXPECT_EQ(computeRentalItemPrice(nullptr, 60, carried).roubles(), 300.0);
}

TEST(RentalItemPriceTest, MissingCategoryTariffNamesTheCategory) {
    ScopedCategoryRegistry registry(std::nullopt);
    try {
        computeRentalItemPrice(nullptr, 60, item("adult"));
        // Reached only when nothing was thrown; without it a price returned by mistake would let
        // the test pass.
        ADD_FAILURE();
    } catch (const StateError& error) {
        // The text is compared in full because it is passed on as the reason for a missing price;
        // the quick rental tests expect the same words.
        EXPECT_STREQ(error.what(), "Для adult сначала загрузи действующий тариф.");
    }
}

TEST(RentalItemPriceTest, BuiltInPriceList) {
    // An unset club flag together with the null client passed below means the regular price: 90
    // minutes of the city bike cost 700, and 600 with the flag set.
    struct Case {
        InventoryItemRecord item;
        std::int64_t minutes;
        const char* kind;
        std::optional<bool> club;
        double expected;
    };
    InventoryItemRecord seat = item("Велосипед", "С креслом");
    seat.has_child_seat = true;
    // Daily kinds count started days: 1500 minutes are one day and 60 minutes, so two days and
    // 4000 roubles, and 2881 minutes are two days and one minute, so three days and 3500. Ten
    // minutes still cost a whole day. Kinds come in English and Russian spelling to show that the
    // list normalises them itself.
    const Case cases[] = {
        {item("Городской"), 90, "hourly", std::nullopt, 700},
        {item("Городской"), 90, "hourly", true, 600},
        {item("Городской"), 44, "hourly", std::nullopt, 600},
        {item("Городской"), 76, "hourly", std::nullopt, 700},
        {item("Детский"), 60, "hourly", std::nullopt, 400},
        {item("Детский"), 60, "hourly", true, 300},
        {seat, 60, "hourly", std::nullopt, 1000},
        {item("Городской"), 1500, "daily", std::nullopt, 4000},
        {item("Городской"), 10, "Сутки", true, 1500},
        {item("Городской"), 600, "night", std::nullopt, 1000},
        {item("Городской"), 600, "ночь", true, 800},
        {item("Сапборд"), 2881, "sup_daily", std::nullopt, 3500},
        {item("Сапборд"), 30, "hourly", true, 1000},
        {item("SUP"), 10080, "daily", std::nullopt, 6000},
        {item("SUP"), 43200, "daily", std::nullopt, 12000},
        {item("SUP"), 1440, "sup_2_days", std::nullopt, 1500},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(builtInRentalItemPrice(nullptr, c.club, c.minutes, c.item, c.kind).roubles(), c.expected)
            << c.item.category << " " << c.minutes << " " << c.kind;
    }
}

// Shadow pricing computes a second price from the catalogue next to the charged one and only
// records the pair. The catalogue here is deliberately dearer or cheaper than the built-in list,
// so a mix-up of the two would show in the compared prices.
TEST(RentalItemPriceTest, ShadowSamplesAreBoundedAndNeverChangeThePrice) {
    ScopedCategoryRegistry registry(std::nullopt);
    TariffShadowPricing shadow;
    shadow.samplingPercent = 100;
    shadow.catalogue =
        std::vector<TariffDefinition>{testing::categoryTariff("hourly", 60, 55000, 45000, 60, 10000, 10000)};
    // One call more than the 128 comparisons kept, with a different duration each time so that the
    // dropped one can be told apart.
    for (int i = 0; i < 129; ++i) {
        EXPECT_EQ(computeRentalItemPrice(nullptr, 60 + i, item("Городской"), "hourly", std::nullopt, shadow),
                  builtInRentalItemPrice(nullptr, std::nullopt, 60 + i, item("Городской"), "hourly"));
    }
    ASSERT_EQ(shadow.comparisons.size(), 128U);
    // The oldest sample, of 60 minutes, has been pushed out, so the list now starts at 61.
    EXPECT_EQ(shadow.comparisons.front().sample.durationMinutes, 61);
    // The last call priced 188 minutes: 128 past the base hour, which is three started hours, so
    // 55000 + 30000 = 85000 kopecks against 100000 in the built-in list.
    EXPECT_EQ(shadow.comparisons.back().catalogueKopecks, 55000 + 3 * 10000);
    EXPECT_EQ(shadow.comparisons.back().builtInKopecks, 100000);

    TariffShadowPricing never;
    // The catalogue is filled in so that only the zero percentage can be the reason for the empty
    // list.
    never.catalogue = shadow.catalogue;
    never.samplingPercent = 0;
    computeRentalItemPrice(nullptr, 60, item("Городской"), "hourly", std::nullopt, never);
    EXPECT_TRUE(never.comparisons.empty());
}

TEST(TariffKindTest, Normalisation) {
    EXPECT_EQ(normalizeTariffKind("  CT_Adult_Hourly "), "ct_adult_hourly");
    // A bare prefix names no tariff and falls back to hourly.
    EXPECT_EQ(normalizeTariffKind("ct_"), "hourly");
    EXPECT_EQ(normalizeTariffKind("Сутки"), "daily");
    EXPECT_EQ(normalizeTariffKind("sup_2_days"), "sup_daily");
    EXPECT_EQ(normalizeTariffKind("Mixed"), "mixed");
    EXPECT_EQ(normalizeTariffKind("ночной"), "night");
    EXPECT_EQ(legacyTariffKind(" Day "), "daily");
    // The legacy reading has no SUP kinds and turns this one into hourly, unlike
    // normalizeTariffKind, which keeps a separate sup_daily.
    EXPECT_EQ(legacyTariffKind("sup_week"), "hourly");
    // With three zeros the kind supplies the length: 870 minutes for night, 1440 for daily, 30 for
    // hourly. Once one of the numbers is set, as in the night case with a 1 and the daily case
    // with a 2, that default no longer applies and the result is 30.
    EXPECT_EQ(plannedRentalDuration(0, 0, 0, "night"), 870);
    EXPECT_EQ(plannedRentalDuration(0, 1, 0, "night"), 30);
    EXPECT_EQ(plannedRentalDuration(0, 0, 0, "hourly"), 30);
    EXPECT_EQ(plannedRentalDuration(0, 0, 0, "daily"), 1440);
    EXPECT_EQ(plannedRentalDuration(2, 0, 0, "Daily"), 30);
    EXPECT_EQ(plannedRentalDuration(0, 1, 2, "hourly"), 150);
    EXPECT_EQ(categoryTariffCode("Adult", "Сутки"), "ct_adult_daily");
    EXPECT_EQ(categoryTariffCode("sup", "day"), "ct_sup_day");
    // A kind that already carries the prefix is taken as a complete id and is not prefixed again.
    // Helmets and the mixed kind get no category code either.
    EXPECT_EQ(categoryTariffCode("child", "ct_child_x"), "ct_child_x");
    EXPECT_EQ(categoryTariffCode(testing::kHelmetCategory, "hourly"), "hourly");
    EXPECT_EQ(categoryTariffCode("adult", "mixed"), "mixed");
}

TEST(ResolveCategoryTariffTest, CategoriesAndExtras) {
    ScopedCategoryRegistry registry(sampleRegistry());
    // Two different main categories have no single tariff in common, so the result is empty and
    // not an error.
    EXPECT_FALSE(resolveCategoryTariff({item("adult"), item("child")}, "hourly").has_value());
    EXPECT_FALSE(resolveCategoryTariff({item("Городской")}, "hourly").has_value());
    // The helmet comes first in the list yet does not decide: an extra gives way to the main item
    // beside it. Alone, as in the next case, it can resolve to its own tariff.
    EXPECT_EQ(resolveCategoryTariff({helmet(1), item("adult")}, "hourly")->id, "ct_adult_hourly");
    EXPECT_EQ(resolveCategoryTariff({helmet(1)}, "ct_helmet_hourly")->id, "ct_helmet_hourly");
    // Only the ending of a foreign id counts; the category part is replaced by that of the item.
    EXPECT_EQ(resolveCategoryTariff({item("adult")}, "ct_anything_daily")->id, "ct_adult_daily");
    InventoryItemRecord broken = item("adult");
    // A snapshot tariff with nothing but an id must raise an error; falling back to the registry's
    // valid adult tariff would hide the damaged record.
    broken.pricing_snapshot = Json::object({{"tariff", Json::object({{"id", "x"}})}});
    EXPECT_THROW(resolveCategoryTariff({broken}, "hourly"), TariffDefinitionInvalid);
}

// The prices and the total are read to the kopeck as Money, and the parts
// given back in roubles.
std::vector<double> allocate(const std::vector<double>& prices, double total) {
    std::vector<Money> amounts;
    // Rounding to the kopeck happens here, before the allocation, which therefore works on whole
    // kopecks only.
    for (double price : prices) amounts.push_back(Money::fromRoubles(price));
    std::vector<double> parts;
    for (Money part : allocateRentalPaymentOverItems(amounts, Money::fromRoubles(total)))
        parts.push_back(part.roubles());
    return parts;
}

// Gives the refusal's text, or "none" when the split succeeds. Only StateError counts as a
// refusal; another exception passes through and fails the test.
std::string allocationRefusal(const std::vector<double>& prices, double total) {
    try {
        allocate(prices, total);
    } catch (const StateError& error) {
        return error.what();
    }
    return "none";
}

TEST(PaymentAllocationTest, EdgeCases) {
    EXPECT_EQ(allocate({100, 200}, 300), (std::vector<double>{100.00, 200.00}));
    // 10000 kopecks over three equal prices give 3333 each and one left over; the fractions are
    // equal, so the earliest position takes it.
    EXPECT_EQ(allocate({1, 1, 1}, 100), (std::vector<double>{33.34, 33.33, 33.33}));
    // With prices that add up to zero there are no proportions, and the sum is split evenly: 5
    // kopecks become 3 and 2.
    EXPECT_EQ(allocate({0, 0}, 0.05), (std::vector<double>{0.03, 0.02}));
    EXPECT_EQ(allocate({10, 30}, 0), (std::vector<double>{0.0, 0.0}));
    EXPECT_EQ(allocate({1}, 0.125), (std::vector<double>{0.13}));
    EXPECT_EQ(allocate({250, 250, 0}, 500), (std::vector<double>{250.00, 250.00, 0.00}));
    // The total's kopecks by the half-kopeck rule of money (1.005 is 1.01);
    // the prices are read to the kopeck too (0.015 is 0.02, 0.005 is 0.01).
    EXPECT_EQ(allocate({1}, 1.005), (std::vector<double>{1.01}));
    EXPECT_EQ(allocate({0.015, 0.005}, 0.259), (std::vector<double>{0.17, 0.09}));
    // The same shares from prices in whole kopecks: 17,33 and 8,67 kopecks,
    // the kopeck left over to the larger fraction.
    EXPECT_EQ(allocate({0.02, 0.01}, 0.26), (std::vector<double>{0.17, 0.09}));
    // The first price reads as zero kopecks, so its share is nothing and the second position
    // carries the full sum.
    EXPECT_EQ(allocate({1e-300, 1e300}, 10), (std::vector<double>{0.0, 10.0}));
    EXPECT_EQ(allocationRefusal({}, 0), "В прокате нет позиций.");
    EXPECT_EQ(allocationRefusal({1}, -0.01), "Сумма проката некорректна.");
    // A total past the bound of money (what a NaN total was refused as before
    // amounts became Money, which holds no NaN).
    try {
        // Called directly because the helper takes roubles as a double, while this case needs a
        // sum exactly one kopeck past the bound.
        allocateRentalPaymentOverItems({Money::fromKopecks(100)}, Money::fromKopecks(kMaxMoneyKopecks + 1));
        ADD_FAILURE();
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Сумма проката некорректна.");
    }
    // The two prices add up to zero, but the negative one must be refused before the even split
    // for zero sums can apply.
    EXPECT_EQ(allocationRefusal({1, -1}, 10), "Цена позиции проката некорректна.");
}

TEST(PaymentAllocationTest, ItemsTotalFeedsTheAllocation) {
    ScopedCategoryRegistry registry(sampleRegistry());
    InventoryItemRecord second = item("adult");
    const std::vector<InventoryItemRecord> items = {item("adult"), second, helmet(1)};
    const double total = rentalItemsTotal(nullptr, 150, items, "hourly").roubles();
    // 150 minutes: the base hour and three started half hours each.
    EXPECT_EQ(total, 2100.0);
    // The free helmet weighs nothing, and the other prices add up to exactly the total, so each
    // position gets back its own price.
    EXPECT_EQ(allocate({1050, 1050, 0}, total), (std::vector<double>{1050.00, 1050.00, 0.00}));
}

// Exact kopecks from Python's fractions for many price lists: K is the
// total rounded to kopecks half away from zero on its decimal value, each
// price is read to the kopeck the same way, each share p × K / S is exact,
// and the remainder goes to the largest fractional shares, earlier
// positions first.
TEST(PaymentAllocationTest, MatchesTheExactRationalOracle) {
    // Worked through for the first case: 1000 kopecks over prices of 100, 200 and 300 give 166.67,
    // 333.33 and 500. The whole parts make 999, and the missing kopeck goes to the first position,
    // giving 167, 333 and 500.
    const std::vector<std::pair<std::vector<double>, double>> cases = {
        {{1, 2, 3}, 10},
        {{0.01, 0.01, 0.01}, 0.02},
        {{333.33, 333.33, 333.34}, 999.99},
        {{7, 11, 13, 17}, 100.01},
        {{0.03, 5, 5}, 3.33},
        {{49.99, 0.01}, 17.17},
        {{1}, 1.005},
        {{0.015, 0.005}, 0.259},
        {{0.005, 0.015, 0.025}, 2.675},
        {{1.005, 2.005}, 3.015},
        {{0.1, 0.2, 0.3}, 0.6},
        {{1e-9, 1, 1e9}, 1000000.005},
    };
    for (const auto& [prices, total] : cases) {
        std::string list;
        // Prices go to Python as quoted decimal text. A bare 1.005 would be read as a binary
        // number slightly below that value and would round to 1.00 instead of 1.01.
        for (double p : prices) list += (list.empty() ? "" : ",") + ("'" + Json(p).dump() + "'");
        const std::string script =
            "from fractions import Fraction as F\n"
            "import decimal\n"
            "p=[F(int(decimal.Decimal(x).quantize(decimal.Decimal('0.01'),rounding=decimal.ROUND_HALF_UP)*100)) "
            "for x in [" +
            list +
            "]]\n"
            "K=int(decimal.Decimal('" +
            Json(total).dump() +
            "').quantize(decimal.Decimal('0.01'),rounding=decimal.ROUND_HALF_UP)*100)\n"
            "S=sum(p)\n"
            "sh=[x*K/S for x in p]\n"
            "f=[int(s) for s in sh]\n"
            "r=K-sum(f)\n"
            "o=sorted(range(len(p)),key=lambda i:(-(sh[i]-f[i]),i))\n"
            "for i in o[:r]: f[i]+=1\n"
            "print(' '.join(str(x) for x in f))\n";
        // One file per process: test runs of other checkouts share the folder.
        const std::string path = ::testing::TempDir() + "/allocation-" + std::to_string(::getpid()) + ".py";
        std::FILE* file = std::fopen(path.c_str(), "w");
        std::fwrite(script.data(), 1, script.size(), file);
        // Closing flushes the script to disk; Python must not start before that. The next case
        // overwrites the same file.
        std::fclose(file);
        std::FILE* pipe = ::popen(("python3 '" + path + "'").c_str(), "r");
        char buffer[256] = {};
        const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, pipe);
        ::pclose(pipe);
        std::string expected;
        for (double part : allocate(prices, total)) {
            // Back to whole kopecks by rounding, since a rouble amount such as 33.34 is not exact
            // as a double and a plain cast could lose a kopeck.
            expected += (expected.empty() ? "" : " ") + std::to_string(std::llround(part * 100));
        }
        // If python3 cannot run, this stays empty and the comparison fails, so a missing
        // interpreter does not pass for agreement.
        std::string oracle(buffer, n);
        while (!oracle.empty() && oracle.back() == '\n') oracle.pop_back();
        EXPECT_EQ(expected, oracle) << list << " / " << total;
    }
}

}  // namespace
}  // namespace nurv
