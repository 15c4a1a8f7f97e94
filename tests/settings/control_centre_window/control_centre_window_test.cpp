// The control centre on the shell screen over the fake server: a
// super-administrator sees «2 из 3 онлайн» and «1 ожидает»; «Журнал» asks
// the activity journal for today with both UTC bounds, its filters and 50
// entries; typing «ремонт» asks once, 300 ms after the last key; «7 дней» on
// «Сотрудники и контроль» asks for 7 days and stores 7 in the database; a
// row opens its review; «Обновить всё» reloads the journal; the title bar's
// journal opens the same panel. And the pages each role is offered;
// «Партнёры» reached by clicks.

#include "rental_settings_window_fixture.h"

#include "navigation/workspace/user_workspace_preferences.h"
#include "partners/client/partner_rentals_api_client.h"
#include "partners/screens/partner_section.h"
#include "partners/screens/partner_workspace.h"
#include "settings/screens/catalogs/control_centre_catalogues.h"
#include "settings/screens/control_centre/activity_journal_panel.h"
#include "settings/screens/control_centre/control_centre_pieces.h"
#include "settings/screens/control_centre/employee_control_page.h"
#include "shell/screens/quick_action_operations.h"
#include "shell/state/shell_partner_route.h"
#include "support/clock_drive.h"
#include "support/pointer_drags.h"

#include <QUrlQuery>

namespace nurv::testing {
namespace {

// The online flag is what the devices tile counts; the other values are the same for every
// computer apart from its id and host name.
Json supportDevice(const char* id, const char* host, bool online) {
    return Json{{"id", id},         {"hostname", host},       {"platform", "Windows 11"},
                {"online", online}, {"failed_operations", 0}, {"last_seen_at", "2026-01-01T00:00:00Z"}};
}

// The number runs through to the widgets: id 1 gives the entity id "rep-1", and the row for it is
// looked up as "audit-entity-rep-1". Distinct ids therefore give rows the tests can tell apart.
Json journalItem(int id) {
    return Json{{"id", id},
                {"occurred_at", "2026-01-01T09:00:00Z"},
                {"received_at", "2026-01-01T09:00:10Z"},
                {"actor_name", "Вера Соколова"},
                {"point_name", "Центр"},
                {"action", "Закрыл ремонт"},
                {"object", "Ремонт · №" + std::to_string(id)},
                {"result", "success"},
                {"entity_type", "repairs"},
                {"entity_id", "rep-" + std::to_string(id)}};
}

// Cuts the query off the request target: "/path?days=7" becomes "days=7". A target without a
// question mark gives an empty query, whose items all read as empty strings, so callers need no
// check of their own. They ask for values fully decoded, because Cyrillic text travels
// percent-encoded.
QUrlQuery queryOf(const RecordedRequest& request) {
    const std::size_t mark = request.target.find('?');
    return QUrlQuery(
        QString::fromStdString(mark == std::string::npos ? std::string() : request.target.substr(mark + 1)));
}

// Adds the control centre's own server answers to the shared settings window and offers small
// readers over the recorded requests and the tiles. Tests may replace a route later to change what
// the server says.
class ControlCentreWindowTest : public RentalSettingsWindowTest {
protected:
    void SetUp() override {
        // Comes first because the view and the fake server used below belong to the base fixture.
        RentalSettingsWindowTest::SetUp();
        installControlCentreJournal(*view);
        server.route("GET", "/health", FakeResponse::json(200, Json{{"status", "ok"}}));
        // Two of the three are online, which is where "2 из 3 онлайн" comes from.
        server.route("GET", "/api/support/devices",
                     FakeResponse::json(200, Json{{"devices", Json::array({supportDevice("d1", "KASSA-1", true),
                                                                           supportDevice("d2", "KASSA-2", true),
                                                                           supportDevice("d3", "KASSA-3", false)})}}));
        // The answer is the same whatever period is asked for, and always says 1 day. A test of
        // the period has to look at the recorded request, not at what the page shows. The single
        // review item is what the employee's dialog later lists.
        server.route("GET", "/api/activity-audit/employee-stats", [](const RecordedRequest&) {
            return FakeResponse::json(
                200, Json{{"days", 1},
                          {"items", Json::array({Json{{"employee_id", "e-1"},
                                                      {"user_id", "u-1"},
                                                      {"employee_name", "Вера Соколова"},
                                                      {"point_name", "Центр"},
                                                      {"operations", 41},
                                                      {"cancellations", 2},
                                                      {"risk_level", "warning"},
                                                      {"risk_score", 55},
                                                      {"risk_reasons", Json::array({"Кассовые отмены"})},
                                                      {"review_items", Json::array({journalItem(7)})}}})}});
        });
        server.route("GET", "/api/activity-audit", [](const RecordedRequest& request) {
            Json items = Json::array();
            for (int id = 1; id <= 3; ++id) items.push_back(journalItem(id));
            Json answer{{"items", items}, {"total", 3}, {"limit", 50}, {"offset", 0}};
            // Filters are sent only when the request asks for them, so a panel that forgets
            // include_filters gets none.
            if (queryOf(request).queryItemValue(QStringLiteral("include_filters"), QUrl::FullyDecoded) ==
                QStringLiteral("true"))
                answer["filters"] = Json{{"points", Json::array({Json{{"id", "p1"}, {"label", "Центр"}}})},
                                         {"employees", Json::array({Json{{"id", "u-1"}, {"label", "Вера"}}})}};
            return FakeResponse::json(200, answer);
        });
    }
    // The path must match exactly, so the journal's requests are not mixed with those for
    // "/api/activity-audit/employee-stats", which begins the same way. The order of the server's
    // record is kept: the tests read the front as the first request and the back as the latest.
    // The result is a copy and does not grow when new requests come in.
    std::vector<RecordedRequest> requestsTo(const std::string& path) const {
        std::vector<RecordedRequest> found;
        for (const RecordedRequest& request : server.requests())
            if (request.method == "GET" && request.path == path) found.push_back(request);
        return found;
    }
    // The record is not cleared between steps, so a test takes this number before an action and
    // waits for it to become larger.
    std::size_t journalRequests() const { return requestsTo("/api/activity-audit").size(); }
    QString tileValue(const char* key) {
        auto* tile = shown<ControlCentreStatusTile>(QStringLiteral("superadmin-tile-") + QString::fromLatin1(key));
        return tile != nullptr ? tile->valueText() : QStringLiteral("<none>");
    }
};

TEST_F(ControlCentreWindowTest, ASuperAdministratorWorksThroughTheControlCentre) {
    // One local change waits to be sent.
    database->open()->execute(
        "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, payload_json, payload_hash, status, "
        "created_at, updated_at, attempt_count, local_sequence) "
        "VALUES ('ev-1', 'Cash/Operations', 'op-1', '{}', 'h', 'Pending', '2026-01-01T00:00:00Z', "
        "'2026-01-01T00:00:00Z', 0, 1)",
        {});
    // Sign-in comes after the outbox row is written, so the sync tile can count the waiting change
    // from its first load.
    ASSERT_NO_FATAL_FAILURE(signInAndOpenWorkspace());
    ASSERT_TRUE(runUntil([this] { return tileValue("devices_status") == QStringLiteral("2 из 3 онлайн"); }))
        << tileValue("devices_status").toStdString();
    ASSERT_TRUE(runUntil([this] { return tileValue("sync_status") == QStringLiteral("1 ожидает"); }))
        << tileValue("sync_status").toStdString();
    saveShots(QStringLiteral("control_centre_window"));

    // «Журнал»: today in UTC, the filters, 50 entries.
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("superadmin-nav-activity")));
    // The journal's request is sent from the click on, not during it, so the test waits for it
    // before reading the front of the record.
    ASSERT_TRUE(spinUntil([this] { return journalRequests() >= 1; }));
    const QUrlQuery first = queryOf(requestsTo("/api/activity-audit").front());
    const QString from = first.queryItemValue(QStringLiteral("from_date"), QUrl::FullyDecoded);
    const QString to = first.queryItemValue(QStringLiteral("to_date"), QUrl::FullyDecoded);
    EXPECT_TRUE(from.endsWith(QLatin1Char('Z'))) << from.toStdString();
    EXPECT_TRUE(to.endsWith(QLatin1Char('Z'))) << to.toStdString();
    const std::optional<Instant> fromAt = Instant::parseIso8601(from.toStdString());
    const std::optional<Instant> toAt = Instant::parseIso8601(to.toStdString());
    // Both bounds are dereferenced right after, so a bound that does not parse must end the test
    // here.
    ASSERT_TRUE(fromAt && toAt);
    // The bounds are UTC but the day is the local one, so the start is turned back to local time
    // before its date is compared. At UTC+3, for example, 2 January begins at 21:00Z on 1 January,
    // and comparing the UTC dates would fail.
    EXPECT_EQ(formatDayMonthYear(fromAt->toLocal()), formatDayMonthYear(clock.now().toLocal()));
    // A day has 24 × 3600 = 86400 seconds; the end bound is the last second inside it, 23:59:59
    // after a start at 00:00:00, and not the next midnight.
    EXPECT_EQ((*toAt - *fromAt).count(), Duration(std::chrono::seconds(86399)).count());
    EXPECT_EQ(first.queryItemValue(QStringLiteral("include_filters"), QUrl::FullyDecoded), QStringLiteral("true"));
    EXPECT_EQ(first.queryItemValue(QStringLiteral("limit"), QUrl::FullyDecoded), QStringLiteral("50"));
    // Waits for a row as well as the request, so the answer has been drawn before typing begins.
    ASSERT_TRUE(spinUntil([] { return shown(QStringLiteral("audit-entity-rep-1")) != nullptr; }));

    // Typing sends one request, 300 ms after the last key.
    const auto searched = [this] {
        std::size_t count = 0;
        for (const RecordedRequest& request : requestsTo("/api/activity-audit"))
            if (queryOf(request).queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded) ==
                QStringLiteral("ремонт"))
                ++count;
        return count;
    };
    auto* search = shown<QLineEdit>(QStringLiteral("activity-journal-search"));
    ASSERT_NE(search, nullptr);
    search->setFocus();
    typeText(search, QStringLiteral("ремонт"));
    // Lets the window handle what the typing queued before the clock moves; otherwise the delay
    // could start from a later moment than the last key.
    spinPending();
    // The test clock moves only when told to, so the edge can be hit exactly: at 299 ms nothing
    // has been sent, and 1 ms more makes 300 and sends the request.
    clock.advance(std::chrono::milliseconds(299));
    spinPending();
    EXPECT_EQ(searched(), 0u);
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(spinUntil([&] { return searched() == 1; }));
    // One request has been seen, but a second could still be on its way. Running until nothing is
    // left to do makes the repeated count mean one and no more.
    turnUntilQuiet();
    EXPECT_EQ(searched(), 1u);

    // «Сотрудники и контроль» → «7 дней»: days=7 asked and 7 stored.
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("superadmin-nav-staff")));
    // The page's first request must be recorded before the period is changed; it also guarantees
    // that back() in the next wait has an element to return.
    ASSERT_TRUE(spinUntil([this] { return !requestsTo("/api/activity-audit/employee-stats").empty(); }));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("employee-control-days-7")));
    ASSERT_TRUE(spinUntil([this] {
        const std::vector<RecordedRequest> asked = requestsTo("/api/activity-audit/employee-stats");
        return queryOf(asked.back()).queryItemValue(QStringLiteral("days"), QUrl::FullyDecoded) == QStringLiteral("7");
    }));
    // Read from the database file itself, so the value has really been written and not only kept
    // in memory. The wildcard stands for the user's part of the key, and comparing the whole list
    // also checks that exactly one such key exists.
    EXPECT_EQ(sqlite3Lines(*database->filePath(),
                           "SELECT value FROM app_meta WHERE key LIKE 'ui.user.%.superadmin.employee_control.days'"),
              std::vector<std::string>{"7"});

    // A row opens its review, with the row's own review items.
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("employee-review-control-e-1")));
    EmployeeReviewDialog* review = nullptr;
    // The lookup assigns and tests in one step, so when the wait succeeds the pointer already
    // holds the dialog that was found.
    ASSERT_TRUE(spinUntil(
        [&] { return (review = shown<EmployeeReviewDialog>(QStringLiteral("employee-review-dialog"))) != nullptr; }));
    EXPECT_EQ(review->entries().size(), 1u);
    // The dialog is closed before the next navigation click, so that it does not stand in front of
    // the window's buttons.
    review->accept();
    spinPending();

    // «Обновить всё» reloads the journal.
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("superadmin-nav-activity")));
    // Taken after the page is opened and just before the button is pressed, since opening it may
    // ask the journal too.
    const std::size_t before = journalRequests();
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("superadmin-refresh-all")));
    ASSERT_TRUE(spinUntil([&] { return journalRequests() > before; }));

    // The title bar's journal opens the same panel.
    const std::size_t beforeDialog = journalRequests();
    // Calls the menu's handler directly instead of clicking through the menu; what is under test
    // is the dialog it opens.
    quickActionMenuHandlers(&view->runtime(), QPointer<QWidget>(view.get()), view->quickActionViews).openJournal();
    QDialog* dialog = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (dialog = shown<QDialog>(QStringLiteral("operations_journal_dialog"))) != nullptr; }));
    // Looks for the panel by its type, which proves the dialog holds the control centre's own
    // journal panel and not a separate list.
    EXPECT_NE(dialog->findChild<ActivityJournalPanel*>(), nullptr);
    ASSERT_TRUE(spinUntil([&] { return journalRequests() > beforeDialog; }));
    dialog->reject();
    spinPending();
}

// Each page's own action shows what the server and the desk now hold at
// once, without leaving the page: the overview's «Обновить всё» (the point
// computers and the changes waiting to be sent), the journal's and the staff
// page's refresh, and the journal's and staff page's period and filters.
TEST_F(ControlCentreWindowTest, EachPagesActionShowsTheNewStateWithoutAReload) {
    ASSERT_NO_FATAL_FAILURE(signInAndOpenWorkspace());
    ASSERT_TRUE(runUntil([this] { return tileValue("devices_status") == QStringLiteral("2 из 3 онлайн"); }));
    // The server's figures outlive the test's body: the routes may answer
    // while the window closes.
    const auto journalTotal = std::make_shared<int>(3);
    // Takes the place of the fixture's journal route. The handler has its own share of the counter
    // and reads it on each request, so changing the number changes the next answer without a new
    // route.
    server.route("GET", "/api/activity-audit", [journalTotal](const RecordedRequest&) {
        Json items = Json::array();
        for (int id = 1; id <= *journalTotal; ++id) items.push_back(journalItem(id));
        return FakeResponse::json(200, Json{{"items", items}, {"total", *journalTotal}, {"limit", 50}, {"offset", 0}});
    });
    const auto employees = std::make_shared<int>(1);
    // Works like the journal route: employee number i gets the id "e-i", so raising the counter
    // from 1 to 2 adds the button "employee-review-control-e-2".
    server.route("GET", "/api/activity-audit/employee-stats", [employees](const RecordedRequest&) {
        Json items = Json::array();
        for (int i = 1; i <= *employees; ++i)
            items.push_back(Json{{"employee_id", "e-" + std::to_string(i)},
                                 {"user_id", "u-" + std::to_string(i)},
                                 {"employee_name", "Сотрудник " + std::to_string(i)},
                                 {"point_name", "Центр"},
                                 {"operations", 10 * i},
                                 {"cancellations", 0},
                                 {"risk_level", "ok"},
                                 {"risk_score", 0},
                                 {"risk_reasons", Json::array()},
                                 {"review_items", Json::array()}});
        return FakeResponse::json(200, Json{{"days", 1}, {"items", items}});
    });
    // Each case names a page and a button, a change made behind the window's back, and a test of
    // what must then be visible. The cases run in order in one window and build on each other: the
    // journal goes from 3 entries to 4 and then to 0, the staff list from 1 to 2 and then to 3.
    const struct {
        const char* page;
        const char* action;
        // Touches only the server or the database, never a widget, so the page can learn of it
        // only through its action.
        std::function<void()> change;
        // Polled many times while waiting, so it must only read. It has to be false after the
        // change and true after the action.
        std::function<bool()> shows;
    } cases[] = {
        {"overview", "superadmin-refresh-all",
         [this] {
             // Same three computers, with the third now online, so the tile should go from 2 to 3.
             server.route(
                 "GET", "/api/support/devices",
                 FakeResponse::json(200, Json{{"devices", Json::array({supportDevice("d1", "KASSA-1", true),
                                                                       supportDevice("d2", "KASSA-2", true),
                                                                       supportDevice("d3", "KASSA-3", true)})}}));
         },
         [this] { return tileValue("devices_status") == QStringLiteral("3 из 3 онлайн"); }},
        {"overview", "superadmin-refresh-all",
         [this] {
             // Nothing was put in the outbox earlier in this test, so this single pending row
             // makes the tile read 1.
             database->open()->execute(
                 "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, payload_json, payload_hash, "
                 "status, created_at, updated_at, attempt_count, local_sequence) VALUES ('ev-9', "
                 "'Cash/Operations', 'op-9', '{}', 'h', 'Pending', '2026-01-01T00:00:00Z', "
                 "'2026-01-01T00:00:00Z', 0, 9)",
                 {});
         },
         [this] { return tileValue("sync_status") == QStringLiteral("1 ожидает"); }},
        {"activity", "activity-journal-refresh", [journalTotal] { *journalTotal = 4; },
         [this] {
             // Checks the new row and the footer together, so neither a stale counter nor a stale
             // list passes.
             return shown(QStringLiteral("audit-entity-rep-4")) != nullptr &&
                    labelText(QStringLiteral("activity-journal-footer")) == QStringLiteral("Показаны 1–4 из 4");
         }},
        {"activity", "activity-journal-reset", [journalTotal] { *journalTotal = 0; },
         [this] {
             // Asks for the footer's text as well, because a missing row alone would also be true
             // while the list is still loading.
             return shown(QStringLiteral("audit-entity-rep-1")) == nullptr &&
                    labelText(QStringLiteral("activity-journal-footer")) == QStringLiteral("Записей нет");
         }},
        {"staff", "employee-control-refresh", [employees] { *employees = 2; },
         [] { return shown(QStringLiteral("employee-review-control-e-2")) != nullptr; }},
        {"staff", "employee-control-days-7", [employees] { *employees = 3; },
         [] { return shown(QStringLiteral("employee-review-control-e-3")) != nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " · " + c.action);
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("superadmin-nav-") + QString::fromLatin1(c.page)));
        spinPending();
        // The widget is remembered before the action so that the end of the loop can compare
        // addresses: a page built anew would be a different object even if it looked the same.
        QWidget* centre = shown(QStringLiteral("superadmin-control-centre"));
        ASSERT_NE(centre, nullptr);
        c.change();
        // Without this, a page that had already picked up the change by itself would pass although
        // the button did nothing.
        EXPECT_FALSE(c.shows()) << "shown before the action";
        ASSERT_NO_FATAL_FAILURE(clickShown(QString::fromLatin1(c.action)));
        EXPECT_TRUE(spinUntil(c.shows));
        EXPECT_EQ(shown(QStringLiteral("superadmin-control-centre")), centre) << "the page stays, not built anew";
    }
}

// Skips the sign-in form and puts login records straight into the shell's state, so several roles
// can be tried in one window.
TEST_F(ControlCentreWindowTest, EachRoleIsOfferedItsPages) {
    // The catalogue pages are installed before the window starts, since the "catalogs" chip is
    // expected for two of the roles.
    installControlCentreCataloguePages(*view);
    showAndStart();
    struct Case {
        const char* role;
        const char* permissions;
        std::vector<const char*> shownChips;
        std::vector<const char*> hiddenChips;
    };
    // The expected chips come from the role and the permissions together. The admin is granted
    // access to the centre and its settings only, and is offered the catalogues but not the
    // overview, staff or journal. "Owner" is written with a capital letter and must still get the
    // owner's pages.
    const std::vector<Case> cases = {
        {"super_admin", "admin", {"overview", "staff", "activity", "catalogs"}, {"rental"}},
        {"Owner", "admin", {"overview", "staff", "activity"}, {"rental", "partners", "loyalty"}},
        {"admin",
         R"({"__complete": true, "control_center": {"access": true}, "control_settings": {"access": true}})",
         {"catalogs"},
         {"overview", "staff", "activity", "rental", "loyalty"}},
    };
    AppShellState& shell = view->state();
    for (const Case& c : cases) {
        LoginRecord login;
        login.id = 5;
        login.login = "anna";
        login.role = c.role;
        login.permissions = c.permissions;
        // Signs the previous role out first and waits for its centre to disappear. Otherwise the
        // wait for a visible centre further down could be satisfied by the previous role's page,
        // and the wrong chips would be checked.
        shell.applyChange([&] { shell.session.loginRecord.reset(); });
        ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("superadmin-control-centre")) == nullptr; })) << c.role;
        shell.applyChange([&] { shell.session.loginRecord = login; });
        // The new login starts work in the shell; the section is opened only when that has
        // finished.
        ASSERT_TRUE(runUntil([&] { return !shell.busy; }));
        static_cast<void>(openSection(&shell, AppSection::superAdminCenter));
        ASSERT_TRUE(runUntil([&] { return shown(QStringLiteral("superadmin-control-centre")) != nullptr; })) << c.role;
        // Both lists are checked without stopping, so one run reports every wrong chip with its
        // role.
        for (const char* chip : c.shownChips)
            EXPECT_NE(shown(QStringLiteral("superadmin-nav-") + QString::fromLatin1(chip)), nullptr) << c.role << chip;
        for (const char* chip : c.hiddenChips)
            EXPECT_EQ(shown(QStringLiteral("superadmin-nav-") + QString::fromLatin1(chip)), nullptr) << c.role << chip;
    }
    // Asked of the function directly, since there is no page to look at for this role.
    EXPECT_TRUE(visibleControlCentreSections("partner", "admin").empty()) << "a partner account opens no page";
}

// Partner management as a super-administrator reaches it: the sidebar's «Управление», the screen tab «Центр
// управления», then the centre's own strip and catalogues.
class ControlCentreReachWindowTest : public ControlCentreWindowTest {
protected:
    // Called while the base fixture sets up the window, so the holder is created here and not in
    // SetUp. The screens are registered with it while it has no client yet; the client is filled
    // in once the view and the server exist.
    void addSectionScreens(SectionScreenRegistry& registry) override {
        partners = std::make_shared<PartnerSectionClient>();
        registerPartnerSectionScreens(registry, partners);
    }
    void SetUp() override {
        ControlCentreWindowTest::SetUp();
        AppShellRuntime* runtime = &view->runtime();
        // The client's callbacks keep a bare pointer to the view's runtime and a bare pointer to
        // the database, so it must not be used once either is gone. With nobody signed in, the
        // user id is an empty string.
        partners->client = std::make_shared<PartnerRentalsApiClient>(
            [runtime](std::string method, std::string path, std::optional<Json> body) {
                return partnerRouteRequest(runtime, std::move(method), std::move(path), std::move(body));
            },
            database.get(), [runtime] { return runtime->state.actorUserId.value_or(std::string()); }, server.baseUrl(),
            [runtime] { return shellPartnerLoginScope(*runtime); });
        // One active partner, enough for the workspace to have something to list.
        server.route("GET", "/api/partner-rentals/partners",
                     FakeResponse::json(200, Json{{"items", Json::array({Json{{"id", "p-1"},
                                                                              {"name", "ИП Кузнецов"},
                                                                              {"share_bps", 3500},
                                                                              {"revision", 2},
                                                                              {"terms_version", 1},
                                                                              {"is_active", true}}})},
                                                  {"limit", 100},
                                                  {"offset", 0}}));
    }
    void TearDown() override {
        // The window is torn down while the client still exists, and only then is the fixture's
        // share of it dropped.
        ControlCentreWindowTest::TearDown();
        partners.reset();
    }
    // From «Прокат», where sign-in lands, to the control centre by mouse.
    void signInAndClickToTheCentre() {
        // A fatal failure in a helper only returns from that helper. The wrapper passes it on, and
        // the test wraps its call to this function for the same reason.
        ASSERT_NO_FATAL_FAILURE(signInAndOpenWorkspace());
        // The centre must be seen to be gone before the clicks, or the last wait would be met by a
        // centre that was already open and would say nothing about the buttons.
        static_cast<void>(openSection(&view->state(), AppSection::rental));
        ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("superadmin-control-centre")) == nullptr; }));
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv3-nav-grp_admin")));
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv3-screen-super_admin_center")));
        ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("superadmin-control-centre")) != nullptr; }));
    }
    std::shared_ptr<PartnerSectionClient> partners;
};

TEST_F(ControlCentreReachWindowTest, PartnersAreAPageOfTheCentre) {
    ASSERT_NO_FATAL_FAILURE(signInAndClickToTheCentre());
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("superadmin-nav-partners")));
    // Visibility is checked besides existence, because a workspace can sit in the widget tree
    // without being on screen. Every one found is looked at, since the first need not be the
    // visible one.
    ASSERT_TRUE(runUntil([this] {
        for (PartnerWorkspace* workspace : view->findChildren<PartnerWorkspace*>())
            if (workspace->isVisible()) return true;
        return false;
    })) << view->state().statusMessage();
}

// The overview's blocks are the layout editor's group: moved and widened
// in the editor and saved for the user, the control centre shows them in
// that order and at that width, built anew as well.
TEST_F(ControlCentreWindowTest, TheOverviewKeepsTheOrderAndWidthsOfTheLayoutEditor) {
    ASSERT_NO_FATAL_FAILURE(signInAndOpenWorkspace());
    // Looks the block up again on each call and returns null when it is not shown. Moving,
    // resizing or reopening can replace the widgets, so a block's pointer should not be kept
    // across those steps.
    const auto block = [](const char* key) {
        return shown(QStringLiteral("windows_internal_block_superadmin_overview_") + QString::fromLatin1(key));
    };
    ASSERT_TRUE(runUntil([&] { return block("technical_details") != nullptr && block("attention") != nullptr; }));
    // Defaults: the tiles lead, the attention card takes half a row.
    EXPECT_EQ(block("api_status")->y(), block("devices_status")->y());
    // The starting order is pinned first, so that the check at the end proves a move and not a
    // default.
    EXPECT_GT(block("technical_details")->y(), block("attention")->y());
    // The technical details fill the row, and 6/10 leaves room for spacing around an exact half:
    // in a row 1000 wide the limit is 600 and the card is about 500.
    EXPECT_LT(block("attention")->width(), block("technical_details")->width() * 6 / 10);

    // «Редактировать интерфейс» in the settings, then back in the centre.
    static_cast<void>(openSection(&view->state(), AppSection::settings));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("open_windows_layout_editor")));
    ASSERT_TRUE(runUntil([this] { return view->state().workspace.layoutEditing; }));
    // The centre is opened with editing already on, which is when the blocks carry their drag and
    // resize handles.
    static_cast<void>(openSection(&view->state(), AppSection::superAdminCenter));
    ASSERT_TRUE(runUntil(
        [&] { return shown(QStringLiteral("drag_windows_block_superadmin_overview_technical_details")) != nullptr; }));
    // Dropping on the first tile puts the block in front of it, so it should end at the very top,
    // y = 0.
    dropOnWidget(shown(QStringLiteral("drag_windows_block_superadmin_overview_technical_details")),
                 block("api_status"));
    ASSERT_TRUE(
        runUntil([&] { return block("technical_details") != nullptr && block("technical_details")->y() == 0; }));
    QWidget* attentionWidth = nullptr;
    // The handle is looked up only after the drop has settled, because the layout may have been
    // rebuilt by then.
    ASSERT_TRUE(runUntil([&] {
        return (attentionWidth = shown(QStringLiteral("resize_windows_block_superadmin_overview_attention"))) !=
               nullptr;
    }));
    // The drag is as long as a whole row, more than the card lacks: at 500 of 1000 it asks for
    // 1500. The width must stop at the full row, so the exact length of the drag does not matter.
    dragWidget(attentionWidth, QPoint(block("technical_details")->width(), 0));
    ASSERT_TRUE(runUntil([&] {
        return block("attention") != nullptr && block("attention")->width() == block("technical_details")->width();
    }));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("save_windows_layout_personal")));
    // Saving also leaves the editor, and the stored value is read only after that.
    ASSERT_TRUE(runUntil([this] { return !view->state().workspace.layoutEditing; }));
    const std::optional<std::string> saved = preferences->readUserViewPreference(kPersonalLayoutKey);
    ASSERT_TRUE(saved.has_value());
    // Only the blocks' names are looked for, so the test does not depend on how the layout is
    // written down.
    EXPECT_NE(saved->find("superadmin_overview_technical_details"), std::string::npos) << *saved;
    EXPECT_NE(saved->find("superadmin_overview_attention"), std::string::npos) << *saved;

    // Outside the editor, on a centre built anew: the saved order and width.
    static_cast<void>(openSection(&view->state(), AppSection::rental));
    // Waits until the old centre is off the screen. Without this the next wait could find the old
    // blocks and the check would not show that the layout was loaded again.
    ASSERT_TRUE(runUntil([&] { return block("technical_details") == nullptr; }));
    static_cast<void>(openSection(&view->state(), AppSection::superAdminCenter));
    ASSERT_TRUE(runUntil([&] { return block("technical_details") != nullptr && block("attention") != nullptr; }));
    // No resize or drag handle may be left outside the editor; this also tells that the positions
    // below are those of the normal view.
    EXPECT_EQ(shown(QStringLiteral("drag_windows_block_superadmin_overview_attention")), nullptr);
    EXPECT_EQ(block("technical_details")->pos(), QPoint(0, 0));
    EXPECT_LT(block("technical_details")->y(), block("api_status")->y());
    // Equal to the width of a full-row block, where it was under six tenths of it at the start.
    EXPECT_EQ(block("attention")->width(), block("technical_details")->width());
    saveShots(QStringLiteral("control_centre_overview_arranged"));
}

}  // namespace
}  // namespace nurv::testing
