// The shell's runtime over the real service set, a temporary main database
// and the fake server: the update service's start-up steps and the one set
// of flags that the sync and update bindings share with the shell.

#include "shell/state/app_shell_runtime.h"

#include "clients/screens/section/shell_client_cards.h"
#include "core/base/errors.h"
#include "rentals/operations/promotions/rental_promotions_client.h"
#include "rentals/screens/workspace/shell_new_rental.h"
#include "session/records/device_session.h"
#include "session/records/login_record.h"
#include "session/store/auth_session_store.h"

#include "services_fixture.h"
#include "support/clock_drive.h"
#include "support/sqlite3_cli.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each test gets a fresh runtime on the fake clock that is built but not started. The tests call
// initialize() themselves, so they can first leave files in the folders, store database rows,
// unmount the shell or change the inputs, all of which the start reads.
class AppShellRuntimeTest : public AppShellServicesTest {
protected:
    void SetUp() override {
        AppShellServicesTest::SetUp();
        runtime = std::make_unique<AppShellRuntime>(clock);
        runtime->state.session.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
        // Registered before any test starts the runtime, because a start on a mounted shell asks
        // this feed by itself.
        server.route("GET", "/desktop/update.json", FakeResponse::json(200, Json{{"version", "0.0.1"}}));
    }
    void TearDown() override {
        endRequestsInFlight();
        // The runtime goes while `log` still exists: members are destroyed in reverse order, so
        // without this reset `log` would go first and the debug sink would point at a dead vector.
        // The base fixture is torn down last, since the runtime was built on top of its SetUp.
        runtime.reset();
        AppShellServicesTest::TearDown();
    }

    // Builds new inputs on each call, so a test can alter one set, or start a second time, without
    // touching another. The two callbacks are cleared here, so no test can lean on those of the
    // fixture.
    AppShellRuntimeInputs runtimeInputs() {
        AppShellRuntimeInputs in;
        in.services = inputs();
        in.services.runServices = nullptr;
        in.services.actorUserId = nullptr;
        in.firstSection = AppSection::clients;
        AppUpdateServiceParts parts;
        // The start deletes leftovers from both folders, so they must lie below the test's own
        // directory. The clean-up test creates its files under the same two names, "tmp" and
        // "backups".
        parts.handoff.temporaryFolder = tempDir() / "tmp";
        parts.backupsFolder = tempDir() / "backups";
        in.updateParts = parts;
        return in;
    }
    // Drives the start to its end, but the update check goes on after that. Tests that start a
    // mounted shell therefore call checkedFeed(1) next, before they count requests or change
    // shared state.
    void initialize() { settleOnClock(clock, runtime->initialize(runtimeInputs())); }
    // Waits until the feed has been asked `count` times and that check ended.
    bool checkedFeed(std::size_t count) {
        // `count` is the total since the test began, not the number of new requests, and it must
        // match exactly: one request too many fails as well. The flag is needed beside it because
        // a request is counted once the server has it, while the check still has to handle the
        // answer.
        return spinUntil([&] {
            return server.requestCount("/desktop/update.json") == count &&
                   !runtime->updateBindings.updateFlags().mandatoryCheckRunning;
        });
    }
    // Only the existence of the file matters, not its content. Creating it also renews the
    // modification time of its folder, so a test that needs an old folder must set the time after
    // this call.
    static void touch(const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "x";
    }

    std::unique_ptr<AppShellRuntime> runtime;
    std::vector<std::string> log;
};

TEST_F(AppShellRuntimeTest, TheUpdateQueueReadsTheDeviceIdWithoutTakingItFromTheShell) {
    initialize();
    // The start-up check ends first: no request of this test outlives it.
    ASSERT_TRUE(checkedFeed(1));
    const std::string stored = runtime->state.legacyDeviceId;
    ASSERT_FALSE(stored.empty());
    // Two rounds are needed: if the first call moved the id out of the shell, it would still
    // return the right text, and only the checks after it would find the shell's copy empty.
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        EXPECT_EQ(settleOnClock(clock, runtime->updateBindings.legacyDeviceId()), stored);
        EXPECT_EQ(runtime->state.legacyDeviceId, stored);
    }
}

TEST_F(AppShellRuntimeTest, StartClearsUpdateLeftoversStartsTheTimerAndChecksAfterTheBootstrap) {
    // These two leftovers are brand new and are still removed, whereas a backup folder is judged
    // by its age.
    touch(tempDir() / "tmp" / "karisto_setup_3.0.50.exe");
    touch(tempDir() / "tmp" / "karisto_update_handoff_x" / "install.sh");
    touch(tempDir() / "backups" / "update_old" / "karisto_next.db");
    touch(tempDir() / "backups" / "update_new" / "karisto_next.db");
    // Set after both touches, since creating the file inside would make the folder new again. The
    // folder is now 5 h old by the file system's real clock, not the fake one, and is removed;
    // update_new, a moment old, stays.
    fs::last_write_time(tempDir() / "backups" / "update_old", fs::file_time_type::clock::now() - 5h);

    initialize();
    EXPECT_FALSE(fs::exists(tempDir() / "tmp" / "karisto_setup_3.0.50.exe"));
    EXPECT_FALSE(fs::exists(tempDir() / "tmp" / "karisto_update_handoff_x"));
    EXPECT_FALSE(fs::exists(tempDir() / "backups" / "update_old"));
    EXPECT_TRUE(fs::exists(tempDir() / "backups" / "update_new"));
    EXPECT_EQ(runtime->state.selectedSection, AppSection::clients);
    ASSERT_NE(runtime->updates(), nullptr);
    EXPECT_TRUE(runtime->updates()->updateTimerRunning());
    // The mandatory check with the source "startup" followed the bootstrap.
    ASSERT_TRUE(checkedFeed(1));

    // The 15 s timer checks again; after disposal nothing fires.
    clock.advance(15s);
    // Two requests in all: one from the start and one from the single 15 s tick.
    ASSERT_TRUE(checkedFeed(2));
    runtime->dispose();
    // The service object can still be reached after disposal; only its timer has stopped.
    EXPECT_FALSE(runtime->updates()->updateTimerRunning());
    EXPECT_FALSE(runtime->state.mounted());
    // 60 s would hold four ticks of 15 s. Pending work is run before the count, because a tick
    // that did fire would need time to reach the server; the total staying at 2 shows that none
    // did.
    clock.advance(60s);
    turnUntilQuiet();
    EXPECT_EQ(server.requestCount("/desktop/update.json"), 2u);
}

TEST_F(AppShellRuntimeTest, AnUnmountedShellSkipsTheStartupCheckAndASecondStartFails) {
    // Unmounted before the start, because the start itself decides whether to check. Everything
    // else still starts, which is why the second start below fails.
    runtime->state.setMounted(false);
    initialize();
    turnUntilQuiet();
    EXPECT_EQ(server.requestCount("/desktop/update.json"), 0u);
    // The fields of the service set can be set only once, so a runtime cannot be started again; a
    // new start needs a new runtime.
    EXPECT_THROW(settleOnClock(clock, runtime->initialize(runtimeInputs())), LateInitializationError);
}

TEST_F(AppShellRuntimeTest, TheSupportCommandRunsTheMandatoryCheck) {
    initialize();
    ASSERT_TRUE(checkedFeed(1));
    settleOnClock(clock, runtime->runSupportUpdateCheck());
    // No wait is needed before this count: the command's task ends only after its own request was
    // sent, which makes 2 together with the one from the start.
    EXPECT_EQ(server.requestCount("/desktop/update.json"), 2u);
}

TEST_F(AppShellRuntimeTest, TheBindingsShareTheShellsFlags) {
    initialize();
    // The start-up check ends first: no request of this test outlives it.
    ASSERT_TRUE(checkedFeed(1));
    AppShellState& shell = runtime->state;
    // One busy flag for the guard, the sync triggers and the update service.
    runtime->updateBindings.busyFlag() = true;
    // busyFlag() hands out a reference, so the write above lands in the shell's own field, and the
    // sync workspace sees the same value. A copy in either binding would let two actions run at
    // once.
    EXPECT_TRUE(shell.busy);
    EXPECT_TRUE(runtime->sync.workspace().busy);
    // Lowered again so that the refusal of the refresh key at the end comes from the unmounted
    // view and not from a running action.
    shell.busy = false;
    // The coalescer's running flag is the shell's.
    EXPECT_FALSE(shell.syncRunning);
    shell.setMounted(false);
    EXPECT_FALSE(runtime->sync.workspace().mounted);
    EXPECT_FALSE(runtime->updateBindings.viewMounted());
    // F5 does nothing without a mounted view.
    EXPECT_FALSE(runtime->handleRefreshKey());
}

}  // namespace nurv::testing

namespace nurv::testing {

// A point task step runs as the guarded action: it writes only when it may,
// and says whether it was saved; its notice or refusal is the status line.
TEST_F(AppShellRuntimeTest, APointTaskStepRunsInsideTheBusyGuard) {
    initialize();
    // The start's update check ends first: none runs on into the next test.
    ASSERT_TRUE(checkedFeed(1));
    EmployeeRecord anna;
    anna.name = "Анна";
    anna.local_ref = "emp-anna";
    const RentalPoint center{1, "Центр", std::string("pt-center")};
    // The guard passes in the login and the repository; the rest is captured by reference. That is
    // sound because runDashboardTaskStep returns its result directly, so the step has run by then
    // and the captured locals are still alive.
    const AppShellRuntime::DashboardTaskStep add = [&](const LoginRecord* login, DashboardTaskRepository& tasks) {
        return addDashboardTaskStep(login, tasks, NewTaskRequest{"Смазать цепи", "repair", center, anna, clock.now()});
    };
    // `busy` is the flag before the step, `status` the expected status line, and `rows` the
    // expected number of added cache rows, written as text like the output it is compared with.
    struct Case {
        const char* name;
        const char* role;
        const char* permissions;
        bool busy;
        bool saved;
        std::string status;
        const char* rows;
    };
    // The first case leaves its row in the database, so the later ones begin with one row already
    // there. This is why the loop compares the growth: 1 - 0 = 1 for the administrator, then 1 - 1
    // = 0 for the other two.
    const Case cases[] = {
        {"an administrator", "admin", "", false, true, "Задача добавлена и поставлена в очередь синхронизации", "1"},
        {"a seller without the right", "seller", R"({"inventory": {"access": true, "edit": false}})", false, false,
         "Нет права управлять задачами точки.", "0"},
        {"while another action runs", "admin", "", true, false, "", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new record for each case, so that no role or permission carries over from the one
        // before.
        runtime->state.session.loginRecord = LoginRecord{};
        runtime->state.session.loginRecord->role = c.role;
        runtime->state.session.loginRecord->permissions = c.permissions;
        runtime->state.busy = c.busy;
        runtime->state.homeDataStale = false;
        // Emptied so that the text checked below can come only from this case. For the busy case
        // the empty text is itself the result: a dropped step reports nothing.
        runtime->state.postStatus("");
        // Counted in the database file itself and not through the repository, so the numbers show
        // what was really written.
        const std::int64_t rowsBefore =
            std::stoll(sqlite3Lines(*database->filePath(),
                                    "SELECT COUNT(*) FROM next_entity_cache WHERE entity_type = 'dashboard_tasks'")
                           .front());

        EXPECT_EQ(runtime->runDashboardTaskStep(add), c.saved);
        EXPECT_EQ(runtime->state.statusMessage(), c.status);
        // The home data becomes stale only through a saved task; a refused or dropped step leaves
        // it as it was.
        EXPECT_EQ(runtime->state.homeDataStale, c.saved);
        EXPECT_EQ(runtime->state.busy, c.busy) << "the guard leaves the flag as it found it";
        const std::vector<std::string> rows = sqlite3Lines(
            *database->filePath(), "SELECT COUNT(*) FROM next_entity_cache WHERE entity_type = 'dashboard_tasks'");
        EXPECT_EQ(std::stoll(rows.front()) - rowsBefore, std::stoll(c.rows));
    }
    // The last case raised the flag by hand and the guard did not lower it, so it is lowered here.
    runtime->state.busy = false;
    // The whole outbox is compared, so this also shows that the refused and the dropped step
    // queued nothing: three cases, one event.
    EXPECT_EQ(sqlite3Lines(*database->filePath(), "SELECT status FROM next_outbox_events"),
              std::vector<std::string>{"Pending"});
}

// A stored category registry of the given revision (one adult category).
void storeRuntimeCategoryRegistry(MainDatabase& database, std::int64_t revision, bool damaged = false) {
    const Json tariff = {{"id", "ct_hour"},
                         {"title", "Час"},
                         {"audience", "standard"},
                         {"billing_mode", "fixed_period"},
                         {"enabled", true},
                         {"booking_allowed", true},
                         {"show_on_site", true},
                         {"base_duration_minutes", 60},
                         {"regular_price_kopecks", 50000},
                         {"club_price_kopecks", 40000},
                         {"extension_duration_minutes", 0},
                         {"extension_regular_price_kopecks", 0},
                         {"extension_club_price_kopecks", 0},
                         {"finish_minute_of_day", nullptr}};
    const Json adult = {{"id", "adult"}, {"name", "Взрослые"}, {"enabled", true}, {"tariffs", Json::array({tariff})}};
    // `revision` is the value by which a stored copy is weighed against the one in use.
    const Json registry = {{"schema_version", 1}, {"revision", revision}, {"categories", Json::array({adult})}};
    // The key is the same each time, so a call replaces the previous copy and there is only one to
    // load. Opening the database here lets a test store a registry before the runtime starts. With
    // `damaged` the text does not parse, so the given revision is never seen.
    database.open()->execute(
        "INSERT OR REPLACE INTO app_meta (key, value) VALUES ('inventory_categories.registry.v2', ?)",
        {damaged ? std::string("{not json") : registry.dump()});
}

// The shell holds the stored category registry once the bootstrap has run;
// a stored copy replaces it only when newer; disposal leaves none current.
TEST_F(AppShellRuntimeTest, TheStoredCategoryRegistryIsCurrentFromTheStartUntilDisposal) {
    // Stored before the start, because the bootstrap reads it once. The check after it shows that
    // storing alone makes nothing current.
    storeRuntimeCategoryRegistry(*database, 4);
    EXPECT_FALSE(currentCategoryRegistry().has_value());
    initialize();
    // The start's update check ends before the test goes on.
    ASSERT_TRUE(checkedFeed(1));
    ASSERT_TRUE(currentCategoryRegistry().has_value());
    EXPECT_EQ(currentCategoryRegistry()->revision, 4);
    StoredInventoryCategoryRegistry* registry = runtime->categoryRegistry();
    ASSERT_NE(registry, nullptr);

    // Revision 4 is in use at first. A copy with 4 or 3 is passed over, so an equal revision does
    // not count as newer; 6 replaces it. The newer one comes last because it raises the value that
    // the others are compared with.
    const struct {
        const char* name;
        std::int64_t stored;
        bool damaged;
        bool replaced;
        std::int64_t current;
    } cases[] = {
        {"same revision", 4, false, false, 4},
        {"older revision", 3, false, false, 4},
        {"newer revision", 6, false, true, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storeRuntimeCategoryRegistry(*database, c.stored, c.damaged);
        EXPECT_EQ(registry->loadStoredInventoryCategories(), c.replaced);
        EXPECT_EQ(currentCategoryRegistry()->revision, c.current);
    }
    // Its number 9 would beat the current 6, but the text cannot be parsed. The load throws before
    // it replaces anything, so the registry in use survives.
    storeRuntimeCategoryRegistry(*database, 9, true);
    EXPECT_THROW(registry->loadStoredInventoryCategories(), FormatError);
    EXPECT_EQ(currentCategoryRegistry()->revision, 6) << "a damaged copy changes nothing";

    runtime->dispose();
    // The current registry is reached through a free function, not through the runtime. Disposal
    // has to clear it, or it would outlive this runtime and the next one would begin with it.
    EXPECT_FALSE(currentCategoryRegistry().has_value());
}

// The organisation's settings refresh of the workspace reload starts at
// most once in 30 s: a call 29 s after the last start does nothing, one 30 s
// after it runs again; a partner's call is remembered but asks nothing.
TEST_F(AppShellRuntimeTest, TheCategoryRefreshStartsAtMostOnceIn30Seconds) {
    initialize();
    ASSERT_TRUE(checkedFeed(1));
    runtime->state.backend = BackendKind::next;
    runtime->state.session.loginRecord = LoginRecord{1, "anna", "Анна", "admin", std::nullopt, std::nullopt, ""};
    runtime->state.actorUserId = "u1";
    // Without a session token every started refresh fails and is logged.
    const auto started = [this] {
        return std::count_if(log.begin(), log.end(), [](const std::string& line) {
            return line.starts_with("inventory_categories:refresh_failed");
        });
    };
    // The organisation settings refresh goes with it (it fails too: no
    // device session of the rule centre).
    const auto settingsStarted = [this] {
        return std::count_if(log.begin(), log.end(), [](const std::string& line) {
            return line.starts_with("organization_settings:refresh_failed");
        });
    };
    runtime->refreshInventoryCategoriesThrottled();
    // Both refreshes must have failed before the clock moves, so that the first start is settled
    // at second 0 and a late log line cannot be taken for a second start.
    ASSERT_TRUE(spinUntil([&] { return started() == 1 && settingsStarted() == 1; }));
    clock.advance(29s);
    runtime->refreshInventoryCategoriesThrottled();
    turnUntilQuiet();
    EXPECT_EQ(started(), 1);
    // 29 s + 1 s makes exactly 30 s since the first start, so the limit itself already allows the
    // next one.
    clock.advance(1s);
    runtime->refreshInventoryCategoriesThrottled();
    EXPECT_TRUE(spinUntil([&] { return started() == 2; }));
    // The spaces and the capital letter are part of the case: the role must be recognised as a
    // partner's in spite of them.
    runtime->state.session.loginRecord->role = " Partner ";
    clock.advance(30s);
    runtime->refreshInventoryCategoriesThrottled();
    turnUntilQuiet();
    EXPECT_EQ(started(), 2);
    runtime->state.session.loginRecord->role = "admin";
    // Counted from the first start, the calls come at 0, 29, 30, 60 and 89 s. The partner's call
    // at 60 s starts nothing but moves the mark, so 89 s is only 29 s later and is refused.
    // Measured from the last real start at 30 s, 59 s would have passed and a refresh would run.
    clock.advance(29s);
    runtime->refreshInventoryCategoriesThrottled();
    turnUntilQuiet();
    EXPECT_EQ(started(), 2) << "the partner's call counted as the last start";
    EXPECT_EQ(settingsStarted(), 2) << "a partner account asks nothing";
}

// A damaged stored registry at the start is only logged.
TEST_F(AppShellRuntimeTest, ADamagedStoredRegistryAtTheStartIsLogged) {
    storeRuntimeCategoryRegistry(*database, 4, true);
    initialize();
    ASSERT_TRUE(checkedFeed(1));
    // The start ends normally and simply leaves no registry current; the failure does not escape
    // from initialize().
    EXPECT_FALSE(currentCategoryRegistry().has_value());
    EXPECT_NE(std::find_if(log.begin(), log.end(),
                           [](const std::string& line) {
                               return line.rfind("inventory_categories:stored_load_failed error=", 0) == 0;
                           }),
              log.end());
}

namespace {

// The co_return is never reached, but it makes this function a coroutine. The exception is
// therefore kept in the task and thrown where the task is awaited, as with a real read that fails,
// and not at the call.
QCoro::Task<std::optional<std::string>> unreadableRememberedLogin() {
    throw StateError("Не удалось прочитать сохранённый логин");
    co_return std::nullopt;
}

// Counts by the start of the path, so a request to any address below it is found, not just the
// settings.
std::size_t promotionsRequests(const FakeHttpServer& server) {
    std::size_t count = 0;
    for (const RecordedRequest& request : server.requests())
        if (request.path.starts_with("/api/rental-promotions")) ++count;
    return count;
}

// The shell's new-rental road, whose promotions client the shell hands out,
// over a started runtime with a stored session of user 42.
std::unique_ptr<ShellNewRental> signedInRoad(AppShellRuntime& runtime, FakeHttpServer& server, FakeClock& clock) {
    // Needs a started runtime, because the session is saved through its service set. The route
    // lets a token refresh succeed, so a failure in these tests does not come from the login.
    server.route("POST", "/api/auth/refresh", FakeResponse::json(200, serving::tokenAnswer("access-2", "r-2")));
    SessionUser user;
    user.id = "42";
    user.login = "anna";
    user.role = "admin";
    user.fullName = "Анна";
    user.active = true;
    settleOnClock(clock, runtime.services.authSessions.get().saveAuthSession("", {"access-1", "r-1", "bearer"}, user));
    return std::make_unique<ShellNewRental>(runtime);
}

// The caller must keep the road alive until the task has ended. The tests declare the road before
// the task, so the task is destroyed first.
QCoro::Task<Json> promotionsSettings(ShellNewRental* road) {
    return road->promotionsClient().requestRentalPromotionsJson("GET", "/settings", std::nullopt);
}

}  // namespace

// The start-up follow-up runs after a failed bootstrap too.
TEST_F(AppShellRuntimeTest, TheStartupUpdateCheckFollowsAFailedBootstrapToo) {
    AppShellRuntimeInputs in = runtimeInputs();
    // Only the reading of the remembered login is replaced, which makes the bootstrap fail while
    // the services are real. The failure ends up on the status line instead of leaving
    // initialize().
    in.bootstrap.loadRememberedLogin = unreadableRememberedLogin;
    settleOnClock(clock, runtime->initialize(std::move(in)));
    EXPECT_EQ(runtime->state.statusMessage(), "Не удалось прочитать сохранённый логин");
    EXPECT_TRUE(checkedFeed(1));
    EXPECT_EQ(runtime->state.releaseNotes, std::nullopt) << "this system's source has no notes";
}

TEST_F(AppShellRuntimeTest, TheUserIdTextIsEmptyWhileNobodyIsSignedIn) {
    AppShellState& shell = runtime->state;
    EXPECT_EQ(shell.currentUserIdOrEmpty(), "");
    EXPECT_EQ(shell.actorUserId, std::nullopt);
    // The spaces show that the text is trimmed on reading. A missing id gives an empty string, so
    // callers need no check of their own.
    shell.actorUserId = " 42 ";
    EXPECT_EQ(shell.currentUserIdOrEmpty(), "42");
    shell.actorUserId.reset();
    EXPECT_EQ(shell.currentUserIdOrEmpty(), "");
}

// The photo check of the new-rental form shows a queued photo: the queue in
// memory holds no data address, so the photo is read from the stored row.
TEST_F(AppShellRuntimeTest, TheNewRentalFormShowsAQueuedPhotoFromItsStoredRow) {
    initialize();
    ASSERT_TRUE(checkedFeed(1));
    std::unique_ptr<ShellNewRental> road = signedInRoad(*runtime, server, clock);
    // The sides differ, 2 by 3, so swapped dimensions would be noticed as well.
    QImage pixel(2, 3, QImage::Format_RGB32);
    pixel.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(pixel.save(&buffer, "PNG"));
    const std::string dataUrl = "data:image/png;base64," + png.toBase64().toStdString();
    runtime->services.syncTransport.get().database().open()->execute(
        "INSERT INTO client_photo_outbox (local_id, client_id, filename, mime_type, data_url, status, created_at, "
        "updated_at) VALUES ('ph-1', 60, 'face.png', 'image/png', ?, 'Pending', '2026-01-01T00:00:00Z', "
        "'2026-01-01T00:00:00Z')",
        {dataUrl});
    // Holds the same local_id as the stored row but leaves data_url unset. The picture can
    // therefore come only from the database, found by way of this entry.
    ClientPhotoOutboxRow queued;
    queued.local_id = "ph-1";
    queued.client_id = 60;
    queued.filename = "face.png";
    queued.mime_type = "image/png";
    runtime->state.lists.workspace.clientPhotoQueue = {queued};
    // Both backends must take the same way to the stored row, since a queued photo has not reached
    // either server.
    for (const BackendKind backend : {BackendKind::next, BackendKind::legacy}) {
        SCOPED_TRACE(backend == BackendKind::next ? "next" : "legacy");
        runtime->state.backend = backend;
        ClientRecord client;
        client.id = 60;
        StartedTask<std::optional<QImage>> image(road->clientPhotoImage(client, std::nullopt));
        ASSERT_TRUE(spinUntil([&] { return image.done(); }));
        const std::optional<QImage> shown = image.result();
        ASSERT_TRUE(shown.has_value());
        EXPECT_EQ(shown->size(), QSize(2, 3));
    }
}

TEST_F(AppShellRuntimeTest, APromotionsRequestWithoutADeviceSessionSendsNothing) {
    initialize();
    ASSERT_TRUE(checkedFeed(1));
    std::unique_ptr<ShellNewRental> road = signedInRoad(*runtime, server, clock);
    StartedTask<Json> request(promotionsSettings(road.get()));
    ASSERT_TRUE(spinUntil([&] { return request.done(); }));
    try {
        // result() throws again what the task ended with. The try block is used because the text
        // is compared too, not only the type.
        request.result();
        ADD_FAILURE() << "the request passed";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Устройство не зарегистрировано для центра правил.");
    }
    // The missing device session is noticed before anything is sent.
    EXPECT_EQ(promotionsRequests(server), 0u);
}

TEST_F(AppShellRuntimeTest, APromotionsRequestToASilentServerFailsAfterOneSixSecondAttempt) {
    initialize();
    ASSERT_TRUE(checkedFeed(1));
    std::unique_ptr<ShellNewRental> road = signedInRoad(*runtime, server, clock);
    DeviceSession device;
    device.deviceId = "dev-1";
    device.deviceKey = "device-secret-1";
    device.pointId = "7";
    // The device session belongs to user 42, the same user that signedInRoad() signs in.
    device.ownerUserId = "42";
    runtime->services.authSessions.get().writeDeviceSession(device);
    server.route("GET", "/api/rental-promotions/settings", FakeResponse::hang());
    StartedTask<Json> request(promotionsSettings(road.get()));
    ApiClient& api = runtime->services.mainApi.get();
    // The fake clock stands still until the request has arrived and its connection is made, so the
    // six seconds begin at 0: after 5999 ms the request is still open, and 1 ms more ends it.
    ASSERT_TRUE(
        spinUntil([&] { return promotionsRequests(server) == 1 && api.transport().connectingRequests() == 0; }));
    clock.advance(5999ms);
    spinPending();
    EXPECT_FALSE(request.done());
    clock.advance(1ms);
    ASSERT_TRUE(spinUntil([&] { return request.done(); }));
    EXPECT_THROW(request.result(), DeadlineExceededError);
    // Leaves time for a second attempt to show itself; the count stays at 1.
    clock.advance(30s);
    spinPending();
    EXPECT_EQ(promotionsRequests(server), 1u) << "one attempt";
    for (const RecordedRequest& sent : server.requests()) {
        if (!sent.path.starts_with("/api/rental-promotions")) continue;
        EXPECT_EQ(sent.header("x-device-id"), "dev-1");
        EXPECT_EQ(sent.header("x-device-key"), "device-secret-1");
    }
}

// Every photo user of the shell gets the service set's one store, and the
// runtime's settings and registry are the service set's.
TEST_F(AppShellRuntimeTest, EveryPhotoUserSharesTheServiceSetsOneStore) {
    // There is no store before the start, so the getter must answer null and not fail.
    EXPECT_EQ(runtime->photoStore(), nullptr);
    initialize();
    ASSERT_TRUE(checkedFeed(1));
    PhotoStore* shared = &runtime->services.photoStore.get();
    EXPECT_EQ(runtime->photoStore(), shared);
    ShellClientCards cards(*runtime);
    EXPECT_EQ(&cards.photoStore(), shared);
    EXPECT_EQ(runtime->organizationSettings(), runtime->services.organizationSettings.get());
    EXPECT_EQ(runtime->categoryRegistry(), runtime->services.categoryRegistry.get());
    // Disposal treats the two differently: the registry is dropped, and both ways to it give null,
    // while the settings object stays reachable and reports itself disposed.
    runtime->dispose();
    EXPECT_EQ(runtime->categoryRegistry(), nullptr);
    EXPECT_EQ(runtime->services.categoryRegistry, nullptr);
    EXPECT_TRUE(runtime->organizationSettings()->disposed());
}

}  // namespace nurv::testing
