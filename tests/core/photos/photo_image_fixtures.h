#pragma once
// Image files made in the tests: encoded pictures, EXIF orientation tags,
// bare headers, and the JPEG quality read back from the file's
// quantisation table.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string>

namespace nurv::testing {

inline QByteArray encodeImage(const QImage& image, const char* format, int quality = 95) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

inline std::string toBytes(const QByteArray& bytes) { return std::string(bytes.constData(), bytes.size()); }

inline QImage decodeImage(const std::string& bytes) {
    QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.read();
}

// A JPEG with an EXIF APP1 segment that holds only the orientation tag,
// right after the start-of-image marker.
inline QByteArray withExifOrientation(const QByteArray& jpeg, std::uint8_t orientation) {
    const char exif[] = {
        '\xFF', '\xE1', 0, 34, 'E', 'x',  'i',  'f', 0, 0, 'M', 'M', 0, 42, 0,
        0,      0,      8, 0,  1,   0x01, 0x12, 0,   3, 0, 0,   0,   1, 0,  static_cast<char>(orientation),
        0,      0,      0, 0,  0,   0,
    };
    QByteArray out = jpeg.left(2);
    out.append(exif, sizeof(exif));
    out.append(jpeg.mid(2));
    return out;
}

// A BMP file head that declares the size but carries no pixels.
inline QByteArray bmpHeaderOnly(std::int32_t width, std::int32_t height) {
    QByteArray bytes(54, '\0');
    auto put32 = [&](int at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    bytes[26] = 1;
    bytes[28] = 24;
    return bytes;
}

// The qualities (1..100) whose standard luminance table, scaled the way the
// JPEG library scales it, equals the file's first quantisation table (as a
// multiset, so the zig-zag order does not matter). Empty when none does.
inline std::set<int> jpegQualitiesOf(const QByteArray& jpeg) {
    static constexpr std::array<int, 64> standard = {
        16, 11,  10,  16, 24, 40, 51, 61, 12,  12,  14,  19,  26, 58, 60, 55,  14,  13,  16,  24, 40, 57,
        69, 56,  14,  17, 22, 29, 51, 87, 80,  62,  18,  22,  37, 56, 68, 109, 103, 77,  24,  35, 55, 64,
        81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98,  112, 100, 103, 99};
    const qsizetype marker = jpeg.indexOf(QByteArray("\xFF\xDB", 2));
    if (marker < 0 || marker + 5 + 64 > jpeg.size()) return {};
    std::array<int, 64> table{};
    for (int i = 0; i < 64; ++i) table[i] = static_cast<unsigned char>(jpeg[marker + 5 + i]);
    std::sort(table.begin(), table.end());
    std::set<int> matches;
    for (int quality = 1; quality <= 100; ++quality) {
        const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
        std::array<int, 64> scaled{};
        for (int i = 0; i < 64; ++i) scaled[i] = std::clamp((standard[i] * scale + 50) / 100, 1, 255);
        std::sort(scaled.begin(), scaled.end());
        if (scaled == table) matches.insert(quality);
    }
    return matches;
}

}  // namespace nurv::testing
