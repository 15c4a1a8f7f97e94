#pragma once
// The texts of the rental terms and cost panel: the duration wheel's
// values, an item's tariff line, the details line and availability chip of
// a chosen item's tile, the cost box's first line and the date chip.

#include "cache/records/inventory_item_record.h"
#include "core/base/instant.h"

#include <cstdint>
#include <string>

namespace nurv {

// Daily ("daily" after trimming and lower-casing): started days within
// 1..365. Hourly: "0.5" below an hour, "2", "2.5", else "2:15".
std::string formatDurationWheelValue(std::int64_t minutes, const std::string& mode);

// The five places of the duration wheel, two steps back to two steps on.
struct DurationWheelTexts {
    std::string values[5];
    std::int64_t step = 30;
    bool stepBackOffered = false;
};
DurationWheelTexts durationWheelTexts(std::int64_t minutes, const std::string& mode);
// The change in minutes of n steps: never below one step; 0 when nothing
// changes.
std::int64_t durationWheelDelta(std::int64_t minutes, const std::string& mode, std::int64_t steps);

// "<tariff> · <price>" for a category item (or "Тариф категории не
// загружен"), the SUP day, day-and-night and week prices for a SUP board,
// else "Тариф: " and the regular built-in price.
std::string itemTariffSummary(const InventoryItemRecord& item);
// Number, extra mark, category, size, point, tariff line, ownership and the
// partner's day rule, joined by " · ".
std::string issuedItemDetails(const InventoryItemRecord& item);

enum class AvailabilityTone { neutral, warning, danger };
struct AvailabilityChip {
    std::string text;
    AvailabilityTone tone = AvailabilityTone::neutral;
};
// The item's stored status as the chip shows it.
AvailabilityChip issuedItemAvailability(const InventoryItemRecord& item);

// "Стоимость", else "<n> велосипед(а) · <label>".
std::string costSummaryHeading(std::size_t count, const std::string& durationLabel);
// dd.MM.yyyy of the local date.
std::string dateChipText(const Instant& value);

}  // namespace nurv
