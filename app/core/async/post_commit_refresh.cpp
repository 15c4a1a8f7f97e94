#include "core/async/post_commit_refresh.h"
#include "core/errors/person_error_text.h"

#include <cstdint>
#include <exception>
#include <utility>

namespace nurv {
namespace {

// The order of the commits whose reloads were started, and the latest one
// whose notice was shown (the program's one loop reads and writes them).
std::uint64_t startedRefreshes = 0;
std::uint64_t latestShownRefresh = 0;

}  // namespace

QCoro::Task<void> refreshAfterCommit(PostCommitRefreshSteps steps, std::string tag, std::string message) {
    const std::uint64_t order = ++startedRefreshes;
    std::string failure;
    bool failed = false;
    try {
        co_await steps.reload();
    } catch (const std::exception& error) {
        failed = true;
        failure = personErrorText(error);
    } catch (...) {
        failed = true;
        failure = "неизвестная ошибка";
    }
    if (failed) steps.log(tag + ":post_commit_refresh error=" + failure);
    if (order < latestShownRefresh) {
        steps.log(tag + ":post_commit_refresh notice_superseded");
        co_return;
    }
    latestShownRefresh = order;
    steps.notice(failed ? message + kPostCommitSavedSuffix : message);
}

void startRefreshAfterCommit(PostCommitRefreshSteps steps, std::string tag, std::string message) {
    static_cast<void>(refreshAfterCommit(std::move(steps), std::move(tag), std::move(message)));
}

}  // namespace nurv
