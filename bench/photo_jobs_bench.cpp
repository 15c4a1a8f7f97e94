// The photo jobs of the client screens: the face preview cut from a
// 4000 x 3000 passport scan, and a 12 Mpx JPEG turned a quarter, beside plain
// QImageReader, QImage::transformed and QImageWriter doing the same work
// (decode, crop or turn, encode) without our checks and face search.

#include "core/base/json.h"
#include "core/photos/passport_face_preview.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTransform>

#include <cstdint>
#include <string>
#include <vector>

namespace {

QByteArray encodeJpeg(const QImage& image, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

// A landscape passport page with a skin-toned photo where the page keeps it,
// so that the face search finds a face in the first orientation.
const QByteArray& passportScan() {
    static const QByteArray bytes = [] {
        QImage page(4000, 3000, QImage::Format_RGB32);
        page.fill(QColor(236, 232, 224));
        QPainter painter(&page);
        const nurv::FaceCropRect face = nurv::passportFaceCropRect(page.width(), page.height());
        painter.fillRect(face.left, face.top, face.width, face.height, QColor(205, 150, 120));
        painter.fillRect(200, 2200, 3600, 500, QColor(40, 40, 60));
        painter.end();
        return encodeJpeg(page, 90);
    }();
    return bytes;
}

// A 4000 x 3000 photo with a gradient, so that the encoder has work to do.
const QByteArray& twelveMegapixelPhoto() {
    static const QByteArray bytes = [] {
        QImage photo(4000, 3000, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
            for (int x = 0; x < photo.width(); ++x) line[x] = qRgb(x % 256, y % 256, (x + y) % 256);
        }
        return encodeJpeg(photo, 90);
    }();
    return bytes;
}

nurv::Json binaryPayload(const QByteArray& bytes) {
    return nurv::Json{{"bytes", nurv::Json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()))}};
}

QImage readRaw(const QByteArray& bytes) {
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}

void facePreviewOurs(benchmark::State& state) {
    const nurv::Json payload = binaryPayload(passportScan());
    for (auto _ : state) {
        const nurv::Json face = nurv::cropPassportFacePreview(payload);
        if (!face.is_binary()) state.SkipWithError("no face found");
        benchmark::DoNotOptimize(face);
    }
}

void facePreviewRaw(benchmark::State& state) {
    for (auto _ : state) {
        const QImage page = readRaw(passportScan());
        const nurv::FaceCropRect face = nurv::passportFaceCropRect(page.width(), page.height());
        const QImage cut = page.copy(face.left, face.top, face.width, face.height)
                               .scaled(nurv::kFacePreviewSide, nurv::kFacePreviewSide, Qt::IgnoreAspectRatio,
                                       Qt::SmoothTransformation);
        benchmark::DoNotOptimize(encodeJpeg(cut, nurv::kFacePreviewJpegQuality));
    }
}

void rotationOurs(benchmark::State& state) {
    nurv::Json payload = binaryPayload(twelveMegapixelPhoto());
    payload["quarterTurns"] = 1;
    for (auto _ : state) benchmark::DoNotOptimize(nurv::rotateImageJob(payload));
}

void rotationRaw(benchmark::State& state) {
    for (auto _ : state) {
        const QImage turned = readRaw(twelveMegapixelPhoto()).transformed(QTransform().rotate(90));
        benchmark::DoNotOptimize(encodeJpeg(turned, nurv::kRotatedPhotoJpegQuality));
    }
}

}  // namespace

BENCHMARK(facePreviewOurs)->Name("FacePreview4000x3000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(facePreviewRaw)->Name("FacePreview4000x3000/raw")->Unit(benchmark::kMillisecond);
BENCHMARK(rotationOurs)->Name("Rotate12Mpx/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(rotationRaw)->Name("Rotate12Mpx/raw")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
