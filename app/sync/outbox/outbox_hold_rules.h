#pragma once
// What holds an outbox event back: the local order, whole. Every kind the
// desk queues (entity events, business operations, cash rows, shifts) is one
// queue, so no event is sent while an earlier one of any kind waits for its
// retry, is in flight, or holds (a dead letter, a receipt probe, a refusal
// under reconciliation, an exact retry): an encashment never reaches the
// server before the sale that filled the drawer. The claims read the
// waiting and holding rows from the database (claimOutboxBatch); these are
// the rules over the events of one claim.

#include "cache/store/outbox_event_record.h"

#include <vector>

namespace nurv {

// An event of `events` earlier in the order of the same entity.
bool hasEarlierEventOfEntity(const std::vector<OutboxEventRecord>& events, const OutboxEventRecord& event);

// A held event of `held` is earlier in the order than the event.
bool isHeldByEarlierCandidate(const std::vector<OutboxEventRecord>& held, const OutboxEventRecord& event);

}  // namespace nurv
