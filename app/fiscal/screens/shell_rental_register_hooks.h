#pragma once
// The rentals list's register operations over the register services
// installed for a runtime: the receipt reprint and the refund of a rental,
// and whether a point has its register.

#include "rentals/changes/register/rental_register_hooks.h"

namespace nurv {

class AppShellRuntime;

// The services are looked up at each call. Without them a point has no
// register, a reprint does nothing and a refund reports that the point's
// register does not work with the application (unless quiet).
RentalRegisterHooks shellRentalRegisterHooks(AppShellRuntime& runtime);

}  // namespace nurv
