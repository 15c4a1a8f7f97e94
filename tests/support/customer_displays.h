#pragma once
// The displays of a desk with a customer display: the desk's 1920×1080
// (work area 1920×1040 at 0,0, the primary one) and the client's of the
// same size to its right, whose work area starts at 1920,0. The customer
// window then sits at 2540,110, 680×820.

#include "core/platform/customer_display_platform.h"

namespace nurv::testing {

inline CustomerDisplayScreens deskAndCustomerDisplays() {
    CustomerDisplayInfo desk;
    desk.id = "HDMI-1";
    desk.width = 1920;
    desk.height = 1080;
    desk.visibleLeft = 0;
    desk.visibleTop = 0;
    desk.visibleWidth = 1920;
    desk.visibleHeight = 1040;
    CustomerDisplayInfo customer = desk;
    customer.id = "DP-1";
    customer.visibleLeft = 1920;
    return {{desk, customer}, "HDMI-1"};
}

}  // namespace nurv::testing
