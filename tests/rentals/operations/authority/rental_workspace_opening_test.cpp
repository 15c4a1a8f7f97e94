/*
 * Exercises how a pending workspace opening is dismissed, and which status notice follows when the
 * workspace was closed. An opening holds a shared cancellation token and an optional
 * waiting-dialog route, and the tests keep their own copy of the token because the dismissal drops
 * the opening's one. A small coroutine waits on a completion and then reads the token, which ties
 * the cancel to its effect. The notice test runs closure flags against a new shell state for each
 * row.
 */
#include "rentals/operations/authority/rental_workspace_opening.h"
#include "core/async/async_completion.h"
#include "session/scope/session_shell_state.h"
#include "support/async_test.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nurv {
namespace {

// A navigator holding one waiting dialog route.
struct WaitingNavigator {
    bool active = true;
    int removals = 0;

    // Both lambdas capture this, so the navigator must stay in place and outlive the route made
    // from it.
    WorkspaceWaitingDialogRoute route() {
        return {[this] { return active; },
                [this] {
                    ++removals;
                    active = false;
                }};
    }
};

// A pending opening as the shell runs it: it applies the opened workspace
// only while its token is not cancelled.
QCoro::Task<void> runPendingOpening(std::shared_ptr<OperationCancellationToken> token, Completion<void> opened,
                                    bool* applied) {
    // The token is read after the await, so a cancel made while the coroutine is suspended still
    // counts. The shared pointer parameter keeps the token alive until then.
    co_await opened;
    if (!token->cancelled) *applied = true;
}

TEST(RentalWorkspaceOpeningTest, DismissingCancelsThePendingOpeningAndRemovesItsDialogOnce) {
    WaitingNavigator navigator;
    RentalWorkspaceOpening opening;
    opening.token = std::make_shared<OperationCancellationToken>();
    opening.waitingDialog = navigator.route();
    const std::shared_ptr<OperationCancellationToken> held = opening.token;
    Completion<void> opened;
    bool applied = false;
    testing::StartedTask<void> pending(runPendingOpening(held, opened, &applied));

    dismissWorkspaceOpening(opening);
    // The second call finds neither a token nor a dialog and must do nothing, so the count stays
    // at 1.
    dismissWorkspaceOpening(opening);
    EXPECT_TRUE(held->cancelled);
    EXPECT_EQ(navigator.removals, 1);
    EXPECT_EQ(opening.token, nullptr);
    EXPECT_FALSE(opening.waitingDialog.has_value());
    // The opening finishes after the dismissal and applies nothing.
    opened.setValue();
    // Without this wait, applied could be false merely because the coroutine had not resumed yet.
    ASSERT_TRUE(testing::spinUntil([&] { return pending.done(); }));
    EXPECT_FALSE(applied);
}

TEST(RentalWorkspaceOpeningTest, AnOpeningNotDismissedAppliesItsResult) {
    const auto token = std::make_shared<OperationCancellationToken>();
    Completion<void> opened;
    bool applied = false;
    testing::StartedTask<void> pending(runPendingOpening(token, opened, &applied));
    opened.setValue();
    ASSERT_TRUE(testing::spinUntil([&] { return pending.done(); }));
    EXPECT_TRUE(applied);
    // Finishing does not use up the token: a first cancel afterwards still returns true and sets
    // the flag.
    EXPECT_TRUE(cancelOperationToken(*token));
    EXPECT_TRUE(token->cancelled);
}

TEST(RentalWorkspaceOpeningTest, ADialogAlreadyClosedIsOnlyForgotten) {
    WaitingNavigator navigator;
    navigator.active = false;
    RentalWorkspaceOpening opening;
    opening.token = std::make_shared<OperationCancellationToken>();
    opening.waitingDialog = navigator.route();
    const std::shared_ptr<OperationCancellationToken> held = opening.token;
    dismissWorkspaceOpening(opening);
    EXPECT_TRUE(held->cancelled);
    EXPECT_EQ(navigator.removals, 0);
    EXPECT_FALSE(opening.waitingDialog.has_value());

    // A reopening whose token was already used: only its dialog goes.
    WaitingNavigator reopened;
    RentalWorkspaceOpening dialogOnly;
    // The token stays null here, so the dismissal must accept an opening that has a dialog alone.
    dialogOnly.waitingDialog = reopened.route();
    dismissWorkspaceOpening(dialogOnly);
    EXPECT_EQ(reopened.removals, 1);
}

TEST(RentalWorkspaceClosedNoticeTest, AnOpenWorkspaceClosedByTheRebuildTellsTheStatusLine) {
    const std::string closed = "Оформление проката закрыто: данные, точка или права требуют повторной проверки.";
    const std::string deposit =
        "Возврат залога прерван: после входа проверь незавершённые возвраты. Повторно деньги не выдавай.";
    struct Case {
        const char* name;
        // In the order of the rows: the workspace was open, a notice is wanted, a deposit return
        // was in progress.
        RentalWorkspaceClosure closure;
        bool mounted;
        std::string notice;  // empty: the status line is left as it was
    };
    const std::vector<Case> cases = {
        {"open workspace", {true, true, false}, true, closed},
        {"a deposit return in progress", {true, true, true}, true, deposit},
        {"the workspace was not open", {false, true, true}, true, ""},
        {"no notice asked for", {true, false, true}, true, ""},
        {"the view is not mounted", {true, true, true}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionShellState shell;
        shell.mounted = c.mounted;
        shell.showStatusNotice("Синхронизация завершена");
        EXPECT_EQ(rentalWorkspaceClosedNotice(shell, c.closure), !c.notice.empty());
        EXPECT_EQ(shell.statusNotice, c.notice.empty() ? "Синхронизация завершена" : c.notice);
        // The setup notice brings the counter to 1 and a closing notice to 2, so a needless
        // rewrite would show.
        EXPECT_EQ(shell.statusNoticeCounter, c.notice.empty() ? 1 : 2);
    }
}

}  // namespace
}  // namespace nurv
