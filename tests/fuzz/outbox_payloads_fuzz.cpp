// Stored outbox events and what is read from them: the row reader (the
// input as a next_outbox_events row, its payload_json as stored text or as
// a value), the submission and command batch built from the event, the
// payload hash, the payload object readers of the cache, and the texts of
// the local change journal (the logic its Widgets view shows). The row
// reader never fails; the batch builder refuses with its documented
// ArgumentError or FormatError; the payload hash does not depend on how the
// payload was written.

#include "cache/legacy/snapshot/pending_legacy_rows.h"
#include "cache/lists/cash_correction_note.h"
#include "cache/lists/cash_drawer_snapshot_store.h"
#include "cache/store/outbox_event_record.h"
#include "core/base/errors.h"
#include "sync/journal/local_change_reason.h"
#include "sync/journal/local_change_texts.h"
#include "sync/journal/outbox_journal_entry.h"
#include "sync/outbox/outbox_payload_hash.h"
#include "sync/outbox/outbox_submission.h"
#include "sync/transport/operations_v1_submit.h"

#include "fuzz_support.h"

namespace nurv {
namespace {

void readSubmission(const OutboxEventRecord& event) {
    const OutboxSubmission submission = OutboxSubmission::fromEvent(event);
    fuzz::require(submission.toJson()["payload"].is_object(), "a submission payload that is no object");
    isOdometerBusinessOperation(submission);
    try {
        const Json batch = buildOperationCommandBatch("dev-1", {submission});
        fuzz::require(batch["commands"].size() == 1, "a batch of another size");
    } catch (const ArgumentError&) {
    } catch (const FormatError&) {
    }
    try {
        const std::string hash = outboxPayloadHash(event.payload);
        fuzz::require(outboxPayloadHash(Json::parse(event.payload.dump())) == hash, "the hash depends on the text");
        fuzz::require(hash.size() == 64, "a hash of another length");
    } catch (const FormatError&) {
    }
}

void readJournalTexts(const OutboxEventRecord& event) {
    const OutboxJournalEntry journal = journalEntryFromEvent(event);
    LocalChangeEntry entry;
    entry.actionKey = journal.operation_type;
    entry.sectionKey = journal.table_name;
    entry.status = journal.status;
    entry.time = event.updated_at;
    entry.summary = journal.payload_json;
    entry.dataText = journal.payload_json;
    entry.errorText = journal.last_error;
    entry.errorDetail = journal.server_response_json;
    localChangeRowTexts(entry);
    localChangeDetailLines(entry);
    localChangeCopyText(entry);
    localChangeRejectionText(entry);
    localChangeReasonText(entry.errorText, entry.errorDetail);
}

void readStoredRow(const Json& row) {
    const OutboxEventRecord event = outboxEventFromRow(row);
    fuzz::require(event.payload.is_object(), "a stored payload read as no object");
    fuzz::require(!event.submit_transport || !event.submit_transport->empty(), "an empty submit transport");
    readSubmission(event);
    readJournalTexts(event);
}

void readPayloadValue(const Json& value) {
    fuzz::require(decodeOutboxPayloadObject(value).is_object(), "a payload object that is no object");
    fuzz::require(coerceJsonObject(value).is_object(), "a coerced object that is no object");
    parseStoredCashDrawerSnapshot(value, "p1");
    decimalCommaAmount(value);
}

}  // namespace
}  // namespace nurv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nurv;
    const std::string text(fuzz::inputText(data, size));
    parseCashCorrectionNote(text);
    simplifyServerErrorText(text);
    readPayloadValue(Json(text));
    // The text as the stored payload of an event.
    readStoredRow(Json{{"event_id", "e1"},
                       {"entity_type", "business_operations"},
                       {"entity_id", "op-1"},
                       {"payload_json", text},
                       {"server_response_json", text}});
    const std::optional<Json> document = fuzz::inputJson(data, size);
    if (!document) return 0;
    readPayloadValue(*document);
    if (document->is_object()) {
        readStoredRow(*document);
        // A payload_json given as a value is stored as its text.
        if (const Json* payload = findMember(*document, "payload_json"); payload != nullptr && !payload->is_string()) {
            Json row = *document;
            row["payload_json"] = payload->dump();
            readStoredRow(row);
        }
        for (const auto& [key, member] : document->items()) readPayloadValue(member);
    }
    return 0;
}
