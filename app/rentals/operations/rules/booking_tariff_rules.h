#pragma once
// The tariff rules that the booking and rental forms apply to a selection
// of items: whether its tariff counts in whole days, whether extras come
// with their main item and every category has a tariff, the period text of
// a SUP preset and the period of the night tariff. Pure functions of their
// arguments and the current category registry.

#include "cache/records/inventory_item_record.h"
#include "core/base/instant.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

inline constexpr const char* kExtraWithoutMainItemPrefix = "Сначала выбери основной инвентарь категории «";
inline constexpr const char* kExtraWithoutMainItemSuffix = "», затем его допоборудование.";
inline constexpr const char* kCategoryWithoutTariffMessage =
    "Для одной из выбранных категорий нет загруженного действующего тарифа. Синхронизируй категории или выбери "
    "другой инвентарь.";

// With a category tariff for the items and kind: its base length is at
// least a day and a whole number of days and its extension step a whole
// number of days (0 counts). Without one: the normalised kind is "daily" or
// "sup_daily", or some item is partner equipment.
bool isWholeDayTariff(const std::vector<InventoryItemRecord>& items, const std::string& tariffKind);

// None when the selection passes; else the refusal of the first extra whose
// main category is not selected (items with a pricing snapshot are never
// refused by it), else the refusal of a category without a tariff for the
// kind. Only category items are looked at.
std::optional<std::string> equipmentRuleMessage(const std::vector<InventoryItemRecord>& items,
                                                const std::string& tariffKind);

// The period text of the kind's SUP preset: "до 22:00", "24 часа",
// "7 суток", "30 суток", else "SUP".
std::string supPresetLabel(std::string_view tariffKind);

// 20:00 local time of the moment's day when the moment is earlier, else the
// moment itself.
Instant nightTariffStart(const Instant& moment);
// 10:30 local time of the day after the moment's day.
Instant nightTariffEnd(const Instant& moment);

}  // namespace nurv
