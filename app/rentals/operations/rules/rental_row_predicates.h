#pragma once
// Tests over the records of a rental that the lists, the row menu, the
// board and the work desk share: selection, overdue, unpaid, annulled, a
// held cash deposit, a contract waiting for its signature, open items.

#include "core/base/instant.h"
#include "rentals/operations/rules/rental_group.h"

#include <optional>

namespace nurv {

bool isRentalGroupSelected(const RentalRecord* selected, const RentalGroup& group);
// end_time read as ISO-8601; 1970-01-01 00:00 local time when it is absent
// or does not read.
Instant rentalPlannedEnd(const RentalRecord& record);
bool isRentalRecordOverdue(const RentalRecord& record, std::optional<Instant> now = std::nullopt);
bool isRentalUnpaid(const RentalRecord& record);
bool hasHeldCashDeposit(const RentalRecord& record);
// The annulment's "status" is exactly "annulled".
bool isRentalAnnulled(const RentalRecord& record);
// A contract whose "signature" is not "not_required" (absent counts).
bool rentalContractNeedsSignature(const RentalRecord& record);
// Distinct non-empty item keys among the open records.
int countOpenRentalItems(const RentalGroup& group);
// The status is "completed", "closed" or "returned" and closed_at is not
// blank.
bool allItemsClosedWithTime(const RentalRecord& record);

// The status trimmed and lower-cased is "active" or "open".
bool isRentalOpen(const RentalRecord& record);
// reopen_count of 1 or more, or a reopened_at that is not blank.
bool wasRentalReopened(const RentalRecord& record);

}  // namespace nurv
