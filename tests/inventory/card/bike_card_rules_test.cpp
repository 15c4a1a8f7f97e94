// The bike card editor's rules as tables: the point and category choices,
// when a save may run and its texts, the card's rows and price line, the
// last rental and its duration, and the quick actions offered.

#include "inventory/card/bike_card_rules.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

// Road and Seat are the ids the test registries hold. Gone has the same form but is put in no
// registry, so it stands for a category id that cannot be looked up.
constexpr const char* kCardRulesRoad = "ic_0123456789abcdef0123456789abcdef";
constexpr const char* kCardRulesSeat = "ic_fedcba9876543210fedcba9876543210";
constexpr const char* kCardRulesGone = "ic_00000000000000000000000000000000";
constexpr const char* kCardRulesBike = "5a1e0000-0000-4000-8000-000000000001";

InventoryCategory cardRulesCategory(const std::string& id, const std::string& name, bool enabled = true) {
    InventoryCategory category;
    category.id = id;
    category.name = name;
    category.enabled = enabled;
    return category;
}

// Prices are whole kopecks: 30000 here is shown as 300 ₽ in the price line.
TariffDefinition cardRulesTariff(const std::string& title, std::int64_t kopecks, bool enabled = true) {
    TariffDefinition tariff;
    tariff.title = title;
    tariff.regular_price_kopecks = kopecks;
    tariff.enabled = enabled;
    return tariff;
}

// Flattens each option to "value=label", so one comparison covers the values, the labels and their
// order. The empty choice therefore appears as "=Выберите точку".
std::vector<std::string> cardRulesValues(const std::vector<BikeCardOption>& options) {
    std::vector<std::string> lines;
    for (const BikeCardOption& option : options) lines.push_back(option.value + "=" + option.label);
    return lines;
}

TEST(BikeCardRulesTest, PointOptionsStartWithTheEmptyChoiceAndSavingNeedsAPointOnlyWhenThereAreSome) {
    const std::vector<RentalPoint> points{{4, "Центр", std::string("p-4")}, {9, "Набережная", std::nullopt}};
    EXPECT_EQ(cardRulesValues(bikeCardPointOptions(points)),
              (std::vector<std::string>{"=Выберите точку", "4=Центр", "9=Набережная"}));
    // An option's value is the point's numeric id as text. The empty choice and an id that is not
    // in the list both resolve to no point.
    EXPECT_EQ(bikeCardPointOfValue(points, "9")->name, "Набережная");
    EXPECT_FALSE(bikeCardPointOfValue(points, "").has_value());
    EXPECT_FALSE(bikeCardPointOfValue(points, "5").has_value());

    struct Case {
        bool withPoints;
        bool chosen;
        bool editing;
        bool canSave;
        std::string hint;
    };
    // Saving is blocked in just one of these rows: there are points but none is chosen. With an
    // empty point list the save is allowed without a point. The last row shows that the hint
    // depends on editing too: a new item keeps the "choose a point" text even though it can be
    // saved.
    for (const Case& c : std::vector<Case>{{false, false, true, true, "Не забудьте сохранить изменения"},
                                           {true, false, true, false, "Выберите точку"},
                                           {true, true, true, true, "Не забудьте сохранить изменения"},
                                           {true, true, false, true, "Выберите точку"}}) {
        const std::vector<RentalPoint> shown = c.withPoints ? points : std::vector<RentalPoint>{};
        const std::optional<RentalPoint> point = c.chosen ? std::optional<RentalPoint>(points[0]) : std::nullopt;
        // The result is passed on to the hint below, so the two functions are tested together as
        // one chain.
        const bool canSave = bikeCardCanSave(shown, point);
        EXPECT_EQ(canSave, c.canSave) << c.withPoints << c.chosen;
        EXPECT_EQ(bikeCardActionHint(c.editing, canSave), c.hint) << c.withPoints << c.chosen << c.editing;
    }
    EXPECT_EQ(bikeCardPanelSaveText(false), "Добавить инвентарь");
    EXPECT_EQ(bikeCardPanelSaveText(true), "Сохранить изменения");
}

TEST(BikeCardRulesTest, CategoryOptionsFollowTheRegistryAndKeepTheCurrentValueVisible) {
    InventoryCategoryCatalog filled;
    filled.categories = {cardRulesCategory(kCardRulesRoad, "Горные"), cardRulesCategory(kCardRulesSeat, "Кресло")};
    // The parent link makes the label "Горные → Кресло", while the option's value stays the
    // accessory's own id.
    filled.categories[1].parent_category_id = kCardRulesRoad;
    // A disabled category that no case has as its current value, so it must not turn up in any
    // expected list.
    filled.categories.push_back(cardRulesCategory("ic_11111111111111111111111111111111", "Архив", false));
    InventoryCategoryCatalog allDisabled;
    allDisabled.categories = {cardRulesCategory(kCardRulesRoad, "Горные", false)};
    InventoryItemRecord named;
    named.category_name = "Шоссейные";
    // Has no category name, which forces the fallback from the name to the bare id.
    InventoryItemRecord unnamed;

    struct Case {
        const char* what;
        std::optional<InventoryCategoryCatalog> registry;
        std::string current;
        const InventoryItemRecord* edited;
        std::vector<std::string> options;
    };
    // A missing registry and an empty one both fall back to the built-in kinds, but a registry
    // whose categories are all disabled does not. A current value in category id form is kept as
    // an extra last option if it is not offered already. Its label comes from the registry, then
    // from the edited item's category name, then from the id itself; with no edited item it is
    // "Категория не загружена". A built-in kind such as "adult" gets no such extra option once a
    // registry has categories.
    const std::vector<Case> cases{
        {"no registry: the built-in kinds",
         std::nullopt,
         "adult",
         nullptr,
         {"adult=Прокат взрослый", "child=Прокат детский", "sup=Сапборды"}},
        {"an empty registry: the built-in kinds",
         InventoryCategoryCatalog{},
         "child",
         nullptr,
         {"adult=Прокат взрослый", "child=Прокат детский", "sup=Сапборды"}},
        {"enabled ones, an accessory under its parent",
         filled,
         "adult",
         nullptr,
         {std::string(kCardRulesRoad) + "=Горные", std::string(kCardRulesSeat) + "=Горные → Кресло"}},
        {"none enabled: only the item's own disabled one",
         allDisabled,
         kCardRulesRoad,
         &unnamed,
         {std::string(kCardRulesRoad) + "=Горные"}},
        {"none enabled and another value: nothing", allDisabled, "adult", nullptr, {}},
        {"an unknown id of an edited item: its category name",
         filled,
         kCardRulesGone,
         &named,
         {std::string(kCardRulesRoad) + "=Горные", std::string(kCardRulesSeat) + "=Горные → Кресло",
          std::string(kCardRulesGone) + "=Шоссейные"}},
        {"an unknown id without a name: the id",
         allDisabled,
         kCardRulesGone,
         &unnamed,
         {std::string(kCardRulesGone) + "=" + kCardRulesGone}},
        {"an unknown id while adding",
         std::nullopt,
         kCardRulesGone,
         nullptr,
         {"adult=Прокат взрослый", "child=Прокат детский", "sup=Сапборды",
          std::string(kCardRulesGone) + "=Категория не загружена"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cardRulesValues(bikeCardCategoryOptions(c.registry, c.current, c.edited)), c.options) << c.what;
}

TEST(BikeCardRulesTest, ThePriceLineNamesTheSpecialVariantOfTheBikeAndTheFirstEnabledTariff) {
    InventoryCategory road = cardRulesCategory(kCardRulesRoad, "Горные");
    // The disabled night tariff comes first on purpose: the line must skip it and show the hourly
    // one, 30000 kopecks as 300 ₽.
    road.tariffs = {cardRulesTariff("Ночь", 90000, false), cardRulesTariff("Час", 30000)};
    CategoryPriceVariant vip;
    vip.name = "Новые";
    vip.tariffs = {cardRulesTariff("Час", 45000)};
    // A variant applies to the bikes whose server ids it lists, so the same category gives 450 ₽
    // for this bike and 300 ₽ for another one.
    vip.bike_ids = {kCardRulesBike};
    road.price_variants = {vip};
    InventoryCategory bare = cardRulesCategory(kCardRulesSeat, "Кресло");
    // With its only tariff disabled, this category must give a line that ends after "по
    // категории", with no separator and no price.
    bare.tariffs = {cardRulesTariff("Час", 10000, false)};
    InventoryCategoryCatalog registry;
    registry.categories = {road, bare};

    struct Case {
        std::string category;
        std::optional<std::string> localRef;
        std::optional<InventoryCategoryCatalog> registry;
        std::optional<std::string> line;
    };
    // Free text gives no line at all, whereas a reference that cannot be resolved gives the "not
    // loaded" text. That happens for a category id without a registry and for "adult", which this
    // registry does not hold. The expected amounts use a no-break space before the currency sign,
    // so an ordinary space would fail the comparison.
    const std::vector<Case> cases{
        {"Велосипед", std::nullopt, registry, std::nullopt},
        {kCardRulesRoad, std::nullopt, std::nullopt, "тарифы категории не загружены"},
        {"adult", std::nullopt, registry, "тарифы категории не загружены"},
        {kCardRulesRoad, std::string("5a1e0000-0000-4000-8000-000000000002"), registry,
         "по категории · Час 300\u00a0₽"},
        {kCardRulesRoad, std::string(kCardRulesBike), registry, "особая «Новые» · Час 450\u00a0₽"},
        {kCardRulesSeat, std::nullopt, registry, "по категории"},
    };
    for (const Case& c : cases) {
        InventoryItemRecord item;
        item.category = c.category;
        item.local_ref = c.localRef;
        EXPECT_EQ(bikePriceText(item, c.registry), c.line) << c.category;
    }
}

TEST(BikeCardRulesTest, TheCardRowsShowThePaddedNumberOwnerSeatAndSyncState) {
    InventoryItemRecord item;
    item.name = "Stels Navigator";
    item.category = "Велосипед";
    item.category_name = "Прокат взрослый";
    item.size = "M";
    item.point_name = "Центр";
    item.inventory_number = 7;
    item.has_child_seat = true;
    const auto value = [](const std::vector<std::pair<std::string, std::string>>& rows, const std::string& label) {
        for (const auto& [key, text] : rows)
            if (key == label) return text;
        return std::string("<none>");
    };
    std::vector<std::pair<std::string, std::string>> rows = bikeCardRows(item, std::nullopt);
    EXPECT_EQ(value(rows, "Инвентарный №"), "007");
    EXPECT_EQ(value(rows, "Цена"), "<none>") << "free text is no category reference";
    EXPECT_EQ(value(rows, "Владелец"), "Свой велосипед");
    EXPECT_EQ(value(rows, "Кресло"), "Да");
    EXPECT_EQ(value(rows, "Синхронизация"), "синхронизировано");
    EXPECT_EQ(value(rows, "Точка"), "Центр");

    // The same item is now changed to the opposite of each state: no number, a queued change, a
    // partner's bike and no seat. The partner has an id but no name yet, which must give the
    // general partner label; the name is added further down.
    item.inventory_number.reset();
    item.local_state = "pending_patch";
    item.partner_id = "partner-1";
    item.has_child_seat = false;
    rows = bikeCardRows(item, std::nullopt);
    EXPECT_EQ(value(rows, "Инвентарный №"), "назначается после синхронизации");
    EXPECT_EQ(value(rows, "Синхронизация"), "очередь: pending_patch");
    EXPECT_EQ(value(rows, "Владелец"), "Партнёрская техника");
    EXPECT_EQ(value(rows, "Кресло"), "Нет");
    item.partner_name = "ВелоДруг";
    EXPECT_EQ(bikeOwnershipLabel(item), "Партнёр: ВелоДруг");
    // Zero counts as not assigned, just like an absent number, and is not padded to "000".
    item.inventory_number = 0;
    EXPECT_EQ(value(bikeCardRows(item, std::nullopt), "Инвентарный №"), "назначается после синхронизации");

    // Neither the name "Рама" nor the empty size gives anything to derive a height from, so the
    // text asks to clarify it. The next check only requires that a size of "M" gives some other
    // answer.
    EXPECT_EQ(bikeCardHeightText("adult", "Рама", ""), "уточнить");
    EXPECT_NE(bikeCardHeightText("adult", "Stels", "M"), "уточнить");
}

TEST(BikeCardRulesTest, RentalDurationsCountDaysOnlyAboveOneAndHalfHoursAsHalves) {
    struct Case {
        std::int64_t days, hours, halves;
        std::string text;
    };
    // One day is treated as an hourly rental, and its length is the hours plus half of the
    // half-hours: 2 and 1 give 2 + 0.5 = "2,5 ч.", while 1 and 2 give 1 + 1 = "2 ч." without a
    // fraction. One day with no hours gives an empty text, not "1 дн.".
    for (const Case& c : std::vector<Case>{{2, 0, 0, "2 дн."},
                                           {1, 3, 0, "3 ч."},
                                           {1, 2, 1, "2,5 ч."},
                                           {1, 0, 1, "0,5 ч."},
                                           {1, 0, 0, ""},
                                           {1, 1, 2, "2 ч."}}) {
        RentalRecord rental;
        rental.days = c.days;
        rental.hours = c.hours;
        rental.half_hours = c.halves;
        EXPECT_EQ(bikeCardRentalDuration(rental), c.text) << c.days << "/" << c.hours << "/" << c.halves;
    }
    RentalRecord rental;
    rental.days = 3;
    // The spaces around the name check that the line trims the point.
    rental.point_name = " Центр ";
    EXPECT_EQ(bikeCardLastRentalLine(rental), "3 дн. · Центр");
    // The duration is now empty, so the line must be the point alone, without a leading separator.
    rental.days = 1;
    rental.hours = 0;
    EXPECT_EQ(bikeCardLastRentalLine(rental), "Центр");
}

TEST(BikeCardRulesTest, TheLatestRentalOfTheBikeGoesByItsCloseThenEndThenStartTime) {
    testing::FakeClock clock{*Instant::parseIso8601("2026-06-01T12:00:00Z")};
    InventoryItemRecord bike;
    bike.id = 5;
    bike.name = "Stels";
    bike.local_ref = kCardRulesBike;
    // Every rental carries the same inventory name, so only the bike reference can tell the two
    // bikes apart.
    const auto rental = [](std::int64_t id, const std::string& bikeRef, std::optional<std::string> closed,
                           std::optional<std::string> start) {
        RentalRecord r;
        r.id = id;
        r.local_inventory_id = bikeRef;
        r.inventory_name = "Stels";
        r.closed_at = std::move(closed);
        r.start_time = std::move(start);
        r.client_name = "Клиент " + std::to_string(id);
        return r;
    };
    // Rental 1 counts by its close on 20 May. Rental 2 has no close and counts by its start, 25
    // May 08:00. Rental 4 was closed at that same moment, so it ties with rental 2 and loses by
    // its later place in the list. Rental 3 is the newest but belongs to another bike.
    const std::vector<RentalRecord> rentals{
        rental(1, kCardRulesBike, std::string("2026-05-20T10:00:00Z"), std::string("2026-05-20T08:00:00Z")),
        rental(2, kCardRulesBike, std::nullopt, std::string("2026-05-25T08:00:00Z")),
        rental(3, "5a1e0000-0000-4000-8000-000000000009", std::nullopt, std::string("2026-05-30T08:00:00Z")),
        rental(4, kCardRulesBike, std::string("2026-05-25T08:00:00Z"), std::nullopt),
    };
    const std::optional<RentalRecord> latest = latestRentalOfBike(bike, rentals, clock);
    ASSERT_TRUE(latest.has_value());
    EXPECT_EQ(latest->id, 2) << "another bike's newer rental is not its own; a tie keeps the first";
    // The matching name must not be enough: a rental that refers to another bike is not taken,
    // even when it is the only one.
    EXPECT_FALSE(latestRentalOfBike(bike, {rentals[2]}, clock).has_value());
}

TEST(BikeCardRulesTest, QuickActionsFollowTheItemTheRoleAndTheBusyFlag) {
    // The records below are copies of this one, each with one field changed, so a difference in
    // the actions comes from that field or from the inputs.
    InventoryItemRecord free;
    free.status = "free";
    free.local_ref = kCardRulesBike;
    free.revision = 3;
    InventoryItemRecord rented = free;
    rented.status = "rented";
    InventoryItemRecord queued = free;
    queued.local_state = "pending_patch";
    InventoryItemRecord unsent = free;
    unsent.local_ref.reset();
    InventoryItemRecord fresh = free;
    fresh.revision = 0;
    InventoryItemRecord spelled = free;
    spelled.status = "Free";

    struct Case {
        const char* what;
        InventoryItemRecord item;
        BikeCardActionInputs inputs;
        BikeCardActions expected;
    };
    // Both structures are filled by position, so reordering their fields would silently change
    // what this table means. The first input is the busy flag and the second the admin role; the
    // third equals the sixth action in every row. The third and fourth actions need an admin and
    // an item that is exactly "free", synchronized, and has a server id and a revision. When busy,
    // the third stays on and the fourth goes off. The last two are on only for the rented item.
    const std::vector<Case> cases{
        {"free, admin", free, {false, true, false}, {true, true, true, true, true, false, false, false}},
        {"free, cashier", free, {false, false, false}, {true, true, false, false, true, false, false, false}},
        {"busy workspace", free, {true, true, true}, {false, false, true, false, false, true, false, false}},
        {"rented", rented, {false, true, true}, {false, true, false, false, true, true, true, true}},
        {"queued change", queued, {false, true, false}, {true, true, false, false, true, false, false, false}},
        {"no server id", unsent, {false, true, true}, {true, true, false, false, true, true, false, false}},
        {"no revision", fresh, {false, true, false}, {true, true, false, false, true, false, false, false}},
        {"status not exactly free",
         spelled,
         {false, true, false},
         {true, true, false, false, true, false, false, false}},
    };
    for (const Case& c : cases) {
        const BikeCardActions actions = bikeCardActions(c.item, c.inputs);
        EXPECT_EQ(actions, c.expected) << c.what;
    }
}

TEST(BikeCardRulesTest, AFoundRecordMatchesTheServerIdFromTheCurrentEngineAndTheRowIdOtherwise) {
    InventoryItemRecord first;
    first.id = 12;
    // The padding checks that the stored reference is trimmed before it is compared.
    first.local_ref = std::string(" ") + kCardRulesBike + " ";
    InventoryItemRecord second;
    second.id = 5;
    // A reference that reads like a row id; it lets the table show which of the two fields was
    // compared.
    second.local_ref = "5";
    const std::vector<InventoryItemRecord> items{first, second};
    struct Case {
        std::string id;
        bool next;
        std::optional<std::int64_t> found;
    };
    // With the flag set only the server reference is compared: "12" finds nothing although a row
    // has that id, and "5" is found through its reference. Without the flag only the row id
    // counts, so the bike's UUID finds nothing. An empty id matches no item.
    for (const Case& c : std::vector<Case>{{kCardRulesBike, true, 12},
                                           {kCardRulesBike, false, std::nullopt},
                                           {"12", false, 12},
                                           {"12", true, std::nullopt},
                                           {"5", true, 5},
                                           {"", true, std::nullopt}}) {
        const std::optional<InventoryItemRecord> item = findInventoryItemForFoundRecord(items, c.id, c.next);
        // Compares row ids instead of whole records, with no value standing for "not found".
        EXPECT_EQ(item ? std::optional<std::int64_t>(item->id) : std::nullopt, c.found) << c.id << " " << c.next;
    }
}

}  // namespace
}  // namespace nurv
