#include "shell/state/api_health_probe.h"

#include "core/base/text.h"
#include "core/errors/person_error_text.h"
#include "session/workspace/sign_in_sequence.h"
#include "shell/state/app_shell_state.h"

#include <chrono>
#include <exception>
#include <optional>
#include <utility>

namespace nurv {

namespace {

std::string apiHealthProbeTextField(const Json& answer, const char* key) {
    if (!answer.is_object()) return std::string();
    const auto value = answer.find(key);
    if (value == answer.end() || !value->is_string()) return std::string();
    return value->get<std::string>();
}

void applyHealthStatus(AppShellState& shell, ApiConnectionStatus status, std::string text) {
    if (shell.apiStatus == status && shell.apiStatusText == text) return;
    shell.applyChange([&]() {
        shell.apiStatus = status;
        shell.apiStatusText = std::move(text);
    });
}

}  // namespace

bool isNextHealthAnswerHealthy(const Json& answer) {
    if (answer.is_object() && answer.empty()) return true;
    std::string word = apiHealthProbeTextField(answer, "app");
    if (word.empty()) word = apiHealthProbeTextField(answer, "status");
    word = normalizedKey(word);
    return word.empty() || word == "ok" || word == "healthy" || word == "up";
}

bool isLegacyHealthAnswerHealthy(const Json& answer) {
    return normalizedKey(apiHealthProbeTextField(answer, "app")) == "ok";
}

bool HealthOutcome::healthy(bool legacy) const {
    if (!answer) return false;
    return legacy ? isLegacyHealthAnswerHealthy(*answer) : isNextHealthAnswerHealthy(*answer);
}

QCoro::Task<HealthOutcome> askServerHealth(HealthRequest request) {
    HealthOutcome outcome;
    try {
        outcome.answer = co_await request();
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

QCoro::Task<void> probeServerHealth(AppShellState* shell, HealthRequest request) {
    if (shell->healthProbeRunning || !shell->loginRecord() || !shell->mounted()) co_return;
    shell->healthProbeRunning = true;
    const bool legacy = shell->backend == BackendKind::legacy;
    const std::int64_t generation = shell->loginGeneration();
    const HealthOutcome outcome = co_await askServerHealth(std::move(request));
    const std::optional<Json>& answer = outcome.answer;
    const std::exception_ptr& failure = outcome.failure;
    shell->healthProbeRunning = false;
    // A probe that ends after a sign-out (or a new sign-in) or after the view
    // went away changes nothing: no count, no status, no log line.
    if (!loginStillCurrent(shell->session, generation)) co_return;
    if (answer) {
        const bool healthy = outcome.healthy(legacy);
        if (healthy) {
            shell->healthFailures.reset();
            applyHealthStatus(*shell, ApiConnectionStatus::online, legacy ? kLegacyHealthyText : kNextHealthyText);
        } else if (shell->healthFailures.registerFailure()) {
            applyHealthStatus(*shell, ApiConnectionStatus::offline, legacy ? kLegacyUnhealthyText : kNextUnhealthyText);
        }
        co_return;
    }
    const std::string error = personErrorText(failure);
    const bool reached = shell->healthFailures.registerFailure();
    shell->appendDebugLog("api health probe failed " + std::to_string(shell->healthFailures.failures) + "/" +
                          std::to_string(kHealthFailureThreshold) + ": " + error);
    if (!reached) co_return;
    if (shell->apiStatus != ApiConnectionStatus::offline)
        shell->appendDebugLog("api health changed to offline: " + error);
    applyHealthStatus(*shell, ApiConnectionStatus::offline, kApiUnavailableText);
}

void startApiHealthTimer(AppShellState& shell, HealthRequest request) {
    AppShellState* target = &shell;
    shell.healthTimer.startPeriodic(shell.clock(), kApiHealthCheckInterval,
                                    [target, request]() { static_cast<void>(probeServerHealth(target, request)); });
}

}  // namespace nurv
