// The point computer's request poll over the fake server: the guards, one
// request at a time, consent and refusal, the unattended check, the start of
// an accepted session with its banner and its revocation, the clean-up of
// sessions the server or this computer lost, and the log of a failed poll.

#include "support/host_requests/remote_support_host.h"

#include "support/host_requests/remote_session_quit.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/state_refusal_text.h"
#include "support/input/unavailable_injector.h"
#include "support/remote_session_notifier.h"
#include "support/remote_support_audit.h"

#include "remote_host_fakes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace nurv::testing {
namespace {

// Builds a poll answer in which the server holds no session. With an empty list it says two things
// at once: nothing new to ask, and any session this computer still runs is no longer held, which
// is how later tests make the server drop a live one. Tests that need an active session write the
// JSON out themselves.
Json pendingOf(std::vector<Json> sessions) {
    return Json{{"pending_requests", Json(std::move(sessions))}, {"active_session", nullptr}};
}

// Each case breaks one guard on a fresh shell while a request is already waiting on the server. A
// poll that slipped past its guard would therefore show up as recorded traffic or as a question to
// the employee.
TEST_F(RemoteSupportHostTest, NothingIsAskedOnTheLegacyBackendWithoutADatabaseOrWhileBusy) {
    pollAnswer = pendingOf({remoteSessionJson(kFirstSession, "pending")});
    struct Case {
        const char* name;
        std::function<void(FakeHostShell&)> set;
    };
    const std::vector<Case> cases = {
        {"legacy backend", [](FakeHostShell& s) { s.nextBackend = false; }},
        {"database not open yet", [](FakeHostShell& s) { s.ready = false; }},
        {"shell unmounted", [](FakeHostShell& s) { s.isMounted = false; }},
        {"earliest poll time ahead",
         [this](FakeHostShell& s) { s.pacing.nextAllowedAt = clock.now() + std::chrono::seconds(5); }},
    };
    for (const Case& c : cases) {
        // Each round gets a new shell because a case leaves its change behind, the pacing time
        // included. The host is dropped as well, so the poll runs on one built for this round's
        // shell rather than on one still tied to the previous shell.
        shell = std::make_shared<FakeHostShell>(*api, *store, clock);
        c.set(*shell);
        host.reset();
        poll();
        // The count covers every path, not just the request poll's, so a guard has to act before
        // anything at all is sent.
        EXPECT_EQ(server.requestCount(), 0u) << c.name << ": " << server.requestLog();
        EXPECT_TRUE(shell->asked.empty()) << c.name;
    }
}

TEST_F(RemoteSupportHostTest, WithoutADeviceSessionNothingIsRequestedAndThePollBacksOff) {
    shell->hasDevice = false;
    poll();
    EXPECT_EQ(server.requestCount(), 0u);
    // The single false is the poll reporting that it found nothing to do. An empty list would mean
    // the poll left without reporting, and two entries would mean it reported twice.
    EXPECT_EQ(shell->activities, std::vector<bool>{false});
}

// Walks two pending requests through two dialogs. The first poll is kept suspended inside its
// dialog, a second poll is tried meanwhile, and only a later poll brings up the second request.
TEST_F(RemoteSupportHostTest, TwoRequestsGiveOneDialogAndTheSecondWaitsForALaterPoll) {
    pollAnswer = pendingOf({remoteSessionJson(kFirstSession, "pending"), remoteSessionJson(kSecondSession, "pending")});
    // With the promise in place the fake dialog stays open until the test sets a value, so the
    // first poll is still in flight while the lines below examine the host.
    shell->holdConsent.emplace();
    makeHost();
    StartedTask<void> first(host->pollRemoteSupportRequests());
    ASSERT_TRUE(spinUntil([&] { return shell->asked.size() == 1; }));
    EXPECT_TRUE(host->consentDialogOpen());
    // Polls while the dialog is open return at once.
    passPacing();
    // The pacing has just been moved on, so the open dialog is what turns this poll away, not the
    // earliest poll time. The task is done without being settled, and the request count of 1 shows
    // that it never reached the server.
    StartedTask<void> second(host->pollRemoteSupportRequests());
    EXPECT_TRUE(second.done());
    EXPECT_EQ(server.requestCount(kRemoteSupportRequestsPath), 1u);
    shell->holdConsent->setValue(false);
    settle(first);
    ASSERT_TRUE(first.done());
    EXPECT_FALSE(host->consentDialogOpen());
    ASSERT_EQ(shell->asked.size(), 1u);
    // The first entry of the list is the one asked about. The second is not carried over on this
    // computer: it comes up later because the server's next answer lists it again.
    EXPECT_EQ(shell->asked[0].id, kFirstSession);

    // From here the fake dialog takes its answer from the consent list again. Left in place, the
    // promise that was already answered would still stand in for the next dialog.
    shell->holdConsent.reset();
    shell->consent = {false};
    pollAnswer = pendingOf({remoteSessionJson(kSecondSession, "pending")});
    passPacing();
    poll();
    ASSERT_EQ(shell->asked.size(), 2u);
    EXPECT_EQ(shell->asked[1].id, kSecondSession);
    // One refusal per session, in the order the dialogs were shown. Swapped paths would mean an
    // answer had been posted for the wrong request.
    const std::vector<RecordedRequest> decisions = requestsTo("POST", "/decision");
    ASSERT_EQ(decisions.size(), 2u);
    EXPECT_NE(decisions[0].path.find(kFirstSession), std::string::npos);
    EXPECT_NE(decisions[1].path.find(kSecondSession), std::string::npos);
}

// The computer registers again (a new key) while the employee reads the
// dialog: the decision and the session's signalling go with the new key.
TEST_F(RemoteSupportHostTest, ADecisionAfterTheDialogGoesWithTheDeviceKeyOfThen) {
    pollAnswer = pendingOf({remoteSessionJson(kFirstSession, "pending")});
    shell->holdConsent.emplace();
    makeHost();
    StartedTask<void> polled(host->pollRemoteSupportRequests());
    ASSERT_TRUE(spinUntil([&] { return shell->asked.size() == 1; }));
    // The key changes after the question is shown and before it is answered. A host that read the
    // key once, before the dialog, would send the old one and fail both header checks below.
    shell->device.deviceKey = "key-after-registering-again";
    shell->holdConsent->setValue(true);
    settle(polled);
    ASSERT_TRUE(polled.done());
    const std::vector<RecordedRequest> decisions = requestsTo("POST", "/decision");
    ASSERT_EQ(decisions.size(), 1u) << server.requestLog();
    EXPECT_EQ(decisions[0].header("x-device-key"), "key-after-registering-again");
    // The ICE configuration is fetched for the session the acceptance starts, so this looks past
    // the decision itself: the new session must have picked up the new key too.
    const std::vector<RecordedRequest> ice = requestsTo("GET", "/ice-config");
    ASSERT_FALSE(ice.empty()) << server.requestLog();
    EXPECT_EQ(ice[0].header("x-device-key"), "key-after-registering-again");
}

TEST_F(RemoteSupportHostTest, ARefusedOrClosedDialogPostsARejectionWithTheEmployeeToken) {
    // An explicit no and an empty optional, a dialog closed without a choice, must lead to the
    // same rejection. An empty answer that was dropped would leave the decision count at 0.
    for (const std::optional<bool> answer : {std::optional<bool>(false), std::optional<bool>()}) {
        server.clearRequests();
        shell->consent = {answer};
        pollAnswer = pendingOf({remoteSessionJson(kFirstSession, "pending")});
        passPacing();
        poll();
        const std::vector<RecordedRequest> decisions = requestsTo("POST", "/decision");
        ASSERT_EQ(decisions.size(), 1u) << server.requestLog();
        // The request id is built from the answer and the session alone, so both rounds, which use
        // the same session, expect the same id. A random or counted id would fail here.
        EXPECT_EQ(decisions[0].json(),
                  (Json{{"request_id", "remote-decision-no-" + kFirstCompact}, {"decision", "reject"}}));
        // An employee gave this answer, so the decision carries the employee's token beside the
        // device headers. Decisions made without asking anyone carry no authorization header, as
        // the unattended test checks.
        EXPECT_EQ(decisions[0].header("authorization"), "Bearer access-7");
        EXPECT_EQ(decisions[0].header("x-device-id"), kTestDeviceId);
        EXPECT_EQ(host->currentHostSession(), nullptr);
        EXPECT_TRUE(peers->created.empty());
    }
}

// The employee says yes and the acceptance is posted, but the server answers with an expired
// session. What starts a session is the status in that answer, not the consent alone, so no peer
// connection may be made.
TEST_F(RemoteSupportHostTest, AnAcceptedDecisionThatIsNotActiveStartsNothing) {
    shell->consent = {true};
    acceptedStatus = "expired";
    pollAnswer = pendingOf({remoteSessionJson(kFirstSession, "pending")});
    poll();
    ASSERT_EQ(requestsTo("POST", "/decision").size(), 1u);
    EXPECT_EQ(host->currentHostSession(), nullptr);
    EXPECT_TRUE(peers->created.empty());
}

// Follows one window session from consent to its end: the accepting decision, the peer connection,
// the banner, and then the banner's stop, which has to tell both the other side and the server.
TEST_F(RemoteSupportHostTest, AllowedRequestStartsTheSessionAndTheBannerRevokesIt) {
    shell->consent = {true};
    pollAnswer = pendingOf({remoteSessionJson(kFirstSession, "pending")});
    poll();
    const std::vector<RecordedRequest> decisions = requestsTo("POST", "/decision");
    ASSERT_EQ(decisions.size(), 1u);
    EXPECT_EQ(decisions[0].json(),
              (Json{{"request_id", "remote-decision-yes-" + kFirstCompact}, {"decision", "accept"}}));
    EXPECT_EQ(decisions[0].header("authorization"), "Bearer access-7");
    EXPECT_EQ(decisions[0].header("x-device-key"), kTestDeviceKey);

    ASSERT_NE(host->currentHostSession(), nullptr);
    EXPECT_EQ(host->currentHostSession()->phase(), RemoteSessionPhase::waitingForPeer);
    // The peer connection is made with the session's ICE servers.
    ASSERT_EQ(peers->created.size(), 1u);
    EXPECT_EQ(Json::parse(peers->created[0]).value("iceServers", Json()),
              Json::parse(R"([{"urls":["stun:127.0.0.1:3478"]}])"));
    ASSERT_TRUE(host->currentRequest().has_value());
    EXPECT_EQ(host->currentRequest()->id, kFirstSession);
    // The notice is searched for anywhere in the list because the start may add others after it;
    // checking only the last one would tie the test to their order.
    EXPECT_NE(std::find(shell->notices.begin(), shell->notices.end(), "Запускается защищённая трансляция окна NURV…"),
              shell->notices.end());
    // A window session shows no indicator window.
    EXPECT_TRUE(std::none_of(shell->indicator.begin(), shell->indicator.end(),
                             [](const std::string& call) { return call.rfind("show", 0) == 0; }));
    const std::optional<RemoteSessionBannerState>& banner = host->remoteSessionBannerState().value();
    ASSERT_TRUE(banner.has_value());
    EXPECT_EQ(banner->controllerName, "Иван Петров");
    EXPECT_EQ(banner->statusText, "Ожидание подключения суперадмина…");
    EXPECT_FALSE(banner->unattendedDesktop);

    // The test keeps its own shared pointer because the host lets go of the session when it ends.
    // The phase, the reason and the disposal are all read after the host's pointer has become
    // null.
    const std::shared_ptr<RemoteHostSession> session = host->currentHostSession();
    StartedTask<void> stop(banner->stop());
    settle(stop);
    ASSERT_TRUE(stop.done());
    EXPECT_EQ(session->phase(), RemoteSessionPhase::ended);
    EXPECT_EQ(session->endReason(), RemoteSessionEndReason::consentRevoked);
    // Ending from this side sends two messages with the same reason: a hangup through the signals
    // path for the controller, and an end for the server. The total of 1 also shows that no other
    // signal had been posted before.
    const std::vector<RecordedRequest> hangups = requestsTo("POST", "/signals");
    ASSERT_EQ(hangups.size(), 1u);
    EXPECT_EQ(hangups[0].json().value("signal_type", ""), "hangup");
    EXPECT_EQ(hangups[0].json().value("reason", ""), "consent_revoked");
    const std::vector<RecordedRequest> ends = requestsTo("POST", "/end");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].json().value("reason", ""), "consent_revoked");
    EXPECT_EQ(host->currentHostSession(), nullptr);
    EXPECT_EQ(host->currentSignalingClient(), nullptr);
    EXPECT_FALSE(host->remoteSessionBannerState().value().has_value());
    EXPECT_TRUE(session->isDisposed());
    // What the session freed goes back to the system once it is shut down.
    clock.runDue();
    EXPECT_EQ(*freedReturns, 1);
}

// An ended session is quiet: past its server-check watchdog's 20 s, with
// the request poll going on, it polls no signals, fails nothing, and the
// point's last word is the end's own status text.
TEST_F(RemoteSupportHostTest, AnEndedSessionStopsItsWatchdogAndItsSignalPoll) {
    struct Case {
        const char* name;
        bool fromBanner;  // else the server stops holding it
        std::size_t ends;
        const char* lastNotice;
    };
    // The two ways to end differ in what the server hears. A banner stop posts one end; when the
    // server has already dropped the session, posting an end would tell it nothing new, so 0 are
    // expected. The last notice differs accordingly.
    for (const Case& c : {Case{"banner", true, 1, "Сеанс завершён"},
                          Case{"server dropped it", false, 0, "Удалённая сторона завершила сеанс"}}) {
        SCOPED_TRACE(c.name);
        // The earlier round's host is disposed of before its shell is replaced, so its session
        // does not run on into this round's counts. The first round may find no host yet, hence
        // the check.
        if (host) host->disposeRemoteSupport();
        host.reset();
        server.clearRequests();
        shell = std::make_shared<FakeHostShell>(*api, *store, clock);
        shell->consent = {true};
        pollAnswer = pendingOf({remoteSessionJson(kFirstSession, "pending")});
        poll();
        const std::shared_ptr<RemoteHostSession> session = host->currentHostSession();
        ASSERT_NE(session, nullptr);
        // The session polls its signals while it runs.
        clock.advance(std::chrono::seconds(2));
        turn();
        // This has to hold first: had the session never polled its signals, the equal counts at
        // the end would compare 0 with 0 and prove nothing.
        ASSERT_FALSE(requestsTo("GET", kFirstSession + "/signals").empty());

        // From here the server holds no session in either case. After a banner stop that matches
        // what the host already knows; in the other case it is the news that ends the session.
        pollAnswer = pendingOf({});
        if (c.fromBanner) {
            StartedTask<void> stop(host->remoteSessionBannerState().value()->stop());
            settle(stop);
            ASSERT_TRUE(stop.done());
        } else {
            // Without moving past the earliest poll time this poll could be held back by the
            // pacing, and the dropped session would go unnoticed.
            passPacing();
            poll();
            turn();
        }
        ASSERT_EQ(session->phase(), RemoteSessionPhase::ended);
        ASSERT_EQ(host->currentHostSession(), nullptr);
        // Taken once the session has ended, as the baseline. The 25 seconds that follow outlast
        // the 20 s watchdog, so a timer left running would raise this number, add an end or put
        // the server-check notice last.
        const std::size_t signalPolls = requestsTo("GET", kFirstSession + "/signals").size();

        pollEverySecondFor(25);
        EXPECT_EQ(session->phase(), RemoteSessionPhase::ended);
        EXPECT_FALSE(session->detailText().has_value());
        EXPECT_EQ(requestsTo("GET", kFirstSession + "/signals").size(), signalPolls) << server.requestLog();
        EXPECT_EQ(requestsTo("POST", kFirstSession + "/end").size(), c.ends) << server.requestLog();
        EXPECT_TRUE(std::none_of(shell->notices.begin(), shell->notices.end(), [](const std::string& text) {
            return text == kServerCheckUnavailable;
        })) << ::testing::PrintToString(shell->notices);
        ASSERT_FALSE(shell->notices.empty());
        EXPECT_EQ(shell->notices.back(), c.lastNotice);
    }
}

// The computer registers again from time to time and the server then turns
// its old key away: a running session's calls go with the key of now, so
// its watchdog finds the server and its end reaches it once.
TEST_F(RemoteSupportHostTest, ASessionGoesOnWithTheDeviceKeyOfANewRegistration) {
    shell->consent = {true};
    pollAnswer = pendingOf({remoteSessionJson(kFirstSession, "pending")});
    poll();
    const std::shared_ptr<RemoteHostSession> session = host->currentHostSession();
    ASSERT_NE(session, nullptr);
    clock.advance(std::chrono::seconds(2));
    turn();

    const std::string renewedKey = "device-key-2";
    shell->device.deviceKey = renewedKey;
    // From this point session calls with the old key get a 401, while those with the new one are
    // answered as before. A call that still uses the key from the session's start can no longer
    // succeed quietly.
    server.setFallback([this](const RecordedRequest& request) {
        if (request.header("x-device-key") == kTestDeviceKey) return FakeResponse::json(401, Json{{"detail", "no"}});
        return answerSessionCall(request);
    });
    // The session has to stay listed as active. With an empty answer the request poll would end it
    // as dropped by the server, and the test would no longer be about the key.
    pollAnswer =
        Json{{"pending_requests", Json::array()}, {"active_session", remoteSessionJson(kFirstSession, "active")}};
    // Clearing the record here means the signal polls and the end counted below were all sent
    // after the key changed.
    server.clearRequests();
    pollEverySecondFor(25);
    // The 25 seconds are more than the watchdog's 20, so a session whose server checks kept being
    // turned away would be over by now. Its detail text is printed to show the cause if that
    // happens.
    EXPECT_FALSE(session->isOver()) << ::testing::PrintToString(session->detailText());
    const std::vector<RecordedRequest> polls = requestsTo("GET", kFirstSession + "/signals");
    ASSERT_FALSE(polls.empty()) << server.requestLog();
    EXPECT_EQ(polls.back().header("x-device-key"), renewedKey);

    ASSERT_TRUE(host->remoteSessionBannerState().value().has_value());
    StartedTask<void> stop(host->remoteSessionBannerState().value()->stop());
    settle(stop);
    ASSERT_TRUE(stop.done());
    const std::vector<RecordedRequest> ends = requestsTo("POST", kFirstSession + "/end");
    ASSERT_EQ(ends.size(), 1u) << server.requestLog();
    EXPECT_EQ(ends[0].header("x-device-key"), renewedKey);
    EXPECT_EQ(ends[0].json().value("reason", ""), "consent_revoked");
    EXPECT_EQ(shell->notices.back(), "Сеанс завершён");
}

// Covers both answers a running session can meet. While the server lists it as active it goes on
// and holds new requests back; once it is gone from the answer, it ends here without a word to the
// server.
TEST_F(RemoteSupportHostTest, ADroppedServerSessionEndsOursWithoutNotifyingAndShutsItDown) {
    shell->consent = {true};
    pollAnswer = pendingOf({remoteSessionJson(kFirstSession, "pending")});
    poll();
    const std::shared_ptr<RemoteHostSession> session = host->currentHostSession();
    ASSERT_NE(session, nullptr);

    // Still held: the session goes on, new requests wait.
    pollAnswer = Json{{"pending_requests", Json::array({remoteSessionJson(kSecondSession, "pending")})},
                      {"active_session", remoteSessionJson(kFirstSession, "active")}};
    passPacing();
    poll();
    EXPECT_FALSE(session->isOver());
    // The one question is the first session's own. The pending second request was in this answer
    // too, but it is not shown while a session runs.
    EXPECT_EQ(shell->asked.size(), 1u);

    pollAnswer = pendingOf({});
    passPacing();
    poll();
    turn();
    EXPECT_EQ(session->phase(), RemoteSessionPhase::ended);
    // The reason is the other side's leaving, not a revoked consent, and neither a hangup nor an
    // end is posted: the server dropped the session first.
    EXPECT_EQ(session->endReason(), RemoteSessionEndReason::peerDisconnected);
    EXPECT_EQ(session->statusText(), "Удалённая сторона завершила сеанс");
    EXPECT_TRUE(requestsTo("POST", "/end").empty());
    EXPECT_TRUE(requestsTo("POST", "/signals").empty());
    EXPECT_EQ(host->currentHostSession(), nullptr);
    EXPECT_FALSE(host->remoteSessionBannerState().value().has_value());
}

// The server reports an active session that this host does not run, such as one left by an earlier
// run. Its stored input records must be uploaded first, and only then is it ended.
TEST_F(RemoteSupportHostTest, AnOrphanIsFlushedThenEnded) {
    const std::string orphan = kSecondSession;
    recordRemoteInputAudit(*store, orphan, kTestDeviceId, "click");
    recordRemoteInputAudit(*store, orphan, kTestDeviceId, "key");
    pollAnswer = Json{{"pending_requests", Json::array()}, {"active_session", remoteSessionJson(orphan, "active")}};
    poll();
    // The whole record is kept in order, because the test is about what comes before what, not
    // only about what was sent.
    const std::vector<RecordedRequest>& all = server.requests();
    // Finds the first path ending in the four characters of the suffix. The length check comes
    // first because the subtraction is unsigned: on a shorter path it would wrap round to a huge
    // position and compare would throw.
    const auto firstEnd = std::find_if(all.begin(), all.end(), [](const RecordedRequest& r) {
        return r.path.size() > 4 && r.path.compare(r.path.size() - 4, 4, "/end") == 0;
    });
    ASSERT_NE(firstEnd, all.end()) << server.requestLog();
    EXPECT_EQ(firstEnd->json(), (Json{{"request_id", "remote-orphan-5e55a0a0000040008000000000000002"},
                                      {"reason", "connection_failed"}}));
    EXPECT_EQ(firstEnd->path, "/api/sync/remote-support/sessions/" + orphan + "/end");
    // Counts only the uploads made before the first end. The click and the key recorded above make
    // two rows and so two uploads; one sent after the end would leave the count at 1.
    const long uploads = std::count_if(all.begin(), firstEnd, [](const RecordedRequest& r) {
        return r.path.size() > 8 && r.path.compare(r.path.size() - 8, 8, "/actions") == 0;
    });
    EXPECT_EQ(uploads, 2);
    // Uploaded rows leave the outbox, so nothing is left to be sent a second time.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM remote_support_audit_outbox"), std::vector<std::string>{"0"});
}

// The counterpart of the flush above: when the upload fails, the end is held back and the session
// stays active on the server. The failure is kept in two wordings, one for the sync error and one
// for the log.
TEST_F(RemoteSupportHostTest, AnOrphanWhoseAuditCannotBeUploadedStaysActive) {
    failAudit = true;
    recordRemoteInputAudit(*store, kSecondSession, kTestDeviceId, "click");
    pollAnswer =
        Json{{"pending_requests", Json::array()}, {"active_session", remoteSessionJson(kSecondSession, "active")}};
    poll();
    EXPECT_TRUE(requestsTo("POST", "/end").empty()) << server.requestLog();
    EXPECT_EQ(shell->lastSyncError.rfind("remote_audit_recovery_failed: ", 0), 0u) << shell->lastSyncError;
    EXPECT_EQ(std::count_if(shell->log.begin(), shell->log.end(),
                            [](const std::string& line) {
                                return line.rfind("remote support audit recovery failed for " + kSecondSession, 0) == 0;
                            }),
              1);
    // The log keeps the failure's own text, the orphan's upload too; the
    // sentence a person would read of it stays out of the log.
    const std::string told = shell->lastSyncError.substr(std::string("remote_audit_recovery_failed: ").size());
    const std::string orphanHead = "remote support orphan audit upload failed for " + kSecondSession + ": ";
    const auto orphanLine = std::find_if(shell->log.begin(), shell->log.end(),
                                         [&](const std::string& line) { return line.rfind(orphanHead, 0) == 0; });
    ASSERT_NE(orphanLine, shell->log.end()) << ::testing::PrintToString(shell->log);
    // The status code of the failed upload has to reach the log, since the sentence for a person
    // does not replace it there.
    EXPECT_NE(orphanLine->find("503"), std::string::npos) << *orphanLine;
    for (const std::string& line : shell->log) {
        if (line.rfind("remote support", 0) == 0 && line.find("failed") != std::string::npos) {
            EXPECT_EQ(line.find(told), std::string::npos) << line;
        }
    }
}

// Runs the unattended check through each outcome. Nobody is asked in any case: the opt-in decides
// whether the probe is started at all, and only exit code 0 leads to acceptance.
TEST_F(RemoteSupportHostTest, AnUnattendedDesktopRequestIsRefusedUnaskedUnlessOptedInAndTheProbePasses) {
    struct Case {
        const char* name;
        bool optedIn;
        std::optional<int> exitCode;  // none: the probe hangs
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"no opt-in on this computer", false, 0, false},  {"probe exits with 2", true, 2, false},
        {"probe exits with -1", true, -1, false},         {"probe hangs for 20 s", true, std::nullopt, false},
        {"opted in and the probe passes", true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (host) host->disposeRemoteSupport();
        host.reset();
        server.clearRequests();
        shell = std::make_shared<FakeHostShell>(*api, *store, clock);
        shell->allowUnattended = c.optedIn;
        shell->launcher.exitCode = c.exitCode;
        decidedMode = "unattended";
        decidedScope = "desktop";
        pollAnswer = pendingOf({remoteSessionJson(kFirstSession, "pending", "unattended", "desktop")});
        // Big steps carry a hanging probe past its 20 s at once.
        poll(std::chrono::seconds(5));
        EXPECT_TRUE(shell->asked.empty());
        EXPECT_EQ(shell->launcher.starts.size(), c.optedIn ? 1u : 0u);
        if (c.optedIn) {
            EXPECT_EQ(shell->launcher.starts[0], std::vector<std::string>{"--remote-desktop-capture-probe"});
        }
        // This tests whether an exit code exists, not whether it is zero: the passing probe's 0
        // counts as present and skips the block. Only the hanging probe has none, and it must have
        // been killed at its time limit.
        if (!c.exitCode) {
            EXPECT_GE(*shell->launcher.kills, 1);
        }
        const std::vector<RecordedRequest> decisions = requestsTo("POST", "/decision");
        ASSERT_EQ(decisions.size(), 1u) << server.requestLog();
        // No employee took part in this decision, accepted or refused, so it must not carry
        // anyone's token.
        EXPECT_FALSE(decisions[0].hasHeader("authorization"));
        if (c.accepted) {
            EXPECT_EQ(decisions[0].json(),
                      (Json{{"request_id", "remote-decision-yes-" + kFirstCompact}, {"decision", "accept"}}));
            ASSERT_NE(host->currentHostSession(), nullptr);
            EXPECT_EQ(shell->indicator, std::vector<std::string>{"show Иван Петров"});
            ASSERT_TRUE(host->remoteSessionBannerState().value().has_value());
            EXPECT_TRUE(host->remoteSessionBannerState().value()->unattendedDesktop);
        } else {
            // Without the opt-in nobody tried anything: the refusal says so,
            // not that a crash was prevented.
            const std::string refusal = c.optedIn ? "remote-decision-capture-unsupported-" + kFirstCompact
                                                  : "remote-decision-unattended-not-allowed-" + kFirstCompact;
            // The two refusals have different request ids, so the server can tell a computer that
            // never allowed this from one whose capture probe failed.
            EXPECT_EQ(decisions[0].json(), (Json{{"request_id", refusal}, {"decision", "reject"}}));
            EXPECT_EQ(shell->notices, std::vector<std::string>{c.optedIn ? kFullScreenUnavailableNotice
                                                                         : kUnattendedDesktopNotAllowedNotice});
            if (!c.optedIn) {
                ASSERT_FALSE(shell->log.empty());
                EXPECT_NE(shell->log.back().find("KARISTO_REMOTE_DESKTOP_UNATTENDED is not set"), std::string::npos);
            }
            EXPECT_EQ(host->currentHostSession(), nullptr);
        }
    }
}

TEST_F(RemoteSupportHostTest, AnInteractiveConsentNeverStartsADesktopSession) {
    // The answer claims unattended desktop access; the employee allowed the
    // window only.
    shell->consent = {true};
    decidedMode = "unattended";
    decidedScope = "desktop";
    // The request itself is an ordinary window request; only the server's reply to the decision
    // claims more. The host must go by what the employee was shown.
    pollAnswer = pendingOf({remoteSessionJson(kFirstSession, "pending")});
    poll();
    ASSERT_NE(host->currentHostSession(), nullptr);
    ASSERT_TRUE(host->currentRequest().has_value());
    // The request the host keeps is no longer the one the server's reply described, so later steps
    // that look at it treat the session as a window session.
    EXPECT_FALSE(isUnattendedDesktopRequest(*host->currentRequest()));
    EXPECT_TRUE(shell->indicator.empty());
    ASSERT_EQ(nonces->size(), 1u);
    EXPECT_FALSE(host->remoteSessionBannerState().value()->unattendedDesktop);
}

// Every case is accepted and then fails while starting. The server must hear of it with one end,
// the employee gets a notice with the cause, and the host is left with neither a session nor a
// banner.
TEST_F(RemoteSupportHostTest, AFailedStartEndsTheSessionOnTheServerAndSaysWhy) {
    struct Case {
        const char* name;
        std::function<void(RemoteHostPlatform&, FakeHostShell&)> set;
        std::string mode;
        std::string notice;
        // Why no injector was bound, in the log; none when one was.
        std::optional<std::string> bindLine;
    };
    const std::vector<Case> cases = {
        {"no window injector handed in", [](RemoteHostPlatform& p, FakeHostShell&) { p.bindAppWindowInjector = {}; },
         "interactive", std::string(kRemoteStartFailedPrefix) + kWindowInputUnavailable,
         "remote support input not bound: no injector on this computer"},
        {"window injector unavailable",
         [this](RemoteHostPlatform&, FakeHostShell&) { windowInjector->available = false; }, "interactive",
         std::string(kRemoteStartFailedPrefix) + kWindowInputUnavailable,
         "remote support input not bound: the bound window cannot take input now"},
        {"window refused with a reason",
         [](RemoteHostPlatform& p, FakeHostShell&) {
             // Here an injector is returned, but one that carries its own reason for refusing.
             // That reason goes to the log line, while the notice stays the same general sentence
             // as in the two cases before.
             p.bindAppWindowInjector = []() -> QCoro::Task<std::shared_ptr<RemoteInputInjector>> {
                 co_return std::make_shared<UnavailableInjector>("the target is not the current Karisto window");
             };
         },
         "interactive", std::string(kRemoteStartFailedPrefix) + kWindowInputUnavailable,
         "remote support input not bound: the target is not the current Karisto window"},
        {"desktop indicator fails", [](RemoteHostPlatform&, FakeHostShell& s) { s.indicatorFails = true; },
         // The program's own English refusal reads as a Russian sentence; the log keeps it.
         "unattended", std::string(kRemoteStartFailedPrefix) + stateRefusalForPerson(StateError("x"), "x"),
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (host) host->disposeRemoteSupport();
        host.reset();
        server.clearRequests();
        // An earlier case switches this shared injector off, so it is switched on again before
        // each case applies its own change.
        windowInjector->available = true;
        // A case may empty or replace the platform's injector binding. The copy is put back only
        // after the poll, since the host has to start with the changed platform, and the next case
        // must not inherit it.
        RemoteHostPlatform saved = platform;
        shell = std::make_shared<FakeHostShell>(*api, *store, clock);
        c.set(platform, *shell);
        shell->consent = {true};
        shell->allowUnattended = true;
        shell->launcher.exitCode = 0;
        const std::string scope = c.mode == "unattended" ? "desktop" : "application";
        decidedMode = c.mode;
        decidedScope = scope;
        pollAnswer = pendingOf({remoteSessionJson(kFirstSession, "pending", c.mode, scope)});
        poll();
        platform = saved;
        const std::vector<RecordedRequest> ends = requestsTo("POST", "/end");
        ASSERT_EQ(ends.size(), 1u) << server.requestLog();
        EXPECT_EQ(ends[0].json(),
                  (Json{{"request_id", "remote-start-failed-" + kFirstCompact}, {"reason", "connection_failed"}}));
        ASSERT_FALSE(shell->notices.empty());
        EXPECT_EQ(shell->notices.back(), c.notice);
        // The indicator's own English text is logged in the desktop case alone, once. The window
        // cases fail on the missing injector and must not log it.
        EXPECT_EQ(std::count(shell->log.begin(), shell->log.end(),
                             "remote support start failed: The app-window channel is not available."),
                  c.mode == "unattended" ? 1 : 0);
        EXPECT_TRUE(std::any_of(shell->log.begin(), shell->log.end(), [](const std::string& line) {
            return line.starts_with("remote support session did not start: ");
        })) << c.name;
        // The test has two meanings. With an expected line it looks for exactly that line; without
        // one it looks for any bind failure at all, and the comparison below then requires that
        // none was found.
        const bool bindLogged = std::any_of(shell->log.begin(), shell->log.end(), [&](const std::string& line) {
            return c.bindLine ? line == *c.bindLine : line.starts_with("remote support input not bound");
        });
        EXPECT_EQ(bindLogged, c.bindLine.has_value()) << c.name;
        EXPECT_EQ(host->currentHostSession(), nullptr);
        EXPECT_FALSE(host->remoteSessionBannerState().value().has_value());
        // A window session without input must fail before any peer connection is made. For the
        // desktop case this is left open.
        EXPECT_TRUE(peers->created.empty() || c.mode == "unattended");
    }
}

// The server answers the poll itself with a 500. The failure is written once and goes no further:
// the whole log is that one line, and the poll reports no activity.
TEST_F(RemoteSupportHostTest, AFailedPollWritesOneLineAndBacksOff) {
    server.route("GET", kRemoteSupportRequestsPath, FakeResponse::json(500, Json{{"detail", "down"}}));
    poll();
    const long skipped = std::count_if(shell->log.begin(), shell->log.end(), [](const std::string& line) {
        return line.rfind("remote support poll skipped: ", 0) == 0;
    });
    EXPECT_EQ(skipped, 1) << ::testing::PrintToString(shell->log);
    EXPECT_EQ(shell->log.size(), 1u);
    EXPECT_EQ(shell->activities, std::vector<bool>{false});
    // The in-flight mark has to be cleared on the failing path too, not only after a poll that
    // succeeded.
    EXPECT_FALSE(host->pollInFlight());
}

// Signing out takes away the employee's consent, so it ends a session that rests on it. An
// unattended session was accepted without an employee and goes on, with nothing posted to the
// server.
TEST_F(RemoteSupportHostTest, SignOutRevokesAWindowSessionAndKeepsAnUnattendedOne) {
    shell->allowUnattended = true;
    shell->launcher.exitCode = 0;
    decidedMode = "unattended";
    decidedScope = "desktop";
    pollAnswer = pendingOf({remoteSessionJson(kFirstSession, "pending", "unattended", "desktop")});
    poll();
    ASSERT_NE(host->currentHostSession(), nullptr);
    StartedTask<void> keep(host->signOutRemoteCleanup());
    settle(keep);
    EXPECT_NE(host->currentHostSession(), nullptr);
    EXPECT_TRUE(requestsTo("POST", "/end").empty());

    // The unattended session is still alive here, so its host is disposed of before the shell is
    // swapped for the second half.
    host->disposeRemoteSupport();
    host.reset();
    shell = std::make_shared<FakeHostShell>(*api, *store, clock);
    shell->consent = {true};
    decidedMode = "interactive";
    decidedScope = "application";
    pollAnswer = pendingOf({remoteSessionJson(kSecondSession, "pending")});
    server.clearRequests();
    poll();
    ASSERT_NE(host->currentHostSession(), nullptr);
    // The same call as before, now on a session an employee allowed: it must end with the
    // revoked-consent reason, as if stopped from the banner.
    StartedTask<void> revoke(host->signOutRemoteCleanup());
    settle(revoke);
    EXPECT_EQ(host->currentHostSession(), nullptr);
    // The first host's disposal ends its own session meanwhile.
    const std::vector<RecordedRequest> ends = requestsTo("POST", kSecondSession + "/end");
    ASSERT_EQ(ends.size(), 1u) << server.requestLog();
    EXPECT_EQ(ends[0].json().value("reason", ""), "consent_revoked");
}

TEST_F(RemoteSupportHostTest, DisposalEndsALiveSessionAndClearsTheBanner) {
    shell->consent = {true};
    pollAnswer = pendingOf({remoteSessionJson(kFirstSession, "pending")});
    poll();
    const std::shared_ptr<RemoteHostSession> session = host->currentHostSession();
    ASSERT_NE(session, nullptr);
    // Disposal does not wait for the end. The banner and the host's pointer are gone as soon as it
    // returns, while the session itself finishes on the clock afterwards, for which the test
    // allows 10 s.
    host->disposeRemoteSupport();
    EXPECT_FALSE(host->remoteSessionBannerState().value().has_value());
    EXPECT_EQ(host->currentHostSession(), nullptr);
    ClockDrive drive;
    drive.within = std::chrono::seconds(10);
    runOnClock(
        clock, [&] { return session->isOver(); }, drive);
    EXPECT_EQ(session->endReason(), RemoteSessionEndReason::consentRevoked);
    EXPECT_TRUE(session->isDisposed());
    // Nothing of the shell is used after its disposal.
    const std::size_t notices = shell->notices.size();
    passPacing();
    poll();
    EXPECT_EQ(shell->notices.size(), notices);
}

TEST_F(RemoteSupportHostTest, QuittingWithALiveSessionEndsItFirstAndTellsTheOtherSide) {
    // Nothing to end: the program goes at once.
    EXPECT_TRUE(endLiveSessionBeforeQuit(host));
    EXPECT_TRUE(requestsTo("POST", "/end").empty());

    shell->consent = {true};
    pollAnswer = pendingOf({remoteSessionJson(kFirstSession, "pending")});
    poll();
    const std::shared_ptr<RemoteHostSession> session = host->currentHostSession();
    ASSERT_NE(session, nullptr);
    ASSERT_FALSE(session->isOver());
    // The end is done before the call returns: the controller's hangup and
    // the server's end have gone out, and the session is shut down.
    EXPECT_TRUE(endLiveSessionBeforeQuit(host));
    // Nothing is settled and no clock is driven between the call and these checks, unlike after a
    // plain disposal. Returning early would let the program exit with the hangup or the end still
    // unsent.
    EXPECT_TRUE(session->isOver());
    EXPECT_EQ(session->endReason(), RemoteSessionEndReason::consentRevoked);
    EXPECT_EQ(host->currentHostSession(), nullptr);
    const std::vector<RecordedRequest> ends = requestsTo("POST", kFirstSession + "/end");
    // Exactly one end and one hangup: the quit path and the session's own shutdown must not each
    // send their own.
    ASSERT_EQ(ends.size(), 1u) << server.requestLog();
    EXPECT_EQ(ends[0].json().value("reason", ""), "consent_revoked");
    const std::vector<RecordedRequest> hangups = requestsTo("POST", "/signals");
    ASSERT_EQ(hangups.size(), 1u) << server.requestLog();
    EXPECT_EQ(hangups[0].json().value("signal_type", ""), "hangup");
    EXPECT_TRUE(session->isDisposed());
}

}  // namespace
}  // namespace nurv::testing
