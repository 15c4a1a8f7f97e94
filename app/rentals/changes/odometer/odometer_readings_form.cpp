/*
 * Turns the caller's items into form state, checks the typed texts and gives back the readings.
 * The texts are held in maps keyed by item id, which initOdometerReadingsForm fills for each
 * entry; the later functions look them up there and rely on the key being present. Validity comes
 * from normalizeOdometerKm, so the checks and the final values follow the same rule.
 */
#include "rentals/changes/odometer/odometer_readings_form.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "rentals/operations/store/odometer_readings.h"

#include <algorithm>

namespace nurv {

namespace {

// Hundredths of a kilometre of a valid value.
long long odometerHundredths(const std::string& text) {
    std::string value = normalizeOdometerKm(Json(text));
    // With two decimals in the normalised text, dropping the point gives hundredths: "12.5"
    // becomes "12.50" and then 1250. Whole numbers compare exactly, and at most 12 digits fit a
    // long long. An invalid text throws, so callers check first.
    value.erase(std::remove(value.begin(), value.end(), '.'), value.end());
    return std::stoll(value);
}

}  // namespace

std::vector<OdometerEntry> odometerEntriesOf(const Json& items) {
    std::vector<OdometerEntry> entries;
    if (!items.is_array()) return entries;
    for (const Json& item : items) {
        if (!item.is_object()) continue;
        OdometerEntry entry;
        entry.itemId = jsonTextForm(item.value("item_id", Json()));
        entry.label = jsonTextForm(item.value("label", Json()));
        const Json start = item.value("start_km", Json());
        // A null start stays absent instead of becoming text.
        if (!start.is_null()) entry.startKm = jsonTextForm(start);
        entries.push_back(std::move(entry));
    }
    return entries;
}

OdometerReadingsFormState initOdometerReadingsForm(std::vector<OdometerEntry> entries, bool returnMode) {
    OdometerReadingsFormState state;
    state.returnMode = returnMode;
    for (const OdometerEntry& entry : entries) {
        state.startTexts[entry.itemId] = entry.startKm.value_or(std::string());
        state.endTexts[entry.itemId] = std::string();
    }
    // Moved only after the loop, which still reads the entries.
    state.entries = std::move(entries);
    return state;
}

bool isValidOdometerKm(const std::string& text) {
    try {
        normalizeOdometerKm(Json(text));
        return true;
    } catch (const StateError&) {
        return false;
    }
}

std::optional<std::string> odometerStartError(const std::string& start) {
    if (trimText(start).empty() || isValidOdometerKm(start)) return std::nullopt;
    return std::string("Нужно неотрицательное число, до 2 знаков после запятой");
}

std::optional<std::string> odometerEndError(const std::string& start, const std::string& end) {
    if (trimText(end).empty()) return std::nullopt;
    // A blank start is not a valid value, so an end typed without a start is an error here,
    // although odometerStartError accepts the blank.
    if (!isValidOdometerKm(end) || !isValidOdometerKm(start)) {
        return std::string("Нужны корректные показания выдачи и возврата");
    }
    if (odometerHundredths(end) < odometerHundredths(start)) return std::string("Показание меньше, чем при выдаче");
    return std::nullopt;
}

bool odometerFormValid(const OdometerReadingsFormState& state) {
    for (const OdometerEntry& entry : state.entries) {
        const std::string& start = state.startTexts.at(entry.itemId);
        if (odometerStartError(start)) return false;
        if (state.returnMode && odometerEndError(start, state.endTexts.at(entry.itemId))) return false;
    }
    return true;
}

std::optional<Json> odometerFormReadings(const OdometerReadingsFormState& state) {
    // None means an invalid field; an empty array means valid fields with nothing to record.
    if (!odometerFormValid(state)) return std::nullopt;
    Json readings = Json::array();
    for (const OdometerEntry& entry : state.entries) {
        const std::string start = trimText(state.startTexts.at(entry.itemId));
        const std::string end = trimText(state.endTexts.at(entry.itemId));
        // At a return, a start without an end is left out as a whole.
        if (start.empty() || (state.returnMode && end.empty())) continue;
        Json reading = Json::object();
        reading["item_id"] = entry.itemId;
        reading["start_km"] = normalizeOdometerKm(Json(start));
        if (state.returnMode) reading["end_km"] = normalizeOdometerKm(Json(end));
        readings.push_back(std::move(reading));
    }
    return readings;
}

}  // namespace nurv
