// The shell offscreen against the stand-in of the organization's server, a
// process of its own on a free port: the cashier signs in by keyboard, the
// workspace shows the organisation's running rentals, a rental another desk
// pushed reaches the list through a manual sync, and the stand-in's request
// log and state show the login, the registration, the pull and the
// acknowledgement in that order.

#include "core/database/ui_preference_store.h"
#include "navigation/next_frame/main_window_frame.h"
#include "rentals/screens/list/rentals_list_view.h"
#include "session/screens/login_window.h"

#include "app_shell_view_fixture.h"
#include "core/json/canonical_json.h"
#include "support/standin_http.h"
#include "support/standin_process.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

namespace nurv::testing {
namespace {

const Instant kStandinTestNow = Instant::fromMillisSinceEpoch(1781613000000);  // 2026-06-16T12:30Z

class AppShellStandinTest : public AppShellViewTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(standinFolder.isValid());
        // The shell runs on the test's clock: the seed's rentals run at its
        // time, a weekday afternoon in Moscow.
        clock.setNow(kStandinTestNow);
        ASSERT_TRUE(standin.start({"--seed-time", kStandinTestNow.toIso8601()})) << standin.failureText();
        serverBaseUrl = standin.baseUrl();
        AppShellViewTest::SetUp();
        // The rentals screen keeps its view state there, as in the application.
        preferences = std::make_unique<UiPreferenceStore>(*database);
        view->runtime().session.preferences = preferences.get();
    }
    void TearDown() override {
        view->runtime().session.preferences = nullptr;
        AppShellViewTest::TearDown();
        standin.stop();
    }

    // Turns the loop while the stand-in answers; the test's clock moves on
    // gently, so that no request's deadline passes while the other process
    // works.
    bool runWhileServed(const std::function<bool()>& done, int rounds = 1200) {
        for (int round = 0; round < rounds; ++round) {
            if (spinUntil(done, std::chrono::milliseconds(50))) return true;
            clock.advance(std::chrono::milliseconds(100));
        }
        return done();
    }
    void type(const QString& text) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClicks(focused, text);
    }
    RentalsListView* rentalsScreen() const {
        MainWindowFrame* frame = view->workspaceFrame();
        if (frame == nullptr || !frame->isVisible()) return nullptr;
        return frame->findChild<RentalsListView*>(QStringLiteral("rentals_list_screen"));
    }
    std::set<std::string> shownRentals() const {
        std::set<std::string> ids;
        if (RentalsListView* rentals = rentalsScreen())
            for (const RentalGroup& group : rentals->shownGroups())
                ids.insert(group.records.front().group_id.value_or("?"));
        return ids;
    }
    Json standinState() const {
        std::ifstream stream(standin.stateFile());
        return tryParseJson(std::string(std::istreambuf_iterator<char>(stream), {})).value_or(Json());
    }
    // The positions of `wanted` in the request log, each after the one before.
    static bool inOrder(const std::vector<std::string>& log, const std::vector<std::string>& wanted) {
        auto at = log.begin();
        for (const std::string& line : wanted) {
            at = std::find(at, log.end(), line);
            if (at == log.end()) return false;
            ++at;
        }
        return true;
    }
    // A rental that the administrator's desk pushed to the stand-in.
    void pushRentalFromAnotherDesk() {
        const std::string base = standin.baseUrl();
        const StandinAnswer login =
            callStandin(base, "POST", "/api/auth/login", Json{{"login", "admin"}, {"password", "velo-admin"}});
        ASSERT_EQ(login.status, 200);
        const StandinAnswer device =
            callStandin(base, "POST", "/api/sync/register-device", Json{{"installation_id", "admin-desk"}},
                        {{"Authorization", "Bearer " + login.body.value("access_token", "")}});
        ASSERT_EQ(device.status, 200);
        const Json rental{{"id", "rent-other-desk"},
                          {"client_id", "cl-12"},
                          {"point_id", "pt-zarechye"},
                          {"employee_id", "emp-smirnova"},
                          {"tariff_type", "hourly"},
                          {"start_time", clock.now().toUtc().toIso8601()},
                          {"planned_end_time", (clock.now() + std::chrono::hours(2)).toUtc().toIso8601()},
                          {"actual_end_time", nullptr},
                          {"total_amount", 600},
                          {"status", "active"}};
        const Json item{
            {"id", "rent-other-desk-item"}, {"rental_id", "rent-other-desk"}, {"bike_id", "bike-06"}, {"price", 600}};
        Json events = Json::array();
        for (const auto& [type, payload] : {std::pair{"rentals", rental}, std::pair{"rental_items", item}}) {
            events.push_back({{"id", std::string("ev-other-") + type},
                              {"entity_type", type},
                              {"entity_id", payload.at("id")},
                              {"operation", "upsert"},
                              {"payload", payload},
                              {"payload_hash", canonicalJsonSha256(payload)},
                              {"revision", 1}});
        }
        const StandinAnswer pushed = callStandin(
            base, "POST", "/api/sync/push", Json{{"events", events}},
            {{"X-Device-Id", device.body.value("device_id", "")}, {"X-Device-Key", device.body.value("api_key", "")}});
        ASSERT_EQ(pushed.body.value("applied", Json::array()).size(), 2u) << pushed.body.dump();
    }

    std::unique_ptr<UiPreferenceStore> preferences;
    QTemporaryDir standinFolder;
    StandinProcess standin{standinFolder.path().toStdString()};
};

TEST_F(AppShellStandinTest, TheCashierSignsInSeesTheRunningRentalsAndAManualSyncPullsAndAcknowledges) {
    showAndStart();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    ASSERT_TRUE(runWhileServed([this] { return !view->state().busy && view->loginWindow() != nullptr; }));
    type(QStringLiteral("kassir"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    type(QStringLiteral("velo-kassa"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    // The five open rentals of the point (three running, two overdue); the
    // closed ones stay in the history.
    const std::set<std::string> open = {"rent-101", "rent-102", "rent-103", "rent-104", "rent-105"};
    const bool shown = runWhileServed([&] { return shownRentals() == open && !view->state().busy; });
    if (!shown) saveShots(QStringLiteral("standin_workspace_failure"));
    ASSERT_TRUE(shown) << view->state().statusMessage() << "\nframe: " << (view->workspaceFrame() != nullptr)
                       << " section: " << static_cast<int>(view->state().selectedSection)
                       << "\nshown: " << ::testing::PrintToString(shownRentals())
                       << "\nscreen: " << (rentalsScreen() != nullptr)
                       << "\nrequests: " << ::testing::PrintToString(standin.requestLog());
    ASSERT_TRUE(view->state().loginRecord().has_value());
    // The tour list greets a new learner; it is closed before the pictures.
    QWidget* later = nullptr;
    if (runWhileServed([&] { return (later = view->findChild<QWidget*>(QStringLiteral("nurv-guide-list-later"))); },
                       100)) {
        QTest::mouseClick(later, Qt::LeftButton);
    }
    saveShots(QStringLiteral("standin_workspace"));

    const std::vector<std::string> signIn = standin.requestLog();
    EXPECT_TRUE(inOrder(
        signIn, {"POST /api/auth/login", "POST /api/sync/register-device", "GET /api/sync/pull", "POST /api/sync/ack"}))
        << ::testing::PrintToString(signIn);

    // A rental another desk pushed arrives with the manual sync.
    pushRentalFromAnotherDesk();
    const std::size_t before = standin.requestLog().size();
    QWidget* sync = view->workspaceFrame()->findChild<QWidget*>(QStringLiteral("nurv3-sync"));
    ASSERT_NE(sync, nullptr);
    QTest::mouseClick(sync, Qt::LeftButton);
    std::set<std::string> withOther = open;
    withOther.insert("rent-other-desk");
    ASSERT_TRUE(runWhileServed([&] {
        return shownRentals() == withOther && !view->runtime().sync.syncFields().manualSyncInProgress;
    })) << view->state().statusMessage();
    const std::vector<std::string> log = standin.requestLog();
    const std::vector<std::string> manual(log.begin() + static_cast<std::ptrdiff_t>(before), log.end());
    EXPECT_TRUE(inOrder(manual, {"GET /api/sync/pull", "POST /api/sync/ack"})) << ::testing::PrintToString(manual);
    // The cashier's desk acknowledged the whole feed.
    const Json state = standinState();
    std::int64_t acknowledged = -1;
    for (const auto& [id, desk] : state.at("devices").items())
        if (desk.value("installation_id", "") != "admin-desk") acknowledged = desk.value("acknowledged_cursor", -1);
    EXPECT_EQ(acknowledged, state.at("cursor").get<std::int64_t>());

    // Issuing a rental with the stand-in stopped, starting it and syncing
    // (the offline round trip) waits for the new-rental form in the window.
}

}  // namespace
}  // namespace nurv::testing
