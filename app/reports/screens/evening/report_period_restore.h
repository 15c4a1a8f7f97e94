#pragma once
// Once per sign-in, the period restored from the UI preferences
// ("reports.date.*", read into the workspace state at sign-in) becomes the
// report period, before the reports section loads its first report (the
// section's opening, or an evening report run before it sets its day); a
// report of another period held then is dropped, so the opening loads anew.

#include <cstdint>

namespace nurv {

class AppShellRuntime;

// `adoptedLogin` remembers the sign-in whose period was taken already; true
// when the period changed (the report of the new one is still to load).
bool adoptRestoredReportPeriod(AppShellRuntime& runtime, std::int64_t& adoptedLogin);

}  // namespace nurv
