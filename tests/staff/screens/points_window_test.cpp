// «Точки» on the shell screen: the section replaces its placeholder; a
// super-administrator creates «Парк Горького» (one rental_points row at
// revision 1 and one Pending event), a sync sends it, the point is chosen
// and renamed, a sync, and it is retired: a tombstone, the workspace on all
// points, and the fake server's push log holds the create, the rename and
// the delete of one id.

#include "navigation/next_frame/main_window_frame.h"
#include "shell/state/cached_operational_entities.h"
#include "staff/points/point_load.h"
#include "staff/screens/points/point_name_dialog.h"
#include "staff/screens/points/points_admin_panel.h"
#include "staff/screens/points/points_section.h"
#include "sync/refresh/scoped_refresh_plan.h"
#include "ui/kit/data_list_model.h"
#include "ui/kit/data_list_view.h"
#include "ui/kit/metric_tile_group.h"

#include "staff_window_fixture.h"
#include "support/drawn_icon.h"
#include "support/settle_task.h"
#include "support/sqlite3_cli.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace nurv::testing {
namespace {

// Checks the points section both through a signed-in shell, with mouse and key events, and through
// screens built directly over a shared ShellRentalPoints. The fixture seeds the cache during
// sign-in, and its server route logs the point events that a sync pushes. A test can therefore
// hold the panel's figures against the cache rows, the outbox and that log. Sign-in has to come
// first, because the seed is written there and the later steps read the shell's runtime. Waiting
// is done on conditions, since panels and lists are filled after the call that starts them.
constexpr const char* kPointsCentre = "7c2e0000-0000-4000-8000-0000000000d1";
constexpr const char* kPointsBoss = "7c2e0000-0000-4000-8000-0000000000d3";
constexpr const char* kPointsRiverside = "7c2e0000-0000-4000-8000-0000000000d4";
constexpr const char* kCentreBike = "7c2e0000-0000-4000-8000-0000000000e1";
// The same id as the second bike in seed(), so a change() with it rewrites that row instead of
// adding a bike.
constexpr const char* kMovedBike = "7c2e0000-0000-4000-8000-0000000000e2";
constexpr const char* kRiversideBike = "7c2e0000-0000-4000-8000-0000000000e4";
constexpr const char* kFirstClient = "7c2e0000-0000-4000-8000-0000000000c1";
constexpr const char* kSecondClient = "7c2e0000-0000-4000-8000-0000000000c2";

// Members carry state between the steps of one test: the push log grows over all its syncs and the
// revision counter rises with each changed row. GoogleTest makes a new fixture object for each
// test, so nothing carries over to the next.
class PointsWindowTest : public StaffWindowTest {
protected:
    // Calls the set-up of AppShellViewTest by name, so one defined in between does not run; the
    // shell is built here instead, with the points section as the registered screen.
    void SetUp() override {
        AppShellViewTest::SetUp();
        buildBossShell(registerPointsSectionScreen, kPointsBoss, kPointsCentre, "7");
        // Every event of a batch is acknowledged by its id, whatever its type, but only point
        // events enter the log. An entry reads "operation|entity id", in the order in which events
        // arrive.
        server.route("POST", "/api/sync/push", [this](const RecordedRequest& request) {
            Json applied = Json::array();
            // Kept in a variable because the loop walks a reference into it; a temporary in the
            // loop's range could be gone before the first pass.
            const Json body = request.json();
            for (const Json& event : body["events"]) {
                applied.push_back(event["id"]);
                if (event["entity_type"] == "rental_points")
                    pushed.push_back(event["operation"].get<std::string>() + "|" +
                                     event["entity_id"].get<std::string>());
            }
            return FakeResponse::json(200, Json{{"applied", applied}});
        });
    }
    // Writes everything in one transaction at revision 1. Without the riverside part this gives
    // one point with two free bikes, the "1" and "2" that the tiles are checked for.
    void seed() {
        EntityCacheStore& cache = view->runtime().services.entityCache.get();
        cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
            // Takes the payload by value so that it can add the id: the row's key and the id
            // inside the JSON then agree.
            const auto put = [&](const char* type, const std::string& id, Json payload) {
                payload["id"] = id;
                cache.upsertEntityCacheRow(db, std::nullopt, id, type, payload, 1, "upsert");
            };
            put("rental_points", kPointsCentre, {{"name", "Центральная"}});
            put("employees", kPointsBoss, {{"name", "Егоров Павел"}, {"point_id", kPointsCentre}});
            put("bikes", "7c2e0000-0000-4000-8000-0000000000e1",
                {{"name", "Stels Navigator 500"}, {"point_id", kPointsCentre}, {"status", "free"}});
            put("bikes", "7c2e0000-0000-4000-8000-0000000000e2",
                {{"name", "Forward Sporting 27,5"}, {"point_id", kPointsCentre}, {"status", "free"}});
            // Leaves only the callback, with the rows above already put. The flag is read during
            // sign-in, so a test has to set it before calling signIn().
            if (!seedRiverside) return;
            put("rental_points", kPointsRiverside, {{"name", "Набережная"}});
            put("bikes", kRiversideBike,
                {{"name", "Author Basic"}, {"point_id", kPointsRiverside}, {"status", "free"}});
            // Two clients are needed so that repairs can differ in nothing but their client.
            put("clients", kFirstClient, {{"full_name", "Иванов Иван"}, {"phone", "+79160000001"}});
            put("clients", kSecondClient, {{"full_name", "Петров Пётр"}, {"phone", "+79160000002"}});
        });
    }
    // Writes the rows into the cache and lets the shell apply them to its
    // lists, as the sync's scoped refresh does.
    void change(const std::vector<std::pair<std::string, Json>>& rows) {
        EntityCacheStore& cache = view->runtime().services.entityCache.get();
        // Gets one entry per row, repeats included: three repairs give "repairs" three times.
        std::vector<std::string> types;
        cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
            for (const auto& [type, payload] : rows) {
                const std::string id = payload["id"].get<std::string>();
                // Each row takes a revision of its own, so a rewritten row is always newer than
                // its last copy. After the seed, a moved bike gets 2, then a rental 3 and its item
                // 4.
                const std::int64_t revision = nextRevision++;
                cache.upsertEntityCacheRow(db, std::nullopt, id, type, payload, revision, "upsert");
                types.push_back(type);
            }
        });
        // Comes after the transaction, so the refresh reads the finished rows. It is also what
        // tells the shell's lists of the change; a write to the cache alone does not.
        settleOnClock(clock, view->runtime().lists.runScopedRefreshPass(planScopedRefresh(types)));
    }
    // Each point's shown inventory, active rentals and open repairs, by name,
    // from a screen built anew once it has read the lists; its points land in
    // `shownPoints`.
    std::map<std::string, std::string> shownLoads(const std::shared_ptr<ShellRentalPoints>& points) {
        // The screen lives only for this call, so whatever the caller needs is copied out of it.
        // The cast below is unchecked and relies on the builder's root widget being the panel
        // itself.
        std::unique_ptr<QWidget> screen(buildPointsSection(points));
        auto* panel = static_cast<PointsAdminPanel*>(screen.get());
        EXPECT_TRUE(runUntil([&] { return !panel->inputs().loading; }));
        std::map<std::string, std::string> shown;
        // Saved for wholeReadLoads(), which has to count for the same points after this panel is
        // gone.
        shownPoints = panel->inputs().points;
        DataListModel* model = panel->list()->listModel();
        for (const RentalPoint& point : panel->inputs().points) {
            // Row keys are made from the point's numeric id, not from the external id that the
            // cache rows use.
            const int row = model->indexOfKey(QStringLiteral("point-row-%1").arg(point.id));
            // Cells 1 to 3 hold the three figures. A missing cell reads as an empty string, so it
            // shows up as a wrong text such as "2//0" in the comparison.
            const QStringList cells = model->data(model->index(row), DataListModel::CellTextsRole).toStringList();
            shown[point.name] = (cells.value(1) + "/" + cells.value(2) + "/" + cells.value(3)).toStdString();
        }
        return shown;
    }
    // The same figures of a whole read of the cache.
    std::map<std::string, std::string> wholeReadLoads(const std::vector<RentalPoint>& points) {
        // Goes past the screen and ShellRentalPoints and counts from a fresh load, which makes it
        // a second opinion on what the panel shows.
        const CachedOperationalEntities lists = loadCachedOperationalEntities(view->runtime());
        const std::vector<PointLoadCounts> counts =
            countPointLoads(points, lists.bikes, lists.openRentals, lists.openRepairs);
        std::map<std::string, std::string> loads;
        // counts[i] is read as the load of points[i], so both must keep one order. The text has
        // the form of shownLoads(): two bikes, one rental and no repair give "2/1/0".
        for (std::size_t i = 0; i < points.size(); ++i)
            loads[points[i].name] = std::to_string(counts[i].inventory) + "/" +
                                    std::to_string(counts[i].activeRentals) + "/" + std::to_string(counts[i].repairs);
        return loads;
    }
    void signIn() {
        signInBoss([this] { seed(); });
        // A fatal assertion inside signInBoss leaves only that function, so the failure has to be
        // looked for here before going on.
        if (::testing::Test::HasFatalFailure()) return;
        // Waits for the refresh that follows sign-in to report, whether it finished or is to be
        // retried. Its notice would otherwise replace a status that a test waits for later.
        ASSERT_TRUE(runUntil([this] {
            const std::string status = view->state().statusMessage();
            return status == backgroundRefreshDoneNotice(0) || status == kBackgroundRetryNotice;
        })) << view->state().statusMessage();
    }
    // A null widget is a fatal failure, but it ends only this helper; the calling test goes on
    // unless it checks for that.
    static void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }
    // Opens the database by its file path, so the answers are what is stored in the file and not
    // what the shell holds in memory. Queries join their columns with '|' to get one string per
    // row.
    std::vector<std::string> rows(const std::string& sql) { return sqlite3Lines(*database->filePath(), sql); }
    // Looked up anew on each call because the shell may replace the section while a test waits.
    // Hidden panels are passed over, and null means that none is shown at the moment.
    PointsAdminPanel* panel() const {
        MainWindowFrame* frame = view->workspaceFrame();
        if (frame == nullptr) return nullptr;
        for (PointsAdminPanel* found : frame->findChildren<PointsAdminPanel*>(QStringLiteral("points-section")))
            if (found->isVisible()) return found;
        return nullptr;
    }
    QAbstractButton* enabledButton(const QString& key) {
        QAbstractButton* button = nullptr;
        EXPECT_TRUE(runUntil([&] {
            // Found again on each turn, since a button from an earlier turn may belong to a panel
            // that has been replaced.
            button = panel() == nullptr ? nullptr : panel()->findChild<QAbstractButton*>(key);
            return button != nullptr && button->isVisible() && button->isEnabled() && !view->state().busy;
        })) << key.toStdString();
        // After a timeout this is the last button seen, or null, and the failure is already
        // recorded; click() then stops on a null.
        return button;
    }
    // The text alone is not enough: the shell must also be idle, so that the next step does not
    // start inside a running operation.
    void waitForStatus(const std::string& status) {
        ASSERT_TRUE(runUntil([&] { return view->state().statusMessage() == status && !view->state().busy; }))
            << view->state().statusMessage();
    }
    void sync() {
        // A manual sync is started only when no sync or operation is running, so that the run
        // below is one of its own and takes up the events queued so far.
        ASSERT_TRUE(runUntil([this] { return !view->state().syncRunning && !view->state().busy; }));
        settleOnClock(clock, view->runtime().triggers.runManualSync());
        // Waits again for idle, because the checks that follow read the push log and the outbox.
        ASSERT_TRUE(runUntil([this] { return !view->state().syncRunning && !view->state().busy; }));
    }
    // Types the name into the shown name dialog and confirms it.
    void enterName(const QString& name, const QString& confirmLabel) {
        PointNameDialog* dialog = nullptr;
        ASSERT_TRUE(runUntil(
            [&] { return (dialog = shown<PointNameDialog>(QStringLiteral("rental_point_name_dialog"))) != nullptr; }));
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("rental_point_name_field"));
        ASSERT_NE(field, nullptr);
        // The rename dialog may open with the present name in the field, so the old text is
        // selected and removed before typing.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        // The names are Cyrillic, which the char-based key helpers of QTest cannot type. Each
        // letter is sent as an unknown key that carries its text.
        for (const QChar c : name)
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        auto* confirm = dialog->findChild<QAbstractButton*>(QStringLiteral("rental_point_name_confirm"));
        ASSERT_NE(confirm, nullptr);
        // Creating and renaming share one dialog, and this label is how the test tells which of
        // the two was opened.
        EXPECT_EQ(confirm->text(), confirmLabel);
        click(confirm);
    }

    std::vector<std::string> pushed;
    std::vector<RentalPoint> shownPoints;
    // Adds a second point with one bike, and the two clients, to the seed.
    bool seedRiverside = false;
    // Starts above the seed's revision 1.
    std::int64_t nextRevision = 2;
};

// Follows one id through revisions 1, 2 and 3 for create, rename and delete. A sync after each
// step keeps the three events apart; without the syncs in between, the push log could not be read
// as one entry per step.
TEST_F(PointsWindowTest, CreateRenameAndRetireOnePointThroughTheSync) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    QWidget* group = nullptr;
    ASSERT_TRUE(runUntil([&] { return (group = shown<QWidget>(QStringLiteral("nurv3-nav-grp_admin"))) != nullptr; }));
    click(group);
    QWidget* tab = nullptr;
    ASSERT_TRUE(runUntil([&] { return (tab = shown<QWidget>(QStringLiteral("nurv3-screen-points"))) != nullptr; }));
    click(tab);
    // The bike tile has a number only after the lists are read, so the checks below wait for
    // loading to end.
    ASSERT_TRUE(runUntil([&] { return panel() != nullptr && !panel()->inputs().loading; }));
    EXPECT_EQ(shown<QWidget>(QStringLiteral("section_placeholder_points")), nullptr);
    ASSERT_EQ(panel()->inputs().points.size(), 1u);
    auto* tiles = panel()->findChild<MetricTileGroup*>();
    ASSERT_NE(tiles, nullptr);
    EXPECT_EQ(tiles->valueText(0), QStringLiteral("1"));
    EXPECT_EQ(tiles->valueText(1), QStringLiteral("2"));
    // One point: it cannot be retired.
    EXPECT_FALSE(panel()->findChild<QAbstractButton*>(QStringLiteral("points-delete"))->isEnabled());

    // «Добавить точку», the name with stray blanks, «Создать».
    click(enabledButton(QStringLiteral("points-add")));
    // The typed name has blanks at both ends and three in the middle; the row checked below holds
    // «Парк Горького», trimmed and with single blanks.
    ASSERT_NO_FATAL_FAILURE(enterName(QStringLiteral("  Парк   Горького "), QStringLiteral("Создать")));
    ASSERT_NO_FATAL_FAILURE(waitForStatus("Точка создана локально и поставлена в очередь синхронизации"));
    const std::vector<std::string> created = rows(
        "SELECT entity_id || '|' || revision || '|' || json_extract(payload_json,'$.name') FROM "
        "next_entity_cache WHERE entity_type='rental_points' AND entity_id <> '" +
        std::string(kPointsCentre) + "'");
    // Guards created[0] below, and shows that one click made one row and no more.
    ASSERT_EQ(created.size(), 1u);
    // The id is made while the point is created, so the test learns it from the row: everything
    // before the first '|', a sign that the id itself does not contain.
    const std::string id = created[0].substr(0, created[0].find('|'));
    EXPECT_EQ(created[0], id + "|1|Парк Горького");
    // Queued (this server's answers come with the sync below).
    EXPECT_EQ(rows("SELECT entity_type || '|' || entity_id FROM next_outbox_events"),
              std::vector<std::string>{"rental_points|" + id});
    ASSERT_TRUE(runUntil([&] { return panel() != nullptr && panel()->inputs().points.size() == 2u; }));
    saveShots(QStringLiteral("points_admin"));
    setAppDarkMode(false);
    // Lets the events of the theme change run before the sync starts.
    for (int turn = 0; turn < 3; ++turn) spinPending();
    ASSERT_NO_FATAL_FAILURE(sync());

    // The new point's row makes it the workspace's point.
    int rowIndex = -1;
    ASSERT_TRUE(runUntil([&] {
        const std::vector<RentalPoint>& points = panel()->inputs().points;
        for (std::size_t i = 0; i < points.size(); ++i)
            if (points[i].external_id == id) rowIndex = static_cast<int>(i);
        return rowIndex >= 0 && !view->state().busy;
    }));
    DataListView* list = panel()->list();
    // The index in inputs().points serves as the list row, which holds as long as the list keeps
    // that order. visualRect() is in viewport coordinates, so the click goes to the viewport and
    // not to the list widget.
    const QRect rect = list->visualRect(list->model()->index(rowIndex, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    // Waits on the panel's own inputs, because the rename button acts on the point selected there.
    ASSERT_TRUE(runUntil([&] {
        return panel() != nullptr && panel()->inputs().selectedPoint &&
               panel()->inputs().selectedPoint->external_id == id && !view->state().busy;
    })) << view->state().statusMessage()
        << " "
        << (panel()->inputs().selectedPoint ? panel()->inputs().selectedPoint->external_id.value_or("-") +
                                                  std::to_string(panel()->inputs().selectedPoint->id)
                                            : std::string("none"))
        << " " << (view->state().selectedPoint ? view->state().selectedPoint->external_id.value_or("-") : "none");

    // «Переименовать» with the new name.
    click(enabledButton(QStringLiteral("points-rename")));
    ASSERT_NO_FATAL_FAILURE(enterName(QStringLiteral("Парк Горького, вход 2"), QStringLiteral("Сохранить название")));
    // The switch's background refresh may report after the rename's notice.
    ASSERT_TRUE(runUntil([&] {
        const std::string status = view->state().statusMessage();
        return !view->state().busy && (status == "Название изменено. ID точки и вся история операций сохранены" ||
                                       status == "Данные обновлены с сервера.");
    })) << view->state().statusMessage();
    // Still a single row under the old id, now at revision 2: a rename rewrites the point and does
    // not make another.
    EXPECT_EQ(rows("SELECT revision || '|' || json_extract(payload_json,'$.name') FROM next_entity_cache WHERE "
                   "entity_id='" +
                   id + "'"),
              std::vector<std::string>{"2|Парк Горького, вход 2"});
    ASSERT_NO_FATAL_FAILURE(sync());

    // «Удалить точку», «Вывести из работы»: a tombstone; the workspace on all
    // points.
    click(enabledButton(QStringLiteral("points-delete")));
    QWidget* retire = nullptr;
    ASSERT_TRUE(runUntil([&] { return (retire = shown<QWidget>(QStringLiteral("point-retire-dialog"))) != nullptr; }));
    EXPECT_TRUE(showsDrawnIcon(retire->findChild<QAbstractButton*>(QStringLiteral("point-retire-confirm"))));
    click(retire->findChild<QAbstractButton*>(QStringLiteral("point-retire-confirm")));
    ASSERT_NO_FATAL_FAILURE(
        waitForStatus("Точка выведена из работы локально. История сохранена, изменение поставлено в очередь"));
    // The row stays in the cache with its operation set to "delete", so a retired point is
    // recognised by the operation and not by a missing row.
    EXPECT_EQ(rows("SELECT operation || '|' || revision FROM next_entity_cache WHERE entity_id='" + id + "'"),
              std::vector<std::string>{"delete|3"});
    EXPECT_EQ(view->state().selectedPointKey(), "*");
    ASSERT_NO_FATAL_FAILURE(sync());
    // A rename travels as an upsert like the create, so the first two entries are equal and only
    // their number shows that both were sent.
    EXPECT_EQ(pushed, (std::vector<std::string>{"upsert|" + id, "upsert|" + id, "delete|" + id}));
    // Counts Pending events only; an event kept under another status after sending does not
    // disturb the check.
    EXPECT_EQ(rows("SELECT count(*) FROM next_outbox_events WHERE entity_id='" + id + "' AND status='Pending'"),
              std::vector<std::string>{"0"});
}

// The cached lists are read once per change of the shell's lists: a screen
// built anew while they stay shows the read of the one before at once, and
// a change of the lists makes the next screen read them again.
TEST_F(PointsWindowTest, AScreenBuiltAnewKeepsTheReadOfTheListsUntilTheyChange) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    // The one object that all three screens share, and so the place where a read can outlive the
    // screen that asked for it.
    auto points = std::make_shared<ShellRentalPoints>(view->runtime());
    const auto bikesShown = [](PointsAdminPanel& screen) { return screen.findChild<MetricTileGroup*>()->valueText(1); };
    std::unique_ptr<QWidget> first(buildPointsSection(points));
    auto* firstPanel = static_cast<PointsAdminPanel*>(first.get());
    EXPECT_TRUE(firstPanel->inputs().loading);
    ASSERT_TRUE(runUntil([&] { return !firstPanel->inputs().loading; }));
    EXPECT_EQ(bikesShown(*firstPanel), QStringLiteral("2"));
    // Destroyed before the next screen is built, so that one cannot take its figures from a living
    // panel.
    first.reset();

    // A bike written straight into the cache, the shell's lists unchanged.
    EntityCacheStore& cache = view->runtime().services.entityCache.get();
    // Written without a scoped refresh, so the cache holds three bikes while the shell's lists
    // still count as unchanged.
    cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
        cache.upsertEntityCacheRow(db, std::nullopt, "7c2e0000-0000-4000-8000-0000000000e3", "bikes",
                                   Json{{"id", "7c2e0000-0000-4000-8000-0000000000e3"},
                                        {"name", "Merida Big Seven"},
                                        {"point_id", kPointsCentre},
                                        {"status", "free"}},
                                   1, "upsert");
    });
    std::unique_ptr<QWidget> second(buildPointsSection(points));
    auto* secondPanel = static_cast<PointsAdminPanel*>(second.get());
    // Checked without any waiting: the kept read has to be there as soon as the screen is built.
    // It still says 2, which proves that the cache was not read again.
    EXPECT_FALSE(secondPanel->inputs().loading);
    EXPECT_EQ(bikesShown(*secondPanel), QStringLiteral("2"));
    second.reset();

    // Raising the generation is enough to mark the lists as changed; no row is written here, and
    // the third bike is the one stored above.
    ++view->runtime().state.workspaceListsGeneration;
    std::unique_ptr<QWidget> third(buildPointsSection(points));
    auto* thirdPanel = static_cast<PointsAdminPanel*>(third.get());
    EXPECT_TRUE(thirdPanel->inputs().loading);
    ASSERT_TRUE(runUntil([&] { return !thirdPanel->inputs().loading; }));
    EXPECT_EQ(bikesShown(*thirdPanel), QStringLiteral("3"));
}

// Each change of the lists reaches the counts of the next screen: a bike
// moves to the other point, a rental opens there and closes, and open
// repairs come in, two of them one order entered twice (one repair) and a
// third like them but for another client (a repair of its own). Every step
// shows what a whole read of the cache counts.
TEST_F(PointsWindowTest, TheCountsFollowEveryChangeOfTheLists) {
    // Must come before signIn(), which runs the seed.
    seedRiverside = true;
    ASSERT_NO_FATAL_FAILURE(signIn());
    auto points = std::make_shared<ShellRentalPoints>(view->runtime());
    // Compares the screen with the expected figures and with a whole read. shownLoads() has to run
    // first, as it fills shownPoints for the second comparison.
    const auto expectLoads = [&](const std::map<std::string, std::string>& expected) {
        const std::map<std::string, std::string> shown = shownLoads(points);
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(shown, wholeReadLoads(shownPoints));
    };
    ASSERT_NO_FATAL_FAILURE(expectLoads({{"Центральная", "2/0/0"}, {"Набережная", "1/0/0"}}));

    // The whole record is written again with another point_id. One bike leaves the centre (2 to 1)
    // and joins the riverside (1 to 2).
    change({{"bikes", Json{{"id", kMovedBike},
                           {"name", "Forward Sporting 27,5"},
                           {"point_id", kPointsRiverside},
                           {"status", "free"}}}});
    ASSERT_NO_FATAL_FAILURE(expectLoads({{"Центральная", "1/0/0"}, {"Набережная", "2/0/0"}}));

    const Json rental = {{"id", "7c2e0000-0000-4000-8000-0000000000f1"},
                         {"client_id", kFirstClient},
                         {"point_id", kPointsRiverside},
                         {"status", "active"},
                         {"start_time", "2026-05-01T10:00:00Z"},
                         {"total_amount", 700}};
    // The rental and its item go in as one change, so no refresh sees the rental without its bike.
    // The inventory stays at 2 afterwards: a bike that is out still counts.
    change({{"rentals", rental},
            {"rental_items", Json{{"id", "7c2e0000-0000-4000-8000-0000000000f2"},
                                  {"rental_id", rental["id"]},
                                  {"bike_id", kMovedBike},
                                  {"status", "active"}}}});
    ASSERT_NO_FATAL_FAILURE(expectLoads({{"Центральная", "1/0/0"}, {"Набережная", "2/1/0"}}));

    // Only the rental is closed; its item row stays "active". The active count falls from 1 to 0
    // through the rental's own status.
    Json closed = rental;
    closed["status"] = "closed";
    closed["end_time"] = "2026-05-01T12:00:00Z";
    change({{"rentals", closed}});
    ASSERT_NO_FATAL_FAILURE(expectLoads({{"Центральная", "1/0/0"}, {"Набережная", "2/0/0"}}));

    const auto repair = [](const char* id, const char* client) {
        return std::pair<std::string, Json>("repairs", Json{{"id", id},
                                                            {"client_id", client},
                                                            {"point_id", kPointsRiverside},
                                                            {"master_id", kPointsBoss},
                                                            {"status", "in_progress"},
                                                            {"problem_description", "Скрипит цепь"},
                                                            {"created_at", "2026-05-01T10:00:00Z"}});
    };
    // The first two differ in id alone and count as one repair; the third has another client and
    // counts by itself. Three rows thus give 2.
    change({repair("7c2e0000-0000-4000-8000-0000000000a1", kFirstClient),
            repair("7c2e0000-0000-4000-8000-0000000000a2", kFirstClient),
            repair("7c2e0000-0000-4000-8000-0000000000a3", kSecondClient)});
    ASSERT_NO_FATAL_FAILURE(expectLoads({{"Центральная", "1/0/0"}, {"Набережная", "2/0/2"}}));
}

}  // namespace
}  // namespace nurv::testing
