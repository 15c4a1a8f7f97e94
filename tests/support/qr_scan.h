#pragma once
// Reads a QR code back the way a phone camera would: the SVG drawn at 8 px a
// module on white and decoded by zbarimg (zbar-tools, from scripts/setup).
// The caller links Qt6::Svg.

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include "support/qr_image_scan.h"

#include <string>

namespace nurv::testing {

// The decoded text, or a text in angle brackets saying why there is none.
inline std::string scanQrSvg(const std::string& svg) {
    QSvgRenderer renderer(QByteArray::fromStdString(svg));
    if (!renderer.isValid()) return "<invalid svg>";
    const int side = static_cast<int>(renderer.viewBoxF().width()) * 8;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return scanQrImage(image);
}

}  // namespace nurv::testing
