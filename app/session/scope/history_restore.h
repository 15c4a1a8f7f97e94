#pragma once
// A protected history that is restored after the connection came back: what
// the restore captured when it began, why it has gone stale since, and the
// status notices of a restore that failed or was not confirmed.

#include "core/enums/enums_navigation.h"
#include "session/scope/session_shell_state.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kHistoryRestoreFailedText =
    "История не восстановлена: проверь вход и права. Сохранённые сведения не удалены.";
inline constexpr const char* kHistoryAccessUnconfirmedText =
    "Доступ к истории не подтверждён. Открой её снова после проверки входа и прав. Сохранённые сведения не удалены.";

// The cancel token of one restore; the shell holds the current restore's.
struct HistoryRestoreToken {
    bool cancelled = false;
    void cancel() { cancelled = true; }
};

// What a restore captured when it began.
struct HistoryRestore {
    std::shared_ptr<HistoryRestoreToken> token = std::make_shared<HistoryRestoreToken>();
    std::int64_t loginGeneration = 0;
    AppSection section = AppSection::home;
    std::int64_t rentalEpoch = 0;
    std::string host;  // the pilot host context as its key
    bool finished = false;
};

// The shell's values the restore is compared with.
struct HistoryRestoreShell {
    bool mounted = true;
    std::shared_ptr<HistoryRestoreToken> currentToken;
    std::int64_t loginGeneration = 0;
    AppSection section = AppSection::home;
    std::int64_t rentalEpoch = 0;
    bool rentalRoutePresent = false;
    std::string host;
};

// The first reason that applies, in this order: "unmounted", "cancelled",
// "request_replaced", "login_changed", "section_changed",
// "rental_epoch_changed", "rental_route_present", "host_changed"; none
// while the restore is current.
std::optional<std::string> protectedReadStaleReason(const HistoryRestore& restore, const HistoryRestoreShell& shell);
bool isProtectedReadCurrent(const HistoryRestore& restore, const HistoryRestoreShell& shell);

// Set the status notice (moving its counter) and give its text.
std::string historyRestoreFailedNotice(SessionShellState& shell);
std::string historyAccessUnconfirmedNotice(SessionShellState& shell);

}  // namespace nurv
