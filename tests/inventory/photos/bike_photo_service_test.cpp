// The bike photo operations against the fake server: the list with the
// device headers and its offline catalog, bounded downloads, the checked and
// encoded path segments, the store files of the gallery and the card, and
// upload, order and delete with the store entries they drop.

#include "inventory/photos/bike_photo_service.h"

#include "core/base/errors.h"
#include "core/net/api_client.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <filesystem>

#include "core/net/http_test_support.h"
#include "support/async_test.h"
#include "support/bike_photo_routes.h"
#include "support/failure_text.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"
#include "support/temp_dir.h"

namespace nurv::testing {
namespace bike_photo_service_tests {

namespace fs = std::filesystem;

// The clean form of the id, used by the routes and in the expected store keys. The fixture's bike
// carries it with spaces around it.
constexpr char kBikeId[] = "b1c2d3e4-0000-4000-8000-000000000042";

// A plain-coloured JPEG as a std::string, the form in which the service takes and returns file
// bytes. Two calls with equal arguments can stand for the same file.
std::string jpegOf(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes.toStdString();
}

// The registered device, or none; counts the asks.
QCoro::Task<std::optional<DeviceSession>> serviceTestDevice(int* asks, bool registered) {
    // The spaces around the id and key are deliberate: the tests expect "dev-1" and "key-1" in the
    // headers, so the service has to trim them.
    ++*asks;
    if (!registered) co_return std::nullopt;
    DeviceSession device;
    device.deviceId = " dev-1 ";
    device.deviceKey = " key-1 ";
    device.pointId = "point-1";
    co_return device;
}

// Calls the service functions directly, with no widgets, against a fake server and a real store in
// a temporary folder. runTask() drives each coroutine to its end, so the tests read as plain
// sequential code.
class BikePhotoServiceTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        PhotoStoreSettings settings;
        settings.folder = [this] { return tempPath("photo_thumbnails_v1"); };
        settings.clock = &clock;
        store = std::make_unique<PhotoStore>(std::move(settings));
        bike.id = 42;
        bike.name = "Forward Sporting 27.5";
        // The padded id checks trimming throughout: paths and store keys must come out with the
        // bare id.
        bike.local_ref = std::string(" ") + kBikeId + " ";
    }
    void TearDown() override {
        // Photo jobs still use the store, so they have to finish before it is destroyed, and the
        // store before its folder is cleaned up.
        spinUntil([this] { return store->jobsInFlight() == 0; });
        store.reset();
        TempDirTest::TearDown();
    }
    // The service is a small value with borrowed pointers, so a fresh one per call is enough. The
    // device callback reads registered when it is asked, which lets a test drop the registration
    // between two calls.
    BikePhotoService service() {
        BikePhotoService s;
        s.api = &api;
        s.photos = store.get();
        s.deviceSession = [this] { return serviceTestDevice(&sessionAsks, registered); };
        return s;
    }
    FakeBikePhotoRoutes::Photo photo(const std::string& id, int order, const std::string& title) {
        FakeBikePhotoRoutes::Photo p;
        p.id = id;
        p.title = title;
        p.sortOrder = order;
        // Red depends on the order: 0 for order 0, 30 for 1 and 150 for 5, so the pictures differ.
        // The size 900x600 is what the thumbnail and preview checks count on.
        p.bytes = jpegOf(900, 600, QColor(30 * order % 255, 120, 200));
        return p;
    }
    std::vector<std::string> titlesOf(const std::vector<BikePhotoEntry>& entries) {
        std::vector<std::string> titles;
        for (const BikePhotoEntry& e : entries) titles.push_back(e.title);
        return titles;
    }
    // The folder may not exist before the first write, and a directory iterator would throw on it,
    // so that case counts as zero. Tests compare the count before and after, which makes other
    // files in the folder cancel out.
    std::size_t filesInStore() {
        std::size_t count = 0;
        const fs::path folder = store->photoStoreDirectory();
        if (!fs::exists(folder)) return 0;
        for (const auto& entry : fs::directory_iterator(folder)) count += entry.is_regular_file() ? 1 : 0;
        return count;
    }

    // The order of declaration is the order of construction: the clock is handed to the server and
    // client, and the client's settings need the running server's address.
    FakeClock clock;
    FakeHttpServer server{&clock};
    ApiClient api{configFor(server.baseUrl()), fixedInstallationId, clock};
    FakeBikePhotoRoutes routes{server, kBikeId};
    std::unique_ptr<PhotoStore> store;
    InventoryItemRecord bike;
    bool registered = true;
    int sessionAsks = 0;
};

// The photos are added with the higher sort order first. Getting them back in that sequence shows
// that the client keeps the server's order and does not sort by itself.
TEST_F(BikePhotoServiceTest, TheListIsAskedWithTheDeviceHeadersAndWrittenAsTheCatalog) {
    routes.add(photo("ph-b", 1, "Сзади"));
    routes.add(photo("ph-a", 0, "Спереди"));
    const std::vector<BikePhotoEntry> listed = runTask(loadBikePhotoList(service(), bike));
    EXPECT_EQ(titlesOf(listed), (std::vector<std::string>{"Сзади", "Спереди"}));  // as the server lists them
    // The version joins the photo id and its revision, so replacing a photo changes it and the
    // files stored for the old picture no longer match.
    EXPECT_EQ(listed[0].source_version, "ph-b@1");
    ASSERT_EQ(server.requestCount(), 1u);
    const RecordedRequest& request = server.requests().front();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, routes.listPath());
    EXPECT_EQ(request.header("accept"), "application/json");
    EXPECT_EQ(request.header("x-device-id"), "dev-1");
    EXPECT_EQ(request.header("x-device-key"), "key-1");

    const std::vector<Json> catalog = runTask(store->readBikePhotoCatalog(kBikeId));
    ASSERT_EQ(catalog.size(), 2u);
    // Reading the saved entry back must give an equal record, so no field may be lost on the way
    // to the catalog.
    EXPECT_EQ(bikePhotoEntryFromServerMap(catalog[1]), listed[1]);
}

// What the list gives for each answer of the server, with and without a
// catalog written by an earlier successful list.
TEST_F(BikePhotoServiceTest, TheServersAnswerOrTheCatalogDecideTheList) {
    struct Case {
        const char* name;
        bool withCatalog;
        bool oldServer;  // 404 on the list
        int refused;     // 500 answers
        bool device;
        std::string expected;  // titles joined by ",", or the failure's text
    };
    // The 404 counts as a real answer of no photos, while a 500 or a missing device falls back to
    // the catalog. Without a catalog the original failure comes through.
    const std::vector<Case> cases = {
        {"404 empties the gallery and the catalog", true, true, 0, true, ""},
        {"offline with a catalog shows it", true, false, 1, true, "Спереди"},
        {"offline without a catalog fails", false, false, 1, true, "storage unavailable"},
        {"no device falls back to the catalog", true, false, 0, false, "Спереди"},
        {"no device without a catalog", false, false, 0, false, kBikePhotoDeviceNotRegistered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        routes.photos.clear();
        routes.oldServer = false;
        routes.refusedLists = 0;
        registered = true;
        // The cases share one store, so the catalog of the case before is emptied first; an empty
        // one behaves as if there were none.
        runTask(store->writeBikePhotoCatalog(kBikeId, {}));
        if (c.withCatalog) {
            routes.add(photo("ph-a", 0, "Спереди"));
            // The catalog is written by a real successful list. The failure settings are applied
            // after this, or the setup itself would fail.
            ASSERT_EQ(runTask(loadBikePhotoList(service(), bike)).size(), 1u);
        }
        routes.oldServer = c.oldServer;
        routes.refusedLists = c.refused;
        registered = c.device;
        std::string got;
        // failureText() gives "none" when nothing was thrown; then the joined titles are kept,
        // otherwise the failure's text takes their place. One string thus holds either outcome.
        const std::string failure = failureText([&] {
            for (const BikePhotoEntry& e : runTask(loadBikePhotoList(service(), bike)))
                got += (got.empty() ? "" : ",") + e.title;
        });
        if (failure != "none") got = failure;
        // This failure comes from the server's answer with more text around it, so a part is
        // matched, while the other cases must be equal.
        if (c.expected == "storage unavailable") {
            EXPECT_NE(got.find(c.expected), std::string::npos) << got;
        } else {
            EXPECT_EQ(got, c.expected);
        }
        if (c.oldServer) {
            // If the old catalog stayed after a 404, a later offline start would bring back photos
            // the server no longer has.
            EXPECT_TRUE(runTask(store->readBikePhotoCatalog(kBikeId)).empty());  // the empty list replaced it
        }
    }
}

// An id of blanks counts as none. The entry itself is valid, so the refusal can come just from the
// bike.
TEST_F(BikePhotoServiceTest, ABikeWithoutServerIdIsRefusedByEveryOperation) {
    InventoryItemRecord unsynced = bike;
    unsynced.local_ref = "   ";
    BikePhotoEntry entry{"ph-a", "file-ph-a", "Спереди", "", 0, "v1"};
    EXPECT_EQ(failureText([&] { runTask(loadBikePhotoList(service(), unsynced)); }), kBikeWithoutServerId);
    EXPECT_EQ(failureText([&] { runTask(deleteBikePhoto(service(), unsynced, entry)); }), kBikeWithoutServerId);
    EXPECT_EQ(failureText([&] { runTask(saveBikePhotoOrder(service(), unsynced, {"ph-a"})); }), kBikeWithoutServerId);
    EXPECT_EQ(failureText([&] { runTask(uploadBikePhoto(service(), unsynced, "x", "a.jpg", std::nullopt)); }),
              kBikeWithoutServerId);
    // The card's file is optional, so here the missing id gives an empty result instead of an
    // exception.
    EXPECT_FALSE(runTask(loadBikePhotoFile(service(), unsynced)));
    EXPECT_EQ(server.requestCount(), 0u);
}

// A server reference or bike id that could leave its segment is refused
// before anything is sent; others go as one encoded segment.
TEST_F(BikePhotoServiceTest, UnsafeSegmentsAreRefusedUnsentAndOthersAreEncoded) {
    // Covers path steps, both kinds of slash, a control character and excessive length: 201
    // characters are already too many. The same bad text is then tried in each role: photo
    // reference, replaced photo and bike id.
    for (const std::string& bad : {std::string("../x"), std::string(".."), std::string("."), std::string("a/b"),
                                   std::string("a\\b"), std::string("a\nb"), std::string(201, 'a')}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(isSafeBikePhotoSegment(bad));
        BikePhotoEntry entry{bad, "", "x", "", 0, "v"};
        EXPECT_THROW(runTask(downloadRecordPhotoBytes(service(), bike, entry)), FormatError);
        EXPECT_THROW(runTask(deleteBikePhoto(service(), bike, entry)), FormatError);
        EXPECT_THROW(runTask(uploadBikePhoto(service(), bike, "x", "a.jpg", bad)), FormatError);
        InventoryItemRecord strange = bike;
        strange.local_ref = bad;
        EXPECT_THROW(runTask(saveBikePhotoOrder(service(), strange, {"ph-a"})), FormatError);
    }
    // None of the refused calls got as far as the network.
    EXPECT_EQ(server.requestCount(), 0u);

    // An unencoded "#" would start a fragment and cut "/download" off the path; it has to go as
    // %23, next to the encoded space and Cyrillic letters.
    FakeBikePhotoRoutes::Photo spaced = photo("фото 1#a", 0, "Спереди");
    const std::string bytes = spaced.bytes;
    routes.add(spaced);
    EXPECT_EQ(runTask(downloadRecordPhotoBytes(service(), bike, BikePhotoEntry{"фото 1#a", "", "", "", 0, "v"})),
              bytes);
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests().back().path,
              std::string("/api/bikes/") + kBikeId + "/photos/%D1%84%D0%BE%D1%82%D0%BE%201%23a/download");
    EXPECT_EQ(server.requests().back().header("accept"), "image/*");
    EXPECT_EQ(server.requests().back().header("connection"), "close");
}

TEST_F(BikePhotoServiceTest, ADownloadDeclaringMoreThanTheLimitFailsBeforeItsBody) {
    FakeBikePhotoRoutes::Photo huge = photo("ph-huge", 0, "Большое");
    // The stored picture is a small JPEG and just the declared length is large, so the failure
    // must come from the header. 30000000 is above the limit of 26214400 bytes, which is 25 times
    // 1048576.
    huge.declaredLength = 30000000;
    routes.add(huge);
    const BikePhotoEntry entry{"ph-huge", "", "Большое", "", 0, "v"};
    EXPECT_EQ(failureText([&] { runTask(downloadRecordPhotoBytes(service(), bike, entry)); }),
              "Photo download exceeds the 26214400 byte limit");
    // A photo the server does not have gives none, and an empty reference asks nothing.
    EXPECT_FALSE(runTask(downloadRecordPhotoBytes(service(), bike, BikePhotoEntry{"ph-gone", "", "", "", 0, "v"})));
    const std::size_t asked = server.requestCount();
    // The default entry has an empty reference, which means there is nothing to ask for, so the
    // count stays as it was.
    EXPECT_FALSE(runTask(downloadRecordPhotoBytes(service(), bike, BikePhotoEntry{})));
    EXPECT_EQ(server.requestCount(), asked);
}

// 900x600 shrinks by 0.4 to 360x240. The second call has to return the same path without another
// download, which the request count at the end confirms.
TEST_F(BikePhotoServiceTest, TheGalleryThumbnailIsAJpegOfAtMost360PixelsMadeOnce) {
    routes.add(photo("ph-a", 0, "Спереди"));
    const BikePhotoEntry entry = runTask(loadBikePhotoList(service(), bike)).front();
    const PhotoFile file = runTask(loadCachedBikePhotoFile(service(), bike, entry));
    ASSERT_TRUE(file);
    // The file is found by size, scope, bike and photo id, and version. A change in how any of
    // these is composed would orphan files already stored.
    EXPECT_EQ(*file, store->photoThumbnailFile(kDefaultPhotoThumbnailSize, kBikePhotoScope,
                                               std::string(kBikeId) + ":ph-a", "ph-a@1"));
    QImageReader reader(QString::fromStdString(file->string()));
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    EXPECT_EQ(reader.size(), QSize(360, 240));
    EXPECT_EQ(runTask(loadCachedBikePhotoFile(service(), bike, entry)), file);
    EXPECT_EQ(routes.requestsTo("GET", routes.downloadPath("ph-a")), 1u);
}

TEST_F(BikePhotoServiceTest, TheCardsFileIsThePreviewOfItsPhotoIdElseOfTheFirstPhoto) {
    routes.add(photo("ph-b", 1, "Сзади"));
    routes.add(photo("ph-own", 5, "Своё"));
    InventoryItemRecord withPhoto = bike;
    // With a photo id on the bike the list is not asked for, so no revision is known and the bare
    // id serves as the version: "ph-own", not "ph-own@1".
    withPhoto.photo_id = "ph-own";
    const PhotoFile own = runTask(loadBikePhotoFile(service(), withPhoto));
    ASSERT_TRUE(own);
    EXPECT_EQ(*own, store->storedImageFile(kBikePhotoPreviewScope, std::string(kBikeId) + ":ph-own", "ph-own"));
    EXPECT_EQ(routes.requestsTo("GET", routes.listPath()), 0u);

    // Without a photo id the first entry of the list is used, here "ph-b", and its version now
    // carries the revision.
    const PhotoFile first = runTask(loadBikePhotoFile(service(), bike));
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, store->storedImageFile(kBikePhotoPreviewScope, std::string(kBikeId) + ":ph-b", "ph-b@1"));
    // The preview keeps the full 900x600 pixels, unlike the gallery's thumbnail.
    EXPECT_EQ(QImage(QString::fromStdString(first->string())).size(), QSize(900, 600));

    routes.photos.clear();
    // With the catalog emptied, the refused list below has no fallback. Loading the list would
    // throw there, but the card gets no file instead.
    runTask(store->writeBikePhotoCatalog(kBikeId, {}));
    EXPECT_FALSE(runTask(loadBikePhotoFile(service(), bike)));
    routes.refusedLists = 1;
    EXPECT_FALSE(runTask(loadBikePhotoFile(service(), bike)));  // a failure gives none
}

// Each photo gets two files, a thumbnail and a preview, so deleting one photo must lower the count
// by exactly two and leave the other photo's files alone.
TEST_F(BikePhotoServiceTest, DeletingDropsTheGalleryAndPreviewFilesOfThePhoto) {
    routes.add(photo("ph-a", 0, "Спереди"));
    routes.add(photo("ph-b", 1, "Сзади"));
    const std::vector<BikePhotoEntry> listed = runTask(loadBikePhotoList(service(), bike));
    for (const BikePhotoEntry& entry : listed) {
        ASSERT_TRUE(runTask(loadCachedBikePhotoFile(service(), bike, entry)));
        ASSERT_TRUE(runTask(bikePhotoPreviewFile(service(), bike, entry)));
    }
    const std::size_t before = filesInStore();
    runTask(deleteBikePhoto(service(), bike, listed[0]));
    EXPECT_EQ(routes.requestsTo("DELETE", routes.photoPath("ph-a")), 1u);
    // The delete is the last request, so the service itself does not reload the list; that is up
    // to the caller.
    EXPECT_EQ(server.requests().back().header("x-device-key"), "key-1");
    EXPECT_EQ(filesInStore(), before - 2);
    const std::string id = std::string(kBikeId) + ":ph-a";
    EXPECT_FALSE(fs::exists(store->photoThumbnailFile(kDefaultPhotoThumbnailSize, kBikePhotoScope, id, "ph-a@1")));
    EXPECT_FALSE(fs::exists(store->storedImageFile(kBikePhotoPreviewScope, id, "ph-a@1")));
    EXPECT_TRUE(fs::exists(store->storedImageFile(kBikePhotoPreviewScope, std::string(kBikeId) + ":ph-b", "ph-b@1")));

    // An empty reference sends nothing; a server refusal reaches the caller.
    const std::size_t asked = server.requestCount();
    runTask(deleteBikePhoto(service(), bike, BikePhotoEntry{}));
    EXPECT_EQ(server.requestCount(), asked);
    // The photo is already gone from the server, so deleting it again is refused, and the error is
    // passed on instead of being taken as success.
    EXPECT_THROW(runTask(deleteBikePhoto(service(), bike, listed[0])), ApiHttpError);
}

// A single id must still be sent as ["ph-a"] and not as a bare string. The nested braces in the
// expected value build an object with the one key "photo_ids".
TEST_F(BikePhotoServiceTest, TheOrderIsSentAsAnArrayEvenForOnePhoto) {
    routes.add(photo("ph-a", 0, "Спереди"));
    routes.add(photo("ph-b", 1, "Сзади"));
    for (const std::vector<std::string>& ids :
         {std::vector<std::string>{"ph-b", "ph-a"}, std::vector<std::string>{"ph-a"}}) {
        runTask(saveBikePhotoOrder(service(), bike, ids));
        const RecordedRequest& request = server.requests().back();
        EXPECT_EQ(request.method, "PUT");
        EXPECT_EQ(request.path, routes.listPath() + "/order");
        EXPECT_EQ(request.header("x-device-id"), "dev-1");
        EXPECT_EQ(Json::parse(request.body.toStdString()), (Json{{"photo_ids", ids}}));
    }
    // The first call put "ph-b" at place 0, and the second one, naming "ph-a" alone, did not move
    // it.
    EXPECT_EQ(routes.photo("ph-b")->sortOrder, 0);
}

// Checks a new upload first, then a replacement. Both must send the picture's bytes unchanged; the
// replacement must also drop what the store held for the old one.
TEST_F(BikePhotoServiceTest, AnUploadSendsTheFileAndAReplacementDropsTheOldFiles) {
    routes.add(photo("ph-a", 0, "Спереди"));
    const std::string picture = jpegOf(640, 480, QColor(200, 40, 40));
    // A name of blanks counts as missing, so the default file name is sent in its place.
    runTask(uploadBikePhoto(service(), bike, picture, "  ", std::nullopt));
    ASSERT_EQ(routes.uploads.size(), 1u);
    EXPECT_EQ(routes.uploads[0].fileName, kDefaultBikePhotoFileName);
    EXPECT_EQ(routes.uploads[0].contentType, "image/jpeg");
    EXPECT_EQ(routes.uploads[0].bytes, picture);
    EXPECT_FALSE(routes.uploads[0].replacedId);
    EXPECT_EQ(server.requests().back().header("x-device-key"), "key-1");
    // The file goes as the form's part "upload", as the server reads it,
    // beside the upload's key.
    std::vector<std::string> partNames;
    for (const MultipartPart& part : server.requests().back().multipartParts()) partNames.push_back(part.name);
    EXPECT_EQ(partNames, (std::vector<std::string>{"idempotency_key", "upload"}));
    EXPECT_EQ(routes.photos.size(), 2u);

    const BikePhotoEntry first = runTask(loadBikePhotoList(service(), bike)).front();
    // Makes one stored file for "ph-a", so there is something for the replacement to drop.
    ASSERT_TRUE(runTask(bikePhotoPreviewFile(service(), bike, first)));
    const std::size_t before = filesInStore();
    runTask(uploadBikePhoto(service(), bike, picture, "bike-photo-ph-a.jpg", std::string("ph-a")));
    ASSERT_EQ(routes.uploads.size(), 2u);
    EXPECT_EQ(routes.uploads[1].replacedId, std::optional<std::string>("ph-a"));
    EXPECT_EQ(routes.photo("ph-a")->revision, 2);
    // The old preview goes and no new file is made by the upload itself, so the count falls by
    // one. The new picture is stored when it is next asked for.
    EXPECT_EQ(filesInStore(), before - 1);

    // Unlike the list, an upload has no catalog to fall back on, so a missing device is reported
    // at once.
    registered = false;
    EXPECT_EQ(failureText([&] { runTask(uploadBikePhoto(service(), bike, picture, "a.jpg", std::nullopt)); }),
              kBikePhotoDeviceNotRegistered);
}

}  // namespace bike_photo_service_tests
}  // namespace nurv::testing
