#pragma once
// What the shell runs after every device registration: the readiness gate
// around the pilot's drain, and the serial client directory activation that
// follows a good synchronisation. Overlapping gates share one drain
// completer, which completes once the last of them has left.
//
// With the pilot disabled the gate logs the not-ready line, lets the client
// directory runtime go and leaves; it never throws to the registration.

#include "commands/coordinator/app_shell_coordinator.h"
#include "commands/coordinator/client_directory_synchronization.h"
#include "core/async/async_completion.h"
#include "core/async/keyed_serializer.h"
#include "session/records/auth_session.h"
#include "session/records/device_session.h"
#include "session/scope/session_shell_state.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kClientDirectoryActivationFailedText =
    "Каталог клиентов временно недоступен. Данные безопасно скрыты.";

// The not-ready line of a status: "<prefix> phase=<readiness> reason=<reason>".
std::string pilotReadinessLogLine(const char* event, const ClientPilotStatus& status);

// The steps around the gate that this client leaves empty.
struct PilotReadinessHooks {
    // The rental close workspace re-evaluates its payout prompt, which waits
    // for the drain completer.
    std::function<QCoro::Task<void>()> reevaluatePayoutPrompt;
    // Drains the pilot for the registered device.
    std::function<QCoro::Task<void>(DeviceSession)> drainRegisteredDevice;
    // The attached runtime's bootstrap drain, run by the directory
    // synchronisation.
    DirectoryBootstrapDrain bootstrapDrain;
};

class PilotReadinessGate {
public:
    PilotReadinessGate(SessionShellState& shell, std::shared_ptr<AppShellCoordinator> coordinator,
                       PilotReadinessHooks hooks = {})
        : shell_(&shell), coordinator_(std::move(coordinator)), hooks_(std::move(hooks)) {}

    SessionShellState& shell() const { return *shell_; }
    const std::shared_ptr<AppShellCoordinator>& coordinator() const { return coordinator_; }
    const PilotReadinessHooks& hooks() const { return hooks_; }
    KeyedSerializer& activations() { return activations_; }

    int nestedDrains() const { return nestedDrains_; }
    // From the first nested drain until the count is back at 0.
    const std::optional<Completion<void>>& drainCompleter() const { return drainCompleter_; }
    // A new completer when the count is 0, then one more.
    void enterDrain();
    // One less; at 0 the completer completes.
    void leaveDrain();

private:
    SessionShellState* shell_;
    std::shared_ptr<AppShellCoordinator> coordinator_;
    PilotReadinessHooks hooks_;
    KeyedSerializer activations_;
    int nestedDrains_ = 0;
    std::optional<Completion<void>> drainCompleter_;
};

// The host's directory synchronisation as a guarded operation: its outcome
// stands only while the coordinator's ticket still holds afterwards.
QCoro::Task<void> runDirectorySyncGuarded(std::shared_ptr<AppShellCoordinator> coordinator,
                                          DirectoryBootstrapDrain drain);

// The gate; started without being awaited. It leaves quietly when the
// shell's view is gone or the login moved on; its failures reach nobody.
QCoro::Task<void> awaitPilotReadinessAroundDrain(std::shared_ptr<PilotReadinessGate> gate, AuthSession session,
                                                 DeviceSession device, std::int64_t loginGeneration);

// Chained after every earlier activation (whose failures are ignored): lets
// the client directory runtime go, so that it is rebuilt from the pilot
// runtime. A failure logs "nurv_v3:client_directory activation_failed",
// shows the notice while the same login is on screen, and is passed on.
QCoro::Task<void> activateClientDirectorySerially(std::shared_ptr<PilotReadinessGate> gate, AuthSession session,
                                                  DeviceSession device, std::int64_t loginGeneration);

// Sets the shell's readiness step to the gate.
void installPilotReadinessGate(SessionShellState& shell, std::shared_ptr<PilotReadinessGate> gate);

}  // namespace nurv
