#pragma once
// The club card confirmation page of the customer display: a complete HTML
// document for the client's name, masked phone and access state, reloading
// itself every 2 s while the activation runs, with a countdown of the code.
// The QR document goes in only as a base64 data address of an image, so it
// never runs as part of the page.

#include "core/base/json.h"
#include "core/text/html_text.h"

#include <string>

namespace nurv {

std::string renderClubCardConfirmationPage(const std::string& clientName, const std::string& phone, const Json& state,
                                           bool finished = false);
// "+7 (912) ***-45-67" for ten digits and more (the last ten, with the
// digits before them after "+"); "***-45-67" for seven to nine digits; a
// shorter phone trimmed as typed.
std::string maskPhoneForCustomer(const std::string& phone);

}  // namespace nurv
