// The bike photo gallery driven through its buttons over a recording set of
// the six operations: the list, the main photo and the strip, adding,
// ordering, turning and deleting, one action at a time, failures shown.

#include "shell/photos/bike_photo_gallery_panel.h"

#include "core/base/errors.h"
#include "ui/photos/client_photo_magnifier.h"
#include "ui/photos/photo_zoom_button.h"
#include "ui/theme/app_colors.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <map>

#include "support/async_test.h"
#include "support/drawn_icon.h"
#include "support/temp_dir.h"
#include "ui/ui_screenshots.h"

namespace nurv::testing {
namespace bike_gallery_tests {

namespace fs = std::filesystem;

// JPEG is lossy, so a colour does not come back exactly. Tests therefore compare one channel with
// a threshold, such as red above 150 for a fill of 200.
std::string jpegOf(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return bytes.toStdString();
}

// The second and last fields are built from the id but differ from it, so a call recorded with the
// wrong one would not match what the tests expect.
BikePhotoEntry entry(const std::string& id, int order, const std::string& title) {
    return BikePhotoEntry{id, "file-" + id, title, "image/jpeg", order, "v1-" + id};
}

// Records every call; answers from its maps; an upload can be held open.
class RecordingBikePhotoOperations final : public BikePhotoGalleryOperations {
public:
    QCoro::Task<std::vector<BikePhotoEntry>> loadBikePhotos() override {
        calls.push_back("list");
        // Thrown inside a coroutine, the error is kept in the task and reaches the panel when it
        // awaits the result, as a refusal from a real operation would.
        if (!listError.empty()) throw StateError(listError);
        co_return std::vector<BikePhotoEntry>(photos);  // a copy: the list stays for the next call
    }
    // The photo is taken by value, so the coroutine owns it even if the caller's entry goes away.
    // An id missing from the map means "no bytes" and is not an error, which is how tests take
    // bytes away from a photo.
    QCoro::Task<std::optional<std::string>> loadBikePhotoBytes(BikePhotoEntry photo) override {
        calls.push_back("bytes:" + photo.id);
        const auto found = bytes.find(photo.id);
        co_return found == bytes.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    // Answers with a path, so the file has to exist while the panel may still read it. A missing
    // id means there is no thumbnail.
    QCoro::Task<std::optional<fs::path>> loadBikePhotoThumbnail(BikePhotoEntry photo) override {
        calls.push_back("thumbnail:" + photo.id);
        const auto found = thumbnails.find(photo.id);
        co_return found == thumbnails.end() ? std::nullopt : std::optional<fs::path>(found->second);
    }
    QCoro::Task<void> uploadBikePhoto(std::string data, std::string fileName,
                                      std::optional<std::string> replaced) override {
        // A new photo is recorded with "-" in place of the replaced reference, for example
        // "upload:front.jpg:-", while a turned one ends in the id it replaces.
        calls.push_back("upload:" + fileName + ":" + replaced.value_or("-"));
        // Stored before the wait below, so a test can see that the upload has begun while the
        // action is still running.
        uploads.push_back(data);
        if (holdUploads) co_await held;
        // Checked after the wait: a held upload fails only once it is released, which lets a test
        // look at the busy state first and the failure second.
        if (!uploadError.empty()) throw StateError(uploadError);
    }
    // Records the order but leaves photos as it is, so the next list returns the old order. Tests
    // of moving therefore check the recorded call, not the list shown afterwards.
    QCoro::Task<void> saveBikePhotoOrder(std::vector<std::string> refs) override {
        std::string joined;
        for (const std::string& ref : refs) joined += (joined.empty() ? "" : ",") + ref;
        calls.push_back("order:" + joined);
        co_return;
    }
    QCoro::Task<void> deleteBikePhoto(BikePhotoEntry photo) override {
        calls.push_back("delete:" + photo.id);
        // Unlike uploading and ordering, deleting changes the stored list, so the reload that
        // follows shows one photo fewer.
        std::erase_if(photos, [&](const BikePhotoEntry& p) { return p.id == photo.id; });
        co_return;
    }

    // Matches the whole recorded text, not a prefix: "bytes:p-a" counts reads of that photo alone.
    std::size_t count(const std::string& call) const { return std::count(calls.begin(), calls.end(), call); }

    std::vector<BikePhotoEntry> photos;
    std::map<std::string, std::string> bytes;
    std::map<std::string, fs::path> thumbnails;
    // Empty means the call succeeds; the same holds for uploadError. Tests set or clear them
    // between clicks.
    std::string listError;
    std::string uploadError;
    bool holdUploads = false;
    // Awaited by uploadBikePhoto when holdUploads is set; setValue() lets the upload go on.
    Completion<void> held;
    std::vector<std::string> calls;
    std::vector<std::string> uploads;
};

// Owns one panel and shares the operations with it. Because both sides hold the same object, a
// test can change the answers while the panel is open and the next call sees them.
class BikePhotoGalleryPanelTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        operations = std::make_shared<RecordingBikePhotoOperations>();
        bike.id = 12;
        bike.name = "Stels Navigator 700";
        bike.point_name = "Набережная";
        bike.local_ref = "b1c2d3e4-0000-4000-8000-000000000012";
    }
    void TearDown() override {
        // The panel goes first, since its log and chooser callbacks point into this fixture. Work
        // still queued then runs while operations and the temporary directory exist, and the
        // directory is removed last.
        panel.reset();
        spinPending();
        TempDirTest::TearDown();
    }
    // Three photos listed out of order, each with bytes and a thumbnail file.
    void seedThreePhotos() {
        // Listed as 2, 0, 1, so a panel that kept the order of the list would show p-c first. The
        // fills differ in their strongest channel (green, red, blue), which lets a pixel tell
        // which photo is on screen.
        const std::vector<std::pair<BikePhotoEntry, QColor>> seeded = {
            {entry("p-c", 2, "Сбоку"), QColor(40, 160, 90)},
            {entry("p-a", 0, "Спереди"), QColor(200, 60, 40)},
            {entry("p-b", 1, "Сзади"), QColor(40, 90, 200)},
        };
        for (const auto& [photo, color] : seeded) {
            operations->photos.push_back(photo);
            // The bytes are 300 × 200 and the thumbnail 360 × 240, so the size of a shown image
            // reveals which of the two it came from.
            operations->bytes[photo.id] = jpegOf(300, 200, color);
            const fs::path file = tempPath(photo.id + ".jpg");
            // The temporary stream is closed at the end of this statement, so the file is complete
            // before its path is handed out.
            std::ofstream(file, std::ios::binary) << jpegOf(360, 240, color);
            operations->thumbnails[photo.id] = file;
        }
    }
    // Returns once the first list has finished, with photos or with an error. A fatal check here
    // leaves only this function, so tests call it inside ASSERT_NO_FATAL_FAILURE.
    void open() {
        BikePhotoGallerySettings settings;
        settings.bike = bike;
        settings.operations = operations;
        settings.log = [this](const std::string& line) { logged.push_back(line); };
        // Stands in for the file dialog. chosen is read when the button is pressed, so a test can
        // fill it after opening; left empty, it acts as a cancelled choice.
        settings.chooseImages = [this]() -> QCoro::Task<std::vector<ChosenPhotoFile>> {
            ++chooserOpened;
            co_return chosen;
        };
        // A second call replaces the panel, and pointers to widgets of the previous one are no
        // longer valid.
        panel = std::make_unique<BikePhotoGalleryPanel>(std::move(settings));
        panel->show();
        ASSERT_TRUE(spinUntil([this] { return !panel->galleryState().loading; }));
    }
    template <typename T = QPushButton>
    T* find(const QString& name) {
        // Searches the panel's own children. A missing widget is reported by its object name and
        // the null pointer is still returned.
        T* widget = panel->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    QString text(const QString& name) { return find<QLabel>(name)->text(); }
    void click(const QString& name) {
        QAbstractButton* button = find<QAbstractButton>(name);
        // A disabled button ignores the simulated click, and the test would then fail later at
        // some unrelated wait. This names the button at once.
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // An action and a list load are tracked separately, and an action that succeeds is followed by
    // a reload. Waiting for both to end avoids looking at the list between the two.
    bool idle() { return !panel->busy() && !panel->galleryState().loading; }
    ClientPhotoMagnifier* photo() { return find<ClientPhotoMagnifier>(QStringLiteral("bike-photo-gallery-photo")); }
    // Taken from the panel's state and not from the operations, so it shows the order and content
    // the panel has settled on.
    std::vector<std::string> shownIds() {
        std::vector<std::string> ids;
        for (const BikePhotoEntry& p : panel->galleryState().photos) ids.push_back(p.id);
        return ids;
    }
    // The question is looked up among the top-level windows. Visibility matters, because a dialog
    // that was answered may exist a little longer, and tests wait for null to know that it has
    // closed.
    QDialog* question() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QStringLiteral("bike-photo-delete-question") && top->isVisible())
                return qobject_cast<QDialog*>(top);
        return nullptr;
    }

    InventoryItemRecord bike;
    std::shared_ptr<RecordingBikePhotoOperations> operations;
    std::unique_ptr<BikePhotoGalleryPanel> panel;
    // Empty by default, which the panel receives as a cancelled choice.
    std::vector<ChosenPhotoFile> chosen;
    // Tells "the chooser was asked and gave nothing" from "the click has not been handled yet".
    int chooserOpened = 0;
    std::vector<std::string> logged;
};

TEST(BikePhotoGalleryRules, HeaderAndMovesFollowTheBikeAndTheList) {
    InventoryItemRecord bike;
    bike.id = 41;
    // Without a name the bike is called by its number; with one, the number disappears and the
    // spaces around the name are cut.
    EXPECT_EQ(bikeGalleryHeader(bike), QStringLiteral("Велосипед #41"));
    EXPECT_EQ(bikeGallerySubheader(bike), QString());
    bike.name = "  Forward  ";
    bike.point_name = "Парк";
    EXPECT_EQ(bikeGalleryHeader(bike), QStringLiteral("Forward"));
    EXPECT_EQ(bikeGallerySubheader(bike), QStringLiteral("Парк"));
    bike.local_ref = "ref-41";
    // The separator appears only between two present parts: the point alone gives "Парк", and no
    // parts give an empty line.
    EXPECT_EQ(bikeGallerySubheader(bike), QStringLiteral("Парк · ref-41"));

    struct Case {
        int index, count, offset;
        std::optional<int> target;
    };
    // No target means the move is not possible: up from the first, down from the last, or any move
    // in a list of one or none. The final case has an index past the end: 5 of 3 is taken as the
    // last place, 2, and one step up gives 1, not 4.
    const std::vector<Case> cases = {
        {0, 3, -1, std::nullopt},
        {2, 3, 1, std::nullopt},
        {0, 1, 1, std::nullopt},
        {0, 0, 1, std::nullopt},
        {0, 3, 1, 1},
        {2, 3, -1, 1},
        {5, 3, -1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bikeGalleryMoveTarget(c.index, c.count, c.offset), c.target)
            << c.index << "/" << c.count << "/" << c.offset;

    // The second photo has no id and goes by its other reference, "f-b". The fourth has neither
    // and is left out, so four photos give three references.
    const std::vector<BikePhotoEntry> photos = {entry("a", 0, "A"), BikePhotoEntry{"", "f-b", "B", "", 1, ""},
                                                entry("c", 2, "C"), BikePhotoEntry{"", "", "D", "", 3, ""}};
    EXPECT_EQ(bikePhotoOrderRefs(photos), (std::vector<std::string>{"a", "f-b", "c"}));
    // Moving from 0 to 2 takes A out and puts it at index 2: A B C D becomes B C A D. D has no
    // reference, which leaves f-b, c, a.
    const std::vector<BikePhotoEntry> moved = bikePhotosMoved(photos, 0, 2);
    EXPECT_EQ(bikePhotoOrderRefs(moved), (std::vector<std::string>{"f-b", "c", "a"}));
}

TEST_F(BikePhotoGalleryPanelTest, AnEmptyGalleryOffersOnlyAddingAndShowsItsHint) {
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Галерея велосипеда"));
    EXPECT_EQ(text(QStringLiteral("bike-photo-gallery-count")), QStringLiteral("фото: 0"));
    EXPECT_EQ(text(QStringLiteral("bike-photo-gallery-bike")), QStringLiteral("Stels Navigator 700"));
    EXPECT_EQ(text(QStringLiteral("bike-photo-gallery-bike-details")),
              QStringLiteral("Набережная · b1c2d3e4-0000-4000-8000-000000000012"));
    auto* body = find<QStackedWidget>(QStringLiteral("bike-photo-gallery-body"));
    // Both pages of the stack exist at once, so finding the label proves little; its page has to
    // be the current one.
    EXPECT_TRUE(body->currentWidget()->isAncestorOf(find<QLabel>(QStringLiteral("bike-photo-gallery-empty-title"))));
    EXPECT_EQ(text(QStringLiteral("bike-photo-gallery-empty-title")), QStringLiteral("Фото велосипеда пока нет"));
    EXPECT_EQ(text(QStringLiteral("bike-photo-gallery-empty-hint")),
              QStringLiteral("Добавьте одно или несколько фото для сайта."));
    for (const char* name : {"bike-photo-gallery-add", "bike-photo-gallery-reload", "bike-photo-gallery-close"})
        EXPECT_TRUE(find(QString::fromUtf8(name))->isEnabled()) << name;
    // These act on a selected photo, and an empty gallery has none.
    for (const char* name : {"bike-photo-gallery-up", "bike-photo-gallery-down", "bike-photo-gallery-rotate-left",
                             "bike-photo-gallery-rotate-right", "bike-photo-gallery-delete"})
        EXPECT_FALSE(find(QString::fromUtf8(name))->isEnabled()) << name;
    EXPECT_FALSE(find<QLabel>(QStringLiteral("bike-photo-gallery-error"))->isVisible());

    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        // A separate panel per theme, created after the switch, so its colours and icons are made
        // for that theme.
        BikePhotoGallerySettings settings;
        settings.bike = bike;
        settings.operations = operations;
        BikePhotoGalleryPanel themed(std::move(settings));
        themed.show();
        ASSERT_TRUE(spinUntil([&] { return !themed.galleryState().loading; }));
        EXPECT_TRUE(saveScreenshot(
            themed, dark ? QStringLiteral("bike_gallery_empty_dark") : QStringLiteral("bike_gallery_empty_light")));
    }
    // The theme belongs to the application, so it is put back to light for the tests that follow.
    setAppDarkMode(false);
}

TEST_F(BikePhotoGalleryPanelTest, ThePhotosShowInTheirOrderWithTheSelectedOneLarge) {
    seedThreePhotos();
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"p-a", "p-b", "p-c"}));
    EXPECT_EQ(text(QStringLiteral("bike-photo-gallery-count")), QStringLiteral("фото: 3"));
    // Tiles are numbered by position from 1 and do not carry the photo's title: tile 0 reads "Фото
    // 1" even though p-a is called "Спереди".
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(find<QToolButton>(QStringLiteral("bike-photo-gallery-tile-%1").arg(i))->text(),
                  QStringLiteral("Фото %1").arg(i + 1));
    // The first photo large, from its bytes; every tile from its thumbnail.
    ASSERT_TRUE(spinUntil([this] { return !photo()->image().isNull(); }));
    // The size of the bytes, not 360 × 240, so the large photo did not stay on its thumbnail.
    EXPECT_EQ(photo()->image().size(), QSize(300, 200));
    EXPECT_GT(qRed(photo()->image().pixel(10, 10)), 150);
    ASSERT_TRUE(
        spinUntil([this] { return !find<QToolButton>(QStringLiteral("bike-photo-gallery-tile-2"))->icon().isNull(); }));
    // One request per photo: filling the strip must not ask for the same thumbnail twice.
    for (const char* id : {"p-a", "p-b", "p-c"}) EXPECT_EQ(operations->count(std::string("thumbnail:") + id), 1u);
    EXPECT_EQ(operations->count("bytes:p-a"), 1u);
    // Full bytes are fetched only for the selected photo. p-b has been seen as a tile alone, so
    // nothing was loaded for it yet.
    EXPECT_EQ(operations->count("bytes:p-b"), 0u);

    click(QStringLiteral("bike-photo-gallery-tile-1"));
    EXPECT_EQ(panel->galleryState().selectedIndex, 1);
    // Waiting for a non-null image would not be enough, since the red photo may still be there.
    // Its blue channel is 40 and that of p-b is 200, so only the new photo passes 150.
    ASSERT_TRUE(
        spinUntil([this] { return !photo()->image().isNull() && qBlue(photo()->image().pixel(10, 10)) > 150; }));
    // Back to the first: its bytes come from the gallery's cache.
    click(QStringLiteral("bike-photo-gallery-tile-0"));
    ASSERT_TRUE(spinUntil([this] { return !photo()->image().isNull() && qRed(photo()->image().pixel(10, 10)) > 150; }));
    // Still one read after the photo was shown twice.
    EXPECT_EQ(operations->count("bytes:p-a"), 1u);
    // The zoom button enlarges the shown photo under its title.
    auto* zoom = panel->findChild<PhotoZoomButton*>(QStringLiteral("photo-zoom-button"));
    ASSERT_NE(zoom, nullptr);
    ASSERT_TRUE(zoom->isVisible());
    QTest::mouseClick(zoom, Qt::LeftButton);
    EnlargedPhotoDialog* enlarged = nullptr;
    // The dialog can exist before its image has arrived, so the wait covers both.
    ASSERT_TRUE(spinUntil([&] {
        enlarged = panel->findChild<EnlargedPhotoDialog*>(QStringLiteral("photo-enlarged-dialog"));
        return enlarged != nullptr && !enlarged->magnifier()->image().isNull();
    }));
    EXPECT_EQ(enlarged->findChild<QLabel*>(QStringLiteral("photo-enlarged-title"))->text(), QStringLiteral("Спереди"));
    EXPECT_EQ(enlarged->magnifier()->image().size(), QSize(300, 200));
    // Closed here, so the enlarged view is not left open over the rest of the test.
    enlarged->done(QDialog::Rejected);

    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        BikePhotoGallerySettings settings;
        settings.bike = bike;
        settings.operations = operations;
        BikePhotoGalleryPanel themed(std::move(settings));
        themed.show();
        // The large photo and the strip load independently. A picture taken after only one of them
        // could show the panel half filled.
        ASSERT_TRUE(spinUntil([&] {
            auto* view = themed.findChild<ClientPhotoMagnifier*>(QStringLiteral("bike-photo-gallery-photo"));
            auto* tile = themed.findChild<QToolButton*>(QStringLiteral("bike-photo-gallery-tile-2"));
            return view != nullptr && !view->image().isNull() && tile != nullptr && !tile->icon().isNull();
        }));
        EXPECT_TRUE(saveScreenshot(
            themed, dark ? QStringLiteral("bike_gallery_photos_dark") : QStringLiteral("bike_gallery_photos_light")));
    }
    setAppDarkMode(false);
}

// A tile without a thumbnail shows the drawn broken-picture mark, not a
// desktop's warning icon.
TEST_F(BikePhotoGalleryPanelTest, ATileWithoutItsThumbnailShowsADrawnMarkInBothThemes) {
    seedThreePhotos();
    // p-b has order 1, so the tile without a thumbnail is tile 1.
    operations->thumbnails.erase("p-b");
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        // Opens a new panel on each pass, since the mark has to be drawn for the theme in force.
        ASSERT_NO_FATAL_FAILURE(open());
        auto* tile = find<QToolButton>(QStringLiteral("bike-photo-gallery-tile-1"));
        // The icon must become non-null although no thumbnail will ever come, which is the sign
        // that the mark was set.
        ASSERT_TRUE(spinUntil([tile] { return !tile->icon().isNull(); }));
        EXPECT_TRUE(showsDrawnIcon(tile));
        EXPECT_TRUE(saveScreenshot(*panel, dark ? QStringLiteral("bike_gallery_broken_tile_dark")
                                                : QStringLiteral("bike_gallery_broken_tile_light")));
    }
    setAppDarkMode(false);
}

TEST_F(BikePhotoGalleryPanelTest, WithoutBytesTheThumbnailIsShownLarge) {
    seedThreePhotos();
    // Only the full bytes are removed; the thumbnail of p-a stays and is the one image left to
    // show.
    operations->bytes.erase("p-a");
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(spinUntil([this] { return !photo()->image().isNull(); }));
    EXPECT_EQ(photo()->image().size(), QSize(360, 240));  // the thumbnail file's
}

TEST_F(BikePhotoGalleryPanelTest, TurningUploadsTheTurnedPhotoAsItsReplacementAndReloads) {
    seedThreePhotos();
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(spinUntil([this] { return !photo()->image().isNull(); }));
    // A quarter turn either way makes 300 × 200 into 200 × 300.
    struct Case {
        const char* button;
    };
    for (const Case& c : {Case{"bike-photo-gallery-rotate-right"}, Case{"bike-photo-gallery-rotate-left"}}) {
        // The recorder keeps its calls across both turns, so the checks compare with counts taken
        // before the click. For the right turn the upload count goes from 0 to 1, for the left one
        // from 1 to 2.
        const std::size_t lists = operations->count("list");
        const std::size_t before = operations->uploads.size();
        const std::size_t replaced = operations->count("upload:bike-photo-p-a.jpg:p-a");
        click(QString::fromUtf8(c.button));
        // idle() alone could hold before the work has started. Requiring one more list as well
        // proves that the upload ended and the reload ran.
        ASSERT_TRUE(spinUntil([&] { return operations->count("list") == lists + 1 && idle(); })) << c.button;
        ASSERT_EQ(operations->uploads.size(), before + 1);
        // The name is built from the photo's id, and the last part says which photo the upload
        // replaces. Without it the turned picture would be added as a new photo.
        EXPECT_EQ(operations->count("upload:bike-photo-p-a.jpg:p-a"), replaced + 1);
        const QImage turned = QImage::fromData(QByteArray::fromStdString(operations->uploads.back()));
        // The fake does not store uploads, so the second turn starts again from 300 × 200 and also
        // ends at 200 × 300, not back at the original size.
        EXPECT_EQ(turned.size(), QSize(200, 300)) << c.button;
        EXPECT_TRUE(panel->galleryState().errorText.empty());
    }
    // Right turns the top left corner to the top right, left to the bottom left.
    QImage marked(300, 200, QImage::Format_RGB32);
    marked.fill(Qt::white);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) marked.setPixel(x, y, qRgb(0, 0, 0));
    QByteArray markedBytes;
    QBuffer buffer(&markedBytes);
    buffer.open(QIODevice::WriteOnly);
    marked.save(&buffer, "JPEG", 95);
    // The gallery keeps bytes it has loaded, so the marked photo is used only after the reload
    // below.
    operations->bytes["p-a"] = markedBytes.toStdString();
    click(QStringLiteral("bike-photo-gallery-reload"));
    ASSERT_TRUE(spinUntil([this] { return idle() && !photo()->image().isNull(); }));
    // A right turn moves the square to x 160–199, y 0–39, which contains (190, 10). A left turn
    // moves it to x 0–39, y 260–299, which contains (10, 290).
    for (const auto& [button, corner] : {std::pair{"bike-photo-gallery-rotate-right", QPoint(190, 10)},
                                         std::pair{"bike-photo-gallery-rotate-left", QPoint(10, 290)}}) {
        const std::size_t before = operations->uploads.size();
        click(QString::fromUtf8(button));
        ASSERT_TRUE(spinUntil([&] { return operations->uploads.size() == before + 1 && idle(); }));
        const QImage turned = QImage::fromData(QByteArray::fromStdString(operations->uploads.back()));
        EXPECT_LT(qRed(turned.pixel(corner)), 60) << button;
        // The point mirrored across the width must stay white: for the right turn x is 200 - 1 -
        // 190 = 9, for the left one 200 - 1 - 10 = 189. A turn in the wrong direction fails both
        // checks.
        EXPECT_GT(qRed(turned.pixel(QPoint(turned.width() - 1 - corner.x(), corner.y()))), 200) << button;
    }
}

TEST_F(BikePhotoGalleryPanelTest, APhotoWithoutBytesIsNotTurnedAndTheErrorIsShown) {
    seedThreePhotos();
    // The thumbnail is still there and can be shown large, but it must not be turned: uploading it
    // would replace the photo with a smaller preview.
    operations->bytes.erase("p-a");
    ASSERT_NO_FATAL_FAILURE(open());
    const std::vector<std::string> before = shownIds();
    const std::size_t lists = operations->count("list");
    click(QStringLiteral("bike-photo-gallery-rotate-right"));
    ASSERT_TRUE(spinUntil([this] { return idle() && !panel->galleryState().errorText.empty(); }));
    EXPECT_EQ(panel->galleryState().errorText, "Фото не загрузилось для поворота");
    EXPECT_EQ(text(QStringLiteral("bike-photo-gallery-error")), QStringLiteral("Фото не загрузилось для поворота"));
    EXPECT_TRUE(find<QLabel>(QStringLiteral("bike-photo-gallery-error"))->isVisible());
    EXPECT_TRUE(operations->uploads.empty());
    // A failed action leaves the server's photos as they were, so the list is not asked for again.
    EXPECT_EQ(operations->count("list"), lists);
    EXPECT_EQ(shownIds(), before);
    EXPECT_TRUE(panel->isVisible());

    // An unreadable photo: the rotation job's own text.
    operations->bytes["p-a"] = "not an image";
    click(QStringLiteral("bike-photo-gallery-reload"));
    ASSERT_TRUE(spinUntil([this] { return idle(); }));
    click(QStringLiteral("bike-photo-gallery-rotate-left"));
    ASSERT_TRUE(spinUntil([this] { return idle() && !panel->galleryState().errorText.empty(); }));
    EXPECT_EQ(panel->galleryState().errorText, "Не удалось прочитать фото");
    EXPECT_TRUE(operations->uploads.empty());
}

TEST_F(BikePhotoGalleryPanelTest, MovingSavesTheNewOrderAndKeepsTheMovedPhotoSelected) {
    seedThreePhotos();
    ASSERT_NO_FATAL_FAILURE(open());
    // "Выше" on the first photo changes nothing.
    click(QStringLiteral("bike-photo-gallery-up"));
    // Gives a wrongly started save the chance to run; without it the count of zero would prove
    // nothing.
    spinPending();
    EXPECT_EQ(std::count_if(operations->calls.begin(), operations->calls.end(),
                            [](const std::string& call) { return call.starts_with("order:"); }),
              0);
    const std::size_t lists = operations->count("list");
    click(QStringLiteral("bike-photo-gallery-down"));
    ASSERT_TRUE(spinUntil([&] { return operations->count("list") == lists + 1 && idle(); }));
    // p-a goes from place 0 to 1, which turns a, b, c into b, a, c. The whole order is sent, not
    // just the moved photo.
    EXPECT_EQ(operations->count("order:p-b,p-a,p-c"), 1u);
    // The server's list (unchanged by the fake) comes back after the reload,
    // the selection stays on the moved photo's place.
    EXPECT_EQ(panel->galleryState().selectedIndex, 1);
    // "Ниже" on the last photo changes nothing.
    click(QStringLiteral("bike-photo-gallery-tile-2"));
    click(QStringLiteral("bike-photo-gallery-down"));
    spinPending();
    // No further list since the move that worked, so the refused one did not reload either.
    EXPECT_EQ(operations->count("list"), lists + 1);
}

TEST_F(BikePhotoGalleryPanelTest, DeletingAsksFirstAndOnlyRemovesOnConfirmation) {
    seedThreePhotos();
    ASSERT_NO_FATAL_FAILURE(open());
    // Selects p-b, whose title "Сзади" the question has to repeat, so that the person sees which
    // photo is meant.
    click(QStringLiteral("bike-photo-gallery-tile-1"));
    click(QStringLiteral("bike-photo-gallery-delete"));
    ASSERT_TRUE(spinUntil([this] { return question() != nullptr; }));
    QDialog* asked = question();
    EXPECT_EQ(asked->findChild<QLabel*>(QStringLiteral("bike-photo-delete-title"))->text(),
              QStringLiteral("Удалить фото велосипеда?"));
    EXPECT_EQ(asked->findChild<QLabel*>(QStringLiteral("bike-photo-delete-text"))->text(), QStringLiteral("Сзади"));
    QTest::mouseClick(asked->findChild<QPushButton*>(QStringLiteral("bike-photo-delete-cancel")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([this] { return question() == nullptr; }));
    // After a cancelled question nothing else signals the end, so pending work is run before
    // checking that no delete was sent.
    spinPending();
    EXPECT_EQ(operations->count("delete:p-b"), 0u);

    click(QStringLiteral("bike-photo-gallery-delete"));
    ASSERT_TRUE(spinUntil([this] { return question() != nullptr; }));
    QTest::mouseClick(question()->findChild<QPushButton*>(QStringLiteral("bike-photo-delete-confirm")), Qt::LeftButton);
    // The count is already 1 when the delete begins; idle() adds the wait for the reload that
    // follows.
    ASSERT_TRUE(spinUntil([this] { return operations->count("delete:p-b") == 1 && idle(); }));
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"p-a", "p-c"}));
    EXPECT_EQ(text(QStringLiteral("bike-photo-gallery-count")), QStringLiteral("фото: 2"));
    // The selection keeps its place, not its photo: index 1 was p-b and is now p-c.
    EXPECT_EQ(panel->galleryState().selectedIndex, 1);
}

TEST_F(BikePhotoGalleryPanelTest, AddingUploadsEachChosenImageAndACancelledChoiceNothing) {
    ASSERT_NO_FATAL_FAILURE(open());
    const std::size_t lists = operations->count("list");
    click(QStringLiteral("bike-photo-gallery-add"));
    // chosen is still empty, so this is the cancelled choice. The counter shows that the chooser
    // was really asked before idle() is believed.
    ASSERT_TRUE(spinUntil([&] { return chooserOpened == 1 && idle(); }));
    EXPECT_TRUE(operations->uploads.empty());
    EXPECT_EQ(operations->count("list"), lists);  // not reloaded

    // Three files give two uploads. The one without data is skipped, and the one whose name is
    // only spaces is sent as "bike-photo.jpg".
    chosen = {{"front.jpg", jpegOf(20, 20, Qt::red), ""},
              {"empty.jpg", std::string(), ""},
              {"  ", jpegOf(20, 20, Qt::blue), ""}};
    click(QStringLiteral("bike-photo-gallery-add"));
    // One reload for the whole batch, not one per file.
    ASSERT_TRUE(spinUntil([&] { return operations->count("list") == lists + 1 && idle(); }));
    EXPECT_EQ(operations->count("upload:front.jpg:-"), 1u);
    EXPECT_EQ(operations->count("upload:bike-photo.jpg:-"), 1u);
    EXPECT_EQ(operations->uploads.size(), 2u);
}

TEST_F(BikePhotoGalleryPanelTest, WhileAnActionRunsEveryButtonWaitsAndAFailureIsShown) {
    seedThreePhotos();
    ASSERT_NO_FATAL_FAILURE(open());
    // Set before the click: the upload stops right after it is recorded and keeps the panel busy
    // for as long as the checks need.
    operations->holdUploads = true;
    operations->uploadError = "Сервер отклонил фото";
    chosen = {{"side.jpg", jpegOf(20, 20, Qt::green), ""}};
    click(QStringLiteral("bike-photo-gallery-add"));
    // Waits until the upload has been entered, since the chooser is awaited first and the click
    // returns before either is done.
    ASSERT_TRUE(spinUntil([this] { return operations->uploads.size() == 1; }));
    EXPECT_TRUE(panel->busy());
    // Close is part of the list: leaving while an upload runs is refused, both here and through
    // reject() below.
    for (const char* name : {"bike-photo-gallery-add", "bike-photo-gallery-up", "bike-photo-gallery-down",
                             "bike-photo-gallery-rotate-left", "bike-photo-gallery-rotate-right",
                             "bike-photo-gallery-delete", "bike-photo-gallery-reload", "bike-photo-gallery-close"})
        EXPECT_FALSE(find(QString::fromUtf8(name))->isEnabled()) << name;
    panel->reject();  // Escape while busy keeps the gallery
    EXPECT_TRUE(panel->isVisible());

    const std::size_t lists = operations->count("list");
    // Releases the upload, which then throws uploadError, so the action ends in a failure and not
    // in a reload.
    operations->held.setValue();
    ASSERT_TRUE(spinUntil([this] { return !panel->busy(); }));
    EXPECT_EQ(panel->galleryState().errorText, "Сервер отклонил фото");
    EXPECT_EQ(operations->count("list"), lists);  // a failed action does not reload
    EXPECT_EQ(shownIds().size(), 3u);
    EXPECT_TRUE(find(QStringLiteral("bike-photo-gallery-close"))->isEnabled());
    // Once the action is over the panel closes again, even with the error still on it.
    click(QStringLiteral("bike-photo-gallery-close"));
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(BikePhotoGalleryPanelTest, AListThatFailsIsShownAndThePhotosStay) {
    seedThreePhotos();
    ASSERT_NO_FATAL_FAILURE(open());
    // A Russian refusal is meant for the person and is shown word for word, unlike the English one
    // at the end of this test.
    operations->listError = "Устройство не зарегистрировано на сервере";
    click(QStringLiteral("bike-photo-gallery-reload"));
    ASSERT_TRUE(spinUntil([this] { return idle() && !panel->galleryState().errorText.empty(); }));
    EXPECT_EQ(text(QStringLiteral("bike-photo-gallery-error")),
              QStringLiteral("Устройство не зарегистрировано на сервере"));
    // A failed reload keeps the last good list instead of emptying the gallery.
    EXPECT_EQ(shownIds().size(), 3u);
    // The next good list clears the error.
    operations->listError.clear();
    click(QStringLiteral("bike-photo-gallery-reload"));
    ASSERT_TRUE(spinUntil([this] { return idle() && panel->galleryState().errorText.empty(); }));
    EXPECT_FALSE(find<QLabel>(QStringLiteral("bike-photo-gallery-error"))->isVisible());

    // The program's own English refusal: a Russian sentence, its text in the log.
    operations->listError = "photo list cursor is stale";
    // Drops what earlier steps may have logged, so the comparison at the end covers this refusal
    // alone.
    logged.clear();
    click(QStringLiteral("bike-photo-gallery-reload"));
    ASSERT_TRUE(spinUntil([this] { return idle() && !panel->galleryState().errorText.empty(); }));
    // The expected sentence is built from another text, "x". Equality therefore shows that the
    // person sees a general sentence with nothing of the English refusal in it.
    EXPECT_EQ(text(QStringLiteral("bike-photo-gallery-error")).toStdString(),
              stateRefusalForPerson(StateError("x"), "x"));
    // The refusal's own words follow the event name in the log, the place where they can still be
    // found.
    EXPECT_EQ(logged, std::vector<std::string>{"bike_photo_gallery:load_failed photo list cursor is stale"});
}

}  // namespace bike_gallery_tests
}  // namespace nurv::testing
