/*
 * Looks through the events of a claim for one with a smaller local_sequence, either of the same
 * entity or of whatever entity.
 */
#include "sync/outbox/outbox_hold_rules.h"

#include <algorithm>

namespace nurv {

bool hasEarlierEventOfEntity(const std::vector<OutboxEventRecord>& events, const OutboxEventRecord& event) {
    return std::any_of(events.begin(), events.end(), [&](const OutboxEventRecord& other) {
        return other.local_sequence < event.local_sequence && other.entity_type == event.entity_type &&
               other.entity_id == event.entity_id;
    });
}

bool isHeldByEarlierCandidate(const std::vector<OutboxEventRecord>& held, const OutboxEventRecord& event) {
    // The entity plays no part: a held event 5 stops event 6 but not event 4.
    return std::any_of(held.begin(), held.end(),
                       [&](const OutboxEventRecord& other) { return other.local_sequence < event.local_sequence; });
}

}  // namespace nurv
