/*
 * Checks when a form offers extras for a selected item, which ones it offers, and how the chosen
 * extras join the selection and are numbered. The set of prompted items belongs to the caller and
 * is updated by the call that returns them, so the same set has to be passed for the whole life of
 * a form. The offer depends on the installed registry: the main category must ask for the prompt
 * and have an enabled sub-category.
 */
#include "rentals/operations/rules/equipment_prompt_rules.h"
#include "category_registry_fixture.h"
#include "local_time.h"

#include <gtest/gtest.h>

#include <chrono>

namespace nurv {
namespace {

using testing::localAt;

// The ref becomes local_ref, which is the key stored in the prompted set.
InventoryItemRecord item(std::int64_t id, const std::string& category, const std::string& ref) {
    InventoryItemRecord record;
    record.id = id;
    record.name = "Позиция " + std::to_string(id);
    record.category = category;
    record.local_ref = ref;
    return record;
}

// The indexes rely on the order of the sample: the first category gets the prompt, and the second
// holds the helmets that can be switched off.
InventoryCategoryCatalog promptingRegistry(bool helmetsEnabled) {
    InventoryCategoryCatalog catalog = testing::sampleRegistry();
    catalog.categories[0].equipment_prompt_enabled = true;
    catalog.categories[1].enabled = helmetsEnabled;
    return catalog;
}

TEST(EquipmentPrompt, EachItemIsPromptedOncePerForm) {
    testing::ScopedCategoryRegistry registry(promptingRegistry(true));
    NewRentalFormValues form;
    form.start = localAt(2026, 5, 1, 10, 0);
    form.end = form.start + std::chrono::minutes(60);
    form.tariffKind = "hourly";
    form.selectedItems = {item(1, "adult", "u1"), item(2, testing::kHelmetCategory, "u2")};
    std::set<std::string> prompted;
    // Item 1 is returned and "u1" recorded in the same call, so the repeat below finds nothing.
    // The helmet is itself an extra and never enters the set.
    const auto first = takeItemsNeedingEquipmentPrompt(form, prompted);
    ASSERT_EQ(first.size(), 1U);
    EXPECT_EQ(first.front().id, 1);
    EXPECT_EQ(prompted, (std::set<std::string>{"u1"}));
    EXPECT_TRUE(takeItemsNeedingEquipmentPrompt(form, prompted).empty());

    // Of the form's stock only the helmet is offered; item 4 is in the main category.
    form.bikes = {item(3, testing::kHelmetCategory, "u3"), item(4, "adult", "u4")};
    const auto candidates = equipmentCandidates(form);
    ASSERT_EQ(candidates.size(), 1U);
    EXPECT_EQ(candidates.front().id, 3);
    EXPECT_DOUBLE_EQ(equipmentCandidatePrice(form, nullptr, false, form.selectedItems.front()).roubles(), 600);
    // The new choice replaces the earlier extras: helmet 2 goes, helmet 3 comes in, and main item
    // 1 keeps its place.
    const auto after = itemsAfterEquipmentPrompt(form, {item(3, testing::kHelmetCategory, "u3")});
    ASSERT_EQ(after.size(), 2U);
    EXPECT_EQ(after[0].id, 1);
    EXPECT_EQ(after[1].id, 3);
}

TEST(EquipmentPrompt, NoEnabledSubCategoryNeverPrompts) {
    testing::ScopedCategoryRegistry registry(promptingRegistry(false));
    std::set<std::string> prompted;
    EXPECT_FALSE(needsEquipmentPrompt(item(1, "adult", "u1"), prompted));
}

// Running numbers count per main item and category, in list order; an
// entry of another main item or category does not move them.
TEST(EquipmentPrompt, RepeatedExtrasAreNumberedAnewPerMainItemAndCategory) {
    // Each extra starts with an outdated ordinal, so the test also shows that old numbers are
    // overwritten.
    const auto extra = [](std::int64_t id, const char* main, const char* category, std::int64_t stale) {
        InventoryItemRecord entry = item(id, category, "h" + std::to_string(id));
        entry.selection_key = main;
        entry.equipment_ordinal = stale;
        return entry;
    };
    InventoryItemRecord bike = item(1, "adult", "b1");
    // Helmets of "b1" are entries 2 and 5 and get 1 and 2. Entry 3 belongs to "b2" and entry 4 to
    // another category, so each starts at 1. The main item gets no number.
    const std::vector<InventoryItemRecord> numbered = numberRepeatedInventoryItems({
        bike,
        extra(2, "b1", testing::kHelmetCategory, 2),
        extra(3, "b2", testing::kHelmetCategory, 7),
        extra(4, "b1", "ic_seat", 5),
        extra(5, "b1", testing::kHelmetCategory, 9),
    });
    std::vector<std::optional<std::int64_t>> ordinals;
    for (const InventoryItemRecord& entry : numbered) ordinals.push_back(entry.equipment_ordinal);
    EXPECT_EQ(ordinals, (std::vector<std::optional<std::int64_t>>{std::nullopt, 1, 1, 1, 2}));
    EXPECT_EQ(numbered.at(4).id, 5) << "the order is kept";
}

}  // namespace
}  // namespace nurv
