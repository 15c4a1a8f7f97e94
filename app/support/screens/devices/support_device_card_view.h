#pragma once
// The card of one point computer on the devices page: the title row with
// its online dot, the cells, the error and protection lines and the action
// buttons; outlined in orange when it needs attention.

#include "support/devices/support_devices.h"

#include <QString>

#include <functional>
#include <set>
#include <string>

class QPushButton;
class QWidget;

namespace nurv {

// A small grey label over the value (two lines at most, "-" when blank).
QWidget* deviceCardCell(const QString& label, const QString& value, bool sentence = false);
// The button of one support command: disabled with a busy mark while the
// device's command is in flight.
QPushButton* supportCommandButton(const std::string& deviceId, const std::string& command, const QString& label,
                                  const std::set<std::string>& commandsInFlight, std::function<void()> press);

struct SupportDeviceCardInputs {
    const SupportDevice* device = nullptr;
    std::string displayName;
    bool connectOffered = false;  // the shell can open a remote screen
    bool connectRunning = false;
    bool accessRunning = false;
    const std::set<std::string>* commandsInFlight = nullptr;
    // The super-administrator's work on the computer: the support commands
    // and the whole-screen access; not offered to anyone else.
    bool commandsOffered = false;
    bool accessOffered = false;
    std::function<void()> connect;
    std::function<void()> changeAccess;
    std::function<void()> openReports;
    std::function<void(std::string command)> sendCommand;
};

QWidget* buildSupportDeviceCard(const SupportDeviceCardInputs& in);

}  // namespace nurv
