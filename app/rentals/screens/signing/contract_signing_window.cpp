/*
 * Ties the general customer window to the signing page by handing it the page's renderer, file
 * name and the caller's operations.
 */
#include "rentals/screens/signing/contract_signing_window.h"

#include "rentals/screens/signing/contract_signing_page.h"

namespace nurv {

std::shared_ptr<CustomerWindow> createContractSigningWindow(CustomerWindowOperations operations) {
    return std::make_shared<CustomerWindow>(renderContractSigningPage, kContractSigningPageFileName,
                                            std::move(operations));
}

}  // namespace nurv
