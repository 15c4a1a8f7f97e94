#pragma once
// The text a period bound is kept under in the UI preferences: yyyy-MM-dd
// (year padded to four digits, month and day to two), the empty text for
// an open bound; and its reading back.

#include <QDate>

#include <optional>
#include <string>

namespace nurv {

std::string formatPeriodPreferenceDate(const std::optional<QDate>& date);
// An ISO-8601 date or date-time as its date; none for empty or unreadable text.
std::optional<QDate> parseStoredDate(const std::string& text);

}  // namespace nurv
