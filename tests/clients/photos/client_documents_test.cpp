/*
 * Drives the mirroring of a client's server documents into client_photo_outbox, from a fake HTTP
 * server through ApiClient to the database, the entity cache and the thumbnail store. A sync takes
 * the document list, falls back to stored or cached documents when the list fails, orders by
 * photoKindRank, downloads what has no row yet and answers rows without their image data. Deletion
 * goes to the server first and touches the local rows only after it agreed. Thumbnails are made by
 * background jobs, so the fixture waits for them before it takes the store down.
 */
#include "clients/photos/client_documents.h"
#include "clients/photos/client_photo_deletion.h"
#include "clients/photos/client_photo_files.h"
#include "clients/photos/client_photo_references.h"
#include "core/photos/photo_store.h"

#include "cache/store/entity_cache_store.h"
#include "core/base/errors.h"
#include "core/json/lenient_values.h"
#include "core/net/api_client.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <cstdio>
#include <filesystem>

#include "clients_fixture.h"
#include "core/net/http_test_support.h"
#include "support/async_test.h"
#include "support/client_documents_routes.h"
#include "support/fake_http_server.h"

namespace nurv::testing {
namespace client_documents_tests {

namespace fs = std::filesystem;

constexpr char kOwnerId[] = "3e1d2c4b-5a69-4788-9a0b-1c2d3e4f5a6b";
constexpr char kOtherOwnerId[] = "9f8e7d6c-5b4a-4392-8180-7f6e5d4c3b2a";

// Pads the number to twelve digits, so 3 gives 00000000-0000-4000-8000-000000000003. That is 36
// characters and the closing zero, which fits the 40 bytes.
std::string documentIdOf(int number) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", number);
    return text;
}

// Encodes a one-colour image to JPEG in memory. The buffer writes into bytes, so bytes has to be
// declared before it and outlive it.
std::string jpegOf(int width, QColor color) {
    QImage image(width, 40, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes.toStdString();
}

// Holds a fake server, the client that talks to it, a photo store in a temporary folder and one
// client record. The tests set up documents through routes, call sync() and compare the answer,
// the table and the recorded requests.
class ClientDocumentsTest : public ClientsDatabaseTest {
protected:
    void SetUp() override {
        ClientsDatabaseTest::SetUp();
        PhotoStoreSettings settings;
        settings.folder = [this] { return tempPath("photo_thumbnails_v1"); };
        settings.clock = &clock;
        photos = std::make_unique<PhotoStore>(std::move(settings));
        client.id = 7;
        // The spaces around the id are deliberate: the paths asked and the owner stored must come
        // out trimmed.
        client.local_client_id = std::string(" ") + kOwnerId + " ";
    }
    void TearDown() override {
        // Jobs still running use the store and its folder, so they have to end before the store is
        // reset and the base fixture cleans up.
        spinUntil([this] { return photos->jobsInFlight() == 0; });
        photos.reset();
        ClientsDatabaseTest::TearDown();
    }
    // Builds a fresh value on each call, so a test can drop the device or add a resolver without
    // changing the next service. It points into the fixture and must not outlive it.
    ClientDocumentsService service() {
        ClientDocumentsService s;
        s.api = &api;
        s.db = &db();
        s.entityCache = &store->entityCache();
        s.photos = photos.get();
        DeviceSession device;
        // Padded like the owner id; the requests must carry the trimmed values.
        device.deviceId = " dev-1 ";
        device.deviceKey = " key-1 ";
        s.device = device;
        s.clock = &clock;
        s.debugLog = [this](const std::string& line) { log.push_back(line); };
        return s;
    }
    FakeClientDocumentsRoutes::Document document(int number, const std::string& type) {
        FakeClientDocumentsRoutes::Document d;
        d.id = documentIdOf(number);
        d.type = type;
        // The width grows with the number, 41 for document 1 and 48 for document 8, so documents
        // with different numbers get different images.
        d.bytes = jpegOf(40 + number, QColor(20 * number % 255, 90, 160));
        return d;
    }
    std::vector<ClientPhotoOutboxRow> sync() { return runTask(syncServerClientPhotos(service(), client)); }
    // The mirror rows as the file holds them, one line each.
    std::string mirrorRows() {
        // Only the length of data_url is taken, to keep the text short; a rewrite with the same
        // bytes would show through updated_at instead.
        return sql(
            "SELECT local_id, client_id, filename, mime_type, photo_kind, status, attempt_count, server_photo_id, "
            "server_document_id, server_owner_client_id, created_at, updated_at, length(data_url) FROM "
            "client_photo_outbox ORDER BY local_id");
    }
    // Counts requests to any document's download path over the whole test, so tests compare it
    // with an earlier count or with a known total.
    std::size_t downloads() {
        std::size_t count = 0;
        for (const RecordedRequest& request : server.requests())
            if (request.path.size() > 9 && request.path.ends_with("/download")) ++count;
        return count;
    }

    // Declared before the client and the routes because both are built from it; destruction runs
    // the other way round, so the server goes last of the three.
    FakeHttpServer server{&clock};
    ApiClient api{configFor(server.baseUrl()), fixedInstallationId, clock};
    FakeClientDocumentsRoutes routes{server, kOwnerId};
    std::unique_ptr<PhotoStore> photos;
    ClientRecord client;
    std::vector<std::string> log;
};

// Three kinds of answer are told apart: a 404 means no documents, another refusal throws
// ApiHttpError, and a 200 whose items is not a list counts as empty.
TEST_F(ClientDocumentsTest, TheListIsAskedWithTheDeviceHeadersAndItsStatusDecides) {
    routes.add(document(1, "face"));
    routes.add(document(2, "passport_front"));
    const std::vector<Json> listed =
        runTask(fetchClientDocumentList(&api, std::string(" ") + kOwnerId, " dev-1 ", " key-1 "));
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].value("id", ""), documentIdOf(1));
    EXPECT_EQ(listed[1].value("type", ""), "passport_front");
    const RecordedRequest& asked = server.requests().back();
    EXPECT_EQ(asked.method, "GET");
    EXPECT_EQ(asked.target, routes.listPath());
    EXPECT_EQ(asked.header("x-device-id"), "dev-1");
    EXPECT_EQ(asked.header("x-device-key"), "key-1");
    EXPECT_EQ(asked.header("accept"), "application/json");

    routes.oldServer = true;  // 404: no documents
    EXPECT_TRUE(runTask(fetchClientDocumentList(&api, kOwnerId, "dev-1", "key-1")).empty());
    routes.oldServer = false;
    routes.refusedLists = 1;
    EXPECT_THROW(runTask(fetchClientDocumentList(&api, kOwnerId, "dev-1", "key-1")), ApiHttpError);
    // The passport notices throw FormatError for the same malformed body; the document list
    // answers empty instead.
    server.route("GET", routes.listPath(), FakeResponse::json(200, Json{{"items", "none"}}));
    EXPECT_TRUE(runTask(fetchClientDocumentList(&api, kOwnerId, "dev-1", "key-1")).empty());
}

// Ids become part of the request path, so their form is checked before anything is sent.
TEST_F(ClientDocumentsTest, AnIdThatIsNoServerIdSendsNothing) {
    const std::size_t before = server.requestCount();
    // A slash, a question mark or a percent sign would change the address that is asked.
    // Upper-case letters and an empty id are refused as well.
    for (const std::string bad : {"../../admin", "a/b", "1?x=2", "ABC-upper", "%2e%2e", ""}) {
        EXPECT_THROW(runTask(fetchClientDocumentList(&api, bad, "dev-1", "key-1")), FormatError) << bad;
        EXPECT_THROW(runTask(downloadClientDocumentBytes(&api, kOwnerId, "dev-1", "key-1", bad)), FormatError) << bad;
        // The same bad values in the owner's place, with a well-formed document id, so the check
        // has to cover both arguments.
        EXPECT_THROW(runTask(downloadClientDocumentBytes(&api, bad, "dev-1", "key-1", documentIdOf(1))), FormatError)
            << bad;
    }
    EXPECT_EQ(server.requestCount(), before);

    // A listed document with such an id is skipped without a request.
    server.route("GET", routes.listPath(),
                 FakeResponse::json(200, Json{{"items", Json::array({Json{{"id", "../../x"}, {"type", "face"}}})}}));
    EXPECT_TRUE(sync().empty());
    // The one extra request is the list itself.
    EXPECT_EQ(server.requestCount(), before + 1);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM client_photo_outbox"), "0");
}

// Document 99 is not among the routes, so its 404 must come back as no value and not as an
// exception.
TEST_F(ClientDocumentsTest, ADownloadGoesToTheConfiguredServerAndA404GivesNothing) {
    FakeClientDocumentsRoutes::Document face = document(1, "face");
    routes.add(face);
    const std::optional<std::string> bytes =
        runTask(downloadClientDocumentBytes(&api, kOwnerId, " dev-1 ", " key-1 ", face.id));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, face.bytes);
    const RecordedRequest& asked = server.requests().back();
    EXPECT_EQ(asked.target, routes.downloadPath(face.id));
    EXPECT_EQ(asked.header("accept"), "image/*");
    EXPECT_EQ(asked.header("x-device-id"), "dev-1");
    EXPECT_EQ(asked.header("x-device-key"), "key-1");
    EXPECT_FALSE(asked.hasHeader("x-api-key"));
    // No value is kept apart from an empty string here: the optional itself is empty.
    EXPECT_FALSE(runTask(downloadClientDocumentBytes(&api, kOwnerId, "dev-1", "key-1", documentIdOf(99))));
}

// Eight documents are listed and six are taken. Rank comes first and the listed order decides
// within a rank: 3, 5, 7, 8 are faces, 2 and 6 passports, which fills the six. Documents 1 and 4
// have the last rank and fall off the end.
TEST_F(ClientDocumentsTest, TheFirstSixDocumentsFacesFirstAreMirroredAsServerRows) {
    const std::vector<std::pair<int, std::string>> listed = {
        {1, "contract"}, {2, "passport_back"},  {3, "face"},         {4, "selfie_other"},
        {5, "photo"},    {6, "passport_front"}, {7, "client_photo"}, {8, " FACE "},
    };
    for (const auto& [number, type] : listed) routes.add(document(number, type));
    // Index 4 is document 5. The first comma in a data address ends its header, so storing this
    // type as it stands would move the start of the image data; the row gets image/jpeg instead.
    routes.documents[4].mimeType = "image/png;x,evil";  // no MIME type of a data address

    const std::vector<ClientPhotoOutboxRow> rows = sync();
    // Faces (3, 5, 7, 8), then passports (2, 6); the other two never asked.
    std::vector<std::string> order;
    for (const ClientPhotoOutboxRow& row : rows) order.push_back(row.local_id);
    EXPECT_EQ(order,
              (std::vector<std::string>{"srv:" + documentIdOf(3), "srv:" + documentIdOf(5), "srv:" + documentIdOf(7),
                                        "srv:" + documentIdOf(8), "srv:" + documentIdOf(2), "srv:" + documentIdOf(6)}));
    // The table holds the image data, but the answer leaves it out, so callers have to read it
    // separately.
    for (const ClientPhotoOutboxRow& row : rows) EXPECT_TRUE(row.data_url.empty()) << row.local_id;
    EXPECT_EQ(downloads(), 6u);
    // The limit is applied before the downloads: documents that were cut are not fetched and then
    // thrown away.
    EXPECT_EQ(routes.requestsTo("GET", routes.downloadPath(documentIdOf(1))), 0u);
    EXPECT_EQ(routes.requestsTo("GET", routes.downloadPath(documentIdOf(4))), 0u);

    EXPECT_EQ(sql("SELECT COUNT(*) FROM client_photo_outbox"), "6");
    const std::string id = documentIdOf(3);
    // client_id is the numeric id 7 of the local record, while the owner column holds the trimmed
    // server id. The file name is the document id with the extension of its type.
    EXPECT_EQ(sql("SELECT local_id || '|' || client_id || '|' || filename || '|' || mime_type || '|' || photo_kind || "
                  "'|' || status || '|' || attempt_count || '|' || server_document_id || '|' || "
                  "server_owner_client_id || '|' || created_at FROM client_photo_outbox WHERE local_id = 'srv:" +
                  id + "'"),
              "srv:" + id + "|7|" + id + ".jpg|image/jpeg|face|Server|0|" + id + "|" + kOwnerId +
                  "|2026-01-01T00:00:00.000Z");
    // The numeric column cannot take the text id, so it holds a hash of it, which gives the same
    // number for the same document.
    EXPECT_EQ(sql("SELECT server_photo_id FROM client_photo_outbox WHERE local_id = 'srv:" + id + "'"),
              std::to_string(stablePositiveHash31(id)));
    // The data address holds the downloaded bytes.
    const std::string address = sql("SELECT data_url FROM client_photo_outbox WHERE local_id = 'srv:" + id + "'");
    EXPECT_EQ(address, "data:image/jpeg;base64," +
                           QByteArray::fromStdString(routes.documents[2].bytes).toBase64().toStdString());
    // 23 characters are just the header: 5 for "data:", 10 for "image/jpeg" and 8 for ";base64,".
    EXPECT_EQ(sql("SELECT mime_type || ' ' || substr(data_url, 1, 23) FROM client_photo_outbox WHERE local_id = 'srv:" +
                  documentIdOf(5) + "'"),
              "image/jpeg data:image/jpeg;base64,");
    // The stored kind is trimmed but keeps its case, although ranking ignores case; whoever
    // compares photo_kind has to allow for that.
    EXPECT_EQ(sql("SELECT photo_kind FROM client_photo_outbox WHERE local_id = 'srv:" + documentIdOf(8) + "'"), "FACE");

    // Each mirrored photo gets its thumbnail in the background.
    ASSERT_TRUE(spinUntil([this] { return photos->jobsInFlight() == 0; }));
    for (const ClientPhotoOutboxRow& row : rows) {
        // The key is computed from a returned row, whose data_url is empty, and must still name
        // the file that the background job wrote.
        const fs::path thumbnail = photos->photoThumbnailFile(
            360, kClientPhotoStoreScope, "server:" + *row.server_document_id, imageIdentityKey(row));
        EXPECT_TRUE(fs::exists(thumbnail)) << row.local_id;
    }
}

// The foreign document is a face and would rank first. Its owner is compared before the download,
// so it costs no request.
TEST_F(ClientDocumentsTest, AnotherClientsDocumentIsNotMirrored) {
    FakeClientDocumentsRoutes::Document foreign = document(1, "face");
    foreign.clientId = kOtherOwnerId;
    routes.add(foreign);
    routes.add(document(2, "passport"));
    const std::vector<ClientPhotoOutboxRow> rows = sync();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].server_document_id, documentIdOf(2));
    EXPECT_EQ(routes.requestsTo("GET", routes.downloadPath(foreign.id)), 0u);
    EXPECT_EQ(sql("SELECT group_concat(local_id) FROM client_photo_outbox"), "srv:" + documentIdOf(2));
}

TEST_F(ClientDocumentsTest, ARepeatedListChangesNothing) {
    routes.add(document(1, "face"));
    routes.add(document(2, "passport_front"));
    const std::vector<ClientPhotoOutboxRow> first = sync();
    ASSERT_EQ(first.size(), 2u);
    const std::string stored = mirrorRows();
    const std::size_t downloaded = downloads();
    // Three hours pass so that a rewritten row would give itself away by a new updated_at.
    clock.advance(std::chrono::hours(3));

    const std::vector<ClientPhotoOutboxRow> second = sync();
    // The list is asked again, but a document that already has its row is not fetched a second
    // time.
    EXPECT_EQ(downloads(), downloaded);  // nothing downloaded again
    EXPECT_EQ(mirrorRows(), stored);     // nor rewritten
    ASSERT_EQ(second.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(second[i].local_id, first[i].local_id);
        EXPECT_EQ(second[i].server_document_id, first[i].server_document_id);
        EXPECT_EQ(second[i].server_owner_client_id, first[i].server_owner_client_id);
        EXPECT_EQ(second[i].created_at, first[i].created_at);
        EXPECT_TRUE(second[i].data_url.empty());
    }
}

TEST_F(ClientDocumentsTest, AnUploadedQueueRowCountsAsTheDocumentsMirror) {
    // The uploader marks its row with the document id: the list reuses it.
    const std::string id = documentIdOf(4);
    // The row has its own local_id and the status Applied; only server_document_id ties it to the
    // document. Matching by an "srv:" id would miss it and add a second row for the same photo.
    db().execute(
        "INSERT INTO client_photo_outbox (local_id, client_id, filename, mime_type, data_url, photo_kind, status, "
        "created_at, updated_at, server_document_id) VALUES ('p-1', 7, 'f.jpg', 'image/jpeg', 'data:,a', 'face', "
        "'Applied', '2025-12-30T00:00:00.000Z', '2025-12-30T00:00:00.000Z', ?)",
        {id});
    routes.add(document(4, "face"));
    const std::vector<ClientPhotoOutboxRow> rows = sync();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].local_id, "p-1");
    EXPECT_EQ(rows[0].server_owner_client_id, kOwnerId);  // filled for the answer only
    EXPECT_EQ(downloads(), 0u);
    // ifnull keeps the line readable, since a NULL owner would turn the whole || chain into NULL.
    // The dash shows that the stored owner was left unset.
    EXPECT_EQ(sql("SELECT group_concat(local_id) || '/' || ifnull(server_owner_client_id, '-') FROM "
                  "client_photo_outbox"),
              "p-1/-");
}

TEST_F(ClientDocumentsTest, ADeletedDocumentDropsItsMirrorAndIsNotMirroredAgain) {
    routes.add(document(1, "face"));
    routes.add(document(2, "passport_front"));
    ASSERT_EQ(sync().size(), 2u);
    const std::string gone = documentIdOf(1);

    // A refused deletion keeps every row.
    routes.refuseDeletes = true;
    // The server is asked before local data is touched, so the exception leaves both rows in
    // place.
    EXPECT_THROW(runTask(deleteServerClientPhoto(&api, &db(), kOwnerId, gone, std::string("dev-1"),
                                                 std::string("key-1"), photos.get(), &store->entityCache())),
                 ApiHttpError);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM client_photo_outbox"), "2");

    routes.refuseDeletes = false;
    runTask(deleteServerClientPhoto(&api, &db(), kOwnerId, gone, std::string("dev-1"), std::string("key-1"),
                                    photos.get(), &store->entityCache()));
    EXPECT_EQ(server.requests().back().method, "DELETE");
    EXPECT_EQ(server.requests().back().target, routes.documentPath(gone));
    EXPECT_EQ(sql("SELECT group_concat(local_id) FROM client_photo_outbox"), "srv:" + documentIdOf(2));
    // The cache keeps the deleted document, so the cached list leaves it out.
    EXPECT_EQ(sql("SELECT operation FROM next_entity_cache WHERE entity_type = 'client_documents' AND entity_id = '" +
                  gone + "'"),
              "delete");
    // Document 2 is still mirrored at this point, so the empty answer also shows that a sync does
    // not add listed documents to this cache.
    EXPECT_TRUE(listCachedClientDocuments(store->entityCache(), kOwnerId).empty());

    const std::vector<ClientPhotoOutboxRow> rows = sync();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].local_id, "srv:" + documentIdOf(2));
    // The single download is the one from the first sync; the deleted document is not fetched
    // again.
    EXPECT_EQ(routes.requestsTo("GET", routes.downloadPath(gone)), 1u);
    EXPECT_EQ(sql("SELECT group_concat(local_id) FROM client_photo_outbox"), "srv:" + documentIdOf(2));
}

// Missing documents in a failed or empty list are no proof of deletion. With a 500, a dropped
// connection or a 404, the rows stay exactly as they were and are also the answer.
TEST_F(ClientDocumentsTest, ARefusedListKeepsTheRowsAndAnswersTheStoredOnes) {
    routes.add(document(1, "face"));
    routes.add(document(2, "passport_front"));
    ASSERT_EQ(sync().size(), 2u);
    const std::string stored = mirrorRows();
    struct Case {
        const char* name;
        std::function<void()> refuse;
    };
    const std::vector<Case> cases = {
        {"500", [this] { routes.refusedLists = 1; }},
        {"reset", [this] { routes.droppedLists = 1; }},
        {"404", [this] { routes.oldServer = true; }},
    };
    for (const Case& c : cases) {
        log.clear();
        c.refuse();
        const std::vector<ClientPhotoOutboxRow> rows = sync();
        // oldServer stays on until it is switched back, while the other two cases are counts set
        // to one.
        routes.oldServer = false;
        EXPECT_EQ(rows.size(), 2u) << c.name;
        for (const ClientPhotoOutboxRow& row : rows) EXPECT_TRUE(row.data_url.empty()) << c.name;
        EXPECT_EQ(mirrorRows(), stored) << c.name;
    }
    // A failed list is noted; an empty one is not.
    routes.refusedLists = 1;
    log.clear();
    sync();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].starts_with(std::string("client_photo:documents_fallback client_id=") + kOwnerId)) << log[0];
    // The log line may name the client but must not contain the device key.
    EXPECT_EQ(log[0].find("key-1"), std::string::npos);
}

// Nothing is mirrored yet, so the rows cannot come from the table: the fallback has to read the
// entity cache and turn the cached document into a mirror row.
TEST_F(ClientDocumentsTest, ARefusedListMirrorsTheCachedDocuments) {
    routes.add(document(1, "face"));
    // The cached payload carries client_id because documents without an owner are left out of the
    // cached list.
    store->entityCache().runEntityCacheTransaction([&](SqliteDatabase& db) {
        store->entityCache().upsertEntityCacheRow(
            db, std::nullopt, documentIdOf(1), "client_documents",
            Json{{"id", documentIdOf(1)}, {"client_id", kOwnerId}, {"type", "face"}, {"mime_type", "image/jpeg"}}, 3,
            "upsert");
        return 0;
    });
    // Only the list is refused; the document stays on the routes, so its image can still be
    // fetched.
    routes.refusedLists = 1;
    const std::vector<ClientPhotoOutboxRow> rows = sync();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].local_id, "srv:" + documentIdOf(1));
    EXPECT_EQ(sql("SELECT status FROM client_photo_outbox"), "Server");
}

// A sync needs both a device and a server id. If either is missing it answers with no rows and
// sends nothing, which the request count of zero confirms.
TEST_F(ClientDocumentsTest, NothingIsAskedWithoutAServerIdOrADevice) {
    routes.add(document(1, "face"));
    ClientDocumentsService noDevice = service();
    noDevice.device.reset();
    EXPECT_TRUE(runTask(syncServerClientPhotos(noDevice, client)).empty());
    ClientRecord unsynced = client;
    unsynced.local_client_id.reset();
    EXPECT_TRUE(runTask(syncServerClientPhotos(service(), unsynced)).empty());
    EXPECT_EQ(server.requestCount(), 0u);

    // A client known by its numeric id only: the resolved server id.
    ClientDocumentsService resolving = service();
    // The resolver maps the numeric id 7 to the server id. serverClientIdOf turns to it when
    // local_client_id is absent, and the sync then runs as for a client that had the id all along.
    resolving.resolveServerClientId = [](std::int64_t id) -> std::optional<std::string> {
        if (id == 7) return std::string(kOwnerId);
        return std::nullopt;
    };
    EXPECT_EQ(serverClientIdOf(resolving, unsynced), kOwnerId);
    EXPECT_EQ(runTask(syncServerClientPhotos(resolving, unsynced)).size(), 1u);
}

TEST_F(ClientDocumentsTest, TheCachedListKeepsTheClientsLiveDocumentsOncePerObjectKey) {
    // Rows that name no revision or operation count as live ones of revision 2.
    struct Row {
        std::string entityId;
        Json payload;
        std::int64_t revision = 2;
        std::string operation = "upsert";
    };
    // The cache answers the newest first: d-1 (revision 3) before d-3.
    const std::vector<Row> seeded = {
        {"d-1", Json{{"id", "d-1"}, {"client_id", kOwnerId}, {"type", "face"}, {"object_key", "k/1"}}, 3},
        {"d-2", Json{{"client_id", kOwnerId}, {"type", "passport"}}},                       // id from the row
        {"d-3", Json{{"id", "d-3"}, {"client_id", kOwnerId}, {"object_key", "k/1"}}, 1},    // key seen already
        {"d-4", Json{{"id", "d-4"}, {"client_id", kOtherOwnerId}, {"object_key", "k/4"}}},  // another client
        {"d-5", Json{{"id", "d-5"}, {"type", "face"}}},                                     // no owner
        {"d-6", Json{{"id", "d-6"}, {"client_id", kOwnerId}}, 2, "delete"},                 // deleted
    };
    for (const Row& row : seeded) seedRow("client_documents", row.entityId, row.payload, row.revision, row.operation);
    // The leading space shows that the owner id is trimmed before it is compared with client_id.
    const std::vector<Json> documents = listCachedClientDocuments(store->entityCache(), std::string(" ") + kOwnerId);
    std::vector<std::string> ids;
    for (const Json& document : documents) ids.push_back(document.value("id", ""));
    // Sorted because this check is about which documents remain, not about their order.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"d-1", "d-2"}));
    for (const Json& document : documents) {
        if (document.value("id", "") != "d-2") continue;
        // The payload has no object_key. Reading with "?" as the default tells a missing field
        // from an empty one: the list has to fill in "". The revision, too, comes from the cache
        // row.
        EXPECT_EQ(document.value("object_key", "?"), "");
        EXPECT_EQ(document.value("type", ""), "passport");
        EXPECT_EQ(document.value("revision", 0), 2);
    }
}

// Types are trimmed and compared without case. A face must match a whole word, so "client_face"
// gets 2, while "passport" counts anywhere in the text, so "scan_passport" gets 1. An empty type
// goes last with the rest.
TEST(ClientDocumentTypeRank, FacesThenPassportsThenTheRest) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"face", 0},          {" Photo ", 0},         {"CLIENT_PHOTO", 0}, {"passport", 1}, {"passport_back", 1},
        {"passports", 1},     {"profile", 2},         {"document", 2},     {"", 2},         {"client_face", 2},
        {"scan_passport", 1}, {" PASSPORT_BACK ", 1}, {"contract", 2},
    };
    for (const auto& [type, rank] : cases) EXPECT_EQ(photoKindRank(type), rank) << type;
}

}  // namespace client_documents_tests
}  // namespace nurv::testing
