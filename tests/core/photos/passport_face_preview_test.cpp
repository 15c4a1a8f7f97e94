/*
 * Exercises two image jobs: cutting a face preview out of a passport scan, and turning a photo by
 * quarter turns. The preview tests go from the geometry and skin share up to the whole job and
 * then the pooled request, all on painted pages whose skin area is known exactly. The rotation
 * tests follow a red corner through turns and EXIF orientations. The jobs take and return JSON
 * with binary bytes, so small helpers convert between that form, Qt images and strings. The two
 * jobs treat unreadable input differently: the preview gives null, while rotation throws.
 */
#include "core/photos/passport_face_preview.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include "photo_image_fixtures.h"
#include "support/async_test.h"

namespace nurv {
namespace {

using testing::decodeImage;
using testing::encodeImage;
using testing::jpegQualitiesOf;
using testing::runTask;
using testing::toBytes;

const QColor kSkin(200, 150, 120);
const QColor kPaper(235, 235, 240);

Json bytesPayload(const QByteArray& bytes) {
    return {{"bytes", Json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()))}};
}

// The value must be known to be binary, since get_binary throws on any other JSON type such as the
// null of a page without a face.
std::string binaryText(const Json& value) {
    const auto& data = value.get_binary();
    return std::string(data.begin(), data.end());
}

// A portrait page of paper with the skin-coloured rectangle painted on it.
QImage page(int width, int height, const QRect& skin) {
    // An empty rectangle paints nothing, which is how the tests get a page without skin.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kPaper);
    QPainter painter(&image);
    painter.fillRect(skin, kSkin);
    return image;
}

// The margin of 24 absorbs JPEG loss and still keeps paper out, as the closest channel, red,
// differs by 35 (235 against 200).
bool looksLikeSkin(QRgb pixel) {
    return qAbs(qRed(pixel) - kSkin.red()) < 24 && qAbs(qGreen(pixel) - kSkin.green()) < 24 &&
           qAbs(qBlue(pixel) - kSkin.blue()) < 24;
}

TEST(PassportFacePreview, LandscapeMeansWiderThanOnePointOneFiveTimesTheHeight) {
    struct Case {
        int width;
        int height;
        bool landscape;
    };
    // The comparison is strict: at a height of 1000 the limit is 1150, so 1150 is not landscape
    // and 1151 is.
    for (const Case c : {Case{2000, 1000, true}, Case{1100, 1000, false}, Case{1150, 1000, false},
                         Case{1151, 1000, true}, Case{1000, 2000, false}}) {
        EXPECT_EQ(isLandscapePage(c.width, c.height), c.landscape) << c.width << "x" << c.height;
    }
}

TEST(PassportFacePreview, SkinShareCountsOnlyThePhotoAreaOfThePage) {
    // 240 x 300 is portrait: rows 144..239 and columns 14..133 are sampled.
    EXPECT_DOUBLE_EQ(skinToneShare(page(240, 300, QRect(0, 0, 240, 300))), 1.0);
    EXPECT_DOUBLE_EQ(skinToneShare(page(240, 300, QRect())), 0.0);
    // The upper half of the sampled rows.
    EXPECT_DOUBLE_EQ(skinToneShare(page(240, 300, QRect(0, 144, 240, 48))), 0.5);
    // Skin outside the area does not count.
    EXPECT_DOUBLE_EQ(skinToneShare(page(240, 300, QRect(140, 0, 100, 300))), 0.0);
    // A wide page is analysed in its landscape area (rows 46..91, columns 5..109).
    EXPECT_DOUBLE_EQ(skinToneShare(page(240, 100, QRect(5, 46, 105, 46))), 1.0);
    EXPECT_DOUBLE_EQ(skinToneShare(page(240, 100, QRect(120, 0, 120, 100))), 0.0);
}

TEST(PassportFacePreview, ALargeScanIsAnalysedOnACopyAtMost240Wide) {
    // Scaling the same page up keeps the share.
    const QImage small = page(240, 300, QRect(0, 144, 240, 48));
    const QImage large = small.scaled(2400, 3000);
    // The tolerance allows for rows at the edge of the skin band that blend with paper when the
    // page is scaled up and down again.
    EXPECT_NEAR(skinToneShare(large), skinToneShare(small), 0.05);
}

TEST(PassportFacePreview, AShareOfExactlyTheLeastGivesAFaceAndOneSkinPixelLessNone) {
    // 100 x 250 samples rows 120, 122 .. 198 and columns 6, 8 .. 54: 1000 pixels.
    struct Case {
        int skinPixels;
        bool face;
    };
    // With 1000 sampled pixels, 18 skin pixels make a share of 0.018, which is just enough for a
    // face, and 17 make 0.017, which is not.
    for (const Case c : {Case{18, true}, Case{17, false}, Case{0, false}}) {
        QImage image = page(100, 250, QRect());
        // The step of two puts each painted pixel on a sampled column, from 6 up to 40 for 18
        // pixels, so every one of them counts.
        for (int i = 0; i < c.skinPixels; ++i) image.setPixelColor(6 + 2 * i, 120, kSkin);
        ASSERT_DOUBLE_EQ(skinToneShare(image), c.skinPixels / 1000.0);
        // PNG is lossless. JPEG would smear single pixels and upset the exact count.
        const Json result = cropPassportFacePreview(bytesPayload(encodeImage(image, "png")));
        EXPECT_EQ(result.is_binary(), c.face) << c.skinPixels;
    }
}

TEST(PassportFacePreview, TheCropSquareStaysInsideThePage) {
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{
             {240, 300}, {2000, 1000}, {10, 1000}, {1000, 10}, {3, 3}, {4000, 3000}, {2, 900}}) {
        // The corner is the centre minus half the side, moved inside the page where needed. For
        // 1000 x 2000 that is 270 - 230 = 40 and 1300 - 230 = 1070; for 10 x 1000 the side shrinks
        // from 230 to 10, which puts the top at 650 - 5 = 645.
        const FaceCropRect rect = passportFaceCropRect(width, height);
        EXPECT_GE(rect.left, 0) << width << "x" << height;
        EXPECT_GE(rect.top, 0) << width << "x" << height;
        EXPECT_LE(rect.left + rect.width, std::max(width, 2)) << width << "x" << height;
        EXPECT_LE(rect.top + rect.height, std::max(height, 2)) << width << "x" << height;
        // The crop has to stay square after clamping, or the face would be distorted in the square
        // 320 x 320 preview.
        EXPECT_EQ(rect.width, rect.height) << width << "x" << height;
    }
    // Portrait 1000 x 2000: side 0.23 x 2000 = 460 about (270, 1300).
    EXPECT_EQ(passportFaceCropRect(1000, 2000), (FaceCropRect{40, 1070, 460, 460}));
    // Landscape 2000 x 1000: side 280 about (320, 730).
    EXPECT_EQ(passportFaceCropRect(2000, 1000), (FaceCropRect{180, 590, 280, 280}));
    // A narrow page: the side is the width and the corner moves to the edge.
    EXPECT_EQ(passportFaceCropRect(10, 1000), (FaceCropRect{0, 645, 10, 10}));
}

TEST(PassportFacePreview, AScanOnItsSideIsCutInTheOrientationThatShowsTheFace) {
    // Face area of the upright portrait page filled with skin.
    const QImage upright = page(600, 800, QRect(36, 384, 300, 256));
    // The turned scan is 800 x 600, above 1.15 times its height, so it counts as landscape. The
    // skin lies in the face area only once the page is upright again, and the crop must come from
    // that orientation.
    const QImage sideways = upright.transformed(QTransform().rotate(-90));
    const Json result = cropPassportFacePreview(bytesPayload(encodeImage(sideways, "jpeg", 95)));
    ASSERT_TRUE(result.is_binary());
    const QByteArray jpeg = QByteArray::fromStdString(binaryText(result));
    const QImage face = decodeImage(binaryText(result));
    EXPECT_EQ(face.size(), QSize(320, 320));
    // The centre pixel shows that the crop landed on the skin area and not just that some picture
    // of the right size came back.
    EXPECT_TRUE(looksLikeSkin(face.pixel(160, 160)));
    // Preview files are written at quality 86, whereas rotated photos use 92. A set is searched
    // because different qualities may share one quantisation table.
    EXPECT_TRUE(jpegQualitiesOf(jpeg).count(86));
    EXPECT_FALSE(jpegQualitiesOf(jpeg).count(92));
}

TEST(PassportFacePreview, NoPictureOrAnOversizedHeaderGivesNoFaceWithoutAnError) {
    // The BMP heads announce a size but hold no pixels. Like plain text and empty input, they must
    // end in null, so a caller sees "no face" rather than an exception.
    for (const QByteArray& bytes : {QByteArray("not an image at all"), QByteArray(), testing::bmpHeaderOnly(16385, 10),
                                    testing::bmpHeaderOnly(8000, 5001), testing::bmpHeaderOnly(10, 16385)}) {
        EXPECT_TRUE(cropPassportFacePreview(bytesPayload(bytes)).is_null()) << bytes.size();
    }
}

TEST(PassportFacePreview, ARequestWithoutBytesCompletesAtOnceWithoutAJob) {
    BackgroundWorkerPool pool;
    // Empty bytes give no value straight away, and the count below confirms that no job was left
    // in the pool.
    EXPECT_EQ(runTask(requestPassportFacePreview(std::string(), "local:7:v", &pool)), std::nullopt);
    EXPECT_EQ(pool.inFlightCount(), 0u);
}

TEST(PassportFacePreview, TheRequestGivesTheFaceOfAPassportPage) {
    BackgroundWorkerPool pool;
    const QImage upright = page(600, 800, QRect(36, 384, 300, 256));
    const auto face = runTask(requestPassportFacePreview(toBytes(encodeImage(upright, "png")), "local:7:v", &pool));
    ASSERT_TRUE(face.has_value());
    EXPECT_EQ(decodeImage(*face).size(), QSize(320, 320));
    // The same page without skin does run through the job, and its null result reaches the caller
    // as an empty optional.
    const auto none =
        runTask(requestPassportFacePreview(toBytes(encodeImage(page(600, 800, QRect()), "png")), "local:8:v", &pool));
    EXPECT_EQ(none, std::nullopt);
}

// A 40 x 20 picture, red in its top left 10 x 10 corner, white elsewhere.
QImage markedCorner() {
    // Unequal sides reveal a quarter turn through the size, and the single marked corner tells
    // apart turns that give the same size, such as 0 and 2.
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(0, 0, 10, 10, Qt::red);
    return image;
}

// The thresholds are loose because JPEG shifts the colours of pure red.
bool isRed(QRgb pixel) { return qRed(pixel) > 180 && qGreen(pixel) < 90 && qBlue(pixel) < 90; }

// Where the red corner is after the image was turned clockwise by `turns`.
QPoint redCornerAfter(int turns, QSize size) {
    // Adding 4 before the second remainder handles negative turns, as -1 % 4 is -1 in C++: -1
    // becomes 3. The points are 5 pixels in from both edges, the middle of the red square, away
    // from its blurred border.
    switch (((turns % 4) + 4) % 4) {
        case 1:
            return {size.width() - 5, 5};
        case 2:
            return {size.width() - 5, size.height() - 5};
        case 3:
            return {5, size.height() - 5};
        default:
            return {5, 5};
    }
}

TEST(ImageRotation, QuarterTurnsAreTakenModuloFour) {
    const QByteArray jpeg = encodeImage(markedCorner(), "jpeg", 95);
    // The values 4, 5 and -1 must act like 0, 1 and 3.
    for (const int turns : {0, 1, 2, 3, 4, 5, -1}) {
        const Json result = rotateImageJob({{"bytes", bytesPayload(jpeg)["bytes"]}, {"quarterTurns", turns}});
        const QImage turned = decodeImage(binaryText(result));
        const bool sideways = ((turns % 4) + 4) % 4 % 2 == 1;
        EXPECT_EQ(turned.size(), sideways ? QSize(20, 40) : QSize(40, 20)) << turns;
        EXPECT_TRUE(isRed(turned.pixel(redCornerAfter(turns, turned.size())))) << turns;
        // This holds for 0 and 4 turns too: the input was saved at 95, so finding 92 shows that
        // the picture is encoded anew even when it isn't turned.
        EXPECT_TRUE(jpegQualitiesOf(QByteArray::fromStdString(binaryText(result))).count(92)) << turns;
    }
}

TEST(ImageRotation, TheExifOrientationIsAppliedBeforeTurning) {
    // The stored pixels are the upright picture turned the opposite way of
    // what the tag asks the viewer to do.
    struct Case {
        std::uint8_t orientation;
        double storedRotation;
    };
    // Orientation 6 asks for a clockwise quarter turn on display, so the stored pixels are turned
    // by -90; 8 is the reverse and 3 is a half turn.
    for (const Case c : {Case{3, 180}, Case{6, -90}, Case{8, 90}}) {
        const QImage stored = markedCorner().transformed(QTransform().rotate(c.storedRotation));
        const QByteArray jpeg = testing::withExifOrientation(encodeImage(stored, "jpeg", 95), c.orientation);
        // With zero quarter turns, any change in the picture comes from the orientation tag alone.
        const Json result = rotateImageJob({{"bytes", bytesPayload(jpeg)["bytes"]}, {"quarterTurns", 0}});
        const QImage upright = decodeImage(binaryText(result));
        EXPECT_EQ(upright.size(), QSize(40, 20)) << int(c.orientation);
        EXPECT_TRUE(isRed(upright.pixel(5, 5))) << int(c.orientation);
        // This point is in the opposite corner. A half turn keeps the size at 40 x 20, so for
        // orientation 3 only the colours show whether the tag was applied.
        EXPECT_FALSE(isRed(upright.pixel(34, 14))) << int(c.orientation);
    }
}

TEST(ImageRotation, BytesThatAreNoImageFailWithTheOperatorsText) {
    for (const QByteArray& bytes : {QByteArray("garbage"), testing::bmpHeaderOnly(16385, 10)}) {
        try {
            rotateImageJob({{"bytes", bytesPayload(bytes)["bytes"]}, {"quarterTurns", 1}});
            // ADD_FAILURE records the missing exception and lets the loop go on to the next input.
            ADD_FAILURE() << "no error";
        } catch (const FormatError& error) {
            EXPECT_STREQ(error.what(), "Не удалось прочитать фото");
        }
    }
}

TEST(ImageRotation, EveryRotationRequestRunsAsItsOwnJob) {
    BackgroundWorkerPool pool;
    const std::string jpeg = toBytes(encodeImage(markedCorner(), "jpeg", 95));
    // Both requests have the same bytes and the same turn, so any joining by content would leave
    // one job in flight instead of two.
    testing::StartedTask<std::string> first(rotateImageOnWorker(jpeg, 1, &pool));
    testing::StartedTask<std::string> second(rotateImageOnWorker(jpeg, 1, &pool));
    EXPECT_EQ(pool.inFlightCount(), 2u);
    // Both tasks must be finished before their results are read, so a timeout ends the test here.
    ASSERT_TRUE(testing::spinUntil([&] { return first.done() && second.done(); }));
    EXPECT_EQ(decodeImage(first.result()).size(), QSize(20, 40));
    EXPECT_EQ(decodeImage(second.result()).size(), QSize(20, 40));
}

}  // namespace
}  // namespace nurv
