/*
 * Turns a cursor state row into a ChangeCursorState, reading the four cursors as integers and the
 * two times leniently. The order between the cursors is not checked here.
 */
#include "commands/staging/change_cursor_state.h"

#include "core/json/value_coercion.h"

#include <string>

namespace nurv {

namespace {

std::optional<Instant> changeCursorOptionalTime(const Json& row, const char* column) {
    const Json* value = findMember(row, column);
    if (!value || value->is_null()) return std::nullopt;
    // A value that is not text is parsed from its JSON form, so an unsuitable type ends as no time
    // and does not throw.
    const std::optional<Instant> parsed =
        Instant::parseIso8601(value->is_string() ? value->get_ref<const std::string&>() : value->dump());
    if (!parsed) return std::nullopt;
    // Normalised to UTC, unlike readPilotUtcTimestamp, which refuses other times.
    return parsed->toUtc();
}

}  // namespace

ChangeCursorState readChangeCursorState(const Json& row) {
    ChangeCursorState state;
    if (row.is_null()) return state;
    state.serverHeadCursor = readRowInteger(row, "server_head_cursor");
    state.deliveredCursor = readRowInteger(row, "delivered_cursor");
    state.appliedCursor = readRowInteger(row, "applied_cursor");
    state.ackCursor = readRowInteger(row, "ack_cursor");
    state.lastPullAt = changeCursorOptionalTime(row, "last_pull_at");
    state.enrolledAt = changeCursorOptionalTime(row, "enrolled_at");
    return state;
}

}  // namespace nurv
