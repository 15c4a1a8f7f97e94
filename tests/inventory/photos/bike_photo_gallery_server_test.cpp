// The bike gallery of the inventory card over the fake server and a real
// photo store: when it opens, adding a picked JPEG, ordering, turning and
// deleting as the server log shows them, the offline catalog, the pull
// after closing, and the card's photo strip.

#include "inventory/screens/photos/bike_card_photo_strip.h"
#include "inventory/screens/photos/bike_photo_gallery_host.h"

#include "core/base/errors.h"
#include "core/errors/errors_http.h"
#include "core/net/api_client.h"
#include "core/net/app_http_client.h"
#include "ui/photos/client_photo_magnifier.h"
#include "ui/theme/app_colors.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <fstream>

#include "core/net/http_test_support.h"
#include "support/async_test.h"
#include "support/bike_photo_routes.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"
#include "support/temp_dir.h"
#include "ui/ui_screenshots.h"

namespace nurv::testing {
namespace bike_gallery_server_tests {

namespace fs = std::filesystem;

// The fake routes, the bike's local_ref and the expected paths share this id. It holds just hex
// digits and hyphens, so it looks the same in a percent-encoded path and can be compared as plain
// text.
constexpr char kBikeId[] = "a7f3c2d1-0000-4000-8000-000000000042";

// Encodes in memory: the buffer writes straight into bytes, so it has to be open before save()
// runs. The high quality keeps the loss small enough for the pixel checks after several decode and
// encode rounds.
QByteArray encodedJpeg(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return bytes;
}

// A white picture with a black square in its top left corner.
QImage markedPicture(int width, int height) {
    // The square's side is a fifth of the height: 40 pixels for 300x200, 240 for 1600x1200. The
    // width must be at least that side, or setPixel would leave the image. A mark in one corner
    // tells the four orientations apart.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < height / 5; ++y)
        for (int x = 0; x < height / 5; ++x) image.setPixel(x, y, qRgb(0, 0, 0));
    return image;
}

QImage colouredPicture(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The count goes up before the throw, so a failed pull is counted too. The text is taken by value
// because a coroutine keeps its own copy of value parameters, while the counter is a pointer into
// the fixture and must outlive the task.
QCoro::Task<void> countedPull(int* pulls, std::string failure) {
    ++*pulls;
    if (!failure.empty()) throw StateError(failure);
    co_return;
}

QCoro::Task<void> countedReload(int* reloads) {
    ++*reloads;
    co_return;
}

// The list is a value parameter, so the coroutine owns its copy and a test may clear or refill the
// fixture's list afterwards.
QCoro::Task<std::vector<ChosenPhotoFile>> pickedFiles(std::vector<ChosenPhotoFile> files) { co_return files; }

// Fixture that joins a fake server, a real photo store in a temporary folder and the gallery's
// host callbacks. Tests change the plain fields below to steer the callbacks, then read the
// routes, the log and the counters to see what happened.
class BikeGalleryServerTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        PhotoStoreSettings settings;
        // The folder is given as a callback on the fixture, so the store must be gone before the
        // fixture is; TearDown resets it before the base class cleans up.
        settings.folder = [this] { return tempPath("photo_thumbnails_v1"); };
        settings.clock = &clock;
        store = std::make_unique<PhotoStore>(std::move(settings));
        bike.id = 42;
        bike.name = "Stels Navigator 700 «Городской»";
        bike.point_name = "Набережная";
        bike.local_ref = kBikeId;
    }
    // The order matters. Running work is drained first, then the widgets go while the store they
    // point to still exists, then deferred events and any work they started are drained, and the
    // store goes last. settle() reads the store, so it cannot run after the reset.
    void TearDown() override {
        settle();
        // The QPointer turns null when the dialog deletes itself after closing, so this check
        // prevents a second delete.
        if (!panel.isNull()) delete panel.data();
        strip.reset();
        spinPending();
        settle();
        store.reset();
        // Two tests leave dark mode on, so it is switched back here for whatever runs next.
        setAppDarkMode(false);
        TempDirTest::TearDown();
    }
    // Builds a fresh host on each call. Most callbacks capture the fixture and read its fields
    // when they are called, not when the host is built, so a test can change legacy, picked or
    // pullError while a gallery is already open.
    BikePhotoGalleryHost host() {
        BikePhotoGalleryHost h;
        h.service.api = &api;
        h.service.photos = store.get();
        // This lambda is itself a coroutine, and it captures nothing on purpose of lifetime:
        // captures live in the lambda object, which may be gone when a suspended body resumes. The
        // callbacks below that need the fixture pass values to free coroutines instead.
        h.service.deviceSession = []() -> QCoro::Task<std::optional<DeviceSession>> {
            DeviceSession device;
            device.deviceId = "dev-7";
            device.deviceKey = "key-7";
            device.pointId = "point-1";
            co_return device;
        };
        h.isLegacyBackend = [this] { return legacy; };
        // An empty optional stands for a workspace list that holds no copy of the bike.
        h.currentBikeCopy = [this](const InventoryItemRecord&) { return workspaceCopy; };
        h.showStatusNotice = [this](const std::string& text) { notices.push_back(text); };
        h.appendDebugLog = [this](const std::string& line) { debugLog.push_back(line); };
        h.isWorkspaceShown = [] { return true; };
        h.pullServerChanges = [this] { return countedPull(&pulls, pullError); };
        h.reloadWorkspaceData = [this] { return countedReload(&reloads); };
        h.chooseImages = [this] { return pickedFiles(picked); };
        return h;
    }
    // Puts a photo straight into the fake server's state, without an upload request, so
    // routes.uploads holds just what the gallery sent.
    void seed(const std::string& id, int order, const std::string& title, const QImage& image) {
        FakeBikePhotoRoutes::Photo photo;
        photo.id = id;
        photo.sortOrder = order;
        photo.title = title;
        photo.bytes = encodedJpeg(image).toStdString();
        routes.add(photo);
    }
    // Opens the gallery and waits for its first list. Thumbnails and the large picture may still
    // be loading afterwards. A fatal assertion here leaves this method alone, so callers wrap it
    // in ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void open() {
        panel = openBikePhotoGalleryDialog(host(), bike, nullptr);
        ASSERT_FALSE(panel.isNull());
        ASSERT_TRUE(spinUntil([this] { return !panel->galleryState().loading; }));
    }
    // No request and no photo job is left running.
    void settle() {
        // Both counts must be zero at the same check, since a finished download can start a photo
        // job. Call it before deleting a panel or resetting the store.
        spinUntil([this] { return AppHttpClient::requestsInFlightInProcess() == 0 && store->jobsInFlight() == 0; });
    }
    // A panel that has already been deleted counts as not idle, so a wait on this does not end by
    // mistake or touch a dead object.
    bool idle() const { return !panel.isNull() && !panel->busy() && !panel->galleryState().loading; }
    template <typename T>
    T* find(const QString& name) {
        // A missing child is recorded as a non-fatal failure with its name, and the null pointer
        // is still returned. click() therefore checks the result again before using it.
        T* found = panel->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // The enabled check comes first because a disabled widget drops mouse events, and the test
    // would then fail later at some unrelated wait.
    void click(const QString& name) {
        auto* button = find<QAbstractButton>(name);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Runs a button's action to its end: the server answered and the list came back.
    void clickAndSettle(const QString& name) {
        // The number of list requests is taken before the click. Waiting for idle() alone could
        // succeed before the action has begun; a higher count proves that the list was asked for
        // again. Use it just for actions that reload the list, since any other would run into the
        // timeout.
        const std::size_t lists = routes.requestsTo("GET", routes.listPath());
        ASSERT_NO_FATAL_FAILURE(click(name));
        ASSERT_TRUE(spinUntil([&] { return routes.requestsTo("GET", routes.listPath()) > lists && idle(); }))
            << name.toStdString();
    }
    std::vector<std::string> shownIds() const {
        std::vector<std::string> ids;
        for (const BikePhotoEntry& e : panel->galleryState().photos) ids.push_back(e.id);
        return ids;
    }
    // Decodes the bytes the server holds now, so after a turn this is the replaced picture. The id
    // must exist on the server, because the looked-up photo is dereferenced without a check.
    QImage serverPicture(const std::string& id) {
        return QImage::fromData(QByteArray::fromStdString(routes.photo(id)->bytes));
    }
    // Rebuilds the store key the gallery uses: bike id, colon and photo id, plus a version of id
    // and revision such as "ph-new-1@1". The revision is read from the server at call time, so
    // after a replacement this asks for the new version.
    fs::path thumbnailOf(const std::string& id) {
        const FakeBikePhotoRoutes::Photo* photo = routes.photo(id);
        return store->photoThumbnailFile(kDefaultPhotoThumbnailSize, kBikePhotoScope, std::string(kBikeId) + ":" + id,
                                         id + "@" + std::to_string(photo->revision));
    }
    // Counts plain substring matches, so a line that is the start of a longer one matches that
    // too. Add the body or a closing newline where the end of the target matters.
    std::size_t logged(const std::string& line) const {
        const std::string log = server.requestLog();
        std::size_t count = 0;
        for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
        return count;
    }

    // Members are built from top to bottom. The clock comes first because the server and the
    // client take it, and the server comes before the client and the routes, which need its
    // address or the server itself.
    FakeClock clock;
    FakeHttpServer server{&clock};
    ApiClient api{configFor(server.baseUrl()), fixedInstallationId, clock};
    FakeBikePhotoRoutes routes{server, kBikeId};
    std::unique_ptr<PhotoStore> store;
    InventoryItemRecord bike;
    // Set this to give the workspace list its own copy of the bike, whose server id can differ
    // from the one passed to the gallery.
    std::optional<InventoryItemRecord> workspaceCopy;
    bool legacy = false;
    std::vector<ChosenPhotoFile> picked;
    std::vector<std::string> notices;
    std::vector<std::string> debugLog;
    // Empty lets the pull succeed; any other text is thrown by it.
    std::string pullError;
    int pulls = 0;
    int reloads = 0;
    // A QPointer, because the dialog can delete itself once closed and tests then wait for this to
    // become null.
    QPointer<BikePhotoGalleryPanel> panel;
    std::unique_ptr<BikeCardPhotoStrip> strip;
};

// Follows one file from disk through the picker, the upload and the reloaded list to the thumbnail
// on disk. The Cyrillic name with a space also checks that file names survive the form unchanged.
TEST_F(BikeGalleryServerTest, AddingUploadsThePickedJpegAndItsThumbnailReadsBackAsJpeg) {
    seed("фото 1", 0, "Спереди", colouredPicture(800, 600, QColor(40, 120, 200)));
    const fs::path fixture = tempPath("велосипед сбоку.jpg");
    const QByteArray fixtureBytes = encodedJpeg(markedPicture(1600, 1200));
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the gallery reads the file.
    std::ofstream(fixture, std::ios::binary).write(fixtureBytes.constData(), fixtureBytes.size());
    picked = {ChosenPhotoFile{"велосипед сбоку.jpg", std::nullopt, fixture.string()}};
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_EQ(shownIds(), (std::vector<std::string>{"фото 1"}));

    ASSERT_NO_FATAL_FAILURE(clickAndSettle(QStringLiteral("bike-photo-gallery-add")));
    ASSERT_EQ(routes.uploads.size(), 1u);
    EXPECT_EQ(routes.uploads[0].fileName, "велосипед сбоку.jpg");
    // Equal bytes show that a picked JPEG is sent as it is, without being decoded and encoded
    // again.
    EXPECT_EQ(routes.uploads[0].bytes, fixtureBytes.toStdString());
    EXPECT_FALSE(routes.uploads[0].replacedId);
    EXPECT_EQ(logged("POST " + routes.listPath()), 1u);
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"фото 1", "ph-new-1"}));
    EXPECT_TRUE(panel->galleryState().errorText.empty());
    EXPECT_EQ(notices, (std::vector<std::string>{kBikePhotoUploadedNotice}));

    // The strip's tile of the new photo is its thumbnail in the store.
    const fs::path thumbnail = thumbnailOf("ph-new-1");
    // The list can be back before the photo job has written the file, so its existence is waited
    // for.
    ASSERT_TRUE(spinUntil([&] { return fs::exists(thumbnail); }));
    QImageReader reader(QString::fromStdString(thumbnail.string()));
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    const QSize size = reader.size();
    EXPECT_LE(std::max(size.width(), size.height()), 360);
    // The long side shrinks from 1600 to 360, a factor of 0.225, and 1200 times 0.225 gives 270.
    EXPECT_EQ(size, QSize(360, 270));
    ASSERT_TRUE(spinUntil([this] {
        auto* tile = panel->findChild<QToolButton*>(QStringLiteral("bike-photo-gallery-tile-1"));
        return tile != nullptr && !tile->icon().isNull();
    }));

    // A cancelled picker sends nothing and does not reload.
    picked.clear();
    // clickAndSettle() would time out here, as no new list is expected. The pending events are run
    // before the count is compared, so a request queued by the click would be seen.
    const std::size_t requests = server.requestCount();
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("bike-photo-gallery-add")));
    ASSERT_TRUE(spinUntil([this] { return idle(); }));
    spinPending();
    EXPECT_EQ(server.requestCount(), requests);
}

// The ids hold a space and Cyrillic letters, so the test shows both forms: raw UTF-8 inside the
// JSON body and percent-encoded bytes in the path.
TEST_F(BikeGalleryServerTest, OrderAndDeleteReachTheServerWithEncodedSegments) {
    seed("фото 1", 0, "Спереди", colouredPicture(300, 200, QColor(200, 60, 40)));
    seed("ph 2", 1, "Сзади", colouredPicture(300, 200, QColor(40, 90, 200)));
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_EQ(shownIds(), (std::vector<std::string>{"фото 1", "ph 2"}));

    // Selects the second photo, "ph 2", which the next button moves up to the first place.
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("bike-photo-gallery-tile-1")));
    ASSERT_NO_FATAL_FAILURE(clickAndSettle(QStringLiteral("bike-photo-gallery-up")));
    EXPECT_EQ(logged("PUT " + routes.listPath() + "/order {\"photo_ids\":[\"ph 2\",\"фото 1\"]}"), 1u)
        << server.requestLog();
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"ph 2", "фото 1"}));  // as the server now orders them
    // The selection follows the moved photo from index 1 to 0 instead of staying at the old place.
    EXPECT_EQ(panel->galleryState().selectedIndex, 0);
    EXPECT_EQ(notices.back(), kBikePhotoOrderSavedNotice);

    // After the reorder, index 1 is "фото 1", so that is the photo being deleted.
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("bike-photo-gallery-tile-1")));
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("bike-photo-gallery-delete")));
    QPushButton* confirm = nullptr;
    // The confirmation appears after the delete click, and a mouse click needs a visible button,
    // so both its existence and visibility are awaited.
    ASSERT_TRUE(spinUntil([&] {
        confirm = panel->findChild<QPushButton*>(QStringLiteral("bike-photo-delete-confirm"));
        return confirm != nullptr && confirm->isVisible();
    }));
    // The delete request leaves after the confirmation, so the list count is taken here and not
    // before the first click.
    const std::size_t lists = routes.requestsTo("GET", routes.listPath());
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return routes.requestsTo("GET", routes.listPath()) > lists && idle(); }));
    // Each Cyrillic letter becomes two encoded bytes and the space becomes %20. The newline pins
    // the end of the logged target, so a longer path or a body would not match.
    EXPECT_EQ(logged(std::string("DELETE /api/bikes/") + kBikeId + "/photos/%D1%84%D0%BE%D1%82%D0%BE%201\n"), 1u)
        << server.requestLog();
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"ph 2"}));
    EXPECT_EQ(notices.back(), kBikePhotoDeletedNotice);
    // Covers the list, downloads, order and delete alike: the device headers must be on all
    // recorded requests.
    for (const RecordedRequest& request : server.requests()) {
        EXPECT_EQ(request.header("x-device-id"), "dev-7") << request.target;
        EXPECT_EQ(request.header("x-device-key"), "key-7") << request.target;
    }
}

// Three quarter turns to the left are 270 degrees, the same as 90 degrees to the right. Comparing
// both ways catches a swapped direction as well as a turn applied to a stale picture.
TEST_F(BikeGalleryServerTest, ThreeLeftTurnsEqualOneRightTurn) {
    seed("ph-left", 0, "Влево трижды", markedPicture(300, 200));
    seed("ph-right", 1, "Вправо раз", markedPicture(300, 200));
    ASSERT_NO_FATAL_FAILURE(open());
    // No tile is clicked between the turns, so the first photo has to stay selected through each
    // reload. Waiting for the list makes the next turn start from the picture just uploaded.
    for (int turn = 0; turn < 3; ++turn)
        ASSERT_NO_FATAL_FAILURE(clickAndSettle(QStringLiteral("bike-photo-gallery-rotate-left")));
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("bike-photo-gallery-tile-1")));
    ASSERT_NO_FATAL_FAILURE(clickAndSettle(QStringLiteral("bike-photo-gallery-rotate-right")));
    // Three left turns and one right turn make four uploads, and a turn replaces the photo instead
    // of adding one.
    ASSERT_EQ(routes.uploads.size(), 4u);
    for (const FakeBikePhotoRoutes::Upload& upload : routes.uploads) ASSERT_TRUE(upload.replacedId);
    EXPECT_EQ(routes.uploads[0].fileName, "bike-photo-ph-left.jpg");
    EXPECT_EQ(routes.uploads[3].fileName, "bike-photo-ph-right.jpg");
    // A seeded photo starts at revision 1 and each replacement adds one: three turns give 4, one
    // turn gives 2.
    EXPECT_EQ(routes.photo("ph-left")->revision, 4);
    EXPECT_EQ(routes.photo("ph-right")->revision, 2);

    const QImage left = serverPicture("ph-left");
    const QImage right = serverPicture("ph-right");
    ASSERT_EQ(left.size(), QSize(200, 300));
    ASSERT_EQ(right.size(), QSize(200, 300));
    // A right turn takes the marked top left corner to the top right.
    for (const QImage& turned : {left, right}) {
        // The 40-pixel square now covers x from 160 to 199 and y from 0 to 39, so (190, 10) lies
        // inside it. The wide limits allow for JPEG loss. A single left turn would put the mark at
        // (10, 290), which the last check rules out.
        EXPECT_LT(qRed(turned.pixel(190, 10)), 60);
        EXPECT_GT(qRed(turned.pixel(10, 10)), 200);
        EXPECT_GT(qRed(turned.pixel(10, 290)), 200);
    }
    EXPECT_TRUE(panel->galleryState().errorText.empty());
}

// When "Фото" opens the gallery: the backend and the workspace's copy of the bike decide.
TEST_F(BikeGalleryServerTest, TheGalleryOpensOnlyOnTheCurrentBackendForASyncedBike) {
    struct Case {
        const char* name;
        bool legacy;
        std::optional<std::string> givenRef;
        std::optional<std::optional<std::string>> copyRef;  // none: the list has no copy
        std::string notice;                                 // empty: it opens
    };
    // The list's copy wins over the given bike in both directions: it opens a bike that has no id
    // of its own and refuses one that has. An empty inner optional still fills the outer one,
    // which means a copy without a server id.
    const std::vector<Case> cases = {
        {"legacy backend", true, kBikeId, std::nullopt, kBikeGalleryLegacyBackendNotice},
        {"no server id", false, std::nullopt, std::nullopt, kBikeGalleryNotSyncedNotice},
        {"blank server id", false, std::string("  "), std::nullopt, kBikeGalleryNotSyncedNotice},
        {"the list's copy is synced", false, std::nullopt, std::optional<std::string>(kBikeId), ""},
        {"the list's copy is not", false, kBikeId, std::optional<std::string>(), kBikeGalleryNotSyncedNotice},
        {"synced bike", false, kBikeId, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notices.clear();
        legacy = c.legacy;
        bike.local_ref = c.givenRef;
        workspaceCopy.reset();
        if (c.copyRef) {
            // The copy is taken after the given id is set and then gets its own, so the two
            // records differ in local_ref alone.
            workspaceCopy = bike;
            workspaceCopy->local_ref = *c.copyRef;
        }
        const std::size_t requests = server.requestCount();
        BikePhotoGalleryPanel* opened = openBikePhotoGalleryDialog(host(), bike, nullptr);
        if (c.notice.empty()) {
            ASSERT_NE(opened, nullptr);
            EXPECT_TRUE(notices.empty());
            ASSERT_TRUE(spinUntil([&] { return !opened->galleryState().loading; }));
            // The server has no photos in this test, so no download follows and the list stays the
            // last request.
            EXPECT_EQ(server.requests().back().path, routes.listPath());
            settle();
            delete opened;
        } else {
            EXPECT_EQ(opened, nullptr);
            EXPECT_EQ(notices, (std::vector<std::string>{c.notice}));
            // A refusal is decided on the client: the request count must not move.
            EXPECT_EQ(server.requestCount(), requests);
        }
    }
}

// Goes through three outcomes in one store: a 404 shown as an empty gallery, a refused list
// covered by the saved catalog, and a refused list with nothing saved, shown as an error.
TEST_F(BikeGalleryServerTest, AnEmptyListAnOfflineCatalogAndAnOfflineFailureAreShown) {
    routes.oldServer = true;  // 404: no photos yet
    ASSERT_NO_FATAL_FAILURE(open());
    // Page 2 of the stack is the one with the empty title and hint checked below.
    EXPECT_EQ(find<QStackedWidget>(QStringLiteral("bike-photo-gallery-body"))->currentIndex(), 2);
    EXPECT_TRUE(find<QLabel>(QStringLiteral("bike-photo-gallery-empty-title"))->isVisible());
    EXPECT_EQ(find<QLabel>(QStringLiteral("bike-photo-gallery-empty-hint"))->text(),
              QStringLiteral("Добавьте одно или несколько фото для сайта."));
    settle();
    delete panel.data();

    routes.oldServer = false;
    seed("ph-a", 0, "Спереди", colouredPicture(300, 200, QColor(200, 60, 40)));
    ASSERT_NO_FATAL_FAILURE(open());  // writes the catalog
    settle();
    delete panel.data();
    // One list request is refused, so the photo shown next can come just from the catalog written
    // by the previous opening. That fallback is not reported as an error.
    routes.refusedLists = 1;
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"ph-a"}));
    EXPECT_TRUE(panel->galleryState().errorText.empty());
    settle();
    delete panel.data();

    // An empty catalog counts as none: the next refusal has nothing to fall back on and must reach
    // the error label.
    runTask(store->writeBikePhotoCatalog(kBikeId, {}));
    routes.refusedLists = 1;
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_TRUE(shownIds().empty());
    EXPECT_FALSE(panel->galleryState().errorText.empty());
    EXPECT_EQ(find<QLabel>(QStringLiteral("bike-photo-gallery-error"))->text().toStdString(),
              panel->galleryState().errorText);
    EXPECT_TRUE(find<QLabel>(QStringLiteral("bike-photo-gallery-error"))->isVisible());
}

// The pass with an empty text is the successful pull, the other one fails. In both the workspace
// is reloaded once, so a failed pull does not keep local data from being shown again.
TEST_F(BikeGalleryServerTest, ClosingPullsTheServersChangesAndReloadsTheWorkspace) {
    for (const std::string& failure : {std::string(), std::string("сервер недоступен")}) {
        SCOPED_TRACE(failure);
        pullError = failure;
        notices.clear();
        debugLog.clear();
        pulls = reloads = 0;
        bool closed = false;
        // Opened directly instead of through open() in order to pass the closing callback. It
        // refers to the local flag, so the loop body must not end before the callback has run.
        panel = openBikePhotoGalleryDialog(host(), bike, nullptr, [&closed] { closed = true; });
        ASSERT_TRUE(spinUntil([this] { return !panel->galleryState().loading; }));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("bike-photo-gallery-close")));
        ASSERT_TRUE(spinUntil([&] { return closed; }));
        EXPECT_EQ(pulls, 1);
        EXPECT_EQ(reloads, 1);
        if (failure.empty()) {
            EXPECT_TRUE(notices.empty());
            EXPECT_TRUE(debugLog.empty());
        } else {
            EXPECT_EQ(notices, (std::vector<std::string>{kBikeGalleryStaleRevisionNotice}));
            EXPECT_EQ(debugLog, (std::vector<std::string>{std::string("bike_photo_gallery:post_mutation_sync_error "
                                                                      "bike_id=") +
                                                          kBikeId + " error=" + failure}));
        }
        // Waiting for the deletion keeps the old dialog from overlapping the next pass, which
        // assigns panel anew.
        ASSERT_TRUE(spinUntil([this] { return panel.isNull(); }));  // deleted once closed
    }
}

// The notices of the card's operations come only after the server agreed,
// and only while the workspace is shown; every change repaints.
TEST_F(BikeGalleryServerTest, NoticesFollowOnlySuccessAndOnlyWhileTheWorkspaceIsShown) {
    seed("ph-a", 0, "Спереди", colouredPicture(300, 200, QColor(200, 60, 40)));
    bool shown = true;
    int repaints = 0;
    // Works on a copy of the host with two callbacks replaced and drives the operations without a
    // gallery, so notices and repaints can be counted exactly.
    BikePhotoGalleryHost h = host();
    h.isWorkspaceShown = [&shown] { return shown; };
    h.repaint = [&repaints] { ++repaints; };
    ServerBikePhotoOperations operations(h, bike);

    // An empty file makes the upload throw, and the exception passes through before any notice or
    // repaint is made.
    EXPECT_THROW(runTask(operations.uploadBikePhoto(std::string(), "empty.jpg", std::nullopt)), ApiHttpError);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(repaints, 0);

    runTask(operations.saveBikePhotoOrder({"ph-a"}));
    runTask(operations.uploadBikePhoto(encodedJpeg(markedPicture(300, 200)).toStdString(), "a.jpg", std::nullopt));
    EXPECT_EQ(notices, (std::vector<std::string>{kBikePhotoOrderSavedNotice, kBikePhotoUploadedNotice}));
    shown = false;
    runTask(operations.deleteBikePhoto(BikePhotoEntry{"ph-a", "", "Спереди", "", 0, "ph-a@1"}));
    // The delete succeeds while the workspace is hidden, so the notices stay at two while the
    // repaints rise to three. One seeded photo plus one upload minus this delete leaves one on the
    // server.
    EXPECT_EQ(notices.size(), 2u);
    EXPECT_EQ(repaints, 3);
    EXPECT_EQ(routes.photos.size(), 1u);
    runTask(operations.deleteBikePhoto(BikePhotoEntry{}));  // no reference: nothing happens
    EXPECT_EQ(repaints, 3);
}

// Uses the strip as a widget of its own: its count and tiles, the gallery it opens, the refresh
// after closing, both themes and the legacy backend.
TEST_F(BikeGalleryServerTest, TheCardStripShowsThePhotosAndOpensTheGallery) {
    seed("ph-a", 0, "Спереди", colouredPicture(800, 600, QColor(200, 60, 40)));
    seed("ph-b", 1, "Сзади", colouredPicture(800, 600, QColor(40, 90, 200)));
    strip = std::make_unique<BikeCardPhotoStrip>(host(), bike);
    strip->resize(460, 140);
    strip->show();
    ASSERT_TRUE(spinUntil([this] { return !strip->loading(); }));
    EXPECT_EQ(strip->photoCount(), 2);
    EXPECT_EQ(strip->findChild<QLabel*>(QStringLiteral("bike-card-photo-count"))->text(), QStringLiteral("фото: 2"));
    // Loading ends with the list, while the pictures arrive later, so the second tile is polled
    // separately.
    ASSERT_TRUE(spinUntil([this] {
        auto* tile = strip->findChild<QLabel*>(QStringLiteral("bike-card-photo-tile-1"));
        return !tile->pixmap().isNull();
    }));
    // The third tile exists but stays hidden, as there are two photos.
    EXPECT_FALSE(strip->findChild<QLabel*>(QStringLiteral("bike-card-photo-tile-2"))->isVisible());

    QTest::mouseClick(strip->findChild<QPushButton*>(QStringLiteral("bike-card-photo-open")), Qt::LeftButton);
    panel = strip->openGallery();
    ASSERT_FALSE(panel.isNull());
    ASSERT_TRUE(spinUntil([this] { return !panel->galleryState().loading; }));
    // Taken from the server's state without a request, so the strip can learn of it just by asking
    // for the list again after the gallery closes. The count then drops from 2 to 1.
    routes.photos.erase(routes.photos.begin());  // removed elsewhere meanwhile
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("bike-photo-gallery-close")));
    ASSERT_TRUE(spinUntil([this] { return reloads == 1 && !strip->loading() && strip->photoCount() == 1; }));

    // The theme is set before the strip is built. One photo is left by now, so the first tile is
    // the one to wait for.
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        BikeCardPhotoStrip themed(host(), bike);
        themed.resize(460, 140);
        fillWithPageBackground(themed);
        themed.show();
        ASSERT_TRUE(spinUntil([&] {
            return !themed.loading() &&
                   !themed.findChild<QLabel*>(QStringLiteral("bike-card-photo-tile-0"))->pixmap().isNull();
        }));
        EXPECT_TRUE(saveScreenshot(themed, dark ? QStringLiteral("bike_card_photo_strip_dark")
                                                : QStringLiteral("bike_card_photo_strip_light")));
    }

    // On the legacy backend nothing is asked and "Фото" says why.
    legacy = true;
    // The count is taken before the strip is built, so a list request from its constructor would
    // be noticed too.
    const std::size_t requests = server.requestCount();
    BikeCardPhotoStrip old(host(), bike);
    EXPECT_FALSE(old.loading());
    QTest::mouseClick(old.findChild<QPushButton*>(QStringLiteral("bike-card-photo-open")), Qt::LeftButton);
    EXPECT_EQ(old.openGallery(), nullptr);
    EXPECT_EQ(notices.back(), kBikeGalleryLegacyBackendNotice);
    EXPECT_EQ(server.requestCount(), requests);
}

TEST_F(BikeGalleryServerTest, ScreenshotsOfTheGalleryOverTheServer) {
    seed("ph-a", 0, "Спереди", colouredPicture(900, 600, QColor(200, 60, 40)));
    seed("ph-b", 1, "Сзади", markedPicture(900, 600));
    seed("ph-c", 2, "Сбоку", colouredPicture(900, 600, QColor(40, 160, 90)));
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        ASSERT_NO_FATAL_FAILURE(open());
        // The large picture and the last tile load independently, and the screenshot needs both.
        ASSERT_TRUE(spinUntil([this] {
            auto* view = panel->findChild<ClientPhotoMagnifier*>(QStringLiteral("bike-photo-gallery-photo"));
            auto* tile = panel->findChild<QToolButton*>(QStringLiteral("bike-photo-gallery-tile-2"));
            return view != nullptr && !view->image().isNull() && tile != nullptr && !tile->icon().isNull();
        }));
        EXPECT_TRUE(saveScreenshot(
            *panel, dark ? QStringLiteral("bike_gallery_server_dark") : QStringLiteral("bike_gallery_server_light")));
        // Running work must end before the panel is deleted, and the panel must go before the next
        // theme opens a new one.
        settle();
        delete panel.data();
    }
}

}  // namespace bike_gallery_server_tests
}  // namespace nurv::testing
