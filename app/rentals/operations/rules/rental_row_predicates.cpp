/*
 * Answers questions about rental records from their status words, times, amounts and Json fields.
 * The overdue test takes its end from rentalPlannedEnd and recognises a missing one by comparing
 * it with epochLocal, so both must keep using the same fallback instant. Counting open items
 * relies on isRentalOpen, so a new open status word belongs there.
 */
#include "rentals/operations/rules/rental_row_predicates.h"

#include "cache/lists/cached_rental_tests.h"
#include "core/base/clock.h"
#include "core/base/text.h"
#include "core/words/record_status_words.h"
#include "rentals/operations/rules/payment_methods.h"
#include "rentals/operations/rules/rule_words.h"

#include <set>
#include <string>

namespace nurv {

namespace {

Instant epochLocal() {
    // Should that local time not convert, instant zero is used, so callers still get a value.
    return Instant::fromLocalFields(CalendarFields{}).value_or(Instant::fromMicrosSinceEpoch(0, false));
}

// The present flag tells a missing or null member from an empty string. A value that is not a
// string comes back as its Json text, so the boolean true reads as "true".
std::string textMember(const std::optional<Json>& object, const char* key, bool& present) {
    present = false;
    if (!object || !object->is_object()) return {};
    const auto it = object->find(key);
    if (it == object->end() || it->is_null()) return {};
    present = true;
    return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace

bool isRentalGroupSelected(const RentalRecord* selected, const RentalGroup& group) {
    if (selected == nullptr) return false;
    const std::string groupId = trimText(selected->group_id.value_or(std::string()));
    // Once the selected record has a group id, that alone decides, against the id of the group's
    // primary record; row ids are compared only without one.
    if (!groupId.empty()) return groupId == trimText(primaryRentalRecord(group).group_id.value_or(std::string()));
    for (const RentalRecord& record : group.records) {
        if (record.id == selected->id) return true;
    }
    return false;
}

Instant rentalPlannedEnd(const RentalRecord& record) {
    if (record.end_time) {
        if (std::optional<Instant> end = Instant::parseIso8601(*record.end_time)) return *end;
    }
    return epochLocal();
}

bool isRentalRecordOverdue(const RentalRecord& record, std::optional<Instant> now) {
    if (isRentalFinished(record)) return false;
    const Instant end = rentalPlannedEnd(record);
    // The fallback instant lies in the past, so without this line an unfinished record with no
    // readable end would show as overdue.
    if (end == epochLocal()) return false;
    // The comparison is strict: a rental ending exactly now is not yet overdue. Passing now lets a
    // caller judge many records against one moment.
    return end < now.value_or(Clock::system().now());
}

bool isRentalUnpaid(const RentalRecord& record) { return isUnpaidPaymentStatus(record.payment_status); }

bool hasHeldCashDeposit(const RentalRecord& record) {
    // Both conditions are needed: a "held" status with an amount of 0 does not count.
    return lowerTrim(record.deposit_status) == "held" && record.deposit_amount.isPositive();
}

bool isRentalAnnulled(const RentalRecord& record) { return record.annulment && isAnnulmentInEffect(*record.annulment); }

bool rentalContractNeedsSignature(const RentalRecord& record) {
    // No contract means nothing to sign, whereas a contract object without a signature member does
    // need one.
    if (!record.rental_contract || !record.rental_contract->is_object()) return false;
    bool present = false;
    const std::string signature = textMember(record.rental_contract, "signature", present);
    return !present || signature != "not_required";
}

int countOpenRentalItems(const RentalGroup& group) {
    std::set<std::string> keys;
    // Records sharing an item id count once and those without one are left out: open records with
    // the ids "a", "a" and blank give 1.
    for (const RentalRecord& record : group.records) {
        if (!isRentalOpen(record)) continue;
        std::string key = trimText(record.local_rental_item_id.value_or(std::string()));
        if (!key.empty()) keys.insert(std::move(key));
    }
    return static_cast<int>(keys.size());
}

bool allItemsClosedWithTime(const RentalRecord& record) {
    // A record reads its item's status first: an item returned is closed,
    // as the reopen itself counts it.
    return isWordOf(lowerTrim(record.status), {"completed", "closed", "returned"}) &&
           !trimText(record.closed_at.value_or(std::string())).empty();
}

bool isRentalOpen(const RentalRecord& record) { return isWordOf(lowerTrim(record.status), {"active", "open"}); }

bool wasRentalReopened(const RentalRecord& record) {
    return record.reopen_count >= 1 || !trimText(record.reopened_at.value_or(std::string())).empty();
}

}  // namespace nurv
