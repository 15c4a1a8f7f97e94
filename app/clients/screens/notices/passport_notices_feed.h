#pragma once
// The shell's unread passport change notices: fetched in the background for
// a super-administrator of the next backend (at most once per 120 s unless
// forced, one fetch at a time), announced in the status line when a new
// one arrives, and shortened as notices are marked read. A list fetched
// under an earlier login is never shown.

#include "core/base/clock.h"
#include "core/base/json.h"

#include <QCoroTask>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class AppShellRuntime;

inline constexpr Duration kPassportNoticesSpacing = std::chrono::seconds(120);

class PassportNoticesFeed {
public:
    explicit PassportNoticesFeed(AppShellRuntime& runtime) : runtime_(runtime) {}

    // Never fails: a failure goes to the debug log only.
    QCoro::Task<void> refreshPassportChangeNotices(bool force = false);
    // Registers the device when needed and marks the notice read on the
    // server; a failure throws.
    QCoro::Task<void> markRead(std::string noticeId);

    // The notices of the current login (empty after a sign-out).
    std::vector<Json> notices() const;
    void removeNotice(const std::string& noticeId);
    bool fetchInFlight() const { return inFlight_; }

private:
    bool mayFetch() const;
    void appendDebugLog(const std::string& line);

    AppShellRuntime& runtime_;
    std::vector<Json> notices_;
    std::int64_t noticesLogin_ = -1;
    bool inFlight_ = false;
    std::optional<Duration> lastFetchStart_;  // monotonic
    std::int64_t lastFetchLogin_ = -1;
};

}  // namespace nurv
