#pragma once
// What the card of one point computer says: its cells in order, the error
// and protection lines, which actions it offers with which labels, and the
// notices and questions of those actions.

#include "support/devices/support_devices.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The first text that is not blank, trimmed; empty when both are blank.
std::string firstNonBlankText(const std::string& first, const std::string& second);

struct DeviceCardCellText {
    std::string label;
    std::string value;      // as shown, before the blank value becomes "-"
    bool sentence = false;  // a sentence wraps whole on a wider cell; other values are cut after two lines
};

// The cells of a card in order; the conditional ones only when they apply.
std::vector<DeviceCardCellText> deviceCardCellTexts(const SupportDevice& device);
// "онлайн", or "был " and the last time seen.
std::string supportDeviceStatusText(const SupportDevice& device);
// "Последняя ошибка: " and what the reported error category means, when
// the device reports a sync error.
std::optional<std::string> deviceCardErrorLine(const SupportDevice& device);
// "Защита NURV: …" for a last watchdog reason other than its start.
std::optional<std::string> deviceCardReasonLine(const SupportDevice& device);

// Online with a remote support protocol.
bool offersRemoteConnect(const SupportDevice& device);
std::string remoteConnectLabel(const SupportDevice& device);
// Whole-computer access allowed but the point's program cannot give it yet.
bool remoteConnectWaitsForUpdate(const SupportDevice& device);
// Windows computers only.
bool offersUnattendedAccess(const SupportDevice& device);
std::string unattendedAccessLabel(const SupportDevice& device);
// The whole-screen access cell of a device whose unattended access is on.
std::string unattendedAccessStateText(const SupportDevice& device);

// The command words in the order of their buttons, with the labels.
struct SupportCommandEntry {
    const char* command;
    const char* label;
};
inline constexpr SupportCommandEntry kSupportCommandButtons[] = {
    {"force_sync", "Синхронизировать"},       {"authoritative_snapshot", "Сверить с сервером"},
    {"refresh_cash", "Обновить кассу"},       {"collect_diagnostics", "Диагностика"},
    {"check_update", "Проверить обновление"},
};
// The in-flight key of a command: the device id, ":" and the word.
std::string supportCommandKey(const std::string& deviceId, const std::string& command);

struct UnattendedAccessQuestion {
    std::string title;
    std::string text;
    std::string confirm;
};
UnattendedAccessQuestion unattendedAccessQuestion(bool enable);

std::string supportCommandSentNotice(const std::string& displayName);
std::string supportCommandFailedNotice(const std::string& errorText);
std::string remoteConnectFailedNotice(const std::string& errorText);
std::string unattendedAccessChangedNotice(bool enabled, const std::string& displayName);
std::string unattendedAccessFailedNotice(const std::string& errorText);
// The notice row over the list when other records exist.
std::string otherSupportDevicesNotice(bool showOthers, std::size_t runningCount);
std::string otherSupportDevicesButton(bool showOthers, std::size_t othersCount);

}  // namespace nurv
