#include "commands/coordinator/pilot_readiness_gate.h"

#include "core/async/serial_chain.h"
#include "core/base/enum_text.h"
#include "core/base/exception_text.h"
#include "session/scope/client_directory_watch.h"

#include <exception>
#include <utility>

namespace nurv {

namespace {

constexpr const char* kNotReadyEvent = "nurv_v3:client_pilot online_authorization_not_ready";
constexpr const char* kPostDrainNotReadyEvent = "nurv_v3:client_pilot post_drain_not_ready";

void appendLog(SessionShellState& shell, const std::string& line) {
    if (shell.appendDebugLog) shell.appendDebugLog(line);
}

bool sameLoginOnScreen(const SessionShellState& shell, std::int64_t loginGeneration) {
    return shell.mounted && shell.loginGeneration == loginGeneration;
}

QCoro::Task<void> activateClientDirectory(std::shared_ptr<PilotReadinessGate> gate, std::int64_t loginGeneration) {
    SessionShellState& shell = gate->shell();
    try {
        detachClientDirectoryRuntime(shell);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (sameLoginOnScreen(shell, loginGeneration)) {
            shell.showStatusNotice(kClientDirectoryActivationFailedText);
            if (shell.rebuild) shell.rebuild();
        }
        // No stack trace is kept for a C++ exception; the key stays for the
        // log's readers.
        appendLog(shell, "nurv_v3:client_directory activation_failed error=" + exceptionText(failure) + " stack=");
        std::rethrow_exception(failure);
    }
    co_return;
}

QCoro::Task<void> runReadinessSteps(std::shared_ptr<PilotReadinessGate> gate, AuthSession session, DeviceSession device,
                                    std::int64_t loginGeneration) {
    SessionShellState& shell = gate->shell();
    const PilotReadinessHooks& hooks = gate->hooks();
    if (hooks.reevaluatePayoutPrompt) co_await hooks.reevaluatePayoutPrompt();
    if (hooks.drainRegisteredDevice) co_await hooks.drainRegisteredDevice(device);
    if (!sameLoginOnScreen(shell, loginGeneration)) co_return;

    const std::shared_ptr<AppShellCoordinator> coordinator = gate->coordinator();
    if (coordinator->snapshot().status.readiness != ClientPilotReadiness::readyOnline) {
        appendLog(shell, pilotReadinessLogLine(kNotReadyEvent, coordinator->snapshot().status));
        detachClientDirectoryRuntime(shell);
        co_return;
    }

    co_await runDirectorySyncGuarded(coordinator, hooks.bootstrapDrain);
    if (!sameLoginOnScreen(shell, loginGeneration)) co_return;

    if (coordinator->snapshot().status.readiness == ClientPilotReadiness::readyOnline) {
        co_await activateClientDirectorySerially(gate, std::move(session), std::move(device), loginGeneration);
        co_return;
    }
    appendLog(shell, pilotReadinessLogLine(kPostDrainNotReadyEvent, coordinator->snapshot().status));
    detachClientDirectoryRuntime(shell);
}

}  // namespace

QCoro::Task<void> runDirectorySyncGuarded(std::shared_ptr<AppShellCoordinator> coordinator,
                                          DirectoryBootstrapDrain drain) {
    const std::shared_ptr<ClientPilotRuntimeHost> host = coordinator->host();
    std::function<QCoro::Task<void>()> synchronize = [host, drain] {
        return synchronizeClientDirectoryOnce(host, drain);
    };
    co_await runGuardedPilotOperation<void>(coordinator, std::move(synchronize));
}

std::string pilotReadinessLogLine(const char* event, const ClientPilotStatus& status) {
    return std::string(event) + " phase=" + std::string(enumValueName(status.readiness)) + " reason=" + status.reason;
}

void PilotReadinessGate::enterDrain() {
    if (nestedDrains_ == 0) drainCompleter_ = Completion<void>();
    ++nestedDrains_;
}

void PilotReadinessGate::leaveDrain() {
    if (nestedDrains_ == 0) return;
    if (--nestedDrains_ > 0) return;
    std::optional<Completion<void>> completer = std::move(drainCompleter_);
    drainCompleter_.reset();
    if (completer) completer->setValue();
}

QCoro::Task<void> awaitPilotReadinessAroundDrain(std::shared_ptr<PilotReadinessGate> gate, AuthSession session,
                                                 DeviceSession device, std::int64_t loginGeneration) {
    gate->enterDrain();
    try {
        co_await runReadinessSteps(gate, std::move(session), std::move(device), loginGeneration);
    } catch (...) {
        // The gate is not awaited: its denials are log lines, its failures
        // end it.
    }
    gate->leaveDrain();
}

QCoro::Task<void> activateClientDirectorySerially(std::shared_ptr<PilotReadinessGate> gate, AuthSession session,
                                                  DeviceSession device, std::int64_t loginGeneration) {
    // The session and device name the activation's login; the rebuilt
    // directory comes from the pilot runtime itself.
    static_cast<void>(session);
    static_cast<void>(device);
    std::function<QCoro::Task<void>()> activation = [gate, loginGeneration] {
        return activateClientDirectory(gate, loginGeneration);
    };
    co_await runSeriallyOnChain<void>(gate->activations(), std::move(activation));
}

void installPilotReadinessGate(SessionShellState& shell, std::shared_ptr<PilotReadinessGate> gate) {
    shell.awaitPilotReadinessAroundDrain = [gate](const AuthSession& session, const DeviceSession& device,
                                                  std::int64_t loginGeneration) {
        awaitPilotReadinessAroundDrain(gate, session, device, loginGeneration);
    };
}

}  // namespace nurv
