// The rule runtime end to end: a fresh device pages through a chain of 40
// signed packages on the fake server, holds the snapshot, evaluates from
// it, and goes on evaluating from the stored chain with the server gone.

#include "rules/runtime/rule_sidecar_controller.h"

#include <gtest/gtest.h>

#include <QUrl>
#include <QUrlQuery>

#include "rule_sidecar_fixture.h"

namespace nurv {
namespace {

// One fixed request serves before the first refresh, online and offline, so a different answer
// comes from the state of the controller and not from the request.
ProtectedActionRequest closeRequest() {
    ProtectedActionRequest request;
    request.domain = RuleDomain::rental;
    request.action = "rental.close";
    request.role = "employee";
    request.status = "active";
    request.time = testing::freshRuleTime();
    return request;
}

// The recorded target begins at the path, so a placeholder host is put in front to give QUrl an
// absolute URL. Reading parameters by name keeps the checks independent of their order.
QUrlQuery queryOf(const testing::RecordedRequest& request) {
    return QUrlQuery(QUrl(QString::fromStdString("http://host" + request.target)).query());
}

class RuleRuntimeTest : public testing::RuleSidecarTest {
protected:
    // Drives a restart to its end. An empty optional is what a disposed controller returns, so
    // here it becomes an exception and the tests can use the result directly.
    RuleSidecarRefreshResult refresh(RuleSidecarController& controller) {
        const std::optional<RuleSidecarRefreshResult> result = testing::runTask(controller.restartRuleSidecarRefresh());
        if (!result) throw std::logic_error("disposed");
        return *result;
    }
};

TEST_F(RuleRuntimeTest, AFreshDeviceReachesTheHeadInThreeStepsAndEvaluatesOfflineAfterwards) {
    // With the limit of 16 packages a request, 40 packages arrive as 16 + 16 + 8, which gives the
    // three steps and the cursors 0, 16 and 32 checked below.
    testing::DistributionChain chain(signer_, 40, clock_);
    chain.serveOn(server_);
    std::unique_ptr<RuleSidecarController> controller = openSidecar();
    // Nothing is held before the first refresh, and opening the sidecar alone does not make an
    // evaluation possible.
    EXPECT_EQ(evaluateCandidateRules(*controller, closeRequest()).status, ShadowCandidateStatus::unavailable);

    const RuleSidecarRefreshResult online = refresh(*controller);
    EXPECT_EQ(online.outcome, RuleDistributionOutcome::onlineAtHeadFresh);
    EXPECT_EQ(online.steps, 3);
    EXPECT_TRUE(online.held);
    ASSERT_NE(controller->heldRuleSnapshot(), nullptr);
    EXPECT_EQ(controller->heldRuleSnapshot()->snapshot.ruleset_revision, 40);

    const std::vector<testing::RecordedRequest>& requests = server_.requests();
    ASSERT_EQ(requests.size(), 3u);
    // The whole target is compared once, so parameter order and the starting cursor are fixed too.
    // The first request has no after_envelope_sha256, as revision 0 has no package to name.
    EXPECT_EQ(requests[0].target,
              "/api/nurv-rules/distribution?request_id=4a5b6c7d-0000-4e8f-9a0b-000000000001&after_revision=0"
              "&evaluator_version=1&limit=16");
    // From the second page on, the cursor is a pair: the last revision received and the hash of
    // its exact envelope. Index 15 is revision 16, because the packages count from zero.
    const QUrlQuery second = queryOf(requests[1]);
    EXPECT_EQ(second.queryItemValue("after_revision"), "16");
    EXPECT_EQ(second.queryItemValue("after_envelope_sha256").toStdString(),
              rulePackageExactEnvelopeSha256(chain.packages()[15]));
    EXPECT_EQ(queryOf(requests[2]).queryItemValue("after_revision"), "32");
    // The device identifies itself with its own two headers on each page, and no authorization
    // header goes along with them.
    for (const testing::RecordedRequest& request : requests) {
        EXPECT_EQ(request.header("x-device-id"), testing::kTestDeviceId);
        EXPECT_EQ(request.header("x-device-key"), testing::kTestDeviceKey);
        EXPECT_FALSE(request.hasHeader("authorization"));
    }

    const CandidateRuleEvaluation evaluation = evaluateCandidateRules(*controller, closeRequest());
    EXPECT_EQ(evaluation.status, ShadowCandidateStatus::evaluated);
    EXPECT_EQ(evaluation.outcome, ShadowCandidateOutcome::deny);
    EXPECT_EQ(evaluation.ruleset_revision, 40);

    // The offline refresh has to take its snapshot from the chain stored by the first one. One
    // minute passes, which leaves that chain fresh, so the outcome is offlineFreshLkg and the
    // snapshot is held again.
    server_.stopListening();
    clock_.advance(std::chrono::minutes(1));
    const RuleSidecarRefreshResult offline = refresh(*controller);
    EXPECT_EQ(offline.outcome, RuleDistributionOutcome::offlineFreshLkg);
    EXPECT_TRUE(offline.held);
    EXPECT_EQ(evaluateCandidateRules(*controller, closeRequest()).status, ShadowCandidateStatus::evaluated);
}

TEST_F(RuleRuntimeTest, AServerAheadOfTheDeviceClockStillEndsWithAHeldSnapshot) {
    testing::DistributionChain chain(signer_, 3, clock_);
    // The server's time runs two seconds ahead of clock_, and the load after the step must still
    // find the readiness exactFresh.
    chain.setServerAhead(std::chrono::seconds(2));
    chain.serveOn(server_);
    std::unique_ptr<RuleSidecarController> controller = openSidecar();
    const RuleSidecarRefreshResult result = refresh(*controller);
    EXPECT_EQ(result.outcome, RuleDistributionOutcome::onlineAtHeadFresh);
    EXPECT_EQ(result.readiness, RuleSetReadiness::exactFresh);
    EXPECT_TRUE(result.held);
}

TEST_F(RuleRuntimeTest, TheTimerRefreshesEvery900SecondsFromEachRestartUntilDisposed) {
    testing::DistributionChain chain(signer_, 2, clock_);
    chain.serveOn(server_);
    std::unique_ptr<RuleSidecarController> controller = openSidecar();
    controller->start();
    // The refresh begun by start() gives the test no task to wait for, so the event loop is spun
    // until its effect, the held snapshot, can be seen.
    ASSERT_TRUE(testing::spinUntil([&] { return controller->heldRuleSnapshot() != nullptr; }));
    EXPECT_EQ(server_.requestCount(), 1u);

    clock_.advance(std::chrono::seconds(899));
    EXPECT_EQ(server_.requestCount(), 1u);
    clock_.advance(std::chrono::seconds(1));
    ASSERT_TRUE(testing::spinUntil([&] { return server_.requestCount() == 2 && controller->heldRuleSnapshot(); }));
    // Periodic: the runtime stays running and the next refresh follows
    // 900 s later without a restart.
    EXPECT_TRUE(controller->timerActive());
    EXPECT_TRUE(controller->refreshRunning());
    // These 899 s count from the first tick, not from the start. The event loop is spun before the
    // count is checked, so a request sent too early would have time to show.
    clock_.advance(std::chrono::seconds(899));
    testing::spinPending();
    EXPECT_EQ(server_.requestCount(), 2u);
    clock_.advance(std::chrono::seconds(1));
    ASSERT_TRUE(testing::spinUntil([&] { return server_.requestCount() == 3 && controller->heldRuleSnapshot(); }));
    // A restart refreshes at once and counts the 900 s anew.
    clock_.advance(std::chrono::seconds(600));
    // The restart comes 600 s after the last tick. The old period would end 300 s later, and the
    // check at that point shows that it sends nothing. The fifth request comes at 300 + 600 = 900
    // s after the restart.
    controller->restartRefresh();
    ASSERT_TRUE(testing::spinUntil([&] { return server_.requestCount() == 4 && controller->heldRuleSnapshot(); }));
    EXPECT_TRUE(controller->timerActive());
    clock_.advance(std::chrono::seconds(300));
    testing::spinPending();
    EXPECT_EQ(server_.requestCount(), 4u);
    clock_.advance(std::chrono::seconds(600));
    ASSERT_TRUE(testing::spinUntil([&] { return server_.requestCount() == 5 && controller->heldRuleSnapshot(); }));

    controller->restartRefresh();
    ASSERT_TRUE(testing::spinUntil([&] { return server_.requestCount() == 6 && controller->heldRuleSnapshot(); }));
    // Disposing drops the snapshot as well as the timer, so evaluation is unavailable at once.
    controller->dispose();
    EXPECT_FALSE(controller->refreshRunning());
    EXPECT_EQ(evaluateCandidateRules(*controller, closeRequest()).status, ShadowCandidateStatus::unavailable);
    EXPECT_FALSE(controller->timerActive());
    // Two whole periods pass, so a tick left armed would have shown up as a seventh request.
    clock_.advance(std::chrono::seconds(1800));
    testing::spinPending();
    EXPECT_EQ(server_.requestCount(), 6u);
    // A refresh asked for after disposal ends with an empty optional instead of an exception, and
    // the request count above stays the last one.
    EXPECT_EQ(testing::runTask(controller->restartRuleSidecarRefresh()), std::nullopt);
}

TEST_F(RuleRuntimeTest, AServerThatDoesNotAnswerIsAskedOnceAndLeftAfterTwentySeconds) {
    server_.route("GET", "/api/nurv-rules/distribution", testing::FakeResponse::hang());
    // No answer will bring a time from the server here, so the trusted time is recorded by hand
    // before the sidecar opens.
    recordTrustedTime(clock_.now());
    std::unique_ptr<RuleSidecarController> controller = openSidecar();
    // The task is started but not run to its end, because the test has to move the clock while the
    // request is still waiting.
    testing::StartedTask<std::optional<RuleSidecarRefreshResult>> refresh(controller->restartRuleSidecarRefresh());
    ASSERT_TRUE(testing::spinUntil([&] { return server_.requestCount() == 1; }));
    // The clock must stand still until the request has arrived and the transport is connected.
    // Moving it earlier could spend the time on the connection instead of the missing answer.
    ASSERT_TRUE(testing::waitUntilConnected(api_->transport()));
    // The limit is tested to the millisecond: at 19,999 ms the refresh still waits, and one more
    // makes 20,000 and ends it.
    clock_.advance(std::chrono::milliseconds(19999));
    testing::spinPending();
    EXPECT_FALSE(refresh.done());
    clock_.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(testing::spinUntil([&] { return refresh.done(); }));
    // The store is empty and the server never named a head, so the outcome is
    // offlineNoObservedHead. The request count of 1 shows that the timeout is not followed by
    // another try.
    EXPECT_EQ(refresh.result()->outcome, RuleDistributionOutcome::offlineNoObservedHead);
    EXPECT_EQ(server_.requestCount(), 1u);
}

}  // namespace
}  // namespace nurv
