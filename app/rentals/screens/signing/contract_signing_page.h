#pragma once
// The contract signing page of the customer display: one self-contained HTML
// file (styles and the QR image inline) that reloads itself every 2 s, and
// the QR code of the signing URL as an SVG image (core/text/qr_code_svg).

#include "core/base/json.h"
#include "core/text/qr_code_svg.h"

#include <string>

namespace nurv {

inline constexpr const char* kContractSigningPageFileName = "rental_contract_signing.html";

// The page of a signing page state (see buildSigningPageState); with
// `closed` the static page that says the window is closed. The phone is not
// shown on this page.
std::string renderContractSigningPage(const std::string& clientName, const std::string& clientPhone, const Json& state,
                                      bool closed);
}  // namespace nurv
