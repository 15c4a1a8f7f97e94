#pragma once
// The text a period bound is kept under in the UI preferences: yyyy-MM-dd
// (year padded to four digits, month and day to two), the empty text for
// an open bound.

#include <QDate>

#include <optional>
#include <string>

namespace nurv {

std::string formatPeriodPreferenceDate(const std::optional<QDate>& date);

}  // namespace nurv
