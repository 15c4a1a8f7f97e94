// "Продлить" from the mounted rentals list on the shell screen against the
// fake server: the cashier extends a seeded running rental (one bike of the
// hourly tariff fixed at issue: 60 min 600 ₽, every started half hour 150 ₽)
// by two periods paid in cash. The rental_update with its contract extension
// and the cash row are read with sqlite3, and a manual sync pushes the
// operation to the server, whose request log holds it.

#include "new_rental_window_fixture.h"

#include "cache/records/projections/tariff_definition.h"
#include "core/json/lenient_values.h"
#include "rentals/changes/screens/extension/rental_extension_dialog.h"
#include "rentals/operations/pricing/pricing_snapshot.h"
#include "rentals/screens/workspace/shell_rental_changes.h"
#include "shell/state/workspace_reload.h"
#include "support/settle_task.h"
#include "ui/controls/segmented_choice.h"
#include "ui/kit/data_list_view.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <chrono>
#include <string>
#include <vector>
#include "support/async_test.h"
#include "support/queued_events.h"

namespace nurv::testing {
namespace {

// The same constants serve as row ids and as the links between the rows: the item points at the
// rental and the bike through them, and the final query picks the rental by its id.
constexpr const char* kExtendedRental = "5a1d0000-0000-4000-8000-000000000020";
constexpr const char* kExtendedItem = "5a1d0000-0000-4000-8000-000000000021";
constexpr const char* kExtendedBike = "5a1d0000-0000-4000-8000-000000000026";

// The adult category with its hourly tariff, as the bike was priced at issue.
InventoryCategoryCatalog extensionHourlyRegistry() {
    // Prices are in kopecks, and the expected amounts follow from these fields: 60000 is the 600 ₽
    // of the first hour, and two extensions of 15000 give the 300 ₽ due. The club prices differ on
    // purpose of the check: two club extensions would come to 200 ₽, so a mix-up shows in the
    // totals.
    TariffDefinition hourly;
    hourly.id = "ct_adult_hourly";
    hourly.title = "Почасовой";
    hourly.base_duration_minutes = 60;
    hourly.regular_price_kopecks = 60000;
    hourly.club_price_kopecks = 50000;
    hourly.extension_duration_minutes = 30;
    hourly.extension_regular_price_kopecks = 15000;
    hourly.extension_club_price_kopecks = 10000;
    hourly.billing_mode = NurvRentalTariffBillingMode::startedPeriods;
    validateTariffDefinition(hourly);
    InventoryCategory adult;
    // Must equal the bike's category and the category passed to buildPricingSnapshot in the seed.
    adult.id = "adult";
    adult.name = "Прокат взрослый";
    adult.tariffs = {hourly};
    InventoryCategoryCatalog catalog;
    catalog.revision = 3;
    catalog.categories = {adult};
    return catalog;
}

// Seeds the rental straight into the entity cache instead of issuing it through the form, so its
// times, price and tariff are known to the test exactly.
class RentalExtensionWindowTest : public NewRentalWindowTest {
protected:
    void SetUp() override {
        NewRentalWindowTest::SetUp();
        rentalChangeFlows = shellRentalChangeFlows();
    }
    void TearDown() override {
        // A failed ASSERT leaves the test body early, possibly with a dialog still open. Visible
        // dialogs are rejected first, then the view is waited out until idle, and only then does
        // the base fixture tear down.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) {
                dialog->reject();
            }
        }
        EXPECT_TRUE(runUntil([this] { return !view->state().busy; }));
        spinPending();
        NewRentalWindowTest::TearDown();
    }
    // The cashier's running rental of one bike for an hour from now, 600 ₽
    // unpaid, priced by the hourly tariff; the workspace reads it.
    void seedRunningRental() {
        EntityCacheStore& cache = view->runtime().services.entityCache.get();
        // Kept in a member because the test computes the expected new end from it, not from a
        // later reading of the clock.
        start = clock.now().toUtc();
        const Instant end = start + std::chrono::hours(1);
        cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
            // Writes the id into the payload as well, so the row's key and its JSON agree; the
            // payload is taken by value because it is changed here.
            const auto put = [&](const char* type, const std::string& id, Json payload) {
                payload["id"] = id;
                cache.upsertEntityCacheRow(db, std::nullopt, id, type, payload, 1, "upsert");
            };
            // Nothing is paid yet, so the paid amount after the extension is the extension's cash
            // alone: 0 + 300 = 300, while the total goes from 600 to 900.
            put("rentals", kExtendedRental,
                {{"point_id", kWindowPoint},
                 {"client_id", kWindowClient},
                 {"employee_id", kWindowEmployee},
                 {"status", "active"},
                 {"start_time", start.toIso8601()},
                 {"planned_end_time", end.toIso8601()},
                 {"tariff_type", "hourly"},
                 {"total_amount", 600.0},
                 {"paid_amount", 0.0},
                 {"payment_status", "unpaid"},
                 {"revision", 1}});
            put("bikes", kExtendedBike,
                {{"name", "Forward Sporting"},
                 {"category", "adult"},
                 {"status", "Rented"},
                 {"point_id", kWindowPoint},
                 {"inventory_number", 20},
                 {"revision", 1}});
            // The registry itself is not written to the cache here; its tariff travels inside this
            // item's pricing snapshot, built for the hour from start to end.
            put("rental_items", kExtendedItem,
                {{"rental_id", kExtendedRental},
                 {"bike_id", kExtendedBike},
                 {"price", 600.0},
                 {"status", "active"},
                 {"start_time", start.toIso8601()},
                 {"pricing_snapshot", buildPricingSnapshot(kExtendedBike, "adult", false, kExtendedItem, end,
                                                           extensionHourlyRegistry(), start, "ct_adult_hourly")}});
        });
        // The rows went into the cache directly, so the view's state has to be reloaded before the
        // list can show them. The wait for exactly one group also lets chooseRowAction take row 0
        // without searching.
        settleOnClock(clock, reloadWorkspaceData(&view->state()));
        ASSERT_TRUE(runUntil([this] {
            RentalsScreen* list = rentalsScreen();
            return list != nullptr && list->shownGroups().size() == 1;
        })) << view->state().statusMessage();
    }
    // Opens the first row's menu on the shell's window and triggers the entry.
    void chooseRowAction(const char* id) {
        view->activateWindow();
        ASSERT_TRUE(nurv::testing::waitForWindowActive(view.get()));
        DataListView* table = rentalsScreen()->list();
        // visualRect is in viewport coordinates, which is why the click goes to the viewport and
        // not to the list widget itself.
        const QPoint row(120, table->visualRect(table->listModel()->index(0)).center().y());
        QTest::mouseClick(table->viewport(), Qt::RightButton, {}, row);
        QMenu* menu = nullptr;
        // The popup is a top-level window, so it is looked up among those; the name and visibility
        // checks skip other menus and hidden ones.
        ASSERT_TRUE(runUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* shownMenu = qobject_cast<QMenu*>(top);
                if (shownMenu != nullptr && shownMenu->objectName() == QStringLiteral("row-context-menu") &&
                    shownMenu->isVisible())
                    menu = shownMenu;
            }
            return menu != nullptr;
        }));
        auto* action = menu->findChild<QAction*>(QStringLiteral("context-action-") + QString::fromLatin1(id));
        ASSERT_NE(action, nullptr) << id;
        // Triggering a disabled action does nothing in Qt, so without this check the failure would
        // appear only later, as a dialog that never shows.
        ASSERT_TRUE(action->isEnabled()) << id;
        // The text is fixed whatever id is passed, so this helper fits only the "extend" entry;
        // another entry would need its own expected text.
        EXPECT_EQ(action->text(), QStringLiteral("Продлить"));
        // Triggering from code does not dismiss the popup as a user's click would, hence the
        // explicit close.
        action->trigger();
        menu->close();
    }
    // With no row or several it returns a marker such as "<0 rows>", so a comparison fails with
    // the count in its message.
    std::string one(const std::string& sql) {
        const std::vector<std::string> found = rows(sql);
        return found.size() == 1 ? found.front() : "<" + std::to_string(found.size()) + " rows>";
    }
    // There is no filter by id or kind: each call also checks that exactly one business operation
    // is cached, since a second would yield "<2 rows>".
    std::string operation(const std::string& path) {
        return one("SELECT json_extract(payload_json,'" + path +
                   "') FROM next_entity_cache WHERE entity_type='business_operations'");
    }

    Instant start;
};

TEST_F(RentalExtensionWindowTest, TwoPeriodsInCashStageTheExtensionAndTheSyncPushesIt) {
    signIn();
    ASSERT_NO_FATAL_FAILURE(seedRunningRental());
    ASSERT_NO_FATAL_FAILURE(chooseRowAction("extend"));
    RentalExtensionDialog* dialog = nullptr;
    // The dialog can be visible before its quote is there, so both are awaited before the period
    // count is changed.
    ASSERT_TRUE(runUntil([&] {
        dialog = shown<RentalExtensionDialog>(QStringLiteral("rental-extension-dialog"));
        return dialog != nullptr && dialog->state().quote.has_value();
    })) << view->state().statusMessage();

    // "Больше": two periods of half an hour, 150 ₽ each.
    click(dialog->findChild<QToolButton*>(QStringLiteral("rental-extension-more")));
    ASSERT_TRUE(runUntil([&] { return dialog->state().quote && dialog->state().quote->periods == 2; }));
    // The space before ₽ is a no-break one (U+00A0); an ordinary space would not compare equal.
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("rental-extension-due"))->text(),
              QStringLiteral("К оплате за продление: 300\u00a0₽"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("rental-extension-tariff"))->text(),
              QStringLiteral("Тариф: Почасовой"));
    // "Наличные" takes the cash basis.
    auto* methods = dialog->findChild<SegmentedChoice*>(QStringLiteral("rental-extension-method"));
    ASSERT_NE(methods, nullptr);
    // The segment is picked by position; the wait for "cash" below is what proves it was the right
    // one.
    click(methods->segments().at(1));
    ASSERT_TRUE(runUntil([&] { return dialog->state().paymentMethod == std::optional<std::string>("cash"); }));
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("rental-extension-basis"))->text(),
              QStringLiteral("Клиент оплатил продление наличными"));
    testing::spinPending();
    saveShots(QStringLiteral("rental_extension_window"));
    auto* submit = dialog->findChild<QPushButton*>(QStringLiteral("rental-extension-submit"));
    ASSERT_TRUE(submit->isEnabled());
    click(submit);

    // The planned hour plus two half hours: 60 + 2 × 30 = 120 minutes from the start.
    const Instant newEnd = start + std::chrono::hours(2);
    // The status message shows local time, while the stored end is compared as toIso8601 text, so
    // the two expectations are built separately.
    const std::string shownEnd =
        newEnd.toQDateTime().toLocalTime().toString(QStringLiteral("dd.MM HH:mm")).toStdString();
    ASSERT_TRUE(runUntil([&] {
        return view->state().statusMessage() == "Прокат продлён до " + shownEnd + " и ожидает синхронизации.";
    })) << view->state().statusMessage();
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));

    // The operation, its contract extension and its cash row in the file.
    EXPECT_EQ(operation("$.kind"), "rental_update");
    EXPECT_EQ(operation("$.contract_extension.reason"), "Клиент оплатил продление наличными");
    EXPECT_EQ(operation("$.audit_reason"), "Продление по условиям договора: Клиент оплатил продление наличными");
    EXPECT_EQ(operation("$.planned_end_time"), newEnd.toIso8601());
    // 600 for the hour plus 2 × 150. Values are compared as text, and SQLite prints a real number
    // with its fraction, hence "900.0" and not "900".
    EXPECT_EQ(operation("$.items[0].price"), "900.0");
    EXPECT_EQ(operation("$.paid_hours"), "2.0");
    // In SQLite joining with NULL gives NULL, so one missing field spoils the whole string instead
    // of passing unnoticed.
    EXPECT_EQ(one(std::string("SELECT json_extract(payload_json,'$.planned_end_time') || '|' || "
                              "json_extract(payload_json,'$.total_amount') || '|' || "
                              "json_extract(payload_json,'$.paid_amount') FROM next_entity_cache WHERE "
                              "entity_type='rentals' AND entity_id='") +
                  kExtendedRental + "'"),
              newEnd.toIso8601() + "|900.0|300.0");
    EXPECT_EQ(one("SELECT json_extract(payload_json,'$.type') || '|' || json_extract(payload_json,'$.payment_method') "
                  "|| '|' || json_extract(payload_json,'$.amount') FROM next_entity_cache WHERE "
                  "entity_type='cash_operations'"),
              "income|cash|300.0");
    EXPECT_TRUE(allQueued(rows("SELECT status FROM next_outbox_events")))
        << ::testing::PrintToString(rows("SELECT status FROM next_outbox_events"));

    // A manual sync pushes the staged operation; the server's log holds it.
    server.route("POST", "/api/sync/push", [](const RecordedRequest& request) {
        // The reply names every received event as applied; the check for "Applied" at the end of
        // the test depends on it.
        Json applied = Json::array();
        const Json body = request.json();
        for (const Json& event : body["events"]) applied.push_back(event["id"]);
        return FakeResponse::json(200, Json{{"applied", applied}});
    });
    // Requests already logged by signing in and earlier steps are skipped by starting from this
    // count.
    const std::size_t before = server.requests().size();
    settleOnClock(clock, view->runtime().triggers.runManualSync());
    std::vector<Json> pushed;
    const std::vector<RecordedRequest> requests = server.requests();
    for (std::size_t i = before; i < requests.size(); ++i) {
        if (requests[i].path != "/api/sync/push") continue;
        // Held in a named variable because the loop below iterates over a part of it; a temporary
        // could be destroyed before the first pass.
        const Json body = requests[i].json();
        for (const Json& event : body["events"]) pushed.push_back(event["payload"]);
    }
    // Fatal, because front() on an empty vector is undefined.
    ASSERT_FALSE(pushed.empty());
    EXPECT_EQ(jsonTextForm(pushed.front().value("kind", Json())), "rental_update");
    EXPECT_EQ(pushed.front()["contract_extension"], (Json{{"reason", "Клиент оплатил продление наличными"}}));
    EXPECT_DOUBLE_EQ(toDoubleLenient(pushed.front()["cash_entries"][0]["amount"]), 300);
    // DISTINCT folds equal statuses into one row, so a single event left in another state would
    // add a second element and fail the comparison.
    EXPECT_EQ(rows("SELECT DISTINCT status FROM next_outbox_events"), std::vector<std::string>{"Applied"});
}

}  // namespace
}  // namespace nurv::testing
