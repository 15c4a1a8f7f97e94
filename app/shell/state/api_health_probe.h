#pragma once
// The 10 s health probe of the server: the status turns offline only after
// three failed probes in a row, and one healthy answer starts the count
// again. The probe changes the API status fields, never the status line.

#include "core/base/json.h"

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace nurv {

class AppShellState;

inline constexpr int kHealthFailureThreshold = 3;
// The server's health is asked this often while the workspace is shown.
inline constexpr std::chrono::seconds kApiHealthCheckInterval{10};
inline constexpr const char* kNextHealthyText = "Сервер на связи";
inline constexpr const char* kNextUnhealthyText = "Сервер отвечает с ошибкой";
inline constexpr const char* kLegacyHealthyText = "Сервер на связи";
inline constexpr const char* kLegacyUnhealthyText = "Сервер отвечает с ошибкой";
// The server cannot be reached; the failure itself goes to the log.
inline constexpr const char* kApiUnavailableText = "Нет связи с сервером";

// Consecutive failed probes.
struct HealthFailureCounter {
    int failures = 0;
    // Adds one; true once the count has reached the threshold.
    bool registerFailure() { return ++failures >= kHealthFailureThreshold; }
    void reset() { failures = 0; }
};

// The next server's answer is healthy when it is an empty object, carries
// no status word ("app", else "status"), or the word is ok, healthy or up.
bool isNextHealthAnswerHealthy(const Json& answer);
// The legacy answer is healthy only when its "app" is "ok".
bool isLegacyHealthAnswerHealthy(const Json& answer);

// Asks the health endpoint of the configured backend.
using HealthRequest = std::function<QCoro::Task<Json>()>;

// The answer, or the failure of the request.
struct HealthOutcome {
    std::optional<Json> answer;
    std::exception_ptr failure;
    // The backend's verdict on the answer; false without one.
    bool healthy(bool legacy) const;
};
QCoro::Task<HealthOutcome> askServerHealth(HealthRequest request);

// One probe: nothing while another runs, nobody is signed in or the view is
// not mounted; an answer that arrives after a sign-out or unmount changes
// nothing.
QCoro::Task<void> probeServerHealth(AppShellState* shell, HealthRequest request);
// Restarts the periodic 10 s probe in the shell's health timer slot.
void startApiHealthTimer(AppShellState& shell, HealthRequest request);

}  // namespace nurv
