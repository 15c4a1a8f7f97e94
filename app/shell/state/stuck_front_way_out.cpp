#include "shell/state/stuck_front_way_out.h"

#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"
#include "shell/state/app_shell_runtime.h"
#include "sync/transport/stuck_front_ways.h"

#include <exception>
#include <memory>

namespace nurv {

std::optional<StuckFrontEvent> readShellStuckFrontEvent(AppShellRuntime& runtime) {
    if (!runtime.services.syncTransport.isSet() || runtime.state.backend != BackendKind::next) return std::nullopt;
    try {
        const std::shared_ptr<SqliteDatabase> db = runtime.services.syncTransport.get().database().open();
        return readStuckFrontEvent(*db);
    } catch (const std::exception& error) {
        runtime.state.appendDebugLog(std::string("shell:stuck_front_read_error ") + error.what());
        return std::nullopt;
    }
}

QCoro::Task<void> runStuckFrontWayOut(AppShellRuntime* runtime, StuckFrontEvent stuck) {
    if (!runtime->services.syncTransport.isSet()) co_return;
    SyncTransportService& transport = runtime->services.syncTransport.get();
    const StuckFrontWay way = stuckFrontWayOf(stuck.kind);
    runtime->state.appendDebugLog("next:stuck_front way=" + std::to_string(static_cast<int>(way)) +
                                  " event=" + stuck.event.event_id);
    std::exception_ptr failure;
    try {
        if (way == StuckFrontWay::setAside) co_await setAsideStuckFrontEvent(transport, std::move(stuck));
        if (way == StuckFrontWay::reconcile) co_await reconcileHeldEvents(transport);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await runtime->state.showOperationError(kStuckWayOutFailedTitle, failure);
        co_return;
    }
    co_await runtime->triggers.runManualSync();
}

}  // namespace nurv
