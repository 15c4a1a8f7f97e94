/*
 * Draws synthetic scans, flat beds with dark rectangles on them, and checks how the crop code
 * turns them into a cropped passport file. The earlier tests call the pure steps one at a time:
 * output path, background estimate, pixel test, area detection. The later ones go through files: a
 * scan is saved to a temporary folder, the crop request runs on a worker pool, and the returned
 * path is compared with either the crop's or the input's. The last test puts the same job behind a
 * scanner wrapper. Expected geometry comes from the card's rectangle plus a margin of 3.5 % of its
 * span, with a tolerance of a few pixels.
 */
#include "reports/scanning/passport_auto_crop.h"
#include "core/async/background_worker_pool.h"
#include "support/async_test.h"
#include "support/temp_dir.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <gtest/gtest.h>

#include <filesystem>

namespace nurv {
namespace {

using testing::runTask;

QImage bed(int w, int h, QColor colour = QColor(245, 245, 245)) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// The image is taken by value, so painting detaches it and the caller's bed stays blank.
QImage withCard(QImage image, QRect card, QColor colour = QColor(40, 50, 70)) {
    QPainter painter(&image);
    painter.fillRect(card, colour);
    return image;
}

// The extension is cut at the last dot of the file name, so a dot in a folder name or earlier in
// the name stays. A leading dot starts no extension: ".scan" keeps its whole name and gains the
// suffix.
TEST(PassportCropPath, LastExtensionReplaced) {
    const std::vector<std::pair<std::string, std::string>> table = {
        {"/tmp/karisto_scans/client_scan_1.jpg", "/tmp/karisto_scans/client_scan_1_passport.jpg"},
        {"/tmp/a.b/scan.tar.png", "/tmp/a.b/scan.tar_passport.jpg"},
        {"scan", "scan_passport.jpg"},
        {".scan", ".scan_passport.jpg"}};
    for (const auto& [in, out] : table) EXPECT_EQ(passportCropPath(in), out) << in;
}

TEST(BorderBackground, MedianOfTheBandsAndTransparentBordersGive245) {
    const BorderBackground white = estimateBorderBackground(bed(400, 600, QColor(250, 240, 230)));
    EXPECT_EQ(white.red, 250);
    EXPECT_EQ(white.green, 240);
    EXPECT_EQ(white.blue, 230);
    // With no opaque pixel there is nothing to take a median of, and the estimate falls back to
    // 245 in each channel.
    QImage clear(300, 300, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    const BorderBackground none = estimateBorderBackground(clear);
    EXPECT_EQ(none.red, 245);
    EXPECT_EQ(none.green, 245);
    EXPECT_EQ(none.blue, 245);
}

TEST(DocumentPixel, DistanceDarknessAndAlpha) {
    const BorderBackground background{245, 245, 245};
    // Black is as far from this background as a colour can be, so alpha 7 is what rules the pixel
    // out.
    EXPECT_FALSE(isDocumentPixel(qRgba(0, 0, 0, 7), background));
    EXPECT_TRUE(isDocumentPixel(qRgb(200, 200, 200), background));   // distance 77.9
    EXPECT_FALSE(isDocumentPixel(qRgb(225, 225, 225), background));  // distance 34.6, luma 20 darker
    EXPECT_TRUE(isDocumentPixel(qRgb(215, 215, 215), background));   // luma 30 darker, distance 51.9
    // Blue weighs little in luma, so this pixel is hardly darker than the bed and passes on its
    // colour distance.
    EXPECT_TRUE(isDocumentPixel(qRgb(245, 245, 180), background));   // distance 65
}

// The small and narrow cards isolate one limit each. The 250 square grows to about 268 with
// margins, 26.8 % of the width but 7.2 % of the area. The 150 by 800 strip grows to about 160 by
// 856, 13.7 % of the area but 16 % of the width.
TEST(DocumentArea, ScansThatGiveNoArea) {
    // The card takes 80 % of the width and 75 % of the height, shares that the limits below allow;
    // what sets this scan apart is its width of 100 pixels.
    EXPECT_FALSE(detectDocumentArea(withCard(bed(100, 800), QRect(10, 100, 80, 600))));
    EXPECT_FALSE(detectDocumentArea(bed(1000, 1400, Qt::white)));
    // 97 % of the bed in both directions.
    EXPECT_FALSE(detectDocumentArea(withCard(bed(1000, 1000), QRect(10, 10, 980, 980))));
    // Small: with margins under 12 % of the scan.
    EXPECT_FALSE(detectDocumentArea(withCard(bed(1000, 1000), QRect(400, 400, 250, 250))));
    // Narrow: under 22 % of the width.
    EXPECT_FALSE(detectDocumentArea(withCard(bed(1000, 1000), QRect(450, 100, 150, 800))));
    QImage clear(600, 600, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    EXPECT_FALSE(detectDocumentArea(clear));
}

TEST(DocumentArea, ADarkCardOnALightBedIsFoundWithItsMargins) {
    const QImage scan = withCard(bed(1000, 1400), QRect(200, 300, 500, 700));
    const std::optional<DocumentArea> area = detectDocumentArea(scan);
    ASSERT_TRUE(area);
    // Step 2: edges within one step; margins 3.5 % of the edges' span.
    EXPECT_NEAR(area->x, 200 - 18, 2);
    // 3.5 % of 500 is 17.5 and of 700 is 24.5, hence margins of 18 and 25: the area starts near
    // (182, 275) and measures about 536 by 750.
    EXPECT_NEAR(area->y, 300 - 25, 2);
    EXPECT_NEAR(area->width, 500 + 2 * 18, 3);
    EXPECT_NEAR(area->height, 700 + 2 * 25, 3);
}

TEST(DocumentArea, TransparentPixelsAreNeitherBedNorDocument) {
    QImage scan(1000, 1000, QImage::Format_ARGB32);
    scan.fill(Qt::transparent);
    QPainter painter(&scan);
    // This strip is the opaque part of the border, so the bed colour has to come from it. Counting
    // the transparent pixels as document would stretch the area far beyond the card.
    painter.fillRect(QRect(0, 0, 1000, 20), QColor(245, 245, 245));
    painter.fillRect(QRect(250, 250, 500, 500), QColor(30, 30, 30));
    painter.end();
    const std::optional<DocumentArea> area = detectDocumentArea(scan);
    ASSERT_TRUE(area);
    EXPECT_NEAR(area->x, 250 - 18, 2);
}

TEST(DocumentArea, AnIsolatedLineDoesNotStartTheTopEdge) {
    QImage scan = withCard(bed(1000, 1400), QRect(200, 400, 500, 700));
    QPainter painter(&scan);
    // The line is wider than the card but two pixels high. Taken as the top edge it would put y
    // near 100 instead of 375.
    painter.fillRect(QRect(100, 100, 800, 2), QColor(0, 0, 0));
    painter.end();
    const std::optional<DocumentArea> area = detectDocumentArea(scan);
    ASSERT_TRUE(area);
    EXPECT_NEAR(area->y, 400 - 25, 2);
}

class PassportAutoCrop : public testing::TempDirTest {};

TEST_F(PassportAutoCrop, TheJobWritesAnOwnerOnlyCropBesideTheScan) {
    const std::string scan = tempPath("client_scan_1.png").string();
    ASSERT_TRUE(withCard(bed(1000, 1400), QRect(200, 300, 500, 700)).save(QString::fromStdString(scan)));
    BackgroundWorkerPool pool;
    // The spaces around the path are trimmed before the file is opened and the crop is named.
    const std::optional<std::string> used = runTask(requestPassportAutoCrop("  " + scan + " ", &pool));
    ASSERT_TRUE(used);
    EXPECT_EQ(*used, tempPath("client_scan_1_passport.jpg").string());
    QImageReader reader(QString::fromStdString(*used));
    EXPECT_EQ(reader.format(), "jpeg");
    const QImage cropped = reader.read();
    EXPECT_NEAR(cropped.width(), 536, 3);
    EXPECT_NEAR(cropped.height(), 750, 3);
    // The mask keeps the nine permission bits, and the equality fails on a missing owner bit as
    // well as on an extra one for group or others.
    const auto perms = std::filesystem::status(*used).permissions();
    EXPECT_EQ(perms & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(PassportAutoCrop, WithoutAnAreaOrAReadableImageTheInputPathComesBack) {
    BackgroundWorkerPool pool;
    const std::string white = tempPath("white.png").string();
    ASSERT_TRUE(bed(1000, 1400, Qt::white).save(QString::fromStdString(white)));
    EXPECT_EQ(runTask(requestPassportAutoCrop(white, &pool)), white);
    const std::string narrow = tempPath("narrow.png").string();
    ASSERT_TRUE(withCard(bed(100, 800), QRect(10, 100, 80, 600)).save(QString::fromStdString(narrow)));
    EXPECT_EQ(runTask(requestPassportAutoCrop(narrow, &pool)), narrow);
    const std::string broken = tempPath("broken.jpg").string();
    {
        // The name promises a JPEG but the content cannot be decoded, so the job must fall back at
        // reading, not at the extension.
        std::FILE* f = std::fopen(broken.c_str(), "wb");
        std::fputs("not an image", f);
        std::fclose(f);
    }
    EXPECT_EQ(runTask(requestPassportAutoCrop(broken, &pool)), broken);
    const std::string missing = tempPath("missing.jpg").string();
    EXPECT_EQ(runTask(requestPassportAutoCrop(missing, &pool)), missing);
    // A blank path names no scan to fall back to, so the answer is empty instead of the input.
    EXPECT_EQ(runTask(requestPassportAutoCrop("  ", &pool)), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(tempPath("white_passport.jpg")));
    EXPECT_FALSE(std::filesystem::exists(tempPath("narrow_passport.jpg")));
}

// Hands back whatever path holds when the scan runs, so a test can change the outcome between two
// scans.
class ScriptedScanner final : public PassportScanner {
public:
    std::optional<std::string> path;
    QCoro::Task<std::optional<std::string>> scanDocument() override { co_return path; }
};

TEST_F(PassportAutoCrop, TheWrappedScannerCropsEveryScan) {
    ScriptedScanner inner;
    BackgroundWorkerPool pool;
    AutoCroppingPassportScanner scanner(inner, &pool);
    // A scan that gave no path passes through the wrapper as it is, with no crop attempted on it.
    EXPECT_EQ(runTask(scanner.scanDocument()), std::nullopt);
    inner.path = tempPath("client_scan_2.jpg").string();
    ASSERT_TRUE(withCard(bed(1000, 1400), QRect(200, 300, 500, 700)).save(QString::fromStdString(*inner.path)));
    EXPECT_EQ(runTask(scanner.scanDocument()), tempPath("client_scan_2_passport.jpg").string());
}

}  // namespace
}  // namespace nurv
