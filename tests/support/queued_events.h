#pragma once
// Whether events read from the outbox right after the program stored them
// are queued and not yet applied: the store sends what it stored on the
// loop's next turn, so an event may already be on its way ("Sending") to a
// server that has not answered.

#include <string>
#include <vector>

namespace nurv::testing {

inline bool isQueuedStatus(const std::string& status) { return status == "Pending" || status == "Sending"; }

// One status at least, each of them queued.
inline bool allQueued(const std::vector<std::string>& statuses) {
    if (statuses.empty()) return false;
    for (const std::string& status : statuses)
        if (!isQueuedStatus(status)) return false;
    return true;
}

}  // namespace nurv::testing
