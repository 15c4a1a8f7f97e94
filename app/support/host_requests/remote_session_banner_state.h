#pragma once
// What the in-app banner of a running remote support session shows: the
// controller's name, the session's status text, whether it is an unattended
// desktop session (those show the host's indicator window instead) and the
// stop action. None while no session runs.

#include <QCoroTask>

#include <functional>
#include <string>

namespace nurv {

struct RemoteSessionBannerState {
    std::string controllerName;
    std::string statusText;
    bool unattendedDesktop = false;
    std::function<QCoro::Task<void>()> stop;

    // The stop action is always the same revocation; the texts decide.
    bool operator==(const RemoteSessionBannerState& other) const {
        return controllerName == other.controllerName && statusText == other.statusText &&
               unattendedDesktop == other.unattendedDesktop;
    }
};

}  // namespace nurv
