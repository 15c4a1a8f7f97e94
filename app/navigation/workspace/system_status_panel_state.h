#pragma once
// The system status panel's flags: busy while its snapshot loads, an error
// when the load failed (loadSystemStatusPanel, fiscal/screens).

namespace nurv {

struct SystemStatusPanelState {
    bool busy = false;
    bool error = false;
};

}  // namespace nurv
