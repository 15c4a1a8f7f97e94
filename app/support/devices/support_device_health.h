#pragma once
// The health of one point computer as its card shows it: the watchdog state
// and its alarm, restarts, the safe-rollback state, the cash shown at the
// point against the server's cash, the protocol version that allows a
// remote connection, and the one attention condition that outlines the
// card. Pure functions of the record; nothing here fails.

#include "core/base/json.h"
#include "support/devices/support_devices.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace nurv {

// The trimmed text of `diagnostics[section][key]`; empty when the section is
// not an object or the key is absent.
std::string diagnosticsSectionValue(const Json& diagnostics, const char* section, const char* key);
// The trimmed text of the first of `keys` present and not blank.
std::string firstDiagnosticsValue(const Json& diagnostics, std::initializer_list<const char*> keys);
// Both read as decimals (a comma counts as the point) and at least a
// kopeck apart; false when either does not read ("1 500,00" does not).
bool cashAmountsDiffer(const std::string& displayedCash, const std::string& serverCash);
// A reported cash amount as money is shown: grouped, to the kopeck, with
// "₽" ("7550.0" gives "7 550 ₽"); a text that does not read as an amount
// is shown as it came, followed by " ₽".
std::string supportCashText(const std::string& cash);

std::string watchdogStateText(const std::string& state, bool isProtected);
std::string rollbackStateText(const std::string& state, const std::string& version);
std::string watchdogReasonText(const std::string& reason);
// "Версия Constructor", "Версия Stable" or "Версия".
std::string appVersionLabel(const std::string& appVersion);

struct SupportDeviceHealth {
    std::string serverCash;
    std::string displayedCash;
    bool cashMismatch = false;
    std::string watchdogState;
    bool watchdogProtected = false;
    std::string restarts;
    std::string lastReason;
    std::string rollbackState;
    std::string rollbackVersion;
    // A state other than "healthy", "maintenance" and "restarting".
    bool watchdogAlarm = false;
    std::int64_t protocolVersion = 0;
};

SupportDeviceHealth supportDeviceHealth(const SupportDevice& device);

// Queued, failed or unprocessed operations, a sync error, a cash mismatch
// or a watchdog alarm.
bool DeviceCardAttention(const SupportDevice& device);

}  // namespace nurv
