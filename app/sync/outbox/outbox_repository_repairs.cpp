// Repairs at the start of a push cycle: work-schedule shifts and bookings
// that an older server rejected wrongly are copied once as new events.

#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/database/main_database.h"
#include "core/json/lenient_values.h"
#include "sync/outbox/outbox_repository.h"
#include "sync/outbox/outbox_status.h"
#include "sync/outbox/work_schedule_conflict.h"

#include <set>

namespace nurv {

namespace {

// All rows are collected before the function returns, so callers can insert into the same table
// while they walk the result.
std::vector<OutboxEventRecord> readEvents(SqliteDatabase& db, const std::string& sql, const SqlParams& params = {}) {
    std::vector<OutboxEventRecord> events;
    db.forEachRow(sql, params, [&](const Json& row) { events.push_back(outboxEventFromRow(row)); });
    return events;
}

// Only the presence of the key counts; its stored value is not looked at.
bool hasMetaKey(SqliteDatabase& db, const std::string& key) {
    return db.queryOne("SELECT 1 FROM next_outbox_schema_meta WHERE key = ? LIMIT 1", {key}).has_value();
}

// A missing member and a blank one both come back as an empty string, so callers need a single
// test.
std::string trimmedText(const Json& payload, std::string_view key) {
    return trimText(memberText(payload, key).value_or(""));
}

// last_error, a blank and the stored answer, lower-cased.
std::string errorTextOf(const OutboxEventRecord& event) {
    return toLowerText(event.last_error.value_or("") + " " + event.server_response.value_or(""));
}

// The payload must name the same booking as the event, and all five listed fields must hold more
// than blanks.
bool isCompleteBookingPayload(const OutboxEventRecord& event) {
    if (trimmedText(event.payload, "id") != event.entity_id) return false;
    for (const char* key : {"point_id", "client_id", "status", "start_time", "end_time"}) {
        if (trimmedText(event.payload, key).empty()) return false;
    }
    return true;
}

// The applied event was answered as a duplicate of another event for `reason`.
bool isDuplicateAnswerWithReason(const OutboxEventRecord& event, std::string_view reason) {
    const std::string text = trimText(event.server_response.value_or(""));
    // The plain text search comes first, so answers that do not mention the reason are dropped
    // before any JSON is parsed.
    if (text.empty() || text.find(reason) == std::string::npos) return false;
    const std::optional<Json> answer = tryParseJson(text);
    if (!answer || !answer->is_object()) return false;
    // This list carries ids alone, so a match here rests on the text search above for the reason;
    // the details below tie reason and event id together.
    if (const Json* duplicates = findMember(*answer, "duplicates"); duplicates && duplicates->is_array()) {
        for (const Json& id : *duplicates) {
            if (id.is_string() && id.get<std::string>() == event.event_id) return true;
        }
    }
    if (const Json* details = findMember(*answer, "duplicate_details"); details && details->is_array()) {
        for (const Json& detail : *details) {
            if (memberString(detail, "event_id") == event.event_id && memberString(detail, "reason") == reason) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

// Queues a copy of the record as a new pending event, at most once per marker key, and returns 1
// if a row was added, otherwise 0. The rejected original is not changed. The repairs below call it
// inside their transaction, so copy and marker are stored together or not at all.
int OutboxRepository::requeueOutboxEventOnce(SqliteDatabase& executor, const OutboxEventRecord& record,
                                             const std::string& markerKey, bool excludeApplied) {
    if (hasMetaKey(executor, markerKey)) return 0;
    // With excludeApplied, an equal applied event does not stop the copy. The booking repair needs
    // this where the applied event was answered as a duplicate.
    const std::string statuses = excludeApplied ? "('Pending', 'Sending', 'ReceiptVerifiedAbsent')"
                                                : "('Pending', 'Sending', 'ReceiptVerifiedAbsent', 'Applied')";
    // Events are equal when entity, operation, revision and payload hash all match; an equal one
    // in the listed states makes a copy needless.
    const bool equalLive =
        executor
            .queryOne(
                "SELECT event_id FROM next_outbox_events WHERE entity_type = ? AND entity_id = ? AND operation "
                "= ? AND revision = ? AND payload_hash = ? AND status IN " +
                    statuses + " LIMIT 1",
                {record.entity_type, record.entity_id, record.operation, record.revision, record.payload_hash})
            .has_value();
    const std::string now = nowText();
    int copied = 0;
    if (!equalLive) {
        const std::int64_t sequence = nextOutboxLocalSequence(executor);
        // The copy gets its own event id and sequence number and starts with zeroed counters, but
        // keeps payload, hash and revision. The hash is taken over from the record, not computed
        // again from the dumped text.
        executor.execute(
            "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, operation, payload_json, payload_hash, "
            "revision, status, created_at, updated_at, attempt_count, retry_count, recovery_cycle_count, "
            "local_sequence) VALUES (?, ?, ?, ?, ?, ?, ?, 'Pending', ?, ?, 0, 0, 0, ?)",
            {generateUuidV4(), record.entity_type, record.entity_id, record.operation, record.payload.dump(),
             record.payload_hash, record.revision, now, now, sequence});
        copied = 1;
    }
    // The marker is written even if nothing was copied, so an equal event found once settles this
    // key for good.
    executor.execute("INSERT OR IGNORE INTO next_outbox_schema_meta (key, value) VALUES (?, ?)", {markerKey, now});
    return copied;
}

// Copies a rejected shift only if the server's conflicting state describes the same shift and is
// older than the local one, and nothing later or newer exists for that entity. Each failed test
// skips just that event.
int OutboxRepository::recoverWorkScheduleRevisionConflicts() {
    const std::shared_ptr<SqliteDatabase> db = openWithSchema();
    return db->transaction([&] {
        if (hasMetaKey(*db, "work_schedule_revision_recovery_v1_complete")) return 0;
        const std::vector<OutboxEventRecord> events =
            readEvents(*db,
                       "SELECT * FROM next_outbox_events WHERE entity_type = 'cash_shifts' AND status IN ('Rejected', "
                       "'RejectedPendingReconcile') AND server_response_json IS NOT NULL ORDER BY local_sequence ASC");
        bool openReconciliation = false;
        int count = 0;
        for (const OutboxEventRecord& event : events) {
            if (normalizedKey(memberText(event.payload, "schedule_source").value_or("")) != "work_schedule") continue;
            const std::optional<Json> conflict = findWorkScheduleConflict(event);
            if (!conflict) continue;
            // An event still awaiting reconciliation is not copied, but it keeps the whole repair
            // open so that a later run looks at it again.
            if (event.status == outbox::kRejectedPendingReconcile) {
                openReconciliation = true;
                continue;
            }
            const Json* serverPayload = findMember(*conflict, "server_payload");
            if (serverPayload == nullptr || !isSameWorkScheduleShift(event, *serverPayload)) continue;
            const std::optional<Instant> localTime = payloadUpdatedAt(event.payload);
            const std::optional<Instant> serverTime = serverStateTime(*serverPayload);
            // The server state must be strictly older: local 10:05 against server 10:00 goes on,
            // while equal times or a missing time skip the event.
            if (!localTime || !serverTime || !(*serverTime < *localTime)) continue;
            if (hasLaterEventOfEntity(*db, event)) continue;
            bool appliedIsNewer = false;
            for (const OutboxEventRecord& applied :
                 readEvents(*db,
                            "SELECT * FROM next_outbox_events WHERE entity_type = ? AND entity_id = ? AND event_id <> "
                            "? AND status = 'Applied'",
                            {event.entity_type, event.entity_id, event.event_id})) {
                const std::optional<Instant> appliedTime = payloadUpdatedAt(applied.payload);
                // An applied event without a readable time counts as newer, as does one with an
                // equal time. For a local time of 10:05, an applied 10:04 does not block the copy,
                // but 10:05 does.
                if (!appliedTime || !(*appliedTime < *localTime)) appliedIsNewer = true;
            }
            if (appliedIsNewer) continue;
            count += requeueOutboxEventOnce(*db, event, "work_schedule_revision_requeue_v1:" + event.event_id);
        }
        // Once no event awaits reconciliation, this marker makes all later calls return 0 at the
        // top, even if this run copied nothing.
        if (!openReconciliation) {
            db->execute("INSERT OR IGNORE INTO next_outbox_schema_meta (key, value) VALUES (?, ?)",
                        {"work_schedule_revision_recovery_v1_complete", nowText()});
        }
        return count;
    });
}

// Bookings are handled first and their items second, so a booking's copy takes its sequence number
// before those of its items, which had been rejected with parent_missing.
int OutboxRepository::requeueRejectedBookingEvents() {
    const std::shared_ptr<SqliteDatabase> db = openWithSchema();
    return db->transaction([&] {
        const std::vector<OutboxEventRecord> rejected = readEvents(
            *db,
            "SELECT * FROM next_outbox_events WHERE entity_type = 'bookings' AND operation = 'upsert' AND status = "
            "'Rejected' AND revision BETWEEN 2 AND 1000 ORDER BY local_sequence ASC");
        const std::vector<OutboxEventRecord> applied = readEvents(
            *db,
            "SELECT * FROM next_outbox_events WHERE entity_type = 'bookings' AND operation = 'upsert' AND status = "
            "'Applied' ORDER BY local_sequence ASC");
        // Bookings with an applied upsert that was answered as a duplicate, kept by reason. The
        // sets choose the marker key and whether equal applied events are ignored, for bookings
        // and items alike.
        std::set<std::string> businessKey;
        std::set<std::string> payloadHash;
        for (const OutboxEventRecord& event : applied) {
            if (isDuplicateAnswerWithReason(event, "same_business_key")) businessKey.insert(event.entity_id);
            if (isDuplicateAnswerWithReason(event, "same_payload_hash")) payloadHash.insert(event.entity_id);
        }
        int count = 0;
        std::set<std::string> qualifying;
        for (const OutboxEventRecord& event : rejected) {
            if (errorTextOf(event).find("invalid_initial_revision") == std::string::npos ||
                !isCompleteBookingPayload(event)) {
                continue;
            }
            // The booking is noted before the copy is tried, so its items are still examined on
            // later runs, when the marker makes the booking itself yield 0.
            qualifying.insert(event.entity_id);
            // The payload hash case wins if a booking is in both sets. Its marker, like that of
            // the business key case, names the booking: with two rejected events of one booking,
            // the one with the lower sequence is taken and the second finds the marker set.
            if (payloadHash.count(event.entity_id) != 0) {
                count +=
                    requeueOutboxEventOnce(*db, event, "booking_missing_effect_requeue_v3:" + event.entity_id, true);
            } else if (businessKey.count(event.entity_id) != 0) {
                count += requeueOutboxEventOnce(*db, event, "booking_business_key_requeue_v2:" + event.entity_id, true);
            } else {
                // Here the marker names the event, so several rejected events of one booking are
                // each considered.
                count += requeueOutboxEventOnce(*db, event, "booking_initial_revision_requeue_v1:" + event.event_id);
            }
        }
        if (qualifying.empty()) return count;
        std::set<std::string> handled;
        for (const OutboxEventRecord& item :
             readEvents(*db,
                        "SELECT * FROM next_outbox_events WHERE entity_type = 'booking_items' AND operation = "
                        "'upsert' AND status = 'Rejected' ORDER BY local_sequence ASC")) {
            const std::string bookingId = trimmedText(item.payload, "booking_id");
            // An item qualifies only if its payload names itself, a bike and a booking noted
            // above, and its error is parent_missing. Of several rejected events of one item, just
            // the first by sequence is used in a run.
            if (trimmedText(item.payload, "id") != item.entity_id || bookingId.empty() ||
                trimmedText(item.payload, "bike_id").empty() || qualifying.count(bookingId) == 0 ||
                errorTextOf(item).find("parent_missing") == std::string::npos || handled.count(item.entity_id) != 0) {
                continue;
            }
            handled.insert(item.entity_id);
            // The case is chosen by the item's booking, not by the item's own answers, so both
            // follow the same path.
            if (payloadHash.count(bookingId) != 0) {
                count +=
                    requeueOutboxEventOnce(*db, item, "booking_item_missing_effect_requeue_v3:" + item.entity_id, true);
            } else if (businessKey.count(bookingId) != 0) {
                count +=
                    requeueOutboxEventOnce(*db, item, "booking_item_business_key_requeue_v2:" + item.entity_id, true);
            } else {
                count += requeueOutboxEventOnce(*db, item, "booking_initial_revision_requeue_v1:" + item.event_id);
            }
        }
        return count;
    });
}

}  // namespace nurv
