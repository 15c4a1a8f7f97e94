/*
 * Turns the outbox rows into the figures of SendQueueState. One table assigns statuses to buckets,
 * and both the lookup and the status list read it, so the two cannot drift apart.
 * readSendQueueState collects the counts from the database, passes them to sendQueueStateFrom,
 * which does the adding without touching the database, and sets the unseen refusals last.
 */
#include "sync/status/send_queue_state.h"

#include "cache/store/refusal_notices.h"
#include "core/json/value_coercion.h"
#include "core/sqlite/sqlite_database.h"
#include "sync/outbox/outbox_status.h"

#include <array>
#include <utility>

namespace nurv {

namespace {

using Bucketed = std::pair<std::string_view, SendQueueBucket>;

// A new outbox status needs a row here: without one sendQueueBucketOf treats it as waiting, so
// even a settled status would inflate the waiting figure.
constexpr std::array<Bucketed, 11> kBuckets = {{
    {outbox::kPending, SendQueueBucket::waiting},
    {"Failed", SendQueueBucket::waiting},
    {outbox::kReceiptVerifiedAbsent, SendQueueBucket::waiting},
    {outbox::kSending, SendQueueBucket::inFlight},
    {outbox::kReceiptProbeInFlight, SendQueueBucket::inFlight},
    {outbox::kRejectedPendingReconcile, SendQueueBucket::inFlight},
    {outbox::kDeadLetter, SendQueueBucket::refused},
    {outbox::kReceiptIdentityMismatch, SendQueueBucket::refused},
    {outbox::kApplied, SendQueueBucket::settled},
    {outbox::kRejected, SendQueueBucket::settled},
    {outbox::kSuperseded, SendQueueBucket::settled},
}};

bool tableExists(SqliteDatabase& db, const char* name) {
    return !db.queryValue("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? LIMIT 1", {name}).is_null();
}

}  // namespace

SendQueueBucket sendQueueBucketOf(std::string_view status) {
    for (const auto& [name, bucket] : kBuckets)
        if (name == status) return bucket;
    return SendQueueBucket::waiting;
}

std::vector<std::string_view> sendQueueStatuses() {
    std::vector<std::string_view> statuses;
    for (const auto& [name, bucket] : kBuckets) statuses.push_back(name);
    return statuses;
}

// Photos start the waiting figure and settled events add nothing. With Pending 3, Sending 1,
// Applied 40 and two photos the result is waiting 5, inFlight 1, refused 0; unseenRefusals stays 0
// for the caller to fill.
SendQueueState sendQueueStateFrom(const SyncStatusCounts& counts, std::int64_t pendingPhotos) {
    SendQueueState state;
    state.waiting = pendingPhotos;
    for (const auto& [status, count] : counts.byStatus) {
        switch (sendQueueBucketOf(status)) {
            case SendQueueBucket::waiting:
                state.waiting += count;
                break;
            case SendQueueBucket::inFlight:
                state.inFlight += count;
                break;
            case SendQueueBucket::refused:
                state.refused += count;
                break;
            case SendQueueBucket::settled:
                break;
        }
    }
    return state;
}

SendQueueState readSendQueueState(SqliteDatabase& db) {
    SyncStatusCounts counts;
    // SQLite fails a query on a table that does not exist, so both counts are guarded and stay
    // empty or zero instead.
    if (tableExists(db, "next_outbox_events")) counts = countOutboxEventsByStatus(db);
    std::int64_t photos = 0;
    if (tableExists(db, "client_photo_outbox")) {
        photos =
            coerceToIntegerOrZero(db.queryValue("SELECT COUNT(*) FROM client_photo_outbox WHERE status = 'Pending'"));
    }
    SendQueueState state = sendQueueStateFrom(counts, photos);
    state.unseenRefusals = countUnseenRefusals(db);
    return state;
}

}  // namespace nurv
