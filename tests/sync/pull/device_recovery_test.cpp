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

struct RecoveryRun {
    int calls = 0;
    int reRegistrations = 0;
};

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

}  // namespace
}  // namespace nurv
