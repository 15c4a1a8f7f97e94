#pragma once
// A text as a QR code drawn as an SVG document.

#include <string>

namespace nurv {

// The text as a QR code (byte mode, level M, smallest version) with a quiet
// zone of 4 modules: viewBox 0 0 side side, one unit square per dark module.
std::string qrCodeToSvg(const std::string& text);

}  // namespace nurv
