#pragma once
// The analytics screen's period presets, the category picker's options and
// the dates of its file names.

#include "cache/lists/report_snapshot.h"
#include "cache/records/inventory_item_record.h"
#include "cache/store/rental_point.h"
#include "core/base/clock.h"
#include "core/base/instant.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

// Local midnight of the first day of the current month.
Instant startOfCurrentMonth(const Clock& clock);
// "today", "week" or "month" when the period is exactly that preset ending
// today; none otherwise. The preset last pressed wins when the period is
// its own (on the first of a month «Месяц» and «Сегодня» give the same
// days), else they are tested in that order.
std::optional<std::string> analyticsPeriodKey(const std::optional<Instant>& from, const std::optional<Instant>& to,
                                              const Clock& clock,
                                              const std::optional<std::string>& pressed = std::nullopt);
// The period of a preset key: week (today − 6 days, today), month (first of
// the month, today), anything else (today, today).
std::pair<Instant, Instant> analyticsPresetPeriod(const std::string& key, const Clock& clock);

// The categories of the point's items (all items without a point) and of
// the snapshot's category loads, once each, by lower-cased text.
std::vector<std::string> analyticsCategoryList(const std::vector<InventoryItemRecord>& inventory,
                                               const std::optional<RentalPoint>& point, const ReportSnapshot* snapshot);
// The chosen category when the list holds it, else none.
std::optional<std::string> effectiveAnalyticsCategory(const std::optional<std::string>& chosen,
                                                      const std::vector<std::string>& categories);

}  // namespace nurv
