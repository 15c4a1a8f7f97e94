/*
 * Feeds JSON payloads to the photo worker's job functions and checks what comes back. The resize
 * tests build pictures in memory, pass them to resizePhotoToJpeg with a side limit and a quality,
 * then decode the returned JPEG with Qt to compare size, colours and orientation. Refused input is
 * compared by exact message text, so rewording an error breaks these tests. The data URL tests
 * send base64 text to decodeDataUrlPayload and check the byte limit and both base64 alphabets.
 */
#include "core/photos/photo_jobs.h"

#include "core/base/errors.h"
#include "core/text/base64.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

namespace nurv {
namespace {

Json bytesJson(const QByteArray& bytes) { return Json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end())); }

QByteArray encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Quality 95 keeps JPEG loss small enough for the colour checks; PNG is lossless whatever the
    // value.
    image.save(&buffer, format, 95);
    return bytes;
}

// Left half red, right half blue.
QImage twoColour(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height, Qt::red);
    // The blue part takes the rest of the width, so an odd width leaves no unpainted column: 5
    // gives 2 red and 3 blue. A new QImage holds uninitialised pixels, so every one must be
    // painted.
    painter.fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
    return image;
}

// A JPEG with an EXIF APP1 segment that holds only the orientation tag,
// inserted right after the start-of-image marker.
QByteArray withExifOrientation(const QByteArray& jpeg, std::uint8_t orientation) {
    // The segment length counts itself but not the two marker bytes: 2 + 6 (Exif) + 8 (TIFF head)
    // + 2 (entry count) + 12 (entry) + 4 (next IFD) = 34, while the array holds 36. A change to
    // the entries must change the length byte too.
    const char exif[] = {
        '\xFF', '\xE1', 0,   34,                                                        // APP1, length 34
        'E',    'x',    'i', 'f', 0, 0,                                                 // Exif header
        'M',    'M',    0,   42,  0, 0, 0, 8,                                           // big-endian TIFF, IFD at 8
        0,      1,                                                                      // one entry
        0x01,   0x12,   0,   3,   0, 0, 0, 1, 0, static_cast<char>(orientation), 0, 0,  // Orientation, SHORT
        0,      0,      0,   0,                                                         // no next IFD
    };
    QByteArray out = jpeg.left(2);
    // The size is passed because the array contains zero bytes, at which a plain C string append
    // would stop.
    out.append(exif, sizeof(exif));
    out.append(jpeg.mid(2));
    return out;
}

// A BMP file head that declares the size but carries no pixels.
QByteArray bmpHeader(std::int32_t width, std::int32_t height) {
    // 54 is the 14-byte BMP file header plus the 40-byte info header, so the pixel data would
    // start right where these bytes end.
    QByteArray bytes(54, '\0');
    auto put32 = [&](int at, std::uint32_t value) {
        // BMP numbers are little-endian, so the low byte goes first: 8000 (0x1F40) is written as
        // 40 1F 00 00.
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, 54 + static_cast<std::uint32_t>(width) * 3 * static_cast<std::uint32_t>(height));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    bytes[26] = 1;
    bytes[28] = 24;
    return bytes;
}

QImage decode(const Json& result) {
    const auto& binary = result.at("bytes").get_binary();
    QByteArray bytes(reinterpret_cast<const char*>(binary.data()), static_cast<qsizetype>(binary.size()));
    // FF D8 is the JPEG start-of-image marker. This is an EXPECT because the ASSERT macros return
    // without a value and can't be used in a function that returns one.
    EXPECT_TRUE(bytes.startsWith("\xFF\xD8"));
    return QImage::fromData(bytes, "JPEG");
}

// JPEG is lossy, so each channel may be off by up to 39. Pure red and pure blue differ by 255 in
// two channels and can't be mistaken for each other.
bool near(QColor actual, QColor expected) {
    return std::abs(actual.red() - expected.red()) < 40 && std::abs(actual.green() - expected.green()) < 40 &&
           std::abs(actual.blue() - expected.blue()) < 40;
}

std::string formatErrorOf(const Json& payload) {
    try {
        resizePhotoToJpeg(payload);
    } catch (const FormatError& error) {
        return error.what();
    }
    return "<none>";
}

TEST(ResizePhotoTest, ExifOrientationTurnsThePictureUpright) {
    const QByteArray stored = withExifOrientation(encode(twoColour(40, 20), "JPEG"), 6);  // turn 90° clockwise
    // The limit of 100 is above both sides, so the change from 40x20 to 20x40 comes from the turn
    // alone.
    const Json result = resizePhotoToJpeg({{"bytes", bytesJson(stored)}, {"maxDimension", 100}, {"jpegQuality", 90}});
    EXPECT_EQ(result.at("width"), 20);
    EXPECT_EQ(result.at("height"), 40);
    const QImage upright = decode(result);
    // ASSERT stops the test here, since the pixel reads below need an image of this size. They
    // sample rows 5 and 35, well away from the colour border at row 20, where compression blurs
    // the two.
    ASSERT_EQ(upright.size(), QSize(20, 40));
    // The stored left edge (red) is now at the top.
    EXPECT_TRUE(near(upright.pixelColor(10, 5), Qt::red)) << upright.pixelColor(10, 5).name().toStdString();
    EXPECT_TRUE(near(upright.pixelColor(10, 35), Qt::blue)) << upright.pixelColor(10, 35).name().toStdString();

    // The encoded result carries no orientation of its own.
    const auto& binary = result.at("bytes").get_binary();
    QByteArray bytes(reinterpret_cast<const char*>(binary.data()), static_cast<qsizetype>(binary.size()));
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    // If the tag survived, a viewer would turn the already upright picture a second time.
    EXPECT_EQ(reader.transformation(), QImageIOHandler::TransformationNone);
}

TEST(ResizePhotoTest, TheLongerSideIsScaledToTheLimit) {
    struct Case {
        QSize input;
        int maxDimension;
        QSize output;
    };
    // The ratio is kept: 200x100 with a limit of 50 shrinks by four to 50x25, and 60x120 with 30
    // becomes 15x30. A side equal to the limit counts as within it, so 30x20 with 30 keeps its
    // size.
    const std::vector<Case> cases = {
        {{200, 100}, 50, {50, 25}}, {{60, 120}, 30, {15, 30}},
        {{80, 80}, 40, {40, 40}},   {{30, 20}, 100, {30, 20}},  // smaller: only re-encoded
        {{30, 20}, 30, {30, 20}},
    };
    for (const auto& c : cases) {
        const Json result =
            resizePhotoToJpeg({{"bytes", bytesJson(encode(twoColour(c.input.width(), c.input.height()), "PNG"))},
                               {"maxDimension", c.maxDimension},
                               {"jpegQuality", 82}});
        // The reported size and the size of the encoded picture are separate values, so both are
        // checked.
        EXPECT_EQ(QSize(result.at("width").get<int>(), result.at("height").get<int>()), c.output);
        EXPECT_EQ(decode(result).size(), c.output);
    }
}

TEST(ResizePhotoTest, ALegacyListOfIntegersIsAccepted) {
    const QByteArray png = encode(twoColour(4, 2), "PNG");
    Json list = Json::array();
    // Plain char may be signed. Without the cast the first PNG byte, 0x89, could enter the list as
    // -119 instead of 137.
    for (char c : png) list.push_back(static_cast<unsigned char>(c));
    const Json result = resizePhotoToJpeg({{"bytes", list}, {"maxDimension", 10}, {"jpegQuality", 80}});
    EXPECT_EQ(result.at("width"), 4);
    // 256 is one more than a byte can hold, and that single element makes the whole list refused.
    EXPECT_EQ(formatErrorOf({{"bytes", Json::array({1, 256})}, {"maxDimension", 10}, {"jpegQuality", 80}}),
              "Worker payload \"bytes\" is not a byte list");
}

TEST(ResizePhotoTest, SizeLimitsAndUnreadableInputGiveTheirMessages) {
    // Two limits show here. The area may reach 8000 x 5000 = 40,000,000 pixels but not 40,008,000,
    // and a side may reach 16384 but not 16385, even when the area is tiny. 16384 x 2441 =
    // 39,993,344 passes both. The oversized heads have no pixels, yet give the size message and
    // not the decode one, so the size must be checked before decoding.
    const std::vector<std::pair<QByteArray, std::string>> cases = {
        {bmpHeader(8000, 5000), "Could not decode photo"},  // within the limits; no pixels to decode
        {bmpHeader(8000, 5001), "Photo dimensions exceed the safe limit"},
        {bmpHeader(5001, 8000), "Photo dimensions exceed the safe limit"},
        {bmpHeader(16385, 10), "Photo dimensions exceed the safe limit"},
        {bmpHeader(10, 16385), "Photo dimensions exceed the safe limit"},
        {bmpHeader(16384, 2441), "Could not decode photo"},
        {QByteArray("hello, this is no picture"), "Could not identify photo format"},
        {encode(twoColour(10, 10), "JPEG").left(200),
         "Could not read photo dimensions"},  // cut before its frame header
    };
    for (const auto& [bytes, message] : cases) {
        EXPECT_EQ(formatErrorOf({{"bytes", bytesJson(bytes)}, {"maxDimension", 100}, {"jpegQuality", 82}}), message);
    }
}

// The job takes its limit from the payload, so a small one (of the real
// limit's remainder by three, the same base64 padding) shows the bound; the
// real limit's bytes go through the worker in data_url_decode_bound_test.
TEST(DecodeDataUrlTest, TheLimitIsInclusive) {
    constexpr std::int64_t limit = 3001;
    static_assert(limit % 3 == kDataUrlDecodeLimitBytes % 3);
    const std::string exact(static_cast<std::size_t>(limit), '\x7f');
    const Json decoded = decodeDataUrlPayload({{"payload", encodeBase64Url(exact)}, {"maxBytes", limit}});
    EXPECT_EQ(decoded.get_binary().size(), exact.size());

    try {
        // With padding, 3001 and 3002 bytes both take 4004 base64 characters, so a bound on the
        // text length alone couldn't tell them apart.
        decodeDataUrlPayload({{"payload", encodeBase64Url(exact + "x")}, {"maxBytes", limit}});
        // Reached only if the call returns; without it a missing error would let the test pass.
        ADD_FAILURE() << "no error";
    } catch (const PayloadTooLargeError& error) {
        // The error reports the decoded size, 3002, and not the length of the base64 text.
        EXPECT_EQ(error.size(), limit + 1);
        EXPECT_EQ(error.limit(), limit);
        EXPECT_STREQ(error.what(), "Photo is too large: 3002 bytes, maximum is 3001");
    }
}

TEST(DecodeDataUrlTest, EitherAlphabetDecodes) {
    // "+" and "-" both stand for 62, "/" and "_" for 63, and "8" for 60. The bits 111110 111111
    // 111100 give the bytes FB FF, and the last two bits are dropped.
    EXPECT_EQ(decodeDataUrlPayload({{"payload", "+/8="}, {"maxBytes", 10}}).get_binary(),
              (std::vector<std::uint8_t>{0xfb, 0xff}));
    EXPECT_EQ(decodeDataUrlPayload({{"payload", "-_8="}, {"maxBytes", 10}}).get_binary(),
              (std::vector<std::uint8_t>{0xfb, 0xff}));
    EXPECT_THROW(decodeDataUrlPayload({{"payload", "***"}, {"maxBytes", 10}}), FormatError);
}

}  // namespace
}  // namespace nurv
