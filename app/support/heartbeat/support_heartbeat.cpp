#include "support/heartbeat/support_heartbeat.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/errors/error_category_code.h"
#include "core/net/api_client.h"
#include "core/text/identifier_key.h"
#include "rules/support/support_device_report.h"
#include "support/remote_support_records.h"

#include <QRegularExpression>
#include <QString>

#include <chrono>
#include <exception>
#include <utility>

namespace nurv {

namespace {

constexpr auto kSupportRequestTimeout = std::chrono::seconds(10);

ApiRequestOptions deviceRequest(const std::string& deviceId, const std::string& deviceKey) {
    ApiRequestOptions options;
    options.deviceId = deviceId;
    options.deviceKey = deviceKey;
    options.attempts = 1;
    options.timeout = kSupportRequestTimeout;
    return options;
}

std::string exceptionMessage(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        // what-for-log: the raw text for log lines
        return failure.what();
    } catch (...) {
    }
    return "unknown error";
}

std::string storedDeviceId(const Json& record) {
    const auto found = record.find("device_id");
    if (found == record.end() || !found->is_string()) return std::string();
    return trimText(found->get<std::string>());
}

}  // namespace

Json PendingSupportResult::toJson() const {
    Json json = Json::object();
    json["device_id"] = deviceId;
    json["success"] = success;
    json["result"] = result.is_object() ? result : Json::object();
    if (!success) json["error"] = error;
    return json;
}

QCoro::Task<std::vector<SupportCommand>> postSupportHeartbeat(ApiClient* api, Json body, std::string deviceId,
                                                              std::string deviceKey) {
    ApiRequestOptions options = deviceRequest(deviceId, deviceKey);
    options.body = std::move(body);
    const Json answer = co_await api->requestApiJson("POST", "/api/sync/support-heartbeat", std::move(options));
    const Json commands = answer.is_object() && answer.contains("commands") ? answer.at("commands") : Json();
    co_return parseSupportCommands(commands);
}

QCoro::Task<void> postSupportCommandResult(ApiClient* api, std::string commandId, std::string deviceId,
                                           std::string deviceKey, std::string error, Json result, bool success) {
    Json body = Json::object();
    body["success"] = success;
    if (result.is_object() && !result.empty()) body["result"] = std::move(result);
    if (const std::string trimmed = trimText(error); !trimmed.empty()) body["error"] = trimmed;
    ApiRequestOptions options = deviceRequest(deviceId, deviceKey);
    options.body = std::move(body);
    const std::string path = "/api/sync/support-commands/" + remoteSupportPathSegment(commandId) + "/result";
    co_await api->requestApiJson("POST", path, std::move(options));
}

SupportHeartbeat::SupportHeartbeat(SupportHeartbeatShell& shell, ApiClient& api, MainDatabase& database,
                                   SupportDiagnosticsProbe probe)
    : shell_(shell), api_(api), database_(database), probe_(std::move(probe)) {}

QCoro::Task<bool> SupportHeartbeat::runSupportHeartbeat() {
    if (!shell_.heartbeatAllowed() || cycleRunning_) co_return false;
    cycleRunning_ = true;
    bool handled = false;
    try {
        handled = co_await runCycle();
    } catch (...) {
        shell_.appendDebugLog("support heartbeat skipped: " + exceptionMessage(std::current_exception()));
    }
    cycleRunning_ = false;
    co_return handled;
}

QCoro::Task<bool> SupportHeartbeat::runCycle() {
    const std::optional<DeviceSession> device = co_await shell_.loadSupportDeviceSession();
    if (!device) co_return false;
    co_await deliverPendingSupportResults(*device);
    Json body = co_await buildHeartbeatBody(*device);
    const std::vector<SupportCommand> commands =
        co_await postSupportHeartbeat(&api_, std::move(body), device->deviceId, device->deviceKey);
    try {
        co_await shell_.flushShadowObservations(*device);
    } catch (...) {
        shell_.appendDebugLog("NURV shadow telemetry flush skipped: " + exceptionMessage(std::current_exception()));
    }
    // A running user action or sync run keeps the commands for a later
    // cycle; the device still reported itself.
    if (shell_.workspaceBusy() || commandRunning_) co_return false;
    bool handled = false;
    for (const SupportCommand& command : commands) {
        const std::string id = normalizeDiagnosticId(command.id);
        if (id.empty() || pending_.contains(id)) continue;
        if (!isSupportCommandKind(command.command)) continue;
        if (!tracker_.begin(id)) continue;
        SupportCommand normalised{id, command.command};
        co_await handleSupportCommand(*device, std::move(normalised));
        handled = true;
    }
    co_return handled;
}

QCoro::Task<Json> SupportHeartbeat::buildHeartbeatBody(DeviceSession device) {
    const SupportReportContext context = co_await shell_.supportReportContext(device);
    const std::optional<std::string> userId = co_await shell_.storedLoginUserId();
    Json body = supportDeviceReportBody(collectSupportDeviceReport(probe_, context));
    Json counts =
        body.contains("cache_counts") && body["cache_counts"].is_object() ? body["cache_counts"] : Json::object();
    counts["remote_support_audit_dead_letters"] = shell_.countAuditDeadLetters(device.deviceId);
    body["cache_counts"] = std::move(counts);
    if (userId) body["current_user_id"] = *userId;
    body["remote_support_protocol_version"] = 2;
    body["remote_unattended_opted_in"] = shell_.unattendedDesktopOptedIn();
    co_return body;
}

QCoro::Task<void> SupportHeartbeat::handleSupportCommand(DeviceSession device, SupportCommand command) {
    commandRunning_ = true;
    PendingSupportResult outcome;
    outcome.deviceId = device.deviceId;
    try {
        outcome.result = co_await executeSupportCommand(command.command);
        outcome.success = true;
    } catch (...) {
        outcome.error = errorCategoryCode(std::current_exception());
        outcome.result = Json::object();
        shell_.appendDebugLog("support command failed id=" + command.id + " type=" + command.command + ": " +
                              outcome.error);
    }
    markSupportCommandFinished(tracker_, command.id);
    loadPendingSupportResults();
    pending_[command.id] = outcome.toJson();
    try {
        savePendingSupportResults();
    } catch (...) {
        shell_.appendDebugLog("support command result cache failed: " + exceptionMessage(std::current_exception()));
    }
    try {
        co_await sendSupportCommandResult(device, command.id, pending_[command.id]);
        pending_.erase(command.id);
        savePendingSupportResults();
    } catch (...) {
        shell_.appendDebugLog("support command result not delivered: " + exceptionMessage(std::current_exception()));
    }
    commandRunning_ = false;
}

QCoro::Task<Json> SupportHeartbeat::executeSupportCommand(std::string word) {
    if (word == "force_sync") co_return co_await shell_.runSupportSync(false);
    if (word == "authoritative_snapshot") co_return co_await shell_.runSupportSync(true);
    if (word == "refresh_cash") {
        const int refreshed = co_await shell_.refreshCashForSupport();
        co_return Json{{"refreshed_points", refreshed}, {"status", "cash_refreshed"}};
    }
    if (word == "collect_diagnostics") co_return shell_.collectSupportDiagnostics();
    if (word == "check_update") {
        co_await shell_.runSupportUpdateCheck();
        co_return Json{{"status", "update_checked"}};
    }
    throw StateError(kUnsupportedSupportCommandText);
}

void SupportHeartbeat::loadPendingSupportResults() {
    if (pendingLoaded_) return;
    pendingLoaded_ = true;
    const std::optional<std::string> stored = readAppMetaValue(database_, kPendingSupportResultsKey);
    if (!stored || trimText(*stored).empty()) return;
    Json decoded;
    try {
        decoded = Json::parse(*stored);
    } catch (const std::exception&) {
        writeAppMetaValue(database_, kPendingSupportResultsKey, "{}");
        return;
    }
    if (!decoded.is_object()) return;
    for (auto entry = decoded.begin(); entry != decoded.end(); ++entry) {
        const std::string id = normalizeDiagnosticId(entry.key());
        if (id.empty() || !entry.value().is_object()) continue;
        pending_[id] = entry.value();
    }
}

void SupportHeartbeat::savePendingSupportResults() {
    writeAppMetaValue(database_, kPendingSupportResultsKey,
                      pending_.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QCoro::Task<void> SupportHeartbeat::deliverPendingSupportResults(DeviceSession device) {
    loadPendingSupportResults();
    const Json snapshot = pending_;
    const std::string deviceId = trimText(device.deviceId);
    bool changed = false;
    for (auto entry = snapshot.begin(); entry != snapshot.end(); ++entry) {
        if (storedDeviceId(entry.value()) != deviceId) {
            pending_.erase(entry.key());
            changed = true;
            continue;
        }
        try {
            co_await sendSupportCommandResult(device, entry.key(), entry.value());
            pending_.erase(entry.key());
            changed = true;
        } catch (...) {
            shell_.appendDebugLog("support command result not delivered: " +
                                  exceptionMessage(std::current_exception()));
        }
    }
    if (changed) savePendingSupportResults();
}

QCoro::Task<void> SupportHeartbeat::sendSupportCommandResult(DeviceSession device, std::string commandId, Json record) {
    const bool success = record.contains("success") && record["success"].is_boolean() && record["success"].get<bool>();
    Json result = record.contains("result") && record["result"].is_object() ? record["result"] : Json::object();
    std::string error;
    if (record.contains("error") && !record["error"].is_null()) {
        error = record["error"].is_string() ? record["error"].get<std::string>() : record["error"].dump();
    }
    co_await postSupportCommandResult(&api_, std::move(commandId), device.deviceId, device.deviceKey, std::move(error),
                                      std::move(result), success);
}

}  // namespace nurv
