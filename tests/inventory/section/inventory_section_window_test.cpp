// The inventory section on the shell screen against the fake server: the
// signed-in administrator opens «Инвентарь», finds unit 42 by its padded
// number, writes it off from the row menu and sends the change with a
// manual sync.

#include "core/database/ui_preference_store.h"
#include "inventory/screens/list/inventory_list_screen.h"
#include "inventory/screens/section/inventory_section_screen.h"
#include "inventory/screens/section/inventory_workspace_selection.h"
#include "session/records/auth_session.h"
#include "session/screens/login_window.h"
#include "session/workspace/sign_in_sequence.h"
#include "shell/state/section_opening.h"
#include "ui/kit/data_list_view.h"

#include "app_shell_view_fixture.h"
#include "core/sqlite/sqlite_database.h"
#include "support/sqlite3_cli.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWidgetAction>

namespace nurv::testing {
namespace {

constexpr const char* kInventoryPoint = "7a110000-0000-4000-8000-000000000001";
constexpr const char* kInventoryEmployee = "7a110000-0000-4000-8000-000000000002";
constexpr const char* kBike42 = "7a110000-0000-4000-8000-000000000042";
constexpr const char* kBike420 = "7a110000-0000-4000-8000-000000000420";
constexpr const char* kBike142 = "7a110000-0000-4000-8000-000000000142";
constexpr const char* kBikeNew = "7a110000-0000-4000-8000-000000000999";

class InventorySyncSteps final : public SignInSyncSteps {
public:
    bool learned = false;
    QCoro::Task<int> importReferenceBootstrap() override { co_return 0; }
    QCoro::Task<void> pushOutboxEvents() override { co_return; }
    QCoro::Task<void> runPointScopeSnapshotIfRequired() override { co_return; }
    bool isAuthoritativeSnapshotDue() override { return false; }
    QCoro::Task<void> runAuthoritativeSnapshotSync() override { co_return; }
    QCoro::Task<void> syncThenRefreshCashDrawer() override { co_return; }
    QCoro::Task<void> syncCatalogSearchLearning() override {
        learned = true;
        co_return;
    }
};

class InventorySectionWindowTest : public AppShellViewTest {
protected:
    void SetUp() override {
        AppShellViewTest::SetUp();
        view.reset();
        host.reset();
        AppShellViewInputs in;
        in.initialSection = AppSection::rental;
        in.runtime.services = inputs();
        in.runtime.services.runServices = nullptr;
        in.runtime.services.actorUserId = nullptr;
        in.clock = &clock;
        in.tours = &tours;
        registerRentalSectionScreens(in.sectionScreens);
        InventorySectionHooks hooks;
        hooks.openBikeEditDialog = [this](AppShellRuntime&, QPointer<QWidget>, InventoryItemRecord unit) {
            opened.push_back(unit.name);
        };
        registerInventorySectionScreens(in.sectionScreens, std::move(hooks));
        view = std::make_unique<AppShell>(std::move(in));
        view->state().session.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
        host.reset(wrapApplicationContent(view.get()));
        host->resize(1400, 900);
        preferences = std::make_unique<UiPreferenceStore>(*database);
        view->runtime().session.syncOverride = &sync;
        view->runtime().session.preferences = preferences.get();
        view->runtime().session.themeChoice = &themeChoice;
    }
    void TearDown() override {
        for (int round = 0; round < 3; ++round) {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible())
                    dialog->done(QDialog::Rejected);
                if (auto* menu = qobject_cast<QMenu*>(top); menu != nullptr && menu->isVisible()) menu->close();
            }
            spinPending();
        }
        view->runtime().session.preferences = nullptr;
        view->runtime().session.themeChoice = nullptr;
        AppShellViewTest::TearDown();
    }

    void routeSignIn() {
        SessionUser olga;
        olga.id = "31";
        olga.login = "olga";
        olga.role = "admin";
        olga.fullName = "Ольга Смирнова";
        olga.employeeText = kInventoryEmployee;
        olga.employeeNumber = employeeNumberOfText(kInventoryEmployee);
        olga.permissions = R"({"__complete":true,"rental":{"access":true,"create":true,"edit":true},)"
                           R"("inventory":{"access":true,"create":true,"edit":true,"delete":true}})";
        olga.active = true;
        server.route("POST", "/api/auth/login",
                     FakeResponse::json(200, authTokenSetToJson({"access-1", "refresh-1", "bearer"})));
        server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(olga)));
        server.route("POST", "/api/sync/register-device",
                     FakeResponse::json(200, Json{{"device_id", "windows-desk-7"},
                                                  {"api_key", "device-key-7"},
                                                  {"point_id", kInventoryPoint},
                                                  {"scope_all", false}}));
        server.route("GET", "/api/cash/expense-categories",
                     FakeResponse::json(200, Json{{"categories", Json::array()}}));
        server.route("POST", "/api/auth/refresh",
                     FakeResponse::json(200, authTokenSetToJson({"access-2", "refresh-2", "bearer"})));
        server.route("POST", "/api/sync/push", [](const RecordedRequest& request) {
            Json applied = Json::array();
            const Json body = request.json();
            for (const Json& event : body["events"]) applied.push_back(event["id"]);
            return FakeResponse::json(200, Json{{"applied", applied}});
        });
    }
    void seed() {
        EntityCacheStore& cache = view->runtime().services.entityCache.get();
        cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
            const auto put = [&](const char* type, const std::string& id, Json payload, std::int64_t revision = 1) {
                payload["id"] = id;
                cache.upsertEntityCacheRow(db, std::nullopt, id, type, payload, revision, "upsert");
            };
            put("rental_points", kInventoryPoint, {{"name", "Центр"}});
            put("employees", kInventoryEmployee, {{"name", "Смирнова Ольга"}, {"point_id", kInventoryPoint}});
            put("users", "31", {{"username", "olga"}, {"employee_id", kInventoryEmployee}});
            // Listed out of number order: the search puts them in order.
            put("bikes", kBike142,
                {{"name", "Stels Navigator 142"},
                 {"status", "available"},
                 {"point_id", kInventoryPoint},
                 {"inventory_number", 142},
                 {"size", "M"}},
                2);
            put("bikes", kBike420,
                {{"name", "Forward Sporting 420"},
                 {"status", "rented"},
                 {"point_id", kInventoryPoint},
                 {"inventory_number", 420},
                 {"size", "L"}},
                2);
            put("bikes", kBike42,
                {{"name", "Merida Big Nine"},
                 {"status", "available"},
                 {"point_id", kInventoryPoint},
                 {"inventory_number", 42},
                 {"size", "XL"}},
                3);
            put("bikes", kBikeNew,
                {{"name", "Детский Stark 20"}, {"status", "maintenance"}, {"point_id", kInventoryPoint}}, 1);
        });
    }
    void signIn() {
        routeSignIn();
        showAndStart();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
        seed();
        auto* login = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-login"));
        auto* password = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-password"));
        ASSERT_NE(login, nullptr);
        QTest::keyClicks(login, QStringLiteral("olga"));
        QTest::keyClicks(password, QStringLiteral("secret"));
        QTest::keyClick(password, Qt::Key_Return);
        ASSERT_TRUE(runUntil([this] { return sync.learned && view->workspaceFrame() != nullptr; }))
            << view->state().statusMessage();
        ASSERT_TRUE(runUntil([this] { return !view->state().busy && !view->state().syncRunning; }));
        static_cast<void>(openSection(&view->state(), AppSection::inventory));
        ASSERT_TRUE(runUntil([this] { return screen() != nullptr && screen()->rows().size() == 4; }))
            << view->state().statusMessage();
        // The greeting's tour list would cover the table in the pictures.
        if (tours.pickerOpen()) tours.closePicker();
        spinPending();
    }

    // The shown screen (a rebuilt frame leaves the old one for deletion).
    InventoryListScreen* screen() const {
        if (view->workspaceFrame() == nullptr) return nullptr;
        const QList<InventoryListScreen*> screens =
            view->workspaceFrame()->findChildren<InventoryListScreen*>(QStringLiteral("inventory_list_screen"));
        for (InventoryListScreen* screen : screens)
            if (screen->isVisible()) return screen;
        return screens.isEmpty() ? nullptr : screens.last();
    }
    std::vector<std::int64_t> shownNumbers() const {
        std::vector<std::int64_t> numbers;
        for (const InventoryItemRecord& unit : screen()->rows()) numbers.push_back(unit.inventory_number.value_or(-1));
        return numbers;
    }
    static void keys(QWidget* widget, const QString& text) {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    void search(const QString& text) {
        auto* field = screen()->findChild<QLineEdit*>(QStringLiteral("inventory-search"));
        ASSERT_NE(field, nullptr);
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        keys(field, text);
        spinPending();
    }
    QMenu* rowMenu(int row) {
        for (int turn = 0; turn < 3; ++turn) spinPending();
        DataListView* table = screen()->table();
        const QPoint at(120, table->visualRect(table->listModel()->index(row)).center().y());
        QTest::mouseClick(table->viewport(), Qt::RightButton, {}, at);
        QMenu* menu = nullptr;
        runUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* shownMenu = qobject_cast<QMenu*>(top);
                if (shownMenu != nullptr && shownMenu->objectName() == QStringLiteral("row-context-menu") &&
                    shownMenu->isVisible())
                    menu = shownMenu;
            }
            return menu != nullptr;
        });
        return menu;
    }
    std::vector<std::string> rows(const std::string& sql) { return sqlite3Lines(*database->filePath(), sql); }

    InventorySyncSteps sync;
    std::unique_ptr<UiPreferenceStore> preferences;
    ValueNotifier<AppThemeChoice> themeChoice{AppThemeChoice::light};
    std::vector<std::string> opened;
};

TEST_F(InventorySectionWindowTest, TheAdministratorFindsUnit42WritesItOffAndSyncsIt) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    EXPECT_EQ(view->workspaceFrame()->findChild<QWidget*>(QStringLiteral("section_placeholder_inventory")), nullptr);
    // The counters are the workspace's own.
    const WorkspaceLists& lists = view->state().lists.workspace;
    const std::string free = std::to_string(lists.freeBikeCount);
    EXPECT_EQ(lists.bikeCount, 4u);
    EXPECT_EQ(screen()->findChild<QLabel*>(QStringLiteral("inventory-counter"))->text().toStdString(),
              "всего 4 · свободно " + free + " · занято " + std::to_string(lists.busyBikeCount));
    // The section's cards offer both the add dialog and the unit's card.
    EXPECT_NE(screen()->findChild<QPushButton*>(QStringLiteral("inventory-add")), nullptr);
    EXPECT_NE(screen()->findChild<QPushButton*>(QStringLiteral("inventory-open")), nullptr);
    saveShots(QStringLiteral("inventory_section"));

    ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("042")));
    ASSERT_TRUE(runUntil([this] { return !screen()->rows().empty(); }));
    EXPECT_EQ(shownNumbers().front(), 42);
    ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("42")));
    EXPECT_EQ(shownNumbers(), (std::vector<std::int64_t>{42, 420, 142}));
    EXPECT_EQ(screen()->findChild<QLabel*>(QStringLiteral("inventory-counter"))->text().toStdString(),
              "строк 3 из 4 · свободно " + free);
    // The filters are the user's view preferences.
    EXPECT_EQ(preferences->readUserViewPreference(kInventorySearchPreference), std::optional<std::string>("42"));
    saveShots(QStringLiteral("inventory_section_search"));

    // The row menu of unit 42: the right click selects it first.
    QMenu* menu = rowMenu(0);
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(menu->findChild<QAction*>(QStringLiteral("context-action-new")), nullptr);
    auto* writeOff = menu->findChild<QAction*>(QStringLiteral("context-action-status:written_off"));
    ASSERT_NE(writeOff, nullptr);
    ASSERT_TRUE(writeOff->isEnabled());
    EXPECT_FALSE(menu->findChild<QAction*>(QStringLiteral("context-action-status:free"))->isEnabled());
    writeOff->trigger();
    menu->close();
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() == "Статус велосипеда поставлен в очередь нового API: Списан";
    })) << view->state().statusMessage();
    ASSERT_TRUE(view->state().selectedInventoryItem.has_value());
    EXPECT_EQ(view->state().selectedInventoryItem->name, "Merida Big Nine");
    EXPECT_EQ(rows("SELECT entity_type || '|' || entity_id || '|' || operation || '|' || "
                   "json_extract(payload_json,'$.status') || '|' || status FROM next_outbox_events"),
              std::vector<std::string>{std::string("bikes|") + kBike42 + "|upsert|written_off|Pending"});
    EXPECT_EQ(
        rows(std::string("SELECT json_extract(payload_json,'$.status') FROM next_entity_cache WHERE entity_id='") +
             kBike42 + "'"),
        std::vector<std::string>{"written_off"});
    // The list shows the change in place, keeping the search.
    ASSERT_TRUE(
        runUntil([this] { return !screen()->rows().empty() && screen()->rows().front().status == "written_off"; }));
    EXPECT_EQ(screen()->findChild<QLineEdit*>(QStringLiteral("inventory-search"))->text(), QStringLiteral("42"));

    // The card opens through the section's hook.
    auto* open = screen()->findChild<QPushButton*>(QStringLiteral("inventory-open"));
    ASSERT_TRUE(open->isEnabled());
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(opened, std::vector<std::string>{"Merida Big Nine"});

    // A manual sync pushes the status change.
    ASSERT_TRUE(runUntil([this] { return !view->state().busy && !view->state().syncRunning; }));
    settleOnClock(clock, view->runtime().triggers.runManualSync());
    bool pushed = false;
    for (const RecordedRequest& request : server.requests()) {
        if (request.path != "/api/sync/push") continue;
        const Json body = request.json();
        for (const Json& event : body["events"])
            if (event.value("entity_type", "") == "bikes" && event.value("entity_id", "") == kBike42 &&
                event.dump().find("written_off") != std::string::npos)
                pushed = true;
    }
    EXPECT_TRUE(pushed);
    ASSERT_TRUE(runUntil([this] { return !view->state().syncRunning && !view->state().busy; }));
    EXPECT_EQ(rows("SELECT status FROM next_outbox_events"), std::vector<std::string>{"Applied"});

    // A free unit is deleted from its row menu after the question.
    ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("142")));
    ASSERT_TRUE(runUntil([this] { return !screen()->rows().empty(); }));
    ASSERT_EQ(shownNumbers().front(), 142);
    QMenu* deleteMenu = rowMenu(0);
    ASSERT_NE(deleteMenu, nullptr);
    auto* remove = deleteMenu->findChild<QAction*>(QStringLiteral("context-action-delete"));
    ASSERT_NE(remove, nullptr);
    ASSERT_TRUE(remove->isEnabled());
    auto* removeEntry = qobject_cast<QWidgetAction*>(remove);
    if (removeEntry != nullptr && removeEntry->defaultWidget() != nullptr) {
        QTest::mouseClick(removeEntry->defaultWidget(), Qt::LeftButton, {},
                          removeEntry->defaultWidget()->rect().center());
    } else {
        remove->trigger();
        deleteMenu->close();
    }
    QWidget* question = nullptr;
    ASSERT_TRUE(runUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QStringLiteral("deletionConfirmationDialog") && top->isVisible()) question = top;
        return question != nullptr;
    }));
    auto* confirm = question->findChild<QPushButton*>(QStringLiteral("deletionConfirm"));
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() ==
               "Велосипед удален локально для нового API, синхронизация поставлена в очередь";
    })) << view->state().statusMessage();
    EXPECT_EQ(rows(std::string("SELECT operation || '|' || status FROM next_outbox_events WHERE entity_id='") +
                   kBike142 + "'"),
              std::vector<std::string>{"delete|Pending"});
    ASSERT_TRUE(runUntil([this] { return screen()->rows().empty(); }));

    // A rental chosen in the bike card's history becomes the workspace's
    // selected rental in the rentals section.
    RentalRecord rental;
    rental.id = 77;
    rental.inventory_name = "Merida Big Nine";
    openRentalFromInventory(view->runtime(), rental);
    ASSERT_TRUE(runUntil([this] { return view->state().selectedSection == AppSection::rental; }));
    ASSERT_TRUE(view->state().selectedRental.has_value());
    EXPECT_EQ(view->state().selectedRental->id, 77);
    EXPECT_TRUE(inventoryUnitRentalLoader(view->runtime())(kBike42).empty());
}

}  // namespace
}  // namespace nurv::testing
