#include "support/devices/support_devices.h"

namespace nurv {

// Where the company's point computers stand and the order of their points.
// Kept empty until the points are named here: display names then fall back
// to host and device names, and the order starts with the online flag.
const SupportDevicePlaces& configuredSupportDevicePlaces() {
    static const SupportDevicePlaces places{SupportDevicePointNames{}, SupportPointOrder{}};
    return places;
}

}  // namespace nurv
