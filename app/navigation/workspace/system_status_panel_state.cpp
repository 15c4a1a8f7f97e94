/*
 * Wraps a snapshot load in the panel's busy flag and turns a thrown std::exception into the error
 * flag and a logged warning.
 */
#include "navigation/workspace/system_status_panel_state.h"

#include <QtGlobal>

#include <exception>

namespace nurv {

QCoro::Task<void> initSystemStatusPanelState(SystemStatusPanelState* state,
                                             std::function<QCoro::Task<void>()> loadSnapshot) {
    // `state` is written again after the await, so it must outlive the task.
    state->busy = true;
    state->error = false;
    try {
        co_await loadSnapshot();
    } catch (const std::exception& error) {
        qWarning("status panel: snapshot not loaded: %s", error.what());
        state->error = true;
    }
    state->busy = false;
}

}  // namespace nurv
