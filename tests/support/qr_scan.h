#pragma once
// Reads a QR code back the way a phone camera would: the SVG drawn at 8 px a
// module on white and decoded by zbarimg (zbar-tools, from scripts/setup).
// The caller links Qt6::Svg.

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStringList>
#include <QSvgRenderer>
#include <QTemporaryDir>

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
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("qr.png"));
    if (!image.save(file)) return "<image not saved>";
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    if (!zbar.waitForFinished(30000)) return "<zbarimg did not finish>";
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed().toStdString();
}

}  // namespace nurv::testing
