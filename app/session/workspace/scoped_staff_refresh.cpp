#include "session/workspace/scoped_staff_refresh.h"

#include "core/base/errors.h"

namespace nurv {

QCoro::Task<void> refreshScopedStaff(ScopedStaffShell shell) {
    SessionShellState& session = *shell.session;
    const auto release = [&] {
        if (shell.releaseClientDirectory) shell.releaseClientDirectory();
    };
    release();
    const std::int64_t generation = session.loginGeneration;
    const auto current = [&] {
        return session.mounted && session.loginRecord.has_value() && session.loginGeneration == generation;
    };

    std::vector<EmployeeRecord> employees = shell.listEmployees();
    std::vector<UserRecord> users = co_await shell.listUsers();
    co_await shell.refreshAccountAuthority();
    if (!current()) co_return;
    co_await shell.refreshScopedUserAccess();
    if (!current()) co_return;
    if (shell.selectedPointOutOfScope()) throw StateError(kPointAccessChangedText);
    shell.setStaffLists(std::move(employees), std::move(users));

    bool registered = true;
    try {
        co_await shell.ensureSyncDeviceRegistration(generation);
    } catch (...) {
        registered = false;
    }
    if (!registered) release();
    if (current()) shell.followSelections();
}

}  // namespace nurv
