#include "session/scope/history_restore.h"

namespace nurv {

std::optional<std::string> protectedReadStaleReason(const HistoryRestore& restore, const HistoryRestoreShell& shell) {
    if (!shell.mounted) return "unmounted";
    if (!restore.token || restore.token->cancelled) return "cancelled";
    if (shell.currentToken != restore.token) return "request_replaced";
    if (shell.loginGeneration != restore.loginGeneration) return "login_changed";
    if (shell.section != restore.section) return "section_changed";
    if (shell.rentalEpoch != restore.rentalEpoch) return "rental_epoch_changed";
    if (shell.rentalRoutePresent) return "rental_route_present";
    if (shell.host != restore.host) return "host_changed";
    return std::nullopt;
}

bool isProtectedReadCurrent(const HistoryRestore& restore, const HistoryRestoreShell& shell) {
    return !protectedReadStaleReason(restore, shell).has_value();
}

std::string historyRestoreFailedNotice(SessionShellState& shell) {
    shell.showStatusNotice(kHistoryRestoreFailedText);
    return kHistoryRestoreFailedText;
}

std::string historyAccessUnconfirmedNotice(SessionShellState& shell) {
    shell.showStatusNotice(kHistoryAccessUnconfirmedText);
    return kHistoryAccessUnconfirmedText;
}

}  // namespace nurv
