/*
 * Validates a point's profile held as loose JSON and converts the hour and date texts typed for
 * it. validatePointProfileProperties runs its checks in a fixed order (weekly hours, booking
 * window, special days, site fields, coordinates, time zone) and returns at the first failure, so
 * the user sees one message at a time. Inside it a check answers with an optional message, where
 * nullopt means acceptable. The conversions do not judge ranges: "99" leaves normaliseTimeText as
 * "99:00" and isProfileTimeText refuses it afterwards. The only shared data are constant tables
 * and patterns compiled on first use.
 */
#include "staff/points/point_profile_properties.h"

#include "core/base/text.h"

#include <QDate>

#include <cmath>
#include <regex>
#include <set>

namespace nurv {
namespace {

// Must stay in the order of kWeekdayKeys, because weekdayName uses the index of the key to pick
// the name.
constexpr std::array<const char*, 7> kProfileWeekdayNames = {"понедельник", "вторник", "среда",      "четверг",
                                                             "пятница",     "суббота", "воскресенье"};

std::string profileTitle(const std::string& title) { return "«" + title + "»"; }

// Needs a text that isProfileTimeText has accepted, since the positions are fixed and std::stoi
// throws on non-digits. "10:30" gives 10 * 60 + 30 = 630, and "24:00" gives 1440, which sorts
// after every other time of the day.
int minutesOf(const std::string& time) { return std::stoi(time.substr(0, 2)) * 60 + std::stoi(time.substr(3, 2)); }

// Works on whole Unicode code points in decimal. Besides the control ranges it covers invisible
// characters such as the soft hyphen (173), zero-width and direction marks (8203 to 8207) and the
// byte order mark (65279). The ordinary blank, 32, is allowed.
bool forbiddenCodeUnit(char32_t c) {
    return c <= 31 || (c >= 127 && c <= 159) || c == 173 || (c >= 8203 && c <= 8207) || (c >= 8232 && c <= 8238) ||
           (c >= 8288 && c <= 8303) || c == 65279;
}

// The hours of one day: none for a valid day or a closed one, else the
// message.
std::optional<std::string> weeklyCheck(const std::string& title, const Json* value, const std::string& what) {
    // An equal size together with the presence of every key proves that the object has exactly the
    // seven day keys, so an extra or misspelt key fails too. The && in the loop also keeps a null
    // pointer from being dereferenced.
    bool complete = value != nullptr && value->is_object() && value->size() == kWeekdayKeys.size();
    if (complete)
        for (const char* key : kWeekdayKeys) complete = complete && value->contains(key);
    if (!complete) return profileTitle(title) + ": " + what + " — нужны все семь дней недели.";
    for (const char* key : kWeekdayKeys) {
        const Json& day = (*value)[key];
        // A closed day is an explicit null; leaving its key out has already failed above.
        if (day.is_null()) continue;
        const std::string prefix = profileTitle(title) + ", " + weekdayName(key) + ": ";
        const Json* open = findMember(day, "open");
        const Json* close = findMember(day, "close");
        if (!day.is_object() || open == nullptr || close == nullptr || !isProfileTimeText(*open) ||
            !isProfileTimeText(*close))
            return prefix + "время пишется как ЧЧ:ММ, например 10:00.";
        // Equal times are refused as well. Hours past midnight do not fit in one day: 22:00 to
        // 02:00 compares 1320 with 120 and fails, while a day ending at midnight is written with
        // 24:00.
        if (minutesOf(open->get<std::string>()) >= minutesOf(close->get<std::string>()))
            return prefix + "закрытие должно быть позже открытия.";
    }
    return std::nullopt;
}

// Accepts two shapes besides the date and an optional note: "closed" alone, or "open" with
// "close". The date itself is checked by the caller.
bool validSpecialDayShape(const Json& entry) {
    if (!entry.is_object()) return false;
    if (const Json* note = findMember(entry, "note"); note != nullptr && !isOneLineText(*note, kSpecialDayNoteLimit))
        return false;
    // Comparing the remaining keys as a set ignores their order and makes any unknown key fail
    // both shapes, as does mixing "closed" with hours.
    std::set<std::string> keys;
    for (const auto& [key, value] : entry.items())
        if (key != "date" && key != "note") keys.insert(key);
    // Only true is accepted here: an entry with "closed": false says nothing about its hours.
    if (keys == std::set<std::string>{"closed"}) return entry["closed"].is_boolean() && entry["closed"].get<bool>();
    if (keys != std::set<std::string>{"open", "close"}) return false;
    if (!isProfileTimeText(entry["open"]) || !isProfileTimeText(entry["close"])) return false;
    return minutesOf(entry["open"].get<std::string>()) < minutesOf(entry["close"].get<std::string>());
}

bool isNullOrMissing(const Json* value) { return value == nullptr || value->is_null(); }

}  // namespace

std::string weekdayName(std::string_view dayKey) {
    for (std::size_t i = 0; i < kWeekdayKeys.size(); ++i)
        if (dayKey == kWeekdayKeys[i]) return kProfileWeekdayNames[i];
    return {};
}

std::string weekdayLabel(std::string_view dayKey) {
    // The first letter is taken from a QString because a Cyrillic letter fills two bytes in UTF-8
    // but one UTF-16 unit.
    const QString name = toQString(weekdayName(dayKey));
    if (name.isEmpty()) return {};
    return toStdString(name.left(1).toUpper() + name.mid(1));
}

std::string normaliseTimeText(std::string_view text) {
    // Minutes need two digits when present, so "9:5" does not match and comes back as typed.
    static const std::regex pattern(R"(^(\d{1,2})(?:[:.](\d{2}))?$)");
    std::string trimmed = trimText(text);
    std::smatch match;
    if (!std::regex_match(trimmed, match, pattern)) return trimmed;
    std::string hours = match[1].str();
    if (hours.size() == 1) hours = "0" + hours;
    return hours + ":" + (match[2].matched ? match[2].str() : std::string("00"));
}

bool isProfileTimeText(const Json& value) {
    // 24:00 is a separate alternative so that 24:30 stays refused. The hour needs two digits, so
    // "9:00" passes only after normaliseTimeText has padded it.
    static const std::regex pattern(R"(^(?:(?:[01]\d|2[0-3]):[0-5]\d|24:00)$)");
    return value.is_string() && std::regex_match(value.get<std::string>(), pattern);
}

std::optional<std::string> parseDottedDate(std::string_view text) {
    static const std::regex pattern(R"(^(\d{1,2})\.(\d{1,2})\.(\d{4})$)");
    const std::string trimmed = trimText(text);
    std::smatch match;
    if (!std::regex_match(trimmed, match, pattern)) return std::nullopt;
    const auto padded = [](std::string part) { return part.size() == 1 ? "0" + part : part; };
    std::string iso = match[3].str() + "-" + padded(match[2].str()) + "-" + padded(match[1].str());
    // The pattern checks only the form: "31.2.2026" becomes "2026-02-31" and is dropped here.
    if (!isIsoCalendarDate(Json(iso))) return std::nullopt;
    return iso;
}

std::string formatIsoDateDotted(std::string_view text) {
    const std::string value(text);
    const std::size_t first = value.find('-');
    const std::size_t second = first == std::string::npos ? first : value.find('-', first + 1);
    // Exactly two hyphens are required; neither digits nor the calendar are checked.
    if (second == std::string::npos || value.find('-', second + 1) != std::string::npos) return value;
    // For "2026-02-01" the hyphens are at 4 and 7, so the parts are "01", "02" (two characters
    // from 5) and "2026".
    return value.substr(second + 1) + "." + value.substr(first + 1, second - first - 1) + "." + value.substr(0, first);
}

bool isIsoCalendarDate(const Json& value) {
    static const std::regex pattern(R"(^(\d{4})-(\d{2})-(\d{2})$)");
    if (!value.is_string()) return false;
    const std::string text = value.get<std::string>();
    std::smatch match;
    if (!std::regex_match(text, match, pattern)) return false;
    // The pattern has ensured short runs of digits, so std::stoi cannot throw. QDate rejects days
    // such as 2026-02-30 and the year 0000.
    return QDate(std::stoi(match[1].str()), std::stoi(match[2].str()), std::stoi(match[3].str())).isValid();
}

bool isOneLineText(const Json& value, std::size_t limit) {
    if (!value.is_string()) return false;
    const std::string text = value.get<std::string>();
    // An empty text passes this and the loop below, so callers that need a value must test for it
    // themselves. A character outside the basic plane counts as two units.
    if (utf16Length(text) > limit || trimText(text) != text) return false;
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8CodePoint point = decodeUtf8At(text, pos);
        if (!point.valid || forbiddenCodeUnit(point.codePoint)) return false;
        pos += point.length;
    }
    return true;
}

std::optional<std::string> validatePointProfileProperties(const std::string& title,
                                                          const PointProfileProperties& properties) {
    const Json empty = Json::object();
    // A profile that is not an object is treated as an empty one and so fails the weekly check
    // with its message. Both branches are lvalues of one type, so the reference binds without a
    // copy.
    const Json& object = properties.is_object() ? properties : empty;
    if (auto failure = weeklyCheck(title, findMember(object, "weekly"), "часы работы")) return failure;
    // The own booking window is optional, but once given it must hold a full week; a value of
    // another type leaves weekly null and fails the same check.
    if (const Json* window = findMember(object, "booking_window"); !isNullOrMissing(window)) {
        const Json* weekly = window->is_object() ? findMember(*window, "weekly") : nullptr;
        if (auto failure = weeklyCheck(title, weekly, "часы онлайн-брони")) return failure;
    }
    const Json* exceptions = findMember(object, "exceptions");
    // The list is required even when there are no special days; an empty array passes, and so do
    // exactly 60 entries.
    if (exceptions == nullptr || !exceptions->is_array() || exceptions->size() > kSpecialDaysLimit)
        return profileTitle(title) + ": особых дней — не больше " + std::to_string(kSpecialDaysLimit) + ".";
    std::set<std::string> seen;
    for (const Json& entry : *exceptions) {
        const Json* date = entry.is_object() ? findMember(entry, "date") : nullptr;
        // The date comes first because the later messages name the day by it.
        if (date == nullptr || !isIsoCalendarDate(*date)) return profileTitle(title) + ": у особого дня нужна дата.";
        const std::string day = date->get<std::string>();
        if (!seen.insert(day).second) return profileTitle(title) + ": особый день " + day + " указан дважды.";
        if (!validSpecialDayShape(entry))
            return profileTitle(title) + ", особый день " + day +
                   ": либо «выходной», либо часы работы (закрытие позже открытия); примечание — до 120 символов.";
    }
    const auto lineField = [&](const char* key, const char* field, std::size_t limit) -> std::optional<std::string> {
        const Json* value = findMember(object, key);
        if (value != nullptr && isOneLineText(*value, limit)) return std::nullopt;
        return profileTitle(title) + ": " + field + " — до " + std::to_string(limit) + " " +
               russianPlural(static_cast<long long>(limit), "символа", "символов", "символов") + ", одной строкой.";
    };
    if (auto failure = lineField("address", "адрес", kPointAddressLimit)) return failure;
    if (auto failure = lineField("phone", "телефон", kPointPhoneLimit)) return failure;
    static const std::regex digits(R"(^\d{1,32}$)");
    const Json* firm = findMember(object, "twogis_firm_id");
    // The number may be left empty, but the key must be there and hold a string.
    const bool firmEmpty = firm != nullptr && firm->is_string() && firm->get<std::string>().empty();
    if (!firmEmpty && (firm == nullptr || !firm->is_string() || !std::regex_match(firm->get<std::string>(), digits)))
        return profileTitle(title) + ": номер организации в 2ГИС — только цифры.";
    const Json* latitude = findMember(object, "latitude");
    const Json* longitude = findMember(object, "longitude");
    // Null and missing count alike, so null latitude with no longitude key passes, while one
    // number alone fails.
    if (isNullOrMissing(latitude) != isNullOrMissing(longitude))
        return profileTitle(title) + ": координаты нужны обе — широта и долгота — или ни одной.";
    const auto within = [](const Json* value, double limit) {
        if (isNullOrMissing(value)) return true;
        if (!value->is_number()) return false;
        const double number = value->get<double>();
        // Bounds are inclusive, and NaN or infinity is refused explicitly.
        return std::isfinite(number) && number >= -limit && number <= limit;
    };
    if (!within(latitude, 90) || !within(longitude, 180))
        return profileTitle(title) + ": широта — от \u221290 до 90, долгота — от \u2212180 до 180.";
    const Json* timezone = findMember(object, "timezone");
    if (timezone == nullptr || !timezone->is_string() || timezone->get<std::string>().empty())
        return profileTitle(title) + ": неизвестный часовой пояс.";
    return std::nullopt;
}

}  // namespace nurv
