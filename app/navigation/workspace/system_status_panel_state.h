#pragma once
// The system status panel's start-up: it loads the status snapshot at once,
// shows busy while the load runs and an error flag when it failed.

#include <QCoroTask>

#include <functional>

namespace nurv {

struct SystemStatusPanelState {
    bool busy = false;
    bool error = false;
};

// `state` must outlive the task. Busy and no error while `loadSnapshot`
// runs; a failure sets the error flag; busy is cleared in every case.
QCoro::Task<void> initSystemStatusPanelState(SystemStatusPanelState* state,
                                             std::function<QCoro::Task<void>()> loadSnapshot);

}  // namespace nurv
