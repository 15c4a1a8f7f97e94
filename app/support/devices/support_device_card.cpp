#include "support/devices/support_device_card.h"

#include "core/base/russian_count.h"
#include "core/base/text.h"
#include "support/devices/support_device_health.h"
#include "support/devices/support_sync_error_text.h"

namespace nurv {

std::string firstNonBlankText(const std::string& first, const std::string& second) {
    std::string text = trimText(first);
    return text.empty() ? trimText(second) : text;
}

std::string unattendedAccessStateText(const SupportDevice& device) {
    if (device.remoteUnattendedReady) return "разрешён и готов";
    // Only the point computer's own setting lets such a session in.
    const auto optedIn = device.diagnostics.find("remote_unattended_opted_in");
    if (optedIn != device.diagnostics.end() && *optedIn == false)
        return "разрешён, но не включён в настройках самого компьютера";
    return "разрешён, требуется обновление NURV";
}

std::vector<DeviceCardCellText> deviceCardCellTexts(const SupportDevice& device) {
    const SupportDeviceHealth health = supportDeviceHealth(device);
    std::vector<DeviceCardCellText> cells = {
        {"Точка", firstNonBlankText(device.pointName, device.selectedPointId)},
        {"Компьютер", firstNonBlankText(device.hostname, device.deviceName)},
        {"Пользователь", firstNonBlankText(device.currentUserName, device.ownerName)},
        {appVersionLabel(device.appVersion), trimText(device.appVersion)},
        {"ОС", firstNonBlankText(device.osVersion, device.platform)},
        {"Курсор", std::to_string(device.syncCursor)},
        {"Очередь", std::to_string(device.pendingOperations)},
        {"Ошибки", std::to_string(device.failedOperations)},
        {"Необработанные", std::to_string(device.deadOperations)},
    };
    if (!health.watchdogState.empty())
        cells.push_back({health.watchdogAlarm ? "Защита приложения ⚠" : "Защита приложения",
                         watchdogStateText(health.watchdogState, health.watchdogProtected)});
    if (!health.restarts.empty()) cells.push_back({"Перезапуски за 10 минут", health.restarts});
    if (!health.rollbackState.empty())
        cells.push_back({"Безопасный откат", rollbackStateText(health.rollbackState, health.rollbackVersion)});
    if (!health.displayedCash.empty())
        cells.push_back(
            {health.cashMismatch ? "Касса на экране ⚠" : "Касса на экране", supportCashText(health.displayedCash)});
    if (!health.serverCash.empty())
        cells.push_back(
            {health.cashMismatch ? "Касса сервера ⚠" : "Касса сервера", supportCashText(health.serverCash)});
    cells.push_back({"Последняя синхронизация", formatSupportTimestamp(device.lastSuccessfulSyncAt)});
    if (device.remoteUnattendedEnabled)
        cells.push_back({"Доступ ко всему экрану", unattendedAccessStateText(device), true});
    return cells;
}

std::string supportDeviceStatusText(const SupportDevice& device) {
    return device.online ? "онлайн" : "был " + formatSupportTimestamp(device.lastSeenAt);
}

std::optional<std::string> deviceCardErrorLine(const SupportDevice& device) {
    if (isBlank(device.lastSyncError)) return std::nullopt;
    return "Последняя ошибка: " + supportSyncErrorText(device.lastSyncError);
}

std::optional<std::string> deviceCardReasonLine(const SupportDevice& device) {
    const SupportDeviceHealth health = supportDeviceHealth(device);
    if (health.lastReason.empty() || health.lastReason == "watchdog_started") return std::nullopt;
    return "Защита NURV: " + watchdogReasonText(health.lastReason);
}

bool offersRemoteConnect(const SupportDevice& device) {
    return device.online && supportDeviceHealth(device).protocolVersion > 0;
}

std::string remoteConnectLabel(const SupportDevice& device) {
    return device.remoteUnattendedEnabled ? "Подключиться к компьютеру" : "Подключиться к окну";
}

bool remoteConnectWaitsForUpdate(const SupportDevice& device) {
    return device.remoteUnattendedEnabled && !device.remoteUnattendedReady;
}

bool offersUnattendedAccess(const SupportDevice& device) {
    return toLowerText(device.platform).find("windows") != std::string::npos;
}

std::string unattendedAccessLabel(const SupportDevice& device) {
    return device.remoteUnattendedEnabled ? "Запретить доступ без подтверждения" : "Разрешить весь компьютер";
}

std::string supportCommandKey(const std::string& deviceId, const std::string& command) {
    return deviceId + ":" + command;
}

UnattendedAccessQuestion unattendedAccessQuestion(bool enable) {
    if (enable)
        return {"Разрешить доступ ко всему компьютеру?",
                "Суперадминистратор сможет подключаться к основному экрану этого устройства без сотрудника на "
                "месте. На компьютере будет виден красный индикатор с кнопкой остановки, а сеанс и действия "
                "сохранятся в журнале.",
                "Разрешить"};
    return {"Отключить доступ без подтверждения?",
            "Новые подключения без подтверждения будут запрещены, а текущий такой сеанс сервер немедленно завершит.",
            "Отключить"};
}

std::string supportCommandSentNotice(const std::string& displayName) {
    return "Команда отправлена на " + displayName + ". Она выполнится при ближайшем подключении.";
}

std::string supportCommandFailedNotice(const std::string& errorText) {
    return "Не удалось отправить команду: " + errorText;
}

std::string remoteConnectFailedNotice(const std::string& errorText) {
    return "Не удалось начать удалённую поддержку: " + errorText;
}

std::string unattendedAccessChangedNotice(bool enabled, const std::string& displayName) {
    return (enabled ? "Доступ ко всему компьютеру разрешён для " : "Доступ без подтверждения отключён для ") +
           displayName;
}

std::string unattendedAccessFailedNotice(const std::string& errorText) {
    return "Не удалось изменить доступ: " + errorText;
}

std::string otherSupportDevicesNotice(bool showOthers, std::size_t runningCount) {
    if (showOthers) return "Показаны рабочие компьютеры и старые регистрации.";
    const auto count = static_cast<long long>(runningCount);
    return russianPlural(count, "Показан ", "Показаны ", "Показаны ") +
           russianCount(count, "рабочий компьютер", "рабочих компьютера", "рабочих компьютеров") +
           ". Старые установки и другие типы устройств скрыты.";
}

std::string otherSupportDevicesButton(bool showOthers, std::size_t othersCount) {
    return showOthers ? "Скрыть прочие" : "Прочие записи: " + std::to_string(othersCount);
}

}  // namespace nurv
