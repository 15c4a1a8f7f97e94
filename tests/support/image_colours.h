#pragma once
// Whether a screenshot shows anything: one with text, borders and fills has
// dozens of colours; one of a single fill, or of nothing drawn, one or two.

#include <QImage>
#include <QSet>

namespace nurv::testing {

// The number of distinct colours of the image, counted up to `enough`.
inline int distinctColours(const QImage& image, int enough = 64) {
    QSet<QRgb> seen;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); y += 2) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); x += 2) {
            seen.insert(line[x] | 0xFF000000u);
            if (seen.size() >= enough) return enough;
        }
    }
    return static_cast<int>(seen.size());
}

// A screenshot with text, borders and fills has dozens of colours; one of
// a single fill, or of nothing drawn, has one or two.
inline bool looksBlank(const QImage& image) { return image.isNull() || distinctColours(image, 8) < 8; }

}  // namespace nurv::testing
