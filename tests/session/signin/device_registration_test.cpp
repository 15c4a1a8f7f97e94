// Single-flight device registrations: joining per point, the registrar's
// chain across points, forced registrations and the deadline operation.

#include "session/signin/device_registration.h"
#include "session/signin/network_budget.h"
#include "session/signin/sync_device_registrar.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include "session_store_fixture.h"
#include "support/clock_drive.h"

namespace nurv::testing {
namespace {

using namespace std::chrono_literals;

// Runs the registrar against a fake server whose answers are delayed on a fake clock, so a
// registration stays in flight while a test makes further requests, joins them or signs out. The
// server builds each device key from the requested point, which lets a result be traced to the
// registration that produced it. settle() moves the clock until a task ends, and the server's
// request count tells joined requests from separate ones. The tests after the fixture's check time
// budgets, device id forms and role words without a server.
class DeviceRegistrationTest : public ServerSessionTest {
protected:
    void SetUp() override {
        ServerSessionTest::SetUp();
        SessionUser manager = user("7", "anna");
        manager.role = "manager";
        // The session has to be saved before any registration: the request carries its access
        // token, and the stored device takes its user as owner.
        save("", tokens("a"), manager);
        answerRegistrations(100ms);
    }
    // Answers a registration with a device for the requested point ("1"
    // without one), after `delay` on the fake clock.
    void answerRegistrations(Duration delay) {
        server.route("POST", "/api/sync/register-device", [delay](const RecordedRequest& request) {
            const Json body = request.json();
            // A body without a point is answered as point "1", so its key is "key-1"; a request
            // for "7" gets "key-7".
            const std::string point = body.value("point_id", std::string("1"));
            return FakeResponse::json(
                       200, serving::deviceRegistrationAnswer(body.value("device_id", std::string("windows-new")),
                                                              "key-" + point, point, false))
                .withDelay(delay);
        });
    }
    // The task starts at once and is returned unfinished, so several requests can overlap before a
    // test settles them.
    StartedTask<DeviceSession> request(std::optional<std::string> point) {
        return StartedTask<DeviceSession>(registrar->requestDeviceRegistration("front-desk", std::move(point)));
    }
    std::size_t registrations() const { return server.requestCount("/api/sync/register-device"); }
    std::string sentPoint(std::size_t index) const {
        return server.requests().at(index).json().value("point_id", std::string());
    }
    // Lets the loop run for a moment without moving the clock.
    void turnLoop() { turnUntilQuiet(); }
};

TEST_F(DeviceRegistrationTest, RegistrationSendsItsBodyAndStoresTheDeviceForTheUser) {
    // The blanks around the point are trimmed: the body below carries "7".
    auto task = request(" 7 ");
    settle(task);
    ASSERT_EQ(failureText(task), "");
    const RecordedRequest& sent = server.requests().at(0);
    const std::string installation = runTask(store->installationIdFuture());
    EXPECT_EQ(sent.json(), (Json{{"device_name", "front-desk"},
                                 {"app_name", "karisto_windows"},
                                 {"app_version", "3.0.42"},
                                 {"platform", "windows"},
                                 {"point_id", "7"},
                                 {"installation_id", installation}}));
    EXPECT_EQ(sent.header("authorization"), "Bearer access-a");
    const std::optional<DeviceSession> stored = store->loadDeviceSession();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->deviceKey, "key-7");
    EXPECT_EQ(stored->ownerUserId, "7");
    EXPECT_EQ(stored->installationId, installation);
    EXPECT_FALSE(registrar->registrationInFlight());
}

TEST_F(DeviceRegistrationTest, RequestsJoinARegistrationForTheirPointOrAnyPoint) {
    auto first = request("7");
    // Points are compared after trimming, so " 7" joins the running registration for "7".
    auto samePoint = request(" 7");
    auto anyPoint = request(std::nullopt);
    settle(first);
    settle(samePoint);
    settle(anyPoint);
    EXPECT_EQ(registrations(), 1u);
    for (auto* task : {&first, &samePoint, &anyPoint}) EXPECT_EQ(task->result().deviceKey, "key-7");
}

TEST_F(DeviceRegistrationTest, RequestForAnotherPointRunsAfterTheRunningOne) {
    auto eight = request("8");
    auto seven = request("7");
    ASSERT_TRUE(spinUntil([&] { return registrations() == 1; }));
    // The first answer is due after 100 ms of fake time, and the clock stands still here. A second
    // request at this moment would mean that the two registrations run side by side.
    turnLoop();
    EXPECT_EQ(registrations(), 1u) << "the second registration waits for the first";
    settle(eight);
    settle(seven);
    ASSERT_EQ(registrations(), 2u);
    EXPECT_EQ(sentPoint(0), "8");
    EXPECT_EQ(sentPoint(1), "7");
    EXPECT_EQ(eight.result().deviceKey, "key-8");
    EXPECT_EQ(seven.result().deviceKey, "key-7");
}

TEST_F(DeviceRegistrationTest, ForcedRegistrationIsJoinedOnlyByRequestsWithoutAPoint) {
    // A device is stored beforehand so that the checks for a missing "device_id" and "api_key"
    // mean something: there is an old id and key that could have been sent.
    DeviceSession stored;
    stored.deviceId = "windows-old";
    stored.deviceKey = "old-key";
    stored.pointId = "3";
    stored.ownerUserId = "7";
    store->writeDeviceSession(stored);

    StartedTask<DeviceSession> forced(registrar->joinOrStartDeviceRegistration("front-desk", std::nullopt));
    auto anyPoint = request(std::nullopt);
    // A request that names a point cannot take the result of a forced registration made without
    // one, so it queues behind and brings the count to 2.
    auto seven = request("7");
    settle(forced);
    settle(anyPoint);
    settle(seven);
    ASSERT_EQ(registrations(), 2u);
    EXPECT_FALSE(server.requests().at(0).json().contains("device_id")) << "a forced registration registers anew";
    EXPECT_FALSE(server.requests().at(0).json().contains("api_key"));
    EXPECT_EQ(anyPoint.result().deviceKey, forced.result().deviceKey);
    EXPECT_EQ(seven.result().deviceKey, "key-7");
}

TEST_F(DeviceRegistrationTest, SignOutDuringARegistrationFailsItAndTheOneQueuedBehind) {
    auto eight = request("8");
    auto seven = request("7");
    ASSERT_TRUE(spinUntil([&] { return registrations() == 1; }));
    // Signs out while the request for point 8 is unanswered and the one for point 7 is still
    // waiting its turn.
    runTask(store->clearAuthSession());
    settle(eight);
    settle(seven);
    EXPECT_EQ(failureText(eight), "Сессия изменилась во время регистрации устройства. Повторите синхронизацию.");
    EXPECT_EQ(failureText(seven), "Сессия изменилась во время регистрации устройства. Повторите синхронизацию.");
    // The queued registration fails without reaching the server, since the session it was
    // requested under is gone by the time its turn comes.
    EXPECT_EQ(registrations(), 1u);
    EXPECT_FALSE(store->loadDeviceSession()) << "nothing is stored for the ended session";

    // The slots are free again: the next request starts anew.
    save("", tokens("b"), user("8", "boris"));
    // The point is 7 and the new user's id is 8, so the owner check below can pass only on the new
    // user, not on the point or on the former user 7.
    auto again = request("7");
    settle(again);
    ASSERT_EQ(failureText(again), "");
    EXPECT_EQ(again.result().ownerUserId, "8");
}

TEST_F(DeviceRegistrationTest, ForcedRegistrationNeedsAServerSession) {
    runTask(store->clearAuthSession());
    StartedTask<DeviceSession> forced(registrar->joinOrStartDeviceRegistration("front-desk", "7"));
    settle(forced);
    EXPECT_EQ(failureText(forced), "Сначала войдите в новый API");
    // The missing session is noticed before anything is sent.
    EXPECT_EQ(registrations(), 0u);
}

TEST(NetworkBudgetTest, TimeForTheNextRequest) {
    FakeClock clock;
    // The deadline is 5 s away and a request may take 25 s, so the smaller value, 5 s, is granted.
    // With a request time-out of 2 s the time-out is the smaller one and wins.
    NetworkBudget budget{clock.now() + 5s, 25s, 3};
    EXPECT_EQ(budget.timeForNextRequest(clock), Duration(5s)) << "cut to the time left";
    budget.requestTimeout = 2s;
    EXPECT_EQ(budget.timeForNextRequest(clock), Duration(2s));
    budget.requestTimeout = 0s;
    EXPECT_EQ(budget.timeForNextRequest(clock), Duration(1ms)) << "at least 1 ms";
    // A deadline equal to the current time counts as reached. The answer is then empty, and the 1
    // ms minimum does not apply.
    budget.deadline = clock.now();
    EXPECT_FALSE(budget.timeForNextRequest(clock));
}

TEST(NetworkBudgetTest, WithoutADeadlineOnlyTheRequestTimeOutCounts) {
    FakeClock clock;
    NetworkBudget budget = NetworkBudget::withoutDeadline(8s, 1);
    EXPECT_FALSE(budget.hasDeadline());
    EXPECT_EQ(budget.timeForNextRequest(clock), Duration(8s));
    clock.advance(std::chrono::hours(24 * 365));
    EXPECT_EQ(budget.timeForNextRequest(clock), Duration(8s)) << "never runs out";
    EXPECT_FALSE(budget.deadlinePassed(clock));
    // A negative time-out is raised to the same 1 ms minimum as a zero one.
    budget.requestTimeout = -1s;
    EXPECT_EQ(budget.timeForNextRequest(clock), Duration(1ms));
    EXPECT_EQ(NetworkBudget{}.attempts, 3);
    EXPECT_FALSE(NetworkBudget{}.hasDeadline());
}

TEST(NetworkBudgetTest, PassedDeadlineFailsWithoutRunningAndSlowOperationsTimeOut) {
    FakeClock clock;
    int runs = 0;
    // Counts its runs and then sleeps for twice the time it is given, so the time-out comes before
    // its result.
    std::function<QCoro::Task<int>(Duration)> never = [&runs, &clock](Duration timeout) -> QCoro::Task<int> {
        ++runs;
        // Clock and time-out are passed as parameters because a coroutine copies those into its
        // frame. Captures would stay in this temporary lambda, which is destroyed while the
        // coroutine still sleeps.
        return [](FakeClock* c, Duration t) -> QCoro::Task<int> {
            co_await sleepFor(c, t * 2);
            co_return 1;
        }(&clock, timeout);
    };
    StartedTask<int> late(networkOperationWithDeadline<int>(never, NetworkBudget{clock.now() - 1s, 25s, 3}, &clock));
    // The deadline lies 1 s in the past, so the task has to be finished already, without a turn of
    // the loop.
    ASSERT_TRUE(late.done());
    try {
        late.result();
        FAIL();
    } catch (const DeadlineExceededError& error) {
        EXPECT_STREQ(error.what(), "Network operation deadline reached");
    }
    EXPECT_EQ(runs, 0);

    // With 10 s left and a 2 s time-out the operation is given 2 s and sleeps for 4 s. Advancing
    // by 2 s reaches the time-out but not the end of the sleep.
    StartedTask<int> slow(networkOperationWithDeadline<int>(never, NetworkBudget{clock.now() + 10s, 2s, 3}, &clock));
    clock.advance(2s);
    ASSERT_TRUE(spinUntil([&] { return slow.done(); }));
    EXPECT_TRUE(slow.error());
    EXPECT_EQ(runs, 1);
    // The operation's own sleep ends 4 s after its start. This moves the clock past that point
    // while `clock`, which the operation points to, still exists.
    clock.advance(10s);
}

TEST(SyncDeviceIdPatternTest, Forms) {
    // The part after the prefix may have up to 80 characters; the case with one more "a" is
    // refused.
    const std::string longest = "windows-" + std::string(80, 'a');
    // The prefix matches in either case, and something must follow it. That part may not begin
    // with "_", nor contain a blank or a letter outside ASCII.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"windows-PC01", true}, {"WINDOWS-pc.01_a-b", true}, {"windows-a", true},    {longest, true},
        {longest + "a", false}, {"windows-", false},         {"windows-_pc", false}, {"windows-pc 01", false},
        {"linux-pc01", false},  {"windows-pcё", false},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(matchesSyncDeviceIdPattern(text), expected) << text;
}

TEST(AdministratorRoleWordTest, RoleWords) {
    // Case, outer blanks and the separator between the words do not matter, but the word has to
    // match as a whole: "admins" is refused although it begins with "admin".
    const std::vector<std::pair<std::string, bool>> cases = {
        {" Super - Admin ", true},
        {"super_admin", true},
        {"Администратор", true},
        {"sys admin", true},
        {"manager", false},
        {"admins", false},
        {"", false},
    };
    for (const auto& [role, expected] : cases) {
        SessionUser u;
        u.role = role;
        EXPECT_EQ(sessionUserIsAdministrator(u), expected) << role;
    }
}

}  // namespace
}  // namespace nurv::testing
