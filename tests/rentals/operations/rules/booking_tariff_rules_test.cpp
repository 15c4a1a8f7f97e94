/*
 * Checks what a booking takes from its tariff: whether it runs in whole days, whether the selected
 * items may be rented together, the label of a preset and the hours of a night rental. The tariff
 * and equipment rules get no catalogue as an argument, so those tests install one through
 * ScopedCategoryRegistry before calling them and keep it alive to the end of the test. The
 * catalogue extends the shared sample with categories that each isolate one case. Items whose
 * category is a plain word, such as "Горные", stand for stock that has no tariff in that
 * catalogue.
 */
#include "rentals/operations/rules/booking_tariff_rules.h"
#include "category_registry_fixture.h"
#include "local_time.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

using testing::categoryTariff;
using testing::localAt;
using testing::ScopedCategoryRegistry;

// Distinct ids, each bound to one added category, so a row selects its tariff case by id alone.
const char* const kDayCategory = "ic_00000000000000000000000000000001";
const char* const kTwoDayHalfStepCategory = "ic_00000000000000000000000000000002";
const char* const kHalfDayCategory = "ic_00000000000000000000000000000003";
const char* const kTwoDayDayStepCategory = "ic_00000000000000000000000000000004";
const char* const kNoTariffCategory = "ic_00000000000000000000000000000005";
const char* const kOrphanExtraCategory = "ic_00000000000000000000000000000006";
// Used only as a parent id and given to no category added here, so looking up the parent finds no
// name.
const char* const kMissingParent = "ic_00000000000000000000000000000099";

// Without a parent the category is a main one; with a parent its items are extras that need an
// item of the parent category beside them.
InventoryCategory bookingRulesCategory(const std::string& id, const std::string& name,
                                       std::vector<TariffDefinition> tariffs,
                                       std::optional<std::string> parent = std::nullopt) {
    InventoryCategory category;
    category.id = id;
    category.name = name;
    category.tariffs = std::move(tariffs);
    category.parent_category_id = std::move(parent);
    return category;
}

// The sample registry (adults with helmets as extras) and categories of one
// tariff each, so the tariff found is that one whatever the kind.
InventoryCategoryCatalog bookingRulesRegistry() {
    // New categories are appended, so those of the sample keep their positions.
    InventoryCategoryCatalog catalog = testing::sampleRegistry();
    catalog.categories.push_back(
        bookingRulesCategory(kDayCategory, "Сутки", {categoryTariff("ct_day", 1440, 100000, 90000)}));
    // Lengths are in minutes: the base is 2880 (two days) and the extension step 720 (half a day),
    // so an extended rental can last 3600 minutes, or two and a half days.
    catalog.categories.push_back(bookingRulesCategory(
        kTwoDayHalfStepCategory, "Двое суток", {categoryTariff("ct_two", 2880, 100000, 90000, 720, 1000, 1000)}));
    catalog.categories.push_back(
        bookingRulesCategory(kHalfDayCategory, "Полдня", {categoryTariff("ct_half", 720, 50000, 40000)}));
    // Same base as above but a step of 1440, so any extension still ends on a whole number of
    // days. The prices of 1 do not matter to that question.
    catalog.categories.push_back(bookingRulesCategory(kTwoDayDayStepCategory, "Двое суток и сутки",
                                                      {categoryTariff("ct_two_day", 2880, 1, 1, 1440, 1, 1)}));
    // An empty tariff list makes a category that is known but cannot be priced, which the
    // equipment rule reports.
    catalog.categories.push_back(bookingRulesCategory(kNoTariffCategory, "Без тарифа", {}));
    catalog.categories.push_back(bookingRulesCategory(kOrphanExtraCategory, "Фонари",
                                                      {categoryTariff("ct_lamp", 60, 1000, 1000)}, kMissingParent));
    return catalog;
}

// The category may be a registry id or a plain word; which one is passed decides whether a
// category tariff can be found.
InventoryItemRecord bookingRulesItem(std::int64_t id, const std::string& category) {
    InventoryItemRecord item;
    item.id = id;
    item.name = "Предмет " + std::to_string(id);
    item.category = category;
    item.status = "free";
    return item;
}

// The category is a plain word on purpose: no tariff is found for it, so partner_id alone can
// affect the answer.
InventoryItemRecord partnerItem(std::int64_t id) {
    InventoryItemRecord item = bookingRulesItem(id, "Горные");
    item.partner_id = "partner-1";
    return item;
}

TEST(BookingTariffRules, WholeDayByCategoryTariff) {
    ScopedCategoryRegistry registry(bookingRulesRegistry());
    struct Row {
        const char* category;
        const char* kind;
        bool wholeDay;
    };
    // A tariff is whole-day when its base is a multiple of 1440 and its step, if there is one, is
    // too. Length outranks the kind: 720 booked as "daily" is false, 1440 booked as "hourly" is
    // true. The "adult" rows have a tariff for each kind, so there the kind picks which length is
    // tested.
    const Row rows[] = {
        {kDayCategory, "hourly", true},             // base 1440, no extension
        {kTwoDayHalfStepCategory, "daily", false},  // base 2880, extension 720
        {kHalfDayCategory, "daily", false},         // base 720
        {kTwoDayDayStepCategory, "hourly", true},   // base 2880, extension 1440
        {"adult", "daily", true},                   // ct_adult_daily
        {"adult", "hourly", false},                 // ct_adult_hourly
    };
    for (const Row& row : rows) {
        EXPECT_EQ(isWholeDayTariff({bookingRulesItem(1, row.category)}, row.kind), row.wholeDay)
            << row.category << " " << row.kind;
    }
    // A category tariff decides over a partner item in the selection.
    EXPECT_FALSE(isWholeDayTariff({bookingRulesItem(1, kHalfDayCategory), partnerItem(2)}, "daily"));
}

TEST(BookingTariffRules, WholeDayWithoutCategoryTariff) {
    ScopedCategoryRegistry registry(bookingRulesRegistry());
    struct Row {
        std::vector<InventoryItemRecord> items;
        const char* kind;
        bool wholeDay;
    };
    // With no category tariff the kind decides: the daily kinds and the two-day SUP kind are
    // whole-day, "hourly" and "night" are not. One partner item turns even "hourly" into
    // whole-day. An empty selection goes by the kind alone.
    const Row rows[] = {
        {{bookingRulesItem(1, "Горные")}, "daily", true},
        {{bookingRulesItem(1, "Горные")}, "sup_daily", true},
        {{bookingRulesItem(1, "Горные")}, "sup_2_days", true},
        {{bookingRulesItem(1, "Горные")}, "hourly", false},
        {{bookingRulesItem(1, "Горные")}, "night", false},
        {{bookingRulesItem(1, "Горные"), partnerItem(2)}, "hourly", true},
        {{}, "hourly", false},
        {{}, "daily", true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(isWholeDayTariff(row.items, row.kind), row.wholeDay) << row.kind << " " << row.items.size();
    }
}

TEST(BookingTariffRules, EquipmentMessages) {
    ScopedCategoryRegistry registry(bookingRulesRegistry());
    // The snapshot with a category id marks the helmet as already priced in a booking, so it may
    // stand alone, unlike the same helmet without a snapshot.
    InventoryItemRecord bookedHelmet = bookingRulesItem(3, testing::kHelmetCategory);
    bookedHelmet.pricing_snapshot = Json{{"category_id", testing::kHelmetCategory}};
    const std::string extraAlone =
        "Сначала выбери основной инвентарь категории «Прокат взрослый», затем его допоборудование.";
    // With the parent missing from the registry, the message shows the raw id where the name would
    // be.
    const std::string orphan =
        std::string("Сначала выбери основной инвентарь категории «") + kMissingParent + "», затем его допоборудование.";
    struct Row {
        const char* what;
        std::vector<InventoryItemRecord> items;
        std::optional<std::string> message;
    };
    // An empty message means the selection is accepted. The order of items does not matter: a
    // helmet listed before its main item passes. The last row breaks both rules, and the message
    // about extras is the one returned.
    const Row rows[] = {
        {"extra with its main", {bookingRulesItem(1, "adult"), bookingRulesItem(2, testing::kHelmetCategory)}, {}},
        {"extra before its main", {bookingRulesItem(2, testing::kHelmetCategory), bookingRulesItem(1, "adult")}, {}},
        {"extra alone", {bookingRulesItem(2, testing::kHelmetCategory)}, extraAlone},
        {"extra of a booking", {bookedHelmet}, {}},
        {"parent unknown to the registry", {bookingRulesItem(4, kOrphanExtraCategory)}, orphan},
        {"category without tariff",
         {bookingRulesItem(1, "adult"), bookingRulesItem(5, kNoTariffCategory)},
         std::string(kCategoryWithoutTariffMessage)},
        {"no category items", {bookingRulesItem(1, "Горные"), partnerItem(2)}, {}},
        {"empty", {}, {}},
        {"the extras rule decides first",
         {bookingRulesItem(5, kNoTariffCategory), bookingRulesItem(2, testing::kHelmetCategory)},
         extraAlone},
    };
    for (const Row& row : rows) EXPECT_EQ(equipmentRuleMessage(row.items, "hourly"), row.message) << row.what;
}

TEST(BookingTariffRules, EquipmentWithoutRegistry) {
    // std::nullopt puts the rules in the state of having no registry at all, which differs from a
    // registry with no categories.
    ScopedCategoryRegistry registry(std::nullopt);
    // No registry: no extra is known, and no category has a loaded tariff.
    EXPECT_EQ(equipmentRuleMessage({bookingRulesItem(2, testing::kHelmetCategory)}, "hourly"),
              std::string(kCategoryWithoutTariffMessage));
    // A plain word is not taken for a category id, so it needs no loaded tariff and passes.
    EXPECT_EQ(equipmentRuleMessage({bookingRulesItem(1, "Горные")}, "hourly"), std::nullopt);
}

TEST(BookingTariffRules, SupPresetLabels) {
    // The kind is trimmed and compared without case. A kind that is not a SUP preset, here
    // "hourly", gets the same label as "sup_day".
    const std::pair<const char*, const char*> rows[] = {
        {"sup_day", "до 22:00"},   {"sup_daily", "24 часа"},  {"sup_2_days", "24 часа"}, {"sup_week", "7 суток"},
        {"sup_month", "30 суток"}, {" SUP_WEEK ", "7 суток"}, {"hourly", "до 22:00"},
    };
    for (const auto& [kind, label] : rows) EXPECT_EQ(supPresetLabel(kind), label) << kind;
}

TEST(BookingTariffRules, NightTimes) {
    struct Row {
        Instant moment;
        Instant start;
        Instant end;
    };
    // The start is the later of the moment and 20:00 on its day; the end is 10:30 on the next
    // calendar day. So 19:59 moves up to 20:00 while 21:15 stays. At 01:00 on 12 May the rental
    // starts that evening and ends on the 13th, not on the morning already near. The last two rows
    // carry the end over a month and a year.
    const Row rows[] = {
        {localAt(2026, 5, 12, 20, 0), localAt(2026, 5, 12, 20, 0), localAt(2026, 5, 13, 10, 30)},
        {localAt(2026, 5, 12, 19, 59), localAt(2026, 5, 12, 20, 0), localAt(2026, 5, 13, 10, 30)},
        {localAt(2026, 5, 12, 1, 0), localAt(2026, 5, 12, 20, 0), localAt(2026, 5, 13, 10, 30)},
        {localAt(2026, 5, 12, 15, 0), localAt(2026, 5, 12, 20, 0), localAt(2026, 5, 13, 10, 30)},
        {localAt(2026, 5, 12, 21, 15), localAt(2026, 5, 12, 21, 15), localAt(2026, 5, 13, 10, 30)},
        {localAt(2026, 1, 31, 20, 0), localAt(2026, 1, 31, 20, 0), localAt(2026, 2, 1, 10, 30)},
        {localAt(2026, 12, 31, 23, 59), localAt(2026, 12, 31, 23, 59), localAt(2027, 1, 1, 10, 30)},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(nightTariffStart(row.moment), row.start) << row.moment.toIso8601();
        EXPECT_EQ(nightTariffEnd(row.moment), row.end) << row.moment.toIso8601();
    }
    // A UTC moment is read on its local day: 18:30 UTC is 21:30 in Moscow.
    const Instant utc = *Instant::parseIso8601("2026-05-12T18:30:00Z");
    EXPECT_EQ(nightTariffStart(utc), localAt(2026, 5, 12, 21, 30));
    // The moment itself is kept as the start, being later than 20:00, yet the result is a local
    // instant and not a UTC one.
    EXPECT_FALSE(nightTariffStart(utc).isUtc());
}

}  // namespace
}  // namespace nurv
