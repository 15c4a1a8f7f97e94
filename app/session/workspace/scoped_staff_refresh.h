#pragma once
// The staff-and-access part of the scoped background refresh: employees,
// users, the account authority and the point scope reloaded together, with
// the login checked between the steps, and the payroll data marked stale.

#include "cache/records/employee_record.h"
#include "cache/records/user_record.h"
#include "session/scope/session_shell_state.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <vector>

namespace nurv {

inline constexpr const char* kPointAccessChangedText = "Point access changed during scoped staff refresh";

// What the refresh needs of the shell; each step is the shell's own.
struct ScopedStaffShell {
    SessionShellState* session = nullptr;
    // Detaches the client directory runtime and stops the client shadow refresh.
    std::function<void()> releaseClientDirectory;
    // The cached employees through the pass's read session, and the users.
    std::function<std::vector<EmployeeRecord>()> listEmployees;
    std::function<QCoro::Task<std::vector<UserRecord>>()> listUsers;
    std::function<QCoro::Task<void>()> refreshAccountAuthority;
    std::function<QCoro::Task<void>()> refreshScopedUserAccess;
    // A point is selected and lies outside the user's scope now.
    std::function<bool()> selectedPointOutOfScope;
    std::function<void(std::vector<EmployeeRecord>, std::vector<UserRecord>)> setStaffLists;
    std::function<QCoro::Task<void>(std::int64_t loginGeneration)> ensureSyncDeviceRegistration;
    // The selected user follows its new copy, the section stays accessible,
    // and the payroll data is marked stale.
    std::function<void()> followSelections;
};

// Fails with kPointAccessChangedText when the selected point left the
// user's scope (the caller then runs a full refresh); a failed device
// registration is only followed by releasing the client directory again.
QCoro::Task<void> refreshScopedStaff(ScopedStaffShell shell);

}  // namespace nurv
