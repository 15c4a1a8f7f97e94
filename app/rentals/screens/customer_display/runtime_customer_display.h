#pragma once
// The customer display services of the running shell: the ones handed in,
// else this machine's, made at the first use and kept for the session.

#include "core/platform/customer_display_platform.h"

#include <memory>

namespace nurv {

class AppShellRuntime;

std::shared_ptr<CustomerDisplayPlatform> runtimeCustomerDisplay(AppShellRuntime& runtime);

}  // namespace nurv
