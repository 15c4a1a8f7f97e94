/*
 * Turns stored command and receipt rows into typed records, and decides whether a delivery claim
 * still holds and whether a receipt is final. The column helpers come in two kinds: readers that
 * raise a FormatError naming the column, and comparisons that answer false on a missing or
 * malformed value. The row readers are built mainly on the first kind. The claim check uses the
 * second, so a damaged live row ends as a lease mismatch rather than a format error.
 */
#include "commands/delivery/command_delivery_records.h"

#include "commands/fields/pilot_problem.h"
#include "core/base/errors.h"
#include "core/json/canonical_json.h"
#include "core/json/contract_timestamps.h"
#include "core/json/value_coercion.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace nurv {

namespace {

// A status outside this list makes readPilotCommandRow raise, so a new one has to be added here
// before rows carrying it can be read.
constexpr std::array<std::string_view, 9> kDeliveryRecordStatuses = {
    "pending", "in_flight", "retry", "pending_external", "applied", "duplicate", "conflict", "rejected", "attention"};
constexpr std::array<std::string_view, 3> kDeliveryRecordActions = {"submit", "probe", "none"};

const Json& deliveryRecordColumn(const Json& row, std::string_view column) {
    // One shared null, static so that the returned reference stays valid; callers thereby treat an
    // absent column like a null one.
    static const Json missing;
    const Json* value = findMember(row, column);
    return value ? *value : missing;
}

std::string deliveryRecordText(const Json& row, std::string_view column) {
    const Json& value = deliveryRecordColumn(row, column);
    if (!value.is_string()) throw FormatError(std::string(column) + " must be text");
    return value.get<std::string>();
}

// Only null or absent means none; a number or other non-text value still raises.
std::optional<std::string> deliveryRecordOptionalText(const Json& row, std::string_view column) {
    const Json& value = deliveryRecordColumn(row, column);
    if (value.is_null()) return std::nullopt;
    return deliveryRecordText(row, column);
}

// Never raises for a non-text value or an unparsable text, and leaves that choice to the caller.
// The result is in UTC: a time of 10:00 at offset +02:00 comes back as 08:00.
std::optional<Instant> deliveryRecordParsedTime(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const std::optional<Instant> parsed = Instant::parseIso8601(value.get_ref<const std::string&>());
    if (!parsed) return std::nullopt;
    return parsed->toUtc();
}

Instant deliveryRecordTime(const Json& row, std::string_view column) {
    const std::optional<Instant> parsed = deliveryRecordParsedTime(deliveryRecordColumn(row, column));
    if (!parsed) throw FormatError(std::string(column) + " must be a date-time");
    return *parsed;
}

// The match is exact, including case: "Pending" in the status column raises "status is invalid".
template <std::size_t N>
std::string deliveryRecordOneOf(const Json& row, std::string_view column,
                                const std::array<std::string_view, N>& allowed) {
    std::string text = deliveryRecordText(row, column);
    if (std::find(allowed.begin(), allowed.end(), text) == allowed.end())
        throw FormatError(std::string(column) + " is invalid");
    return text;
}

// A value that cannot be read as an integer counts as different.
bool deliveryRecordIntegerIs(const Json& row, std::string_view column, std::int64_t expected) {
    const std::optional<std::int64_t> value = tryCoerceToInteger(deliveryRecordColumn(row, column));
    return value && *value == expected;
}

bool deliveryRecordTextIs(const Json& row, std::string_view column, const std::string& expected) {
    const Json& value = deliveryRecordColumn(row, column);
    return value.is_string() && value.get_ref<const std::string&>() == expected;
}

// When nothing is expected the column must be null or absent; an empty string does not match.
bool deliveryRecordOptionalTextIs(const Json& row, std::string_view column,
                                  const std::optional<std::string>& expected) {
    if (!expected) return deliveryRecordColumn(row, column).is_null();
    return deliveryRecordTextIs(row, column, *expected);
}

}  // namespace

PilotCommandRecord readPilotCommandRow(const Json& row) {
    PilotCommandRecord record;
    record.operationId = deliveryRecordText(row, "operation_id");
    record.organizationId = deliveryRecordText(row, "organization_id");
    record.deviceId = deliveryRecordText(row, "device_id");
    record.offlineActorGrantId = deliveryRecordText(row, "offline_actor_grant_id");
    record.envelope = decodeStoredCanonicalJsonObject(deliveryRecordText(row, "envelope_json"));
    record.envelopeSha256 = deliveryRecordText(row, "envelope_sha256");
    record.localSequence = readRowInteger(row, "local_sequence");
    record.deliveryOrder = readRowInteger(row, "delivery_order");
    record.status = deliveryRecordOneOf(row, "status", kDeliveryRecordStatuses);
    record.nextDeliveryAction = deliveryRecordOneOf(row, "next_delivery_action", kDeliveryRecordActions);
    record.attemptCount = readRowInteger(row, "attempt_count");
    // Read leniently, unlike the other times. If the column holds text that does not parse, the
    // record says none, and a claim built on it fails requireDeliveryClaimCurrent for as long as
    // that text stands, because the check then wants a null column.
    record.nextRetryAt = deliveryRecordParsedTime(deliveryRecordColumn(row, "next_retry_at"));
    record.lastErrorCode = deliveryRecordOptionalText(row, "last_error_code");
    record.createdAt = deliveryRecordTime(row, "created_at");
    record.updatedAt = deliveryRecordTime(row, "updated_at");
    return record;
}

// Compares the live row with the claimed record column by column, so any change to a compared
// column since the claim was taken voids it, even if the lease token is still the same. All
// mismatches raise the same problem, without saying which column differed.
void requireDeliveryClaimCurrent(const Json& liveRow, const CommandDeliveryClaim& claim, const std::string& message,
                                 const Instant& now) {
    const PilotCommandRecord& claimed = claim.record;
    const Json& leaseExpiry = deliveryRecordColumn(liveRow, "lease_expires_at");
    // The expiry is compared as an instant, so another spelling of the same time still matches.
    // The retry, creation and update times are compared as text and must be stored exactly as
    // formatUtcIsoTimestamp writes them.
    const std::optional<Instant> liveExpiry = deliveryRecordParsedTime(leaseExpiry);
    const std::optional<std::string> claimedRetry =
        claimed.nextRetryAt ? std::optional<std::string>(formatUtcIsoTimestamp(*claimed.nextRetryAt)) : std::nullopt;
    // liveExpiry is tested before it is dereferenced, so the order of these terms matters. The
    // lease ends at its expiry instant: with an expiry of 12:00:00, 11:59:59 passes and 12:00:00
    // fails. The probe flag must also agree with the claimed next action.
    const bool current = leaseExpiry.is_string() &&
                         deliveryRecordTextIs(liveRow, "operation_id", claimed.operationId) &&
                         deliveryRecordTextIs(liveRow, "organization_id", claimed.organizationId) &&
                         deliveryRecordTextIs(liveRow, "device_id", claimed.deviceId) &&
                         deliveryRecordTextIs(liveRow, "offline_actor_grant_id", claimed.offlineActorGrantId) &&
                         deliveryRecordTextIs(liveRow, "envelope_sha256", claimed.envelopeSha256) &&
                         deliveryRecordIntegerIs(liveRow, "local_sequence", claimed.localSequence) &&
                         deliveryRecordIntegerIs(liveRow, "delivery_order", claimed.deliveryOrder) &&
                         deliveryRecordIntegerIs(liveRow, "attempt_count", claimed.attemptCount) &&
                         deliveryRecordTextIs(liveRow, "status", claimed.status) &&
                         deliveryRecordTextIs(liveRow, "next_delivery_action", claimed.nextDeliveryAction) &&
                         deliveryRecordOptionalTextIs(liveRow, "next_retry_at", claimedRetry) &&
                         deliveryRecordOptionalTextIs(liveRow, "last_error_code", claimed.lastErrorCode) &&
                         deliveryRecordTextIs(liveRow, "created_at", formatUtcIsoTimestamp(claimed.createdAt)) &&
                         deliveryRecordTextIs(liveRow, "updated_at", formatUtcIsoTimestamp(claimed.updatedAt)) &&
                         deliveryRecordTextIs(liveRow, "lease_token", claim.leaseToken) && liveExpiry &&
                         *liveExpiry == claim.leaseExpiresAt && now < claim.leaseExpiresAt &&
                         claim.probe == (claimed.nextDeliveryAction == "probe");
    if (!current) raisePilotProblem("command_lease_mismatch", message);
}

std::string generateLeaseToken(const RandomSource& source) {
    return source ? generateUuidV4(source) : generateUuidV4();
}

StoredReceipt readStoredReceiptRow(const Json& row) {
    StoredReceipt stored;
    stored.operationId = deliveryRecordText(row, "operation_id");
    stored.receiptSequence = readRowInteger(row, "receipt_sequence");
    stored.receipt = decodeStoredCanonicalJsonObject(deliveryRecordText(row, "receipt_json"));
    stored.receiptSha256 = deliveryRecordText(row, "receipt_sha256");
    stored.status = deliveryRecordText(row, "status");
    // A null cursor stays unset instead of becoming 0, so "no cursor" remains distinguishable from
    // a real value.
    if (!deliveryRecordColumn(row, "server_change_cursor").is_null())
        stored.serverChangeCursor = readRowInteger(row, "server_change_cursor");
    stored.receivedAt = deliveryRecordTime(row, "received_at");
    return stored;
}

// The receipt is decoded for conflict rows only, so a malformed receipt_json raises for those and
// goes unnoticed for other statuses.
bool isTerminalReceiptRow(const Json& row) {
    const Json& status = deliveryRecordColumn(row, "status");
    if (status == "applied" || status == "duplicate" || status == "rejected") return true;
    if (status != "conflict") return false;
    const Json receipt = decodeStoredCanonicalJsonObject(deliveryRecordText(row, "receipt_json"));
    const Json* retryable = findMember(receipt, "retryable");
    // Only a literal true keeps a conflict open. A receipt with "retryable": true gives false
    // here, while a missing member, false or the text "true" makes the row terminal.
    return !(retryable && *retryable == true);
}

bool isAppliedOrDuplicateReceipt(const CommandReceipt& receipt) {
    return receipt.status == "applied" || receipt.status == "duplicate";
}

}  // namespace nurv
