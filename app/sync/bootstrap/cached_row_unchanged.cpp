/*
 * Decides whether a cached row already holds what writing the incoming row would produce, so that
 * the import can skip the write. The operation and revision are compared first, then the parsed
 * payload, then the plain columns, and last the projection columns, which are derived again from
 * the incoming row. Any difference, or a payload that does not parse, means changed.
 */
#include "sync/bootstrap/cached_row_unchanged.h"

#include "cache/store/entity_row_projection.h"
#include "core/json/lenient_values.h"

#include <optional>
#include <string>

namespace nurv {

namespace {

// The column or member as text; absent (missing or null) as nothing.
std::optional<std::string> optionalText(const Json& row, std::string_view key) { return memberText(row, key); }

std::string textOrEmpty(const Json& row, std::string_view key) { return memberText(row, key).value_or(""); }

std::int64_t columnInteger(const Json& row, std::string_view key, std::int64_t fallback) {
    const Json* value = findMember(row, key);
    return toIntLenient(value != nullptr ? *value : Json(), fallback);
}

// A NULL column and an empty text count as the same here.
bool sameText(const std::optional<std::string>& stored, const std::optional<std::string>& derived) {
    return stored.value_or("") == derived.value_or("");
}

// Derives with the row's own cached_at, not the time of the running import, so a projection that
// depends on it does not differ merely because time has passed. The version columns are compared
// as well: a row written under another projection version is rewritten even if its payload is
// identical.
bool derivedColumnsMatch(const Json& cached, const Json& incoming) {
    const std::optional<std::string> cachedAt = optionalText(cached, "cached_at");
    const std::string entityType = textOrEmpty(cached, "entity_type");
    // The import writes without an explicit changed-at, so the projections
    // are derived the same way here.
    const CashRowBusinessKey cash = cashRowBusinessKey(cachedAt, std::nullopt, entityType, incoming);
    const EntityTimelineProjection timeline = businessTimestampCandidates(cachedAt, std::nullopt, entityType, incoming);
    return sameText(optionalText(cached, "business_date"), cash.business_date) &&
           sameText(optionalText(cached, "cash_shift_id"), cash.cash_shift_id) &&
           columnInteger(cached, "cache_projection_version", 0) == cash.cache_projection_version &&
           sameText(optionalText(cached, "timeline_at"), timeline.timeline_at) &&
           textOrEmpty(cached, "status_key") == timeline.status_key &&
           textOrEmpty(cached, "lifecycle_key") == timeline.lifecycle_key &&
           sameText(optionalText(cached, "parent_id"), timeline.parent_id) &&
           columnInteger(cached, "timeline_projection_version", 0) == timeline.timeline_projection_version &&
           columnInteger(cached, "lifecycle_projection_version", 0) == timeline.lifecycle_projection_version;
}

}  // namespace

// Compares by value, not by number type, at every depth: 1 equals 1.0, and a signed 5 equals an
// unsigned 5. Array order matters, the order of object members does not.
bool jsonValuesEqual(const Json& a, const Json& b) {
    if (a.is_number() && b.is_number()) {
        if (a.is_number_float() || b.is_number_float()) return a.get<double>() == b.get<double>();
        if (a.is_number_unsigned() || b.is_number_unsigned()) {
            if (a.is_number_unsigned() && b.is_number_unsigned())
                return a.get<std::uint64_t>() == b.get<std::uint64_t>();
            const Json& signedValue = a.is_number_unsigned() ? b : a;
            const Json& unsignedValue = a.is_number_unsigned() ? a : b;
            const std::int64_t s = signedValue.get<std::int64_t>();
            // The sign is tested before the cast, because -1 cast to unsigned would equal
            // 18446744073709551615.
            return s >= 0 && static_cast<std::uint64_t>(s) == unsignedValue.get<std::uint64_t>();
        }
        return a.get<std::int64_t>() == b.get<std::int64_t>();
    }
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!jsonValuesEqual(a[i], b[i])) return false;
        }
        return true;
    }
    if (a.is_object() && b.is_object()) {
        // Equal sizes make the one-way search below enough; without this test, extra members in b
        // would go unnoticed.
        if (a.size() != b.size()) return false;
        for (const auto& [key, value] : a.items()) {
            const Json* other = findMember(b, key);
            if (other == nullptr || !jsonValuesEqual(value, *other)) return false;
        }
        return true;
    }
    // Strings, booleans, nulls and pairs of unlike kinds end up here.
    return a == b;
}

bool isCachedEntityRowUnchanged(const Json& cached, const Json& incoming) {
    // A row cached with any other operation is written again even when its payload is equal.
    if (textOrEmpty(cached, "operation") != "upsert") return false;
    const Json* incomingRevision = findMember(incoming, "revision");
    // The fallbacks differ on purpose of the comparison: an incoming row without a revision counts
    // as 1 and matches a cached 1, while a cached row without one counts as 0 and does not.
    if (columnInteger(cached, "revision", 0) !=
        toIntLenient(incomingRevision != nullptr ? *incomingRevision : Json(), 1)) {
        return false;
    }
    const std::optional<std::string> payloadText = memberString(cached, "payload_json");
    const std::optional<Json> payload = payloadText ? tryParseJson(*payloadText) : std::nullopt;
    if (!payload || !jsonValuesEqual(*payload, incoming)) return false;

    // changed_at is expected to hold updated_at, or created_at where the row has no updated_at.
    std::optional<std::string> changedAt = memberText(incoming, "updated_at");
    if (!changedAt) changedAt = memberText(incoming, "created_at");
    // Compared as optionals, so unlike in sameText an absent value differs from an empty one.
    if (optionalText(cached, "point_id") != memberText(incoming, "point_id")) return false;
    if (optionalText(cached, "changed_at") != changedAt) return false;
    return derivedColumnsMatch(cached, incoming);
}

}  // namespace nurv
