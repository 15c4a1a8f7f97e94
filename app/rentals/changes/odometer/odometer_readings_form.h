#pragma once
// The odometer readings dialog without its widgets: one block per rented
// item with the reading at issue and, at a return, the reading at return;
// the checks of each field and the readings the dialog closes with. A field
// left empty is no reading, never a zero one.

#include "core/base/json.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct OdometerEntry {
    std::string itemId;
    std::string label;
    std::optional<std::string> startKm;  // recorded at issue (return mode)
};

struct OdometerReadingsFormState {
    std::vector<OdometerEntry> entries;
    bool returnMode = false;
    std::map<std::string, std::string> startTexts;
    std::map<std::string, std::string> endTexts;
};

// The entries of the caller's maps ("item_id", "label", "start_km").
std::vector<OdometerEntry> odometerEntriesOf(const Json& items);
OdometerReadingsFormState initOdometerReadingsForm(std::vector<OdometerEntry> entries, bool returnMode);

// 1 to 10 digits, optionally a point or comma and 1 or 2 more digits, after
// trimming.
bool isValidOdometerKm(const std::string& text);
// "Нужно неотрицательное число, до 2 знаков после запятой" for a filled
// field that is not a kilometre value.
std::optional<std::string> odometerStartError(const std::string& start);
// "Нужны корректные показания выдачи и возврата" unless both are values,
// "Показание меньше, чем при выдаче" for an end below the start.
std::optional<std::string> odometerEndError(const std::string& start, const std::string& end);
bool odometerFormValid(const OdometerReadingsFormState& state);
// One reading per entry with a start (and, at a return, an end), in entry
// order, the values written with two decimals; none while a field is invalid.
std::optional<Json> odometerFormReadings(const OdometerReadingsFormState& state);

}  // namespace nurv
