#pragma once
// The offline window of one server client: after the network proved
// unreachable, requests are refused at once for 15 s instead of waiting for
// their own failures. Read and written on the event loop only.

#include "core/base/clock.h"

#include <optional>

namespace nurv {

class OfflineWindow {
public:
    static constexpr Duration length = std::chrono::seconds(15);

    explicit OfflineWindow(Clock& clock) : clock_(&clock) {}

    // Opens (or reopens) the window until now + 15 s.
    void open();
    // Any answer from the server closes it.
    void clear() { until_.reset(); }
    // True while the window lies in the future; an expired window is cleared.
    bool isOpen();
    // Raises ApiOfflineError while the window is open.
    void throwIfOffline();

private:
    Clock* clock_;
    std::optional<Duration> until_;  // on the monotonic reading
};

}  // namespace nurv
