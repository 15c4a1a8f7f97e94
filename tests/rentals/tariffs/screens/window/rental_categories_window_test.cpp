// A super-administrator on the next backend opens the control centre's
// catalogues from the window: "Категории, подкатегории и тарифы" lists the
// registry's categories, the pencil of one opens its rental details, and
// "Готово" sends the whole list to the server against the held revision;
// the confirmed revision is what app_meta holds afterwards. A refused save
// shows the server's message; a new category from the rental management
// page goes the same way.

#include "rental_settings_window_fixture.h"

#include "cache/records/projections/stored_inventory_category_catalog.h"
#include "core/net/app_http_client.h"
#include "rentals/screens/details/category_rental_details_dialog.h"
#include "rentals/tariffs/category_changes.h"
#include "rentals/tariffs/screens/new_category_dialog.h"
#include "support/inventory_category_routes.h"
#include "ui_screenshots.h"

#include <QPointer>

#include <cstdint>

namespace nurv::testing {
namespace {

class RentalCategoriesWindowTest : public RentalSettingsWindowTest {
protected:
    void openCatalogues() {
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("superadmin-nav-catalogs")));
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-catalogs-entry-rental_category")));
        ASSERT_TRUE(
            runUntil([this] { return shown(QStringLiteral("nurv-catalogs-pane-rental_category")) != nullptr; }));
    }
    Json storedRegistry() {
        const std::vector<std::string> lines =
            sqlite3Lines(*database->filePath(), "SELECT value FROM app_meta WHERE key = '" +
                                                    std::string(kInventoryCategoryRegistryKeyV2) + "'");
        return lines.empty() ? Json() : tryParseJson(lines.front()).value_or(Json());
    }
    std::vector<Json> puts() const {
        std::vector<Json> bodies;
        for (const RecordedRequest& request : server.requests())
            if (request.method == "PUT" && request.path == "/api/inventory-categories")
                bodies.push_back(request.json());
        return bodies;
    }
    // The save's request takes real time on the loopback, so the wait turns
    // the loop without moving the clock past the request's time-out.
    bool savedAt(std::int64_t revision) {
        return spinUntil([&] {
            const std::shared_ptr<StoredInventoryCategoryRegistry> store = view->runtime().sharedCategoryRegistry();
            return store && !store->saving() && store->currentCatalog() &&
                   store->currentCatalog()->revision == revision;
        });
    }
    static const Json* categoryIn(const Json& list, const std::string& id) {
        for (const Json& category : list)
            if (category.value("id", "") == id) return &category;
        return nullptr;
    }
};

TEST_F(RentalCategoriesWindowTest, TheRentalDetailsOfACategoryAreSavedAgainstTheRegistryRevision) {
    FakeInventoryCategoryRoutes routes(server,
                                       serving::inventoryCategoryRegistryDocument(
                                           7, inventoryCategoryCatalogToJson(sampleRegistry()).at("categories")));
    ASSERT_NO_FATAL_FAILURE(signInAndOpenWorkspace());
    ASSERT_NO_FATAL_FAILURE(openCatalogues());
    auto* adult = shown<QPushButton>(QStringLiteral("nurv-catalog-record-details-adult"));
    ASSERT_NE(adult, nullptr);
    EXPECT_TRUE(adult->text().startsWith(QStringLiteral("Тарифы: 2 · особых цен: 1")));
    EXPECT_TRUE(saveScreenshot(*host, QStringLiteral("control_centre_rental_categories_light")));

    // The main category: the equipment prompt switched on.
    whileShown<CategoryRentalDetailsDialog>(
        QStringLiteral("category-rental-details"), [](CategoryRentalDetailsDialog* dialog) {
            dialog->findChild<QCheckBox*>(QStringLiteral("rental-details-prompt"))->click();
            dialog->findChild<QPushButton*>(QStringLiteral("rental-details-done"))->click();
        });
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-catalog-record-details-adult")));
    ASSERT_TRUE(savedAt(8)) << server.requestLog() << view->state().statusMessage();
    EXPECT_EQ(storedRegistry().value("revision", 0), 8);
    ASSERT_EQ(puts().size(), 1U) << server.requestLog();
    const Json first = puts()[0];
    EXPECT_EQ(first["expected_revision"], 7);
    const std::string operation = first.value("operation_id", "");
    EXPECT_EQ(operation.size(), 36U);
    ASSERT_TRUE(first["categories"].is_array());
    EXPECT_EQ(first["categories"].back()["id"], "adult");
    EXPECT_EQ(first["categories"].back()["equipment_prompt_enabled"], true);
    const Json registry = storedRegistry();
    const Json* stored = categoryIn(registry["categories"], "adult");
    ASSERT_NE(stored, nullptr) << registry.dump();
    EXPECT_EQ((*stored)["equipment_prompt_enabled"], true);

    // The subcategory: two helmets free, saved on the confirmed revision. The
    // page is rebuilt after the save; its pencil is waited for first.
    const QString helmets = QStringLiteral("nurv-catalog-record-details-") + QString::fromUtf8(kHelmetCategory);
    ASSERT_TRUE(runUntil([&] {
        auto* pencil = shown<QPushButton>(helmets);
        return pencil != nullptr && pencil->isEnabled();
    }));
    whileShown<CategoryRentalDetailsDialog>(
        QStringLiteral("category-rental-details"), [](CategoryRentalDetailsDialog* dialog) {
            auto* included = dialog->findChild<QLineEdit*>(QStringLiteral("rental-details-included"));
            ASSERT_NE(included, nullptr);
            EXPECT_EQ(included->text(), QStringLiteral("1"));
            included->selectAll();
            typeText(included, QStringLiteral("2"));
            dialog->findChild<QPushButton*>(QStringLiteral("rental-details-done"))->click();
        });
    ASSERT_NO_FATAL_FAILURE(clickShown(helmets));
    ASSERT_TRUE(savedAt(9)) << server.requestLog() << view->state().statusMessage();
    EXPECT_EQ(storedRegistry().value("revision", 0), 9);
    ASSERT_EQ(puts().size(), 2U);
    const Json second = puts()[1];
    EXPECT_EQ(second["expected_revision"], 8);
    EXPECT_NE(second.value("operation_id", ""), operation);
    EXPECT_EQ(second["categories"].back()["id"], kHelmetCategory);
    EXPECT_EQ(second["categories"].back()["included_quantity"], 2);
    // The earlier change is part of the whole list sent.
    const Json* sentAdult = categoryIn(second["categories"], "adult");
    ASSERT_NE(sentAdult, nullptr);
    EXPECT_EQ((*sentAdult)["equipment_prompt_enabled"], true);
}

TEST_F(RentalCategoriesWindowTest, ARefusedSaveShowsItsMessageAndKeepsTheStoredRevision) {
    FakeInventoryCategoryRoutes routes(server,
                                       serving::inventoryCategoryRegistryDocument(
                                           7, inventoryCategoryCatalogToJson(sampleRegistry()).at("categories")));
    routes.refusalCode = "inventory_category_revision_conflict";
    routes.refusalMessage = "Категории уже изменены на другом компьютере.";
    ASSERT_NO_FATAL_FAILURE(signInAndOpenWorkspace());
    ASSERT_NO_FATAL_FAILURE(openCatalogues());
    whileShown<CategoryRentalDetailsDialog>(
        QStringLiteral("category-rental-details"), [](CategoryRentalDetailsDialog* dialog) {
            dialog->findChild<QCheckBox*>(QStringLiteral("rental-details-prompt"))->click();
            dialog->findChild<QPushButton*>(QStringLiteral("rental-details-done"))->click();
        });
    const std::string before = view->state().statusMessage();
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-catalog-record-details-adult")));
    ASSERT_TRUE(spinUntil([&] { return !puts().empty() && view->state().statusMessage() != before; }))
        << server.requestLog();
    EXPECT_EQ(view->state().statusMessage(), "Категории уже изменены на другом компьютере.");
    const Json registry = storedRegistry();
    EXPECT_EQ(registry.value("revision", 0), 7);
    const Json* stored = categoryIn(registry["categories"], "adult");
    ASSERT_NE(stored, nullptr);
    EXPECT_FALSE(stored->contains("equipment_prompt_enabled"));
}

// "Новая категория" on the rental management page: the name and the first
// tariff, "Создать"; the server gets the whole list with the new category
// last, and the answer's revision is stored.
TEST_F(RentalCategoriesWindowTest, ANewCategoryFromThePageIsSavedAgainstTheRegistryRevision) {
    FakeInventoryCategoryRoutes routes(server,
                                       serving::inventoryCategoryRegistryDocument(
                                           7, inventoryCategoryCatalogToJson(sampleRegistry()).at("categories")));
    ASSERT_NO_FATAL_FAILURE(signInAndOpenWorkspace());
    ASSERT_NO_FATAL_FAILURE(openRentalManagement());
    ASSERT_TRUE(runUntil([this] {
        auto* button = shown<QPushButton>(QStringLiteral("new-category"));
        return button != nullptr && button->isEnabled();
    }));
    whileShown<NewCategoryDialog>(QStringLiteral("new-category-dialog"), [](NewCategoryDialog* dialog) {
        const auto set = [dialog](const char* field, const QString& text) {
            auto* edit = dialog->findChild<QLineEdit*>(QString::fromLatin1(field));
            ASSERT_NE(edit, nullptr) << field;
            edit->setText(text);
        };
        set("new-category-name", QStringLiteral("Электровелосипеды"));
        set("tariff-title", QStringLiteral("Час"));
        set("tariff-base-period", QStringLiteral("60"));
        set("tariff-extension-step", QStringLiteral("30"));
        set("tariff-regular-price", QStringLiteral("900"));
        set("tariff-club-price", QStringLiteral("800"));
        set("tariff-extension-price", QStringLiteral("400"));
        set("tariff-extension-club-price", QStringLiteral("350"));
        dialog->findChild<QPushButton*>(QStringLiteral("new-category-create"))->click();
    });
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("new-category")));
    ASSERT_TRUE(savedAt(8)) << server.requestLog() << view->state().statusMessage();
    ASSERT_EQ(puts().size(), 1U);
    const Json body = puts()[0];
    EXPECT_EQ(body["expected_revision"], 7);
    EXPECT_EQ(body.value("operation_id", "").size(), 36U);
    ASSERT_EQ(body["categories"].size(), 3U);
    const Json created = body["categories"].back();
    EXPECT_EQ(created["name"], "Электровелосипеды");
    EXPECT_EQ(created["id"].get<std::string>().rfind("ic_", 0), 0U);
    ASSERT_EQ(created["tariffs"].size(), 1U);
    EXPECT_EQ(created["tariffs"][0]["regular_price_kopecks"], 90000);
    const Json registry = storedRegistry();
    EXPECT_EQ(registry.value("revision", 0), 8);
    EXPECT_NE(categoryIn(registry["categories"], created["id"].get<std::string>()), nullptr);
}

// "Добавить подкатегорию" under the adults on the rental management page
// saves a new extras subcategory of theirs; its pencil in the catalogues
// then gives it one free unit per bike. Each save is one PUT against the
// revision the previous one confirmed, and app_meta follows.
TEST_F(RentalCategoriesWindowTest, ANewSubcategoryFromThePageGetsOneFreeUnitFromItsDetails) {
    FakeInventoryCategoryRoutes routes(server,
                                       serving::inventoryCategoryRegistryDocument(
                                           7, inventoryCategoryCatalogToJson(sampleRegistry()).at("categories")));
    ASSERT_NO_FATAL_FAILURE(signInAndOpenWorkspace());
    ASSERT_NO_FATAL_FAILURE(openRentalManagement());
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("category-open-adult")));
    whileShown<NewCategoryDialog>(QStringLiteral("new-category-dialog"), [](NewCategoryDialog* dialog) {
        const auto set = [dialog](const char* field, const QString& text) {
            auto* edit = dialog->findChild<QLineEdit*>(QString::fromLatin1(field));
            ASSERT_NE(edit, nullptr) << field;
            edit->setText(text);
        };
        set("new-category-name", QStringLiteral("Детские кресла"));
        set("tariff-title", QStringLiteral("Час"));
        set("tariff-base-period", QStringLiteral("60"));
        set("tariff-extension-step", QStringLiteral("30"));
        set("tariff-regular-price", QStringLiteral("200"));
        set("tariff-club-price", QStringLiteral("150"));
        set("tariff-extension-price", QStringLiteral("100"));
        set("tariff-extension-club-price", QStringLiteral("80"));
        dialog->findChild<QPushButton*>(QStringLiteral("new-category-create"))->click();
    });
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("add-subcategory")));
    ASSERT_TRUE(savedAt(8)) << server.requestLog() << view->state().statusMessage();
    ASSERT_EQ(puts().size(), 1U);
    const Json created = puts()[0]["categories"].back();
    EXPECT_EQ(puts()[0]["expected_revision"], 7);
    EXPECT_EQ(created["name"], "Детские кресла");
    EXPECT_EQ(created["parent_category_id"], "adult");
    const std::string id = created.value("id", "");
    ASSERT_EQ(id.rfind("ic_", 0), 0U) << created.dump();
    // The page opens the new subcategory.
    ASSERT_TRUE(runUntil([this] {
        auto* detail = shown(QStringLiteral("category-detail"));
        return detail != nullptr && shown<QPushButton>(QStringLiteral("add-subcategory")) == nullptr;
    }));

    ASSERT_NO_FATAL_FAILURE(openCatalogues());
    const QString pencil = QStringLiteral("nurv-catalog-record-details-") + QString::fromStdString(id);
    ASSERT_TRUE(runUntil([&] {
        auto* button = shown<QPushButton>(pencil);
        return button != nullptr && button->isEnabled();
    }));
    whileShown<CategoryRentalDetailsDialog>(
        QStringLiteral("category-rental-details"), [](CategoryRentalDetailsDialog* dialog) {
            auto* included = dialog->findChild<QLineEdit*>(QStringLiteral("rental-details-included"));
            ASSERT_NE(included, nullptr);
            included->selectAll();
            typeText(included, QStringLiteral("1"));
            dialog->findChild<QPushButton*>(QStringLiteral("rental-details-done"))->click();
        });
    ASSERT_NO_FATAL_FAILURE(clickShown(pencil));
    ASSERT_TRUE(savedAt(9)) << server.requestLog() << view->state().statusMessage();
    ASSERT_EQ(puts().size(), 2U);
    const Json second = puts()[1];
    EXPECT_EQ(second["expected_revision"], 8);
    EXPECT_NE(second.value("operation_id", ""), puts()[0].value("operation_id", ""));
    EXPECT_EQ(second["categories"].back()["id"], id);
    EXPECT_EQ(second["categories"].back()["included_quantity"], 1);
    const Json registry = storedRegistry();
    EXPECT_EQ(registry.value("revision", 0), 9);
    const Json* stored = categoryIn(registry["categories"], id);
    ASSERT_NE(stored, nullptr) << registry.dump();
    EXPECT_EQ((*stored)["included_quantity"], 1);
    EXPECT_EQ((*stored)["parent_category_id"], "adult");
}

// The helmets' only tariff cannot be switched off from the mounted page:
// the notice says why, the switch is back on, app_meta keeps the registry
// as it was and the server gets no save.
TEST_F(RentalCategoriesWindowTest, SwitchingOffTheOnlyEnabledTariffIsRefusedAndSendsNothing) {
    FakeInventoryCategoryRoutes routes(server,
                                       serving::inventoryCategoryRegistryDocument(
                                           7, inventoryCategoryCatalogToJson(sampleRegistry()).at("categories")));
    ASSERT_NO_FATAL_FAILURE(signInAndOpenWorkspace());
    ASSERT_NO_FATAL_FAILURE(openRentalManagement());
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("category-open-adult")));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("subcategory-") + QString::fromUtf8(kHelmetCategory)));
    const QString switchName = QStringLiteral("tariff-enabled-ct_helmet_hourly");
    QCheckBox* only = nullptr;
    ASSERT_TRUE(runUntil([&] { return (only = shown<QCheckBox>(switchName)) != nullptr; }));
    ASSERT_TRUE(only->isChecked());
    const Json before = storedRegistry();
    ASSERT_TRUE(before.is_object());
    const std::size_t requestsBefore = server.requests().size();

    const QPointer<QCheckBox> clicked(only);
    only->click();
    spinPending();
    EXPECT_EQ(view->state().statusMessage(), kKeepOneEnabledTariffText);
    // The page is rebuilt from the unchanged registry: the clicked switch
    // goes (the test's loop runs deferred deletions only when asked), a new
    // one shows the tariff still on.
    ASSERT_TRUE(runUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return clicked.isNull();
    }));
    QCheckBox* again = nullptr;
    ASSERT_TRUE(runUntil([&] { return (again = shown<QCheckBox>(switchName)) != nullptr; }));
    EXPECT_TRUE(again->isChecked());
    // Nothing is saved: no save running or request in flight, none sent, the
    // stored registry unchanged.
    const std::shared_ptr<StoredInventoryCategoryRegistry> store = view->runtime().sharedCategoryRegistry();
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(store->saving());
    EXPECT_EQ(AppHttpClient::requestsInFlightInProcess(), 0);
    EXPECT_TRUE(puts().empty()) << server.requestLog();
    EXPECT_EQ(server.requests().size(), requestsBefore) << server.requestLog();
    EXPECT_EQ(storedRegistry(), before);
    ASSERT_TRUE(store->currentCatalog().has_value());
    EXPECT_EQ(store->currentCatalog()->revision, before.value("revision", std::int64_t{0}));
}

}  // namespace
}  // namespace nurv::testing
