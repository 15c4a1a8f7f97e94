// A repair taken in from the window on the shell screen against the fake
// server: the point's cashier with an open shift presses the work desk's
// «Новый ремонт», finds the client by phone, types the bike, picks two
// services and a part and presses «Создать ремонт»; the repair is stored
// with its lines, its business operation and outbox event, and a manual sync
// delivers the event. Opened again and saved with another labour amount, it
// moves to revision 2 with the same line ids.

#include "core/base/errors.h"
#include "core/database/ui_preference_store.h"
#include "core/errors/server_rejection.h"
#include "rentals/screens/submission/new_rental_dialogs.h"
#include "repairs/operations/editor/repair_editor_texts.h"
#include "repairs/screens/editor/repair_editor_view.h"
#include "repairs/screens/pickers/catalog_picker_dialog.h"
#include "repairs/screens/workspace/repair_editor_wiring.h"
#include "repairs/screens/workspace/shell_repair_editor.h"
#include "session/records/auth_session.h"
#include "session/screens/login_window.h"
#include "session/workspace/sign_in_sequence.h"
#include "shell/home/work_desk_panel.h"
#include "shell/screens/operation_error_dialog.h"
#include "shell/state/found_repair_opening.h"

#include "app_shell_view_fixture.h"
#include "support/legibility_check.h"
#include "support/sqlite3_cli.h"
#include "window_rebuild_sources.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include "support/async_test.h"

namespace nurv::testing {
namespace {

// These ids tie the seeded rows to the session: the employee is the one the signed-in user
// carries, and the employee, the shift, the part and the device registration all name the same
// point. Changing one in a single place would break those links.
constexpr const char* kDeskPoint = "5b1d0000-0000-4000-8000-000000000001";
constexpr const char* kDeskEmployee = "5b1d0000-0000-4000-8000-000000000002";
constexpr const char* kDeskShift = "5b1d0000-0000-4000-8000-000000000003";
constexpr const char* kDeskClient = "5b1d0000-0000-4000-8000-000000000004";
constexpr const char* kDeskServiceA = "5b1d0000-0000-4000-8000-000000000011";
constexpr const char* kDeskServiceB = "5b1d0000-0000-4000-8000-000000000012";
constexpr const char* kDeskPart = "5b1d0000-0000-4000-8000-000000000021";

// Stands in for the network steps that run after sign-in. The steps return at once and no
// authoritative snapshot is reported due, so the rows written by seedPoint() are not replaced by a
// download.
class RepairDeskSyncSteps final : public SignInSyncSteps {
public:
    bool learned = false;
    QCoro::Task<int> importReferenceBootstrap() override { co_return 0; }
    QCoro::Task<void> pushOutboxEvents() override { co_return; }
    QCoro::Task<void> runPointScopeSnapshotIfRequired() override { co_return; }
    bool isAuthoritativeSnapshotDue() override { return false; }
    QCoro::Task<void> runAuthoritativeSnapshotSync() override { co_return; }
    QCoro::Task<void> syncThenRefreshCashDrawer() override { co_return; }
    // The flag is the sign that the sequence got as far as this step; signIn() polls it before it
    // lets a test go on.
    QCoro::Task<void> syncCatalogSearchLearning() override {
        learned = true;
        co_return;
    }
};

// Builds the shell with the repair editor installed, a fake server that answers sign-in and a
// seeded local cache. A test calls signIn() first, then opens the editor through the work desk or
// through repairEditorRoad, and reaches the widgets by object name with shown() and in(). What was
// stored is read back with rows().
class RepairEditorWindowTest : public AppShellViewTest {
protected:
    // The base goes first because it provides the view, the database and the server used below.
    // The session gets plain pointers to sync, preferences and themeChoice, so these members have
    // to live as long as the shell may use them.
    void SetUp() override {
        AppShellViewTest::SetUp();
        installRepairEditor(view->runtime(), view.get());
        preferences = std::make_unique<UiPreferenceStore>(*database);
        view->runtime().session.syncOverride = &sync;
        view->runtime().session.preferences = preferences.get();
        view->runtime().session.themeChoice = &themeChoice;
        SessionUser olga;
        olga.id = "31";
        olga.login = "olga";
        // The role is read here, so a derived fixture has to set it in its constructor, which
        // GoogleTest runs before SetUp().
        olga.role = role;
        olga.fullName = "Ольга Смирнова";
        olga.employeeText = kDeskEmployee;
        // The number is computed from the same text as employeeText, so both forms point to one
        // employee, the one that seedPoint() stores and the open shift names.
        olga.employeeNumber = employeeNumberOfText(kDeskEmployee);
        olga.permissions = R"({"__complete":true,"rental":{"access":true,"create":true,"edit":true},)"
                           R"("repair":{"access":true,"create":true,"edit":true},)"
                           // A found repair opens the workshop section first.
                           R"("workshop":{"access":true}})";
        olga.active = true;
        // Sign-in takes its tokens from the first answer and the user from the second, so the role
        // and permissions set above reach the shell through the server's JSON, not by direct
        // assignment.
        server.route("POST", "/api/auth/login",
                     FakeResponse::json(200, authTokenSetToJson({"access-1", "refresh-1", "bearer"})));
        server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(olga)));
        // The answer binds the device to the seeded point and does not give it the scope of all
        // points.
        server.route("POST", "/api/sync/register-device",
                     FakeResponse::json(200, Json{{"device_id", "windows-desk-2"},
                                                  {"api_key", "device-key-2"},
                                                  {"point_id", kDeskPoint},
                                                  {"scope_all", false}}));
        server.route("GET", "/api/cash/expense-categories",
                     FakeResponse::json(200, Json{{"categories", Json::array()}}));
        server.route("POST", "/api/auth/refresh",
                     FakeResponse::json(200, authTokenSetToJson({"access-2", "refresh-2", "bearer"})));
    }
    // A test may end with a dialog still open, as the refused-save one does after «Вернуться».
    // Dialogs are ended while the shell still exists, and the loop is then spun so that code
    // waiting on them can finish before the base takes the shell down. The two session pointers
    // are cleared before the members they point to are destroyed.
    void TearDown() override {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible())
                dialog->done(QDialog::Rejected);
        spinPending();
        view->runtime().session.preferences = nullptr;
        view->runtime().session.themeChoice = nullptr;
        AppShellViewTest::TearDown();
    }

    // Fills the cache with what a repair needs: a point, its cashier with an open shift, a client,
    // two services and a part. The rows go in through one transaction.
    void seedPoint() {
        EntityCacheStore& cache = view->runtime().services.entityCache.get();
        cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
            // The payload comes by value, so the id can be added to it here. This keeps the id
            // inside the JSON equal to the key of the row, and the calls below need to give it
            // once.
            const auto put = [&](const char* type, const std::string& id, Json payload) {
                payload["id"] = id;
                cache.upsertEntityCacheRow(db, std::nullopt, id, type, payload, 1, "upsert");
            };
            put("rental_points", kDeskPoint, {{"name", "Центр"}});
            put("employees", kDeskEmployee, {{"name", "Смирнова Ольга"}, {"point_id", kDeskPoint}});
            put("users", "31", {{"username", "olga"}, {"employee_id", kDeskEmployee}});
            // The opening time is in UTC while the date is the local day: 21:05 on 31 December
            // falls on 1 January only where clocks are at least 2 h 55 min ahead, for example
            // 00:05 at UTC+3.
            put("cash_shifts", kDeskShift,
                {{"point_id", kDeskPoint},
                 {"employee_id", kDeskEmployee},
                 {"status", "open"},
                 {"date", "2026-01-01"},
                 {"opened_at", "2025-12-31T21:05:00Z"}});
            // The form shows the last name before the first, which gives the «Кузнецов Алексей»
            // the tests wait for. The tests type the start of this number without its plus sign.
            put("clients", kDeskClient,
                {{"last_name", "Кузнецов"}, {"first_name", "Алексей"}, {"phone", "+79991234567"}});
            // The expected amounts of the main test come from these rows: labour 1000 + 500 =
            // 1500, time 30 + 20 = 50 minutes, and with the part at 450 a total of 1950. A changed
            // price or duration has to be carried over to those checks.
            put("services", kDeskServiceA,
                {{"name", "Настройка переключателей"},
                 {"price", 1000},
                 {"category", "Трансмиссия"},
                 {"labor_minutes", 30}});
            put("services", kDeskServiceB,
                {{"name", "Замена камеры"}, {"price", 500}, {"category", "Колёса"}, {"labor_minutes", 20}});
            put("parts", kDeskPart,
                {{"name", "Камера 26"}, {"price", 450}, {"qty", 4}, {"point_id", kDeskPoint}, {"category", "Колёса"}});
        });
    }
    // Goes from the login window to a workspace at rest. The order matters: the shell has to
    // finish starting, the cache is seeded while nobody is signed in yet, and only then are the
    // login and password typed, so the workspace is built over rows that are already there.
    void signIn() {
        host->resize(1400, 940);
        showAndStart();
        view->activateWindow();
        ASSERT_TRUE(nurv::testing::waitForWindowActive(view.get()));
        ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
        seedPoint();
        auto* login = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-login"));
        auto* password = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-password"));
        ASSERT_NE(login, nullptr);
        QTest::keyClicks(login, QStringLiteral("olga"));
        QTest::keyClicks(password, QStringLiteral("secret"));
        QTest::keyClick(password, Qt::Key_Return);
        // Two conditions are needed: the sync steps have run as far as the catalog learning, and
        // the workspace frame exists. Either alone could hold while the other part of signing in
        // is still under way.
        ASSERT_TRUE(runUntil([this] { return sync.learned && view->workspaceFrame() != nullptr; }))
            << view->state().statusMessage();
        // The background refresh ends with one of these two notices, and either will do. Waiting
        // for it keeps a late notice from landing over a status message that a test is about to
        // compare.
        ASSERT_TRUE(runUntil([this] {
            const std::string status = view->state().statusMessage();
            return status == backgroundRefreshDoneNotice(0) || status == kBackgroundRetryNotice;
        })) << view->state().statusMessage();
    }
    // Finds a widget on screen by type and name, whichever visible window holds it; the window
    // itself may be the match. Null means it is not shown, and the tests rely on that to wait for
    // closing as well as for opening.
    template <typename T>
    static T* shown(const QString& name) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            if (auto* found = qobject_cast<T*>(top); found != nullptr && top->objectName() == name) return found;
            // findChild() gives the first match in the window, so a hidden first match counts as
            // not found there even if a later widget bears the same name.
            if (auto* found = top->findChild<T*>(name); found != nullptr && found->isVisible()) return found;
        }
        return nullptr;
    }
    // The dialog is looked up afresh on each call, so the result follows a closed and reopened
    // editor, while a pointer kept from an earlier call does not.
    static QDialog* editor() { return shown<QDialog>(QStringLiteral("repair-editor-dialog")); }
    // The cast gives access to the picker's state(). It passes a null on, so a closed picker comes
    // back as null too.
    static ServicePartPickerDialog* picker(const QString& name) {
        return dynamic_cast<ServicePartPickerDialog*>(shown<QDialog>(name));
    }
    // Unlike shown(), this also finds hidden and disabled widgets, which the read-only card needs
    // in order to check that its save button is not visible. A null root gives null, so it can be
    // chained onto editor() when that is closed.
    template <typename T>
    static T* in(QWidget* root, const QString& name) {
        return root == nullptr ? nullptr : root->findChild<T*>(name);
    }
    // A null widget is reported as a failure instead of crashing the run. The assertion leaves
    // just this helper, so the caller goes on to its next wait.
    static void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }
    // Reads the database by its file path, apart from the shell's own objects, so a check sees
    // what was stored and not what the view holds in memory. A row becomes one string with its
    // columns joined by a bar, as in 1|in_progress|Stels Navigator 500.
    std::vector<std::string> rows(const std::string& sql) { return sqlite3Lines(*database->filePath(), sql); }
    // Saves the window in both themes under the name with _light or _dark added, and for the item
    // pickers also reports each legibility finding as a failure.
    void shots(QWidget* window, const QString& name) {
        for (const bool dark : {false, true}) {
            // The switch restyles the open dialog in place.
            setAppDarkMode(dark);
            spinPending();
            spinPending();
            window->repaint();
            EXPECT_TRUE(saveScreenshot(*window, name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"))));
            // The picker's own controls (its drop-downs and buttons were the
            // platform's), its edge, nothing cut, in either theme.
            if (dynamic_cast<ServicePartPickerDialog*>(window) != nullptr)
                for (const LegibilityFinding& finding : legibilityFindings(*window, window->grab().toImage()))
                    ADD_FAILURE() << (dark ? "dark: " : "light: ") << finding;
        }
        // The theme belongs to the application, not to this window, so it goes back to light for
        // the steps and tests that follow.
        setAppDarkMode(false);
        spinPending();
    }
    // Ticks the tiles named so in the picker, then «Готово».
    void pick(const QString& button, const QString& name, const std::vector<QString>& titles, bool screenshots) {
        QPushButton* open = in<QPushButton>(editor(), button);
        ASSERT_NE(open, nullptr);
        // The button may not be enabled at once after the form opens or changes. A click on it
        // while disabled would do nothing and the wait for the picker would run out.
        ASSERT_TRUE(runUntil([&] { return open->isEnabled(); })) << button.toStdString();
        click(open);
        ASSERT_TRUE(runUntil([&] { return picker(name) != nullptr; }));
        ServicePartPickerDialog* dialog = picker(name);
        for (const QString& title : titles) {
            QCheckBox* box = nullptr;
            ASSERT_TRUE(runUntil([&] {
                // The pointer is cleared on each poll, so a tile that was rebuilt between two
                // polls cannot leave a stale checkbox behind.
                box = nullptr;
                for (QWidget* tile : dialog->findChildren<QWidget*>()) {
                    // The tiles are told apart by a name prefix, for example service-picker-tile-,
                    // and by the text of a label inside. The id in the rest of the name is not
                    // needed.
                    if (!tile->objectName().startsWith(name + QStringLiteral("-tile-"))) continue;
                    for (QLabel* label : tile->findChildren<QLabel*>())
                        if (label->text() == title) box = tile->findChild<QCheckBox*>();
                }
                // A box that is already ticked is not accepted, because the click would take the
                // item off again.
                return box != nullptr && box->isVisible() && !box->isChecked();
            })) << title.toStdString();
            // The state has to grow by one entry before the next title is looked for. This shows
            // that the click was counted as a new item and keeps two quick clicks from being mixed
            // up.
            const std::size_t before = dialog->state().counts.size();
            click(box);
            ASSERT_TRUE(runUntil([&] { return dialog->state().counts.size() == before + 1; }));
        }
        spinPending();
        if (screenshots)
            shots(dialog, name == QStringLiteral("service-picker") ? QStringLiteral("service_picker")
                                                                   : QStringLiteral("part_picker"));
        // «Готово» hands the choice to the editor. The wait for the picker to disappear matters
        // because the caller goes on to the editor's own controls.
        click(in<QPushButton>(dialog, name + QStringLiteral("-done")));
        ASSERT_TRUE(runUntil([&] { return picker(name) == nullptr; }));
    }

    // A closed, paid repair of the point, as the repairs list holds it.
    static RepairRecord closedRepair() {
        // This record is handed straight to the editor and is not written to the cache, so the
        // tests using it check how the form opens and not what is stored.
        RepairRecord repair;
        repair.id = 501;
        repair.local_repair_id = "5b1d0000-0000-4000-8000-000000000051";
        repair.client_name = "Кузнецов Алексей";
        repair.client_phone = "+79991234567";
        repair.point_name = "Центр";
        repair.bike_name = "Merida Big Nine";
        repair.description = "Скрипит каретка";
        // Both amounts are 100000 kopecks, that is 1000 roubles, so the record agrees with its
        // «paid» status and leaves no debt.
        repair.price = Money::fromKopecks(100000);
        repair.paid_amount = Money::fromKopecks(100000);
        repair.payment_type = "cash";
        repair.payment_status = "paid";
        // The status and the closing time together describe a closed repair; openRepairOf() has to
        // turn back both.
        repair.status = "issued";
        repair.created_at = "2026-01-01T10:00:00";
        repair.closed_at = "2026-01-01T18:00:00";
        return repair;
    }

    // A stored repair keeps its master for anyone but an administrator: the
    // cashier is not offered a chooser whose choice the save would not keep,
    // while the administrator's chooser stays offered.
    bool masterChooserOfferedFor(const RepairRecord& stored) {
        if (!view->runtime().repairEditorRoad(stored)) return false;
        EXPECT_TRUE(runUntil([] { return editor() != nullptr; })) << view->state().statusMessage();
        // The chooser has to exist for either role; what differs is whether it is enabled. Its
        // absence is reported separately, so it is not mistaken for a chooser that is merely
        // disabled.
        auto* master = in<QComboBox>(editor(), QStringLiteral("repair-editor-employee"));
        EXPECT_NE(master, nullptr);
        // Read before the click below, because the combo box belongs to the dialog and may be gone
        // once that has closed. Nothing was edited, so the close is expected to go through without
        // a question.
        const bool offered = master != nullptr && master->isEnabled();
        click(in<QPushButton>(editor(), QStringLiteral("repair-editor-close")));
        EXPECT_TRUE(runUntil([] { return editor() == nullptr; }));
        return offered;
    }

    // Works on its own copy. The status, the payment status, the amount and the closing time
    // change together, so the result does not claim to be in progress and yet paid or closed.
    static RepairRecord openRepairOf(RepairRecord repair) {
        repair.status = "in_progress";
        repair.payment_status = "unpaid";
        repair.paid_amount = Money::fromKopecks(0);
        repair.closed_at.reset();
        return repair;
    }

    std::string role = "cashier";
    RepairDeskSyncSteps sync;
    std::unique_ptr<UiPreferenceStore> preferences;
    ValueNotifier<AppThemeChoice> themeChoice{AppThemeChoice::light};
};

TEST_F(RepairEditorWindowTest, TheCashierTakesARepairInThatIsStoredSyncedAndEditedAgain) {
    signIn();
    // The test owns the panel and keeps it to the end, so the pressed button outlives the editor
    // it opens. The button is found by its text among the panel's buttons.
    std::unique_ptr<WorkDeskPanel> desk(view->buildWorkDesk());
    QPushButton* start = nullptr;
    for (QPushButton* button : desk->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Новый ремонт")) start = button;
    ASSERT_NE(start, nullptr);
    click(start);
    ASSERT_TRUE(runUntil([] { return editor() != nullptr; })) << view->state().statusMessage();
    QDialog* dialog = editor();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Новый ремонт"));
    // The dialog may draw its content again: its controls are looked up
    // again each time.
    const auto saveButton = [] { return in<QPushButton>(editor(), QStringLiteral("repair-editor-save")); };
    QPushButton* save = saveButton();
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->text(), QStringLiteral("Создать ремонт"));
    // The same button has to become enabled later, once a client and the lines are in, so this
    // check shows that the later wait starts from a refused state.
    EXPECT_FALSE(save->isEnabled()) << "no client yet";
    shots(dialog, QStringLiteral("repair_editor_new"));

    // The client by phone.
    auto* search = in<QLineEdit>(dialog, QStringLiteral("repair-editor-client-search"));
    ASSERT_NE(search, nullptr);
    // Eight digits without the plus have to match +79991234567. Exactly one suggestion is awaited,
    // so the click below cannot pick another client.
    QTest::keyClicks(search, QStringLiteral("79991234"));
    auto* clients = in<QListWidget>(dialog, QStringLiteral("repair-editor-client-suggestions"));
    ASSERT_TRUE(runUntil([&] { return clients->isVisible() && clients->count() == 1; }));
    // Item rectangles are given in the coordinates of the viewport, and that is the widget which
    // receives mouse events in an item view, so the click goes there and not to the list itself.
    QTest::mouseClick(clients->viewport(), Qt::LeftButton, Qt::NoModifier,
                      clients->visualItemRect(clients->item(0)).center());
    ASSERT_TRUE(runUntil([&] {
        return in<QLabel>(dialog, QStringLiteral("repair-editor-client-name"))->text() ==
               QStringLiteral("Кузнецов Алексей");
    })) << in<QLabel>(dialog, QStringLiteral("repair-editor-client-name"))->text().toStdString();

    // The bike, two services and one part.
    auto* bike = in<QLineEdit>(dialog, QStringLiteral("repair-editor-bike"));
    bike->setFocus();
    QTest::keyClicks(bike, QStringLiteral("Stels Navigator 500"));
    // The assertions inside pick() leave only pick(). The wrapper stops the test as well, so that
    // a failed picker does not lead to misleading failures in the amounts below.
    ASSERT_NO_FATAL_FAILURE(pick(QStringLiteral("repair-editor-pick-services"), QStringLiteral("service-picker"),
                                 {QStringLiteral("Настройка переключателей"), QStringLiteral("Замена камеры")}, true));
    ASSERT_NO_FATAL_FAILURE(pick(QStringLiteral("repair-editor-pick-parts"), QStringLiteral("part-picker"),
                                 {QStringLiteral("Камера 26")}, true));

    // The amounts follow the lines.
    ASSERT_TRUE(runUntil([&] {
        // The three picked lines give 1000 + 500 + 450 = 1950. The total is awaited because the
        // lines reach the fields after the picker has closed; the parts of the sum are then
        // compared directly.
        return in<QLineEdit>(dialog, QStringLiteral("repair-editor-total"))->text() == QStringLiteral("1950");
    })) << in<QLineEdit>(dialog, QStringLiteral("repair-editor-total"))->text().toStdString();
    EXPECT_EQ(in<QLineEdit>(dialog, QStringLiteral("repair-editor-labour"))->text(), QStringLiteral("1500"));
    EXPECT_EQ(in<QLineEdit>(dialog, QStringLiteral("repair-editor-parts-amount"))->text(), QStringLiteral("450"));
    // The amount uses no-break spaces, U+00A0, between the digit groups and before the rouble
    // sign, so a literal with ordinary spaces would not match. The 50 minutes are 30 + 20 from the
    // two services.
    EXPECT_EQ(in<QLabel>(dialog, QStringLiteral("repair-editor-services-summary"))->text(),
              QStringLiteral("2 шт. · 1\u00a0500\u00a0₽ · 50 мин"));
    ASSERT_TRUE(runUntil([&] { return saveButton()->isEnabled(); }))
        << in<QLabel>(dialog, QStringLiteral("repair-editor-status"))->text().toStdString();
    shots(dialog, QStringLiteral("repair_editor_filled"));

    // Set before the save is pressed, since the event goes out by itself soon after. The handler
    // names each received event id as applied, and this is what lets the outbox row reach the
    // status «Applied».
    server.route("POST", "/api/sync/push", [](const RecordedRequest& request) {
        Json applied = Json::array();
        const Json body = request.json();
        for (const Json& event : body["events"]) applied.push_back(event["id"]);
        return FakeResponse::json(200, Json{{"applied", applied}});
    });
    click(saveButton());
    ASSERT_TRUE(runUntil([] { return editor() == nullptr; })) << view->state().statusMessage();
    EXPECT_EQ(view->state().statusMessage(), "Ремонт создан локально и поставлен в очередь");
    // The columns are the revision, the status and the typed bike. A single string in the vector
    // also shows that one press stored one repair.
    EXPECT_EQ(rows("SELECT revision, json_extract(payload_json,'$.status'), json_extract(payload_json,"
                   "'$.bike_description') FROM next_entity_cache WHERE entity_type='repairs'"),
              std::vector<std::string>{"1|in_progress|Stels Navigator 500"});
    // Two services and one part make three lines. The list is kept, in a fixed order, for
    // comparison after the second save: the same ids there mean that the lines were updated and
    // not created anew.
    const std::vector<std::string> lines = rows(
        "SELECT entity_type || ':' || entity_id FROM next_entity_cache WHERE entity_type IN "
        "('repair_services','repair_parts') ORDER BY entity_type, entity_id");
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_EQ(rows("SELECT count(*), json_extract(payload_json,'$.kind') FROM next_entity_cache WHERE "
                   "entity_type='business_operations'"),
              std::vector<std::string>{"1|repair_aggregate_save"});
    // The entity id of the single outbox event is the id of the business operation. It is used
    // below to recognise the event in the request that was sent.
    const std::vector<std::string> operation = rows("SELECT entity_id FROM next_outbox_events");
    ASSERT_EQ(operation.size(), 1u);

    // The event with that operation id goes out at once, with no sync asked
    // for.
    EXPECT_TRUE(runUntil([&] {
        return rows("SELECT status FROM next_outbox_events") == std::vector<std::string>{"Applied"};
    })) << ::testing::PrintToString(rows("SELECT status FROM next_outbox_events"));
    // The local status alone would not show what was sent, so the recorded push requests are
    // searched for the operation id in their body.
    bool pushed = false;
    for (const RecordedRequest& request : server.requests())
        if (request.path == "/api/sync/push" && request.body.contains(QByteArray::fromStdString(operation.front())))
            pushed = true;
    EXPECT_TRUE(pushed);

    // Opened again, the labour changed, saved: revision 2 with the same lines.
    std::optional<RepairRecord> stored;
    // The repair is taken from the list the shell shows, so this also checks that the saved repair
    // appeared there. A copy is kept, as the list may be refreshed while the editor is open.
    for (const RepairRecord& repair : view->state().repairs)
        if (repair.bike_name == "Stels Navigator 500") stored = repair;
    ASSERT_TRUE(stored.has_value()) << view->state().repairs.size();
    ASSERT_TRUE(view->runtime().repairEditorRoad(stored));
    ASSERT_TRUE(runUntil([] { return editor() != nullptr; })) << view->state().statusMessage();
    // This is a new dialog; the pointer from the first opening must not be used after that one
    // closed.
    dialog = editor();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Редактирование ремонта"));
    shots(dialog, QStringLiteral("repair_editor_open"));
    // No problem text was typed: the comment stays empty (the line summary
    // is the work text, not the problem).
    EXPECT_EQ(in<QPlainTextEdit>(editor(), QStringLiteral("repair-editor-comment"))->toPlainText(), QString());
    dialog = editor();
    auto* labour = in<QLineEdit>(dialog, QStringLiteral("repair-editor-labour"));
    labour->setFocus();
    // Without the selection the typed digits would be added to the 1500 already in the field.
    // Replaced by 1800, labour and the untouched 450 for parts give 2250 in the total.
    labour->selectAll();
    QTest::keyClicks(labour, QStringLiteral("1800"));
    EXPECT_EQ(in<QLineEdit>(dialog, QStringLiteral("repair-editor-total"))->text(), QStringLiteral("2250"));
    save = in<QPushButton>(dialog, QStringLiteral("repair-editor-save"));
    EXPECT_EQ(save->text(), QStringLiteral("Сохранить изменения"));
    click(save);
    ASSERT_TRUE(runUntil([] { return editor() == nullptr; })) << view->state().statusMessage();
    EXPECT_EQ(view->state().statusMessage(), "Ремонт сохранен локально и поставлен в очередь");
    // Revision 2 with one row shows that the same repair was updated. SQLite prints the JSON
    // number as a real, hence 2250.0 and not 2250.
    EXPECT_EQ(rows("SELECT revision, json_extract(payload_json,'$.total_amount') FROM next_entity_cache WHERE "
                   "entity_type='repairs'"),
              std::vector<std::string>{"2|2250.0"});
    // The brackets make an empty text visible and tell it from an absent one: an empty string
    // gives [], while a null or a field that is not there would give [null].
    EXPECT_EQ(rows("SELECT '[' || ifnull(json_extract(payload_json,'$.problem_description'), 'null') || ']' FROM "
                   "next_entity_cache WHERE entity_type='repairs'"),
              std::vector<std::string>{"[]"});
    EXPECT_EQ(rows("SELECT entity_type || ':' || entity_id FROM next_entity_cache WHERE entity_type IN "
                   "('repair_services','repair_parts') ORDER BY entity_type, entity_id"),
              lines);

    // A search hit of the repair opens it in the editor again.
    FoundRecordSources sources;
    // The opener needs the database and the cache to find the record and an editor callback to
    // show it. The callback is the one built for the shell, so the hit leads to the same form as
    // the list does.
    sources.database = database.get();
    sources.cache = &view->runtime().services.entityCache.get();
    sources.editors.repair = foundRepairEditor(view->runtime());
    LocalSearchHit hit;
    hit.kind = "repair";
    // The key carries the local id of the repair. No amount travels with the hit, so the form has
    // to get its content from what is stored.
    hit.key = "repair:next:" + stored->local_repair_id.value_or(std::string());
    static_cast<void>(openFoundRecord(&view->state(), sources, hit));
    ASSERT_TRUE(runUntil([] { return editor() != nullptr; })) << view->state().statusMessage();
    EXPECT_EQ(editor()->windowTitle(), QStringLiteral("Редактирование ремонта"));
    // The copy in «stored» was taken before the labour was changed. Seeing 1800 here means that
    // the editor was filled from the second save and not from that older record.
    EXPECT_EQ(in<QLineEdit>(editor(), QStringLiteral("repair-editor-labour"))->text(), QStringLiteral("1800"));
    click(in<QPushButton>(editor(), QStringLiteral("repair-editor-close")));
    ASSERT_TRUE(runUntil([] { return editor() == nullptr; }));

    // The background confirmations end before the shell goes.
    ASSERT_TRUE(runUntil([this] { return !view->state().syncRunning && !view->state().busy; }));
    // The last manual sync is driven to its end on the fixture's clock, so no task of it is left
    // running when TearDown() takes the shell apart.
    settleOnClock(clock, view->runtime().triggers.runManualSync());
}

// A refused save keeps the input, shows the Russian text and writes nothing;
// «Вернуться» on the close question keeps the dialog.
TEST_F(RepairEditorWindowTest, ARefusedSaveKeepsTheInputAndClosingAsksFirst) {
    signIn();
    // The shift closes behind the form's back: the save asks for it again.
    ASSERT_TRUE(view->runtime().repairEditorRoad(std::nullopt));
    ASSERT_TRUE(runUntil([] { return editor() != nullptr; })) << view->state().statusMessage();
    QDialog* dialog = editor();
    auto* search = in<QLineEdit>(dialog, QStringLiteral("repair-editor-client-search"));
    QTest::keyClicks(search, QStringLiteral("7999123"));
    auto* clients = in<QListWidget>(dialog, QStringLiteral("repair-editor-client-suggestions"));
    ASSERT_TRUE(runUntil([&] { return clients->isVisible() && clients->count() == 1; }));
    QTest::mouseClick(clients->viewport(), Qt::LeftButton, Qt::NoModifier,
                      clients->visualItemRect(clients->item(0)).center());
    auto* save = in<QPushButton>(dialog, QStringLiteral("repair-editor-save"));
    // A client alone is enough to enable the button. That the repair also needs some content is
    // checked when the button is pressed, and this is the refusal the test is after.
    ASSERT_TRUE(runUntil([&] { return save->isEnabled(); }));
    // Nothing to save yet: no bike, no comment, no line.
    click(save);
    QWidget* failure = nullptr;
    ASSERT_TRUE(runUntil([&] {
        failure = shown<QWidget>(QStringLiteral("form-notice"));
        return failure != nullptr;
    })) << view->state().statusMessage();
    // The title and the reason are found by the text of the labels. Both flags are needed: a
    // notice with the right title could still give another reason.
    bool saysWhy = false;
    bool titled = false;
    for (QLabel* label : failure->findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("Добавьте описание, услугу, запчасть или велосипед")) saysWhy = true;
        if (label->text() == QStringLiteral("Ремонт не создан")) titled = true;
    }
    EXPECT_TRUE(saysWhy);
    EXPECT_TRUE(titled);
    shots(failure, QStringLiteral("repair_save_failure"));
    click(failure->findChild<QPushButton*>(QStringLiteral("form-notice-ok")));
    ASSERT_TRUE(runUntil([&] { return !failure->isVisible(); }));
    // The notice is gone and the chosen client is still in the form, so the user can add what was
    // lacking and press again.
    EXPECT_EQ(in<QLabel>(dialog, QStringLiteral("repair-editor-client-name"))->text(),
              QStringLiteral("Кузнецов Алексей"));
    // A save writes a repair and a business operation, as the first test shows. Counting both
    // types finds a half-done save too, where one was written without the other.
    EXPECT_EQ(rows("SELECT count(*) FROM next_entity_cache WHERE entity_type IN ('repairs','business_operations')"),
              std::vector<std::string>{"0"});

    // «Отмена» asks; «Вернуться» keeps the dialog and its input.
    click(in<QPushButton>(dialog, QStringLiteral("repair-editor-close")));
    QWidget* back = nullptr;
    ASSERT_TRUE(runUntil([&] {
        back = shown<QWidget>(QStringLiteral("confirmDiscardBack"));
        return back != nullptr;
    }));
    // «back» is the button inside the question, so its window is taken for the picture.
    shots(back->window(), QStringLiteral("close_unsaved"));
    click(back);
    // That something does not close cannot be waited for. The loop is spun so that a wrongly
    // started close would have taken effect before the editor is looked up.
    spinPending();
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(in<QLabel>(dialog, QStringLiteral("repair-editor-client-name"))->text(),
              QStringLiteral("Кузнецов Алексей"));
}

// One press of «Создать ремонт» with an amount that is no number tells it
// once, in the dialog titled for a new repair.
TEST_F(RepairEditorWindowTest, AnUnreadAmountIsToldOnceForANewRepair) {
    signIn();
    ASSERT_TRUE(view->runtime().repairEditorRoad(std::nullopt));
    ASSERT_TRUE(runUntil([] { return editor() != nullptr; })) << view->state().statusMessage();
    QDialog* dialog = editor();
    auto* search = in<QLineEdit>(dialog, QStringLiteral("repair-editor-client-search"));
    QTest::keyClicks(search, QStringLiteral("7999123"));
    auto* clients = in<QListWidget>(dialog, QStringLiteral("repair-editor-client-suggestions"));
    ASSERT_TRUE(runUntil([&] { return clients->isVisible() && clients->count() == 1; }));
    QTest::mouseClick(clients->viewport(), Qt::LeftButton, Qt::NoModifier,
                      clients->visualItemRect(clients->item(0)).center());
    auto* bike = in<QLineEdit>(dialog, QStringLiteral("repair-editor-bike"));
    bike->setFocus();
    QTest::keyClicks(bike, QStringLiteral("Stels Navigator 500"));
    auto* parts = in<QLineEdit>(dialog, QStringLiteral("repair-editor-parts-amount"));
    parts->setFocus();
    parts->selectAll();
    QTest::keyClicks(parts, QStringLiteral("abc"));
    auto* save = in<QPushButton>(dialog, QStringLiteral("repair-editor-save"));
    // The button stays enabled with abc in the amount: the press is allowed and then refused with
    // a reason, while the footer already gives that reason.
    ASSERT_TRUE(runUntil([&] { return save->isEnabled(); }));
    // The footer tells why the press will refuse, never that all is ready.
    auto* status = in<QLabel>(dialog, QStringLiteral("repair-editor-status"));
    // The footer is checked in turn with abc, which is no number, with -5, which is a number but
    // below zero, and with 150, which is accepted. The unread amount is then typed again for the
    // press.
    EXPECT_EQ(status->text().toStdString(), "Введите суммы ремонта цифрами, например 1\u00a0500,50.");
    parts->selectAll();
    QTest::keyClicks(parts, QStringLiteral("-5"));
    EXPECT_EQ(status->text().toStdString(), "Суммы ремонта не могут быть отрицательными.");
    parts->selectAll();
    QTest::keyClicks(parts, QStringLiteral("150"));
    EXPECT_EQ(status->text().toStdString(), "Готово к созданию ремонта");
    parts->selectAll();
    QTest::keyClicks(parts, QStringLiteral("abc"));
    click(save);
    QWidget* failure = nullptr;
    ASSERT_TRUE(runUntil([&] {
        failure = shown<QWidget>(QStringLiteral("form-notice"));
        return failure != nullptr;
    })) << view->state().statusMessage();
    // Gives a second dialog for the same refusal the chance to appear before the checks below look
    // for one.
    spinPending();
    // The texts are gathered in one list, so a failed check can print everything the notice said.
    QStringList texts;
    for (QLabel* label : failure->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Ремонт не создан"))) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Введите суммы ремонта цифрами, например 1\u00a0500,50.")))
        << texts.join(" | ").toStdString();
    EXPECT_EQ(shown<QDialog>(QStringLiteral("operationErrorDialog")), nullptr) << "a second dialog";
    click(failure->findChild<QPushButton*>(QStringLiteral("form-notice-ok")));
    // A further message could have been queued behind the first and shown once that was dismissed,
    // so both kinds of dialog are looked for again after the loop has run.
    spinPending();
    EXPECT_EQ(shown<QWidget>(QStringLiteral("form-notice")), nullptr) << "a second notice";
    EXPECT_EQ(shown<QDialog>(QStringLiteral("operationErrorDialog")), nullptr) << "a second dialog";
    EXPECT_EQ(in<QLineEdit>(dialog, QStringLiteral("repair-editor-parts-amount"))->text(), QStringLiteral("abc"));
}

// A bike and a comment typed into a new repair stay through everything that
// used to build the section anew while the editor is open.
TEST_F(RepairEditorWindowTest, WhatIsTypedStaysThroughEveryRebuildSource) {
    signIn();
    ASSERT_TRUE(view->runtime().repairEditorRoad(std::nullopt));
    ASSERT_TRUE(runUntil([] { return editor() != nullptr; })) << view->state().statusMessage();
    QDialog* dialog = editor();
    // The newest shown field of that name (a redraw leaves the old one for
    // deletion).
    const auto field = [](const QString& name) -> QLineEdit* {
        QDialog* open = editor();
        if (open == nullptr) return nullptr;
        // The search starts from the last child found, since a redraw adds the new field after the
        // old one. isHidden() skips the fields that were hidden themselves, whatever the state of
        // the windows around them.
        const QList<QLineEdit*> found = open->findChildren<QLineEdit*>(name);
        for (auto it = found.rbegin(); it != found.rend(); ++it)
            if (!(*it)->isHidden()) return *it;
        return nullptr;
    };
    const QString bikeName = QStringLiteral("repair-editor-bike");
    const QString bikeText = QStringLiteral("Stels Navigator 500");
    QLineEdit* bike = field(bikeName);
    ASSERT_NE(bike, nullptr);
    bike->setFocus();
    QTest::keyClicks(bike, bikeText);
    spinPending();
    // The sources come from a shared list, each with a name for the trace and an action to fire.
    // They are given the fixture's own wait, so a source can let its effect finish before the
    // field is read.
    for (const WindowRebuildSource& rebuild :
         windowRebuildSources(*view, *host, [this](std::function<bool()> done) { return runUntil(done); })) {
        SCOPED_TRACE(rebuild.what);
        ASSERT_TRUE(rebuild.fire());
        // The pointer is compared, not just tested for null: an editor that was closed and opened
        // again would be another dialog, even if it showed the same text.
        ASSERT_EQ(editor(), dialog) << "the editor was closed";
        QLineEdit* after = field(bikeName);
        ASSERT_NE(after, nullptr);
        // A lost text is reported once and then put back, so the next source is judged on its own
        // and not blamed for what an earlier one did.
        if (after->text() != bikeText) {
            EXPECT_EQ(after->text().toStdString(), bikeText.toStdString());
            after->setText(bikeText);
        }
    }
    // The application goes back to the light theme, whatever the sources left behind. The count
    // below then shows that none of them saved the unfinished repair.
    setAppDarkMode(false);
    EXPECT_EQ(rows("SELECT count(*) FROM next_entity_cache WHERE entity_type = 'repairs'"),
              std::vector<std::string>{"0"});
}

// A closed repair opened by the cashier is a read-only card: «Закрыть» only.
TEST_F(RepairEditorWindowTest, AClosedRepairOpensAsAReadOnlyCard) {
    signIn();
    ASSERT_TRUE(view->runtime().repairEditorRoad(closedRepair()));
    ASSERT_TRUE(runUntil([] { return editor() != nullptr; })) << view->state().statusMessage();
    QDialog* dialog = editor();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Карточка закрытого ремонта"));
    // The footer text is awaited before the controls are read, because the form may still be
    // settling into its read-only state when the dialog first appears.
    ASSERT_TRUE(runUntil([&] {
        auto* status = in<QLabel>(dialog, QStringLiteral("repair-editor-status"));
        return status != nullptr &&
               status->text() == QStringLiteral("Только просмотр. Для изменения верните ремонт в работу.");
    }));
    // The save button is there but hidden, while the bike and the service choice are shown
    // disabled: the card can be read in full without being changed.
    EXPECT_FALSE(in<QPushButton>(dialog, QStringLiteral("repair-editor-save"))->isVisible());
    EXPECT_EQ(in<QPushButton>(dialog, QStringLiteral("repair-editor-close"))->text(), QStringLiteral("Закрыть"));
    EXPECT_FALSE(in<QLineEdit>(dialog, QStringLiteral("repair-editor-bike"))->isEnabled());
    EXPECT_FALSE(in<QPushButton>(dialog, QStringLiteral("repair-editor-pick-services"))->isEnabled());
    shots(dialog, QStringLiteral("repair_editor_closed_card"));
    // Nothing can be edited on this card, so the editor has to go at once. A question about
    // unsaved input would keep it open and let the wait run out.
    click(in<QPushButton>(dialog, QStringLiteral("repair-editor-close")));
    ASSERT_TRUE(runUntil([] { return editor() == nullptr; })) << "a card closes without a question";
}

// Repeats the sign-in with another role. The constructor is the place for it, as SetUp() of the
// base fixture already puts the role into the server's answer.
class RepairEditorSuperAdminWindowTest : public RepairEditorWindowTest {
protected:
    RepairEditorSuperAdminWindowTest() { role = "super_admin"; }
};

// Differs from the cashier's fixture just in the role; the permissions stay the same, so the
// master's chooser is decided by the role.
class RepairEditorAdminWindowTest : public RepairEditorWindowTest {
protected:
    RepairEditorAdminWindowTest() { role = "admin"; }
};

// The closed record is turned into one in progress first. A closed one would open read-only for
// the cashier, and the disabled chooser would then say nothing about the rule for the master.
TEST_F(RepairEditorWindowTest, TheCashierIsNotOfferedTheMasterOfAStoredRepair) {
    signIn();
    EXPECT_FALSE(masterChooserOfferedFor(openRepairOf(closedRepair())));
}

// The counterpart of the cashier's test with the same record, so the two together show that the
// role alone changes the answer.
TEST_F(RepairEditorAdminWindowTest, TheAdministratorChoosesTheMasterOfAStoredRepair) {
    signIn();
    EXPECT_TRUE(masterChooserOfferedFor(openRepairOf(closedRepair())));
}

// The super-administrator corrects the closed repair without reopening it:
// the composition is shown and may be changed.
TEST_F(RepairEditorSuperAdminWindowTest, AClosedRepairOpensForCorrection) {
    signIn();
    // This is the record that opens as a read-only card for the cashier; here the role turns the
    // same opening into a correction.
    ASSERT_TRUE(view->runtime().repairEditorRoad(closedRepair()));
    ASSERT_TRUE(runUntil([] { return editor() != nullptr; })) << view->state().statusMessage();
    QDialog* dialog = editor();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Корректировка закрытого ремонта"));
    ASSERT_TRUE(runUntil([&] {
        auto* status = in<QLabel>(dialog, QStringLiteral("repair-editor-status"));
        // Just the beginning is compared, so the rest of the sentence may change without breaking
        // the test.
        return status != nullptr && status->text().startsWith(QStringLiteral("Прямая корректировка без возобновления"));
    }));
    EXPECT_TRUE(in<QWidget>(dialog, QStringLiteral("repair-editor-composition"))->isVisible());
    EXPECT_TRUE(in<QLineEdit>(dialog, QStringLiteral("repair-editor-paid"))->isEnabled());
    shots(dialog, QStringLiteral("repair_editor_correction"));
}

// The co_return makes this a coroutine even though it is not reached. The error is therefore
// stored in the task and comes out where the task is awaited, as from a real save, and not from
// the call itself. The text is taken by value, so the coroutine holds its own copy.
QCoro::Task<void> refuseRepairWith(std::string text) {
    throw StateError(text);
    co_return;
}

// A save refused in the repair's own English words a person can act on (no
// confirmed shift, no synchronized client, no point, a balance too small)
// reaches the status line and the save-failure dialog in its Russian words,
// the English in the log; the program's own fault stays the general sentence.
TEST_F(RepairEditorWindowTest, ARefusalAPersonCanActOnIsToldInItsRussianWords) {
    signIn();
    ShellRepairEditor road(view->runtime());
    // The general sentence is obtained from the function that produces it, so the table does not
    // repeat its wording. A check after the loop makes sure that it speaks of a fault of the
    // program.
    const std::string programFault =
        describeServerRejection(std::make_exception_ptr(StateError("Duplicate repair line id.")));
    // «raised» is the English text thrown and «shown» the text expected in the status line.
    // «logged» tells whether the log must hold the line that starts with repair:refused.
    struct Row {
        std::string raised;
        std::string shown;
        bool logged;
    };
    // Five refusals have an answer a person can act on; the last row has none and gets the general
    // sentence. The balance row shows that the amounts in the thrown text, 100.00 and 450.00, do
    // not appear in the translated one.
    const Row rows[] = {
        {"An active synchronized shift is required to save a repair.",
         "Сервер ещё не подтвердил открытую смену. Нажмите «Синх» и повторите сохранение.", true},
        {"Select a synchronized client for the repair.",
         "Не удалось определить клиента на сервере. Нажмите «Синх» и повторите сохранение — повторно создавать "
         "клиента не нужно.",
         true},
        {"Repair point is required.", "Выберите точку ремонта.", true},
        {"Repair is absent from the local server snapshot. Synchronize before editing.",
         "Ремонта ещё нет в данных, полученных с сервера. Нажмите «Синх» и повторите изменение.", true},
        {"Insufficient client balance: available 100.00, required 450.00",
         "На балансе клиента недостаточно средств для оплаты ремонта.", true},
        {"Duplicate repair line id.", programFault, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.raised);
        // Cleared for every row, so a line written for an earlier refusal cannot satisfy the
        // checks of this one.
        log.clear();
        // The text is copied into the lambda, because the action is moved into the editor and run
        // from there.
        std::function<QCoro::Task<void>()> action = [raised = row.raised] { return refuseRepairWith(raised); };
        StartedTask<void> run(road.runExclusiveBusyAction(std::move(action)));
        ASSERT_TRUE(runUntil([&] { return run.done(); }));
        run.result();
        EXPECT_EQ(view->state().statusMessage(), row.shown);
        // The dialog builds its text from the status line. This checks that the translated words
        // pass through unchanged and are not replaced by a general sentence.
        EXPECT_EQ(repairSaveFailureText(view->state().statusMessage()), row.shown);
        // The raised English has to be somewhere in the log for each row, the program fault
        // included. The line with the repair:refused prefix is compared whole and is expected just
        // for the refusals that were recognised.
        const bool inLog = std::any_of(log.begin(), log.end(), [&](const std::string& line) {
            return line.find(row.raised) != std::string::npos;
        });
        EXPECT_TRUE(inLog);
        EXPECT_EQ(std::find(log.begin(), log.end(), "repair:refused " + row.raised) != log.end(), row.logged);
        // The row is recognised by its address. The dialog has the same form for the other
        // refusals, so it is opened for the first one alone.
        if (&row != &rows[0]) continue;
        // The editor's save-failure dialog with these words, in both themes.
        StartedTask<void> notice(showFormNoticeDialog(view.get(), repairSaveFailureTitle(true),
                                                      repairSaveFailureText(view->state().statusMessage()), "Понятно"));
        QWidget* failure = nullptr;
        ASSERT_TRUE(runUntil([&] {
            failure = shown<QWidget>(QStringLiteral("form-notice"));
            return failure != nullptr;
        }));
        shots(failure->window(), QStringLiteral("repair_save_unconfirmed_shift"));
        click(failure->findChild<QPushButton*>(QStringLiteral("form-notice-ok")));
        // The task of the dialog has to finish before its holder goes out of scope at the end of
        // this pass.
        ASSERT_TRUE(runUntil([&] { return notice.done(); }));
    }
    EXPECT_NE(programFault.find("ошибки программы"), std::string::npos) << programFault;

    // A titled repair action (a status change) tells it in its error dialog.
    std::function<QCoro::Task<void>()> action = [] { return refuseRepairWith("Repair point is required."); };
    // The second argument is the title of the failed action. With it the refusal is told in an
    // error dialog, where the untitled calls above left it in the status line.
    StartedTask<void> run(road.runExclusiveBusyAction(std::move(action), "Статус ремонта не изменён"));
    OperationErrorDialog* dialog = nullptr;
    ASSERT_TRUE(runUntil([&] {
        // This dialog is found by its class, and hidden ones are passed over, so one left from an
        // earlier message is not taken for it.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<OperationErrorDialog*>(top); found != nullptr && found->isVisible())
                dialog = found;
        return dialog != nullptr;
    }));
    auto* message = dialog->findChild<QLabel*>(QStringLiteral("operationErrorMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text().toStdString(), "Выберите точку ремонта.");
    click(dialog->findChild<QPushButton*>(QStringLiteral("operationErrorUnderstood")));
    // The action is awaited after the dialog has been dismissed, so that neither is still pending
    // when the fixture closes the shell.
    ASSERT_TRUE(runUntil([&] { return run.done(); }));
    run.result();
}

}  // namespace
}  // namespace nurv::testing
