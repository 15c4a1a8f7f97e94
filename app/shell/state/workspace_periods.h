#pragma once
// The analytics and report periods of the workspace: the analytics view's
// period callback (whole days, in order, kept in the user's preferences,
// then a new analytics load) and the state change with which the report
// recalculation applies a chosen report period.

#include "cache/store/rental_point.h"

#include <QDate>

#include <functional>
#include <optional>

namespace nurv {

class AppShellState;
class UiPreferenceStore;

// The reports view's period callback: the report recalculation of the
// reports section fills it; empty while that section has none.
struct WorkspacePeriodHooks {
    std::function<void(std::optional<QDate> from, std::optional<QDate> to)> formatPeriodReportRecalculation;
};

// Swaps a reversed period, stores and keeps it, then starts the analytics
// load (not awaited).
void setAnalyticsPeriod(AppShellState& shell, UiPreferenceStore* preferences, std::optional<QDate> from,
                        std::optional<QDate> to);
// The analytics report's own point (none: all points), then the analytics
// load (not awaited); the window's working point stays.
void setAnalyticsPoint(AppShellState& shell, std::optional<RentalPoint> point);
// The report period (the kept dates and the report cache's period, whose
// report is then stale), the chosen period flag and the shell's busy flag
// in one change (the recalculation clears the busy flag when it ends).
void applyReportPeriodSelection(AppShellState& shell, std::optional<QDate> from, std::optional<QDate> to);

}  // namespace nurv
