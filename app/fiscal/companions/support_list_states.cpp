/*
 * Sorts remote sessions and their events for display through one shared time comparison that puts
 * entries without a time last.
 */
#include "fiscal/companions/support_list_states.h"

#include <algorithm>

namespace nurv {

int compareNullableTimesNewestFirst(const std::optional<Instant>& a, const std::optional<Instant>& b) {
    if (!a && !b) return 0;
    if (!a) return 1;
    if (!b) return -1;
    if (*a == *b) return 0;
    return *a > *b ? -1 : 1;
}

void orderRemoteSessions(std::vector<RemoteSessionSummary>& sessions) {
    // The stable sort keeps the loader's order among sessions with equal times or none.
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const RemoteSessionSummary& a, const RemoteSessionSummary& b) {
                         return compareNullableTimesNewestFirst(a.time, b.time) < 0;
                     });
}

void orderRemoteSessionEvents(std::vector<RemoteSessionEvent>& events) {
    std::stable_sort(events.begin(), events.end(), [](const RemoteSessionEvent& a, const RemoteSessionEvent& b) {
        const int byTime = compareNullableTimesNewestFirst(a.time, b.time);
        if (byTime != 0) return byTime < 0;
        // Reached for equal times and for two missing ones: sequence 7 comes before 4.
        return a.sequence > b.sequence;
    });
}

}  // namespace nurv
