#pragma once
// The analytics and report periods kept in the bound user's in-memory
// preferences (never in the settings table): each bound as yyyy-MM-dd, an
// open bound as the empty text. Without a store nothing is kept.

#include <QDate>

#include <optional>

namespace nurv {

class UiPreferenceStore;

inline constexpr const char* kAnalyticsDateFromKey = "analytics.date.from";
inline constexpr const char* kAnalyticsDateToKey = "analytics.date.to";
inline constexpr const char* kReportsDateFromKey = "reports.date.from";
inline constexpr const char* kReportsDateToKey = "reports.date.to";

void persistAnalyticsPeriod(UiPreferenceStore* store, const std::optional<QDate>& from, const std::optional<QDate>& to);
void persistReportPeriod(UiPreferenceStore* store, const std::optional<QDate>& from, const std::optional<QDate>& to);

}  // namespace nurv
