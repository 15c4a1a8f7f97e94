#pragma once
// The home section's work desk over the shell's runtime: its inputs read
// from the signed-in user's scope and the cache (only the running rentals,
// on the cache's index of them), its handlers bound to the shell's roads,
// and an in-place refresh, so that fresh workspace lists reach the shown
// desk without building it anew.

#include "shell/home/work_desk_panel.h"

#include <cstdint>
#include <string>
#include <vector>

class QWidget;

namespace nurv {

class AppShellRuntime;

// The desk's reads of the cache, the running rentals and the open cash
// shifts, kept for the state of the cache they were read at (its change
// counter, which every write of a cache row raises), the backend, the
// points and the login: a refresh that finds them the same reads neither
// again. A missing counter reads every time.
struct WorkDeskCacheReads {
    std::int64_t generation = 0;
    std::int64_t loginGeneration = 0;
    bool rentalsRead = false;
    std::vector<RentalPoint> points;
    std::vector<RentalRecord> rentals;
    std::vector<EmployeeShiftRecord> shifts;
};

// What the desk shows now, and the key of its identity; the cache's rows
// from `kept` when it holds them for the cache as it is, and kept there.
WorkDeskInputs shellWorkDeskInputs(AppShellRuntime& runtime, std::string* identityKey = nullptr,
                                   WorkDeskCacheReads* kept = nullptr);
WorkDeskHandlers shellWorkDeskHandlers(AppShellRuntime& runtime);

// A new desk with its inputs; its section refresh takes the runtime's
// current inputs into the same panel. The caller owns it; the runtime
// outlives it.
WorkDeskPanel* buildShellWorkDesk(AppShellRuntime& runtime, QWidget* parent = nullptr);

}  // namespace nurv
