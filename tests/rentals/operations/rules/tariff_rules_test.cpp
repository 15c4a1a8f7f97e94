/*
 * Checks the tariff rules of rental operations against tables of inputs and expected results:
 * tariff names, durations, item classes, the form's tariff, legacy prices, sampling and amount
 * text. The rules share boundaries, so the same numbers come back: 44 minutes snap to 30, 45 snap
 * to 60, and whole days are counted from the snapped length. Category-priced items depend on a
 * registry that a test installs through ScopedCategoryRegistry; checks placed before that line
 * show the behaviour without one. Several tests change one record or form step by step, so the
 * order of their statements matters.
 */
#include "category_registry_fixture.h"
#include "core/base/errors.h"
#include "local_time.h"
#include "rentals/operations/pricing/built_in_rental_item_price.h"
#include "rentals/operations/rules/apply_category_tariff_to_form.h"
#include "rentals/operations/rules/format_amount_trimmed.h"
#include "rentals/operations/rules/legacy_rental_price.h"
#include "rentals/operations/rules/rental_durations.h"
#include "rentals/operations/rules/rental_item_kinds.h"
#include "rentals/operations/rules/tariff_kinds.h"
#include "rentals/operations/rules/tariff_shadow_rules.h"

#include <gtest/gtest.h>

#include <chrono>

namespace nurv {
namespace {

using testing::localAt;

TEST(TariffKinds, HalfHourSnap) {
    // Rounds to the nearest half hour, halves going up, with 30 as the floor. 1454 / 30 is 48.47
    // and gives 48 half hours, 1440; 1455 / 30 is 48.5 and gives 49, 1470. Negative and zero
    // lengths land on the floor too.
    const std::pair<std::int64_t, std::int64_t> rows[] = {{-5, 30}, {0, 30},  {29, 30}, {30, 30},     {44, 30},
                                                          {45, 60}, {60, 60}, {75, 90}, {1454, 1440}, {1455, 1470}};
    for (const auto& [minutes, expected] : rows) EXPECT_EQ(halfHourSnap(minutes), expected) << minutes;
}

TEST(TariffKinds, NormalForms) {
    // One input with the results of three separate normalisers, which need not agree: sup_week is
    // mixed for a category but stays sup_week for the edit form and the alias.
    struct Row {
        const char* kind;
        const char* category;
        const char* edit;
        const char* alias;
    };
    // Input is trimmed and compared without case, and Russian names map to the same codes. An
    // unknown name falls back to mixed for the category and hourly for the edit form, while the
    // alias hands it back. sup_2_days is an alias of sup_daily, yet the edit form keeps it.
    const Row rows[] = {
        {" Mixed ", "mixed", "hourly", "mixed"},
        {"сутки", "daily", "daily", "daily"},
        {"sup_daily", "daily", "sup_daily", "sup_daily"},
        {"ct_adult_night", "night", "hourly", "ct_adult_night"},
        {"ночной", "night", "night", "night"},
        {"hour", "hourly", "hourly", "hour"},
        {"sup_week", "mixed", "sup_week", "sup_week"},
        {"sup_2_days", "mixed", "sup_2_days", "sup_daily"},
        {"whatever", "mixed", "hourly", "whatever"},
        {"DAY", "daily", "daily", "daily"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(normaliseCategoryTariffKind(row.kind), row.category) << row.kind;
        EXPECT_EQ(normaliseEditTariffKind(row.kind), row.edit) << row.kind;
        EXPECT_EQ(presetKindAlias(row.kind), row.alias) << row.kind;
    }
    EXPECT_TRUE(isKnownTariffKind("sup_2_days"));
    // A name the normalisers accept is not thereby known here: daily is refused although it is a
    // valid category and edit kind.
    EXPECT_FALSE(isKnownTariffKind("daily"));
    EXPECT_EQ(supPresetDays("sup_month"), 30);
    // A kind without a preset counts as one day instead of failing.
    EXPECT_EQ(supPresetDays("hourly"), 1);
    EXPECT_EQ(supPreset("sup_2_days")->label, "Суточный · 1500 ₽");
}

TEST(TariffKinds, ChooseSupPreset) {
    // A price that matches a preset wins over the current choice: 150000 kopecks is 1500 ₽ and
    // turns sup_day into sup_daily.
    EXPECT_EQ(chooseSupPreset("daily", 1440, "sup_day", Money::fromKopecks(150000)), "sup_daily");
    EXPECT_EQ(chooseSupPreset("daily", 1440, "sup_day", Money::fromRoubles(1000.004)),
              "sup_day");  // read to the kopeck: 1000.00, the first row
    // Without a price the length decides: 10080 is 7 × 1440 and 43200 is 30 × 1440. A daily kind
    // with length 0, below, still gives sup_daily.
    EXPECT_EQ(chooseSupPreset("daily", 10080), "sup_week");
    EXPECT_EQ(chooseSupPreset("daily", 43200), "sup_month");
    EXPECT_EQ(chooseSupPreset("сутки", 0), "sup_daily");
    // For hourly the current preset is kept when it is a real one; x is not, so the choice falls
    // back to sup_day.
    EXPECT_EQ(chooseSupPreset("hourly", 1440, "sup_daily"), "sup_daily");
    EXPECT_EQ(chooseSupPreset("hourly", 1440, "x"), "sup_day");
    EXPECT_EQ(chooseSupPreset(" SUP_2_DAYS "), "sup_daily");
    EXPECT_EQ(chooseSupPreset("daily", 1440, "sup_day", Money::fromKopecks(-300)),
              "sup_daily");  // a negative price is ignored
}

TEST(RentalDurations, RentalDurationMinutes) {
    struct Row {
        std::int64_t days, halfHours, hours;
        const char* kind;
        std::int64_t expected;
    };
    // Hourly adds hours and half hours, 2 × 60 + 30 = 150, and ignores the day; nothing or a
    // negative count gives 30. Day kinds take days × 1440 with at least one day. Night uses its
    // hours if given, else 870 minutes. The sup_2_days row shows a preset ignoring the 3 hours.
    const Row rows[] = {
        {1, 1, 2, "hourly", 150},      {1, 0, 0, "hourly", 30},      {3, 0, 0, " DAY ", 4320},
        {0, 0, 0, "daily", 1440},      {1, 0, 5, "night", 300},      {1, 0, 0, "ночь", 870},
        {1, 1, 0, "sup_day", 30},      {1, 0, 0, "sup_week", 10080}, {1, 0, 3, "sup_2_days", 1440},
        {1, 0, 0, "sup_month", 43200}, {1, 0, -4, "hourly", 30},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(rentalDurationMinutes(row.days, row.halfHours, row.hours, row.kind), row.expected) << row.kind;
    }
}

TEST(RentalDurations, FormAndBookingDurations) {
    const Instant start = localAt(2026, 5, 1, 10, 0);
    const auto after = [&](int minutes) { return start + std::chrono::minutes(minutes); };
    // The form length is end minus start, snapped to half hours, so 14 minutes are raised to the
    // 30-minute floor.
    EXPECT_EQ(formDurationMinutes(start, after(14), "hourly"), 30);
    EXPECT_EQ(formDurationMinutes(start, after(44), "hourly"), 30);
    EXPECT_EQ(formDurationMinutes(start, after(45), "hourly"), 60);
    // Under night a gap shorter than 30 minutes stands for the whole night, 870 minutes or 14.5
    // hours. From 30 minutes on, the gap itself counts.
    EXPECT_EQ(formDurationMinutes(start, after(29), "night"), 870);
    EXPECT_EQ(formDurationMinutes(start, after(30), "night"), 30);
    EXPECT_EQ(formDurationMinutes(start, after(29), "Night"), 30);  // only "night" as written
    // 44:59 is cut to 44 whole minutes before snapping; rounding the seconds up would give 45 and
    // so 60.
    EXPECT_EQ(formDurationMinutes(start, start + std::chrono::seconds(44 * 60 + 59), "hourly"), 30);

    // One record is reused for all the checks below, so a field set for an earlier check stays set
    // for the later ones.
    BookingRecord booking;
    booking.tariff_type = "daily";
    booking.hours = 1;
    EXPECT_EQ(bookingDuration(booking), std::chrono::minutes(60));
    booking.tariff_type = "day";
    booking.days = 3;
    // hours is still 1 here, yet the three days count: 3 × 24 = 72 hours.
    EXPECT_EQ(bookingDuration(booking), std::chrono::hours(72));
    booking.tariff_type = "hourly";
    booking.hours = 0;
    // With hours at 0 an hourly booking falls back to one hour, and the 3 days left on the record
    // are ignored.
    EXPECT_EQ(bookingDuration(booking), std::chrono::minutes(60));
    booking.tariff_type = " Night";
    // Unlike the form length above, the booking length trims the kind and ignores its case.
    EXPECT_EQ(bookingDuration(booking), std::chrono::minutes(870));
    booking.half_hours = 1;
    booking.tariff_type = "hourly";
    EXPECT_EQ(bookingDuration(booking), std::chrono::minutes(30));  // not snapped

    // The argument is minutes, snapped to half hours and then rounded up to whole days. 1454 snaps
    // to 1440, one day; 1455 snaps to 1470, which needs two days, 2880.
    EXPECT_EQ(tariffDaysToMinutes(1), 1440);
    EXPECT_EQ(tariffDaysToMinutes(1440), 1440);
    EXPECT_EQ(tariffDaysToMinutes(1454), 1440);
    EXPECT_EQ(tariffDaysToMinutes(1455), 2880);
    EXPECT_EQ(wholeTariffDays(0), 1);
}

TEST(RentalDurations, PlannedEnds) {
    // sup_day ends at 22:00 local, but no sooner than 30 minutes after the start, so 21:40 gives
    // 22:10. A start at 22:00 or later goes to 22:00 of the next day. 21:30 meets both limits
    // exactly.
    EXPECT_EQ(rentalEndForTariff(localAt(2026, 5, 1, 21, 40), "sup_day"), localAt(2026, 5, 1, 22, 10));
    EXPECT_EQ(rentalEndForTariff(localAt(2026, 5, 1, 22, 0), "sup_day"), localAt(2026, 5, 2, 22, 0));
    EXPECT_EQ(rentalEndForTariff(localAt(2026, 5, 1, 21, 30), "sup_day"), localAt(2026, 5, 1, 22, 0));
    EXPECT_EQ(rentalEndForTariff(localAt(2026, 5, 1, 9, 0), "hourly"), localAt(2026, 5, 1, 22, 0));
    // A week keeps the clock time of the start and does not use the 22:00 limit.
    EXPECT_EQ(rentalEndForTariff(localAt(2026, 5, 1, 9, 0), "sup_week"), localAt(2026, 5, 8, 9, 0));
    EXPECT_EQ(rentalEndForTariff(localAt(2026, 12, 31, 23, 50), "sup_day"), localAt(2027, 1, 1, 22, 0));
    // A UTC start is read in local time: 19:00Z is 22:00 in Moscow.
    const Instant utc = *Instant::parseIso8601("2026-05-01T19:00:00Z");
    EXPECT_EQ(rentalEndForTariff(utc, "sup_day"), localAt(2026, 5, 2, 22, 0));
}

TEST(RentalDurations, ParseDateTextLocal) {
    // Text without a zone is local time and a bare date is local midnight, while the Z form is
    // converted: 07:00Z is 10:00 at UTC+3. Unreadable, absent and empty text give no value.
    EXPECT_EQ(parseDateTextLocal(std::string("2026-05-01 10:00")), localAt(2026, 5, 1, 10, 0));
    EXPECT_EQ(parseDateTextLocal(std::string("01.05.2026")), localAt(2026, 5, 1, 0, 0));
    EXPECT_EQ(parseDateTextLocal(std::string("2026-05-01T07:00:00Z")), localAt(2026, 5, 1, 10, 0));
    EXPECT_FALSE(parseDateTextLocal(std::string("позже")));
    EXPECT_FALSE(parseDateTextLocal(std::nullopt));
    EXPECT_FALSE(parseDateTextLocal(std::string()));
}

// Fills just the fields set here and leaves the rest at their defaults. Every item gets id 1, so
// items in one list differ by name and category, not by id.
InventoryItemRecord item(const std::string& name, const std::string& category, const std::string& categoryName = "") {
    InventoryItemRecord record;
    record.id = 1;
    record.name = name;
    record.category = category;
    record.category_name = categoryName;
    return record;
}

TEST(RentalItemKinds, Classifiers) {
    EXPECT_TRUE(isCategoryTariffItem(item("A", " Adult ")));
    EXPECT_TRUE(isCategoryTariffItem(item("A", testing::kHelmetCategory)));
    EXPECT_FALSE(isCategoryTariffItem(item("A", "Горные")));
    // A child's bike is recognised by its name or by its category, but the helmet category rules
    // it out whatever the name says.
    EXPECT_TRUE(isChildItem(item("Junior 20", "Горные")));
    EXPECT_TRUE(isChildItem(item("Велик", "Детские")));
    EXPECT_FALSE(isChildItem(item("Детский", testing::kHelmetCategory)));
    InventoryItemRecord partner = item("Партнёрский", "Горные");
    // The partner id counts after trimming, so a blank one means no partner. Helmets are excluded
    // even with a partner id.
    partner.partner_id = " p1 ";
    EXPECT_TRUE(isPartnerEquipment(partner));
    partner.partner_id = "  ";
    EXPECT_FALSE(isPartnerEquipment(partner));
    partner.partner_id = "p1";
    partner.category = testing::kHelmetCategory;
    EXPECT_FALSE(isPartnerEquipment(partner));
    EXPECT_TRUE(anySupItem({item("A", "adult"), item("Доска", "Сап")}));

    EXPECT_FALSE(isEquipmentItem(item("Шлем", testing::kHelmetCategory)));  // no registry loaded
    // Installed after the check above, which needs the registry to be absent. The same helmet is
    // equipment from here on.
    testing::ScopedCategoryRegistry registry(testing::sampleRegistry());
    EXPECT_TRUE(isEquipmentItem(item("Шлем", testing::kHelmetCategory)));
    InventoryItemRecord snapshotExtra = item("Шлем", "adult");
    snapshotExtra.pricing_snapshot = Json{{"parent_category_id", "adult"}};
    EXPECT_TRUE(isEquipmentItem(snapshotExtra));
    // Only priced categories are counted: a helmet or a category such as Горные beside an adult
    // bike adds none, while adult with child makes two.
    EXPECT_FALSE(spansSeveralCategories({item("A", "adult"), item("Шлем", testing::kHelmetCategory)}));
    EXPECT_TRUE(spansSeveralCategories({item("A", "adult"), item("B", " Child")}));
    EXPECT_FALSE(spansSeveralCategories({item("A", "adult"), item("B", "Горные")}));
}

TEST(RentalItemKinds, WithPricingSnapshot) {
    const InventoryItemRecord base = item("A", "adult", "Взрослые");
    EXPECT_EQ(withPricingSnapshot(base, std::nullopt).category, "adult");
    // The snapshot's category_id replaces the category, and the snapshot itself is kept on the
    // result. Fields it does not mention, such as the category name, come from the base item.
    const InventoryItemRecord named = withPricingSnapshot(base, Json{{"category_id", "child"}});
    EXPECT_EQ(named.category, "child");
    EXPECT_EQ(named.category_name, "Взрослые");
    EXPECT_EQ(named.pricing_snapshot, (Json{{"category_id", "child"}}));
    EXPECT_EQ(named.name, "A");
}

TEST(CategoryTariffForm, AppliesTariffLengthAndPartnerDays) {
    testing::ScopedCategoryRegistry registry(testing::sampleRegistry());
    const Instant start = localAt(2026, 5, 1, 10, 0);
    // The values are items, tariff kind, start and end, and the call changes the form in place.
    // daily becomes the adult category's own code, and the end moves from 60 to 1440 minutes after
    // the start.
    CategoryTariffFormValues form{{item("A", "adult")}, "daily", start, start + std::chrono::minutes(60)};
    applyCategoryTariffToForm(form);
    EXPECT_EQ(form.tariffKind, "ct_adult_daily");
    EXPECT_EQ(form.end, start + std::chrono::minutes(1440));

    // Two categories share no single tariff, so the category code goes back to plain hourly and
    // the end stays put, even equal to the start.
    form = {{item("A", "adult"), item("B", "child")}, "ct_adult_hourly", start, start};
    applyCategoryTariffToForm(form);
    EXPECT_EQ(form.tariffKind, "hourly");
    EXPECT_EQ(form.end, start);

    // Partner equipment goes by the day: hourly with 90 minutes becomes daily with 1440.
    InventoryItemRecord partner = item("P", "Горные");
    partner.partner_id = "p1";
    form = {{partner}, "hourly", start, start + std::chrono::minutes(90)};
    applyCategoryTariffToForm(form);
    EXPECT_EQ(form.tariffKind, "daily");
    EXPECT_EQ(form.end, start + std::chrono::minutes(1440));

    // With neither a category tariff nor a partner the form passes through unchanged.
    form = {{item("Горный", "Горные")}, "hourly", start, start + std::chrono::minutes(90)};
    applyCategoryTariffToForm(form);
    EXPECT_EQ(form.tariffKind, "hourly");
    EXPECT_EQ(form.end, start + std::chrono::minutes(90));
}

TEST(LegacyPrices, TableOfEstimates) {
    const InventoryItemRecord bike = item("Горный", "Горные");
    EXPECT_DOUBLE_EQ(legacyRentalPrice(nullptr, std::nullopt, 90, bike, "hourly").roubles(), 700);
    // The optional flag alone grants the club price; no client record is needed.
    EXPECT_DOUBLE_EQ(legacyRentalPrice(nullptr, true, 60, bike, "hourly").roubles(), 500);
    ClientRecord club;
    club.has_card = true;
    EXPECT_DOUBLE_EQ(legacyRentalPrice(&club, std::nullopt, 1455, bike, "сутки").roubles(), 3000);
    EXPECT_DOUBLE_EQ(legacyRentalPrice(&club, false, 60, bike, "night").roubles(), 1000);
    // The chair's category also starts with Детск, yet it costs 1000 and not the 400 of a child's
    // bike.
    EXPECT_DOUBLE_EQ(legacyRentalPrice(nullptr, std::nullopt, 60, item("Кресло", "Детское кресло"), "hourly").roubles(),
                     1000);
    EXPECT_DOUBLE_EQ(legacyRentalPrice(nullptr, std::nullopt, 60, item("Junior", "Горные"), "hourly").roubles(), 400);
    EXPECT_DOUBLE_EQ(supRentalPrice("sup_daily", 2881).roubles(), 3500);
    EXPECT_DOUBLE_EQ(supRentalPrice("sup_week").roubles(), 6000);
    // The kind says daily, but 43200 minutes is 30 days, the length that selects sup_month in
    // ChooseSupPreset.
    EXPECT_DOUBLE_EQ(supRentalPrice("daily", 43200).roubles(), 12000);
    EXPECT_DOUBLE_EQ(legacyRentalPrice(nullptr, std::nullopt, 120, item("Доска", "SUP"), "hourly").roubles(), 1000);
}

// The legacy estimates price with the one built-in list: every item that
// is not category-priced, every kind and duration gives the list's price.
TEST(LegacyPrices, EstimatesAreTheBuiltInList) {
    // Items priced by category are left out because, with no registry loaded, their price is
    // refused, as the next test shows.
    const InventoryItemRecord items[] = {item("Горный", "Горные"), item("Кресло", "Детское кресло"),
                                         item("Junior", "Горные"), item("Доска", "SUP")};
    const char* const kinds[] = {"hourly",     " Daily ",  "сутки",     "night", "ночь", "sup_day",
                                 "sup_2_days", "sup_week", "sup_month", "mixed", "",     "ct_adult_hourly"};
    // The lengths sit on both sides of the limits: 44 and 45 for snapping, 1439 and 1440 for a
    // day. With 4 items, 12 kinds and 2 club values this makes 1344 comparisons.
    const std::int64_t durations[] = {0, 1, 29, 44, 45, 60, 61, 90, 1439, 1440, 1455, 2881, 10080, 43200};
    for (const InventoryItemRecord& it : items) {
        for (const char* kind : kinds) {
            for (std::int64_t minutes : durations) {
                for (const std::optional<bool> club : {std::optional<bool>(), std::optional<bool>(true)}) {
                    EXPECT_EQ(legacyRentalPrice(nullptr, club, minutes, it, kind),
                              builtInRentalItemPrice(nullptr, club, minutes, it, kind))
                        << it.name << " " << kind << " " << minutes;
                }
            }
        }
    }
    EXPECT_EQ(supRentalPrice(" SUP_DAILY ", 2881), builtInSupPrice("sup_daily", 2881));
}

TEST(LegacyPrices, CategoryItemUsesItsTariffOrRefuses) {
    const InventoryItemRecord adult = item("A", "adult");
    try {
        // No registry is loaded yet, so the call must throw. If it returns, FAIL ends the test
        // before the registry checks.
        legacyHourlyPrice(nullptr, adult, std::nullopt);
        FAIL() << "expected a refusal";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Тариф категории не загружен.");
    }
    testing::ScopedCategoryRegistry registry(testing::sampleRegistry());
    EXPECT_DOUBLE_EQ(legacyHourlyPrice(nullptr, adult, std::nullopt).roubles(), 600);
    EXPECT_DOUBLE_EQ(legacyHourlyPrice(nullptr, adult, true).roubles(), 500);
    EXPECT_DOUBLE_EQ(legacyRentalPrice(nullptr, std::nullopt, 120, adult, "hourly").roubles(), 800);
}

TEST(TariffShadow, SamplingBoundsAndPresets) {
    TariffShadowPricing comparator;
    const ShadowPriceSample sample{"hourly", NurvRentalTariffAudience::childBike, 90, false};
    // The two ends of the range are fixed whatever the sample: 0 takes none and 100 takes all.
    comparator.samplingPercent = 0;
    EXPECT_FALSE(shouldSampleTariffShadow(comparator, sample));
    comparator.samplingPercent = 100;
    EXPECT_TRUE(shouldSampleTariffShadow(comparator, sample));
    TariffDefinition child = testing::categoryTariff("child_bike_hourly", 60, 40000, 30000);
    child.audience = NurvRentalTariffAudience::childBike;
    // Both presets are hourly and differ in audience. The lookup by code is exact, so Hourly finds
    // nothing, while the lookup by sample prefers the preset of the sample's audience.
    const std::vector<TariffDefinition> presets = {testing::categoryTariff("hourly", 60, 60000, 50000), child};
    EXPECT_EQ(presetByCode(presets, "hourly")->regular_price_kopecks, 60000);
    EXPECT_FALSE(presetByCode(presets, "Hourly"));
    EXPECT_EQ(shadowPresetFor(presets, sample)->id, "child_bike_hourly");
}

TEST(AmountText, FormatAmountTrimmed) {
    // Amounts are kept to the kopeck, then trailing zeros and a bare point are dropped: 12.001
    // becomes 12.00 and prints as 12, while 12.05 keeps its inner zero. A million prints in full,
    // without an exponent.
    const std::pair<double, const char*> rows[] = {{1500, "1500"}, {12.5, "12.5"}, {12.05, "12.05"}, {12.001, "12"},
                                                   {0, "0"},       {-7.5, "-7.5"}, {0.1, "0.1"},     {1e6, "1000000"}};
    for (const auto& [x, expected] : rows) EXPECT_EQ(formatAmountTrimmed(Money::fromRoubles(x)), expected) << x;
}

}  // namespace
}  // namespace nurv
