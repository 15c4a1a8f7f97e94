#pragma once
// How an analytics section load ends in the shell state: the start, the
// refusal for a login that is no super-administrator, the one state change
// of a load that finished current, and the failure.

#include "cache/lists/analytics_load_figures.h"

#include <string>

namespace nurv {

class AppShellState;

inline constexpr const char* kAnalyticsLoadFailedPrefix = "Не удалось загрузить аналитику: ";

// Sets the loading flag.
void startAnalyticsLoad(AppShellState& shell);
// Clears the loading flag; while mounted, the status line says that the
// analytics are for super-administrators only.
void refuseAnalyticsLoad(AppShellState& shell);
// Stores every figure, the notices joined by ". ", and clears the loading
// flag, in one state change.
void applyAnalyticsLoadFigures(AppShellState& shell, AnalyticsLoadFigures figures);
// Clears the loading flag, the workbook and the notices (the snapshots and
// the comparison stay) and shows the failure with its text.
void failAnalyticsLoad(AppShellState& shell, const std::string& errorText);

}  // namespace nurv
