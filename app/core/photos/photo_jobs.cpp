/*
 * Decodes base64 text and turns photos into bounded upright JPEGs, reporting bad input by
 * exception. Each job body reads its payload through small checking helpers before the real work
 * starts. The photo job then goes from format to dimensions to decoding, so the costly step runs
 * only on input that passed the cheap ones. The byte reader and the dimension check also serve the
 * face preview jobs.
 */
#include "core/photos/photo_jobs.h"

#include "core/base/errors.h"
#include "core/text/base64.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace nurv {

namespace {

std::int64_t requiredInteger(const Json& payload, const char* member) {
    const auto value = memberInteger(payload, member);
    if (!value) throw FormatError(std::string("Worker payload lacks the integer \"") + member + "\"");
    return *value;
}

}  // namespace

std::string payloadBytes(const Json& payload, const char* member) {
    const Json* value = findMember(payload, member);
    if (value != nullptr && value->is_binary()) {
        const auto& binary = value->get_binary();
        return std::string(binary.begin(), binary.end());
    }
    if (value != nullptr && value->is_array()) {
        std::string bytes;
        bytes.reserve(value->size());
        for (const Json& item : *value) {
            // The type test comes first because get() on a text item would throw the JSON
            // library's own exception instead of FormatError, and a fraction would be cut
            // silently.
            if (!item.is_number_integer() || item.get<std::int64_t>() < 0 || item.get<std::int64_t>() > 255) {
                throw FormatError(std::string("Worker payload \"") + member + "\" is not a byte list");
            }
            bytes.push_back(static_cast<char>(item.get<std::int64_t>()));
        }
        return bytes;
    }
    throw FormatError(std::string("Worker payload lacks the bytes \"") + member + "\"");
}

Json decodeDataUrlPayload(const Json& payload) {
    const auto text = memberString(payload, "payload");
    if (!text) throw FormatError("Worker payload lacks the text \"payload\"");
    const std::int64_t limit = requiredInteger(payload, "maxBytes");
    const std::string bytes = decodeBase64(*text);
    const auto size = static_cast<std::int64_t>(bytes.size());
    // The limit applies to the decoded bytes, not to the longer base64 text, and exactly maxBytes
    // still passes.
    if (size > limit) throw PayloadTooLargeError(size, limit);
    return Json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

bool photoDimensionsWithinLimits(std::int64_t width, std::int64_t height) {
    if (width < 1 || height < 1 || width > kPhotoMaxSide || height > kPhotoMaxSide) return false;
    // Dividing avoids a large product, and the line above rules out a zero height. At height 5000
    // the widest accepted picture is 8000; 16384 by 16384 fails because the quotient is 2441.
    return width <= kPhotoMaxPixels / height;
}

Json resizePhotoToJpeg(const Json& payload) {
    const std::string input = payloadBytes(payload, "bytes");
    const std::int64_t maxDimension = requiredInteger(payload, "maxDimension");
    const std::int64_t quality = requiredInteger(payload, "jpegQuality");

    QByteArray data(input.data(), static_cast<qsizetype>(input.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (reader.format().isEmpty()) throw FormatError("Could not identify photo format");

    const QSize size = reader.size();
    if (!size.isValid() || size.width() < 1 || size.height() < 1) {
        throw FormatError("Could not read photo dimensions");
    }
    if (!photoDimensionsWithinLimits(size.width(), size.height())) {
        throw FormatError("Photo dimensions exceed the safe limit");
    }

    // Turns the picture upright by its EXIF orientation; the encoded result
    // carries no orientation tag.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) throw FormatError("Could not decode photo");

    const int longer = std::max(image.width(), image.height());
    // A maxDimension below 1 turns scaling off, and smaller photos are not enlarged. With 1600, a
    // 4000 by 3000 photo becomes 1600 by 1200. The cast is exact because the limit is below an int
    // here.
    if (maxDimension >= 1 && longer > maxDimension) {
        const int target = static_cast<int>(maxDimension);
        image = image.height() > image.width() ? image.scaledToHeight(target, Qt::SmoothTransformation)
                                               : image.scaledToWidth(target, Qt::SmoothTransformation);
    }

    QByteArray encoded;
    QBuffer out(&encoded);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "jpeg");
    // Clamping in 64 bits before the cast keeps a huge value from wrapping, and turns -1, which Qt
    // reads as its default quality, into 0.
    writer.setQuality(static_cast<int>(std::clamp<std::int64_t>(quality, 0, 100)));
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32))) {
        throw FormatError("Could not encode photo as JPEG");
    }
    Json result = Json::object();
    result["bytes"] = Json::binary(std::vector<std::uint8_t>(encoded.begin(), encoded.end()));
    result["width"] = image.width();
    result["height"] = image.height();
    return result;
}

}  // namespace nurv
