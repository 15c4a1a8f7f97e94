#pragma once
// The analytics toolbar's two exports as the application runs them: the
// system save dialog over the screen's window, the file built by the
// reports subsystem, the outcome as a 4-second message at the screen's foot.

#include "analytics/screens/section/analytics_section.h"

namespace nurv {

AnalyticsSectionServices analyticsExportServices();

}  // namespace nurv
