#include "support/host_requests/remote_support_poll_pacing.h"

#include <algorithm>

namespace nurv {

void adjustRemotePollInterval(RemoteSupportPollPacing& pacing, bool activity, Instant nowUtc) {
    if (activity) {
        pacing.delay = kRemoteSupportActiveDelay;
    } else if (pacing.delay <= kRemoteSupportActiveDelay) {
        pacing.delay = kRemoteSupportFirstIdleDelay;
    } else {
        pacing.delay = std::min(pacing.delay * 2, kRemoteSupportMaxIdleDelay);
    }
    pacing.nextAllowedAt = nowUtc + std::chrono::duration_cast<Duration>(pacing.delay);
}

bool remoteSupportPollAllowed(const RemoteSupportPollPacing& pacing, Instant nowUtc) {
    return !pacing.nextAllowedAt || !(nowUtc < *pacing.nextAllowedAt);
}

void resetRemoteSupportPollPacing(RemoteSupportPollPacing& pacing) {
    pacing.delay = kRemoteSupportActiveDelay;
    pacing.nextAllowedAt.reset();
}

}  // namespace nurv
