#include "support/screens/devices/support_devices_page_wiring.h"

#include "core/base/errors.h"
#include "session/records/role_words.h"
#include "settings/screens/control_centre/control_centre_sections.h"
#include "shell/screens/app_shell.h"
#include "shell/state/app_shell_runtime.h"
#include "support/remote_support_admin_calls.h"
#include "support/screens/devices/device_support_screen.h"

#include <algorithm>

namespace nurv {
namespace support_devices_page_wiring_parts {

constexpr const char* kNoSupportRightText = "Устройства и поддержка доступны только суперадминистратору.";

// The calls go out only for a signed-in login that may open the page, on
// the next backend, with the main server set. Each call's coroutine holds
// its own calls object, so nothing it uses goes away while it waits.
RemoteSupportAdminCalls supportCallsOf(AppShellRuntime* runtime) {
    const AppShellState& state = runtime->state;
    const std::optional<LoginRecord>& login = state.loginRecord();
    bool allowed = login && state.backend == BackendKind::next && runtime->services.mainApi.isSet();
    if (allowed) {
        const std::vector<ControlCentreSection> visible = visibleControlCentreSections(login->role, login->permissions);
        allowed = std::find(visible.begin(), visible.end(), ControlCentreSection::devices) != visible.end();
    }
    if (!allowed) throw StateError(kNoSupportRightText);
    return RemoteSupportAdminCalls(
        runtime->services.mainApi.get(), [runtime] { return runtime->session.sharedAccessToken(); },
        runtime->state.clock());
}

QCoro::Task<void> postCommand(AppShellRuntime* runtime, std::string deviceId, std::string command) {
    RemoteSupportAdminCalls calls = supportCallsOf(runtime);
    co_await calls.postSupportDeviceCommand(std::move(deviceId), std::move(command));
}

QCoro::Task<std::vector<Json>> diagnosticsReports(AppShellRuntime* runtime, std::string deviceId) {
    RemoteSupportAdminCalls calls = supportCallsOf(runtime);
    co_return co_await calls.fetchDiagnosticsCommands(std::move(deviceId));
}

QCoro::Task<void> setAccess(AppShellRuntime* runtime, std::string deviceId, bool enabled) {
    RemoteSupportAdminCalls calls = supportCallsOf(runtime);
    co_await calls.setDeviceRemoteAccessPolicy(std::move(deviceId), enabled);
}

QCoro::Task<std::vector<RemoteSupportSession>> listSessions(AppShellRuntime* runtime) {
    RemoteSupportAdminCalls calls = supportCallsOf(runtime);
    RemoteSupportSessionList list = co_await calls.listRemoteSupportSessions();
    co_return std::move(list.sessions);
}

QCoro::Task<RemoteSupportSessionDetail> sessionDetail(AppShellRuntime* runtime, std::string sessionId,
                                                      std::optional<std::int64_t> before) {
    RemoteSupportAdminCalls calls = supportCallsOf(runtime);
    co_return co_await calls.fetchRemoteSessionDetail(std::move(sessionId), before);
}

QWidget* devicesPageOver(AppShellRuntime* runtime, SupportDevicesPageInputs page) {
    DeviceSupportScreenInputs in;
    in.loadDevices = std::move(page.loadDevices);
    in.initialDevices = std::move(page.initialDevices);
    // The commands, the whole-screen access and the remote screen are the
    // super-administrator's (the server refuses them to anyone else); an
    // administrator who may open the page sees the computers and their
    // reports.
    const std::optional<LoginRecord>& login = runtime->state.loginRecord();
    const bool superAdministrator = login && isSuperAdminLogin(&*login);
    if (superAdministrator) {
        in.sendCommand = [runtime](std::string deviceId, std::string command) {
            return postCommand(runtime, std::move(deviceId), std::move(command));
        };
        in.setUnattendedAccess = [runtime](std::string deviceId, bool enabled) {
            return setAccess(runtime, std::move(deviceId), enabled);
        };
    }
    in.loadDiagnosticsReports = [runtime](std::string deviceId) {
        return diagnosticsReports(runtime, std::move(deviceId));
    };
    in.loadSessions = [runtime] { return listSessions(runtime); };
    in.loadSessionDetail = [runtime](std::string sessionId, std::optional<std::int64_t> before) {
        return sessionDetail(runtime, std::move(sessionId), before);
    };
    if (superAdministrator && runtime->openRemoteScreen)
        in.connect = [runtime](SupportDevice device) { return runtime->openRemoteScreen(std::move(device)); };
    in.places = configuredSupportDevicePlaces();
    in.clock = &runtime->state.clock();
    in.log = [runtime](const std::string& line) { runtime->state.appendDebugLog(line); };
    return new DeviceSupportScreen(std::move(in));
}

}  // namespace support_devices_page_wiring_parts

using namespace support_devices_page_wiring_parts;

void installSupportDevicesPage(AppShell& shell) {
    AppShellRuntime* runtime = &shell.runtime();
    runtime->controlCentreDevicesPage = [runtime](SupportDevicesPageInputs page) {
        return devicesPageOver(runtime, std::move(page));
    };
}

}  // namespace nurv
