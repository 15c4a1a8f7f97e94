/*
 * Reads a queued operation row into a journal entry, checking some columns it does not keep.
 * requiredTime builds on requiredText, which builds on strictRowText, so presence is checked
 * first, then kind, then time format. The first failing column throws and no entry is returned.
 */
#include "cache/records/outbox_journal_entry.h"

#include "cache/records/values/strict_row_values.h"
#include "core/base/text.h"

namespace nurv {

namespace {

std::string requiredText(const Json& row, std::string_view column) {
    // An empty string is neither missing nor null, so it gets past this test.
    if (!row.contains(column) || row.at(std::string(column)).is_null()) {
        throw RowValueTypeError("Column " + std::string(column) + " is missing, expected text.");
    }
    return strictRowText(row, column);
}

Instant requiredTime(const Json& row, std::string_view column) {
    const std::optional<Instant> time = Instant::parseIso8601(trimText(requiredText(row, column)));
    if (!time) throw RowValueTypeError("Column " + std::string(column) + " holds no readable time.");
    return *time;
}

}  // namespace

OutboxJournalEntry readLegacyOperationRow(const Json& row) {
    OutboxJournalEntry entry;
    entry.id = requiredText(row, "id");
    // Called for its check; the value is dropped.
    requiredText(row, "device_id");
    entry.operation_type = requiredText(row, "operation_type");
    entry.table_name = requiredText(row, "table_name");
    entry.row_id = strictRowTextOrNull(row, "row_id");
    entry.payload_json = requiredText(row, "payload_json");
    entry.status = requiredText(row, "status");
    requiredTime(row, "created_at");
    entry.updated_at = requiredText(row, "updated_at");
    // Same column as the line above: updated_at keeps the text as stored, time the parsed value.
    entry.time = requiredTime(row, "updated_at");
    strictRowInteger(row, "attempt_count");
    entry.last_error = strictRowTextOrNull(row, "last_error");
    entry.server_response_json = strictRowTextOrNull(row, "server_response_json");
    return entry;
}

}  // namespace nurv
