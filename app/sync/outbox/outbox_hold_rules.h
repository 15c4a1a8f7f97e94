#pragma once
// Which earlier outbox events hold a later one back: the earlier events
// sharing a point of order with it (outbox_ordering_keys.h) in flight or in
// a holding status, and for a business operation the events it names as its
// offline predecessors.

#include "cache/store/outbox_event_record.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// The fields of an earlier row that the hold rules read.
struct OutboxHoldingRow {
    std::string event_id;
    std::string entity_type;
    std::string entity_id;
    std::string status;
    std::int64_t local_sequence = 0;
    std::int64_t recovery_cycle_count = 0;
    std::vector<std::string> ordering_keys;  // outboxOrderingKeys of the row
};

// DeadLetter, ReceiptProbeInFlight, RejectedPendingReconcile,
// ReceiptVerifiedAbsent, ReceiptIdentityMismatch.
bool isHoldingOutboxStatus(std::string_view status);

// The row shares a point of order with the event, or the event is a
// business operation listing it as an offline predecessor (ids compared
// trimmed and lower-cased).
bool isOutboxEventRelated(const OutboxEventRecord& event, const OutboxHoldingRow& other);
// The same with the event's points of order read once.
bool isOutboxEventRelated(const OutboxEventRecord& event, const std::vector<std::string>& eventKeys,
                          const OutboxHoldingRow& other);

// The earlier row is in a holding status or an exact retry in flight, and
// the later event reads no pull. Whether they are related is
// isOutboxEventRelated.
bool holdsLaterEvent(const OutboxHoldingRow& earlier, const OutboxEventRecord& later);

// An event of `events` earlier in the order of the same entity.
bool hasEarlierEventOfEntity(const std::vector<OutboxEventRecord>& events, const OutboxEventRecord& event);

// A waiting event earlier in the order that is related to the event.
bool isHeldByEarlierCandidate(const std::vector<OutboxEventRecord>& waiting, const OutboxEventRecord& event);

}  // namespace nurv
