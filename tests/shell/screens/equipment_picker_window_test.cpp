// The extras of a bike issued from the window: the bike's category asks for
// extras, so once "Выбор инвентаря" has closed the form opens "Комплект
// проката" by itself; of two helmets the first is free and the second paid,
// "Сохранить комплект" puts both into the form, and "Выдать" stores the
// rental with the bike and both helmets.

#include "new_rental_window_fixture.h"

#include "cache/records/projections/inventory_category_catalog.h"
#include "cache/records/projections/stored_inventory_category_catalog.h"
#include "rentals/operations/rules/bike_availability.h"
#include "rentals/screens/selection/equipment_picker_dialog.h"

#include "category_registry_fixture.h"

#include <QCheckBox>
#include <QLabel>

#include <map>
#include <utility>

namespace nurv::testing {
namespace {

constexpr const char* kHelmetOne = "5a1d0000-0000-4000-8000-0000000000a1";
constexpr const char* kHelmetTwo = "5a1d0000-0000-4000-8000-0000000000a2";
constexpr const char* kSecondBike = "5a1d0000-0000-4000-8000-0000000000b2";

class EquipmentPickerWindowTest : public NewRentalWindowTest {
protected:
    // Adults by the hour at 600 ₽ asking for extras; helmets, one free per
    // bike and 100 ₽ an hour otherwise.
    void storeRegistry() {
        InventoryCategoryCatalog catalog = sampleRegistry();
        catalog.categories[0].equipment_prompt_enabled = true;
        const std::shared_ptr<SqliteDatabase> db = database->open();
        db->execute("INSERT OR REPLACE INTO app_meta (key, value) VALUES (?, ?)",
                    {std::string(kInventoryCategoryRegistryKeyV2), inventoryCategoryCatalogToJson(catalog).dump()});
    }
    void seedHelmets() {
        EntityCacheStore& cache = view->runtime().services.entityCache.get();
        cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
            int number = 501;
            for (const char* id : {kHelmetOne, kHelmetTwo}) {
                const Json payload = {{"id", id},
                                      {"name", "Шлем"},
                                      {"category", kHelmetCategory},
                                      {"status", "Available"},
                                      {"point_id", kWindowPoint},
                                      {"inventory_number", number++}};
                cache.upsertEntityCacheRow(db, std::nullopt, id, "bikes", payload, 1, "upsert");
            }
        });
    }
    // A second adult bike at the point, numbered 14.
    void seedSecondBike() {
        EntityCacheStore& cache = view->runtime().services.entityCache.get();
        cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
            const Json payload = {{"id", kSecondBike},     {"name", "Forward Sporting"}, {"category", "adult"},
                                  {"status", "Available"}, {"point_id", kWindowPoint},   {"inventory_number", 14}};
            cache.upsertEntityCacheRow(db, std::nullopt, kSecondBike, "bikes", payload, 1, "upsert");
        });
    }
    // The cashier signs in with the registry stored and the helmets at the
    // point, and opens "Новый прокат".
    void openFormWithHelmets(bool twoBikes = false) {
        bikeCategory = "adult";
        storeRegistry();
        ASSERT_NO_FATAL_FAILURE(signIn());
        seedHelmets();
        if (twoBikes) seedSecondBike();
        click(rentalsScreen()->findChild<QWidget*>(QStringLiteral("rentals_new_rental")));
        ASSERT_TRUE(runUntil([this] { return form() != nullptr; })) << view->state().statusMessage();
    }
    static EquipmentPickerDialog* equipmentPicker() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<EquipmentPickerDialog*>(top); p != nullptr && p->isVisible()) return p;
        return nullptr;
    }
    // The check box of the helmet with the inventory number.
    static QCheckBox* helmetBox(EquipmentPickerDialog* picker, int number) {
        for (QCheckBox* box : picker->findChildren<QCheckBox*>())
            if (box->isVisible() && box->text() == QStringLiteral("Шлем · №%1").arg(number)) return box;
        return nullptr;
    }
    // A check box takes a click on its mark or its text.
    static void tick(QCheckBox* box) {
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
    }
    static QString subtitleOf(EquipmentPickerDialog* picker, QCheckBox* box) {
        auto* label = picker->findChild<QLabel*>(box->objectName() + QStringLiteral("-subtitle"));
        return label != nullptr ? label->text() : QStringLiteral("<none>");
    }
};

TEST_F(EquipmentPickerWindowTest, TheFormOffersHelmetsFreeFirstAndIssuesThemWithTheBike) {
    ASSERT_NO_FATAL_FAILURE(openFormWithHelmets());
    NewRentalForm* rental = form();
    ASSERT_NO_FATAL_FAILURE(chooseClient(rental));
    // The helmets are extras: "Выбор инвентаря" offers only the bike.
    ASSERT_NO_FATAL_FAILURE(chooseBike(rental, false));

    ASSERT_TRUE(runUntil([] { return equipmentPicker() != nullptr; }));
    EquipmentPickerDialog* picker = equipmentPicker();
    EXPECT_EQ(picker->findChild<QLabel*>(QStringLiteral("equipment-main-item"))->text(),
              QStringLiteral("Stels Navigator 500 · №12"));
    QCheckBox* first = helmetBox(picker, 501);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(helmetBox(picker, 502), nullptr);
    EXPECT_EQ(subtitleOf(picker, first), QStringLiteral("Бесплатно · входит в договор"));
    tick(first);
    ASSERT_TRUE(runUntil([&] { return picker->state().selected.size() == 1; }));
    QCheckBox* second = nullptr;
    ASSERT_TRUE(runUntil([&] { return (second = helmetBox(picker, 502)) != nullptr; }));
    EXPECT_EQ(subtitleOf(picker, second), QStringLiteral("100\u00a0₽ за весь срок"));
    tick(second);
    ASSERT_TRUE(runUntil([&] { return picker->state().selected.size() == 2; }));
    spinPending();
    EXPECT_EQ(picker->findChild<QLabel*>(QStringLiteral("equipment-summary"))->text(),
              QStringLiteral("Выбрано: 2 · 100\u00a0₽"));
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        spinPending();
        picker->repaint();
        EXPECT_TRUE(saveScreenshot(
            *picker, dark ? QStringLiteral("equipment_picker_dark") : QStringLiteral("equipment_picker_light")));
    }
    setAppDarkMode(false);

    click(picker->findChild<QWidget*>(QStringLiteral("equipment-save")));
    ASSERT_TRUE(runUntil([&] { return rental->state().form.selectedItems.size() == 3; }));
    const std::vector<InventoryItemRecord>& items = rental->state().form.selectedItems;
    EXPECT_EQ(items[0].name, "Stels Navigator 500");
    const std::string bikeKey = rentalStoredKey(items[0]);
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(items[i].selection_key, std::optional<std::string>(bikeKey));
        EXPECT_EQ(items[i].equipment_ordinal, std::optional<std::int64_t>(static_cast<std::int64_t>(i)));
    }

    // 600 ₽ for the bike, the second helmet 100 ₽; the rental keeps all three.
    ASSERT_NO_FATAL_FAILURE(chooseCash(rental));
    auto* issue = rental->findChild<QAbstractButton*>(QStringLiteral("new-rental-issue"));
    ASSERT_TRUE(runUntil([&] { return issue->isEnabled(); }));
    EXPECT_EQ(rental->findChild<QLabel*>(QStringLiteral("new-rental-footer-status"))->text(),
              QStringLiteral("700\u00a0₽"));
    click(issue);
    ASSERT_TRUE(runUntil([this] { return form() == nullptr; })) << view->state().statusMessage();
    EXPECT_EQ(equipmentPicker(), nullptr) << "the form asks for extras once per bike";
    EXPECT_EQ(rows("SELECT count(*) FROM next_entity_cache WHERE entity_type='rentals'"),
              std::vector<std::string>{"1"});
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.total_amount') FROM next_entity_cache WHERE "
                   "entity_type='rentals'"),
              std::vector<std::string>{"700.0"});
    // Each helmet is an item of its own, attached to the bike's item with its
    // running number; the first is free.
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.bike_id') || ' ' || "
                   "ifnull(json_extract(payload_json,'$.pricing_snapshot.equipment_ordinal'),'-') || ' ' || "
                   "(json_extract(payload_json,'$.pricing_snapshot.additional_for_item_id') IS NOT NULL) || ' ' || "
                   "json_extract(payload_json,'$.price') FROM next_entity_cache WHERE entity_type='rental_items' "
                   "ORDER BY 1"),
              (std::vector<std::string>{std::string(kWindowBike) + " - 0 600.0", std::string(kHelmetOne) + " 1 1 0.0",
                                        std::string(kHelmetTwo) + " 2 1 100.0"}));
}

// Two bikes chosen together: one picker for both, its "Для какого инвентаря"
// drop-down starting at the first; a helmet ticked for the first bike is
// taken under the second, whose own first helmet is free again; the form
// keeps each helmet with its own bike, and the issued rental too.
TEST_F(EquipmentPickerWindowTest, TwoBikesShareOnePickerAndEachGetsItsOwnFreeHelmet) {
    ASSERT_NO_FATAL_FAILURE(openFormWithHelmets(true));
    NewRentalForm* rental = form();
    ASSERT_NO_FATAL_FAILURE(chooseClient(rental));
    click(rental->findChild<QWidget*>(QStringLiteral("new-rental-footer-choose")));
    ASSERT_TRUE(runUntil([this] { return picker() != nullptr; }));
    std::vector<QAbstractButton*> tiles;
    for (QAbstractButton* button : picker()->findChildren<QAbstractButton*>())
        if (button->objectName().startsWith(QStringLiteral("inventoryPickerTile_"))) tiles.push_back(button);
    ASSERT_EQ(tiles.size(), 2U) << "the helmets are extras and are not offered here";
    for (QAbstractButton* tile : tiles) click(tile);
    click(picker()->findChild<QWidget*>(QStringLiteral("inventoryPickerChoose")));
    ASSERT_TRUE(runUntil([&] { return rental->state().form.selectedItems.size() == 2; }));

    ASSERT_TRUE(runUntil([] { return equipmentPicker() != nullptr; }));
    EquipmentPickerDialog* dialog = equipmentPicker();
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("equipment-main-item")), nullptr);
    auto* mains = dialog->findChild<SelectField*>(QStringLiteral("equipment-main-items"));
    ASSERT_NE(mains, nullptr);
    const QString firstBike = mains->shownText();
    EXPECT_TRUE(firstBike == QStringLiteral("Stels Navigator 500 · №12") ||
                firstBike == QStringLiteral("Forward Sporting · №14"))
        << firstBike.toStdString();
    tick(helmetBox(dialog, 501));
    ASSERT_TRUE(runUntil([&] { return dialog->state().selected.size() == 1; }));

    // The second bike through the drop-down.
    mains->openSelectFieldMenu();
    QAbstractButton* secondItem = nullptr;
    ASSERT_TRUE(runUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QAbstractButton* item : top->findChildren<QAbstractButton*>())
                if (item->objectName() == QStringLiteral("select-menu-item-1") && item->isVisible()) secondItem = item;
        return secondItem != nullptr;
    }));
    click(secondItem);
    ASSERT_TRUE(runUntil([&] { return mains->shownText() != firstBike; }));
    QCheckBox* taken = nullptr;
    ASSERT_TRUE(runUntil([&] { return (taken = helmetBox(dialog, 501)) != nullptr; }));
    EXPECT_FALSE(taken->isEnabled());
    EXPECT_EQ(subtitleOf(dialog, taken), QStringLiteral("Уже выбран для другого предмета"));
    QCheckBox* own = helmetBox(dialog, 502);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(subtitleOf(dialog, own), QStringLiteral("Бесплатно · входит в договор"));
    tick(own);
    ASSERT_TRUE(runUntil([&] { return dialog->state().selected.size() == 2; }));
    spinPending();
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("equipment-summary"))->text(),
              QStringLiteral("Выбрано: 2 · 0 ₽"));

    click(dialog->findChild<QWidget*>(QStringLiteral("equipment-save")));
    ASSERT_TRUE(runUntil([&] { return rental->state().form.selectedItems.size() == 4; }));
    // Each helmet is the first of its own bike: the one ticked first goes
    // with the bike the drop-down started at.
    const std::int64_t firstBikeNumber = firstBike.startsWith(QStringLiteral("Stels")) ? 12 : 14;
    const std::int64_t secondBikeNumber = firstBikeNumber == 12 ? 14 : 12;
    std::map<std::int64_t, std::string> keyOfBike;
    std::map<std::int64_t, std::pair<std::string, std::int64_t>> helmets;
    for (const InventoryItemRecord& item : rental->state().form.selectedItems) {
        const std::int64_t number = item.inventory_number.value_or(0);
        if (!item.selection_key) {
            keyOfBike[number] = rentalStoredKey(item);
        } else {
            helmets[number] = {*item.selection_key, item.equipment_ordinal.value_or(0)};
        }
    }
    ASSERT_EQ(keyOfBike.size(), 2U);
    EXPECT_EQ(helmets[501], std::make_pair(keyOfBike[firstBikeNumber], std::int64_t{1}));
    EXPECT_EQ(helmets[502], std::make_pair(keyOfBike[secondBikeNumber], std::int64_t{1}));

    // "Выдать" stores each helmet attached to its own bike's item (before,
    // every extra went to the first bike and the second was refused as a
    // repeated running number).
    ASSERT_NO_FATAL_FAILURE(chooseCash(rental));
    auto* issue = rental->findChild<QAbstractButton*>(QStringLiteral("new-rental-issue"));
    ASSERT_TRUE(runUntil([&] { return issue->isEnabled(); }));
    click(issue);
    ASSERT_TRUE(runUntil([this] { return form() == nullptr; })) << view->state().statusMessage();
    const std::string firstBikeId = firstBikeNumber == 12 ? kWindowBike : kSecondBike;
    const std::string secondBikeId = firstBikeNumber == 12 ? kSecondBike : kWindowBike;
    EXPECT_EQ(rows("SELECT json_extract(h.payload_json,'$.bike_id') || ' ' || json_extract(b.payload_json,'$.bike_id') "
                   "FROM next_entity_cache h JOIN next_entity_cache b ON b.entity_type='rental_items' AND "
                   "b.entity_id = json_extract(h.payload_json,'$.pricing_snapshot.additional_for_item_id') "
                   "WHERE h.entity_type='rental_items' ORDER BY 1"),
              (std::vector<std::string>{std::string(kHelmetOne) + " " + firstBikeId,
                                        std::string(kHelmetTwo) + " " + secondBikeId}));
    // Each helmet is number 1 of its own bike and free; each bike 600 ₽.
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.bike_id') || ' ' || "
                   "ifnull(json_extract(payload_json,'$.pricing_snapshot.equipment_ordinal'),'-') || ' ' || "
                   "json_extract(payload_json,'$.price') FROM next_entity_cache WHERE entity_type='rental_items' "
                   "ORDER BY 1"),
              (std::vector<std::string>{std::string(kWindowBike) + " - 600.0", std::string(kHelmetOne) + " 1 0.0",
                                        std::string(kHelmetTwo) + " 1 0.0", std::string(kSecondBike) + " - 600.0"}));
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.total_amount') FROM next_entity_cache WHERE "
                   "entity_type='rentals'"),
              std::vector<std::string>{"1200.0"});

    // A manual sync sends the rental once, each helmet with its own bike's
    // item.
    std::vector<Json> pushed;
    server.route("POST", "/api/sync/push", [&pushed](const RecordedRequest& request) {
        Json applied = Json::array();
        const Json body = request.json();
        for (const Json& event : body["events"]) {
            applied.push_back(event["id"]);
            pushed.push_back(event);
        }
        return FakeResponse::json(200, Json{{"applied", applied}});
    });
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
    settleOnClock(clock, view->runtime().triggers.runManualSync());
    ASSERT_EQ(pushed.size(), 1U) << server.requestLog();
    const Json& operation = pushed[0]["payload"];
    EXPECT_EQ(operation.value("kind", Json()), "rental_create") << operation.dump();
    ASSERT_TRUE(operation["items"].is_array()) << operation.dump();
    std::map<std::string, std::string> itemOfBike;
    for (const Json& item : operation["items"]) itemOfBike[item.value("bike_id", "")] = item.value("item_id", "");
    ASSERT_EQ(itemOfBike.size(), 4U) << operation.dump();
    std::map<std::string, std::string> parentOfHelmet;
    for (const Json& item : operation["items"]) {
        const Json snapshot = item.value("pricing_snapshot", Json::object());
        if (snapshot.contains("additional_for_item_id"))
            parentOfHelmet[item.value("bike_id", "")] = snapshot.value("additional_for_item_id", "");
    }
    EXPECT_EQ(parentOfHelmet, (std::map<std::string, std::string>{{kHelmetOne, itemOfBike[firstBikeId]},
                                                                  {kHelmetTwo, itemOfBike[secondBikeId]}}))
        << operation.dump();
    EXPECT_EQ(rows("SELECT status FROM next_outbox_events"), std::vector<std::string>{"Applied"});
}

// "Отмена" in the picker leaves the form with the bike alone, and the
// picker does not come back for the same bike.
TEST_F(EquipmentPickerWindowTest, CancellingThePickerKeepsTheBikeAlone) {
    ASSERT_NO_FATAL_FAILURE(openFormWithHelmets());
    NewRentalForm* rental = form();
    ASSERT_NO_FATAL_FAILURE(chooseBike(rental, false));
    ASSERT_TRUE(runUntil([] { return equipmentPicker() != nullptr; }));
    tick(helmetBox(equipmentPicker(), 501));
    click(equipmentPicker()->findChild<QWidget*>(QStringLiteral("equipment-cancel")));
    ASSERT_TRUE(runUntil([] { return equipmentPicker() == nullptr; }));
    spinPending();
    EXPECT_EQ(rental->state().form.selectedItems.size(), 1U);
    // Choosing a client afterwards does not ask again for the same bike.
    ASSERT_NO_FATAL_FAILURE(chooseClient(rental));
    spinPending();
    EXPECT_EQ(equipmentPicker(), nullptr);
}

}  // namespace
}  // namespace nurv::testing
