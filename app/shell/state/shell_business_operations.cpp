#include "shell/state/shell_business_operations.h"

#include "shell/state/app_shell_runtime.h"

namespace nurv {

std::unique_ptr<BusinessOperationStore> shellBusinessOperationStore(AppShellRuntime& runtime) {
    AppShellState* state = &runtime.state;
    auto store = std::make_unique<BusinessOperationStore>(
        runtime.services.syncTransport.get().database(), [state] { return state->actorUserId; },
        []() -> QCoro::Task<void> { co_return; }, state->clock(),
        runtime.services.entityCache.get().analyticsProjection());
    // Each staged operation goes out at once, batched with what waits.
    store->setStagedListener(runtime.storedOperationListener());
    return store;
}

}  // namespace nurv
