// The equipment picker "Комплект проката": free and paid extras by their
// running number, an extra taken by another main item, the texts of empty
// subcategories and unavailable units, and the dialog driven through its
// widgets.

#include "rentals/screens/selection/equipment_picker_dialog.h"

#include "rentals/operations/pricing/compute_rental_item_price.h"
#include "rentals/operations/rules/bike_availability.h"
#include "ui/fields/select_field.h"

#include "category_registry_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace nurv {
namespace {

const char* const kSeatCategory = "ic_fedcba9876543210fedcba9876543210";

InventoryItemRecord unit(std::int64_t id, const std::string& name, const std::string& category,
                         std::optional<std::int64_t> number = std::nullopt) {
    InventoryItemRecord record;
    record.id = id;
    record.name = name;
    record.category = category;
    record.local_ref = "u" + std::to_string(id);
    record.inventory_number = number;
    return record;
}

// Adults prompt for helmets (one free per bike, 100 ₽ an hour otherwise)
// and child seats (none free); the seats are disabled unless asked.
InventoryCategoryCatalog pickerCatalog(bool seatsEnabled = true) {
    InventoryCategoryCatalog catalog = testing::sampleRegistry();
    catalog.categories[0].equipment_prompt_enabled = true;
    InventoryCategory seat;
    seat.id = kSeatCategory;
    seat.name = "Детские кресла";
    seat.enabled = seatsEnabled;
    seat.parent_category_id = "adult";
    seat.included_quantity = 0;
    seat.tariffs = {testing::categoryTariff("ct_seat_hourly", 60, 20000, 20000)};
    catalog.categories.push_back(seat);
    return catalog;
}

class EquipmentPickerTest : public ::testing::Test {
protected:
    EquipmentPickerInput input(std::vector<InventoryItemRecord> mains, std::vector<InventoryItemRecord> candidates,
                               std::vector<InventoryItemRecord> current = {}) {
        EquipmentPickerInput in;
        in.mainItems = std::move(mains);
        in.candidates = std::move(candidates);
        in.currentExtras = std::move(current);
        in.catalog = catalog;
        in.available = [this](const InventoryItemRecord& item) { return busy.count(item.id) == 0; };
        // One hour at the regular price.
        in.price = [](const InventoryItemRecord& item) { return computeRentalItemPrice(nullptr, 60, item, "hourly"); };
        return in;
    }
    static std::string subtitle(const EquipmentPickerInput& in, const EquipmentPickerState& state,
                                const InventoryItemRecord& candidate) {
        return equipmentCandidateRow(in, state, candidate).subtitle;
    }

    InventoryCategoryCatalog catalog = pickerCatalog();
    testing::ScopedCategoryRegistry registry{catalog};
    std::set<std::int64_t> busy;
    InventoryItemRecord bike = unit(1, "Stels", "adult", 12);
    InventoryItemRecord helmetA = unit(11, "Шлем M", testing::kHelmetCategory, 101);
    InventoryItemRecord helmetB = unit(12, "Шлем L", testing::kHelmetCategory);
};

// Free quantity 1: the first helmet of the bike is free, the second paid;
// unticking the first numbers the second anew and it becomes free.
TEST_F(EquipmentPickerTest, TheFirstHelmetIsFreeAndTheNextOneFollowsItsNewNumber) {
    const EquipmentPickerInput in = input({bike}, {helmetA, helmetB});
    EquipmentPickerState state = equipmentPickerState(in);
    EXPECT_EQ(state.currentMainKey, "u1");
    EXPECT_EQ(subtitle(in, state, helmetA), "Бесплатно · входит в договор");
    toggleEquipmentCandidate(state, helmetA);
    EXPECT_EQ(subtitle(in, state, helmetB), "100\u00a0₽ за весь срок")
        << "the next entry would be the second";
    toggleEquipmentCandidate(state, helmetB);
    ASSERT_EQ(state.selected.size(), 2U);
    EXPECT_EQ(state.selected[1].selection_key, std::optional<std::string>("u1"));
    EXPECT_EQ(state.selected[1].equipment_ordinal, std::optional<std::int64_t>(2));
    EXPECT_EQ(equipmentItemLabel(helmetA), "Шлем M · №101");
    EXPECT_EQ(equipmentCandidateRow(in, state, helmetB).title, "Шлем L · №—");
    EXPECT_TRUE(equipmentCandidateRow(in, state, helmetB).checked);
    EXPECT_EQ(equipmentPickerSummary(in, state), "Выбрано: 2 · 100\u00a0₽");

    toggleEquipmentCandidate(state, helmetA);
    ASSERT_EQ(state.selected.size(), 1U);
    EXPECT_EQ(state.selected[0].equipment_ordinal, std::optional<std::int64_t>(1));
    EXPECT_EQ(subtitle(in, state, helmetB), "Бесплатно · входит в договор");
    EXPECT_EQ(equipmentPickerSummary(in, state), "Выбрано: 1 · 0\u00a0₽");
}

// An extra of the first bike cannot be ticked under the second; the
// summary counts the extras of both bikes.
TEST_F(EquipmentPickerTest, AnExtraTakenByAnotherMainItemCannotBeTickedThere) {
    const InventoryItemRecord second = unit(2, "Forward", "adult", 13);
    const EquipmentPickerInput in = input({bike, second}, {helmetA, helmetB});
    EquipmentPickerState state = equipmentPickerState(in);
    toggleEquipmentCandidate(state, helmetA);
    state.currentMainKey = "u2";
    const EquipmentCandidateRow taken = equipmentCandidateRow(in, state, helmetA);
    EXPECT_EQ(taken.subtitle, "Уже выбран для другого предмета");
    EXPECT_TRUE(taken.takenElsewhere);
    EXPECT_FALSE(taken.enabled);
    EXPECT_FALSE(taken.checked);
    // The second bike's first helmet is free again: numbers count per main item.
    toggleEquipmentCandidate(state, helmetB);
    EXPECT_EQ(state.selected[1].selection_key, std::optional<std::string>("u2"));
    EXPECT_EQ(state.selected[1].equipment_ordinal, std::optional<std::int64_t>(1));
    EXPECT_EQ(equipmentPickerSummary(in, state), "Выбрано: 2 · 0\u00a0₽");
}

// What the picker shows in the less common cases.
TEST_F(EquipmentPickerTest, EmptySubcategoriesUnavailableUnitsAndUnattachedExtras) {
    const InventoryItemRecord seat = unit(21, "Кресло", kSeatCategory, 7);
    InventoryItemRecord attached = helmetB;
    attached.selection_key = "u1";
    InventoryItemRecord unattached = helmetA;

    // No seat at the point: the seats read as empty; no free line for them.
    EquipmentPickerInput in = input({bike}, {helmetA, helmetB}, {unattached, attached});
    EquipmentPickerState state = equipmentPickerState(in);
    std::vector<std::string> shown;
    for (const InventoryCategory& category : equipmentSubcategoriesShown(in, state)) shown.push_back(category.id);
    EXPECT_EQ(shown, (std::vector<std::string>{testing::kHelmetCategory, kSeatCategory}));
    EXPECT_TRUE(equipmentCandidatesOf(in, kSeatCategory).empty());
    EXPECT_EQ(equipmentFreeQuantityLine(catalog.categories[1]),
              std::optional<std::string>("В комплекте бесплатно: 1 шт. на основной предмет. Остальные — по тарифу."));
    EXPECT_EQ(equipmentFreeQuantityLine(catalog.categories[2]), std::nullopt);
    // An extra without a main item is not taken over; the attached one is
    // numbered 1 and free.
    ASSERT_EQ(state.selected.size(), 1U);
    EXPECT_EQ(state.selected[0].id, helmetB.id);
    EXPECT_EQ(subtitle(in, state, helmetB), "Бесплатно · входит в договор");

    // A seat is paid from the first; a busy unit cannot be ticked; a
    // selected one that became busy stays ticked but cannot be unticked.
    in = input({bike}, {helmetA, helmetB, seat}, {attached});
    state = equipmentPickerState(in);
    EXPECT_EQ(subtitle(in, state, seat), "200\u00a0₽ за весь срок");
    busy = {helmetA.id, helmetB.id};
    const EquipmentCandidateRow unavailable = equipmentCandidateRow(in, state, helmetA);
    EXPECT_EQ(unavailable.subtitle, "Недоступен на выбранное время");
    EXPECT_FALSE(unavailable.enabled);
    const EquipmentCandidateRow stale = equipmentCandidateRow(in, state, helmetB);
    EXPECT_TRUE(stale.checked);
    EXPECT_FALSE(stale.enabled);

    // Without an enabled subcategory nothing is shown.
    catalog = pickerCatalog(false);
    catalog.categories[1].enabled = false;
    in = input({bike}, {helmetA});
    EXPECT_TRUE(equipmentSubcategoriesShown(in, equipmentPickerState(in)).empty());
}

// A subcategory without a tariff: the row says what to do, and the
// summary still adds up the others.
TEST_F(EquipmentPickerTest, AnExtraWithoutATariffSaysSoInItsRow) {
    catalog.categories[1].tariffs.front().enabled = false;
    catalog.categories[1].tariffs.push_back(testing::categoryTariff("ct_helmet_spare", 60, 1000, 1000));
    catalog.categories[1].tariffs.back().enabled = false;
    testing::ScopedCategoryRegistry noTariff(catalog);
    helmetA.category = testing::kHelmetCategory;
    const EquipmentPickerInput in = input({bike}, {helmetA});
    EquipmentPickerState state = equipmentPickerState(in);
    EXPECT_EQ(subtitle(in, state, helmetA), "Для Шлемы сначала загрузи действующий тариф.");
    toggleEquipmentCandidate(state, helmetA);
    EXPECT_EQ(equipmentPickerSummary(in, state), "Выбрано: 1 · 0\u00a0₽");
}

// The dialog: one bike shows its name without a drop-down, two bikes give
// the drop-down that starts at the first; ticking through the check boxes,
// "Отмена" answers nothing and "Сохранить комплект" the entries.
TEST_F(EquipmentPickerTest, TheDialogTicksSwitchesMainItemsAndAnswers) {
    {
        EquipmentPickerDialog dialog(input({bike}, {helmetA, helmetB}));
        dialog.show();
        auto* main = dialog.findChild<QLabel*>(QStringLiteral("equipment-main-item"));
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main->text(), QStringLiteral("Stels · №12"));
        EXPECT_EQ(dialog.findChild<SelectField*>(QStringLiteral("equipment-main-items")), nullptr);
        auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("equipment-u11"));
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
        EXPECT_EQ(dialog.state().selected.size(), 1U);
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("equipment-summary"))->text(),
                  QStringLiteral("Выбрано: 1 · 0\u00a0₽"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("equipment-cancel")), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_FALSE(dialog.answer().has_value());
    }
    const InventoryItemRecord second = unit(2, "Forward", "adult", std::nullopt);
    EquipmentPickerDialog dialog(input({bike, second}, {helmetA}));
    dialog.show();
    auto* mains = dialog.findChild<SelectField*>(QStringLiteral("equipment-main-items"));
    ASSERT_NE(mains, nullptr);
    EXPECT_EQ(mains->shownText(), QStringLiteral("Stels · №12"));
    dialog.toggle(helmetA);
    dialog.chooseMainItem("u2");
    QCoreApplication::processEvents();
    EXPECT_EQ(mains->shownText(), QStringLiteral("Forward · №—"));
    auto* taken = dialog.findChild<QCheckBox*>(QStringLiteral("equipment-u11"));
    ASSERT_NE(taken, nullptr);
    EXPECT_FALSE(taken->isEnabled());
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("equipment-u11-subtitle"))->text(),
              QStringLiteral("Уже выбран для другого предмета"));
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("equipment-save")), Qt::LeftButton);
    ASSERT_TRUE(dialog.answer().has_value());
    ASSERT_EQ(dialog.answer()->size(), 1U);
    EXPECT_EQ(dialog.answer()->front().selection_key, std::optional<std::string>("u1"));
}

}  // namespace
}  // namespace nurv
