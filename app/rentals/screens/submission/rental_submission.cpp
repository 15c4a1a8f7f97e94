/*
 * Computes the ids, cash entries, hours and log texts of a rental from its arguments and keeps no
 * state between calls. Optional texts from the form are trimmed on the way in, and a blank one is
 * treated like a missing one. The log builders share an attempt id: submitNewRental writes the
 * attempt line first and then a blocked, queued or failed line, so the outcome of one submission
 * can be found by that id.
 */
#include "rentals/screens/submission/rental_submission.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/crypto/identifiers.h"
#include "core/text/money_format.h"
#include "rentals/operations/inputs/normalise_sale_payment_method.h"
#include "rentals/operations/rules/payment_methods.h"
#include "rentals/operations/rules/rental_money.h"
#include "session/records/login_record.h"

#include <cmath>

namespace nurv {

namespace {

// Items without a server id leave no gap in the list: ids " 12 ", "" and "15" give "12,15". The
// result can therefore name fewer items than were passed, and is empty when none has an id.
std::string joinServerIds(const std::vector<InventoryItemRecord>& items) {
    std::string out;
    for (const InventoryItemRecord& item : items) {
        const std::string id = trimText(item.local_ref.value_or(std::string()));
        if (id.empty()) continue;
        if (!out.empty()) out += ",";
        out += id;
    }
    return out;
}

}  // namespace

std::optional<std::string> equipmentParentOf(const NewRentalSubmission& submission, std::size_t index) {
    // The parents list may end before the items do, so the position is checked before it is used
    // as an index.
    if (index >= submission.equipment_parents.size()) return std::nullopt;
    const std::optional<std::string>& parent = submission.equipment_parents[index];
    if (!parent || trimText(*parent).empty()) return std::nullopt;
    return trimText(*parent);
}

// The same rental id and bike id give the same item id on every call, with no random part. Both
// are hashed exactly as passed, so a stray space would produce a different id.
std::string deriveRentalItemId(const std::string& rentalId, const std::string& bikeServerId) {
    Sha256Digest digest = sha256Digest("rental-promo-item:" + rentalId + ":" + bikeServerId);
    // The high half of byte 6 carries the UUID version and the top two bits of byte 8 its variant;
    // the other bits stay from the hash. For example 0xA7 becomes 0x57 in byte 6, and 0xC4 becomes
    // 0x84 in byte 8.
    digest[6] = static_cast<unsigned char>((digest[6] & 0x0F) | 0x50);
    digest[8] = static_cast<unsigned char>((digest[8] & 0x3F) | 0x80);
    std::string hex;
    // Only the first 16 of the 32 digest bytes are used. They give 32 hex digits, which the cuts
    // below split into groups of 8, 4, 4, 4 and 12.
    for (int i = 0; i < 16; ++i) hex += formatHexByte(digest[static_cast<std::size_t>(i)]);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20, 12);
}

bool isRentalPaymentChoiceValid(const std::string& status, const std::string& method) {
    // The method matters only once the status counts as paid, so an unpaid rental passes with an
    // empty or unknown method.
    if (!isPaidPaymentStatus(status)) return true;
    const std::string m = normalizedKey(method);
    return m == "cash" || m == "card" || m == "transfer";
}

std::vector<CashEntryDraft> rentalPaymentCashEntries(const RentalPaymentPlan& plan, const std::string& comment) {
    // An entry needs both a positive amount and a method. The method test also guards the
    // dereference in the next line.
    if (!plan.amount.isPositive() || !plan.method) return {};
    return {CashEntryDraft{std::nullopt, plan.amount, *plan.method, "Прокат", comment}};
}

double rentalDurationHours(std::int64_t minutes) {
    // Zero and negative durations throw instead of returning a value, so a caller must be ready
    // for StateError. 90 minutes give 1.5.
    if (minutes <= 0) throw StateError("Длительность проката должна быть больше нуля.");
    return static_cast<double>(minutes) / 60.0;
}

bool requiresSignatureForItems(const ContractRuleLookup* rules, const std::vector<InventoryItemRecord>& items) {
    std::vector<std::string> categories;
    for (const InventoryItemRecord& item : items) {
        std::string category = trimText(item.category);
        // Blank categories are dropped, while repeated ones are passed on as they are.
        if (!category.empty()) categories.push_back(std::move(category));
    }
    return contractRulesForCategories(rules, categories).requires_signature;
}

std::string legacyRentalGroupId(const Instant& now, std::size_t itemCount, const std::string& deviceId) {
    // Nothing random goes in: two calls with the same millisecond, item count and device id return
    // the same group id.
    return "vantle_" + std::to_string(now.millisSinceEpoch()) + "_" + std::to_string(itemCount) + "_" +
           std::to_string(positiveStringHash(deviceId));
}

std::string rentalDurationFieldText(std::int64_t hours, bool halfHour) {
    // The lower bound depends on the half hour. Without it, 0 hours become "1", since an empty
    // duration makes no sense; with it, 0 hours are kept and give "0.5".
    if (!halfHour) return std::to_string(std::max<std::int64_t>(hours, 1));
    return std::to_string(std::max<std::int64_t>(hours, 0)) + ".5";
}

std::string rentalSubmitAttemptLine(const std::string& attemptId, const NewRentalSubmission& submission,
                                    std::int64_t minutes) {
    const std::string point =
        submission.point ? trimText(submission.point->external_id.value_or(std::string())) : std::string();
    // Fields are written as key=value pairs separated by spaces. A missing point or client id
    // leaves its key with an empty value, so the set of keys is the same in every attempt line.
    // The start is converted to UTC first.
    return "rental_submit:attempt attempt_id=" + attemptId +
           " client_id=" + trimText(submission.client.local_client_id.value_or(std::string())) + " point_id=" + point +
           " bike_ids=" + joinServerIds(submission.items) + " start_at=" + submission.start.toUtc().toIso8601() +
           " duration_minutes=" + std::to_string(minutes) + " payment_method=" + trimText(submission.payment_method) +
           " payment_status=" + trimText(submission.payment_status) +
           " club_card=" + (submission.club_card ? "true" : "false");
}

std::string rentalSubmitBlockedLine(const std::string& attemptId, const std::vector<InventoryItemRecord>& conflicts) {
    return "rental_submit:blocked attempt_id=" + attemptId +
           " reason=inventory_conflict bike_ids=" + joinServerIds(conflicts);
}

std::string rentalSubmitQueuedLine(const std::string& attemptId, const std::optional<std::string>& operationId) {
    // A missing operation id marks a rental that was created without a queued operation to follow.
    if (!operationId) return "rental_submit:queued attempt_id=" + attemptId + " legacy=true";
    return "rental_submit:queued attempt_id=" + attemptId + " operation_id=" + *operationId;
}

std::string rentalSubmitFailedLine(const std::string& attemptId) {
    return "rental_submit:failed attempt_id=" + attemptId;
}

}  // namespace nurv
