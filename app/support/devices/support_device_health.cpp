#include "support/devices/support_device_health.h"

#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/text/money.h"
#include "core/text/money_format.h"
#include "support/remote_support_admin_calls.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace nurv {
namespace support_device_health_parts {

std::optional<Money> readCashText(std::string text) {
    for (char& c : text)
        if (c == ',') c = '.';
    if (text.empty()) return std::nullopt;
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    return exactMoneyOf(value);
}

std::string withVersion(const std::string& text, const std::string& version) {
    return isBlank(version) ? text : text + " до " + version;
}

}  // namespace support_device_health_parts

using namespace support_device_health_parts;

std::string diagnosticsSectionValue(const Json& diagnostics, const char* section, const char* key) {
    if (!diagnostics.is_object()) return {};
    const Json* part = findMember(diagnostics, section);
    if (part == nullptr || !part->is_object()) return {};
    const Json* value = findMember(*part, key);
    return value == nullptr ? std::string() : trimText(jsonTextForm(*value));
}

std::string firstDiagnosticsValue(const Json& diagnostics, std::initializer_list<const char*> keys) {
    if (!diagnostics.is_object()) return {};
    for (const char* key : keys) {
        const Json* value = findMember(diagnostics, key);
        if (value == nullptr) continue;
        std::string text = trimText(jsonTextForm(*value));
        if (!text.empty()) return text;
    }
    return {};
}

std::string supportCashText(const std::string& cash) {
    const std::optional<Money> amount = readCashText(cash);
    // money-text: the device's own text, which is no number
    if (!amount) return cash + " ₽";
    return formatRublesExact(*amount);
}

bool cashAmountsDiffer(const std::string& displayedCash, const std::string& serverCash) {
    const std::optional<Money> shown = readCashText(displayedCash);
    const std::optional<Money> server = readCashText(serverCash);
    if (!shown || !server) return false;
    // A kopeck apart counts (10 against 9.99 too): compared in kopecks.
    return *shown != *server;
}

std::string watchdogStateText(const std::string& state, bool isProtected) {
    if (state == "healthy") return isProtected ? "работает" : "нет подтверждения";
    if (state == "maintenance") return "идёт обновление";
    if (state == "restarting") return "перезапускает NURV";
    if (state == "paused") return "остановлена вручную";
    if (state == "rolled_back") return "выполнен безопасный откат";
    if (state == "degraded") return "требует внимания";
    return state;
}

std::string rollbackStateText(const std::string& state, const std::string& version) {
    if (state == "staged") return withVersion("резервная версия подготовлена", version);
    if (state == "pending_health") return withVersion("проверка новой версии", version);
    if (state == "healthy") return withVersion("готов", version);
    if (state == "rolled_back") return withVersion("выполнен", version);
    if (state == "unavailable") return "пока недоступен";
    return withVersion(state, version);
}

std::string watchdogReasonText(const std::string& reason) {
    if (reason == "process_restarted") return "приложение было закрыто и автоматически запущено";
    if (reason == "stale_heartbeat_restart") return "приложение перестало отвечать и было перезапущено";
    if (reason == "restart_cooldown") return "слишком много сбоев, автозапуск временно приостановлен";
    if (reason == "intentional_exit") return "приложение остановлено пользователем";
    if (reason == "unstable_after_update" || reason == "stale_after_update")
        return "новая версия была нестабильна, выполнен откат";
    return reason;
}

std::string appVersionLabel(const std::string& appVersion) {
    const std::string version = trimText(appVersion);
    if (version.starts_with("0.1.")) return "Версия Constructor";
    if (version.starts_with("1.1.") || version.starts_with("2.")) return "Версия Stable";
    return "Версия";
}

SupportDeviceHealth supportDeviceHealth(const SupportDevice& device) {
    const Json& d = device.diagnostics;
    SupportDeviceHealth health;
    health.serverCash = diagnosticsSectionValue(d, "server_cash", "amount");
    if (health.serverCash.empty()) health.serverCash = firstDiagnosticsValue(d, {"server_cash_amount", "cash_server"});
    health.displayedCash = diagnosticsSectionValue(d, "reported_cash", "amount");
    if (health.displayedCash.empty())
        health.displayedCash =
            firstDiagnosticsValue(d, {"displayed_cash", "displayed_cash_amount", "cash_displayed", "cash_local"});
    health.cashMismatch = cashAmountsDiffer(health.displayedCash, health.serverCash);
    health.watchdogState = diagnosticsSectionValue(d, "watchdog", "state");
    health.watchdogProtected = diagnosticsSectionValue(d, "watchdog", "protected") == "true";
    health.restarts = diagnosticsSectionValue(d, "watchdog", "restart_count_window");
    health.lastReason = diagnosticsSectionValue(d, "watchdog", "last_reason");
    health.rollbackState = diagnosticsSectionValue(d, "watchdog", "rollback_state");
    health.rollbackVersion = diagnosticsSectionValue(d, "watchdog", "rollback_version");
    const std::string& state = health.watchdogState;
    health.watchdogAlarm = !state.empty() && state != "healthy" && state != "maintenance" && state != "restarting";
    health.protocolVersion = supportDeviceProtocolVersion(d);
    return health;
}

bool DeviceCardAttention(const SupportDevice& device) {
    if (device.pendingOperations > 0 || device.failedOperations > 0 || device.deadOperations > 0) return true;
    if (!isBlank(device.lastSyncError)) return true;
    const SupportDeviceHealth health = supportDeviceHealth(device);
    return health.cashMismatch || health.watchdogAlarm;
}

}  // namespace nurv
