/*
 * Decides which cached client rows are the same person, which of two such rows to keep, and how
 * debts are filtered and ordered. The identity key groups rows by phone where there is one; the
 * preference rules then compare two candidates by update time, revision, completeness and creation
 * time, the first difference deciding.
 */
#include "cache/lists/client_list_rules.h"

#include "cache/records/values/payload_values.h"
#include "core/base/instant.h"
#include "core/base/text.h"
#include "core/text/russian_phone.h"

#include <optional>

namespace nurv {

namespace {

bool hasText(const std::optional<std::string>& value) { return value && !isBlank(*value); }

std::optional<Instant> parsedTime(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return Instant::parseIso8601(trimText(*text));
}

// changed_at is used only when updated_at is absent; an updated_at that can't be parsed gives
// none.
std::optional<Instant> updateTimeOf(const CachedEntityRecord& row) {
    const std::optional<std::string> updatedAt = payloadOptionalText(row, "updated_at");
    return parsedTime(updatedAt ? updatedAt : row.changed_at);
}

}  // namespace

// The prefixes keep a phone from ever equalling an id. A client with no usable phone and no local
// id but id 12 gets "id:12".
std::string clientIdentityKey(const ClientRecord& client) {
    const std::string& phone = isBlank(client.phone_normalized) ? client.phone : client.phone_normalized;
    const std::string normalized = normalizeRussianPhone(phone);
    if (!isBlank(normalized)) return "phone:" + normalized;
    const std::string entityId = trimText(client.local_client_id.value_or(""));
    return "id:" + (entityId.empty() ? std::to_string(client.id) : entityId);
}

// From 0 to 10. A passport weighs as much as an address and a photo together: a name with a
// passport scores 5, and so does a name with both of those.
int clientRecordCompleteness(const ClientRecord& client) {
    int score = 0;
    if (!isBlank(clientDisplayName(client))) score += 1;
    if (hasText(client.passport)) score += 4;
    if (hasText(client.address)) score += 2;
    if (hasText(client.photo_url)) score += 2;
    if (client.has_card) score += 1;
    return score;
}

ClientRowFacts clientRowFacts(const CachedEntityRecord& row) { return {updateTimeOf(row), row.revision}; }

bool preferClientCandidate(const ClientRecord& chosen, const CachedEntityRecord& chosenRow,
                           const ClientRecord& candidate, const CachedEntityRecord& candidateRow) {
    return preferClientCandidate(chosen, clientRowFacts(chosenRow), candidate, clientRowFacts(candidateRow));
}

bool preferClientCandidate(const ClientRecord& chosen, const ClientRowFacts& chosenRow, const ClientRecord& candidate,
                           const ClientRowFacts& candidateRow) {
    const std::optional<Instant>& chosenUpdate = chosenRow.updatedAt;
    const std::optional<Instant>& candidateUpdate = candidateRow.updatedAt;
    // A row with a known update time beats one without, whatever their revisions.
    if (candidateUpdate && !chosenUpdate) return true;
    if (chosenUpdate && !candidateUpdate) return false;
    if (candidateUpdate && chosenUpdate && *candidateUpdate != *chosenUpdate) return *candidateUpdate > *chosenUpdate;

    if (candidateRow.revision != chosenRow.revision) return candidateRow.revision > chosenRow.revision;

    const int chosenScore = clientRecordCompleteness(chosen);
    const int candidateScore = clientRecordCompleteness(candidate);
    if (candidateScore != chosenScore) return candidateScore > chosenScore;

    const std::optional<Instant> chosenCreated = parsedTime(chosen.created_at);
    const std::optional<Instant> candidateCreated = parsedTime(candidate.created_at);
    // Strictly later, so on a full tie the chosen client stays and the first one met wins.
    if (candidateCreated && chosenCreated) return *candidateCreated > *chosenCreated;
    return candidateCreated.has_value();
}

bool matchesClientDebtFilter(const ClientDebtRecord& debt, std::string_view clientIdFilter, bool onlyOpen) {
    // A blank filter lets every client through. Only the filter is trimmed; the debt's client id
    // is compared as stored.
    const std::string filter = trimText(clientIdFilter);
    if (!filter.empty() && debt.client_id != filter) return false;
    return !onlyOpen || isOpenClientDebt(debt);
}

bool compareClientDebtsNewestFirst(const ClientDebtRecord& a, const ClientDebtRecord& b) {
    // Strict, as sorting requires: debts of the same moment are equivalent, and neither comes
    // before the other.
    return a.occurred_at > b.occurred_at;
}

}  // namespace nurv
