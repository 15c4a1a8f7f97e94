#pragma once
// Image bytes for tests: a picture of one colour, encoded as Qt writes it.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <string>

namespace nurv::testing {

inline std::string filledImageBytes(int width, int height, QColor fill, const char* format = "PNG") {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(fill);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

}  // namespace nurv::testing
