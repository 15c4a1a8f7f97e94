// The bike card editor on the shell screen against the fake server: the
// signed-in administrator opens a cached bike's card, sees its number, QR
// and last client, changes it and saves (the bike row and the staged bike
// details operation in the main database, the operation in the push of the
// next sync), then adds a bike through «Добавить инвентарь», which stays open
// for the next one, and the new bike's entity goes out with the sync.

#include "inventory/card/bike_card_rules.h"
#include "inventory/card/bike_card_save.h"
#include "inventory/screens/card/shell_bike_cards.h"
#include "session/records/auth_session.h"
#include "session/screens/login_window.h"
#include "shell/state/section_opening.h"

#include "app_shell_view_fixture.h"
#include "inventory_window_support.h"
#include "support/settle_task.h"
#include "support/sqlite3_cli.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include "support/async_test.h"

namespace nurv::testing {
namespace {

// These ids tie the seeded rows together: the employee belongs to the point, the rental names the
// client and the point, and the rental item names both the rental and the bike. Changing one in a
// single place breaks the card's last client and last rental.
constexpr const char* kBikeWindowPoint = "5a1e0000-0000-4000-8000-0000000000a1";
constexpr const char* kBikeWindowEmployee = "5a1e0000-0000-4000-8000-0000000000a2";
constexpr const char* kBikeWindowBike = "5a1e0000-0000-4000-8000-0000000000a3";
constexpr const char* kBikeWindowRental = "5a1e0000-0000-4000-8000-0000000000a4";
constexpr const char* kBikeWindowItem = "5a1e0000-0000-4000-8000-0000000000a5";
constexpr const char* kBikeWindowClient = "5a1e0000-0000-4000-8000-0000000000a6";
// Seeded in maintenance and without a rental item, so its card has to show repair, a blocked
// delete and no last client.
constexpr const char* kBikeWindowRentedBike = "5a1e0000-0000-4000-8000-0000000000a7";

// Stands in for the sync work of the sign-in. Each step finishes at once without touching the
// network or the cache, so the seeded rows stay as they are. The pushes that the tests look for on
// the fake server cannot come from here, since pushOutboxEvents sends nothing.
class BikeWindowSyncSteps final : public SignInSyncSteps {
public:
    // Set by syncCatalogSearchLearning and polled by signIn, as proof that the sign-in has got as
    // far as that step.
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

// Drives ShellBikeCards as a user would and checks the result from outside. signIn has to come
// first in a test: it routes the server, seeds the cache, logs in and only then creates cards.
// After that, dialogs and their widgets are found by object name, stored rows are read from the
// database file, and sent data is looked up in the requests the fake server recorded.
class BikeCardWindowTest : public AppShellViewTest {
protected:
    // The base set-up has to run first, because host and view are used right after it. The
    // override is a plain pointer to the fixture's own member and must be in place before the
    // sign-in starts.
    void SetUp() override {
        AppShellViewTest::SetUp();
        host->resize(1300, 940);
        view->runtime().session.syncOverride = &sync;
    }
    // Closes dialogs that a test, perhaps a failed one, left open, then lets the pending work
    // behind them run. Closing goes in three rounds, since a dialog may become visible only while
    // that work runs.
    void TearDown() override {
        for (int round = 0; round < 3; ++round) {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible())
                    dialog->done(QDialog::Rejected);
            spinPending();
        }
        // The cards were built on the view's runtime, so they are released before the base class
        // tears down. The pointer is still null if signIn stopped early, and reset accepts that.
        cards.reset();
        AppShellViewTest::TearDown();
    }
    // Prepares the answers for the whole sign-in. The user's id, login and employee match the rows
    // written by seed, and the registered device is bound to the seeded point with scope_all
    // false, which is the point the add dialog is expected to preselect.
    void routeSignIn() {
        SessionUser olga;
        olga.id = "41";
        olga.login = "olga";
        olga.role = "admin";
        olga.fullName = "Ольга Смирнова";
        olga.employeeText = kBikeWindowEmployee;
        olga.employeeNumber = employeeNumberOfText(kBikeWindowEmployee);
        // The two raw literals join into one JSON object, so the comma closing the first piece is
        // needed.
        olga.permissions = R"({"__complete":true,"rental":{"access":true,"create":true,"edit":true},)"
                           R"("inventory":{"access":true,"create":true,"edit":true,"delete":true}})";
        olga.active = true;
        server.route("POST", "/api/auth/login",
                     FakeResponse::json(200, authTokenSetToJson({"access-1", "refresh-1", "bearer"})));
        server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(olga)));
        server.route("POST", "/api/sync/register-device",
                     FakeResponse::json(200, Json{{"device_id", "windows-desk-4"},
                                                  {"api_key", "device-key-4"},
                                                  {"point_id", kBikeWindowPoint},
                                                  {"scope_all", false}}));
        server.route("GET", "/api/cash/expense-categories",
                     FakeResponse::json(200, Json{{"categories", Json::array()}}));
        server.route("POST", "/api/auth/refresh",
                     FakeResponse::json(200, authTokenSetToJson({"access-2", "refresh-2", "bearer"})));
        // Accepts whatever is pushed by returning the id of each received event as applied: a push
        // with events A and B is answered with both ids, and an empty list with an empty one. This
        // is what lets an outbox row reach the status Applied.
        server.route("POST", "/api/sync/push", [](const RecordedRequest& request) {
            Json applied = Json::array();
            const Json body = request.json();
            for (const Json& event : body["events"]) applied.push_back(event["id"]);
            return FakeResponse::json(200, Json{{"applied", applied}});
        });
    }
    // Writes the rows straight into the entity cache in one transaction. Nothing is queued for
    // sending, which is why tests can later expect an outbox count of zero or exactly one row of
    // their own.
    void seed() {
        EntityCacheStore& cache = view->runtime().services.entityCache.get();
        cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
            // Takes the payload by value so that it can add the id, keeping the payload's id equal
            // to the row's key. The revision goes in separately, so a payload that carries its own
            // revision has to be given the same number here.
            const auto put = [&](const char* type, const std::string& id, Json payload, std::int64_t revision) {
                payload["id"] = id;
                cache.upsertEntityCacheRow(db, std::nullopt, id, type, payload, revision, "upsert");
            };
            put("rental_points", kBikeWindowPoint, {{"name", "Набережная"}}, 1);
            put("employees", kBikeWindowEmployee, {{"name", "Смирнова Ольга"}, {"point_id", kBikeWindowPoint}}, 1);
            put("users", "41", {{"username", "olga"}, {"employee_id", kBikeWindowEmployee}}, 1);
            // Starts at revision 2, which the edit test follows to 3. The partner share is not
            // touched by any test and has to survive a save, and the QR text is kept verbatim
            // instead of being built from the number.
            put("bikes", kBikeWindowBike,
                {{"name", "Stels Navigator"},
                 {"category", "adult"},
                 {"point_id", kBikeWindowPoint},
                 {"status", "available"},
                 {"size", "M"},
                 {"inventory_number", 42},
                 {"qr_code", "KR-BIKE:042-STELS"},
                 {"partner_share_bps", 3500},
                 {"created_at", "2026-03-02T09:15:00Z"},
                 {"revision", 2}},
                2);
            put("bikes", kBikeWindowRentedBike,
                {{"name", "Forward Tracer"},
                 {"category", "adult"},
                 {"point_id", kBikeWindowPoint},
                 {"status", "maintenance"},
                 {"inventory_number", 7},
                 {"revision", 1}},
                1);
            put("clients", kBikeWindowClient,
                {{"last_name", "Кузнецов"}, {"first_name", "Алексей"}, {"phone", "+79991234567"}}, 1);
            // Closed and running from 09:00 to 12:30, which the card has to show as 3,5 hours.
            // Being closed, it also leaves the bike free to delete.
            put("rentals", kBikeWindowRental,
                {{"client_id", kBikeWindowClient},
                 {"point_id", kBikeWindowPoint},
                 {"status", "closed"},
                 {"tariff_type", "hourly"},
                 {"start_time", "2025-12-30T09:00:00Z"},
                 {"planned_end_time", "2025-12-30T12:30:00Z"},
                 {"closed_at", "2025-12-30T12:30:00Z"}},
                1);
            // The link from bike to rental: through this row the card gets from the bike to the
            // rental, and through the rental's client_id to the last client.
            put("rental_items", kBikeWindowItem,
                {{"rental_id", kBikeWindowRental}, {"bike_id", kBikeWindowBike}, {"bike_name", "Stels Navigator"}}, 1);
        });
    }
    // Uses fatal assertions, which only leave this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well. Routes are set before the view starts, and
    // rows are seeded before the credentials are typed, so that the workspace finds the bikes when
    // it loads.
    void signIn() {
        routeSignIn();
        showAndStart();
        view->activateWindow();
        ASSERT_TRUE(nurv::testing::waitForWindowActive(view.get()));
        ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
        seed();
        auto* login = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-login"));
        auto* password = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-password"));
        ASSERT_NE(login, nullptr);
        QTest::keyClicks(login, QStringLiteral("olga"));
        QTest::keyClicks(password, QStringLiteral("secret"));
        QTest::keyClick(password, Qt::Key_Return);
        // Both conditions are needed: the stubbed sync step has run and the workspace frame
        // exists.
        ASSERT_TRUE(runUntil([this] { return sync.learned && view->workspaceFrame() != nullptr; }))
            << view->state().statusMessage();
        // Waits for the background refresh to end, whether it succeeded or will be retried.
        // Otherwise its late notice could replace a status message that a test is about to
        // compare.
        ASSERT_TRUE(runUntil([this] {
            const std::string status = view->state().statusMessage();
            return status == backgroundRefreshDoneNotice(0) || status == kBackgroundRetryNotice;
        })) << view->state().statusMessage();
        // workspaceBike reads this list, so no test may go on before it is filled.
        ASSERT_TRUE(runUntil([this] { return !view->state().lists.workspace.bikes.empty(); }));
        cards = std::make_unique<ShellBikeCards>(view->runtime());
        cards->setDialogContext(view.get());
    }
    // Looks up by exact name and returns a copy that does not follow later reloads; ask again,
    // with the new name, after a save. A miss records a failure but does not stop the test, which
    // goes on with an empty record.
    InventoryItemRecord workspaceBike(const std::string& name) const {
        for (const InventoryItemRecord& bike : view->state().lists.workspace.bikes)
            if (bike.name == name) return bike;
        ADD_FAILURE() << "no bike " << name;
        return {};
    }
    // Refuses a missing or disabled widget, because a simulated click on a disabled button would
    // simply do nothing and the test would fail later in an unrelated wait. The assertions leave
    // only this helper, not the calling test.
    static void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isEnabled()) << widget->objectName().toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }
    // Replaces the text through key events instead of setText, so the field reports it as an edit
    // by the user. Selecting all and pressing Backspace clears the old value first.
    static void type(QLineEdit* field, const QString& text) {
        ASSERT_NE(field, nullptr);
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        // Each character is sent as event text with an unknown key, which lets Cyrillic letters
        // through without a matching key code.
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    // Reads the database file by its path and not through the cache store, so the checks see what
    // was really stored. Columns come back joined by a vertical bar, one string per row.
    std::vector<std::string> rows(const std::string& sql) { return sqlite3Lines(*database->filePath(), sql); }
    // Searches the raw body bytes of each recorded push for the UTF-8 needle. It tells that the
    // text was sent at some time, not in which event or field.
    bool pushed(const std::string& needle) const {
        for (const RecordedRequest& request : server.requests())
            if (request.method == "POST" && request.path == "/api/sync/push" &&
                request.body.contains(QByteArray::fromStdString(needle)))
                return true;
        return false;
    }
    // Waits until the view is idle before starting the sync, then settles it on the test clock.
    // The last wait covers the work that may still follow, so the recorded requests can be checked
    // on return.
    void syncNow() {
        ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
        settleOnClock(clock, view->runtime().triggers.runManualSync());
        ASSERT_TRUE(runUntil([this] { return !view->state().syncRunning && !view->state().busy; }));
    }

    BikeWindowSyncSteps sync;
    std::unique_ptr<ShellBikeCards> cards;
};

// Follows one edit through the card, the cached row, the reloaded workspace and the outbox. The
// cached row moves from revision 2 to 3, while the queued operation has to keep naming 2, the
// revision the edit was based on.
TEST_F(BikeCardWindowTest, TheAdministratorEditsACachedBikeAndTheDetailsOperationGoesOutWithTheSync) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    const InventoryItemRecord bike = workspaceBike("Stels Navigator");
    // The result is dropped on purpose: the test has to go on and operate the dialog, so it polls
    // for the window instead of waiting for the call to finish.
    static_cast<void>(cards->openBikeEditDialog(bike));
    const QString edit = QStringLiteral("bike-edit-dialog");
    ASSERT_TRUE(runUntil([&] { return shownDialog(edit) != nullptr; })) << view->state().statusMessage();
    EXPECT_EQ(view->state().statusMessage(), "Выбран инвентарь: Stels Navigator");

    EXPECT_EQ(newestIn<QLabel>(edit, QStringLiteral("bike-card-title"))->text(), QStringLiteral("Stels Navigator"));
    // The number is padded to three digits: 42 is shown as 042.
    EXPECT_EQ(newestIn<QLabel>(edit, QStringLiteral("bike-card-value-number"))->text(), QStringLiteral("042"));
    EXPECT_EQ(newestIn<QLabel>(edit, QStringLiteral("bike-card-value-point"))->text(), QStringLiteral("Набережная"));
    EXPECT_EQ(newestIn<QLabel>(edit, QStringLiteral("bike-card-value-sync"))->text(),
              QStringLiteral("синхронизировано"));
    EXPECT_EQ(newestIn<QLabel>(edit, QStringLiteral("bike-card-last-client"))->text(),
              QStringLiteral("Кузнецов Алексей"));
    EXPECT_EQ(newestIn<QLabel>(edit, QStringLiteral("bike-card-last-rental"))->text(),
              QStringLiteral("3,5 ч. · Набережная"));
    EXPECT_EQ(newestIn<QLabel>(edit, QStringLiteral("bike-card-hint"))->text(),
              QStringLiteral("Не забудьте сохранить изменения"));
    EXPECT_TRUE(newestIn<QPushButton>(edit, QStringLiteral("bike-card-delete"))->isEnabled()) << "a free bike";
    // newestIn gives null for a widget that is not there, so this checks that a free bike's card
    // has no busy notice at all, not merely a hidden one.
    EXPECT_EQ(newestIn<QWidget>(edit, QStringLiteral("bike-card-busy-notice")), nullptr);
    EXPECT_EQ(newestIn<QPushButton>(edit, QStringLiteral("bike-card-photos")), nullptr) << "no gallery hooked in";
    // The label's code carries the bike's sticker.
    QWidget* qr = newestIn<QWidget>(edit, QStringLiteral("bike-card-qr"));
    ASSERT_NE(qr, nullptr);
    // Decodes the picture as drawn on the screen, so it covers the painting as well as the text
    // behind it.
    EXPECT_EQ(scanQrImage(qr->grab().toImage()), "KR-BIKE:042-STELS");
    auto* point = newestIn<QComboBox>(edit, QStringLiteral("bike-card-point"));
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->currentText(), QStringLiteral("Набережная"));
    saveLiveDialogShots(*shownDialog(edit), QStringLiteral("inventory_bike_card"));

    type(newestIn<QLineEdit>(edit, QStringLiteral("bike-card-name")), QStringLiteral("Stels Navigator 700"));
    type(newestIn<QLineEdit>(edit, QStringLiteral("bike-card-size")), QStringLiteral("L"));
    // The category's choice is written at once and the dialog redrawn.
    auto* category = newestIn<QComboBox>(edit, QStringLiteral("bike-card-category"));
    ASSERT_NE(category, nullptr);
    EXPECT_EQ(category->currentText(), QStringLiteral("Прокат взрослый"));
    // One step down moves from the adult category to the child one.
    category->setFocus();
    QTest::keyClick(category, Qt::Key_Down);
    // The redraw replaces the widgets, so a combo box with a different address and the new text
    // shows that it is done. From here on the old pointer may only be compared, and other widgets
    // have to be looked up again.
    ASSERT_TRUE(runUntil([&] {
        QComboBox* shown = newestIn<QComboBox>(edit, QStringLiteral("bike-card-category"));
        return shown != nullptr && shown != category && shown->currentText() == QStringLiteral("Прокат детский");
    }));
    QCheckBox* seat = newestIn<QCheckBox>(edit, QStringLiteral("bike-card-child-seat"));
    ASSERT_NE(seat, nullptr);
    // Clicks near the left edge, where the box itself is drawn; the middle of a wide check box may
    // lie beyond its clickable part.
    QTest::mouseClick(seat, Qt::LeftButton, Qt::NoModifier, QPoint(8, seat->height() / 2));
    // Looks the check box up on each try, since the one that was clicked may have been replaced by
    // a redraw.
    ASSERT_TRUE(runUntil([&] {
        QCheckBox* seat = newestIn<QCheckBox>(edit, QStringLiteral("bike-card-child-seat"));
        return seat != nullptr && seat->isChecked();
    }));
    EXPECT_EQ(newestIn<QLineEdit>(edit, QStringLiteral("bike-card-name"))->text(),
              QStringLiteral("Stels Navigator 700"))
        << "the rebuild keeps what was typed";
    click(newestIn<QPushButton>(edit, QStringLiteral("bike-card-save")));
    ASSERT_TRUE(runUntil([&] { return shownDialog(edit) == nullptr; })) << view->state().statusMessage();
    ASSERT_TRUE(runUntil([this] { return view->state().statusMessage() == kNextInventorySavedText; }))
        << view->state().statusMessage();
    EXPECT_EQ(view->state().selectedSection, AppSection::inventory);

    // Expects revision 2 raised to 3, the typed name and size, and the seat flag, which SQLite
    // extracts from JSON true as 1. The share is still 3500, so saving did not drop a field the
    // test left alone, and the price group has followed the category.
    EXPECT_EQ(rows(std::string("SELECT revision, json_extract(payload_json, '$.name'), json_extract(payload_json, "
                               "'$.size'), json_extract(payload_json, '$.has_child_seat'), json_extract(payload_json, "
                               "'$.partner_share_bps'), json_extract(payload_json, '$.category'), "
                               "json_extract(payload_json, '$.price_group') FROM next_entity_cache WHERE entity_type = "
                               "'bikes' AND entity_id = '") +
                   kBikeWindowBike + "'"),
              std::vector<std::string>{"3|Stels Navigator 700|L|1|3500|child|Прокат детский"});
    EXPECT_EQ(workspaceBike("Stels Navigator 700").size, "L") << "the workspace was reloaded";

    // The stored operation goes out at once, with no sync asked for.
    ASSERT_TRUE(runUntil([this] {
        // Comparing with a one-element list also proves that the save queued a single business
        // operation. It becomes Applied once the server's answer has named its id.
        return rows("SELECT status FROM next_outbox_events WHERE entity_type = 'business_operations'") ==
               std::vector<std::string>{"Applied"};
    }));
    EXPECT_TRUE(pushed("bike_details_update"));
    EXPECT_TRUE(pushed("Stels Navigator 700"));
    // The expected revision is 2 although the cached row already stands at 3: the operation
    // carries the state the edit started from.
    EXPECT_EQ(rows("SELECT json_extract(payload_json, '$.kind') || '|' || json_extract(payload_json, "
                   "'$.expected_revision') || '|' || json_extract(payload_json, '$.bike_id') || '|' || status FROM "
                   "next_outbox_events WHERE entity_type = 'business_operations'"),
              std::vector<std::string>{std::string("bike_details_update|2|") + kBikeWindowBike + "|Applied"});
}

// Covers adding a bike: the point that saving depends on, the refused blank name, the emptied form
// after a save and the outbox row before and after a sync. Changing the point rebuilds the form,
// so widgets are looked up again after each change.
TEST_F(BikeCardWindowTest, AddInventoryStaysOpenForTheNextBikeAndTheNewBikeIsPushed) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    static_cast<void>(cards->openAddInventoryDialog());
    const QString add = QStringLiteral("add-inventory-dialog");
    ASSERT_TRUE(runUntil([&] { return shownDialog(add) != nullptr; }));
    EXPECT_EQ(newestIn<QWidget>(add, QStringLiteral("bike-card")), nullptr) << "no card while adding";
    EXPECT_EQ(newestIn<QWidget>(add, QStringLiteral("bike-card-action-row")), nullptr);
    QPushButton* save = newestIn<QPushButton>(add, QStringLiteral("bike-card-save"));
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->text().endsWith(QStringLiteral("Добавить инвентарь")));
    EXPECT_EQ(newestIn<QComboBox>(add, QStringLiteral("bike-card-point"))->currentText(), QStringLiteral("Набережная"))
        << "the scoped point is chosen";

    // Without a chosen point nothing can be saved.
    auto* point = newestIn<QComboBox>(add, QStringLiteral("bike-card-point"));
    // The prompt to choose a point stands above the only seeded point, so Up reaches it and Down
    // returns.
    point->setFocus();
    QTest::keyClick(point, Qt::Key_Up);
    ASSERT_TRUE(runUntil([&] {
        QComboBox* shown = newestIn<QComboBox>(add, QStringLiteral("bike-card-point"));
        return shown != nullptr && shown != point && shown->currentText() == QStringLiteral("Выберите точку");
    }));
    EXPECT_FALSE(newestIn<QPushButton>(add, QStringLiteral("bike-card-save"))->isEnabled());
    // Takes the rebuilt combo box, so that the next wait compares with the current one. Kept at
    // the old pointer, the address check would hold before the second rebuild had happened.
    point = newestIn<QComboBox>(add, QStringLiteral("bike-card-point"));
    point->setFocus();
    QTest::keyClick(point, Qt::Key_Down);
    ASSERT_TRUE(runUntil([&] {
        QComboBox* shown = newestIn<QComboBox>(add, QStringLiteral("bike-card-point"));
        return shown != nullptr && shown != point && shown->currentText() == QStringLiteral("Набережная");
    }));
    // The button found at the start belonged to a form that has since been rebuilt twice. The new
    // one is enabled although the name is still empty: the name is checked only on saving.
    save = newestIn<QPushButton>(add, QStringLiteral("bike-card-save"));
    EXPECT_TRUE(save->isEnabled());

    // A blank name is refused and the dialog keeps its texts.
    click(save);
    ASSERT_TRUE(runUntil([this] { return view->state().statusMessage() == kInventoryNameNeededText; }));
    // The refusal came before anything was queued.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM next_outbox_events"), std::vector<std::string>{"0"});

    type(newestIn<QLineEdit>(add, QStringLiteral("bike-card-name")), QStringLiteral("Горный 29"));
    type(newestIn<QLineEdit>(add, QStringLiteral("bike-card-size")), QStringLiteral("19"));
    // Only checks that the placeholder has gone; the height worked out for size 19 is not fixed
    // here.
    EXPECT_NE(newestIn<QLabel>(add, QStringLiteral("bike-card-height"))->text(), QStringLiteral("уточнить"))
        << "the height follows the typed size";
    auto* description = newestIn<QPlainTextEdit>(add, QStringLiteral("bike-card-description"));
    // The text has 23 characters, counting the comma and both spaces. The counter has to count
    // characters and not UTF-8 bytes, as the Cyrillic letters take two bytes each.
    description->setPlainText(QStringLiteral("Лёгкая рама, гидравлика"));
    EXPECT_EQ(newestIn<QLabel>(add, QStringLiteral("bike-card-description-counter"))->text(),
              QStringLiteral("23 / 1500"));
    saveLiveDialogShots(*shownDialog(add), QStringLiteral("inventory_add_dialog"));

    click(newestIn<QPushButton>(add, QStringLiteral("bike-card-save")));
    ASSERT_TRUE(runUntil([this] { return view->state().statusMessage() == kNextInventoryCreatedText; }))
        << view->state().statusMessage();
    // The status message alone does not show that the form was reset, so this waits for a name
    // field that is empty again.
    ASSERT_TRUE(runUntil([&] {
        QLineEdit* name = newestIn<QLineEdit>(add, QStringLiteral("bike-card-name"));
        return name != nullptr && name->text().isEmpty();
    })) << "the dialog stays open with an empty form";
    ASSERT_NE(shownDialog(add), nullptr);

    // Joins the fields in SQL, where a null part makes the whole result null, so a missing status,
    // point or description fails the comparison below.
    const std::vector<std::string> made = rows(
        "SELECT entity_id || '|' || revision || '|' || json_extract(payload_json, '$.status') || '|' || "
        "json_extract(payload_json, '$.point_id') || '|' || json_extract(payload_json, '$.description') FROM "
        "next_entity_cache WHERE entity_type = 'bikes' AND json_extract(payload_json, '$.name') = 'Горный 29'");
    ASSERT_EQ(made.size(), 1u);
    // The id is generated on saving, so it is read back as the text before the first bar and then
    // used to find the outbox row.
    const std::string id = made[0].substr(0, made[0].find('|'));
    EXPECT_EQ(made[0], id + "|1|available|" + kBikeWindowPoint + "|Лёгкая рама, гидравлика");
    // A new bike is queued as an upsert of the entity itself, unlike an edit, which goes out as a
    // business operation. It still has to be Pending here, as no sync has been asked for.
    EXPECT_EQ(rows("SELECT operation || '|' || status FROM next_outbox_events WHERE entity_type = 'bikes' AND "
                   "entity_id = '" +
                   id + "'"),
              std::vector<std::string>{"upsert|Pending"});

    ASSERT_NO_FATAL_FAILURE(syncNow());
    EXPECT_TRUE(pushed(id));
    EXPECT_TRUE(pushed("Горный 29"));
}

// Opens a card from a search hit that carries only the bike's id and an empty payload, so the name
// and number shown have to come from the cache.
TEST_F(BikeCardWindowTest, AGlobalSearchHitOpensTheCachedBikesCardAndAGoneOneFails) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    static_cast<void>(cards->openFoundBike(FoundRecord{"inventory", "next", kBikeWindowBike, Json::object()}));
    ASSERT_TRUE(runUntil([] { return shownDialog(QStringLiteral("bike-edit-dialog")) != nullptr; }));
    EXPECT_EQ(newestIn<QLabel>(QStringLiteral("bike-edit-dialog"), QStringLiteral("bike-card-value-number"))->text(),
              QStringLiteral("042"));
    EXPECT_EQ(view->state().statusMessage(), "Выбран инвентарь: Stels Navigator");
    shownDialog(QStringLiteral("bike-edit-dialog"))->done(QDialog::Rejected);
    ASSERT_TRUE(runUntil([] { return shownDialog(QStringLiteral("bike-edit-dialog")) == nullptr; }));
    // This id is not among the seeded rows. The call is settled here, unlike the first one,
    // because the error reaches the test only when the result is waited for.
    EXPECT_THROW(
        settleOnClock(clock, cards->openFoundBike(FoundRecord{"inventory", "next",
                                                              "5a1e0000-0000-4000-8000-0000000000ff", Json::object()})),
        StateError);
}

// Takes the cards of both seeded bikes in turn. Each card must be gone before the next is opened,
// as they share one object name and a wait for the next would be met by the old one.
TEST_F(BikeCardWindowTest, TheCardsQuickActionsKeepABikeInRepairDeleteAFreeOneAndOpenItsLastRental) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    const QString edit = QStringLiteral("bike-edit-dialog");
    // A bike in repair is not deleted from its card.
    static_cast<void>(cards->openBikeEditDialog(workspaceBike("Forward Tracer")));
    ASSERT_TRUE(runUntil([&] { return shownDialog(edit) != nullptr; }));
    // The status maintenance is enough to block deletion; no rental is involved.
    EXPECT_FALSE(newestIn<QPushButton>(edit, QStringLiteral("bike-card-delete"))->isEnabled());
    ASSERT_NE(newestIn<QLabel>(edit, QStringLiteral("bike-card-busy-text")), nullptr);
    EXPECT_EQ(newestIn<QLabel>(edit, QStringLiteral("bike-card-busy-text"))->text().toStdString(), kBusyBikeNoticeText);
    EXPECT_EQ(newestIn<QLabel>(edit, QStringLiteral("bike-card-status"))->text(), QStringLiteral("В ремонте"));
    EXPECT_EQ(newestIn<QLabel>(edit, QStringLiteral("bike-card-last-client"))->text(),
              QStringLiteral("Ещё не катался"));
    EXPECT_EQ(newestIn<QPushButton>(edit, QStringLiteral("bike-card-open-rental")), nullptr);
    // Padding again: 7 becomes 007.
    EXPECT_EQ(newestIn<QLabel>(edit, QStringLiteral("bike-card-value-number"))->text(), QStringLiteral("007"));
    shownDialog(edit)->done(QDialog::Rejected);
    ASSERT_TRUE(runUntil([&] { return shownDialog(edit) == nullptr; }));

    // «Открыть прокат» closes the card and shows the rental in its section.
    static_cast<void>(cards->openBikeEditDialog(workspaceBike("Stels Navigator")));
    ASSERT_TRUE(runUntil([&] { return shownDialog(edit) != nullptr; }));
    click(newestIn<QPushButton>(edit, QStringLiteral("bike-card-open-rental")));
    ASSERT_TRUE(runUntil([&] { return shownDialog(edit) == nullptr; }));
    ASSERT_TRUE(runUntil([this] { return view->state().selectedSection == AppSection::rental; }));
    // Has to be fatal, since the next line reads through the optional.
    ASSERT_TRUE(view->state().selectedRental.has_value());
    EXPECT_EQ(view->state().selectedRental->client_name, "Кузнецов Алексей");

    // «Удалить» asks, then deletes the free bike and closes its card.
    static_cast<void>(cards->openBikeEditDialog(workspaceBike("Stels Navigator")));
    ASSERT_TRUE(runUntil([&] { return shownDialog(edit) != nullptr; }));
    click(newestIn<QPushButton>(edit, QStringLiteral("bike-card-delete")));
    QDialog* question = nullptr;
    // Keeps the dialog it finds, so the confirm button can be searched for inside this question
    // only.
    ASSERT_TRUE(runUntil([&] {
        question = shownDialog(QStringLiteral("deletionConfirmationDialog"));
        return question != nullptr;
    }));
    click(question->findChild<QPushButton*>(QStringLiteral("deletionConfirm")));
    ASSERT_TRUE(runUntil([&] { return shownDialog(edit) == nullptr; }));
    ASSERT_TRUE(runUntil([this] { return view->state().statusMessage() == kNextBikeDeletedText; }))
        << view->state().statusMessage();
    // The bike was seeded and not edited in this test, so the delete has to be its only outbox
    // row.
    EXPECT_EQ(
        rows(std::string("SELECT operation FROM next_outbox_events WHERE entity_type = 'bikes' AND entity_id = '") +
             kBikeWindowBike + "'"),
        std::vector<std::string>{"delete"});
}

// The name typed here is a single space, so a name of nothing but whitespace has to count as
// blank. The refusal must leave the card open, keep the other typed text and queue nothing.
TEST_F(BikeCardWindowTest, AnEditWithABlankNameIsRefusedAndTheCardStaysOpenWithItsTexts) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    const QString edit = QStringLiteral("bike-edit-dialog");
    static_cast<void>(cards->openBikeEditDialog(workspaceBike("Stels Navigator")));
    ASSERT_TRUE(runUntil([&] { return shownDialog(edit) != nullptr; }));
    type(newestIn<QLineEdit>(edit, QStringLiteral("bike-card-name")), QStringLiteral(" "));
    type(newestIn<QLineEdit>(edit, QStringLiteral("bike-card-size")), QStringLiteral("XL"));
    // The size's Enter saves too.
    QTest::keyClick(newestIn<QLineEdit>(edit, QStringLiteral("bike-card-size")), Qt::Key_Return);
    ASSERT_TRUE(runUntil([this] { return view->state().statusMessage() == kInventoryNameNeededText; }));
    // Lets pending work run first, so that a dialog about to close would have done so before the
    // check that it is still open.
    spinPending();
    ASSERT_NE(shownDialog(edit), nullptr);
    EXPECT_EQ(newestIn<QLineEdit>(edit, QStringLiteral("bike-card-size"))->text(), QStringLiteral("XL"));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM next_outbox_events"), std::vector<std::string>{"0"});
}

}  // namespace
}  // namespace nurv::testing
