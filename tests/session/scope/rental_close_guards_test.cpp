// Guards of the rental close workspace and its payout prompt.

#include "session/scope/rental_close_guards.h"

#include <gtest/gtest.h>

#include "support/async_test.h"

#include <stdexcept>

namespace nurv::testing {
namespace {

QCoro::Task<bool> answer(bool value, std::function<void()> during) {
    if (during) during();
    co_return value;
}

TEST(StagedAccessCheckTest, EveryStageIsCheckedAgain) {
    struct Case {
        const char* name;
        bool accessAllowed;
        bool failSettled;
        int cancelAfterChecks;  // cancelled from the n-th check on; 0: never
        bool expected;
    };
    const std::vector<Case> cases = {
        {"all stages pass", true, false, 0, true},           {"access refused", false, false, 0, false},
        {"settled future failed", true, true, 0, false},     {"cancelled before start", true, false, 1, false},
        {"cancelled after settling", true, false, 2, false}, {"cancelled after authorization", true, false, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int checks = 0;
        std::function<bool()> cancelled = [&] { return c.cancelAfterChecks != 0 && ++checks >= c.cancelAfterChecks; };
        std::function<bool()> current = [] { return true; };
        Completion<void> settled;
        Completion<void> authorization;
        const bool allowed = c.accessAllowed;
        std::function<QCoro::Task<bool>()> access = [allowed] { return answer(allowed, nullptr); };
        StartedTask<bool> task(awaitStagedAccessCheck(cancelled, current, settled, authorization, access));
        if (c.cancelAfterChecks != 1) {
            EXPECT_FALSE(task.done()) << "waits for the settled result";
        }
        if (c.failSettled) {
            settled.setError(std::make_exception_ptr(std::runtime_error("x")));
        } else {
            settled.setValue();
        }
        authorization.setValue();
        ASSERT_TRUE(task.done());
        EXPECT_EQ(task.result(), c.expected);
    }
}

TEST(StagedAccessCheckTest, PromptThatWentStaleDuringTheAccessCheckIsRefused) {
    bool current = true;
    Completion<void> settled;
    Completion<void> authorization;
    settled.setValue();
    authorization.setValue();
    std::function<QCoro::Task<bool>()> access = [&current] { return answer(true, [&current] { current = false; }); };
    StartedTask<bool> task(
        awaitStagedAccessCheck([] { return false; }, [&current] { return current; }, settled, authorization, access));
    ASSERT_TRUE(task.done());
    EXPECT_FALSE(task.result());
}

class ScriptedCoordinator : public RentalCloseCoordinatorView {
public:
    std::optional<CoordinatorHostSession> snapshotSession() const override { return session; }
    std::int64_t snapshotGeneration() const override { return generation; }
    QCoro::Task<std::optional<RentalCloseAuthority>> readRentalCloseAuthority() override {
        if (moveGenerationDuringRead) ++generation;
        co_return authority;
    }

    std::optional<CoordinatorHostSession> session;
    std::int64_t generation = 5;
    bool moveGenerationDuringRead = false;
    std::optional<RentalCloseAuthority> authority;
};

TEST(CoordinatorAccessTest, FreshAuthorityMustMatchTheCapturedSessionAndDigest) {
    const CoordinatorHostSession captured{2, "7", "windows-a", "p1"};
    const RentalCloseAuthority good{"7", "windows-a", "p1", "digest"};
    struct Case {
        const char* name;
        std::function<void(ScriptedCoordinator&, PayoutPromptAccess&)> change;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"unchanged", [](ScriptedCoordinator&, PayoutPromptAccess&) {}, true},
        {"other session", [](ScriptedCoordinator& c, PayoutPromptAccess&) { c.session->generation = 3; }, false},
        {"no session", [](ScriptedCoordinator& c, PayoutPromptAccess&) { c.session.reset(); }, false},
        {"stale prompt",
         [](ScriptedCoordinator&, PayoutPromptAccess& p) { p.staleReason = [] { return std::string("closed"); }; },
         false},
        {"generation moved", [](ScriptedCoordinator& c, PayoutPromptAccess&) { c.moveGenerationDuringRead = true; },
         false},
        {"no authority", [](ScriptedCoordinator& c, PayoutPromptAccess&) { c.authority.reset(); }, false},
        {"other point", [](ScriptedCoordinator& c, PayoutPromptAccess&) { c.authority->pointId = "p2"; }, false},
        {"other digest", [](ScriptedCoordinator& c, PayoutPromptAccess&) { c.authority->authorityDigest = "x"; },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedCoordinator coordinator;
        coordinator.session = captured;
        coordinator.authority = good;
        PayoutPromptAccess prompt{captured, "digest", nullptr, std::nullopt};
        c.change(coordinator, prompt);
        EXPECT_EQ(runTask(checkCoordinatorAccessUnchanged(&coordinator, &prompt)), c.expected);
        EXPECT_EQ(prompt.authority.has_value(), c.expected);
    }
}

TEST(RentalCloseOpenTest, UnconfirmedLoginShowsTheNoticeOnEveryRequest) {
    SessionShellState shell;
    RentalCloseOpenRequest request;
    EXPECT_FALSE(rentalCloseAccessUnconfirmedNotice(shell, request));
    EXPECT_FALSE(rentalCloseAccessUnconfirmedNotice(shell, request));
    EXPECT_EQ(shell.statusNotice, kRentalCloseUnconfirmedText);
    EXPECT_EQ(shell.statusNoticeCounter, 2);

    request.workspaceOpeningOrOpen = true;
    EXPECT_FALSE(rentalCloseAccessUnconfirmedNotice(shell, request));
    EXPECT_EQ(shell.statusNoticeCounter, 2) << "nothing while it opens";

    request = RentalCloseOpenRequest{false, true, true};
    EXPECT_TRUE(rentalCloseAccessUnconfirmedNotice(shell, request));
    shell.mounted = false;
    EXPECT_FALSE(rentalCloseAccessUnconfirmedNotice(shell, request));
    EXPECT_EQ(shell.statusNoticeCounter, 2);
}

TEST(RentalCloseFormReadTest, ReadAppliesOnlyToTheSameWorkspaceAndLogin) {
    int reader = 0;
    int callback = 0;
    int route = 0;
    int otherRoute = 0;
    RentalCloseFormReadState<std::string> captured{true, true, 4, "ctx", "ctx", 9, &reader, &callback, &route, true};
    EXPECT_TRUE(isRentalCloseFormReadCurrent(captured, captured));
    const std::vector<std::pair<const char*, std::function<void(RentalCloseFormReadState<std::string>&)>>> changes = {
        {"route closed and another opened", [&](auto& s) { s.workspaceRoute = &otherRoute; }},
        {"signed out", [](auto& s) { s.signedIn = false; }},
        {"view gone", [](auto& s) { s.mounted = false; }},
        {"rental epoch moved", [](auto& s) { s.rentalEpoch = 5; }},
        {"other host context", [](auto& s) { s.hostContext = "ctx2"; }},
        {"snapshot detached", [](auto& s) { s.snapshotSession.reset(); }},
        {"snapshot generation moved", [](auto& s) { s.snapshotGeneration = 10; }},
        {"other reader", [&](auto& s) { s.formReader = &callback; }},
        {"loaded flag changed", [](auto& s) { s.loaded = false; }},
    };
    for (const auto& [name, change] : changes) {
        RentalCloseFormReadState<std::string> now = captured;
        change(now);
        EXPECT_FALSE(isRentalCloseFormReadCurrent(captured, now)) << name;
    }
}

}  // namespace
}  // namespace nurv::testing
