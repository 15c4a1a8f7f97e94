#include "sync/outbox/outbox_hold_rules.h"

#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "sync/outbox/outbox_ordering_keys.h"
#include "sync/outbox/outbox_status.h"

namespace nurv {

namespace {

bool namesPredecessor(const Json& payload, const std::string& eventId) {
    const std::string wanted = normalizedKey(eventId);
    if (wanted.empty()) return false;
    const Json* list = findMember(payload, "offline_predecessor_event_ids");
    if (list == nullptr || !list->is_array()) return false;
    for (const Json& element : *list) {
        if (element.is_null()) continue;
        if (normalizedKey(jsonTextForm(element)) == wanted) return true;
    }
    return false;
}

OutboxHoldingRow holdingRowOf(const OutboxEventRecord& event) {
    return {event.event_id,       event.entity_type,          event.entity_id,          event.status,
            event.local_sequence, event.recovery_cycle_count, outboxOrderingKeys(event)};
}

}  // namespace

bool isHoldingOutboxStatus(std::string_view status) {
    return status == outbox::kDeadLetter || status == outbox::kReceiptProbeInFlight ||
           status == outbox::kRejectedPendingReconcile || status == outbox::kReceiptVerifiedAbsent ||
           status == outbox::kReceiptIdentityMismatch;
}

bool isOutboxEventRelated(const OutboxEventRecord& event, const OutboxHoldingRow& other) {
    return isOutboxEventRelated(event, outboxOrderingKeys(event), other);
}

bool isOutboxEventRelated(const OutboxEventRecord& event, const std::vector<std::string>& eventKeys,
                          const OutboxHoldingRow& other) {
    if (other.entity_type == event.entity_type && other.entity_id == event.entity_id) return true;
    if (sharesOrderingKey(eventKeys, other.ordering_keys)) return true;
    return event.entity_type == outbox::kBusinessOperations && namesPredecessor(event.payload, other.event_id);
}

bool holdsLaterEvent(const OutboxHoldingRow& earlier, const OutboxEventRecord& later) {
    if (later.entity_type == outbox::kReadOrPull) return false;
    if (earlier.local_sequence >= later.local_sequence) return false;
    const bool holding = isHoldingOutboxStatus(earlier.status) ||
                         (earlier.status == outbox::kSending && earlier.recovery_cycle_count >= 1);
    return holding;
}

bool hasEarlierEventOfEntity(const std::vector<OutboxEventRecord>& events, const OutboxEventRecord& event) {
    for (const OutboxEventRecord& other : events) {
        if (other.local_sequence < event.local_sequence && other.entity_type == event.entity_type &&
            other.entity_id == event.entity_id) {
            return true;
        }
    }
    return false;
}

bool isHeldByEarlierCandidate(const std::vector<OutboxEventRecord>& waiting, const OutboxEventRecord& event) {
    const std::vector<std::string> keys = outboxOrderingKeys(event);
    for (const OutboxEventRecord& other : waiting) {
        if (other.local_sequence < event.local_sequence && isOutboxEventRelated(event, keys, holdingRowOf(other))) {
            return true;
        }
    }
    return false;
}

}  // namespace nurv
