// The feed fetch against the fake server, the manual and mandatory checks,
// the timer and the deferral while protected editors are open.

#include "core/base/errors.h"
#include "core/errors/errors_http.h"

#include <gtest/gtest.h>

#include "core/net/app_http_client.h"
#include "update_service_fixture.h"

namespace nurv::testing {
namespace {

using namespace std::chrono_literals;

TEST_F(UpdateServiceTest, FeedRequestSendsOnlyAcceptAndMapsStatuses) {
    server.route("GET", "/api/desktop/update.json", FakeResponse::text(404, "{}"));
    // The inner try checks the message and rethrows, so EXPECT_THROW still sees the type; without
    // the rethrow the macro would report that nothing was thrown.
    EXPECT_THROW(
        {
            try {
                runTask(service->fetchUpdateManifest());
            } catch (const StateError& error) {
                EXPECT_STREQ(error.what(), "Обновления пока не опубликованы");
                throw;
            }
        },
        StateError);
    // Stops the test here if no request came, since back() on an empty list is undefined.
    ASSERT_EQ(server.requestCount("/api/desktop/update.json"), 1u);
    const RecordedRequest& request = server.requests().back();
    EXPECT_EQ(request.header("accept"), "application/json");
    EXPECT_FALSE(request.hasHeader("authorization"));
    EXPECT_FALSE(request.hasHeader("x-device-key"));

    struct Case {
        FakeResponse response;
        const char* text;
    };
    // Three failures at different depths: an HTTP error puts the response body into the message, a
    // body that is not an object is refused as a whole, and an object with a version alone is
    // incomplete.
    const Case cases[] = {
        {FakeResponse::text(500, "сбой"), "Ошибка проверки обновлений: сбой"},
        {FakeResponse::json(200, Json::array({1})), "Сервер вернул неверный манифест"},
        {FakeResponse::json(200, Json{{"version", "3.0.50"}}), "desktop update manifest is incomplete"},
    };
    for (const Case& c : cases) {
        server.route("GET", "/api/desktop/update.json", c.response);
        StartedTask<UpdateManifest> task(service->fetchUpdateManifest());
        ASSERT_TRUE(spinUntil([&] { return task.done(); }));
        EXPECT_EQ(failureText(task), c.text);
    }
}

TEST_F(UpdateServiceTest, SilentFeedEndsAtItsDeadlineAndEndlessOneAtItsByteLimit) {
    server.route("GET", "/api/desktop/update.json", FakeResponse::hang());
    StartedTask<UpdateManifest> silent(service->fetchUpdateManifest());
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 1; }));
    // The client hears that its request went out a moment after the server
    // has it (the transfer runs on its own thread); until then the connect
    // time-out still counts.
    ASSERT_TRUE(spinUntil([] { return AppHttpClient::connectingRequestsInProcess() == 0; }));
    // After 19 s the request must still be pending and one more second must end it, which puts the
    // deadline at 20 s.
    clock.advance(19s);
    spinPending();
    EXPECT_FALSE(silent.done());
    clock.advance(1s);
    ASSERT_TRUE(spinUntil([&] { return silent.done(); }));
    EXPECT_EQ(failureText(silent), "HTTP request timed out");

    // Spaces alone are no JSON, so the size message shows that the body was refused for its length
    // and not by the parser.
    server.route("GET", "/api/desktop/update.json", FakeResponse::streamed(200, QByteArray(2 * 1024 * 1024, ' ')));
    StartedTask<UpdateManifest> endless(service->fetchUpdateManifest());
    ASSERT_TRUE(spinUntil([&] { return endless.done(); }));
    EXPECT_EQ(failureText(endless), "Bounded API response is too large.");
}

TEST_F(UpdateServiceTest, FeedRedirectToAnotherOriginIsRefused) {
    FakeHttpServer other(&clock);
    other.route("GET", "/update.json", FakeResponse::json(200, Json::object()));
    server.route("GET", "/api/desktop/update.json",
                 FakeResponse::text(302, "").withHeader("Location", other.baseUrl() + "/update.json"));
    StartedTask<UpdateManifest> task(service->fetchUpdateManifest());
    ASSERT_TRUE(spinUntil([&] { return task.done(); }));
    EXPECT_EQ(failureText(task), "Сервер перенаправил запрос на другой адрес; запрос отменён.");
    // This count proves that the redirect was not followed; the error text alone could also come
    // after a request to the second server.
    EXPECT_EQ(other.requestCount(), 0u);
}

TEST_F(UpdateServiceTest, ManualCheckTexts) {
    publish("3.0.42", "x");
    runTask(service->manualUpdateCheck());
    EXPECT_EQ(shell.status,
              (std::vector<std::string>{"Проверяю обновления приложения...", "Установлена актуальная версия 3.0.42"}));
    EXPECT_FALSE(shell.busy);

    publish("3.0.50", "x");
    shell.offerAnswer = std::nullopt;  // tapped outside
    runTask(service->manualUpdateCheck());
    ASSERT_EQ(shell.offers.size(), 1u);
    EXPECT_EQ(shell.lastStatus(), "Обновление отложено");

    // A min_version of 3.0.43 is above the installed 3.0.42, which makes the update mandatory: the
    // mandatory screen appears and the number of offers stays at 1 from the check before.
    publish("3.0.50", "x", Json{{"min_version", "3.0.43"}});
    runTask(service->manualUpdateCheck());
    EXPECT_EQ(shell.mandatoryScreens.size(), 1u);
    EXPECT_EQ(shell.offers.size(), 1u);
    EXPECT_FALSE(shell.flags.mandatoryDialogShown);
}

TEST_F(UpdateServiceTest, BusyShellSkipsTheManualCheckSilently) {
    publish("3.0.50", "x");
    // The busy flag is looked at before the first status text and before the request, so neither
    // may appear.
    shell.busy = true;
    runTask(service->manualUpdateCheck());
    EXPECT_TRUE(shell.status.empty());
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(UpdateServiceTest, MandatoryCheckShowsOnlyMandatoryUpdatesAndLogsFailures) {
    // The force field also arrives as text: "no" leaves the update optional and shows nothing
    // here, "yes" makes it mandatory.
    publish("3.0.50", "x", Json{{"force", "no"}});
    runTask(service->mandatoryUpdateCheck("startup"));
    EXPECT_TRUE(shell.mandatoryScreens.empty());

    publish("3.0.50", "x", Json{{"force", "yes"}, {"rollout_id", "r7"}});
    runTask(service->mandatoryUpdateCheck("support_command"));
    ASSERT_EQ(shell.mandatoryScreens.size(), 1u);
    EXPECT_TRUE(shell.logged("mandatory_update source=support_command version=3.0.50 rollout=r7"));
    EXPECT_FALSE(shell.flags.mandatoryCheckRunning);

    // A failure of this check goes to the log and not to the status line, and the running flag is
    // cleared on this path too.
    server.route("GET", "/api/desktop/update.json", FakeResponse::text(500, "down"));
    runTask(service->mandatoryUpdateCheck("timer"));
    EXPECT_TRUE(shell.logged("mandatory_update_check:error source=timer Ошибка проверки обновлений: down"));
    EXPECT_TRUE(shell.status.empty());
    EXPECT_FALSE(shell.flags.mandatoryCheckRunning);

    shell.flags.mandatoryDialogShown = true;
    // Emptied so that the zero below counts this call alone: with the dialog already shown, the
    // check ends without a request.
    server.clearRequests();
    runTask(service->mandatoryUpdateCheck("timer"));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(UpdateServiceTest, TimerIsRestartedNotDoubled) {
    publish("3.0.42", "x");
    service->startUpdateCheckTimer();
    clock.advance(10s);
    // The second start discards the 10 s already counted. A surviving first timer would fire at 15
    // s, within the next 10 s, so zero requests shows that it is gone.
    service->startUpdateCheckTimer();
    clock.advance(10s);
    spinPending();
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(service->updateTimerRunning());
}

TEST_F(UpdateServiceTest, TimerChecksEveryFifteenSeconds) {
    publish("3.0.42", "x");
    service->startUpdateCheckTimer();
    clock.advance(14999ms);
    EXPECT_EQ(server.requestCount(), 0u);
    clock.advance(1ms);
    // Waiting for the flag as well as the request lets the check finish before the clock reaches
    // the next tick, so the two cannot overlap.
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 1 && !shell.flags.mandatoryCheckRunning; }));
    clock.advance(15s);
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 2 && !shell.flags.mandatoryCheckRunning; }));
}

TEST_F(UpdateServiceTest, DeferredMandatoryCheckRunsAfterTheSecondEditorCloses) {
    publish("3.0.50", "x", Json{{"force", true}});
    service->acquireProtectedEditor();
    service->acquireProtectedEditor();
    runTask(service->mandatoryUpdateCheck("timer"));
    EXPECT_TRUE(shell.logged("mandatory_update:deferred source=timer active_editors=2"));
    EXPECT_EQ(server.requestCount(), 0u);

    // One editor is still open, so the check stays deferred even after a full second, four times
    // the delay that follows the last release.
    service->releaseProtectedEditor();
    clock.advance(1s);
    spinPending();
    EXPECT_EQ(server.requestCount(), 0u);

    // The last release starts a delay of 250 ms before the held check: 249 ms must show no
    // request, and one more millisecond sets it off. The log then names editor_finished as the
    // source, not the timer that asked first.
    service->releaseProtectedEditor();
    clock.advance(249ms);
    spinPending();
    EXPECT_EQ(server.requestCount(), 0u);
    clock.advance(1ms);
    ASSERT_TRUE(spinUntil([&] { return shell.mandatoryScreens.size() == 1; }));
    EXPECT_TRUE(shell.logged("mandatory_update source=editor_finished version=3.0.50"));
    EXPECT_THROW(service->releaseProtectedEditor(), StateError);
}

TEST_F(UpdateServiceTest, BothDeferredRunOnlyTheManualCheck) {
    publish("3.0.42", "x");
    service->acquireProtectedEditor();
    runTask(service->manualUpdateCheck());
    runTask(service->mandatoryUpdateCheck("timer"));
    EXPECT_TRUE(shell.logged("app_update:manual_check_deferred active_editors=1"));
    EXPECT_TRUE(shell.status.empty());
    service->releaseProtectedEditor();
    // The release clears the mandatory mark at once, before the manual check has run.
    EXPECT_FALSE(service->tracker().mandatoryCheckDeferred());
    clock.advance(250ms);
    ASSERT_TRUE(spinUntil([&] { return shell.lastStatus() == "Установлена актуальная версия 3.0.42"; }));
    // Version 3.0.42 would bring no mandatory log line anyway, so the single request is the
    // evidence that the second check was dropped.
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_FALSE(shell.logged("mandatory_update source=editor_finished"));
}

TEST_F(UpdateServiceTest, MandatoryScreenIsDeferredWhileAnEditorIsOpen) {
    publish("3.0.50", "x", Json{{"force", true}});
    const UpdateManifest manifest = runTask(service->fetchUpdateManifest());
    // The editor opens after the fetch, so the dialog has to look at the open editors itself and
    // cannot rely on the test made when a check begins.
    service->acquireProtectedEditor();
    runTask(service->showMandatoryUpdateDialog(manifest));
    EXPECT_TRUE(shell.mandatoryScreens.empty());
    EXPECT_TRUE(shell.logged("mandatory_update:dialog_deferred version=3.0.50 active_editors=1"));
}

}  // namespace
}  // namespace nurv::testing
