// The partner section on the shell screen (next backend) against the fake
// server. A super-administrator signed in by keyboard opens «Партнёры»: the
// list comes from the server, «Велопрокат Север» shows its statistics with
// "Требуется сверка" while the period is not reconciled, the ranking's
// "Все велосипеды (9)", the payout history paged 100, 200, 230, a bike
// given to the partner through the picker and the owner dialog (the
// request in the server's log, the cached bike's partner by sqlite3) and a
// payout with its receipt stored; a withdrawal request paid or refused
// shows in the requests at once, and so does an account linked or
// unlinked. A partner signed in sees his own
// cabinet without the company's share and requests a payout. Screenshots
// light and dark.

#include "core/text/money.h"
#include "core/text/money_format.h"
#include "navigation/catalog/catalog_document.h"
#include "partners/client/partner_rentals_api_client.h"
#include "partners/screens/panels/partner_fleet_panels.h"
#include "partners/screens/panels/partner_stats_blocks.h"
#include "partners/screens/partner_section.h"
#include "partners/screens/partner_statistics_page.h"
#include "partners/screens/partner_workspace.h"
#include "partners/screens/payout_history_dialog.h"
#include "shell/state/shell_partner_route.h"
#include "shell/state/shell_workspace_lists.h"
#include "ui/dialogs/date_range_dialog.h"

#include "staff_window_fixture.h"
#include "support/partner_routes.h"
#include "support/sqlite3_cli.h"
#include "ui/ui_screenshots.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include "support/async_test.h"
#include "support/drawn_icon.h"

namespace nurv::testing {
namespace {

// Drives the partner section through the shell's own widgets against a scripted server, and judges
// each step by widget text, by the server's request log and by rows read from the database file.
// SetUp joins shell, client and routes; a test then signs in, waits for the workspace to settle
// and works on the page. The dashboard route reads a fixture field at each request and the
// withdrawal route a shared map, so a figure changed by a test shows after the page has asked
// again. That is how the tests tell a reloaded page from a stale one. The closing date range test
// needs neither shell nor server.
constexpr const char* kSectionPoint = "7c2e0000-0000-4000-8000-000000000031";
constexpr const char* kSectionBoss = "7c2e0000-0000-4000-8000-000000000033";
constexpr const char* kSever = "0b6f7d1e-3c1a-4c55-9d0e-7a1b2c3d4e71";
constexpr const char* kYug = "0b6f7d1e-3c1a-4c55-9d0e-7a1b2c3d4e72";
// This bike is seeded into the local cache and has its own assignment route, but it is not in the
// answer of the partner's bikes route, which holds pb-1 alone.
constexpr const char* kBike = "7a110000-0000-4000-8000-000000000042";

// A free function, not a coroutine lambda: parameters taken by value live in the coroutine frame
// until the request ends, while the captures of a coroutine lambda stay in the closure object,
// which may be gone when the coroutine resumes. The runtime is a plain pointer and has to outlive
// the task.
QCoro::Task<Json> sectionPartnerRoute(AppShellRuntime* runtime, std::string method, std::string path,
                                      std::optional<Json> body) {
    co_return co_await partnerRouteRequest(runtime, std::move(method), std::move(path), std::move(body));
}

// Sends each character as the text of a key event with no real key code, so Cyrillic letters and
// the decimal comma need no key mapping. The text goes in at the cursor and nothing is cleared
// first. The widget must not be null, as it is used at once.
void typeKeys(QWidget* widget, const QString& text) {
    widget->setFocus();
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Figures fall in even steps so that the bikes rank in the order of n: bike 0 has 20 rentals,
// "4000.00" paid and "2000.00" accrued, bike 8 has 12 rentals, "2400.00" and "1200.00". Accrued is
// half of the paid rent here, whatever share the dashboard states. Keep n at 20 or below, or the
// rentals and the money turn negative.
Json dashboardBike(int n, const char* status) {
    return Json{{"id", "pb-" + std::to_string(n)},
                {"inventory_number", std::to_string(100 + n)},
                {"name", n % 2 == 0 ? "Stels Navigator" : "Forward Sporting"},
                {"status", status},
                {"completed_rentals", 20 - n},
                {"rental_minutes", 300 + 45 * n},
                {"distance_km", 12.5 * n},
                {"paid_rent_net", std::to_string(4000 - 200 * n) + ".00"},
                {"accrued", std::to_string(2000 - 100 * n) + ".00"}};
}

// One payout of the history, built from its index alone, so the same index gives the same item on
// any page. The day runs from 01 to 28 and starts again, which is valid in any month: n = 8 gives
// "09", n = 9 gives "10" without the padding zero, n = 28 gives "01" again. Item 1 is the
// cancelled one. With 250.00 each, 230 items make the 57500.00 that the routes report as paid out.
Json payoutItem(int n) {
    return Json{
        {"amount", "250.00"},
        {"occurred_at", "2026-12-" + std::string(n % 28 < 9 ? "0" : "") + std::to_string(n % 28 + 1) + "T10:30:00Z"},
        {"state", n == 1 ? "cancelled" : "applied"},
        {"cancel_reason", n == 1 ? " Ошибка суммы " : ""},
        {"payment_method", n % 3 == 0 ? "cash" : "transfer"},
        {"point_name", "Набережная"},
        {"actor_name", "Егоров Павел"},
        {"comment", n == 0 ? "За ноябрь" : ""}};
}

// GoogleTest makes a new fixture object for each test, so what a test does to the figures or the
// withdrawal map ends with it. The lookups come in two kinds: visibleInWorkspace and tileValue
// look once, while inWorkspace, labelText, waitShown and settledWorkspace run the event loop until
// the thing appears or the wait ends.
class PartnersSectionWindowTest : public StaffWindowTest {
protected:
    // The order matters: the section holder is registered with the screens while it is still
    // empty, because the client needs the runtime of the view that buildBossShell makes. The
    // client is put into the holder afterwards, and the cabinet is installed once it is there. The
    // qualified call goes straight to AppShellViewTest's SetUp and passes over any override
    // between the two classes.
    void SetUp() override {
        AppShellViewTest::SetUp();
        section = std::make_shared<PartnerSectionClient>();
        buildBossShell([this](SectionScreenRegistry& registry) { registerPartnerSectionScreens(registry, section); },
                       kSectionBoss, kSectionPoint, "9");
        AppShellRuntime* runtime = &view->runtime();
        // Nobody is signed in yet, so the actor and the login scope are given as functions that
        // read the runtime when they are called. Until a login the actor is an empty string.
        section->client = std::make_shared<PartnerRentalsApiClient>(
            [runtime](std::string method, std::string path, std::optional<Json> body) {
                return sectionPartnerRoute(runtime, std::move(method), std::move(path), std::move(body));
            },
            database.get(), [runtime] { return runtime->state.actorUserId.value_or(std::string()); }, server.baseUrl(),
            [runtime] { return shellPartnerLoginScope(*runtime); });
        std::shared_ptr<PartnerSectionClient> slot = section;
        // Requests made through the runtime go through the client as well. The lambda holds the
        // section holder, not the client, so it uses whichever client the holder has at the time
        // of the call; the holder must have one by then.
        runtime->partnerRequest = [slot](std::string method, std::string path, std::optional<Json> body) {
            return slot->client->send(std::move(method), std::move(path), std::move(body));
        };
        installPartnerCabinet(*view, section);
        routePartnerServer();
    }

    // Most routes give a fixed answer; those written as lambdas work theirs out at each request. A
    // test that routes the same method and path again replaces the answer set here, and should do
    // so before the step that asks for it.
    void routePartnerServer() {
        server.route("GET", "/health", FakeResponse::json(200, Json{{"status", "ok"}}));
        server.route("GET", "/api/partner-rentals/capabilities",
                     FakeResponse::json(200, Json{{"fleet_statistics_version", 1},
                                                  {"withdrawal_requests_version", 1},
                                                  {"statistics_dashboard_version", 1},
                                                  {"payout_history_version", 1}}));
        // The settings and the partner list belong to the staff view: the cabinet test checks that
        // a signed-in partner asks for neither.
        server.route("GET", "/api/partner-rentals/settings",
                     FakeResponse::json(200, Json{{"enabled", false}, {"revision", 2}}));
        Json sever = partnerRouteRecord(kSever, "Велопрокат Север");
        // The share is in basis points: 4500 is 45%, which the list row shows as «Доля 45%».
        sever["share_bps"] = 4500;
        // The order of the list is relied on: Север comes first, so the tests reach it as
        // partner-list-row-0.
        routePartnerList(server, {sever, partnerRouteRecord(kYug, "Велопрокат Юг")});
        server.route("GET", "/api/partner-rentals/me", FakeResponse::json(200, sever));
        server.route("GET", "/api/partner-rentals/bikes",
                     FakeResponse::json(200, Json{{"items", Json::array({Json{{"id", "pb-1"},
                                                                              {"inventory_number", "101"},
                                                                              {"name", "Forward Sporting"},
                                                                              {"point_name", "Набережная"},
                                                                              {"status", "available"}}})},
                                                  {"limit", 100}}));
        server.route(
            "GET", "/api/partner-rentals/rentals",
            FakeResponse::json(200, Json{{"items", Json::array({Json{{"bike_id", "pb-1"},
                                                                     {"start_time", "2026-12-20T10:00:00Z"},
                                                                     {"planned_end_time", "2026-12-21T10:00:00Z"},
                                                                     {"status", "closed"}}})},
                                         {"limit", 100}}));
        // The sums agree with the dashboard's months: 9800 + 11200 + 11400 = 32400 of paid rent,
        // and 45% of that is the 14580.00 accrued. Keep them in step when changing either.
        server.route("GET", "/api/partner-rentals/settlements",
                     FakeResponse::json(200, Json{{"currency", "RUB"},
                                                  {"paid_rent_net", "32400.00"},
                                                  {"accrued", "14580.00"},
                                                  {"paid_out", "57500.00"},
                                                  {"outstanding", "1240.50"},
                                                  {"opening_outstanding", "0.00"},
                                                  {"closing_outstanding", "1240.50"},
                                                  {"unreconciled_count", 0},
                                                  {"complete", true},
                                                  {"items", Json::array()},
                                                  {"total", 0}}));
        // The figures are read when the request arrives, not when the route is set, so a test can
        // change the dashboard field between two loads and see the new value after the second.
        server.route("GET", "/api/partner-rentals/dashboard", [this](const RecordedRequest&) {
            return FakeResponse::json(200, serving::partnerDashboardAnswer(dashboard));
        });
        // Serves pages of 100 out of 230 whatever limit is asked for: offset 0 gives items 0 to
        // 99, offset 200 gives the last 30, and an offset of 230 or more gives an empty list. The
        // request must carry a numeric offset, since std::stoi throws on anything else.
        server.route("GET", "/api/partner-rentals/payouts", [](const RecordedRequest& request) {
            const int offset = std::stoi(partnerQueryValue(request, "offset"));
            Json items = Json::array();
            for (int i = offset; i < std::min(offset + 100, 230); ++i) items.push_back(payoutItem(i));
            return FakeResponse::json(200, Json{{"items", items}, {"paid_total", "57500.00"}, {"total", 230}});
        });
        // The answer is the same whatever the body says, so a test has to count the request to
        // know that it was sent. The revision 4 is one above the 3 with which seedShell stores the
        // bike.
        server.route("POST", std::string("/api/partner-rentals/bikes/") + kBike + "/assignment",
                     FakeResponse::json(200, Json{{"id", kBike},
                                                  {"name", "Merida Big Nine"},
                                                  {"status", "available"},
                                                  {"point_id", kSectionPoint},
                                                  {"inventory_number", 42},
                                                  {"partner_id", kSever},
                                                  {"partner_name", "Велопрокат Север"},
                                                  {"partner_share_bps", 4500},
                                                  {"partner_terms_version", 1},
                                                  {"minimum_duration_hours", 24},
                                                  {"revision", 4}}));
        routePartnerPayouts(server, kSever);
        // The route and the fixture share one map, empty at first. Tests fill or change the map
        // behind the pointer; pointing the field at a new map would leave the route with the old
        // one.
        withdrawals = std::make_shared<std::map<std::string, std::vector<Json>>>();
        routePartnerWithdrawals(server, withdrawals);
        // Echoes the request back as a pending one but does not add it to the withdrawal map, so a
        // list read afterwards does not contain it.
        server.route("POST", "/api/partner-rentals/withdrawal-requests", [](const RecordedRequest& request) {
            return FakeResponse::json(200, serving::partnerWithdrawalRequestAnswer(request.json(), kSever, "pending"));
        });
        dashboard.partnerId = kSever;
        dashboard.name = "Велопрокат Север";
        dashboard.shareBps = 4500;
        // An incomplete period with two unreconciled items is the starting state: the money tiles
        // then read «Требуется сверка» and the notice names the number 2. A test that wants
        // amounts has to set complete and clear the count before the page loads.
        dashboard.complete = false;
        dashboard.unreconciledCount = 2;
        const char* statuses[] = {"rented",   "available", "available",   "maintenance", "rented",
                                  "reserved", "available", "written_off", "available"};
        // Nine bikes are one more than the eight rows of the folded ranking, which is what gives
        // the toggle something to unfold. The loop bound has to match the number of statuses.
        for (int n = 0; n < 9; ++n) dashboard.bikes.push_back(dashboardBike(n, statuses[n]));
        // Each month's accrued sum is 45% of its paid rent: 9800.00 gives 4410.00, 11200.00 gives
        // 5040.00 and 11400.00 gives 5130.00.
        dashboard.months = {Json{{"month", "2026-10"},
                                 {"paid_rent_net", "9800.00"},
                                 {"accrued", "4410.00"},
                                 {"paid_out", "4000.00"},
                                 {"completed_rentals", 41}},
                            Json{{"month", "2026-11"},
                                 {"paid_rent_net", "11200.00"},
                                 {"accrued", "5040.00"},
                                 {"paid_out", "5000.00"},
                                 {"completed_rentals", 52}},
                            Json{{"month", "2026-12"},
                                 {"paid_rent_net", "11400.00"},
                                 {"accrued", "5130.00"},
                                 {"paid_out", "0.00"},
                                 {"completed_rentals", 22}}};
        // The recent payouts are the first three items of the history route, and the total and the
        // count repeat what that route answers, so the page and the history dialog tell the same
        // story.
        dashboard.recentPayouts = {payoutItem(0), payoutItem(1), payoutItem(2)};
        dashboard.paidOutTotal = "57500.00";
        dashboard.payoutsCountTotal = 230;
        dashboard.outstanding = "1240.50";
    }

    // Runs as the callback of signInBoss and writes the point and its bike in one transaction. The
    // bike's point_id refers to the point stored beside it, and the bike has no partner_id, so it
    // starts without an owner.
    void seedShell() {
        EntityCacheStore& store = view->runtime().services.entityCache.get();
        store.runEntityCacheTransaction([&](SqliteDatabase& db) {
            store.upsertEntityCacheRow(db, std::nullopt, kSectionPoint, "rental_points",
                                       Json{{"id", kSectionPoint}, {"name", "Набережная"}}, 1, "upsert");
            store.upsertEntityCacheRow(db, std::nullopt, kBike, "bikes",
                                       Json{{"id", kBike},
                                            {"name", "Merida Big Nine"},
                                            {"status", "available"},
                                            {"point_id", kSectionPoint},
                                            {"inventory_number", 42}},
                                       3, "upsert");
        });
    }

    // The boss signed in, the first load of the workspace done (it opens the
    // rentals), then «Партнёры».
    void openPartnersSection() {
        signInBoss([this] { seedShell(); });
        // Two idle flags do not prove that a load has taken place, as both may be false before it
        // begins. The exact status text marks its end, so a change of that wording makes this wait
        // run out.
        ASSERT_TRUE(runUntil([this] {
            return !view->state().busy && !view->state().syncRunning &&
                   view->state().statusMessage() == "Данные с сервера загружены, можно работать.";
        })) << view->state().statusMessage();
        if (tours.pickerOpen()) tours.closePicker();
        // The organisation's menu offers «Партнёры» (the section is reached
        // only through it).
        CatalogDocument menu;
        menu.kind = "menu";
        CatalogEntry rental;
        rental.id = "rental";
        rental.title = "Прокат";
        rental.properties = Json{{"screen", "rental"}};
        CatalogEntry partners;
        partners.id = "partners";
        partners.title = "Партнёры";
        partners.properties = Json{{"screen", "partners"}};
        menu.entries = {rental, partners};
        // The menu is replaced as a whole inside one state change, and before openSection. The
        // lambda takes a copy of the menu, so it does not depend on the local variable. The load
        // that follows is not awaited here: callers go on with settledWorkspace.
        view->state().applyChange([this, menu] { view->state().workspace.menuCatalog = menu; });
        static_cast<void>(openSection(&view->state(), AppSection::partners));
    }
    // A workspace whose section has been left can still exist as a hidden child of the host, so
    // existence is not enough. Null therefore means that no workspace is on the screen, which the
    // reopening test uses to see that the section was left.
    PartnerWorkspace* workspace() const {
        for (PartnerWorkspace* found : host->findChildren<PartnerWorkspace*>())
            if (found->isVisible()) return found;
        return nullptr;
    }
    // The workspace once its load and its statistics are done.
    PartnerWorkspace* settledWorkspace() {
        PartnerWorkspace* shownWorkspace = nullptr;
        // The workspace is looked up afresh on each turn, since the widget may appear or be
        // replaced during the wait. It counts as settled when it is not busy and its statistics
        // page exists, has stopped loading and holds a dashboard. If the wait runs out, the last
        // workspace seen is returned, which may be null or still loading.
        runUntil([&] {
            shownWorkspace = workspace();
            if (shownWorkspace == nullptr || shownWorkspace->state()->busy) return false;
            auto* stats = shownWorkspace->findChild<PartnerStatisticsPage*>();
            return stats != nullptr && !stats->state()->loading && stats->state()->dashboard.has_value();
        });
        return shownWorkspace;
    }
    // Looks once and does not wait, so it suits checks that something is absent, where a waiting
    // lookup would use up its whole time. The matches are searched from the end and hidden ones
    // are passed over, so of several widgets with the same name the last visible one is taken.
    template <typename T = QWidget>
    T* visibleInWorkspace(const QString& name) const {
        PartnerWorkspace* shownWorkspace = workspace();
        if (shownWorkspace == nullptr) return nullptr;
        const QList<T*> found = shownWorkspace->findChildren<T*>(name);
        for (auto it = found.rbegin(); it != found.rend(); ++it)
            if ((*it)->isVisible()) return *it;
        return nullptr;
    }
    // The shown part of the workspace, waited for on the test clock.
    template <typename T = QWidget>
    T* inWorkspace(const QString& name) {
        T* found = nullptr;
        // The pointer is good for the next step only as long as the page keeps the widget, so
        // tests ask for a button again after a reload. Unlike waitShown this does not require the
        // widget to be enabled; click checks that.
        runUntil([&] { return (found = visibleInWorkspace<T>(name)) != nullptr; });
        return found;
    }
    QString labelText(const QString& name) {
        auto* label = inWorkspace<QLabel>(name);
        return label == nullptr ? QStringLiteral("<none>") : label->text();
    }
    QString tileValue(const char* key) const {
        auto* tile = visibleInWorkspace<StatsMetricTile>(QString::fromLatin1(key));
        return tile == nullptr ? QStringLiteral("<none>") : tile->valueText();
    }
    // For dialogs and their parts, which are not children of the workspace. A widget counts once
    // it is shown and enabled. When the wait ends without success the last lookup is returned,
    // possibly null or still disabled, so callers check it.
    template <typename T = QWidget>
    T* waitShown(const QString& name) {
        T* found = nullptr;
        runUntil([&] { return (found = shown<T>(name)) != nullptr && found->isEnabled(); });
        return found;
    }
    // A disabled widget would swallow the mouse event without a sign, so that is turned into a
    // failure with the widget's name. The ASSERT macros leave this function, not the test that
    // called it.
    static void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isEnabled()) << widget->objectName().toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }
    // Compares the path without its query string and counts from the start of the test. Tests that
    // care about one action take the count before it and compare afterwards.
    std::size_t requestsTo(const std::string& method, const std::string& path) const {
        std::size_t n = 0;
        for (const RecordedRequest& request : server.requests())
            if (request.method == method && request.path == path) ++n;
        return n;
    }
    // Reads the database file from outside the program, through the sqlite3 tool, so it sees what
    // has been committed and not what the program merely holds in memory. One string comes back
    // for each row.
    std::vector<std::string> rows(const std::string& sql) { return sqlite3Lines(*database->filePath(), sql); }

    // The section in both modes: the switch restyles the same section.
    void saveSectionShots(const QString& name) {
        PartnerWorkspace* before = workspace();
        // Several turns of the event loop follow each switch so that queued restyling and layout
        // are done before the picture is taken. The light mode is set again at the end, because
        // the following steps run in the same window.
        for (const bool dark : {false, true}) {
            setAppDarkMode(dark);
            for (int turn = 0; turn < 3; ++turn) spinPending();
            EXPECT_EQ(workspace(), before);
            host->repaint();
            EXPECT_TRUE(saveScreenshot(*host, name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"))));
        }
        setAppDarkMode(false);
        for (int turn = 0; turn < 3; ++turn) spinPending();
    }
    // A dialog made anew in each mode.
    void saveDialogShots(const std::function<QWidget*()>& open, const QString& name) {
        for (const bool dark : {false, true}) {
            setAppDarkMode(dark);
            for (int turn = 0; turn < 3; ++turn) spinPending();
            // The dialog is opened after the mode is set, once for each mode, so the callback has
            // to work twice in a row. It returns null when the dialog did not come up, and that
            // ends the function.
            QWidget* dialog = open();
            ASSERT_NE(dialog, nullptr);
            for (int turn = 0; turn < 3; ++turn) spinPending();
            dialog->repaint();
            EXPECT_TRUE(saveScreenshot(*dialog, name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"))));
            // The first dialog has to be gone before the next round opens its own, or a lookup by
            // name could find the old one. A widget that is no QDialog is left open.
            if (auto* shownDialog = qobject_cast<QDialog*>(dialog)) shownDialog->reject();
            for (int turn = 0; turn < 3; ++turn) spinPending();
        }
        setAppDarkMode(false);
        for (int turn = 0; turn < 3; ++turn) spinPending();
    }

    // The holder is shared by the registered screens, the cabinet and the runtime's request
    // function, so all of them see the client that SetUp puts into it.
    std::shared_ptr<PartnerSectionClient> section;
    serving::PartnerDashboardFigures dashboard;
    std::shared_ptr<std::map<std::string, std::vector<Json>>> withdrawals;
};

// One long run in one window, where later steps build on earlier ones: the partner chosen first is
// the one whose history, bikes and payout follow, and the owner set by the assignment is read back
// when the picker is opened again. Each step closes its dialog and lets the workspace settle
// before the next.
TEST_F(PartnersSectionWindowTest, SuperAdministratorManagesThePartnerFromTheSection) {
    ASSERT_NO_FATAL_FAILURE(openPartnersSection());
    PartnerWorkspace* shownWorkspace = settledWorkspace();
    ASSERT_NE(shownWorkspace, nullptr) << server.requestLog();
    EXPECT_GE(requestsTo("GET", "/api/partner-rentals/partners"), 1U);
    EXPECT_EQ(shownWorkspace->objectName(), QStringLiteral("partners_workspace"));
    // The key of the workspace begins with the role and the user, here the manager with id 41; a
    // partner's own cabinet has a key with another prefix. Searching backwards from position 0
    // makes this a test for the beginning of the string.
    EXPECT_EQ(shownWorkspace->state()->key.rfind("partner-manager:41:", 0), 0U);

    // The list from the server; «Велопрокат Север» chosen by mouse.
    QWidget* north = inWorkspace(QStringLiteral("partner-list-row-0"));
    ASSERT_NE(north, nullptr);
    EXPECT_EQ(north->findChild<QLabel*>(QStringLiteral("partner-list-row-0-card-subtitle"))->text(),
              QStringLiteral("Доля 45% · Действует"));
    click(north);
    // Choosing a row starts another load, so the workspace is awaited again before its selection
    // is read.
    shownWorkspace = settledWorkspace();
    ASSERT_NE(shownWorkspace, nullptr);
    ASSERT_TRUE(shownWorkspace->state()->selected);
    EXPECT_EQ(shownWorkspace->state()->selected->name, "Велопрокат Север");
    EXPECT_EQ(labelText(QStringLiteral("partner_selected_title")), QStringLiteral("Велопрокат Север"));
    const RecordedRequest* asked = nullptr;
    // The loop goes on to the end of the log, so the request kept is the latest one, which belongs
    // to the row just clicked and not to the load that opened the section.
    for (const RecordedRequest& request : server.requests())
        if (request.path == "/api/partner-rentals/dashboard") asked = &request;
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(partnerQueryValue(*asked, "partner_id"), kSever);

    // The partner dialogs are offered: terms, a new partner, requisites.
    EXPECT_NE(inWorkspace(QStringLiteral("partner_edit_terms")), nullptr);
    // The new partner's button: its words, and its plus drawn as an icon, not
    // as a glyph the interface fonts may lack.
    auto* addPartner = inWorkspace<QPushButton>(QStringLiteral("partners_list_add"));
    ASSERT_NE(addPartner, nullptr);
    EXPECT_EQ(addPartner->text(), QStringLiteral("Добавить партнёра"));
    EXPECT_TRUE(showsDrawnIcon(addPartner));
    EXPECT_NE(inWorkspace(QStringLiteral("partner-action-requisites")), nullptr);
    // This lookup does not wait, so the absence means something because the lookups just before
    // have already waited for the same page's buttons.
    EXPECT_EQ(visibleInWorkspace(QStringLiteral("partner-action-agreements")), nullptr);

    // Not reconciled: the amounts wait for the reconciliation, the payouts show.
    EXPECT_EQ(tileValue("partner-stats-tile-revenue"), QStringLiteral("Требуется сверка"));
    EXPECT_EQ(tileValue("partner-stats-tile-accrued"), QStringLiteral("Требуется сверка"));
    EXPECT_EQ(tileValue("partner-stats-tile-company"), QStringLiteral("Требуется сверка"));
    EXPECT_EQ(tileValue("partner-stats-tile-outstanding"), QStringLiteral("Требуется сверка"));
    // The paid-out sum does not depend on the reconciliation: 5750000 kopecks are the 57500.00 of
    // the dashboard.
    EXPECT_EQ(tileValue("partner-stats-tile-paidOut"),
              QString::fromStdString(formatRublesExact(Money::fromKopecks(5750000))));
    EXPECT_EQ(tileValue("partner-stats-tile-bikes"), QStringLiteral("9"));
    EXPECT_TRUE(labelText(QStringLiteral("stats_notice_text")).startsWith(QStringLiteral("Требуется сверка: 2.")));
    // The notice draws its mark; no font sign stands before the words.
    auto* noticeMark = inWorkspace<QLabel>(QStringLiteral("stats_notice_icon"));
    ASSERT_NE(noticeMark, nullptr);
    EXPECT_FALSE(noticeMark->pixmap().isNull());
    EXPECT_TRUE(noticeMark->text().isEmpty());
    auto* payoutMark = inWorkspace<QLabel>(QStringLiteral("partner_payout_icon"));
    ASSERT_NE(payoutMark, nullptr);
    EXPECT_FALSE(payoutMark->pixmap().isNull());
    auto* toggle = inWorkspace<QPushButton>(QStringLiteral("partner-stats-bikes-toggle"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->text(), QStringLiteral("Все велосипеды (9)"));
    auto* ranking = inWorkspace<PartnerBikeRanking>(QStringLiteral("partner_bike_ranking"));
    ASSERT_NE(ranking, nullptr);
    // The folded ranking has 8 of the 9 rows, although the toggle already names the full number.
    // The click further down brings the ninth.
    EXPECT_EQ(ranking->rowCount(), 8);
    saveSectionShots(QStringLiteral("partners_section_unreconciled"));
    // The button is looked up again because the screenshots have switched the mode twice since it
    // was first found.
    click(inWorkspace<QPushButton>(QStringLiteral("partner-stats-bikes-toggle")));
    ASSERT_TRUE(runUntil([this] {
        auto* all = visibleInWorkspace<PartnerBikeRanking>(QStringLiteral("partner_bike_ranking"));
        return all != nullptr && all->rowCount() == 9;
    }));
    ASSERT_NE(inWorkspace<QPushButton>(QStringLiteral("partner-stats-bikes-toggle")), nullptr);
    EXPECT_EQ(inWorkspace<QPushButton>(QStringLiteral("partner-stats-bikes-toggle"))->text(),
              QStringLiteral("Свернуть"));

    // "Вся история": 100, 200, 230 payouts.
    click(inWorkspace<QPushButton>(QStringLiteral("partner-stats-all-payouts")));
    auto* history = waitShown<PayoutHistoryDialog>(QStringLiteral("payout_history_dialog"));
    ASSERT_NE(history, nullptr);
    // The rows alone are not enough: the next click should come when the page has finished
    // loading, so the loading flag is awaited with them.
    ASSERT_TRUE(runUntil([&] { return history->rowsShown() == 100 && !history->state()->loading; }));
    EXPECT_EQ(history->findChild<QLabel*>(QStringLiteral("branded-dialog-title"))->text(),
              QStringLiteral("История выплат · Велопрокат Север"));
    EXPECT_EQ(
        history->findChild<QLabel*>(QStringLiteral("payout_history_summary"))->text(),
        QString::fromStdString("Всего выплачено " + formatRublesExact(Money::fromKopecks(5750000)) + " · 230 выплат"));
    // The second page is full and the third brings 30 items, so the row count goes from 100 to 200
    // and then to 230.
    for (const int shownRows : {200, 230}) {
        click(history->findChild<QPushButton*>(QStringLiteral("payout_history_more")));
        ASSERT_TRUE(runUntil([&] { return history->rowsShown() == shownRows && !history->state()->loading; }));
    }
    // With all 230 rows loaded the button is hidden but still exists, so its visibility is checked
    // and not its presence. This has to come before the dialog is closed, as nothing inside a
    // closed dialog is visible.
    EXPECT_FALSE(history->findChild<QPushButton*>(QStringLiteral("payout_history_more"))->isVisible());
    const std::vector<std::string> offsets{"0", "100", "200"};
    std::vector<std::string> sent;
    for (const RecordedRequest& request : server.requests())
        if (request.path == "/api/partner-rentals/payouts") sent.push_back(partnerQueryValue(request, "offset"));
    // Comparing the whole list proves the order of the pages and also that none was asked for
    // twice. The page's own recent payouts do not appear here, since they arrive with the
    // dashboard.
    EXPECT_EQ(sent, offsets);
    history->reject();
    spinPending();

    // "Назначить велосипеды": the picker, then the owner dialog.
    saveDialogShots(
        [this]() -> QWidget* {
            settledWorkspace();
            click(inWorkspace<QPushButton>(QStringLiteral("partner_assign_bikes")));
            return waitShown(QStringLiteral("bike_picker_dialog"));
        },
        QStringLiteral("partner_bike_picker"));
    settledWorkspace();
    click(inWorkspace<QPushButton>(QStringLiteral("partner_assign_bikes")));
    QWidget* picker = waitShown(QStringLiteral("bike_picker_dialog"));
    ASSERT_NE(picker, nullptr);
    // Typed in lower case while the bike is called "Merida Big Nine": the search ignores case, and
    // the match becomes row 0.
    typeKeys(picker->findChild<QLineEdit*>(QStringLiteral("bike_picker_search")), QStringLiteral("merida"));
    spinPending();
    click(picker->findChild<QPushButton*>(QStringLiteral("bike-picker-row-0")));
    auto* choice = waitShown<QComboBox>(QStringLiteral("bike-owner-change-choice"));
    ASSERT_NE(choice, nullptr);
    // The choice is on the screen before all its entries are there. Selecting index 1 has to wait
    // until there are three.
    ASSERT_TRUE(runUntil([&] { return choice->count() == 3; }));
    choice->setCurrentIndex(1);
    // Setting the index from code does not send activated, which Qt reserves for a choice made by
    // the user. It is emitted by hand so that the dialog reacts as it would to a click in the
    // list.
    emit choice->activated(1);
    spinPending();
    auto* submit = waitShown<QPushButton>(QStringLiteral("bike-owner-change-submit"));
    ASSERT_NE(submit, nullptr);
    EXPECT_EQ(submit->text(), QStringLiteral("Подтвердить владельца"));
    // Taken before the click, because the reload of the page is recognised by this number going
    // up.
    const std::size_t pageLoads = requestsTo("GET", "/api/partner-rentals/partners");
    click(submit);
    ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("bike-owner-change-dialog")) == nullptr; }));
    // The page loads again once the workspace has been reloaded.
    ASSERT_TRUE(runUntil([&] { return requestsTo("GET", "/api/partner-rentals/partners") > pageLoads; }));
    const std::string assignment = std::string("/api/partner-rentals/bikes/") + kBike + "/assignment";
    ASSERT_EQ(requestsTo("POST", assignment), 1U) << server.requestLog();
    // The bike was stored without a partner_id, so the value found here shows that the server's
    // answer to the assignment was written to the cache. It is read from the file, not from the
    // program's memory.
    EXPECT_EQ(rows("SELECT json_extract(payload_json, '$.partner_id') FROM next_entity_cache WHERE entity_type = "
                   "'bikes' AND entity_id = '" +
                   std::string(kBike) + "'"),
              std::vector<std::string>{kSever});
    shownWorkspace = settledWorkspace();
    ASSERT_NE(shownWorkspace, nullptr);
    // The picker opened again reads the owner the assignment gave.
    click(inWorkspace<QPushButton>(QStringLiteral("partner_assign_bikes")));
    picker = waitShown(QStringLiteral("bike_picker_dialog"));
    ASSERT_NE(picker, nullptr);
    typeKeys(picker->findChild<QLineEdit*>(QStringLiteral("bike_picker_search")), QStringLiteral("merida"));
    spinPending();
    QStringList ownerLines;
    // The texts of all labels in the row are joined, so the check does not depend on which label
    // names the owner. If the row is missing the text stays empty and the expectation fails.
    if (auto* row = picker->findChild<QPushButton*>(QStringLiteral("bike-picker-row-0")))
        for (const QLabel* label : row->findChildren<QLabel*>()) ownerLines << label->text();
    EXPECT_TRUE(ownerLines.join(QLatin1Char('\n')).contains(QStringLiteral("Велопрокат Север")))
        << ownerLines.join(QLatin1Char('\n')).toStdString();
    click(picker->findChild<QPushButton*>(QStringLiteral("bike_picker_close")));
    ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("bike_picker_dialog")) == nullptr; }));
    shownWorkspace = settledWorkspace();

    // "Выплата партнёру / проверка заявки": the payout and its receipt.
    click(inWorkspace<QPushButton>(QStringLiteral("partner-action-payout")));
    auto* amount = waitShown<QLineEdit>(QStringLiteral("payout-amount"));
    ASSERT_NE(amount, nullptr);
    // A decimal comma is typed, while the stored receipt below has the amount as "1500.50", with a
    // point.
    typeKeys(amount, QStringLiteral("1500,50"));
    typeKeys(shown<QPlainTextEdit>(QStringLiteral("payout-comment")), QStringLiteral("Выплата за декабрь"));
    click(shown<QPushButton>(QStringLiteral("payout-confirm")));
    ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("partner-payout-dialog")) == nullptr; }));
    const std::string payouts = std::string("/api/partner-rentals/partners/") + kSever + "/payouts";
    ASSERT_EQ(requestsTo("POST", payouts), 1U);
    // Comparing with a list of one string also proves that the table holds a single payout. The
    // receipt is stored by the time the dialog has closed.
    EXPECT_EQ(rows("SELECT json_extract(receipt_json, '$.amount') || '|' || json_extract(receipt_json, "
                   "'$.cash_operation_id') FROM next_partner_payout_intents"),
              std::vector<std::string>{"1500.50|cash-op-1"});
    settledWorkspace();
    saveSectionShots(QStringLiteral("partners_section"));
}

// A payout made from the chosen partner's page shows in its figures at
// once, on the same workspace: the server's paid-out total after the
// payout is the tile's.
TEST_F(PartnersSectionWindowTest, APayoutShowsInThePartnersFiguresAtOnce) {
    ASSERT_NO_FATAL_FAILURE(openPartnersSection());
    ASSERT_NE(settledWorkspace(), nullptr) << server.requestLog();
    click(inWorkspace(QStringLiteral("partner-list-row-0")));
    PartnerWorkspace* chosen = settledWorkspace();
    ASSERT_NE(chosen, nullptr);
    const QString before = QString::fromStdString(formatRublesExact(Money::fromKopecks(5750000)));
    const QString after = QString::fromStdString(formatRublesExact(Money::fromKopecks(5900000)));
    ASSERT_EQ(tileValue("partner-stats-tile-paidOut"), before);
    // What the server holds once the payout is made.
    dashboard.paidOutTotal = "59000.00";
    EXPECT_EQ(tileValue("partner-stats-tile-paidOut"), before) << "shown before the payout";

    click(inWorkspace<QPushButton>(QStringLiteral("partner-action-payout")));
    auto* amount = waitShown<QLineEdit>(QStringLiteral("payout-amount"));
    ASSERT_NE(amount, nullptr);
    typeKeys(amount, QStringLiteral("1500"));
    typeKeys(shown<QPlainTextEdit>(QStringLiteral("payout-comment")), QStringLiteral("Выплата за январь"));
    click(shown<QPushButton>(QStringLiteral("payout-confirm")));
    ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("partner-payout-dialog")) == nullptr; }));
    // The tile is polled because the reload runs after the dialog has closed. Comparing the
    // workspace pointers afterwards tells a refreshed page from one built anew with the same
    // figures.
    EXPECT_TRUE(runUntil([&] { return tileValue("partner-stats-tile-paidOut") == after; }))
        << tileValue("partner-stats-tile-paidOut").toStdString();
    EXPECT_EQ(settledWorkspace(), chosen) << "the workspace stays, not built anew";
}

// «Заявки на выплату» of the chosen partner: each request's own action
// shows in the list at once, on the same dialog, without «Обновить»: a
// request paid through the payout form reads «Выплачено», a refused one
// «Отклонено», and neither offers its actions again.
TEST_F(PartnersSectionWindowTest, EachWithdrawalRequestsActionShowsInTheListAtOnce) {
    (*withdrawals)[kSever] = {partnerWithdrawalItem("wr-1", kSever, "2500.00"),
                              partnerWithdrawalItem("wr-2", kSever, "700.00", "pending", "2026-12-27T09:07:00Z")};
    // What the server holds once a request is paid or refused.
    const auto settle = [this](const std::string& id, const char* state) {
        // Changes the state of the request with this id in the list the route serves. An unknown
        // or empty id changes nothing, so a payout made without a request would leave the list as
        // it is.
        for (Json& item : (*withdrawals)[kSever])
            if (item.at("id") == id) item["state"] = state;
    };
    const std::string payouts = std::string("/api/partner-rentals/partners/") + kSever + "/payouts";
    // Replaces the payout route from SetUp: the request named in the body turns paid before the
    // answer goes out, so a list read after the receipt already shows it.
    server.route("POST", payouts, [settle](const RecordedRequest& request) {
        settle(request.json().value("withdrawal_request_id", ""), "paid");
        return FakeResponse::json(201,
                                  serving::partnerPayoutReceiptAnswer(request.json(), kSever, "payout-1", "cash-op-1"));
    });
    server.route("POST", "/api/partner-rentals/withdrawal-requests/wr-2/reject", [settle](const RecordedRequest&) {
        settle("wr-2", "rejected");
        return FakeResponse::json(200, Json{{"state", "rejected"}});
    });
    // The window's pending count is told each list the card reads.
    auto settledRead = std::make_shared<std::set<std::string>>();
    // The runtime calls this with each list a card has read. It is set before the section opens,
    // so no read is missed, and it collects ids in a set because the same list is read several
    // times. The set is shared, since the view belongs to the fixture and outlives the test's
    // local variables.
    view->runtime().partnerWithdrawalsRead = [settledRead](const std::vector<Json>& requests) {
        for (const Json& request : requests)
            if (request.value("state", "") != "pending") settledRead->insert(request.value("id", ""));
    };
    ASSERT_NO_FATAL_FAILURE(openPartnersSection());
    ASSERT_NE(settledWorkspace(), nullptr) << server.requestLog();
    click(inWorkspace(QStringLiteral("partner-list-row-0")));
    ASSERT_NE(settledWorkspace(), nullptr);
    click(inWorkspace<QPushButton>(QStringLiteral("partner-action-withdrawals")));
    auto* requests = waitShown<QDialog>(QStringLiteral("partner-withdrawal-requests"));
    ASSERT_NE(requests, nullptr);
    // This pointer turns null if the dialog is deleted, so the lambdas below can go on polling and
    // report a closed dialog instead of reading freed memory.
    const QPointer<QDialog> kept(requests);
    // The request's first line: its amount and state.
    const auto line = [&](int index) {
        // Depends on the first label inside the card being the one with the amount and the state.
        // An empty text means that the dialog or the card is missing.
        auto* card =
            kept.isNull() ? nullptr : kept->findChild<QWidget*>(QStringLiteral("withdrawal-request-%1").arg(index));
        const QLabel* first = card == nullptr ? nullptr : card->findChild<QLabel*>();
        return first == nullptr ? QString() : first->text();
    };
    // A button that is missing and one that is hidden both count as not offered, so the check
    // holds however the list drops an action.
    const auto offers = [&](const char* action, int index) {
        auto* button = kept.isNull()
                           ? nullptr
                           : kept->findChild<QPushButton*>(QString::fromLatin1(action) + QString::number(index));
        return button != nullptr && button->isVisible();
    };
    // Waits for the second card's button, so that the whole list is drawn before the requests are
    // counted and the first action begins.
    ASSERT_TRUE(runUntil([&] { return offers("withdrawal-pay-", 1); })) << server.requestLog();
    const std::size_t refreshes = requestsTo("GET", "/api/partner-rentals/withdrawal-requests");
    const struct {
        const char* action;
        int index;
        std::function<void()> answer;
        QString shows;
    } cases[] = {
        {"withdrawal-pay-", 0,
         [this] {
             auto* comment = waitShown<QPlainTextEdit>(QStringLiteral("payout-comment"));
             ASSERT_NE(comment, nullptr);
             typeKeys(comment, QStringLiteral("Выплата по заявке"));
             click(shown<QPushButton>(QStringLiteral("payout-confirm")));
             ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("partner-payout-dialog")) == nullptr; }));
         },
         QString::fromStdString(formatRublesExact(Money::fromKopecks(250000))) + QStringLiteral(" · Выплачено")},
        {"withdrawal-reject-", 1,
         [this] {
             auto* reason = waitShown<QPlainTextEdit>(QStringLiteral("withdrawal-reject-reason"));
             ASSERT_NE(reason, nullptr);
             typeKeys(reason, QStringLiteral("Неверные реквизиты"));
             click(shown<QPushButton>(QStringLiteral("withdrawal-reject-submit")));
         },
         QString::fromStdString(formatRublesExact(Money::fromKopecks(70000))) + QStringLiteral(" · Отклонено")},
    };
    // Both actions run on the same open dialog, and the indexes hold because a settled request
    // keeps its place in the list: wr-1 stays at 0 after it is paid and wr-2 stays at 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // Guards the main check: if the card already showed the final text, waiting for it would
        // prove nothing.
        EXPECT_NE(line(c.index), c.shows) << "shown before the action";
        ASSERT_TRUE(offers(c.action, c.index));
        QWidget* button = kept->findChild<QPushButton*>(QString::fromLatin1(c.action) + QString::number(c.index));
        click(button);
        // A failed ASSERT inside the case's lambda leaves just the lambda, so this wrapper is what
        // stops the test.
        ASSERT_NO_FATAL_FAILURE(c.answer());
        // Text and buttons are awaited together, as the card is right only when it reads the new
        // state and has dropped the action.
        EXPECT_TRUE(runUntil([&] { return line(c.index) == c.shows && !offers(c.action, c.index); }))
            << line(c.index).toStdString() << server.requestLog();
        ASSERT_FALSE(kept.isNull()) << "the requests dialog was closed";
        EXPECT_EQ(shown<QDialog>(QStringLiteral("partner-withdrawal-requests")), kept.data());
    }
    EXPECT_EQ(requestsTo("POST", payouts), 1U);
    // Each action loaded the list itself; nobody pressed «Обновить».
    EXPECT_GE(requestsTo("GET", "/api/partner-rentals/withdrawal-requests"), refreshes + 2);
    EXPECT_EQ(*settledRead, (std::set<std::string>{"wr-1", "wr-2"}));
}

// A request paid from «Заявки на выплату» shows in the partner's figures at
// once, as the direct payout does: the page behind the requests reads the
// server's paid-out total again, without «Обновить».
TEST_F(PartnersSectionWindowTest, APaidWithdrawalRequestShowsInThePartnersFiguresAtOnce) {
    (*withdrawals)[kSever] = {partnerWithdrawalItem("wr-1", kSever, "2000.50")};
    const std::string payouts = std::string("/api/partner-rentals/partners/") + kSever + "/payouts";
    // The new total appears on the server when the payout arrives and not earlier: 57500.00 +
    // 2000.50 = 59500.50. A figure read before the payout can therefore not satisfy the check at
    // the end.
    server.route("POST", payouts, [this](const RecordedRequest& request) {
        for (Json& item : (*withdrawals)[kSever]) item["state"] = "paid";
        dashboard.paidOutTotal = "59500.50";
        return FakeResponse::json(201,
                                  serving::partnerPayoutReceiptAnswer(request.json(), kSever, "payout-1", "cash-op-1"));
    });
    ASSERT_NO_FATAL_FAILURE(openPartnersSection());
    ASSERT_NE(settledWorkspace(), nullptr) << server.requestLog();
    click(inWorkspace(QStringLiteral("partner-list-row-0")));
    PartnerWorkspace* chosen = settledWorkspace();
    ASSERT_NE(chosen, nullptr);
    ASSERT_EQ(tileValue("partner-stats-tile-paidOut"),
              QString::fromStdString(formatRublesExact(Money::fromKopecks(5750000))));

    click(inWorkspace<QPushButton>(QStringLiteral("partner-action-withdrawals")));
    auto* requests = waitShown<QDialog>(QStringLiteral("partner-withdrawal-requests"));
    ASSERT_NE(requests, nullptr);
    // The dialog opens before its list has arrived, so the test waits until the button can really
    // be pressed.
    ASSERT_TRUE(runUntil([&] {
        auto* pay = requests->findChild<QPushButton*>(QStringLiteral("withdrawal-pay-0"));
        return pay != nullptr && pay->isVisible() && pay->isEnabled();
    })) << server.requestLog();
    click(requests->findChild<QPushButton*>(QStringLiteral("withdrawal-pay-0")));
    auto* comment = waitShown<QPlainTextEdit>(QStringLiteral("payout-comment"));
    ASSERT_NE(comment, nullptr);
    typeKeys(comment, QStringLiteral("Выплата по заявке"));
    click(shown<QPushButton>(QStringLiteral("payout-confirm")));
    ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("partner-payout-dialog")) == nullptr; }));
    const QString after = QString::fromStdString(formatRublesExact(Money::fromKopecks(5950050)));
    EXPECT_TRUE(runUntil([&] { return tileValue("partner-stats-tile-paidOut") == after; }))
        << tileValue("partner-stats-tile-paidOut").toStdString() << server.requestLog();
    EXPECT_EQ(settledWorkspace(), chosen) << "the workspace stays, not built anew";
}

// «Партнёры» opened again shows the workspace it built before, loaded
// again.
TEST_F(PartnersSectionWindowTest, TheSectionOpenedAgainShowsItsWorkspaceLoadedAgain) {
    ASSERT_NO_FATAL_FAILURE(openPartnersSection());
    // Kept as a QPointer so that a deleted workspace gives null below. A plain address could be
    // taken by a new workspace and make the comparison pass by chance.
    const QPointer<PartnerWorkspace> first(settledWorkspace());
    ASSERT_FALSE(first.isNull()) << server.requestLog();
    const std::size_t loads = requestsTo("GET", "/api/partner-rentals/partners");
    static_cast<void>(openSection(&view->state(), AppSection::rental));
    // The section has to be seen leaving the screen first; otherwise the wait after reopening
    // could be met by the workspace that was never hidden.
    ASSERT_TRUE(runUntil([this] { return workspace() == nullptr; }));
    static_cast<void>(openSection(&view->state(), AppSection::partners));
    PartnerWorkspace* again = settledWorkspace();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again, first.data());
    EXPECT_EQ(again->objectName(), QStringLiteral("partners_workspace"));
    // The same widget might simply show its old content again, so the request count has to prove
    // that it was loaded anew.
    EXPECT_GE(requestsTo("GET", "/api/partner-rentals/partners"), loads + 1);
    EXPECT_NE(inWorkspace(QStringLiteral("partner-list-row-0")), nullptr);
}

TEST_F(PartnersSectionWindowTest, TheAccountDialogAndTheDateRangeDialog) {
    ASSERT_NO_FATAL_FAILURE(openPartnersSection());
    ASSERT_NE(settledWorkspace(), nullptr);
    UserRecord free;
    free.username = "velo-sever";
    free.fullname = "Кузнецов Пётр";
    free.role = "partner";
    free.local_ref = "u-77";
    // The users arrive as a pulled list does: the section takes them.
    view->state().applyChange([&] {
        // The counter goes up in the same change as the list, so code that notices the new number
        // finds the new users already in place.
        view->state().lists.users = {free};
        ++view->state().workspaceListsGeneration;
    });
    saveDialogShots(
        [this]() -> QWidget* {
            settledWorkspace();
            click(inWorkspace<QPushButton>(QStringLiteral("partner-action-account")));
            return waitShown(QStringLiteral("partner_account_dialog"));
        },
        QStringLiteral("partner_account_dialog"));
    saveDialogShots(
        [this]() -> QWidget* {
            // All days are fixed, so the picture does not depend on the day of the run.
            auto* dialog = makeDateRangeDialog(view.get(), QDate(2020, 1, 1), QDate(2027, 1, 1),
                                               DateRange{QDate(2026, 12, 1), QDate(2026, 12, 15)},
                                               QStringLiteral("Период статистики"), QDate(2026, 12, 29));
            // The screenshot helper closes the dialog with reject, and this attribute makes Qt
            // delete it then. Without it one dialog for each mode would stay until the view is
            // destroyed.
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setFixedWidth(400);
            dialog->show();
            return dialog;
        },
        QStringLiteral("date_range_dialog"));
    // The account dialog lists the free partner account; "Доступ пока не
    // подключён" sends user_id null.
    server.route("PATCH", std::string("/api/partner-rentals/partners/") + kSever,
                 FakeResponse::json(200, partnerRouteRecord(kSever, "Велопрокат Север")));
    settledWorkspace();
    click(inWorkspace<QPushButton>(QStringLiteral("partner-action-account")));
    QWidget* dialog = waitShown(QStringLiteral("partner_account_dialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dialog->findChild<QPushButton*>(QStringLiteral("partner-account-0")), nullptr);
    click(dialog->findChild<QPushButton*>(QStringLiteral("partner_account_none")));
    // Waits for the request itself and not for the dialog to close, as the body is what is checked
    // next.
    ASSERT_TRUE(
        runUntil([this] { return requestsTo("PATCH", std::string("/api/partner-rentals/partners/") + kSever) == 1; }));
    for (const RecordedRequest& request : server.requests()) {
        if (request.method == "PATCH") {
            // The lookup with at throws if the key is missing, so an omitted user_id is told apart
            // from one sent as null.
            EXPECT_EQ(request.json().at("user_id"), Json(nullptr));
        }
    }
}

// «Доступ в кабинет партнёра»: each choice shows on the partner's page at
// once, on the same workspace: removing the access offers «Подключить
// аккаунт партнёра», choosing the account again reads «Аккаунт партнёра
// подключён».
TEST_F(PartnersSectionWindowTest, EachAccountChoiceShowsOnThePartnersPageAtOnce) {
    // The server's partners as the PATCHes leave them; Север starts linked.
    auto sever = std::make_shared<Json>(partnerRouteRecord(kSever, "Велопрокат Север"));
    (*sever)["user_id"] = "u-77";
    // Both handlers hold the same record: a PATCH changes it and the next list shows the change.
    // Replacing the list route before the section opens makes the page start with the linked
    // partner.
    server.route("GET", "/api/partner-rentals/partners", [sever](const RecordedRequest&) {
        return FakeResponse::json(200, Json{{"items", Json::array({*sever, partnerRouteRecord(kYug, "Велопрокат Юг")})},
                                            {"limit", 100},
                                            {"offset", 0}});
    });
    server.route("PATCH", std::string("/api/partner-rentals/partners/") + kSever,
                 [sever](const RecordedRequest& request) {
                     (*sever)["user_id"] = request.json().at("user_id");
                     (*sever)["revision"] = sever->value("revision", 1) + 1;
                     // The answer carries the record after the change, with the new user_id and a
                     // revision one higher than before.
                     return FakeResponse::json(200, *sever);
                 });
    ASSERT_NO_FATAL_FAILURE(openPartnersSection());
    UserRecord account;
    account.username = "velo-sever";
    account.fullname = "Кузнецов Пётр";
    account.role = "partner";
    account.local_ref = "u-77";
    view->state().applyChange([&] {
        view->state().lists.users = {account};
        ++view->state().workspaceListsGeneration;
    });
    ASSERT_NE(settledWorkspace(), nullptr) << server.requestLog();
    click(inWorkspace(QStringLiteral("partner-list-row-0")));
    PartnerWorkspace* chosen = settledWorkspace();
    ASSERT_NE(chosen, nullptr);
    // An empty text stands for a missing button, so the lambda can be polled while the page is
    // being redrawn.
    const auto actionText = [this] {
        auto* action = visibleInWorkspace<QPushButton>(QStringLiteral("partner-action-account"));
        return action == nullptr ? QString() : action->text();
    };
    ASSERT_EQ(actionText(), QStringLiteral("Аккаунт партнёра подключён"));
    const struct {
        const char* option;
        Json sent;
        const char* shows;
    } cases[] = {{"partner_account_none", Json(nullptr), "Подключить аккаунт партнёра"},
                 {"partner-account-0", Json("u-77"), "Аккаунт партнёра подключён"}};
    // The order of the cases matters, because the partner starts linked: the access is removed
    // first and given back second. The check at the top of each round fails if the page already
    // shows the result.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        EXPECT_NE(actionText(), QString::fromUtf8(c.shows)) << "shown before the choice";
        click(inWorkspace<QPushButton>(QStringLiteral("partner-action-account")));
        QWidget* dialog = waitShown(QStringLiteral("partner_account_dialog"));
        ASSERT_NE(dialog, nullptr);
        click(dialog->findChild<QPushButton*>(QString::fromLatin1(c.option)));
        EXPECT_TRUE(runUntil([&] { return actionText() == QString::fromUtf8(c.shows); }))
            << actionText().toStdString() << server.requestLog();
        // The page and the server's record are checked separately: the button shows what the page
        // believes, this shows what was really sent.
        EXPECT_EQ(sever->at("user_id"), c.sent);
        EXPECT_EQ(settledWorkspace(), chosen) << "the workspace stays, not built anew";
    }
}

// Signs in through the login window itself, because signInBoss would bring the boss. No menu is
// set and no section is opened by the test: the cabinet comes up after the login by itself.
TEST_F(PartnersSectionWindowTest, ThePartnerSeesHisOwnCabinetAndRequestsAPayout) {
    SessionUser partner;
    partner.id = "51";
    partner.login = "velo-sever";
    partner.role = "partner";
    partner.fullName = "Кузнецов Пётр";
    partner.active = true;
    // Has to be in place before the login, as this answer decides that the user is a partner with
    // id 51.
    server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(partner)));
    // With a complete period the tiles show amounts in place of «Требуется сверка». Set before the
    // login, so the first load has it already.
    dashboard.complete = true;
    dashboard.unreconciledCount = 0;
    host->resize(1500, 940);
    showAndStart();
    view->activateWindow();
    ASSERT_TRUE(nurv::testing::waitForWindowActive(view.get()));
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
    auto* login = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-login"));
    auto* password = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-password"));
    ASSERT_NE(login, nullptr);
    QTest::keyClicks(login, QStringLiteral("velo-sever"));
    QTest::keyClicks(password, QStringLiteral("secret"));
    QTest::keyClick(password, Qt::Key_Return);
    PartnerWorkspace* cabinet = settledWorkspace();
    ASSERT_NE(cabinet, nullptr) << view->state().statusMessage() << server.requestLog();
    EXPECT_FALSE(cabinet->state()->staffView);
    EXPECT_EQ(cabinet->state()->key.rfind("partner:51:", 0), 0U);
    // A partner's requests never name a partner: the target, query included, is searched for
    // partner_id in each of them. The two staff routes must not appear in the log either.
    for (const RecordedRequest& request : server.requests()) {
        if (request.path.rfind("/api/partner-rentals/", 0) != 0) continue;
        EXPECT_NE(request.path, "/api/partner-rentals/settings");
        EXPECT_NE(request.path, "/api/partner-rentals/partners");
        EXPECT_EQ(request.target.find("partner_id"), std::string::npos) << request.target;
    }
    // His own figures, without the company's share.
    EXPECT_EQ(labelText(QStringLiteral("partner-stats-title")), QStringLiteral("Моя статистика"));
    EXPECT_EQ(tileValue("partner-stats-tile-company"), QStringLiteral("<none>"));
    // 1440000 kopecks are 14400.00, the sum over the nine bikes: 9 × 2000 − 100 × (0 + 1 + … + 8)
    // = 18000 − 3600. The settlements and the months give 14580.00, so the figure tells which
    // source the tile follows.
    EXPECT_EQ(tileValue("partner-stats-tile-accrued"),
              QString::fromStdString(formatRublesExact(Money::fromKopecks(1440000))));
    EXPECT_EQ(inWorkspace<StatsMetricTile>(QStringLiteral("partner-stats-tile-accrued"))
                  ->findChild<QLabel*>(QStringLiteral("stats_tile_label"))
                  ->text(),
              QStringLiteral("Начислено мне"));
    EXPECT_EQ(visibleInWorkspace(QStringLiteral("partner-action-period")), nullptr);
    EXPECT_EQ(visibleInWorkspace(QStringLiteral("partner-action-note")), nullptr);
    saveSectionShots(QStringLiteral("partner_cabinet"));

    // "Обновить" of his statistics loads the page's settlements too: the
    // journal reads what the tiles read.
    const std::size_t settlementReads = requestsTo("GET", "/api/partner-rentals/settlements");
    click(inWorkspace<QPushButton>(QStringLiteral("partner-stats-refresh")));
    ASSERT_TRUE(runUntil([&] { return requestsTo("GET", "/api/partner-rentals/settlements") > settlementReads; }));
    ASSERT_NE(settledWorkspace(), nullptr);

    // "Запросить выплату" sends the request.
    click(inWorkspace<QPushButton>(QStringLiteral("partner-action-withdrawals")));
    auto* amount = waitShown<QLineEdit>(QStringLiteral("withdrawals-amount"));
    ASSERT_NE(amount, nullptr);
    // The field is read-only while the dialog loads, and characters typed then would be lost. The
    // progress mark has to be gone as well.
    ASSERT_TRUE(
        runUntil([&] { return !amount->isReadOnly() && shown(QStringLiteral("withdrawals-progress")) == nullptr; }));
    typeKeys(amount, QStringLiteral("1000"));
    // This first button leads to a confirmation; the request goes out with the second one, so both
    // clicks are needed for a single POST.
    click(waitShown<QPushButton>(QStringLiteral("withdrawals-request")));
    click(waitShown<QPushButton>(QStringLiteral("withdrawal-confirm-send")));
    ASSERT_TRUE(runUntil([this] { return requestsTo("POST", "/api/partner-rentals/withdrawal-requests") == 1; }));
    for (const RecordedRequest& request : server.requests()) {
        if (request.method == "POST" && request.path == "/api/partner-rentals/withdrawal-requests") {
            // "1000" was typed: the amount is brought to two decimals before it is sent.
            EXPECT_EQ(request.json().value("amount", ""), "1000.00");
        }
    }
}

}  // namespace
}  // namespace nurv::testing

namespace nurv::testing {
namespace {

TEST(DateRangeDialogTest, TwoClicksMakeARangeWithinTheOfferedDays) {
    // No parent is given, so no widget deletes the dialog and the unique_ptr owns it. The days are
    // chosen by calling choose directly, without showing the calendar.
    std::unique_ptr<DateRangeDialog> dialog(makeDateRangeDialog(nullptr, QDate(2020, 1, 1), QDate(2026, 12, 30),
                                                                std::nullopt, QString(), QDate(2026, 12, 29)));
    EXPECT_FALSE(dialog->range());
    EXPECT_FALSE(dialog->findChild<QPushButton*>(QStringLiteral("date_range_apply"))->isEnabled());
    dialog->choose(QDate(2026, 12, 10));
    // One day is a beginning and not yet a range, so the button for applying it stays disabled.
    EXPECT_FALSE(dialog->range());
    // An earlier day starts the range again; a day outside is ignored.
    dialog->choose(QDate(2026, 12, 5));
    // Traced: the 10th is the start, the 5th lies before it and becomes the start, 2 January 2027
    // is past the last offered day of 30 December and changes nothing, and the 20th completes the
    // range from the 5th to the 20th.
    dialog->choose(QDate(2027, 1, 2));
    dialog->choose(QDate(2026, 12, 20));
    ASSERT_TRUE(dialog->range());
    EXPECT_EQ(dialog->range()->first, QDate(2026, 12, 5));
    EXPECT_EQ(dialog->range()->last, QDate(2026, 12, 20));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("date_range_text"))->text(),
              QStringLiteral("05.12.2026 — 20.12.2026"));
    EXPECT_TRUE(dialog->findChild<QPushButton*>(QStringLiteral("date_range_apply"))->isEnabled());
    // A third click starts a new range.
    dialog->choose(QDate(2026, 12, 25));
    EXPECT_FALSE(dialog->range());
    // A dialog made with a range holds it from the beginning, before any day is chosen, and its
    // title text appears as the help line.
    std::unique_ptr<DateRangeDialog> preset(makeDateRangeDialog(
        nullptr, QDate(2020, 1, 1), QDate(2027, 1, 1), DateRange{QDate(2026, 3, 1), QDate(2026, 3, 15)},
        QStringLiteral("Период статистики"), QDate(2026, 3, 20)));
    ASSERT_TRUE(preset->range());
    EXPECT_EQ(preset->range()->last, QDate(2026, 3, 15));
    EXPECT_EQ(preset->findChild<QLabel*>(QStringLiteral("date_range_help"))->text(),
              QStringLiteral("Период статистики"));
}

}  // namespace
}  // namespace nurv::testing
