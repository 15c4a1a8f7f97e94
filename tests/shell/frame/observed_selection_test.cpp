/*
 * Checks how viewing a repair or a rental becomes a request, a guard and a receipt, and how an
 * observation of it is recorded once the selection is done. The selection and the builder of the
 * parts are passed to runObservedSelection as separate callables, because their failures are
 * treated differently: the first reaches the caller, the second is swallowed. Observations go into
 * a bounded list and, when sampled, also to a hook, which the fixture collects in hooked.
 */
#include "shell/frame/observed_selection.h"

#include "core/base/errors.h"
#include "shell/state/app_shell_state.h"
#include "support/async_test.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

QCoro::Task<void> selectOk(int* calls) {
    ++*calls;
    co_return;
}
QCoro::Task<void> selectFails() {
    throw StateError("Ремонт не найден");
    // Never reached, but it makes this function a coroutine: the error is then kept in the task
    // and comes out when the task is awaited, not when the function is called.
    co_return;
}

struct ObservedFixture {
    testing::FakeClock clock;
    AppShellState shell{clock};
    ShadowSampleSettings sampling{true, true, 100};
    std::vector<ProtectedActionObservation> hooked;
    // Holds the address of sampling, so a test can change the percentage after construction and
    // the next record follows it. The hook writes through this, so hooked must be declared before
    // it.
    ProtectedActionObservations observations{&sampling,
                                             [this](const ProtectedActionObservation& o) { hooked.push_back(o); }};

    ObservedFixture() {
        LoginRecord login;
        login.id = 4;
        login.login = "olga";
        login.role = "cashier";
        login.permissions = R"({"repair":{"access":true},"rental":{"access":true}})";
        shell.session.loginRecord = login;
        shell.actorUserId = "u-4";
        shell.points = {{1, "Север", " p-north "}, {2, "Юг", "p-south"}};
        // Only the southern point is accessible by default; a test that needs the northern one in
        // scope widens this set.
        shell.session.accessiblePointIds = {"p-south"};
        shell.session.deviceRegistered = true;
    }
};

TEST(ObservedSelection, RepairRequestAndGuard) {
    ObservedFixture f;
    f.shell.session.accessiblePointIds = {"p-north", "p-south"};
    RepairRecord repair;
    repair.point_id = 1;
    // Blanks and case differ from the workspace's point, and that point's external id has blanks
    // as well; the request still carries the plain "p-north".
    repair.point_name = " север ";
    repair.status = "in_work";
    repair.created_at = "2026-03-01T10:15:00Z";
    const ObservedSelectionParts parts = observedRepairSelection(f.shell, repair);
    EXPECT_EQ(parts.request.actionCode, "repair.view");
    EXPECT_EQ(parts.request.domain, RuleDomain::repair);
    EXPECT_EQ(parts.request.pointId, "p-north");
    EXPECT_EQ(parts.request.actor, "u-4");
    // The login also has rental access, but the request lists only the rights of its own domain.
    EXPECT_EQ(parts.request.permissions, (std::set<std::string>{"repair.access"}));
    EXPECT_EQ(parts.request.time, *Instant::parseIso8601("2026-03-01T10:15:00Z"));
    ASSERT_EQ(parts.guard.assertions.size(), 2u);
    EXPECT_TRUE(parts.guard.assertions[0].passed);
    EXPECT_TRUE(parts.guard.assertions[1].passed);
    EXPECT_EQ(parts.receipt.id, "host_view_completed");

    // A rental item whose point is outside the scope: the point scope fails; an unreadable time is now.
    RentalRecord item;
    item.point_name = "Север";
    item.created_at = "вчера";
    f.shell.session.accessiblePointIds = {"p-south"};
    const ObservedSelectionParts rental = observedRentalSelection(f.shell, item);
    EXPECT_EQ(rental.request.actionCode, "rental.view");
    // A point outside the scope is left out of the request altogether, not sent along with the
    // failed check.
    EXPECT_FALSE(rental.request.pointId);
    EXPECT_FALSE(rental.guard.assertions[1].passed);
    EXPECT_EQ(rental.request.time, f.clock.now());

    // Refused although all three flags are true: the action itself is not one this guard accepts.
    EXPECT_THROW(observedSelectionGuard(RentalRepairAction::repairDelete, true, true, true), ArgumentError);
}

TEST(ObservedSelection, SelectionFirstThenOneObservation) {
    ObservedFixture f;
    int selected = 0;
    RepairRecord repair;
    // The name alone is enough to find the point, which is in scope, so the proof holds below.
    repair.point_name = "Юг";
    testing::runTask(runObservedSelection([&selected] { return selectOk(&selected); },
                                          [&] { return observedRepairSelection(f.shell, repair); }, &f.observations));
    EXPECT_EQ(selected, 1);
    ASSERT_EQ(f.observations.observations().size(), 1u);
    EXPECT_TRUE(f.observations.observations()[0].proofHolds);
    EXPECT_EQ(f.hooked.size(), 1u);

    // A failing selection records nothing and reaches the caller.
    EXPECT_THROW(
        testing::runTask(runObservedSelection(
            [] { return selectFails(); }, [&] { return observedRepairSelection(f.shell, repair); }, &f.observations)),
        StateError);
    EXPECT_EQ(f.observations.observations().size(), 1u);
    // A failing build of the parts is ignored.
    testing::runTask(runObservedSelection([&selected] { return selectOk(&selected); },
                                          []() -> ObservedSelectionParts { throw StateError("сломано"); },
                                          &f.observations));
    // The selection ran a second time even though building its parts failed.
    EXPECT_EQ(selected, 2);
}

TEST(ObservedSelection, KeepsTheLast128AndSamples) {
    ObservedFixture f;
    f.sampling.samplePercent = 0;
    // Statuses run from "0" to "129". With a limit of 128 the two oldest are dropped, so the list
    // starts at "2".
    for (int i = 0; i < 130; ++i) {
        ProtectedActionRequest request;
        request.actionCode = "rental.view";
        request.status = std::to_string(i);
        f.observations.record({RentalRepairAction::rentalView, {{"authorization", false}}}, request,
                              {"host_view_completed", "completed"});
    }
    ASSERT_EQ(f.observations.observations().size(), kProtectedObservationLimit);
    EXPECT_EQ(f.observations.observations().front().request.status, "2");
    EXPECT_FALSE(f.observations.observations().back().proofHolds);
    // Sampling governs the hook only; the observations above were stored all the same.
    EXPECT_TRUE(f.hooked.empty());  // nothing sampled at 0 %

    ProtectedActionObservations throwing(&f.sampling,
                                         [](const ProtectedActionObservation&) { throw StateError("hook"); });
    f.sampling.samplePercent = 100;
    throwing.record({}, {}, {});  // the hook's failure stays inside
    EXPECT_EQ(throwing.observations().size(), 1u);
}

}  // namespace
}  // namespace nurv
