#include "reports/scanning/passport_auto_crop.h"

#include "core/async/background_worker_pool.h"
#include "core/base/text.h"
#include "core/files/atomic_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

namespace nurv {

namespace {

constexpr int kMinimumScanSide = 120;
constexpr int kTransparentAlpha = 8;

// The image with 32-bit pixels whose alpha reads as stored: scans decoded
// as RGB32 or ARGB32 are used as they are, other formats converted once.
QImage directPixels(const QImage& image) {
    if (image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32) return image;
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Rounded to the nearest integer, halves away from zero.
int roundedInt(double value) { return static_cast<int>(std::lround(value)); }

double medianOf(std::vector<int>& values) {
    if (values.empty()) return 245;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double lumaOf(double red, double green, double blue) { return 0.299 * red + 0.587 * green + 0.114 * blue; }

// Whether the sampled lines around `candidate` in direction `direction` are
// steadily occupied: of the six inside the image all but one at most.
bool steadyRun(const std::vector<int>& counts, int candidate, int direction, int step, int threshold) {
    int inside = 0;
    int occupied = 0;
    const int size = static_cast<int>(counts.size());
    for (int k = 0; k < 6; ++k) {
        const int at = candidate + direction * k * step;
        if (at < 0 || at >= size) continue;
        ++inside;
        if (counts[static_cast<std::size_t>(at)] >= threshold) ++occupied;
    }
    return inside > 0 && occupied >= std::max(1, inside - 1);
}

std::optional<int> firstSteady(const std::vector<int>& counts, int step, int threshold, bool fromStart) {
    const int size = static_cast<int>(counts.size());
    const int last = ((size - 1) / step) * step;
    if (fromStart) {
        for (int at = 0; at < size; at += step)
            if (steadyRun(counts, at, 1, step, threshold)) return at;
    } else {
        for (int at = last; at >= 0; at -= step)
            if (steadyRun(counts, at, -1, step, threshold)) return at;
    }
    return std::nullopt;
}

}  // namespace

std::string passportCropPath(const std::string& scanPath) {
    const std::size_t dot = scanPath.rfind('.');
    if (dot == std::string::npos || dot == 0) return scanPath + "_passport.jpg";
    return scanPath.substr(0, dot) + "_passport.jpg";
}

BorderBackground estimateBorderBackground(const QImage& source) {
    const QImage image = directPixels(source);
    const int w = image.width();
    const int h = image.height();
    const int depth = std::clamp(roundedInt(std::min(w, h) * 0.035), 1, 18);
    const int step = std::max(1, roundedInt(std::max(w, h) / 160.0));
    std::vector<int> reds, greens, blues;
    const auto sample = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        const QRgb pixel = image.pixel(x, y);
        if (qAlpha(pixel) < kTransparentAlpha) return;
        reds.push_back(qRed(pixel));
        greens.push_back(qGreen(pixel));
        blues.push_back(qBlue(pixel));
    };
    for (int x = 0; x < w; x += step)
        for (int t = 0; t < depth; t += step) {
            sample(x, t);
            sample(x, h - 1 - t);
        }
    for (int y = 0; y < h; y += step)
        for (int t = 0; t < depth; t += step) {
            sample(t, y);
            sample(w - 1 - t, y);
        }
    return BorderBackground{medianOf(reds), medianOf(greens), medianOf(blues)};
}

bool isDocumentPixel(QRgb pixel, const BorderBackground& background) {
    if (qAlpha(pixel) < kTransparentAlpha) return false;
    const double red = qRed(pixel);
    const double green = qGreen(pixel);
    const double blue = qBlue(pixel);
    const double dr = red - background.red;
    const double dg = green - background.green;
    const double db = blue - background.blue;
    if (dr * dr + dg * dg + db * db > 1764) return true;
    return lumaOf(background.red, background.green, background.blue) - lumaOf(red, green, blue) > 28;
}

std::optional<DocumentArea> detectDocumentArea(const QImage& source) {
    const int w = source.width();
    const int h = source.height();
    if (w < kMinimumScanSide || h < kMinimumScanSide) return std::nullopt;
    const QImage image = directPixels(source);
    const int step = std::max(1, roundedInt(std::max(w, h) / 900.0));
    const int sampledColumns = (w + step - 1) / step;
    const int sampledRows = (h + step - 1) / step;
    const int rowThreshold = std::max(5, roundedInt(sampledColumns * 0.018));
    const int columnThreshold = std::max(5, roundedInt(sampledRows * 0.018));
    const BorderBackground background = estimateBorderBackground(image);

    std::vector<int> rowCounts(static_cast<std::size_t>(h), 0);
    std::vector<int> columnCounts(static_cast<std::size_t>(w), 0);
    for (int y = 0; y < h; y += step) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; x += step) {
            if (!isDocumentPixel(line[x], background)) continue;
            ++rowCounts[static_cast<std::size_t>(y)];
            ++columnCounts[static_cast<std::size_t>(x)];
        }
    }

    const std::optional<int> top = firstSteady(rowCounts, step, rowThreshold, true);
    const std::optional<int> bottom = firstSteady(rowCounts, step, rowThreshold, false);
    const std::optional<int> left = firstSteady(columnCounts, step, columnThreshold, true);
    const std::optional<int> right = firstSteady(columnCounts, step, columnThreshold, false);
    if (!top || !bottom || !left || !right || *right <= *left || *bottom <= *top) return std::nullopt;

    const int marginX = std::clamp(roundedInt((*right - *left + 1) * 0.035), 10, 120);
    const int marginY = std::clamp(roundedInt((*bottom - *top + 1) * 0.035), 10, 120);
    const int x0 = std::max(0, *left - marginX);
    const int x1 = std::min(w - 1, *right + marginX);
    const int y0 = std::max(0, *top - marginY);
    const int y1 = std::min(h - 1, *bottom + marginY);
    const int width = x1 - x0 + 1;
    const int height = y1 - y0 + 1;
    const double share = (static_cast<double>(width) * height) / (static_cast<double>(w) * h);
    if (width < 0.22 * w || height < 0.22 * h || share < 0.12 || share > 0.985) return std::nullopt;
    if (width > 0.97 * w && height > 0.97 * h) return std::nullopt;
    return DocumentArea{x0, y0, width, height};
}

std::string autoCropPassportScan(const std::string& scanPath) {
    try {
        const QString path = QString::fromStdString(scanPath);
        QFile file(path);
        if (!file.exists() || !file.open(QIODevice::ReadOnly)) return scanPath;
        QByteArray bytes = file.readAll();
        file.close();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(false);
        const QImage image = reader.read();
        if (image.isNull()) return scanPath;
        const std::optional<DocumentArea> area = detectDocumentArea(image);
        if (!area) return scanPath;
        const QRect rect = QRect(area->x, area->y, area->width, area->height).intersected(image.rect());
        QImage cropped = image.copy(rect);
        if (cropped.hasAlphaChannel()) cropped = cropped.convertToFormat(QImage::Format_RGB32);
        QByteArray jpeg;
        QBuffer out(&jpeg);
        out.open(QIODevice::WriteOnly);
        QImageWriter writer(&out, "jpeg");
        writer.setQuality(kPassportCropJpegQuality);
        if (!writer.write(cropped)) return scanPath;
        out.close();
        const std::string target = passportCropPath(scanPath);
        writeFileAtomically(std::filesystem::path(target),
                            std::string_view(jpeg.constData(), static_cast<std::size_t>(jpeg.size())),
                            kOwnerOnlyFilePermissions);
        return target;
    } catch (...) {
        return scanPath;
    }
}

Json passportAutoCropJob(const Json& payload) {
    if (!payload.is_string()) return Json(std::string());
    return Json(autoCropPassportScan(payload.get<std::string>()));
}

QCoro::Task<std::optional<std::string>> requestPassportAutoCrop(std::string scanPath, BackgroundWorkerPool* pool) {
    const std::string path = trimText(scanPath);
    if (path.empty()) co_return std::nullopt;
    BackgroundWorkerPool& workers = pool != nullptr ? *pool : BackgroundWorkerPool::shared();
    std::optional<std::string> used = path;
    try {
        Completion<Json> job =
            workers.submitKeyedWorkerJob(passportAutoCropJob, BackgroundComputePriority::interactive, Json(path),
                                         workerJobKey(kPassportAutoCropJobKind, path), kPassportAutoCropJobLabel);
        const Json result = co_await job;
        if (result.is_string() && !result.get<std::string>().empty()) used = result.get<std::string>();
    } catch (...) {
        // The uncropped scan serves when the pool cannot run the job.
    }
    co_return used;
}

QCoro::Task<std::optional<std::string>> AutoCroppingPassportScanner::scanDocument() {
    const std::optional<std::string> scanned = co_await scanner_.scanDocument();
    if (!scanned) co_return std::nullopt;
    std::optional<std::string> used = co_await requestPassportAutoCrop(*scanned, pool_);
    co_return used;
}

}  // namespace nurv
