/*
 * Cuts a face preview out of a passport scan and turns photos by quarter turns. The two coroutines
 * at the end wrap the image bytes in a JSON payload, submit a job body to the worker pool and
 * unwrap the binary value that comes back. The face job decodes the image upright, scores four
 * rotations by their share of skin-like pixels and crops the best one at a fixed place on the
 * page. JSON null carries the answer "no preview" back to the caller, while the rotation job
 * throws for an unreadable image.
 */
#include "core/photos/passport_face_preview.h"

#include "core/base/errors.h"
#include "core/photos/photo_jobs.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <vector>

namespace nurv {

namespace {

// Bounds are fractions of the page height (rows) and width (columns), so one region fits any scan
// size; the sampling loop treats the end bounds as exclusive.
struct SkinAnalysisRegion {
    double rowStart;
    double rowEnd;
    double columnStart;
    double columnEnd;
};

// Both regions surround the crop centre that passportFaceCropRect uses for the same orientation,
// for landscape 0.16 of the width and 0.73 of the height, so the two sets of fractions belong
// together.
constexpr SkinAnalysisRegion kLandscapeRegion{0.46, 0.92, 0.02, 0.46};
constexpr SkinAnalysisRegion kPortraitRegion{0.48, 0.80, 0.06, 0.56};

// Red must lead both other channels, and the caps on green and blue keep out bright paper: (200,
// 150, 130) passes, (230, 210, 200) fails because green is not below 185.
bool isSkinLikePixel(QRgb pixel) {
    const int red = qRed(pixel);
    const int green = qGreen(pixel);
    const int blue = qBlue(pixel);
    return red > 108 && red > green + 16 && red > blue + 10 && green < 185 && blue < 195;
}

int roundedPixel(double value) { return static_cast<int>(std::lround(value)); }

Json facePreviewBinary(const QByteArray& bytes) {
    return Json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// Within the side and pixel-count limits, checked from the header alone.
bool faceJobHeaderAccepted(const QSize& size) {
    return size.isValid() && photoDimensionsWithinLimits(size.width(), size.height());
}

// The first frame turned upright by its EXIF orientation; a null image when
// the bytes are no picture, too large, or do not decode.
QImage readUprightJobImage(const QByteArray& data) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (reader.format().isEmpty()) return {};
    // Rejecting before read() keeps a small file that declares a huge picture from being decoded.
    // The limits treat both sides alike, so the EXIF turn applied later cannot change the verdict.
    if (!faceJobHeaderAccepted(reader.size())) return {};
    reader.setAutoTransform(true);
    return reader.read();
}

QByteArray encodeFaceJobJpeg(const QImage& image, int quality) {
    QByteArray encoded;
    QBuffer out(&encoded);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32))) {
        throw FormatError("Could not encode photo as JPEG");
    }
    return encoded;
}

QByteArray jobPayloadByteArray(const Json& payload) {
    const std::string bytes = payloadBytes(payload, "bytes");
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

bool isLandscapePage(int width, int height) { return width > 1.15 * height; }

double skinToneShare(const QImage& image) {
    if (image.isNull() || image.width() < 1 || image.height() < 1) return 0.0;
    // Wide pages shrink and narrow ones keep their size: 1000 by 700 becomes 240 by 168. The lower
    // bound of 1 keeps a very flat strip from rounding to height 0.
    const int width = std::min(image.width(), kSkinAnalysisMaxWidth);
    const double factor = static_cast<double>(width) / image.width();
    const int height = std::max(1, roundedPixel(image.height() * factor));
    QImage copy = image.width() == width && image.height() == height
                      ? image
                      : image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Format_RGB32 stores each row as an array of QRgb, which the cast of the scan line below
    // depends on.
    copy = copy.convertToFormat(QImage::Format_RGB32);

    // For 240 by 168 the landscape region gives rows 77 to 155 and columns 5 to 110, which at
    // every second pixel makes 39 times 53, or 2067 samples.
    const SkinAnalysisRegion& region = isLandscapePage(width, height) ? kLandscapeRegion : kPortraitRegion;
    const int rowFrom = roundedPixel(height * region.rowStart);
    const int rowTo = roundedPixel(height * region.rowEnd);
    const int columnFrom = roundedPixel(width * region.columnStart);
    const int columnTo = roundedPixel(width * region.columnEnd);
    long long sampled = 0;
    long long skin = 0;
    for (int y = rowFrom; y < rowTo && y < height; y += 2) {
        const auto* line = reinterpret_cast<const QRgb*>(copy.constScanLine(y));
        for (int x = columnFrom; x < columnTo && x < width; x += 2) {
            ++sampled;
            if (isSkinLikePixel(line[x])) ++skin;
        }
    }
    return sampled == 0 ? 0.0 : static_cast<double>(skin) / static_cast<double>(sampled);
}

// A 1000 by 700 page is landscape: the side is 0.28 * 700 = 196, left is 160 - 98 = 62 and top is
// 511 - 98 = 413.
FaceCropRect passportFaceCropRect(int width, int height) {
    const bool landscape = isLandscapePage(width, height);
    const double side = std::min((landscape ? 0.28 : 0.23) * height, static_cast<double>(std::min(width, height)));
    // A tall, narrow page can push the square past the left edge, so it is moved back to 0. The
    // inner max keeps the upper bound from falling below the lower one, which std::clamp requires.
    const double left = std::clamp((landscape ? 0.16 : 0.27) * width - side / 2, 0.0, std::max(0.0, width - side));
    const double top = std::clamp((landscape ? 0.73 : 0.65) * height - side / 2, 0.0, std::max(0.0, height - side));
    const int roundedSide = roundedPixel(side);
    FaceCropRect rect;
    rect.left = roundedPixel(left);
    rect.top = roundedPixel(top);
    rect.width = std::clamp(roundedSide, 2, std::max(2, width));
    rect.height = std::clamp(roundedSide, 2, std::max(2, height));
    // Rounding may push the far edge one pixel out; the crop stays inside.
    rect.left = std::clamp(rect.left, 0, std::max(0, width - rect.width));
    rect.top = std::clamp(rect.top, 0, std::max(0, height - rect.height));
    return rect;
}

Json cropPassportFacePreview(const Json& payload) {
    const QImage upright = readUprightJobImage(jobPayloadByteArray(payload));
    if (upright.isNull()) return nullptr;

    // Each orientation is judged on a small copy scaled to the size the
    // analysis takes of that orientation; only the chosen orientation of the
    // full page is turned.
    int bestTurn = -1;
    double bestShare = 0.0;
    // Counts clockwise quarter turns. Odd turns swap the sides, so a 700 by 1000 image is scaled
    // to 168 by 240 first and only then rotated to the 240 by 168 that skinToneShare samples
    // without scaling again.
    for (int turn = 0; turn < 4; ++turn) {
        const bool sideways = turn % 2 == 1;
        const int turnedWidth = sideways ? upright.height() : upright.width();
        const int turnedHeight = sideways ? upright.width() : upright.height();
        const int width = std::min(turnedWidth, kSkinAnalysisMaxWidth);
        const int height =
            std::max(1, roundedPixel(turnedHeight * (static_cast<double>(width) / static_cast<double>(turnedWidth))));
        QImage small = upright.scaled(sideways ? height : width, sideways ? width : height, Qt::IgnoreAspectRatio,
                                      Qt::SmoothTransformation);
        if (turn > 0) small = small.transformed(QTransform().rotate(90.0 * turn));
        const double share = skinToneShare(small);
        // The strict comparison lets the earlier turn win a tie, and leaves bestTurn at -1 when no
        // orientation shows any skin-like pixel.
        if (share > bestShare) {
            bestShare = share;
            bestTurn = turn;
        }
    }
    if (bestTurn < 0 || bestShare < kLeastFaceSkinShare) return nullptr;
    const QImage best = bestTurn == 0 ? upright : upright.transformed(QTransform().rotate(90.0 * bestTurn));

    const FaceCropRect rect = passportFaceCropRect(best.width(), best.height());
    QImage face = best.copy(rect.left, rect.top, rect.width, rect.height);
    if (face.width() != kFacePreviewSide) {
        face = face.scaled(kFacePreviewSide, kFacePreviewSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return facePreviewBinary(encodeFaceJobJpeg(face, kFacePreviewJpegQuality));
}

Json rotateImageJob(const Json& payload) {
    const QImage upright = readUprightJobImage(jobPayloadByteArray(payload));
    if (upright.isNull()) throw FormatError(kUnreadablePhotoText);
    const auto turns = memberInteger(payload, "quarterTurns").value_or(0);
    // The remainder of a negative number is negative in C++, so 4 is added before the second
    // modulo: -1 becomes 3 and 5 becomes 1.
    const int quarter = static_cast<int>(((turns % 4) + 4) % 4);
    const QImage turned = quarter == 0 ? upright : upright.transformed(QTransform().rotate(90.0 * quarter));
    return facePreviewBinary(encodeFaceJobJpeg(turned, kRotatedPhotoJpegQuality));
}

namespace {

BackgroundWorkerPool& facePreviewPool(BackgroundWorkerPool* pool) {
    return pool ? *pool : BackgroundWorkerPool::shared();
}

std::string facePreviewResultBytes(const Json& binary) {
    const auto& data = binary.get_binary();
    return std::string(data.begin(), data.end());
}

}  // namespace

QCoro::Task<std::optional<std::string>> requestPassportFacePreview(std::string imageBytes, std::string key,
                                                                   BackgroundWorkerPool* pool) {
    if (imageBytes.empty()) co_return std::nullopt;
    // The job is named by the key and not by the bytes, so a request that joins a running job gets
    // the result for that job's bytes.
    Json payload = {{"bytes", Json::binary(std::vector<std::uint8_t>(imageBytes.begin(), imageBytes.end()))}};
    Completion<Json> job = facePreviewPool(pool).submitKeyedWorkerJob(
        cropPassportFacePreview, BackgroundComputePriority::interactive, std::move(payload),
        kFacePreviewJobKeyPrefix + key, "NURV offline passport face preview");
    const Json result = co_await job;
    if (!result.is_binary()) co_return std::nullopt;
    co_return facePreviewResultBytes(result);
}

QCoro::Task<std::string> rotateImageOnWorker(std::string imageBytes, int quarterTurns, BackgroundWorkerPool* pool) {
    Json payload = {{"bytes", Json::binary(std::vector<std::uint8_t>(imageBytes.begin(), imageBytes.end()))},
                    {"quarterTurns", quarterTurns}};
    Completion<Json> job = facePreviewPool(pool).submitKeyedWorkerJob(
        rotateImageJob, BackgroundComputePriority::interactive, std::move(payload),
        workerJobKey(kImageRotateJobKind, std::nullopt), "NURV image rotation");
    const Json result = co_await job;
    // No check for null is needed here, since rotateImageJob either returns a binary value or
    // throws.
    co_return facePreviewResultBytes(result);
}

}  // namespace nurv
