#pragma once
// The part of the application shell's state that the session guards read and
// write: the mounted flag, the signed-in login and its generation, the device
// state, the client shadow refresh and client directory runtime, the status
// notice, and the shell's own steps the guards start
// (pilot workspace, readiness gate, log, redraw).

#include "core/async/async_completion.h"
#include "session/records/auth_session.h"
#include "session/records/device_session.h"
#include "session/records/login_record.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace nurv {

class ClientShadowRefresher;
struct ClientShadowRefreshKey;
class ClientDirectoryRuntime;
class Clock;

struct SessionShellState {
    bool mounted = true;
    std::optional<LoginRecord> loginRecord;
    std::int64_t loginGeneration = 0;

    // The device state, a copy of the stored device session.
    bool deviceRegistered = false;
    bool deviceScopeAllPoints = false;
    std::string devicePointId;      // trimmed
    std::string deviceOwnerUserId;  // trimmed and lower-cased
    std::set<std::string> accessiblePointIds;

    // The external id of the selected point.
    std::string selectedPointExternalId;

    // The client shadow refresh: off in the shipped configuration.
    bool clientShadowRefreshEnabled = false;
    // Makes the shell's shadow refresher (the client screens' controller)
    // for a session, its device and their key; when empty, a plain
    // scheduler over the request factory below.
    std::function<std::shared_ptr<ClientShadowRefresher>(const AuthSession&, const DeviceSession&,
                                                         const ClientShadowRefreshKey&, Clock&)>
        clientShadowRefresherFactory;
    // Builds the shadow read for a session and its device.
    std::function<std::function<QCoro::Task<Json>()>(const AuthSession&, const DeviceSession&)>
        clientShadowRequestFactory;
    std::shared_ptr<ClientShadowRefresher> clientShadowScheduler;
    std::string clientShadowRole;
    // Moves whenever the shell takes or drops a shadow refresher, so that the
    // views that show one are made anew.
    std::int64_t clientShadowGeneration = 0;

    // The attached client directory runtime and its shutdowns, in order.
    std::shared_ptr<ClientDirectoryRuntime> clientDirectoryRuntime;
    int clientDirectoryListener = 0;
    std::int64_t clientDirectoryGeneration = 0;
    std::optional<Completion<void>> lastRuntimeShutdown;
    std::map<std::shared_ptr<ClientDirectoryRuntime>, Completion<void>> runtimeShutdowns;

    // The status line: a text and its change counter.
    std::string statusNotice;
    std::int64_t statusNoticeCounter = 0;

    // The shell's steps; each may be left empty where it does nothing.
    std::function<void()> resetPilotWorkspaceState;
    std::function<void(const AuthSession&, const DeviceSession&, std::int64_t loginGeneration)>
        awaitPilotReadinessAroundDrain;
    std::function<void(const std::string&)> appendDebugLog;
    std::function<void()> rebuild;  // redraws the shell's view

    // Sets the notice and moves its counter, so that a repeated text shows again.
    void showStatusNotice(std::string text) {
        statusNotice = std::move(text);
        ++statusNoticeCounter;
    }
};

// The shell's device state follows `session`.
void rememberSyncDeviceState(SessionShellState& shell, const DeviceSession& session);
// Resets the pilot workspace state, then clears the device state.
void forgetSyncDeviceState(SessionShellState& shell);

}  // namespace nurv
