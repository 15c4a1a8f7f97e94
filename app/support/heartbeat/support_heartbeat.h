#pragma once
// The support heartbeat of a point computer: every 30 s the device report
// goes to the server, whose answer carries the support commands queued for
// this device; they run one at a time and each result is kept in app_meta
// ("next_pending_support_results_v1") until the server has it, also across
// a restart.

#include "core/base/json.h"
#include "rules/support/support_command_tracker.h"
#include "rules/support/support_heartbeat_vocabulary.h"
#include "session/records/device_session.h"
#include "support/diagnostics/support_diagnostics_probe.h"
#include "support/host_requests/unattended_desktop_opt_in.h"

#include <QCoroTask>

#include <optional>
#include <string>
#include <vector>

namespace nurv {

class ApiClient;
class MainDatabase;

inline constexpr const char* kPendingSupportResultsKey = "next_pending_support_results_v1";
inline constexpr const char* kUnsupportedSupportCommandText = "Unsupported support command";

// The result of one executed command until the server has it.
struct PendingSupportResult {
    std::string deviceId;
    bool success = false;
    Json result = Json::object();  // {} on failure
    std::string error;             // the error category, on failure only

    // {"device_id", "success", "result", and "error" when failed}.
    Json toJson() const;
};

// What the heartbeat uses of the shell.
class SupportHeartbeatShell {
public:
    virtual ~SupportHeartbeatShell() = default;
    // Mounted, next backend, and the start-up bootstrap has opened the
    // database.
    virtual bool heartbeatAllowed() = 0;
    // The busy flag of the guarded user action, or a sync run in progress.
    virtual bool workspaceBusy() = 0;
    // The stored device session, else the registration when someone is
    // signed in; none without one (a failed registration is logged).
    virtual QCoro::Task<std::optional<DeviceSession>> loadSupportDeviceSession() = 0;
    // The user id of the stored login session, none without one.
    virtual QCoro::Task<std::optional<std::string>> storedLoginUserId() = 0;
    virtual QCoro::Task<SupportReportContext> supportReportContext(DeviceSession device) = 0;
    // Dead-lettered remote-support audit batches of the device; may fail.
    virtual std::int64_t countAuditDeadLetters(const std::string& deviceId) = 0;
    // Uploads the queued rule shadow observations; may fail.
    virtual QCoro::Task<void> flushShadowObservations(DeviceSession device) = 0;

    // The five commands.
    virtual QCoro::Task<Json> runSupportSync(bool snapshot) = 0;
    // The forced drawer refresh; the number of refreshed points.
    virtual QCoro::Task<int> refreshCashForSupport() = 0;
    virtual QCoro::Task<void> runSupportUpdateCheck() = 0;
    virtual Json collectSupportDiagnostics() = 0;

    virtual void appendDebugLog(const std::string& line) = 0;
    // Whether this computer opted in to unattended desktop sessions; the
    // heartbeat reports it so the devices page can say why such access is
    // not ready.
    virtual bool unattendedDesktopOptedIn() const { return unattendedDesktopOptedInForProcess(); }
};

// POST /api/sync/support-heartbeat with the device headers, one attempt,
// 10 s; the answer's commands.
QCoro::Task<std::vector<SupportCommand>> postSupportHeartbeat(ApiClient* api, Json body, std::string deviceId,
                                                              std::string deviceKey);
// POST /api/sync/support-commands/<id>/result; the answer is not read.
QCoro::Task<void> postSupportCommandResult(ApiClient* api, std::string commandId, std::string deviceId,
                                           std::string deviceKey, std::string error, Json result, bool success);

class SupportHeartbeat {
public:
    SupportHeartbeat(SupportHeartbeatShell& shell, ApiClient& api, MainDatabase& database,
                     SupportDiagnosticsProbe probe);
    SupportHeartbeat(const SupportHeartbeat&) = delete;
    SupportHeartbeat& operator=(const SupportHeartbeat&) = delete;

    // One cycle; never fails. True when it handled at least one command (the
    // caller then runs another cycle 2 s later).
    QCoro::Task<bool> runSupportHeartbeat();

    // The heartbeat body of this moment for the device.
    QCoro::Task<Json> buildHeartbeatBody(DeviceSession device);
    QCoro::Task<void> handleSupportCommand(DeviceSession device, SupportCommand command);
    // The result object of the exact command word; a StateError for any
    // other word.
    QCoro::Task<Json> executeSupportCommand(std::string word);
    void loadPendingSupportResults();
    void savePendingSupportResults();
    QCoro::Task<void> deliverPendingSupportResults(DeviceSession device);
    QCoro::Task<void> sendSupportCommandResult(DeviceSession device, std::string commandId, Json record);

    const Json& pendingResults() const { return pending_; }
    const SupportCommandTracker& tracker() const { return tracker_; }
    bool cycleRunning() const { return cycleRunning_; }
    bool commandRunning() const { return commandRunning_; }

private:
    QCoro::Task<bool> runCycle();

    SupportHeartbeatShell& shell_;
    ApiClient& api_;
    MainDatabase& database_;
    SupportDiagnosticsProbe probe_;
    SupportCommandTracker tracker_;
    // Command id -> PendingSupportResult, as stored.
    Json pending_ = Json::object();
    bool pendingLoaded_ = false;
    bool cycleRunning_ = false;
    bool commandRunning_ = false;
};

}  // namespace nurv
