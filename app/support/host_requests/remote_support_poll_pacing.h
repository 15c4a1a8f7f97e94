#pragma once
// Pacing of the remote support request poll: a poll that found activity is
// followed 3 s later; idle polls are spaced 10 s, then the spacing doubles up
// to 30 s. The periodic timer keeps ticking; ticks before the next allowed
// time do nothing.

#include "core/base/instant.h"

#include <chrono>
#include <optional>

namespace nurv {

inline constexpr std::chrono::milliseconds kRemoteSupportActiveDelay{3000};
inline constexpr std::chrono::milliseconds kRemoteSupportFirstIdleDelay{10000};
inline constexpr std::chrono::milliseconds kRemoteSupportMaxIdleDelay{30000};

struct RemoteSupportPollPacing {
    std::chrono::milliseconds delay = kRemoteSupportActiveDelay;
    std::optional<Instant> nextAllowedAt;  // UTC; none before the first answered poll
};

// After every poll whose answer arrived: the new delay from the activity
// flag, and the next allowed poll at `nowUtc` plus that delay.
void adjustRemotePollInterval(RemoteSupportPollPacing& pacing, bool activity, Instant nowUtc);

// False while `nowUtc` lies before the next allowed poll time.
bool remoteSupportPollAllowed(const RemoteSupportPollPacing& pacing, Instant nowUtc);

// Starting the poll again: back to 3 s and no waiting.
void resetRemoteSupportPollPacing(RemoteSupportPollPacing& pacing);

}  // namespace nurv
