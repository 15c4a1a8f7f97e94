#pragma once

#include <QImage>
#include <QRgb>

#include <optional>

namespace nurv {

// The one colour of an icon's image (the RGB of its most opaque pixels) when
// every pixel that shows is of it, as a tinted glyph is; none for a picture
// of several colours or one too faint.
std::optional<QRgb> monochromeIconInk(const QImage& image);

}  // namespace nurv
