#pragma once
// The small shell rules around sign-in that the frame's notices and lists
// read: the notices of the first load after an online sign-in, a stored
// report date, and the unpaid-rental test.

#include "cache/records/rental_record.h"

#include <QDate>

#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kLocalSectionsNotice =
    "Локальные разделы доступны. Фоновая синхронизация будет повторена автоматически";

// After the device registration: none while the selected point is within
// the user's points (the first notice stays), else the loaded count or, after
// a failed step, the notice about the local sections.
std::optional<std::string> noticeAfterDeviceRegistration(bool pointInScope, long long recordsLoaded, bool stepFailed);

// An ISO-8601 date or date-time as its date; none for empty or unreadable text.
std::optional<QDate> parseStoredDate(const std::string& text);

// A price above zero with a payment status that is set and is none of
// "paid", "оплачено", "оплачен" (trimmed, lower-cased).
bool isUnpaidRental(const RentalRecord& rental);

}  // namespace nurv
