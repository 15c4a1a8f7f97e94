// The one refresh after a committed change that the repairs, rentals and
// staff saves share.

#include "core/async/post_commit_refresh.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include "support/async_test.h"

#include <functional>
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

// Two changes committed one after the other whose reloads end in the other
// order (the later change is committed and reloaded while the earlier one's
// reload still runs): the later notice stays, the earlier one is only logged.
TEST(PostCommitRefreshTest, AnEarlierChangesNoticeNeverCoversALaterOnes) {
    std::vector<std::string> notices;
    std::vector<std::string> logs;
    const auto stepsReloading = [&](std::function<QCoro::Task<void>()> reload) {
        PostCommitRefreshSteps steps;
        steps.reload = std::move(reload);
        steps.notice = [&](const std::string& text) { notices.push_back(text); };
        steps.log = [&](const std::string& line) { logs.push_back(line); };
        return steps;
    };
    const auto issueWhileTheCreateReloads = [&]() -> QCoro::Task<void> {
        co_await refreshAfterCommit(stepsReloading(reloadFine), "booking",
                                    "Бронь выдана в прокат и поставлена в очередь");
    };
    testing::runTask(refreshAfterCommit(stepsReloading(issueWhileTheCreateReloads), "booking",
                                        "Бронь создана в очереди нового API"));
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
