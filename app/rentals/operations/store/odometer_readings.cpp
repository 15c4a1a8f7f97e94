/*
 * Normalises kilometre readings to two-decimal text and merges those of an operation into the
 * cached rental items. validateOdometerReadings takes one reading at a time: it finds the item,
 * checks its rental and status, settles the start and end values and writes the payload back
 * before the next reading. Earlier items are thus already updated when a later reading is refused,
 * and the surrounding transaction has to be rolled back. normalizeOdometerKm serves both the new
 * input and the stored values it is compared with.
 */
#include "rentals/operations/store/odometer_readings.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/real_from_text.h"

#include <algorithm>
#include <regex>
#include <set>

namespace nurv {

namespace {

constexpr std::size_t kMaxReadings = 100;
const char* const kBelowStart = "Показание возврата не может быть меньше показания выдачи.";

const Json kOdometerReadingsNull;

const Json& odometerReadingsMember(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? kOdometerReadingsNull : *found;
}

// Kilometres in hundredths; stored values are compared as numbers.
std::int64_t hundredths(const std::string& kilometres) {
    const std::size_t point = kilometres.find('.');
    const std::string whole = kilometres.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : kilometres.substr(point + 1);
    // Pads on the right, so "12.5" counts 50 hundredths and gives 1250, not 1205; a missing
    // fraction becomes "00".
    fraction.resize(2, '0');
    // The caller's pattern allows at most ten whole digits, which keeps the result below 10^12 and
    // the conversions in range.
    return std::stoll(whole) * 100 + std::stoll(fraction);
}

double storedKilometres(const Json& value) {
    const std::string text = trimText(jsonTextForm(value));
    const std::optional<double> parsed = realFromText(text);
    // Unreadable stored text ends in a FormatError, not in the StateError that refused input
    // raises.
    if (!parsed) throw FormatError("Invalid double: " + text);
    return *parsed;
}

}  // namespace

std::string normalizeOdometerKm(const Json& value) {
    static const std::regex pattern("^\\d{1,10}(?:\\.\\d{1,2})?$");
    const char* const refusal = "Укажи неотрицательный пробег с точностью до 0,01 км.";
    if (value.is_null()) throw StateError(refusal);
    std::string text = trimText(jsonTextForm(value));
    // The comma has to be replaced before the match, since the pattern knows only the point.
    std::replace(text.begin(), text.end(), ',', '.');
    if (!std::regex_match(text, pattern)) throw StateError(refusal);
    const std::int64_t value100 = hundredths(text);
    std::string fraction = std::to_string(value100 % 100);
    // The remainder loses its leading zero: "007,05" becomes 705 hundredths, the remainder 5 is
    // padded to "05", and the result is "7.05".
    if (fraction.size() < 2) fraction.insert(0, "0");
    return std::to_string(value100 / 100) + "." + fraction;
}

void validateOdometerReadings(SqliteDatabase& tx, const Json& operation) {
    const Json& readings = odometerReadingsMember(operation, "odometer_readings");
    if (readings.is_null()) return;
    if (!readings.is_array() || readings.size() > kMaxReadings) throw StateError("Некорректный список одометров.");
    std::set<std::string> seen;
    for (const Json& reading : readings) {
        if (!reading.is_object()) throw StateError("Некорректное показание одометра.");
        const std::string itemId = jsonTextForm(odometerReadingsMember(reading, "item_id"));
        // One item may appear only once, so a single reading settles both of its values.
        if (!seen.insert(itemId).second) throw StateError("Повтор предмета в показаниях.");
        const std::vector<Json> rows = tx.query(
            "SELECT * FROM next_entity_cache WHERE entity_type = ? AND entity_id = ?", {"rental_items", itemId});
        if (rows.size() != 1) throw StateError("Не найдена позиция проката для одометра.");
        Json item = decodeEntityPayload(rows.front());

        if (odometerReadingsMember(item, "rental_id") != odometerReadingsMember(operation, "rental_id")) {
            throw StateError("Одометр относится к другому прокату.");
        }
        const Json& status = odometerReadingsMember(item, "status");
        if (status == Json("cancelled") || status == Json("canceled")) {
            throw StateError("Нельзя дописывать пробег отменённой позиции.");
        }
        const Json& endInput = odometerReadingsMember(reading, "end_km");
        // The status is the cached one, so a return must already be written to the item row before
        // its end reading is accepted.
        if (!endInput.is_null() && status != Json("completed") && status != Json("closed") &&
            status != Json("returned")) {
            throw StateError("Показание возврата допустимо только при возврате позиции.");
        }
        const Json& startInput = odometerReadingsMember(reading, "start_km");
        // A value left out of the reading falls back to the stored one, so an end alone can be
        // added to an item that already has its start.
        const Json start = startInput.is_null() ? odometerReadingsMember(item, "odometer_start_km")
                                                : Json(normalizeOdometerKm(startInput));
        const Json end =
            endInput.is_null() ? odometerReadingsMember(item, "odometer_end_km") : Json(normalizeOdometerKm(endInput));
        if (start.is_null()) throw StateError(kBelowStart);
        // Compared as numbers because text order would put "9.50" after "10.00".
        if (!end.is_null() && storedKilometres(end) < storedKilometres(start)) throw StateError(kBelowStart);

        for (const auto& [key, next] : {std::pair<const char*, const Json*>{"odometer_start_km", &start},
                                        std::pair<const char*, const Json*>{"odometer_end_km", &end}}) {
            const Json& stored = odometerReadingsMember(item, key);
            // Normalising both sides lets a stored 12.5 be repeated as "12.50", while 12.51 is
            // refused.
            if (!stored.is_null() && normalizeOdometerKm(stored) != normalizeOdometerKm(*next)) {
                throw StateError("Сохранённое показание нельзя переписать.");
            }
            // An end that is still unknown is written as an explicit null and can be filled in
            // later.
            item[key] = *next;
        }
        tx.execute("UPDATE next_entity_cache SET payload_json = ? WHERE entity_type = ? AND entity_id = ?",
                   {item.dump(), "rental_items", itemId});
    }
}

}  // namespace nurv
