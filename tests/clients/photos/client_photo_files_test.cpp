/*
 * Checks how client photos are fetched, turned into stored thumbnails and removed again. Downloads
 * run against a fake HTTP server, while loaders that return prepared bytes and count their calls
 * show whether the PhotoStore answered from its files or asked for the image again. Expected paths
 * are computed from the same scope, key and version functions that the code under test uses, so a
 * path tells which photo was chosen. The deletion tests at the end add outbox rows and the entity
 * cache, and check that rows, cache entry and thumbnails change together or not at all. Timeouts
 * depend on the fixture's clock, which a test moves by hand.
 */
#include "clients/photos/client_photo_files.h"
#include "clients/photos/client_photo_deletion.h"
#include "core/photos/photo_store.h"

#include "core/base/errors.h"
#include "core/errors/errors_http.h"
#include "core/net/api_client.h"
#include "core/photos/bounded_photo_download.h"
#include "core/photos/client_photo_ranking.h"
#include "session/records/device_session.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <fstream>
#include <map>

#include "clients_fixture.h"
#include "core/net/http_test_support.h"
#include "support/async_test.h"
#include "support/fake_http_server.h"

namespace nurv::testing {
namespace {

namespace fs = std::filesystem;

// A well-formed id in UUID form. The fetch functions refuse ids that could change the request
// path, so the tests need one that passes.
constexpr char kClientServerId[] = "0d4f3c2a-1b2c-4d5e-8f90-a1b2c3d4e5f6";

// Encodes a real image of a single colour, since the store has to decode and scale the bytes. The
// flat blue holds nothing that could be taken for a face.
std::string imageBytesOf(int width, int height, const char* format = "JPEG") {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

QImage imageOf(const fs::path& file) { return QImage(QString::fromStdString(file.string())); }

// The padding is deliberate: the request headers are later expected as "dev-1" and "key-1", which
// shows that both values are trimmed before they are sent.
DeviceSession deviceSession() {
    DeviceSession device;
    device.deviceId = " dev-1 ";
    device.deviceKey = " key-1 ";
    return device;
}

class ClientPhotoFilesTest : public ClientsDatabaseTest {
protected:
    // The store is built after the base SetUp because its folder lies under the fixture's
    // temporary path, and it shares the fixture's clock.
    void SetUp() override {
        ClientsDatabaseTest::SetUp();
        PhotoStoreSettings settings;
        settings.folder = [this] { return tempPath("photo_thumbnails_v1"); };
        settings.clock = &clock;
        photos = std::make_unique<PhotoStore>(std::move(settings));
    }
    // The store is released before the base fixture is taken down, as it still refers to the
    // fixture's clock and folder.
    void TearDown() override {
        photos.reset();
        ClientsDatabaseTest::TearDown();
    }
    // Serves full images from the imageBytes map by local id; a row that is not in the map gives
    // no bytes, not an error. The lambda is a plain function that returns a task, so the counter
    // rises at the call itself. It holds pointers into the fixture, which means that images added
    // to the map later are seen too, and that the loader must not outlive the test.
    ClientPhotoBytesLoader fullImages() {
        auto* map = &imageBytes;
        auto* calls = &fullImageCalls;
        return [map, calls](ClientPhotoOutboxRow row) -> QCoro::Task<std::optional<std::string>> {
            ++*calls;
            Completion<std::optional<std::string>> done;
            const auto it = map->find(row.local_id);
            done.setValue(it == map->end() ? std::nullopt : std::optional<std::string>(it->second));
            return done.wait();
        };
    }
    // Builds a row of client 7. The minute only orders rows in time: minute 5 lies 5 * 60000 =
    // 300000 milliseconds after minute 0.
    ClientPhotoOutboxRow row(const std::string& localId, const std::string& kind, int minute) {
        ClientPhotoOutboxRow r;
        r.local_id = localId;
        r.client_id = 7;
        r.photo_kind = kind;
        r.created_at = Instant::fromMillisSinceEpoch(1767225600000 + minute * 60000LL);
        return r;
    }
    // Gives the same answer at each call and counts the calls, so a test can tell a stored avatar
    // from one that was loaded again.
    PhotoBytesLoader avatarOf(std::optional<std::string> bytes) {
        auto* calls = &avatarCalls;
        return [bytes, calls]() -> QCoro::Task<std::optional<std::string>> {
            ++*calls;
            Completion<std::optional<std::string>> done;
            done.setValue(bytes);
            return done.wait();
        };
    }

    // The order of these members matters: api is initialised from server.baseUrl(), so server has
    // to be declared before it.
    FakeHttpServer server{&clock};
    ApiClient api{configFor(server.baseUrl()), fixedInstallationId, clock};
    std::unique_ptr<PhotoStore> photos;
    std::map<std::string, std::string> imageBytes;
    int fullImageCalls = 0;
    int avatarCalls = 0;
};

TEST_F(ClientPhotoFilesTest, TheAvatarIsAskedWithTheDeviceHeadersAndItsStatusDecides) {
    const std::string path = std::string("/api/clients/") + kClientServerId + "/avatar";
    struct Case {
        int status;
        std::size_t bodySize;
        std::optional<std::size_t> bytes;  // none: nothing
        bool fails;
    };
    // A 404 means that the client has no avatar and gives an empty result, while a 500 is a
    // failure. The last two cases sit on either side of the size limit: exactly
    // kPhotoStoreMaxImageBytes is accepted, one byte more fails even though the status is 200.
    const std::vector<Case> cases = {
        {200, 2048, 2048, false},
        {404, 12, std::nullopt, false},
        {500, 100, std::nullopt, true},
        {200, static_cast<std::size_t>(kPhotoStoreMaxImageBytes), static_cast<std::size_t>(kPhotoStoreMaxImageBytes),
         false},
        {200, static_cast<std::size_t>(kPhotoStoreMaxImageBytes) + 1, std::nullopt, true},
    };
    for (const Case& c : cases) {
        server.route("GET", path, FakeResponse::text(c.status, std::string(c.bodySize, 'a'), "image/webp"));
        const std::string label = std::to_string(c.status) + "/" + std::to_string(c.bodySize);
        try {
            // The id is passed with a leading space, yet the request target below must equal the
            // path without it.
            const std::optional<std::string> bytes =
                runTask(fetchServerClientAvatar(&api, std::string(" ") + kClientServerId, deviceSession()));
            EXPECT_FALSE(c.fails) << label;
            EXPECT_EQ(bytes ? std::optional<std::size_t>(bytes->size()) : std::nullopt, c.bytes) << label;
        } catch (const ApiHttpError& error) {
            EXPECT_TRUE(c.fails) << label;
            EXPECT_EQ(error.status(), c.status) << label;
        } catch (const StateError& error) {
            EXPECT_TRUE(c.fails) << label << " " << error.what();
        }
        // These checks run for failed answers as well, because the request has been sent in each
        // of the cases.
        const RecordedRequest& request = server.requests().back();
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.target, path);
        EXPECT_EQ(request.header("accept"), "image/webp,image/*");
        EXPECT_EQ(request.header("x-device-id"), "dev-1");
        EXPECT_EQ(request.header("x-device-key"), "key-1");
        EXPECT_EQ(request.header("connection"), "close");
    }
}

TEST_F(ClientPhotoFilesTest, AnErrorAnswerKeepsASmallBodyAndStandsInForALargeOne) {
    const std::string path = std::string("/api/clients/") + kClientServerId + "/avatar";
    struct Case {
        std::size_t bodySize;
        std::string body;  // what the failure carries
    };
    // The error body is kept whole up to and including the limit. One byte more and a fixed
    // sentence takes its place, so an error never carries a cut-off body; the status 502 is kept
    // both times.
    const std::vector<Case> cases = {
        {static_cast<std::size_t>(kPhotoErrorBodyByteLimit), std::string(kPhotoErrorBodyByteLimit, 'e')},
        {static_cast<std::size_t>(kPhotoErrorBodyByteLimit) + 1, "Response body exceeds the safe error limit"},
    };
    for (const Case& c : cases) {
        server.route("GET", path, FakeResponse::text(502, std::string(c.bodySize, 'e'), "text/plain"));
        try {
            runTask(fetchServerClientAvatar(&api, kClientServerId, deviceSession()));
            ADD_FAILURE() << c.bodySize << " was taken";
        } catch (const ApiHttpError& error) {
            EXPECT_EQ(error.status(), 502) << c.bodySize;
            EXPECT_EQ(error.body(), c.body) << c.bodySize;
        }
    }
}

TEST_F(ClientPhotoFilesTest, AnAnswerThatDoesNotComeInTimeIsAPhotoTimeOut) {
    const std::string path = std::string("/api/clients/") + kClientServerId + "/avatar";
    // The answer starts with ten bytes but does not complete, so only the time limit can end the
    // download.
    server.route("GET", path, FakeResponse::streamed(200, QByteArray(10, 'x')));
    StartedTask<std::optional<std::string>> task(fetchServerClientAvatar(&api, kClientServerId, deviceSession()));
    // The clock may move only once the request has arrived and the transport is connected.
    // Advancing it earlier could pass the time before the download is under way.
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 1; }));
    ASSERT_TRUE(waitUntilConnected(api.transport()));
    // The 15 seconds pass at once on the fixture's clock; the test does not really wait for them.
    clock.advance(std::chrono::seconds(15));
    ASSERT_TRUE(spinUntil([&] { return task.done(); }));
    std::string text;
    ASSERT_TRUE(failedWith<HttpTimeoutError>(task, &text));
    EXPECT_EQ(text, "Photo download timed out");
}

TEST_F(ClientPhotoFilesTest, AnIdThatIsNoServerIdNeverReachesTheAddress) {
    // Each id would alter the address if it were pasted in: a step up the path, a further segment,
    // a space, nothing at all, a query or an escaped "..". The FormatError must come before a
    // request is sent, which the empty request list confirms.
    for (const char* id : {"../devices", "7/documents", "a b", "", "7?x=1", "%2e%2e"}) {
        EXPECT_THROW(runTask(fetchServerClientAvatar(&api, id, deviceSession())), FormatError) << id;
    }
    EXPECT_TRUE(server.requests().empty());
    // A time limit of zero is refused in the same way, before any traffic.
    EXPECT_THROW(runTask(downloadWithDeviceHeaders(&api, server.baseUrl() + "/x", {}, Duration::zero())), StateError);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ClientPhotoFilesTest, TheServerAvatarIsStoredOnceUnderTheClientsVersion) {
    const ClientPhotoOwner client{7, std::string(kClientServerId), std::nullopt};
    // The face row has no entry in imageBytes and is not needed for its image. It still matters,
    // because the ranked rows go into the version under which the avatar is stored.
    const std::vector<ClientPhotoOutboxRow> rows = {row("p-1", "face", 1)};
    ClientFacePreviewInputs inputs{photos.get(), fullImages(), avatarOf(imageBytesOf(40, 40))};
    const PhotoFile file = runTask(resolveClientFacePreviewFile(inputs, client, rows));
    ASSERT_TRUE(file);
    // The version is derived from the ranked rows, so a change in the client's photos can lead to
    // another file name and a fresh avatar.
    const std::string version = clientAvatarCacheVersion(rankedClientPhotoRows(client, rows));
    EXPECT_EQ(*file,
              photos->storedImageFile(kClientFacePreviewScope, std::string("server:") + kClientServerId, version));
    // The second call finds the stored file: the avatar loader stays at one call. The row images
    // are not loaded at all, since the avatar comes first.
    EXPECT_EQ(runTask(resolveClientFacePreviewFile(inputs, client, rows)), file);
    EXPECT_EQ(avatarCalls, 1);
    EXPECT_EQ(fullImageCalls, 0);
}

TEST_F(ClientPhotoFilesTest, WithoutAnAvatarTheRowsAreTriedByRank) {
    const ClientPhotoOwner client{7, std::nullopt, std::nullopt};
    imageBytes["face-1"] = imageBytesOf(800, 600);
    imageBytes["scan-1"] = imageBytesOf(1000, 700);  // no skin-like area: no face in it
    struct Case {
        const char* name;
        std::vector<ClientPhotoOutboxRow> rows;
        const char* expectedRow;  // whose 360-pixel thumbnail; none: no file
    };
    const std::vector<Case> cases = {
        {"a face photo before a scan", {row("scan-1", "passport", 9), row("face-1", "face", 1)}, "face-1"},
        {"a scan without a face gives its own thumbnail", {row("scan-1", "passport_front", 1)}, "scan-1"},
        {"a row without bytes is passed over", {row("gone", "face", 5), row("scan-1", "document", 1)}, "scan-1"},
        {"another client's rows give nothing",
         {[&] {
             // Bytes for face-1 do exist in the map, so nothing but the differing client id, 8
             // against 7, keeps this row from being used.
             ClientPhotoOutboxRow other = row("face-1", "face", 1);
             other.client_id = 8;
             return other;
         }()},
         nullptr},
    };
    for (const Case& c : cases) {
        ClientFacePreviewInputs inputs{photos.get(), fullImages(), avatarOf(imageBytesOf(10, 10))};
        // An empty function means that there is no avatar source, and the resolver has to go
        // straight to the rows.
        inputs.serverAvatar = {};  // no server id or device
        const PhotoFile file = runTask(resolveClientFacePreviewFile(inputs, client, c.rows));
        if (c.expectedRow == nullptr) {
            EXPECT_FALSE(file) << c.name;
            continue;
        }
        ASSERT_TRUE(file) << c.name;
        // The expected path is built from the keys of the row that should have won. Equal paths
        // therefore prove which row was chosen, not merely that some file was made.
        const auto it = std::find_if(c.rows.begin(), c.rows.end(),
                                     [&](const ClientPhotoOutboxRow& r) { return r.local_id == c.expectedRow; });
        EXPECT_EQ(*file, photos->photoThumbnailFile(360, kClientPhotoStoreScope, clientPhotoIdentityKey(*it),
                                                    imageIdentityKey(*it)))
            << c.name;
        // Scaling is measured on the longer side: the 800 x 600 face photo and the 1000 x 700 scan
        // both end at 360 there.
        EXPECT_EQ(std::max(imageOf(*file).width(), imageOf(*file).height()), 360) << c.name;
    }
    EXPECT_EQ(avatarCalls, 0);
}

TEST_F(ClientPhotoFilesTest, AnAvatarThatFailsFallsBackToTheRows) {
    const ClientPhotoOwner client{7, std::string(kClientServerId), std::nullopt};
    imageBytes["face-1"] = imageBytesOf(500, 500);
    ClientFacePreviewInputs inputs{photos.get(), fullImages(), {}};
    // The loader returns a task that fails when it is awaited, as a real download would. The 503
    // must not reach the caller; the face row supplies the preview instead.
    inputs.serverAvatar = []() -> QCoro::Task<std::optional<std::string>> {
        Completion<std::optional<std::string>> done;
        done.setError(std::make_exception_ptr(ApiHttpError(503, "busy")));
        return done.wait();
    };
    const PhotoFile file = runTask(resolveClientFacePreviewFile(inputs, client, {row("face-1", "face", 1)}));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->extension(), ".jpg");
}

TEST_F(ClientPhotoFilesTest, TheRemoteThumbnailIsDownloadedOnceAndKeptByAddress) {
    int downloads = 0;
    const std::string jpeg = imageBytesOf(720, 720);
    // The counter is captured by reference so that the test sees it rise, the image by value so
    // that each download gives the same bytes.
    PhotoBytesLoader download = [&downloads, jpeg]() -> QCoro::Task<std::optional<std::string>> {
        ++downloads;
        Completion<std::optional<std::string>> done;
        done.setValue(jpeg);
        return done.wait();
    };
    // The address serves as the version of the file and "client:7" as its key. A repeated address
    // is answered from disk, while a new address for the same client gives another file and a
    // second download.
    const PhotoFile first = runTask(fetchRemoteClientThumbnail(photos.get(), download, 7, "http://h/a.jpg"));
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, photos->photoThumbnailFile(360, kClientRemotePhotoScope, "client:7", "http://h/a.jpg"));
    EXPECT_EQ(imageOf(*first).width(), 360);
    EXPECT_EQ(runTask(fetchRemoteClientThumbnail(photos.get(), download, 7, "http://h/a.jpg")), first);
    EXPECT_EQ(downloads, 1);
    const PhotoFile other = runTask(fetchRemoteClientThumbnail(photos.get(), download, 7, "http://h/b.jpg"));
    ASSERT_TRUE(other);
    EXPECT_NE(*other, *first);
    EXPECT_EQ(downloads, 2);
}

// The stored 360-pixel file of a client photo is found only while it is
// current: a made thumbnail is found again without its bytes, an empty key
// or a moved change counter finds nothing, an empty file is no file.
TEST_F(ClientPhotoFilesTest, TheStoredClientPhotoFileIsFoundOnlyWhileCurrent) {
    const ClientPhotoOutboxRow photo = row("p-1", "face", 0);
    imageBytes["p-1"] = imageBytesOf(800, 600);
    const std::string key = clientPhotoIdentityKey(photo);
    const std::string identity = imageIdentityKey(photo);
    // Nothing has been made yet. The lookup only searches; it has no loader with which to make the
    // file.
    EXPECT_EQ(runTask(findStoredClientPhotoFile(*photos, key, identity)), std::nullopt);

    const PhotoFile made = runTask(resolveImageFile(photos.get(), fullImages(), photo));
    ASSERT_TRUE(made);
    EXPECT_EQ(fullImageCalls, 1);
    EXPECT_EQ(*made, photos->photoThumbnailFile(360, "client-photo", key, identity));
    EXPECT_EQ(runTask(findStoredClientPhotoFile(*photos, key, identity)), made);
    // A second resolve returns the stored file, so the loader count stays at one.
    EXPECT_EQ(runTask(resolveImageFile(photos.get(), fullImages(), photo)), made);
    EXPECT_EQ(fullImageCalls, 1);
    EXPECT_EQ(runTask(findStoredClientPhotoFile(*photos, "", identity)), std::nullopt);
    EXPECT_EQ(runTask(findStoredClientPhotoFile(*photos, key, "another identity")), std::nullopt);

    // An empty file is removed and gives nothing.
    { std::ofstream(*made, std::ios::trunc); }
    EXPECT_EQ(runTask(findStoredClientPhotoFile(*photos, key, identity)), std::nullopt);
    // The lookup itself deleted the empty file, which lets the next resolve make the thumbnail
    // anew.
    EXPECT_FALSE(fs::exists(*made));

    // After the key changed, nothing is found until the photo is made again.
    ASSERT_TRUE(runTask(resolveImageFile(photos.get(), fullImages(), photo)));
    // The photo's key and identity stay the same here. Invalidating the key alone is enough to
    // make the fresh thumbnail unfindable.
    runTask(photos->invalidatePhotoKey("client-photo", key));
    EXPECT_EQ(runTask(findStoredClientPhotoFile(*photos, key, identity)), std::nullopt);
}

// Adds outbox rows of client 7 and ready-made thumbnail files to the photo fixture, so that a test
// can follow a deletion through the database and the folder.
class ServerPhotoDeletionTest : public ClientPhotoFilesTest {
protected:
    void put(const std::string& localId, std::optional<std::string> document) {
        db().execute(
            "INSERT INTO client_photo_outbox (local_id, client_id, filename, mime_type, data_url, status, created_at, "
            "updated_at, server_document_id) VALUES (?, 7, 'f.jpg', 'image/jpeg', 'data:,a', 'Pending', "
            "'2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z', ?)",
            {localId, document ? Json(*document) : Json(nullptr)});
    }
    fs::path thumbnailOf(const std::string& id) {
        fs::create_directories(photos->photoStoreDirectory());
        const fs::path file = photos->photoThumbnailFile(360, kClientPhotoStoreScope, id, "v");
        std::ofstream(file) << "jpeg";
        return file;
    }
};

TEST_F(ServerPhotoDeletionTest, ADeletedDocumentGoesToTheCacheAndItsRowsAndThumbnailsGo) {
    const std::string documentId = "5d3c2b1a-0f9e-4d8c-b7a6-958473625140";
    // The first row belongs to the document through its local id, the second through its document
    // column, and the third not at all.
    put("srv:" + documentId, std::nullopt);
    put("p-uploaded", documentId);
    put("p-other", std::nullopt);
    // Thumbnails of one document can lie under two identities, "server:" with the document id and
    // "local:" with the id of the uploaded row. Both have to go, or the deleted photo could still
    // be shown from disk.
    const fs::path serverThumb = thumbnailOf("server:" + documentId);
    const fs::path uploadedThumb = thumbnailOf("local:p-uploaded");
    const fs::path otherThumb = thumbnailOf("local:p-other");
    const std::string path = std::string("/api/clients/") + kClientServerId + "/documents/" + documentId;
    server.route(
        "DELETE", path,
        FakeResponse::json(
            200, Json{{"document", Json{{"id", documentId}, {"client_id", kClientServerId}, {"revision", "4"}}}}));
    runTask(deleteServerClientPhoto(&api, &db(), kClientServerId, documentId, std::string("dev-1"),
                                    std::string("key-1"), photos.get(), &store->entityCache()));
    EXPECT_EQ(server.requests().back().method, "DELETE");
    EXPECT_EQ(server.requests().back().target, path);
    EXPECT_EQ(sql("SELECT group_concat(local_id) FROM client_photo_outbox"), "p-other");
    // The document in the server's answer is recorded as a deletion with its own revision, here 4,
    // which arrives as text.
    EXPECT_EQ(sql("SELECT operation || '/' || revision FROM next_entity_cache WHERE entity_type = 'client_documents' "
                  "AND entity_id = '" +
                  documentId + "'"),
              "delete/4");
    EXPECT_FALSE(fs::exists(serverThumb));
    EXPECT_FALSE(fs::exists(uploadedThumb));
    EXPECT_TRUE(fs::exists(otherThumb));

    // A refused deletion removes nothing.
    put("srv:" + documentId, std::nullopt);
    // With a 409 the call throws before local data is touched. Two rows remain: p-other from the
    // first part and the mirror row that was just put back.
    server.route("DELETE", path, FakeResponse::json(409, Json{{"error", "conflict"}}));
    EXPECT_ANY_THROW(runTask(deleteServerClientPhoto(&api, &db(), kClientServerId, documentId, std::string("dev-1"),
                                                     std::string("key-1"), photos.get(), &store->entityCache())));
    EXPECT_EQ(sql("SELECT COUNT(*) FROM client_photo_outbox"), "2");
}

TEST_F(ServerPhotoDeletionTest, AQueuedPhotosDeletionDropsItsThumbnails) {
    put("p-1", std::nullopt);
    const fs::path thumb = thumbnailOf("local:p-1");
    const fs::path kept = thumbnailOf("local:p-2");
    EXPECT_TRUE(runTask(deleteLocalClientPhotoAndThumbnails(&db(), photos.get(), "p-1")));
    EXPECT_FALSE(fs::exists(thumb));
    EXPECT_TRUE(fs::exists(kept));
    // A thumbnail for p-2 exists but a row does not. The result is false, and the file has to
    // survive.
    EXPECT_FALSE(runTask(deleteLocalClientPhotoAndThumbnails(&db(), photos.get(), "p-2")));
    EXPECT_TRUE(fs::exists(kept));  // no row went: nothing invalidated
}

}  // namespace
}  // namespace nurv::testing
