/*
 * Fills the runtime's empty customerDisplay pointer with the Linux implementation; the check takes
 * no lock, so calls must not overlap across threads.
 */
#include "rentals/screens/customer_display/runtime_customer_display.h"

#include "core/platform/linux_customer_display_platform.h"
#include "shell/state/app_shell_runtime.h"

namespace nurv {

std::shared_ptr<CustomerDisplayPlatform> runtimeCustomerDisplay(AppShellRuntime& runtime) {
    if (!runtime.customerDisplay) runtime.customerDisplay = std::make_shared<LinuxCustomerDisplayPlatform>();
    return runtime.customerDisplay;
}

}  // namespace nurv
