/*
 * Encodes the bytes of the text as one QR segment and draws the result as an SVG string, with all
 * dark modules in a single path. A text too long for the largest version makes the encoder throw,
 * and the exception reaches the caller.
 */
#include "core/text/qr_code_svg.h"

#include <qrcodegen.hpp>

#include <cstdint>
#include <vector>

namespace nurv {

std::string qrCodeToSvg(const std::string& text) {
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    // Level M exactly: the encoder may not raise it where the version has room.
    const qrcodegen::QrCode code =
        qrcodegen::QrCode::encodeSegments({qrcodegen::QrSegment::makeBytes(bytes)}, qrcodegen::QrCode::Ecc::MEDIUM,
                                          qrcodegen::QrCode::MIN_VERSION, qrcodegen::QrCode::MAX_VERSION, -1, false);
    const int n = code.getSize();
    // Four light modules on either side: a 21-module code gives a side of 29.
    const int side = n + 8;
    std::string path;
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            // getModule takes x first, so the column comes before the row.
            if (!code.getModule(c, r)) continue;
            path += "M" + std::to_string(c + 4) + " " + std::to_string(r + 4) + "h1v1h-1z";
        }
    }
    const std::string sideText = std::to_string(side);
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + sideText + " " + sideText +
                      "\" shape-rendering=\"crispEdges\">";
    // The white background must precede the path, since SVG paints later elements on top.
    svg += "<rect width=\"" + sideText + "\" height=\"" + sideText + "\" fill=\"#fff\"/>";
    svg += "<path fill=\"#000\" d=\"" + path + "\"/></svg>";
    return svg;
}

}  // namespace nurv
