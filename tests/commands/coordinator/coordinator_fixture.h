#pragma once
// A shell coordinator over a host in the shell's configuration, with a
// session provider the test steers: the session it answers, or a failure.

#include "commands/coordinator/app_shell_coordinator.h"
#include "commands/host/runtime/client_pilot_runtime_host.h"
#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace nurv::testing {

inline CoordinatorHostSession coordinatorTestSession(std::int64_t generation = 3, std::string pointId = "point-1") {
    return CoordinatorHostSession{generation, "user-7", "device-9", std::move(pointId)};
}

// The status of a pilot that a runtime made ready online.
inline ClientPilotStatus readyOnlinePilotStatus() {
    ClientPilotStatus status = initialClientPilotStatus();
    status.readiness = ClientPilotReadiness::readyOnline;
    status.reason = "ready";
    status.onlineReady = true;
    return status;
}

struct CoordinatorProviderState {
    std::optional<CoordinatorHostSession> present;
    bool fails = false;
    int calls = 0;
};

class CoordinatorTest : public ::testing::Test {
public:
    void SetUp() override {
        provider = std::make_shared<CoordinatorProviderState>();
        host = ClientPilotRuntimeHost::create(shellClientPilotRuntimeHostInputs());
        std::shared_ptr<CoordinatorProviderState> state = provider;
        coordinator = AppShellCoordinator::create(host, [state]() -> std::optional<CoordinatorHostSession> {
            ++state->calls;
            if (state->fails) throw StateError("provider broke");
            return state->present;
        });
    }

    // The shell and the coordinator both on `session`.
    void attach(const CoordinatorHostSession& session = coordinatorTestSession()) {
        provider->present = session;
        coordinator->attachHostSession(session);
    }

    std::shared_ptr<CoordinatorProviderState> provider = std::make_shared<CoordinatorProviderState>();
    std::shared_ptr<ClientPilotRuntimeHost> host;
    std::shared_ptr<AppShellCoordinator> coordinator;
};

}  // namespace nurv::testing
