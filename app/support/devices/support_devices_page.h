#pragma once
// What the control centre hands its point computers page: the device loader
// and the list it loaded last; and the page's side that takes the lists the
// centre loads later.

#include "support/devices/support_devices.h"

#include <QCoroTask>

#include <functional>
#include <vector>

namespace nurv {

using SupportDevicesLoader = std::function<QCoro::Task<std::vector<SupportDevice>>()>;

struct SupportDevicesPageInputs {
    SupportDevicesLoader loadDevices;  // empty: the page's list stays empty
    std::vector<SupportDevice> initialDevices;
};

// The shown page takes the centre's newer list (an empty one changes
// nothing).
class SupportDevicesListReceiver {
public:
    virtual void takeInitialDevices(const std::vector<SupportDevice>& devices) = 0;

protected:
    ~SupportDevicesListReceiver() = default;
};

}  // namespace nurv
