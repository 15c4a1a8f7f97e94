/*
 * Covers the inventory card from both ends: filling the form from a stored item, and checking it
 * and turning it into input for a save. Category lookups go through a current registry that is not
 * passed as an argument, so a test that needs one holds a HeldRegistry for its whole body.
 */
#include "inventory/fleet/inventory_card_form.h"

#include "cache/records/projections/inventory_category_labels.h"
#include "cache/records/projections/inventory_category_registry.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

constexpr const char* kMountainId = "ic_0123456789abcdef0123456789abcdef";

// Makes its catalog the current one for as long as the object lives. Registration hands over a
// reference to this object, so it must stay in place, and the destructor has to withdraw it or
// later tests would reach a dead store.
class HeldRegistry final : public InventoryCategoryRegistryStore {
public:
    explicit HeldRegistry(InventoryCategoryCatalog catalog) : catalog_(std::move(catalog)) {
        registerCurrentInventoryCategoryStore(*this);
    }
    ~HeldRegistry() override { unregisterCurrentInventoryCategoryStore(*this); }
    std::optional<InventoryCategoryCatalog> currentCatalog() const override { return catalog_; }

private:
    InventoryCategoryCatalog catalog_;
};

InventoryCategoryCatalog mountainRegistry() {
    InventoryCategory mountain;
    mountain.id = kMountainId;
    mountain.name = "Горные";
    return InventoryCategoryCatalog{{mountain}, 3};
}

TEST(InventoryCardForm, TheSaveChecksTheNameAndTheDescriptionLength) {
    InventoryCardForm form;
    form.name = "   ";
    EXPECT_EQ(inventoryFormRefusal(form), kInventoryNameNeededText);
    form.name = "Stels";
    form.description = "   ";
    EXPECT_EQ(inventoryFormRefusal(form), std::nullopt);
    std::string text;
    // The limit counts characters, not bytes: "я" takes two bytes in UTF-8, so 1500 of them fill
    // 3000. The spaces around the text are not counted, but one more letter is refused.
    for (int i = 0; i < kInventoryDescriptionLimit; ++i) text += "я";
    form.description = " " + text + " ";
    EXPECT_EQ(inventoryFormRefusal(form), std::nullopt) << "exactly 1500 characters";
    form.description = text + "я";
    EXPECT_EQ(inventoryFormRefusal(form), kInventoryDescriptionTooLongText);
}

// A registry name such as "Горные" turns into its id, and an id stays as it is. Other text falls
// back to its kind word, so the field shows a reference and not the stored wording.
TEST(InventoryCardForm, TheCategoryFieldShowsAReferenceForAStoredCategory) {
    const HeldRegistry registry(mountainRegistry());
    const std::pair<const char*, const char*> cases[] = {
        {" adult ", "adult"},        {kMountainId, kMountainId},     {"Горные", kMountainId},
        {"Детское кресло", "adult"}, {"Велосипед детский", "child"}, {"SUP 10", "sup"},
    };
    for (const auto& [stored, shown] : cases) EXPECT_EQ(inventoryCategoryForForm(stored), shown) << stored;
}

TEST(InventoryCardForm, SelectingAnItemFillsTheFormEvenWithoutItsCategoryTariff) {
    const HeldRegistry registry(mountainRegistry());  // the category has no tariff
    InventoryItemRecord item;
    item.id = 5;
    item.name = "Forward";
    item.category = kMountainId;
    item.price = Money::fromKopecks(74960);
    item.size = "L";
    item.description = "Для горных трасс";
    item.has_child_seat = true;
    InventoryCardForm form;
    const RentalPoint point{2, "Пляж", std::string("p-2")};
    const InventoryItemSelection selection =
        selectInventoryItemForEdit(form, item, {nullptr, "2", std::nullopt}, point);
    EXPECT_EQ(selection.notice, "Выбран инвентарь: Forward");
    EXPECT_EQ(selection.rentalPrice, std::nullopt);
    ASSERT_TRUE(form.editedItem);
    EXPECT_EQ(form.editedItem->id, 5);
    EXPECT_EQ(form.category, kMountainId);
    // 74960 kopecks are shown as 749.60, with both decimals kept.
    EXPECT_EQ(form.price, "749.60");
    EXPECT_EQ(form.size, "L");
    EXPECT_EQ(form.description, "Для горных трасс");
    EXPECT_TRUE(form.hasChildSeat);
    ASSERT_TRUE(form.point);
    EXPECT_EQ(form.point->id, 2);

    const RentalPoint scoped{1, "Центр", std::string("p-1")};
    // Puts back the defaults, adult and price "0", and takes the point from the argument, so the
    // point of the item selected before does not linger.
    resetInventoryForm(form, scoped);
    EXPECT_FALSE(form.editedItem);
    EXPECT_EQ(form.name, "");
    EXPECT_EQ(form.category, "adult");
    EXPECT_EQ(form.price, "0");
    EXPECT_EQ(form.description, "");
    EXPECT_FALSE(form.hasChildSeat);
    EXPECT_EQ(form.point->id, 1);
    const NewBikeInput fresh = newInventoryItemFromForm(form);
    EXPECT_EQ(fresh.category, "adult");
    EXPECT_EQ(fresh.point->external_id, "p-1");
}

}  // namespace
}  // namespace nurv
