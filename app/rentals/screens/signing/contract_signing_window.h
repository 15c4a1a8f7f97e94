#pragma once
// The customer window of the contract signing page.

#include "rentals/screens/customer_display/customer_window.h"

#include <memory>

namespace nurv {

std::shared_ptr<CustomerWindow> createContractSigningWindow(CustomerWindowOperations operations);

}  // namespace nurv
