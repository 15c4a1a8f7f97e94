#pragma once
// Reads the QR codes of an image back the way a phone camera would: zbarimg
// (zbar-tools, from scripts/setup) over the image saved as PNG.

#include "support/child_process.h"

#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

namespace nurv::testing {

// The codes zbarimg reads from the image, one a line, or a text in angle
// brackets saying why there is none.
inline std::string scanQrImage(const QImage& image) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("qr.png"));
    if (!image.save(file)) return "<image not saved>";
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    if (!waitUntilEnded(zbar)) return "<zbarimg did not run>";
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed().toStdString();
}

}  // namespace nurv::testing
