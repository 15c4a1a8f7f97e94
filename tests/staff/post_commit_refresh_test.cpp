// The one refresh after a committed change that the repairs, rentals and
// staff saves share.

#include "core/async/post_commit_refresh.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include "support/async_test.h"

#include <stdexcept>
#include <string>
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

}  // namespace
}  // namespace nurv
