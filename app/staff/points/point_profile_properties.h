#pragma once
// A rental point's profile for the web site and online booking (the
// `properties` of its `point_profile` catalogue entry): weekly hours, an own
// online-booking window, special days and the site data; the text
// conversions its editor uses and the validation every profile passes
// before the editor hands it back.

#include "core/base/json.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

// JSON objects: the profile, its seven days of hours, one special day.
using PointProfileProperties = Json;
using WeeklyHours = Json;
using SpecialDay = Json;

inline constexpr std::array<const char*, 7> kWeekdayKeys = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
inline constexpr std::size_t kSpecialDaysLimit = 60;
inline constexpr std::size_t kSpecialDayNoteLimit = 120;
inline constexpr std::size_t kPointAddressLimit = 200;
inline constexpr std::size_t kPointPhoneLimit = 40;

// "понедельник" … "воскресенье" for "mon" … "sun"; empty for another key.
std::string weekdayName(std::string_view dayKey);
// The name with its first letter upper-cased ("Понедельник").
std::string weekdayLabel(std::string_view dayKey);

// "9" → "09:00", "9.30" → "09:30", "24" → "24:00"; any other text trimmed
// and unchanged, for the validation to refuse.
std::string normaliseTimeText(std::string_view text);
// HH:MM from 00:00 to 23:59, or 24:00.
bool isProfileTimeText(const Json& value);
// "1.2.2026" → "2026-02-01"; none for another form or a date that does not
// exist.
std::optional<std::string> parseDottedDate(std::string_view text);
// "2026-02-01" → "01.02.2026"; another text unchanged.
std::string formatIsoDateDotted(std::string_view text);
// A text YYYY-MM-DD naming a real calendar date.
bool isIsoCalendarDate(const Json& value);
// A text within `limit` UTF-16 units, without surrounding white space and
// without control, format or line-separator characters.
bool isOneLineText(const Json& value, std::size_t limit);

// None when the profile is acceptable, else the first failing check's
// message, beginning with the entry title in guillemets.
std::optional<std::string> validatePointProfileProperties(const std::string& title,
                                                          const PointProfileProperties& properties);

}  // namespace nurv
