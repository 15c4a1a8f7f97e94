/*
 * Checks how a cached bike row becomes an InventoryItemRecord and how its category label is
 * chosen. Small hand-made rows test single fields, while the seeded fixture projects whole rows
 * together with their rental points. Labels also depend on one shared piece of state, the
 * currently registered category registry, so the same input can give different names with and
 * without it. Tests that expect the built-in names need no registry to be registered, which is why
 * each registration is undone before its test ends.
 */
#include "cache/records/projections/inventory_item_projection.h"
#include "cache/records/projections/inventory_category_labels.h"
#include "cache/records/projections/inventory_category_registry.h"
#include "cache/records/values/payload_values.h"
#include "cache/records/values/strict_row_values.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "seeded_entity_cache.h"

namespace nurv {
namespace {

// This id is the one the tests put into a registry; the city id below is never registered, so it
// shows what happens to a well-formed id that the registry does not know.
constexpr const char* kKidCategory = "ic_0123456789abcdef0123456789abcdef";
constexpr const char* kCityCategory = "ic_fedcba9876543210fedcba9876543210";

// Stands in for the store behind the registry. While the catalog is unset it acts as a registry
// that is registered but not loaded, and name lookups then find nothing.
class FakeCategoryRegistry : public InventoryCategoryRegistryStore {
public:
    std::optional<InventoryCategoryCatalog> currentCatalog() const override { return catalog; }
    std::optional<InventoryCategoryCatalog> catalog;
};

// Registers a registry for the life of a test and always clears it again.
class ScopedRegistry {
public:
    ScopedRegistry(std::initializer_list<InventoryCategory> categories) {
        // The catalog is filled before registration, so the registry is complete from the moment
        // lookups can reach it.
        registry.catalog = InventoryCategoryCatalog{categories};
        registerCurrentInventoryCategoryStore(registry);
    }
    // The body of a destructor runs before the members are destroyed, so the registry is withdrawn
    // while it still exists. The published pointer would otherwise refer to a dead object in later
    // tests.
    ~ScopedRegistry() { unregisterCurrentInventoryCategoryStore(registry); }
    FakeCategoryRegistry registry;
};

// Fills in the type, id and payload and leaves the rest at the record's defaults. Tests pass just
// the payload fields they care about, which also exercises how the projection treats missing ones.
CachedEntityRecord bikeRow(Json payload, std::string entityId = "bike-1") {
    CachedEntityRecord row;
    row.entity_type = "bikes";
    row.entity_id = std::move(entityId);
    row.payload = std::move(payload);
    return row;
}

// Registration replaces the current store without the old one being withdrawn first. A late
// unregister of the replaced store must then leave its successor in place, so owners may end in
// any order.
TEST(InventoryCategoryRegistryTest, UnregisteringOnlyClearsTheCurrentStore) {
    FakeCategoryRegistry first;
    FakeCategoryRegistry second;
    first.catalog = InventoryCategoryCatalog{{{"child", " Детские велосипеды "}, {"sup", "  "}}};
    EXPECT_EQ(categoryRegistryName("child"), std::nullopt);

    registerCurrentInventoryCategoryStore(first);
    EXPECT_EQ(categoryRegistryName("child"), "Детские велосипеды");
    EXPECT_EQ(categoryRegistryName("sup"), std::nullopt);  // a blank name names nothing
    EXPECT_EQ(categoryRegistryName("adult"), std::nullopt);

    registerCurrentInventoryCategoryStore(second);  // the registry not yet loaded
    // The first store still has a name for "child", yet nothing is found: lookups ask the current
    // store and do not fall back to an earlier one.
    EXPECT_EQ(categoryRegistryName("child"), std::nullopt);
    unregisterCurrentInventoryCategoryStore(first);  // no longer current: nothing happens
    EXPECT_EQ(publishedInventoryCategoryRegistry(), &second);
    unregisterCurrentInventoryCategoryStore(second);
    EXPECT_EQ(publishedInventoryCategoryRegistry(), nullptr);
}

TEST(InventoryCategoryRegistryTest, FindTakesTheFirstEntryInCatalogOrder) {
    const InventoryCategoryCatalog catalog{{{"adult", "Первый"}, {"child", "Дети"}, {"adult", "Второй"}}};
    EXPECT_EQ(findCategoryRegistryEntry(catalog, "adult")->name, "Первый");
    // The lookup compares ids exactly. Reading "Adult" as "adult" is the job of
    // categoryKindOfText, so callers have to normalise first.
    EXPECT_EQ(findCategoryRegistryEntry(catalog, "Adult"), std::nullopt);
}

TEST(InventoryCategoryLabelsTest, CategoryIdFormAndKindWords) {
    // The form is strict: upper-case digits, 31 digits instead of 32 and a leading blank are each
    // refused below.
    EXPECT_TRUE(isInventoryCategoryId(kKidCategory));
    EXPECT_FALSE(isInventoryCategoryId("ic_0123456789ABCDEF0123456789abcdef"));
    EXPECT_FALSE(isInventoryCategoryId("ic_0123456789abcdef0123456789abcde"));
    EXPECT_FALSE(isInventoryCategoryId(" ic_0123456789abcdef0123456789abcdef"));

    // Outer blanks and letter case are ignored, for Cyrillic too, but the whole text has to be a
    // known word or phrase. "sup board" therefore gives no kind, although "sup" alone is one.
    const std::map<std::string, std::optional<std::string>> kinds = {
        {" ПРОКАТ Детский ", "child"}, {"Adult", "adult"}, {"сапборды", "sup"},
        {"sup board", std::nullopt},   {"", std::nullopt},
    };
    for (const auto& [text, kind] : kinds) EXPECT_EQ(categoryKindOfText(text), kind) << text;
}

// Covers the fallback path, so no registry is registered. The guess looks at the category and may
// use the price group: "Горный" alone is adult, but with "Подростковые" it becomes child. A seat
// word ("кресло") keeps the result adult even beside a word for children, in either field.
TEST(InventoryCategoryLabelsTest, GuessedKindsAndDefaultNamesWithoutRegistry) {
    struct Case {
        const char* category;
        const char* priceGroup;
        const char* kind;
        const char* displayName;
    };
    const Case cases[] = {
        {"Детское кресло", "", "adult", "Прокат взрослый"},
        {"Детский велосипед", "", "child", "Прокат детский"},
        {"Sapboard 12", "", "sup", "Сапборды"},
        {"BMX", "", "child", "Прокат детский"},
        {"Горный", "Подростковые", "child", "Прокат детский"},
        {"Горный", "", "adult", "Прокат взрослый"},
        {"Прокат детский", "", "child", "Прокат детский"},
        {"Кресло", "детский тариф", "adult", "Прокат взрослый"},
        {kCityCategory, "Городские", kCityCategory, "Городские"},
        {kCityCategory, "  ", kCityCategory, "Категория fedcba98"},
    };
    // A category id is returned unchanged as its own kind and takes its name from the price group.
    // If that is blank, the name uses the first eight digits after the prefix: "ic_fedcba98..."
    // gives "Категория fedcba98".
    for (const Case& c : cases) {
        EXPECT_EQ(guessCategoryKind(c.category, c.priceGroup), c.kind) << c.category;
        EXPECT_EQ(inventoryCategoryDisplayName(c.category, c.priceGroup), c.displayName) << c.category;
    }
}

TEST(InventoryCategoryLabelsTest, RegistryNamesWinForIdsAndKinds) {
    // The blanks around the first name are deliberate input: the expected display name has them
    // trimmed.
    ScopedRegistry scoped{{kKidCategory, " Детские 20\" "}, {"child", "Детские велосипеды"}};
    EXPECT_EQ(inventoryCategoryDisplayName(kKidCategory, "Детские"), "Детские 20\"");
    EXPECT_EQ(inventoryCategoryDisplayName("прокат ДЕТСКИЙ", ""), "Детские велосипеды");
    // The kind may come from the price group.
    EXPECT_EQ(inventoryCategoryDisplayName("Горный", "child"), "Детские велосипеды");
    // No registry entry for sup: the guess names it.
    EXPECT_EQ(inventoryCategoryDisplayName("sup", ""), "Сапборды");
    // A guessed kind is not looked up in the registry.
    EXPECT_EQ(inventoryCategoryDisplayName("Детский велосипед", ""), "Прокат детский");
}

// The label is tried from the registry first, then from the stored category name, then from the
// raw category text. Even a bare id is returned as it stands, unlike the display name, which would
// build a "Категория ..." text for it.
TEST(InventoryCategoryLabelsTest, ItemLabelNeverInventsAName) {
    struct Case {
        const char* category;
        const char* categoryName;
        const char* withRegistry;
        const char* withoutRegistry;
    };
    // In the fifth row "Горный" is no kind word, but the stored name "Прокат детский" is, so the
    // registry's name for "child" is found through it. A stored name used as the label keeps its
    // blanks, as " Городские " shows.
    const Case cases[] = {
        {kKidCategory, "", "Детские 20\"", kKidCategory},
        {kCityCategory, "", kCityCategory, kCityCategory},
        {kCityCategory, " Городские ", " Городские ", " Городские "},
        {"child", "Прокат детский", "Детские велосипеды", "Прокат детский"},
        {"Горный", "Прокат детский", "Детские велосипеды", "Прокат детский"},
        {"Горный", "", "Горный", "Горный"},
    };
    for (const Case& c : cases) {
        InventoryItemRecord item;
        item.category = c.category;
        item.category_name = c.categoryName;
        // Must come before the registration below. That one lasts to the end of the loop body, so
        // it is gone again when the next case reaches this check.
        EXPECT_EQ(inventoryCategoryKeyOfItem(item), c.withoutRegistry) << c.category;
        ScopedRegistry scoped{{kKidCategory, "Детские 20\""}, {"child", "Детские велосипеды"}};
        EXPECT_EQ(inventoryCategoryKeyOfItem(item), c.withRegistry) << c.category;
    }
}

TEST(InventoryItemProjectionTest, StatusWords) {
    const std::map<std::string, std::string> statuses = {
        {"Available", "free"}, {" Maintenance  ", "repair"}, {"RENTED", "rented"}, {"", ""}};
    for (const auto& [text, status] : statuses) EXPECT_EQ(normaliseInventoryStatus(text), status) << text;
    // A row without a status stays without one; it is not assumed to be free.
    EXPECT_EQ(projectInventoryItemRecord(bikeRow(Json::object()), {}).status, "");
}

// The size is added for one particular model, recognised in any letter case, and is trimmed while
// its own case is kept: " xl " gives "... 2 xl". A size of "2" adds nothing to a name already
// ending in 2, and another model keeps its name unchanged.
TEST(InventoryItemProjectionTest, ModelNameTakesItsSize) {
    struct Case {
        const char* name;
        const char* size;
        const char* expected;
    };
    const Case cases[] = {
        {"Comiron Zircon 2", "L", "Comiron Zircon 2 L"}, {"COMIRON ZIRCON 2", " xl ", "COMIRON ZIRCON 2 xl"},
        {"Comiron Zircon 2", "2", "Comiron Zircon 2"},   {"Comiron Zircon 2", "", "Comiron Zircon 2"},
        {"Comiron Zircon 3", "L", "Comiron Zircon 3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(projectInventoryItemRecord(bikeRow({{"name", c.name}, {"size", c.size}}), {}).name, c.expected);
    }
}

TEST(InventoryItemProjectionTest, InventoryNumberIsPositiveRounded) {
    // Numbers may arrive as text and with a decimal comma: "3,5" is read as 3.5 and rounded to 4.
    // Zero, negative and null values give no number at all.
    const std::vector<std::pair<Json, std::optional<std::int64_t>>> cases = {
        {0, std::nullopt}, {"17", 17}, {"3,5", 4}, {-2, std::nullopt}, {nullptr, std::nullopt}};
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(projectInventoryItemRecord(bikeRow({{"inventory_number", value}}), {}).inventory_number, expected)
            << value.dump();
    }
}

TEST(InventoryItemProjectionTest, PartnerTermsAreWholeNumbersAndNeverFailTheProjection) {
    // Fractions are cut here, not rounded as for inventory numbers: 2.9 becomes 2. The share and
    // version are optional and stay empty when absent, whereas a null minimum duration becomes 0.
    const InventoryItemRecord item = projectInventoryItemRecord(
        bikeRow({{"partner_share_bps", 2500}, {"partner_terms_version", 2.9}, {"minimum_duration_hours", nullptr}}),
        {});
    EXPECT_EQ(item.partner_share_bps, 2500);
    EXPECT_EQ(item.partner_terms_version, 2);
    EXPECT_EQ(item.minimum_duration_hours, 0);
    EXPECT_EQ(projectInventoryItemRecord(bikeRow(Json::object()), {}).partner_share_bps, std::nullopt);

    EXPECT_EQ(projectInventoryItemRecord(bikeRow({{"partner_share_bps", " 2500 "}}), {}).partner_share_bps, 2500);
    EXPECT_EQ(projectInventoryItemRecord(bikeRow({{"partner_terms_version", "3"}}), {}).partner_terms_version, 3);
    for (const char* key : {"partner_share_bps", "partner_terms_version"}) {
        // Each stray value is tried in one field while the other is absent, so both must come out
        // empty. A percent text is not read as 25, nor a boolean or a one-element array as 1.
        for (const Json& stray : {Json("25%"), Json(true), Json::array({1}), Json("")}) {
            const InventoryItemRecord read = projectInventoryItemRecord(bikeRow({{key, stray}}), {});
            EXPECT_EQ(read.partner_share_bps, std::nullopt) << key << " " << stray.dump();
            EXPECT_EQ(read.partner_terms_version, std::nullopt) << key << " " << stray.dump();
        }
    }
    EXPECT_EQ(projectInventoryItemRecord(bikeRow({{"minimum_duration_hours", "3"}}), {}).minimum_duration_hours, 3);
    EXPECT_EQ(projectInventoryItemRecord(bikeRow({{"minimum_duration_hours", "часа"}}), {}).minimum_duration_hours, 0);
}

class SeededInventoryItemsTest : public testing::SeededEntityCacheTest {
protected:
    // Projects the seeded rows afresh on each call and keys them by entity id. Category names are
    // resolved during projection, so the result reflects the registry registered at that moment.
    std::map<std::string, InventoryItemRecord> projectAll() {
        const RentalPointsByExternalId points = testing::seededPointsMap(*store);
        std::map<std::string, InventoryItemRecord> items;
        for (const CachedEntityRecord& row : store->queryEntityCacheRows("bikes")) {
            items.emplace(row.entity_id, projectInventoryItemRecord(row, points));
        }
        return items;
    }
};

TEST_F(SeededInventoryItemsTest, ProjectsEveryFieldOfACachedBike) {
    const std::map<std::string, InventoryItemRecord> items = projectAll();
    // Stops the test on a wrong count, before the lookups below could throw for a missing bike.
    ASSERT_EQ(items.size(), 5u);
    const InventoryItemRecord& zircon = items.at("bike-zircon");
    // The numeric id is derived from the text id by entityNumber, and the text id itself is kept
    // in local_ref. Point ids are expected to follow the same derivation.
    EXPECT_EQ(zircon.id, entityNumber("bike-zircon"));
    EXPECT_EQ(zircon.local_ref, "bike-zircon");
    EXPECT_EQ(zircon.revision, 3);
    EXPECT_EQ(zircon.name, "Comiron Zircon 2 L");
    EXPECT_EQ(zircon.point_id, entityNumber("pt-center"));
    EXPECT_EQ(zircon.point_name, "Центр");
    EXPECT_EQ(zircon.status, "free");
    // The amount is in kopecks, so 35050 means 350 roubles and 50 kopecks.
    EXPECT_EQ(zircon.price, Money::fromKopecks(35050));
    EXPECT_EQ(zircon.inventory_number, 17);
    EXPECT_EQ(zircon.category, "adult");
    EXPECT_EQ(zircon.category_name, "Прокат взрослый");
    // The single URL keeps its outer blanks, while the entries of the photo list have none.
    EXPECT_EQ(zircon.photo_url, " https://img/z1.jpg ");
    EXPECT_EQ(zircon.photos, (std::vector<std::string>{"https://img/z1.jpg", "https://img/z2.jpg"}));
    EXPECT_EQ(zircon.local_state, "");
    EXPECT_EQ(zircon.photo_id, std::nullopt);
    EXPECT_EQ(zircon.pricing_snapshot, std::nullopt);

    const InventoryItemRecord& kid = items.at("bike-kid");
    EXPECT_EQ(kid.point_name, "Набережная");
    EXPECT_EQ(kid.status, "repair");
    EXPECT_TRUE(kid.has_child_seat);
    EXPECT_EQ(kid.inventory_number, std::nullopt);
    EXPECT_EQ(kid.category_name, "Детские");  // unknown id without registry: the price group

    const InventoryItemRecord& city = items.at("bike-city");
    EXPECT_EQ(city.point_id, std::nullopt);
    EXPECT_EQ(city.point_name, "");
    EXPECT_EQ(city.category_name, "Городские");

    const InventoryItemRecord& sup = items.at("bike-sup");
    EXPECT_EQ(sup.point_id, std::nullopt);  // its point is not cached
    EXPECT_EQ(sup.point_name, "");
    EXPECT_EQ(sup.category_name, "Сапборды");
    EXPECT_EQ(sup.partner_id, "pr-1");
    EXPECT_EQ(sup.partner_share_bps, 2500);
    EXPECT_EQ(sup.partner_terms_version, 2);
    EXPECT_EQ(sup.minimum_duration_hours, 3);

    EXPECT_EQ(items.at("bike-seat").category_name, "Прокат взрослый");
}

TEST_F(SeededInventoryItemsTest, LabelsFollowTheRegisteredRegistry) {
    {
        ScopedRegistry scoped{{kKidCategory, "Детские 20\""}};
        const std::map<std::string, InventoryItemRecord> items = projectAll();
        EXPECT_EQ(items.at("bike-kid").category_name, "Детские 20\"");
        EXPECT_EQ(inventoryCategoryKeyOfItem(items.at("bike-kid")), "Детские 20\"");
        // The city id has no entry in this registry, so its stored name remains the label even
        // while a registry is active.
        EXPECT_EQ(inventoryCategoryKeyOfItem(items.at("bike-city")), "Городские");
    }
    // Once the shell is gone the label comes from the stored name again.
    const std::map<std::string, InventoryItemRecord> items = projectAll();
    // The items have to be projected again for this check. Those from the block above already
    // carry the registry's name in category_name and would go on showing it after the registry was
    // withdrawn.
    EXPECT_EQ(inventoryCategoryKeyOfItem(items.at("bike-kid")), "Детские");
}

}  // namespace
}  // namespace nurv
