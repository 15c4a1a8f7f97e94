#include "ui/theme/icon_ink.h"

#include <cstdlib>

namespace nurv {

std::optional<QRgb> monochromeIconInk(const QImage& drawn) {
    const QImage image = drawn.convertToFormat(QImage::Format_ARGB32);
    std::optional<QRgb> ink;
    int inkAlpha = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QRgb pixel = image.pixel(x, y); qAlpha(pixel) > inkAlpha) {
                inkAlpha = qAlpha(pixel);
                ink = pixel & 0xFFFFFFu;
            }
    if (!ink || inkAlpha < 128) return std::nullopt;
    // The edges' RGB is rounded from a few levels of alpha: some slack.
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) <= 24;
    };
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QRgb pixel = image.pixel(x, y); qAlpha(pixel) >= 96 && !near(pixel, *ink)) return std::nullopt;
    return ink;
}

}  // namespace nurv
