#pragma once
// What the send queue holds as the top bar tells it: the actions waiting to
// be sent, the ones out to the server now and the ones whose delivery
// stopped until someone looks at them, read from the outbox itself (never
// from a count kept beside it).

#include "sync/status/sync_status_counts.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace nurv {

enum class SendQueueBucket { waiting, inFlight, refused, settled };

struct SendQueueState {
    std::int64_t waiting = 0;         // stored, not yet sent (or to be sent again)
    std::int64_t inFlight = 0;        // out to the server, its answer not yet read
    std::int64_t refused = 0;         // delivery stopped: needs an administrator
    std::int64_t unseenRefusals = 0;  // refused by the server, nobody has seen it yet

    bool operator==(const SendQueueState&) const = default;
};

// The bucket of an outbox status; an unknown status waits (it is not yet
// known delivered).
SendQueueBucket sendQueueBucketOf(std::string_view status);
// Every status the queue buckets, in the bucket table's order.
std::vector<std::string_view> sendQueueStatuses();
// The outbox's counts by status, and the client photos waiting.
SendQueueState sendQueueStateFrom(const SyncStatusCounts& counts, std::int64_t pendingPhotos);
// One read of next_outbox_events, next_refusal_notices and
// client_photo_outbox; a missing table counts nothing.
SendQueueState readSendQueueState(SqliteDatabase& db);

}  // namespace nurv
