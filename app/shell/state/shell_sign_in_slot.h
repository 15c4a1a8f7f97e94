#pragma once
// The sign-in subsystem's operations that the shell calls: each is plugged in
// by sign-in once it exists. An empty one does nothing (the remembered login
// is none, the loads leave the workspace as it is).

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>

namespace nurv {

struct ShellSignInSlot {
    // The remembered login name; none when nothing is remembered.
    std::function<QCoro::Task<std::optional<std::string>>()> loadRememberedLogin;
    // The next backend's workspace load from the entity cache.
    std::function<QCoro::Task<void>()> refreshUsersLazily;
    // The signed-in user's point scope from the server.
    std::function<QCoro::Task<void>()> refreshScopedUserAccess;
};

}  // namespace nurv
