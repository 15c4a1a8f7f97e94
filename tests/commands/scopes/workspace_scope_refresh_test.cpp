/*
 * Checks that refreshes of a rental close workspace's scope run one after another and that a
 * waiting refresh is dropped if its request or workspace has moved. The chain knows the workspace
 * only through hooks, which WorkspaceScopeDouble answers from plain fields, so a test can change a
 * field between two steps. Each scope check stays suspended at a gate until the test opens it. The
 * last test uses no coroutine and follows the opening and open flags into the guard for new open
 * requests.
 */
#include "commands/scopes/workspace_scope_refresh.h"

#include "core/async/async_completion.h"
#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"
#include "session/scope/rental_close_guards.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace nurv {
namespace {

// A workspace whose scope checks wait for their gates, in order, and fail
// when asked.
struct WorkspaceScopeDouble {
    RentalCloseWorkspaceMarks marks{3, std::string("open-1"), "ready"};
    // The tests request refreshes with 5, "rental-1" and 2, which match these defaults. Changing a
    // default without the calls would make every refresh count as out of date.
    std::int64_t loginGeneration = 5;
    std::string rentalId = "rental-1";
    std::int64_t revision = 2;
    std::vector<std::string> log;
    // Each check takes one entry from the front, so a test must queue an entry for every check
    // that will start; front() on an empty deque is undefined.
    std::deque<std::pair<Completion<void>, bool>> checks;  // gate, fails
    int stateKeyRefreshes = 0;

    // The hooks hold this, so the double must outlive the chain and must not be moved. The tests
    // declare it before the chain, which destroys it after.
    RentalCloseWorkspaceScopeHooks hooks() {
        RentalCloseWorkspaceScopeHooks h;
        h.marks = [this] { return marks; };
        h.isRequestCurrent = [this](std::int64_t login, const std::string& rental, std::int64_t rev) {
            return login == loginGeneration && rental == rentalId && rev == revision;
        };
        h.checkScope = [this] { return workspaceScopeCheck(this); };
        h.refreshStateKey = [this] { ++stateKeyRefreshes; };
        return h;
    }

    // Static with self as a parameter, so the pointer lives in the coroutine frame and not in a
    // lambda that may be gone when the check resumes.
    static QCoro::Task<void> workspaceScopeCheck(WorkspaceScopeDouble* self) {
        // The number is the length of the log at the start and not a count of checks. The first
        // check writes entries 0 and 1, so the next one calls itself check 2.
        const std::size_t index = self->log.size();
        self->log.push_back("check " + std::to_string(index) + " starts");
        // The gate is copied out before pop_front destroys its entry, because it is still needed
        // across the await.
        auto [gate, fails] = self->checks.front();
        self->checks.pop_front();
        co_await gate;
        self->log.push_back("check " + std::to_string(index) + " ends");
        if (fails) throw NurvV3RentalWorkspaceException("authority_changed");
    }
};

// result() rethrows what the refresh threw. The task must be done before this is called, hence the
// spinUntil ahead of each use.
std::string workspaceRefreshOutcome(const testing::StartedTask<void>& task) {
    try {
        task.result();
    } catch (const NurvV3RentalWorkspaceException& error) {
        return error.code();
    }
    return "passed";
}

TEST(WorkspaceScopeRefreshTest, RefreshesRunOneAtATimeAndAFailureDoesNotHoldUpTheNext) {
    WorkspaceScopeDouble workspace;
    Completion<void> firstGate;
    Completion<void> secondGate;
    workspace.checks = {{firstGate, true}, {secondGate, false}};
    RentalCloseWorkspaceScopeChain chain(workspace.hooks());
    testing::StartedTask<void> first(chain.refreshRentalCloseWorkspaceScope(5, "rental-1", 2));
    testing::StartedTask<void> second(chain.refreshRentalCloseWorkspaceScope(5, "rental-1", 2));
    testing::spinPending();
    // Opening the second gate first shows that the second refresh has not begun: the log still
    // holds only the start of check 0. Once the first gate opens, the second check passes its open
    // gate at once.
    secondGate.setValue();
    testing::spinPending();
    EXPECT_EQ(workspace.log, (std::vector<std::string>{"check 0 starts"}));
    firstGate.setValue();
    ASSERT_TRUE(testing::spinUntil([&] { return first.done() && second.done(); }));
    EXPECT_EQ(workspace.log,
              (std::vector<std::string>{"check 0 starts", "check 0 ends", "check 2 starts", "check 2 ends"}));
    // The failure belongs to the first caller alone; the second gets its own outcome.
    EXPECT_EQ(workspaceRefreshOutcome(first), "authority_changed");
    EXPECT_EQ(workspaceRefreshOutcome(second), "passed");
    EXPECT_EQ(workspace.stateKeyRefreshes, 1);
}

// The first three rows change the answer of isRequestCurrent and the last three change the marks.
// The marks were valid when the second refresh was requested and move while it waits, so they must
// be compared with those taken at the request.
TEST(WorkspaceScopeRefreshTest, ARefreshWhoseRequestOrWorkspaceMovedIsInvalidatedWithoutACheck) {
    struct MoveCase {
        const char* what;
        std::function<void(WorkspaceScopeDouble&)> move;
    };
    const std::vector<MoveCase> cases = {
        {"login generation", [](WorkspaceScopeDouble& w) { w.loginGeneration += 1; }},
        {"rental", [](WorkspaceScopeDouble& w) { w.rentalId = "rental-2"; }},
        {"revision", [](WorkspaceScopeDouble& w) { w.revision += 1; }},
        {"workspace generation", [](WorkspaceScopeDouble& w) { w.marks.generation += 1; }},
        {"open operation", [](WorkspaceScopeDouble& w) { w.marks.openOperation.reset(); }},
        {"view state", [](WorkspaceScopeDouble& w) { w.marks.viewState = "closing"; }},
    };
    for (const MoveCase& row : cases) {
        WorkspaceScopeDouble workspace;
        Completion<void> blockerGate;
        // A single entry, because the second refresh must never start a check.
        workspace.checks = {{blockerGate, false}};
        RentalCloseWorkspaceScopeChain chain(workspace.hooks());
        testing::StartedTask<void> blocker(chain.refreshRentalCloseWorkspaceScope(5, "rental-1", 2));
        testing::StartedTask<void> waiting(chain.refreshRentalCloseWorkspaceScope(5, "rental-1", 2));
        testing::spinPending();
        row.move(workspace);  // while the second waits its turn
        blockerGate.setValue();
        ASSERT_TRUE(testing::spinUntil([&] { return blocker.done() && waiting.done(); })) << row.what;
        EXPECT_EQ(workspaceRefreshOutcome(waiting), "workspace_invalidated") << row.what;
        EXPECT_EQ(workspace.log.size(), 2u) << row.what;  // only the first check ran
        EXPECT_EQ(workspace.stateKeyRefreshes, 0) << row.what;
    }
}

TEST(WorkspaceScopeRefreshTest, AFailedCheckOfAMovedWorkspaceLeavesTheStateKey) {
    WorkspaceScopeDouble workspace;
    Completion<void> gate;
    workspace.checks = {{gate, true}};
    RentalCloseWorkspaceScopeChain chain(workspace.hooks());
    testing::StartedTask<void> refresh(chain.refreshRentalCloseWorkspaceScope(5, "rental-1", 2));
    testing::spinPending();
    // Moves the workspace while its check is suspended. The caller still gets the check's own
    // error and not workspace_invalidated.
    workspace.marks.viewState = "closed";
    gate.setValue();
    ASSERT_TRUE(testing::spinUntil([&] { return refresh.done(); }));
    EXPECT_EQ(workspaceRefreshOutcome(refresh), "authority_changed");
    EXPECT_EQ(workspace.stateKeyRefreshes, 0);
}

// An open in progress refuses a second open; once it ended the next open
// request goes through, unless the workspace stayed open.
TEST(WorkspaceScopeRefreshTest, AnEndedOpenLetsTheNextOpenRequestThrough) {
    SessionShellState shell;
    RentalCloseWorkspaceOpening workspace;
    // Builds the request at each call, so it reads the flags as they are then.
    const auto request = [&workspace] {
        RentalCloseOpenRequest open;
        open.workspaceOpeningOrOpen = workspace.openingOrOpen();
        open.hostContextPresent = true;
        open.snapshotSessionAttached = true;
        return open;
    };
    workspace.opening = true;
    EXPECT_FALSE(rentalCloseAccessUnconfirmedNotice(shell, request()));
    clearRentalCloseWorkspaceOpening(workspace);
    EXPECT_TRUE(rentalCloseAccessUnconfirmedNotice(shell, request()));
    // With both flags set, clearing drops opening and keeps open, so openingOrOpen stays true and
    // the request is still refused.
    workspace.opening = true;
    workspace.open = true;
    clearRentalCloseWorkspaceOpening(workspace);
    EXPECT_FALSE(workspace.opening);
    EXPECT_FALSE(rentalCloseAccessUnconfirmedNotice(shell, request()));
    // Neither the refusals nor the accepted request raised a status notice.
    EXPECT_EQ(shell.statusNoticeCounter, 0);
}

}  // namespace
}  // namespace nurv
