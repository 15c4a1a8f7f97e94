/*
 * Checks how a rejected sync device is recognised, how a call is repeated after the device was
 * registered again, and what that registration changes. The first tests use plain error values and
 * a scripted call that counts its runs. The later ones run the real registrar against the fake
 * server and record the workspace callbacks, because their order is part of the contract.
 */
#include "sync/pull/device_recovery.h"

#include "core/base/errors.h"
#include "session/signin/sync_device_registrar.h"
#include "sync/pull/sync_device_reregistration.h"

#include <gtest/gtest.h>

#include "sync_service_fixture.h"

namespace nurv {
namespace {

using testing::runTask;

TEST(DeviceRecoveryTest, OnlyAnUnauthorisedOrForbiddenAnswerNamingTheDeviceIsARejection) {
    struct Case {
        std::exception_ptr error;
        bool rejection;
    };
    // Both conditions must hold: status 401 or 403, and a body that mentions the device in any
    // letter case. A 404 with the word fails on the status, "forbidden" fails on the text, and
    // another error type or a null pointer is simply no rejection.
    const Case cases[] = {
        {std::make_exception_ptr(ApiHttpError(401, R"({"detail":"Device not registered"})")), true},
        {std::make_exception_ptr(ApiHttpError(403, "unknown DEVICE")), true},
        {std::make_exception_ptr(ApiHttpError(403, "forbidden")), false},
        {std::make_exception_ptr(ApiHttpError(404, "device")), false},
        {std::make_exception_ptr(StateError("device")), false},
        {nullptr, false},
    };
    for (const Case& c : cases) EXPECT_EQ(isDeviceRejection(c.error), c.rejection);
}

// Counters that the coroutines below write through a pointer, so the object must outlive the task;
// the tests keep it on the stack and run the task to its end.
struct RecoveryRun {
    int calls = 0;
    int reRegistrations = 0;
};

// Call number n throws failures[n]; past the end of the list, or at a null entry, it succeeds and
// returns its own index. A result of 1 therefore means that the second attempt succeeded. Both
// lambdas are held as locals of this coroutine because their captures live in the function objects
// and must last until the awaited recovery is done.
QCoro::Task<int> runRecovered(RecoveryRun* run, std::vector<std::exception_ptr> failures) {
    std::function<QCoro::Task<void>()> reRegister = [run]() -> QCoro::Task<void> {
        ++run->reRegistrations;
        co_return;
    };
    std::function<QCoro::Task<int>()> call = [run, failures]() -> QCoro::Task<int> {
        const int index = run->calls++;
        if (index < static_cast<int>(failures.size()) && failures[index]) std::rethrow_exception(failures[index]);
        co_return index;
    };
    co_return co_await runWithDeviceRecovery<int>(reRegister, call);
}

TEST(DeviceRecoveryTest, ADeviceRejectionReRegistersAndRepeatsOnce) {
    RecoveryRun run;
    EXPECT_EQ(runTask(runRecovered(&run, {std::make_exception_ptr(ApiHttpError(401, "Device revoked"))})), 1);
    EXPECT_EQ(run.calls, 2);
    EXPECT_EQ(run.reRegistrations, 1);
}

TEST(DeviceRecoveryTest, AForbiddenAnswerWithoutTheDeviceIsPassedOn) {
    RecoveryRun run;
    EXPECT_THROW(runTask(runRecovered(&run, {std::make_exception_ptr(ApiHttpError(403, "no right"))})), ApiHttpError);
    EXPECT_EQ(run.calls, 1);
    EXPECT_EQ(run.reRegistrations, 0);
}

TEST(DeviceRecoveryTest, ASecondRejectionIsPassedOnWithoutLooping) {
    RecoveryRun run;
    // Three failures are scripted although two are used up. A loop without a limit would run
    // through them and return 3 from the fourth call instead of throwing.
    const std::exception_ptr rejection = std::make_exception_ptr(ApiHttpError(401, "device"));
    EXPECT_THROW(runTask(runRecovered(&run, {rejection, rejection, rejection})), ApiHttpError);
    EXPECT_EQ(run.calls, 2);
    EXPECT_EQ(run.reRegistrations, 1);
}

class ReRegistrationTest : public testing::SyncServiceTest {};

TEST_F(ReRegistrationTest, WithoutALoginNothingIsRegistered) {
    SyncDeviceRegistrar registrar(*api, *sessions, clock);
    SessionShellState shell;
    bool invalidated = false;
    SyncDeviceWorkspace workspace{&shell, &registrar, database.get(), &clock, [&] { invalidated = true; }, {}, {}};
    // A try block instead of EXPECT_THROW, since the message text is checked as well; ADD_FAILURE
    // catches a run that ends without an error.
    try {
        settle(reRegisterSyncDevice(workspace));
        ADD_FAILURE() << "no error";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Сначала войдите в новый API");
    }
    EXPECT_TRUE(invalidated) << "the device-bound reads are dropped first";
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_FALSE(shell.deviceRegistered);
}

TEST_F(ReRegistrationTest, ANewDeviceForTheSamePointIsBoundAndTheScopeSnapshotMarked) {
    SessionUser user;
    user.id = "u1";
    user.login = "anna";
    user.role = "admin";
    // The login has to be stored first: the registration is sent with its access token, seen below
    // as "Bearer access-1".
    settle(sessions->saveAuthSession("verifier", {"access-1", "refresh-1", "bearer"}, user, std::nullopt));
    server.route("POST", "/api/sync/register-device",
                 testing::FakeResponse::json(
                     200, {{"device_id", "dev-2"}, {"api_key", "key-2"}, {"point_id", "7"}, {"scope_all", false}}));
    SyncDeviceRegistrar registrar(*api, *sessions, clock);
    SessionShellState shell;
    std::vector<std::string> steps;
    SyncDeviceWorkspace workspace{&shell,
                                  &registrar,
                                  database.get(),
                                  &clock,
                                  [&] { steps.push_back("invalidate"); },
                                  [&] { steps.push_back("reset"); },
                                  [&](std::int64_t) { steps.push_back("rebind"); }};
    settle(reRegisterSyncDevice(workspace));

    // The callbacks must come in this order: cached reads are dropped and the state is reset
    // before the workspace is bound to the new device.
    EXPECT_EQ(steps, (std::vector<std::string>{"invalidate", "reset", "rebind"}));
    ASSERT_EQ(server.requestCount("/api/sync/register-device"), 1u);
    const testing::RecordedRequest& request = server.requests().back();
    const Json body = request.json();
    EXPECT_EQ(body["point_id"], "7") << "the stored device belonged to the signed-in user";
    // The old identity is left out of the request, so the server issues a new device instead of
    // answering for the rejected one.
    EXPECT_FALSE(body.contains("device_id"));
    EXPECT_FALSE(body.contains("api_key"));
    EXPECT_EQ(request.header("authorization"), "Bearer access-1");
    EXPECT_TRUE(shell.deviceRegistered);
    EXPECT_EQ(shell.devicePointId, "7");
    // The new identity has replaced the stored one, so later sync requests can use it.
    EXPECT_EQ(sessions->loadDeviceSession()->deviceId, "dev-2");
    const std::optional<std::string> marker = meta("next_point_scope_snapshot_required_v1");
    ASSERT_TRUE(marker);
    // rfind with position 0 is a prefix test: the marker must start with the point's id and a bar.
    // It is written even though the point itself did not change.
    EXPECT_EQ(marker->rfind("7|", 0), 0u) << *marker;
}

}  // namespace
}  // namespace nurv
