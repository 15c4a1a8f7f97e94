/*
 * Runs actions through the shell's busy guard and error reports through its dialog queue, with
 * both the view and the dialogs replaced by recorders. An action raises the busy flag, runs, and
 * on failure sets the status line and the log; with a title it also opens a dialog and waits until
 * that is closed. A test ends a dialog by completing its `closed`, so it can look at the shell
 * while the guard is still waiting. Only after that is the flag lowered and the time of the end
 * noted.
 */
#include "shell/state/app_shell_state.h"

#include "core/async/async_completion.h"
#include "core/base/errors.h"

#include <gtest/gtest.h>

#include "support/async_test.h"
#include "support/fake_clock.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::StartedTask;

struct ShownDialog {
    std::string message;
    std::string title;
    // Stays open until the test completes it, which stands for the user closing the dialog.
    Completion<void> closed;
};

class BusyGuardTest : public ::testing::Test {
protected:
    BusyGuardTest() : shell(clock) {
        shell.session.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
        // Runs the change at once and counts it, so a test can tell how often the view would have
        // been redrawn.
        shell.requestRebuild = [this](const std::function<void()>& change) {
            change();
            ++rebuilds;
        };
        shell.showErrorDialog = [this](std::string message, std::string title) -> QCoro::Task<void> {
            // Shared, so the entry stays at its address when `dialogs` grows while a report is
            // still waiting on an earlier one.
            auto dialog = std::make_shared<ShownDialog>(ShownDialog{std::move(message), std::move(title), {}});
            dialogs.push_back(dialog);
            return dialog->closed.wait();
        };
    }

    static std::function<QCoro::Task<void>()> failing(const std::string& text) {
        // The lambda is not a coroutine itself; it passes its text on to one. A coroutine lambda
        // would read the capture from the lambda object, which may be gone when it resumes, while
        // a parameter taken by value lives in the coroutine's own frame.
        return [text]() -> QCoro::Task<void> { return failWith(text); };
    }
    static QCoro::Task<void> refuse(std::string answer) {
        throw ApiHttpError(404, answer);
        // Never reached, but it makes this a coroutine, so the error is stored in the task instead
        // of leaving the call.
        co_return;
    }
    static QCoro::Task<void> failWith(std::string text) {
        // An empty text means success: nothing is thrown.
        if (!text.empty()) throw StateError(text);
        co_return;
    }
    std::vector<std::string> linesStartingWith(const std::string& prefix) const {
        std::vector<std::string> lines;
        for (const auto& line : log) {
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        }
        return lines;
    }

    // Declared before the shell, which is built on it and must be destroyed first.
    testing::FakeClock clock;
    AppShellState shell;
    std::vector<std::string> log;
    std::vector<std::shared_ptr<ShownDialog>> dialogs;
    int rebuilds = 0;
};

TEST_F(BusyGuardTest, SecondActionWhileOneRunsIsDropped) {
    EXPECT_EQ(shell.statusMessage(), "Запуск");
    Completion<void> release;
    int secondRuns = 0;
    // The action runs up to its wait straight away, so the flag is already up on the next line.
    // The captured copy of `release` shares its state with the local one, which is how setValue()
    // below reaches it.
    StartedTask<void> first(shell.runExclusiveBusyAction([release]() -> QCoro::Task<void> { return release.wait(); }));
    EXPECT_TRUE(shell.busy);
    const auto countBefore = shell.statusChangeCount();
    StartedTask<void> second(shell.runExclusiveBusyAction([&secondRuns]() -> QCoro::Task<void> {
        ++secondRuns;
        co_return;
    }));
    // Finished without any waiting: the second action is neither queued nor reported.
    EXPECT_TRUE(second.done());
    EXPECT_EQ(secondRuns, 0);
    EXPECT_EQ(shell.statusChangeCount(), countBefore);
    EXPECT_TRUE(log.empty());

    clock.advance(std::chrono::seconds(3));
    release.setValue();
    ASSERT_TRUE(testing::spinUntil([&] { return first.done(); }));
    first.result();
    EXPECT_FALSE(shell.busy);
    ASSERT_TRUE(shell.lastGuardedActionEndedAt.has_value());
    EXPECT_EQ(*shell.lastGuardedActionEndedAt, clock.now());
    EXPECT_FALSE(shell.lastGuardedActionEndedAt->isUtc());
    // One rebuild when the flag goes up and one when it comes down; the dropped action adds none.
    EXPECT_EQ(rebuilds, 2);
}

TEST_F(BusyGuardTest, FailureWithoutTitleLogsBusyErrorAndOpensNoDialog) {
    testing::runTask(shell.runExclusiveBusyAction(failing("Смена уже закрыта.")));
    EXPECT_EQ(shell.statusMessage(), "Смена уже закрыта.");
    // One failure changes the status once, so guard and report do not both write it.
    EXPECT_EQ(shell.statusChangeCount(), 1);
    EXPECT_EQ(linesStartingWith("busy:error "), (std::vector<std::string>{"busy:error Смена уже закрыта."}));
    EXPECT_TRUE(linesStartingWith("operation:error").empty());
    EXPECT_TRUE(dialogs.empty());
    EXPECT_FALSE(shell.busy);
    EXPECT_TRUE(shell.lastGuardedActionEndedAt.has_value());
}

TEST_F(BusyGuardTest, FailureWithTitleLogsOnceAndOpensOneDialog) {
    StartedTask<void> action(shell.runExclusiveBusyAction(failing("Нет связи"), std::string("Смена не изменена")));
    ASSERT_TRUE(testing::spinUntil([&] { return dialogs.size() == 1; }));
    EXPECT_TRUE(shell.busy);  // the guard waits for the dialog
    EXPECT_EQ(dialogs[0]->title, "Смена не изменена");
    EXPECT_EQ(dialogs[0]->message, "Нет связи");
    dialogs[0]->closed.setValue();
    ASSERT_TRUE(testing::spinUntil([&] { return action.done(); }));
    action.result();
    // With a title the failure is logged by the report alone. A "busy:error" line beside it would
    // name the same failure twice.
    EXPECT_EQ(linesStartingWith("operation:error title="),
              (std::vector<std::string>{"operation:error title=Смена не изменена error=Нет связи"}));
    EXPECT_TRUE(linesStartingWith("busy:error").empty());
    EXPECT_FALSE(shell.busy);
    EXPECT_FALSE(shell.errorDialogShowing);
}

// A server refusal (here the deletion's 404 with the server's raw answer)
// reads as a Russian sentence in the dialog and on the status line; the
// answer goes to the log only.
TEST_F(BusyGuardTest, ARefusalOfTheServerShowsNoRawAnswer) {
    const std::string answer = R"({"detail":"Not Found","trace":"rental 17"})";
    std::function<QCoro::Task<void>()> action = [answer]() -> QCoro::Task<void> { return refuse(answer); };
    StartedTask<void> run(shell.runExclusiveBusyAction(std::move(action), std::string("Прокат не удалён")));
    ASSERT_TRUE(testing::spinUntil([&] { return dialogs.size() == 1; }));
    EXPECT_EQ(dialogs[0]->title, "Прокат не удалён");
    EXPECT_EQ(dialogs[0]->message, "Запись не найдена на сервере: возможно, её уже удалили.");
    EXPECT_EQ(shell.statusMessage(), dialogs[0]->message);
    // The log keeps the code and the server's unchanged answer, so the cause can still be found
    // although the user sees only the sentence.
    EXPECT_EQ(linesStartingWith("operation:error"),
              std::vector<std::string>{"operation:error title=Прокат не удалён error=API 404: " + answer});
    dialogs[0]->closed.setValue();
    EXPECT_TRUE(testing::spinUntil([&] { return run.done(); }));
}

TEST_F(BusyGuardTest, ThreeReportsShowThreeDialogsInOrder) {
    std::vector<std::unique_ptr<StartedTask<void>>> reports;
    for (const std::string text : {"первая", "вторая", "третья"}) {
        reports.push_back(std::make_unique<StartedTask<void>>(
            shell.showOperationError("Ошибка " + text, std::make_exception_ptr(StateError(text)))));
    }
    EXPECT_EQ(shell.statusMessage(), "третья");
    EXPECT_EQ(shell.statusChangeCount(), 3);
    // Status and counter have already moved three times, but only the first report has opened a
    // dialog. The other two put theirs in the queue and end at once; the first one's task shows
    // them all, one after another.
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(reports[1]->done());
    EXPECT_TRUE(reports[2]->done());
    for (const std::string expected : {"первая", "вторая", "третья"}) {
        ASSERT_FALSE(dialogs.empty());
        EXPECT_EQ(dialogs.back()->title, "Ошибка " + expected);
        EXPECT_EQ(dialogs.back()->message, expected);
        const std::size_t shown = dialogs.size();
        dialogs.back()->closed.setValue();
        // Waits for the next dialog or, after the third, for the end of the first report. Without
        // the second condition the last round would have nothing to wait for.
        testing::spinUntil([&] { return dialogs.size() > shown || reports[0]->done(); });
    }
    EXPECT_EQ(dialogs.size(), 3u);
    EXPECT_TRUE(reports[0]->done());
    EXPECT_FALSE(shell.errorDialogShowing);
    EXPECT_TRUE(shell.errorDialogQueue.empty());
}

TEST_F(BusyGuardTest, UnmountedViewGetsStatusAndLogButNoDialog) {
    // Only the dialog and the rebuild need a view; the status and the log are still written.
    shell.session.mounted = false;
    testing::runTask(shell.showOperationError("Продажа не выполнена", std::make_exception_ptr(StateError("Нет"))));
    EXPECT_EQ(shell.statusMessage(), "Нет");
    EXPECT_EQ(shell.statusChangeCount(), 1);
    EXPECT_EQ(rebuilds, 0);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_TRUE(dialogs.empty());
    EXPECT_TRUE(shell.errorDialogQueue.empty());
}

TEST_F(BusyGuardTest, FailedReportEscapesAfterTheBusyFlagIsCleared) {
    // Here the report itself fails, so its error replaces that of the action and reaches the
    // caller. Both flags must still come down, or the shell would refuse every later action and
    // dialog.
    shell.showErrorDialog = [](std::string, std::string) -> QCoro::Task<void> {
        return failWith("dialog cannot be shown");
    };
    EXPECT_THROW(testing::runTask(shell.runExclusiveBusyAction(failing("Нет"), std::string("Ремонт не отменён"))),
                 StateError);
    EXPECT_FALSE(shell.busy);
    EXPECT_FALSE(shell.errorDialogShowing);
    EXPECT_TRUE(shell.lastGuardedActionEndedAt.has_value());
}

}  // namespace
}  // namespace nurv
