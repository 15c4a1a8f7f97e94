// The stand-in's remote support paths, called through the application's own
// signalling client and support calls: a signal posted by one side is read
// by the other, audit batches land in the session's audit, an end closes the
// session, a cashier cannot read the super-administrator's paths, and the
// devices list is composed from the heartbeats and the access policies, and
// the point computer's poll and decision follow who allows what.

#include "standin_routes.h"

#include "core/database/main_database.h"
#include "core/net/api_client.h"
#include "support/controller/remote_controller_opening.h"
#include "support/devices/support_devices.h"
#include "support/heartbeat/support_heartbeat.h"
#include "support/host_requests/remote_support_requests.h"
#include "support/remote_signaling_client.h"
#include "support/remote_support_admin_calls.h"
#include "support/remote_support_audit.h"

#include "core/net/http_test_support.h"
#include "standin_seeded_state.h"
#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"

namespace nurv::testing {
namespace {

// Id of the session that SetUp seeds as active. Tests that need the computer free first set its
// status to "ended".
const std::string kStandinSession = "remote-session-0001";

// Takes the token by value so the coroutine frame owns its copy. The returned task therefore does
// not depend on the lambda that produced it.
QCoro::Task<std::string> givenToken(std::string token) { co_return token; }

class StandinRemoteSupportTest : public StandinSeededTest {
protected:
    // The base SetUp has to run first, because everything below writes to or reads from the state
    // it prepares. The device is registered before the session is seeded, since the session row
    // carries its id.
    void SetUp() override {
        StandinSeededTest::SetUp();
        const auto [deviceId, deviceKey] = state->registerDevice("u-kassir", "install-1", "", "");
        device = deviceId;
        key = deviceKey;
        // Both tokens come from sessions opened at the fake clock's time, the same clock the
        // routes get. The two accounts differ in role, which is what the 403 checks rely on.
        superToken = state->openSession("u-super", clock.now()).first;
        cashierToken = state->openSession("u-kassir", clock.now()).first;
        // Replaces the whole sessions map, so a test starts with exactly this one session. It is
        // already active, which lets the signalling test skip the request and the decision.
        state->section("remote_support")["sessions"] = Json{{kStandinSession,
                                                             {{"id", kStandinSession},
                                                              {"device_id", device},
                                                              {"status", "active"},
                                                              {"controller_name", "Орлов Игорь Николаевич"}}}};
        standin::installStandinRoutes(server, *state, tempPath("requests.log"), clock);
        // The client, the routes and the audit store share one clock, so a single advance moves
        // time for both sides of a call.
        api = std::make_unique<ApiClient>(configFor(server.baseUrl()), fixedInstallationId, clock);
        database = std::make_unique<MainDatabase>(dataLocationIn(tempPath("app")));
        store = std::make_unique<RemoteSupportAuditStore>(*database, clock);
    }

    FakeClock clock;
    // Holds a pointer to the clock, so it has to stay declared after it.
    FakeHttpServer server{&clock};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<RemoteSupportAuditStore> store;
    std::string device;
    std::string key;
    std::string superToken;
    std::string cashierToken;
};

// Follows one active session from the first signal to its closed journal. The order of the calls
// matters, because the audit rows are later checked by position.
TEST_F(StandinRemoteSupportTest, SignalsAuditAndEndRoundTrip) {
    // The point computer signs in with its device id and key and brings the audit store that
    // collects its actions. The controller uses the super-administrator's token and no store.
    auto pointSide = RemoteSignalingClient::forDevice(*api, clock, kStandinSession, {device, key, store.get()});
    auto controller = RemoteSignalingClient::forController(*api, clock, kStandinSession, {superToken, {}});
    runTask(controller->sendSignal(
        buildRemoteSignal(kStandinSession, "request-offer-1", RemoteSignalKind::offer, Json{{"sdp", "v=0\r\n"}})));
    const SignalPollResult seen = runTask(pointSide->pollSignals(kStandinSession, 0));
    EXPECT_EQ(seen.status, RemoteServerSessionStatus::active);
    // An ASSERT rather than an EXPECT, because the lines below index the first element.
    ASSERT_EQ(seen.received.size(), 1u);
    EXPECT_EQ(seen.received[0].kind, RemoteSignalKind::offer);
    EXPECT_EQ(seen.received[0].sender, RemoteSignalSender::controller);
    // A side does not read its own signals.
    EXPECT_TRUE(runTask(controller->pollSignals(kStandinSession, 0)).received.empty());

    // The three pointer actions are recorded one by one under fresh request ids. They reach the
    // journal as one row with a count of 3, not as three rows.
    for (int i = 0; i < 3; ++i) {
        runTask(pointSide->recordAction(
            makeRemoteActionRecord(kStandinSession, newRemoteRequestId(), RemoteActionType::pointer)));
    }
    // This batch is posted directly, bypassing the store, with a fixed request id. Posting it
    // twice leaves one row of 24, neither two rows nor a count of 48.
    RemoteSupportAuditBatch batch{kStandinSession, device, "remote-action-x-9", 9, "keyboard", 24, clock.now()};
    runTask(postRemoteSupportAuditBatch(api.get(), device, key, kStandinSession, batch));
    runTask(postRemoteSupportAuditBatch(api.get(), device, key, kStandinSession, batch));  // a repeat counts once

    // Ending from the point's side also sends what the store still holds. Without that upload the
    // journal would have two rows here instead of three.
    runTask(pointSide->endSession(kStandinSession, "consent_revoked", "request-end-1"));
    // The admin calls take a function that yields a token, not the token itself. The lambda keeps
    // its own copy of it.
    RemoteSupportAdminCalls calls(
        *api, [token = superToken] { return givenToken(token); }, clock);
    const RemoteSupportSessionDetail detail = runTask(calls.fetchRemoteSessionDetail(kStandinSession, std::nullopt));
    EXPECT_EQ(detail.session.status, "ended");
    EXPECT_EQ(detail.session.endReason, "consent_revoked");
    // The end uploaded the collected batch first and is journalled after
    // it; newest first, the control actions under the journal's own type.
    ASSERT_EQ(detail.audit.size(), 3u);
    EXPECT_EQ(detail.audit[0].eventType, "ended");
    EXPECT_EQ(detail.audit[0].reasonCode, "consent_revoked");
    EXPECT_EQ(detail.audit[0].actorType, "device");
    // The pointer batch precedes the keyboard one because it was uploaded later, at the end of the
    // session, while the keyboard batch was posted before it.
    EXPECT_EQ(detail.audit[1].eventType, "control_action");
    EXPECT_EQ(detail.audit[1].actionCount, 3);
    EXPECT_EQ(detail.audit[1].actionType, "pointer");
    EXPECT_EQ(detail.audit[2].eventType, "control_action");
    EXPECT_EQ(detail.audit[2].actionCount, 24);
    EXPECT_EQ(runTask(calls.listRemoteSupportSessions()).sessions.size(), 1u);

    runTask(calls.setDeviceRemoteAccessPolicy(device, true));
    runTask(calls.postSupportDeviceCommand(device, "collect_diagnostics"));
    EXPECT_EQ(runTask(calls.fetchDiagnosticsCommands(device)).size(), 1u);
}

// Covers two refusals: a valid login of the wrong role, and a valid device asking about a session
// that does not exist.
TEST_F(StandinRemoteSupportTest, ACashierCannotUseTheControllerPaths) {
    auto controller = RemoteSignalingClient::forController(*api, clock, kStandinSession, {cashierToken, {}});
    // The try block is there to check the status as well as the exception type. FAIL catches the
    // case where the call goes through without throwing.
    try {
        runTask(controller->pollSignals(kStandinSession, 0));
        FAIL();
    } catch (const ApiHttpError& error) {
        EXPECT_EQ(error.status(), 403);
    }
    // The device id and key are genuine here, so the refusal comes from the session id, which is
    // not in the seeded map. Nothing is recorded, hence no audit store.
    auto stranger = RemoteSignalingClient::forDevice(*api, clock, "remote-session-0002", {device, key, nullptr});
    EXPECT_THROW(runTask(stranger->pollSignals("remote-session-0002", 0)), ApiHttpError);
}

TEST_F(StandinRemoteSupportTest, TheHeartbeatListsWaitingCommandsUntilTheirResultArrives) {
    // Writes the device's commands straight into the state, one waiting and one finished, so that
    // the heartbeat has something to filter. Command 6 has already succeeded and must not be
    // handed out again.
    state->section("remote_support")["devices"] =
        Json{{device, {{"id", device}, {"commands", Json::parse(R"([{"id":5,"command":"force_sync","status":"pending"},
              {"id":6,"command":"check_update","status":"succeeded"}])")}}}};
    const std::vector<SupportCommand> listed =
        runTask(postSupportHeartbeat(api.get(), Json{{"app_name", "karisto_windows"}}, device, key));
    ASSERT_EQ(listed.size(), 1u);
    // The stored id is the number 5, and the client hands it on as text. The same text is then
    // used to post the result.
    EXPECT_EQ(listed[0].id, "5");
    EXPECT_EQ(listed[0].command, "force_sync");
    // The final true marks success, with an empty error code. It turns the stored status from
    // "pending" to "succeeded" and keeps the result object beside it.
    runTask(postSupportCommandResult(api.get(), "5", device, key, "", Json{{"sent", 1}}, true));
    const Json stored = state->section("remote_support")["devices"][device];
    EXPECT_EQ(stored["commands"][0]["status"], "succeeded");
    // The inner parentheses are needed: the preprocessor would otherwise split the macro's
    // arguments at the comma inside the braces.
    EXPECT_EQ(stored["commands"][0]["result"], (Json{{"sent", 1}}));
    EXPECT_EQ(stored["last_heartbeat"]["app_name"], "karisto_windows");
    // Command 5 is now finished like command 6, so the next heartbeat has nothing to bring back.
    EXPECT_TRUE(runTask(postSupportHeartbeat(api.get(), Json::object(), device, key)).empty());
    // A result for an id the device never had is refused, not stored as a new command.
    EXPECT_THROW(runTask(postSupportCommandResult(api.get(), "77", device, key, "state_error", Json::object(), false)),
                 ApiHttpError);
}

// Changes one input at a time (heartbeat, policy, clock) and reads the list again after each, so
// every check shows which source a field comes from.
TEST_F(StandinRemoteSupportTest, TheDevicesListIsComposedFromTheHeartbeatAndThePolicy) {
    runTask(postSupportHeartbeat(api.get(),
                                 Json{{"hostname", "KASSA-1"},
                                      {"platform", "windows"},
                                      {"app_version", "3.0.42"},
                                      {"pending_outbox_count", 2},
                                      {"dead_outbox_count", 1},
                                      {"current_point_id", "point-1"},
                                      {"local_cash_amount", 1500.5},
                                      {"remote_support_protocol_version", 2}},
                                 device, key));
    // Fetches the list anew on each call. It uses EXPECT because ASSERT needs a function returning
    // void, and it falls back to an empty device because front() on an empty vector is undefined.
    const auto listed = [this] {
        const std::vector<SupportDevice> devices = runTask(fetchSupportDevices(*api, superToken));
        EXPECT_EQ(devices.size(), 1u);
        return devices.empty() ? SupportDevice{} : devices.front();
    };
    SupportDevice seen = listed();
    EXPECT_EQ(seen.id, device);
    EXPECT_EQ(seen.hostname, "KASSA-1");
    EXPECT_TRUE(seen.online);
    // The desk's names differ from the heartbeat's: pending_outbox_count of 2 arrives as
    // pendingOperations, and dead_outbox_count of 1 as deadOperations.
    EXPECT_EQ(seen.pendingOperations, 2);
    EXPECT_EQ(seen.deadOperations, 1);
    EXPECT_EQ(seen.selectedPointId, "point-1");
    // Without a signed-in user the computer is listed under the one who
    // registered it.
    EXPECT_EQ(seen.currentUserName, "");
    EXPECT_EQ(seen.ownerName, "Кузнецов Дмитрий Андреевич");
    // A point the server does not know has no name.
    EXPECT_EQ(seen.pointName, "");
    EXPECT_EQ(seen.diagnostics["remote_support_protocol_version"], 2);
    EXPECT_EQ(seen.diagnostics["reported_cash"]["amount"], 1500.5);
    // No policy has been set yet, so access is off whatever the heartbeat reported.
    EXPECT_FALSE(seen.remoteUnattendedEnabled);

    RemoteSupportAdminCalls calls(
        *api, [token = superToken] { return givenToken(token); }, clock);
    // Turning the policy on is enough for the computer to be ready here: its last heartbeat
    // reported protocol version 2 and did not mention opting in. A missing opt-in field therefore
    // does not block readiness, while an explicit false does.
    runTask(calls.setDeviceRemoteAccessPolicy(device, true));
    seen = listed();
    EXPECT_TRUE(seen.remoteUnattendedEnabled);
    EXPECT_TRUE(seen.remoteUnattendedReady);
    // A computer that reports it has not opted in is not ready, and says so.
    runTask(postSupportHeartbeat(
        api.get(), Json{{"remote_support_protocol_version", 2}, {"remote_unattended_opted_in", false}}, device, key));
    seen = listed();
    EXPECT_FALSE(seen.remoteUnattendedReady);
    EXPECT_EQ(seen.diagnostics["remote_unattended_opted_in"], false);

    // A computer at a point of the organisation is listed with its name,
    // and with the name of the user signed in there.
    runTask(postSupportHeartbeat(api.get(),
                                 Json{{"current_point_id", seedId(SeedKind::point, 1)}, {"current_user_id", "u-super"}},
                                 device, key));
    seen = listed();
    EXPECT_EQ(seen.selectedPointId, seedId(SeedKind::point, 1));
    EXPECT_EQ(seen.pointName, "Заречье");
    EXPECT_EQ(seen.currentUserName, "Орлов Игорь Николаевич");

    // Without heartbeats for a while the computer is offline; its access
    // stays as set.
    clock.advance(std::chrono::seconds(90));
    // The clock has moved 90 seconds since the last heartbeat. Being online is worked out from
    // that age, whereas the access setting is stored and does not lapse with it.
    seen = listed();
    EXPECT_FALSE(seen.online);
    EXPECT_TRUE(seen.remoteUnattendedEnabled);
}

// Walks an interactive request from pending to active and checks who may answer it, and what
// repeated and contradictory answers get.
TEST_F(StandinRemoteSupportTest, APendingRequestIsPolledAndOnlyAnEmployeeAllowsAnInteractiveOne) {
    const std::string pending = "remote-session-0003";
    // This reference serves just the two writes made before the first request. Later checks look
    // the section up again.
    Json& sessions = state->section("remote_support")["sessions"];
    sessions[pending] = Json{{"id", pending},
                             {"device_id", device},
                             {"status", "pending"},
                             {"access_mode", "interactive"},
                             {"active_ttl_seconds", 600}};
    // With the seeded session closed, the poll has no active session to report, so the later check
    // that the accepted one becomes active means something.
    sessions[kStandinSession]["status"] = "ended";
    const RemoteSupportPollResult polled = runTask(fetchRemoteSupportRequests(api.get(), device, key));
    ASSERT_EQ(polled.pendingRequests.size(), 1u);
    EXPECT_EQ(polled.pendingRequests[0].id, pending);
    EXPECT_FALSE(polled.activeSession.has_value());

    // The device's own key does not stand for an employee's consent.
    try {
        // No employee token is passed, so the answer is 401 although the device id and key are
        // right. The request stays pending, as the next decision on it succeeds.
        runTask(
            decideRemoteSupportRequest(api.get(), true, device, key, "remote-decision-yes-a", pending, std::nullopt));
        FAIL();
    } catch (const ApiHttpError& error) {
        EXPECT_EQ(error.status(), 401);
    }
    const RemoteSupportSession accepted = runTask(
        decideRemoteSupportRequest(api.get(), true, device, key, "remote-decision-yes-b", pending, cashierToken));
    EXPECT_EQ(accepted.status, "active");
    // The allowed time runs from the moment of the decision: now plus the request's
    // active_ttl_seconds of 600.
    EXPECT_EQ(accepted.activeExpiresAt, clock.now().toUtc() + std::chrono::seconds(600));
    // (the routes complete the part, so it is read again)
    EXPECT_EQ(state->section("remote_support")["sessions"][pending].value("authorized_by_user_id", ""), "u-kassir");
    // A repeat of the same decision answers the same; another one is late.
    EXPECT_EQ(runTask(decideRemoteSupportRequest(api.get(), true, device, key, "remote-decision-yes-b", pending,
                                                 cashierToken))
                  .status,
              "active");
    try {
        // A new decision id with the opposite answer meets a session that is already active, which
        // gives 409 and leaves the session as it was.
        runTask(
            decideRemoteSupportRequest(api.get(), false, device, key, "remote-decision-no-c", pending, cashierToken));
        FAIL();
    } catch (const ApiHttpError& error) {
        EXPECT_EQ(error.status(), 409);
    }
    EXPECT_EQ(runTask(fetchRemoteSupportRequests(api.get(), device, key)).activeSession->id, pending);
}

// Takes a session through the server's own creation path, from request to end, then creates a
// second one with the unattended policy on.
TEST_F(StandinRemoteSupportTest, ASuperAdministratorCreatesAPendingSessionThePointComputerSees) {
    // Closes the seeded session so that the one created below is the computer's sole open session,
    // and the 409 further down can be put down to it.
    state->section("remote_support")["sessions"][kStandinSession]["status"] = "ended";
    const RemoteSupportSession created =
        runTask(createControllerRemoteSession(*api, superToken, device, "remote-create-1", 900));
    EXPECT_EQ(created.status, "pending");
    EXPECT_EQ(created.deviceId, device);
    EXPECT_EQ(created.accessMode, "interactive");
    EXPECT_EQ(created.captureScope, "application");
    EXPECT_EQ(created.activeTtlSeconds, 900);
    EXPECT_FALSE(created.controllerName.empty());
    // The same request id is the same session; another one waits its turn.
    EXPECT_EQ(runTask(createControllerRemoteSession(*api, superToken, device, "remote-create-1", 900)).id, created.id);
    try {
        // The first session is still pending, so a request under a different id conflicts with it
        // and no second session is opened.
        runTask(createControllerRemoteSession(*api, superToken, device, "remote-create-2", 900));
        FAIL();
    } catch (const ApiHttpError& error) {
        EXPECT_EQ(error.status(), 409);
    }
    try {
        // The first session is still pending here too, yet the cashier gets 403 and not 409: the
        // role is settled before the conflict is looked at.
        runTask(createControllerRemoteSession(*api, cashierToken, device, "remote-create-3", 900));
        FAIL();
    } catch (const ApiHttpError& error) {
        EXPECT_EQ(error.status(), 403);
    }

    const RemoteSupportPollResult polled = runTask(fetchRemoteSupportRequests(api.get(), device, key));
    ASSERT_EQ(polled.pendingRequests.size(), 1u);
    EXPECT_EQ(polled.pendingRequests[0].id, created.id);
    const RemoteSupportSession accepted = runTask(
        decideRemoteSupportRequest(api.get(), true, device, key, "remote-decision-yes-x", created.id, cashierToken));
    EXPECT_EQ(accepted.activeExpiresAt, clock.now().toUtc() + std::chrono::seconds(900));
    // The client is a temporary that lives until the end of the full expression, so it is still
    // there while runTask completes the call. The end also frees the computer for the session
    // created later.
    runTask(RemoteSignalingClient::forController(*api, clock, created.id, {superToken, {}})
                ->endSession(created.id, "consent_revoked", "request-end-x"));
    // The journal holds each step with who took it, newest first.
    RemoteSupportAdminCalls journal(
        *api, [token = superToken] { return givenToken(token); }, clock);
    const std::vector<RemoteSupportAuditEvent> steps =
        runTask(journal.fetchRemoteSessionDetail(created.id, std::nullopt)).audit;
    ASSERT_EQ(steps.size(), 3u);
    // Index 2 is the oldest step. The request and the end are credited to the controller, while
    // the acceptance is credited to the device with the cashier's id, because the cashier's token
    // came with the decision.
    EXPECT_EQ(steps[2].eventType, "requested");
    EXPECT_EQ(steps[2].actorType, "controller");
    EXPECT_EQ(steps[2].actorUserName.value_or(""), "Орлов Игорь Николаевич");
    EXPECT_EQ(steps[1].eventType, "accepted");
    EXPECT_EQ(steps[1].actorType, "device");
    EXPECT_EQ(steps[1].actorUserId.value_or(""), "u-kassir");
    EXPECT_EQ(steps[0].eventType, "ended");
    EXPECT_EQ(steps[0].actorType, "controller");

    // With the device's policy on, the next session is for the whole desktop.
    RemoteSupportAdminCalls calls(
        *api, [token = superToken] { return givenToken(token); }, clock);
    runTask(calls.setDeviceRemoteAccessPolicy(device, true));
    const RemoteSupportSession desktop =
        runTask(createControllerRemoteSession(*api, superToken, device, "remote-create-4", 900));
    EXPECT_TRUE(isUnattendedDesktopRequest(desktop));
    // The same call without an employee token gets 401 for an interactive request. Here it is
    // accepted, because the policy set beforehand stands in for consent given on the spot.
    EXPECT_EQ(runTask(decideRemoteSupportRequest(api.get(), true, device, key, "remote-decision-yes-y", desktop.id,
                                                 std::nullopt))
                  .status,
              "active");
}

// A request the point computer never answers expires when the
// super-administrator reads the sessions, with the server's journal event,
// and frees the computer for the next request.
TEST_F(StandinRemoteSupportTest, APendingRequestExpiresWithoutThePointComputerPolling) {
    // Leaves the computer free, so that the session created below can be requested at all and the
    // last creation depends on that one expiring.
    state->section("remote_support")["sessions"][kStandinSession]["status"] = "ended";
    RemoteSupportAdminCalls calls(
        *api, [token = superToken] { return givenToken(token); }, clock);
    const RemoteSupportSession created =
        runTask(createControllerRemoteSession(*api, superToken, device, "remote-create-5", 900));
    // Tests both sides of the limit: at 119 seconds the request is still pending, and one second
    // later, at exactly 120, it counts as expired.
    clock.advance(std::chrono::seconds(119));
    EXPECT_EQ(runTask(calls.fetchRemoteSessionDetail(created.id, std::nullopt)).session.status, "pending");
    clock.advance(std::chrono::seconds(1));
    // Reading the list is what triggers the expiry, as nothing polls for the device in this test.
    const RemoteSupportSessionList listed = runTask(calls.listRemoteSupportSessions());
    // The list also holds the seeded session, so the new one is searched for by id and not taken
    // by position.
    const auto found = std::find_if(listed.sessions.begin(), listed.sessions.end(),
                                    [&created](const RemoteSupportSession& s) { return s.id == created.id; });
    // Stops the test before the iterator is dereferenced if the session is missing.
    ASSERT_NE(found, listed.sessions.end());
    EXPECT_EQ(found->status, "expired");
    const RemoteSupportSessionDetail detail = runTask(calls.fetchRemoteSessionDetail(created.id, std::nullopt));
    EXPECT_EQ(detail.session.endReason, "pending_timeout");
    ASSERT_EQ(detail.audit.size(), 2u);
    EXPECT_EQ(detail.audit[0].eventType, "pending_expired");
    EXPECT_EQ(detail.audit[0].actorType, "system");
    EXPECT_EQ(detail.audit[1].eventType, "requested");
    // Expired once: a second read adds nothing.
    EXPECT_EQ(runTask(calls.fetchRemoteSessionDetail(created.id, std::nullopt)).audit.size(), 2u);
    // Had the expired request still been open, this creation would have met a conflict, as a
    // second request does while the first is pending.
    EXPECT_EQ(runTask(createControllerRemoteSession(*api, superToken, device, "remote-create-6", 900)).status,
              "pending");
}

}  // namespace
}  // namespace nurv::testing
