#pragma once
// Which earlier outbox events hold a later one back: events of the same
// entity in flight or in a holding status, and for a business operation
// every earlier holding event and the events it names as its offline
// predecessors.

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
};

// DeadLetter, ReceiptProbeInFlight, RejectedPendingReconcile,
// ReceiptVerifiedAbsent, ReceiptIdentityMismatch.
bool isHoldingOutboxStatus(std::string_view status);

// Any row for an event that is no business operation; for a business
// operation the same entity or a listed offline predecessor (ids compared
// trimmed and lower-cased).
bool isOutboxEventRelated(const OutboxEventRecord& event, const OutboxHoldingRow& other);

bool holdsLaterEvent(const OutboxHoldingRow& earlier, const OutboxEventRecord& later);

// An event of `events` earlier in the order of the same entity.
bool hasEarlierEventOfEntity(const std::vector<OutboxEventRecord>& events, const OutboxEventRecord& event);

// A waiting event earlier in the order of the same entity, or related to a
// business operation.
bool isHeldByEarlierCandidate(const std::vector<OutboxEventRecord>& waiting, const OutboxEventRecord& event);

}  // namespace nurv
