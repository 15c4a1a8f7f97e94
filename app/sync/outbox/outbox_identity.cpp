/*
 * Supplies the WHERE text and the bound values for updates that may touch an outbox row just while
 * its identity and status are as expected. Values bind by position, so the seven placeholders and
 * both parameter builders must keep the same order.
 */
#include "sync/outbox/outbox_identity.h"

#include "core/text/redaction.h"

namespace nurv {

std::string_view outboxIdentityWhere() {
    return " WHERE event_id = ? AND entity_type = ? AND entity_id = ? AND operation = ? AND payload_hash = ? AND "
           "revision = ? AND status = ?";
}

SqlParams outboxIdentityParams(const OutboxEventRecord& record, std::string_view status) {
    return {record.event_id,     record.entity_type, record.entity_id,   record.operation,
            record.payload_hash, record.revision,    std::string(status)};
}

// An UPDATE has its SET placeholders before those of WHERE, hence the identity goes after the
// caller's values.
SqlParams withOutboxIdentity(SqlParams values, const OutboxEventRecord& record, std::string_view status) {
    values.reserve(values.size() + 7);
    values.emplace_back(record.event_id);
    values.emplace_back(record.entity_type);
    values.emplace_back(record.entity_id);
    values.emplace_back(record.operation);
    values.emplace_back(record.payload_hash);
    values.emplace_back(record.revision);
    values.emplace_back(std::string(status));
    return values;
}

// Empty text stays empty text; just an absent one becomes null.
Json sqlText(const std::optional<std::string>& text) { return text ? Json(*text) : Json(); }

std::optional<std::string> storedFailureText(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return redactSecretText(*text);
}

}  // namespace nurv
