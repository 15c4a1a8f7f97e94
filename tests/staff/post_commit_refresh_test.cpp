// The one refresh after a committed change that the repairs, rentals and
// staff saves share.

#include "core/async/post_commit_refresh.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include "support/async_test.h"

#include <coroutine>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace nurv {
namespace {

QCoro::Task<void> reloadFine() { co_return; }
QCoro::Task<void> reloadFailing() {
    throw StateError("База занята");
    co_return;
}

TEST(PostCommitRefreshTest, ANoticeAfterTheReloadOrTheSavedNoteAfterItsFailure) {
    for (const bool fails : {false, true}) {
        std::vector<std::string> notices;
        std::vector<std::string> logs;
        PostCommitRefreshSteps steps;
        steps.reload = fails ? reloadFailing : reloadFine;
        steps.notice = [&](const std::string& text) { notices.push_back(text); };
        steps.log = [&](const std::string& line) { logs.push_back(line); };
        testing::runTask(refreshAfterCommit(std::move(steps), "user:save", "Пользователь создан в новом API"));
        if (!fails) {
            EXPECT_EQ(notices, std::vector<std::string>{"Пользователь создан в новом API"});
            EXPECT_TRUE(logs.empty());
        } else {
            EXPECT_EQ(notices, std::vector<std::string>{"Пользователь создан в новом API. Операция уже сохранена; "
                                                        "данные экрана обновятся после синхронизации."});
            EXPECT_EQ(logs, std::vector<std::string>{"user:save:post_commit_refresh error=База занята"});
        }
    }
}

// A reload that ends when the case opens it.
struct ReloadGate {
    std::coroutine_handle<> waiting;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { waiting = handle; }
    void await_resume() const noexcept {}
    void open() { std::exchange(waiting, nullptr).resume(); }
};

// Two changes committed one after the other whose reloads end in the other
// order: the later change's notice stays, the earlier one's is only logged.
TEST(PostCommitRefreshTest, AnEarlierChangesNoticeNeverCoversALaterOnes) {
    std::vector<std::string> notices;
    std::vector<std::string> logs;
    ReloadGate first;
    ReloadGate second;
    const auto stepsAwaiting = [&](ReloadGate* gate) {
        PostCommitRefreshSteps steps;
        steps.reload = [gate]() -> QCoro::Task<void> { co_await *gate; };
        steps.notice = [&](const std::string& text) { notices.push_back(text); };
        steps.log = [&](const std::string& line) { logs.push_back(line); };
        return steps;
    };
    startRefreshAfterCommit(stepsAwaiting(&first), "booking", "Бронь создана в очереди нового API");
    startRefreshAfterCommit(stepsAwaiting(&second), "booking", "Бронь выдана в прокат и поставлена в очередь");
    second.open();
    testing::spinPending();
    first.open();
    testing::spinPending();
    EXPECT_EQ(notices, std::vector<std::string>{"Бронь выдана в прокат и поставлена в очередь"});
    EXPECT_EQ(logs, std::vector<std::string>{"booking:post_commit_refresh notice_superseded"});

    // A change committed after both shows its notice again.
    PostCommitRefreshSteps later;
    later.reload = reloadFine;
    later.notice = [&](const std::string& text) { notices.push_back(text); };
    later.log = [&](const std::string& line) { logs.push_back(line); };
    testing::runTask(refreshAfterCommit(std::move(later), "booking", "Бронь отменена"));
    EXPECT_EQ(notices.back(), "Бронь отменена");
}

}  // namespace
}  // namespace nurv
