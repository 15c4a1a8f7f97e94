/*
 * Sends queued client photos to a fake server and checks the request, the queue row and the entity
 * cache afterwards. A test queues rows with queuePhoto, sets the server's answer and runs a batch
 * with upload(), which returns how many photos were applied. The client must be in the entity
 * cache beforehand, because the uploader takes the server id for the path from there. Time and
 * jitter are under the test's control, so retry times can be checked within exact bounds.
 */
#include "sync/transport/client_photo_uploader.h"

#include "core/base/errors.h"
#include "core/json/lenient_values.h"
#include "core/photos/document_type_for_photo_kind.h"
#include "sync/outbox/client_photo_outbox_table.h"
#include "sync/outbox/outbox_time.h"
#include "sync/transport/client_document_upload.h"

#include <gtest/gtest.h>

#include "sync_service_fixture.h"

namespace nurv {
namespace {

using namespace std::chrono_literals;
using testing::FakeResponse;
using testing::RecordedRequest;

constexpr const char* kClientId = "0b9f6c1e-2d3a-4e5f-8a7b-1c2d3e4f5a6b";

// Case and surrounding spaces do not matter, as " Passport " and "DOCUMENT" show. An unknown or
// empty kind becomes "other" and is not refused.
TEST(DocumentTypeForPhotoKindTest, KindsMapToTheServersDocumentTypes) {
    const std::pair<const char*, const char*> cases[] = {{" Passport ", "passport_front"},
                                                         {"passport_front", "passport_front"},
                                                         {"DOCUMENT", "passport_front"},
                                                         {"passport_back", "passport_back"},
                                                         {"face", "face"},
                                                         {"photo", "face"},
                                                         {"client_photo", "face"},
                                                         {"selfie", "other"},
                                                         {"", "other"}};
    for (const auto& [kind, type] : cases) EXPECT_EQ(documentTypeForPhotoKind(kind), type) << kind;
}

// Whatever else the answer holds, the result is an empty object and not null or an exception. The
// array case shows that a document is not searched for at other places.
TEST(DocumentFromServerAnswerTest, OnlyAnObjectMemberIsTheDocument) {
    const Json document = Json::object({{"id", "d-1"}});
    EXPECT_EQ(documentFromServerAnswer(Json::object({{"document", document}})), document);
    for (const Json& answer : {Json::object({{"document", "d-1"}}), Json::object({{"document", nullptr}}),
                               Json::object({{"id", "d-1"}}), Json::array({document}), Json()}) {
        EXPECT_EQ(documentFromServerAnswer(answer), Json::object()) << answer.dump();
    }
}

class ClientPhotoUploaderTest : public testing::SyncServiceTest {
protected:
    void SetUp() override {
        SyncServiceTest::SetUp();
        ensureClientPhotoOutboxTable(db());
        // The uploader asks this callback for its jitter; the callback uses the fixture's fields,
        // so the uploader must not outlive the fixture.
        uploader = std::make_unique<ClientPhotoUploader>(*api, *sessions, *cache, *outbox, clock,
                                                         [this](std::uint32_t bound) { return drawJitter(bound); });
        cacheRow("clients", kClientId, {{"id", kClientId}, {"name", "Анна"}});
    }
    void TearDown() override {
        // Goes first, because it was built over the api, sessions, cache and outbox that the base
        // fixtures take down.
        uploader.reset();
        SyncServiceTest::TearDown();
    }
    // Gives a value from 0 to bound - 1: a jitter of 999999 with a bound of 1001 gives 1000. The
    // bound must be at least 1, since the subtraction is unsigned.
    std::uint32_t drawJitter(std::uint32_t bound) {
        lastJitterBound = bound;
        return std::min(jitter, bound - 1);
    }
    // The row holds the client as a number, the hash of its server id, so the uploader has to find
    // the text id through the cached clients.
    void queuePhoto(const std::string& localId, const std::string& kind = "face", const std::string& fileName = "",
                    const std::string& clientId = kClientId,
                    const std::string& createdAt = "2026-01-01T00:00:00.000Z") {
        db().execute(
            "INSERT INTO client_photo_outbox (local_id, client_id, filename, mime_type, data_url, photo_kind, status, "
            "created_at, updated_at) VALUES (?, ?, ?, 'image/jpeg', 'data:image/jpeg;base64,QUJD', ?, 'Pending', ?, ?)",
            {localId, stablePositiveHash31(clientId), fileName, kind, createdAt, createdAt});
    }
    Json photo(const std::string& localId, const std::string& columnName) {
        return db().queryValue("SELECT " + columnName + " FROM client_photo_outbox WHERE local_id = ?", {localId});
    }
    // Runs one batch to its end. With force, rows whose next_attempt_at lies ahead are sent too.
    int upload(bool force = false) { return settle(uploader->uploadPendingClientPhotos(20, std::nullopt, force, 25s)); }
    void answerDocuments() {
        server.setFallback([](const RecordedRequest&) {
            // The revision is text here, while the cached row is expected to hold the number 4.
            return FakeResponse::json(
                200, {{"document", {{"id", "doc-1"}, {"revision", "4"}, {"updated_at", "2026-01-01T00:00:05Z"}}}});
        });
    }

    std::unique_ptr<ClientPhotoUploader> uploader;
    std::uint32_t jitter = 0;
    std::uint32_t lastJitterBound = 0;
};

TEST_F(ClientPhotoUploaderTest, APhotoGoesAsAMultipartFormAndItsRowIsApplied) {
    queuePhoto("p1", "Passport");
    answerDocuments();
    EXPECT_EQ(upload(), 1);

    ASSERT_EQ(server.requestCount(), 1u);
    const RecordedRequest& request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, std::string("/api/clients/") + kClientId + "/documents/upload");
    // The request is identified by the device headers alone, with no user token.
    EXPECT_FALSE(request.hasHeader("authorization"));
    EXPECT_EQ(request.header("x-device-id"), "dev-1");
    EXPECT_EQ(request.header("x-device-key"), "device-secret-1");
    EXPECT_EQ(request.header("accept"), "application/json");
    const std::vector<testing::MultipartPart> parts = request.multipartParts();
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].name, "document_type");
    EXPECT_EQ(parts[0].data, "passport_front");
    EXPECT_EQ(parts[1].name, "local_id");
    EXPECT_EQ(parts[1].data, "p1");
    EXPECT_EQ(parts[2].name, "upload");
    // The row was queued with an empty file name, so the default name is sent.
    EXPECT_EQ(parts[2].fileName, "client-photo.jpg");
    EXPECT_EQ(parts[2].contentType, "application/octet-stream");
    EXPECT_EQ(parts[2].data, "ABC");

    EXPECT_EQ(photo("p1", "status"), "Applied");
    EXPECT_EQ(photo("p1", "attempt_count"), 1);
    EXPECT_EQ(photo("p1", "server_document_id"), "doc-1");
    // The server's id is text, so its numeric counterpart is the same kind of hash as the queue's
    // client_id.
    EXPECT_EQ(photo("p1", "server_photo_id"), stablePositiveHash31("doc-1"));
    EXPECT_EQ(photo("p1", "server_owner_client_id"), kClientId);
    EXPECT_EQ(cached("client_documents", "doc-1")["id"], "doc-1");
    EXPECT_EQ(db().queryValue("SELECT revision FROM next_entity_cache WHERE entity_id = 'doc-1'"), 4);
}

// The row's own id travels with every send, so the server can tell a resend
// after a lost answer (the transport's own or the next pass's) from a new
// document.
TEST_F(ClientPhotoUploaderTest, AResendAfterALostAnswerCarriesTheSameLocalId) {
    queuePhoto("p1", "face");
    int sends = 0;
    server.setFallback([&sends](const RecordedRequest&) {
        if (++sends == 1) return FakeResponse::reset();
        return FakeResponse::json(200, {{"document", {{"id", "doc-1"}}}});
    });
    // Forced, since a row that failed would otherwise wait for its retry time. The lost answer may
    // be repeated inside one pass or by the next, so the loop allows for both and stops after
    // three passes; the request count then proves that exactly two sends were made.
    for (int pass = 0; pass < 3 && photo("p1", "status") != "Applied"; ++pass) upload(true);
    EXPECT_EQ(photo("p1", "status"), "Applied");
    ASSERT_EQ(server.requestCount(), 2u);
    for (const RecordedRequest& request : server.requests()) {
        const std::vector<testing::MultipartPart> parts = request.multipartParts();
        ASSERT_EQ(parts.size(), 3u);
        EXPECT_EQ(parts[1].name, "local_id");
        EXPECT_EQ(parts[1].data, "p1");
    }
}

TEST_F(ClientPhotoUploaderTest, AFailingRowIsDueFiveToSixSecondsLaterAndTheBatchGoesOn) {
    queuePhoto("p1", "face", "a.jpg", kClientId, "2026-01-01T00:00:00.000Z");
    // Created one second after p1, so p1 is sent first and meets the 500.
    queuePhoto("p2", "face", "b.jpg", kClientId, "2026-01-01T00:00:01.000Z");
    int calls = 0;
    server.setFallback([&calls](const RecordedRequest&) {
        // The answer repeats the device key, so that the check of last_error below can prove the
        // key is not stored with the error.
        if (calls++ == 0) return FakeResponse::json(500, {{"error", "disk full"}, {"echo", "device-secret-1"}});
        return FakeResponse::json(200, Json::object());
    });
    jitter = 999999;  // the largest jitter the bound allows
    const Instant start = clock.now();
    // Only p2 counts; p1 failed and stays queued.
    EXPECT_EQ(upload(), 1);
    // A fifth of 5000 ms is 1000 ms, and the bound itself is excluded, so 1001 lets the full 1000
    // be drawn.
    EXPECT_EQ(lastJitterBound, 1001u) << "up to a fifth of 5 s in whole milliseconds";
    EXPECT_EQ(photo("p1", "status"), "Pending");
    EXPECT_EQ(photo("p1", "attempt_count"), 1);
    const std::string due = photo("p1", "next_attempt_at").get<std::string>();
    // The times are compared as text, which works because their text sorts in time order. The
    // upper bound uses the present clock, as time may have moved on during the batch.
    EXPECT_GE(due, outboxTimeText(start + 5s));
    EXPECT_LE(due, outboxTimeText(clock.now() + 6s));
    const std::string error = photo("p1", "last_error").get<std::string>();
    EXPECT_NE(error.find("500"), std::string::npos) << error;
    EXPECT_EQ(error.find("device-secret-1"), std::string::npos) << error;
    EXPECT_EQ(photo("p2", "status"), "Applied") << "an answer without a document still applies the row";
    EXPECT_TRUE(photo("p2", "server_document_id").is_null());
    EXPECT_TRUE(photo("p2", "server_photo_id").is_null());

    EXPECT_EQ(upload(), 0) << "p1 waits for its time";
    // Still the two calls of the first batch: the waiting row caused no request.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(upload(true), 1) << "a forced batch ignores the schedule";
}

TEST_F(ClientPhotoUploaderTest, BackOffGrowsToFiveMinutes) {
    // 5 s doubled for each earlier attempt, at most 300 s: 5 attempts give 5 * 32 = 160 s, and 6
    // would give 320 s and are cut to 300 s. A negative count is treated as 0.
    const std::pair<std::int64_t, Duration> table[] = {{0, 5s},   {1, 10s},   {2, 20s}, {5, 160s},
                                                       {6, 300s}, {40, 300s}, {-3, 5s}};
    for (const auto& [attempts, delay] : table) EXPECT_EQ(uploader->photoRetryDelay(attempts), delay) << attempts;
}

TEST_F(ClientPhotoUploaderTest, AClientIdThatIsNoServerIdNeverReachesThePath) {
    const std::string unsafe = "../../admin";
    // Cached under this very id, so the lookup succeeds and it is the check of the id's form that
    // stops the upload. The client of p2 is not cached and fails one step earlier.
    cacheRow("clients", unsafe, {{"id", unsafe}});
    queuePhoto("p1", "face", "", unsafe);
    queuePhoto("p2", "face", "", "missing-client");
    EXPECT_EQ(upload(), 0);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(photo("p1", "last_error"), "Next API client id is not a valid server id");
    EXPECT_EQ(photo("p2", "last_error"), "Next API client was not found in local cache");
    EXPECT_EQ(photo("p1", "status"), "Pending");
}

TEST_F(ClientPhotoUploaderTest, AFailedCacheWriteAfterTheUploadNeverUploadsThePhotoAgain) {
    queuePhoto("p1");
    answerDocuments();
    // Makes just the cache insert of the document fail, at a point when the server has already
    // accepted the photo.
    db().executeScript(
        "CREATE TRIGGER fail_documents BEFORE INSERT ON next_entity_cache WHEN NEW.entity_type = "
        "'client_documents' BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    // The error still reaches the caller, but the row keeps Applied and the document id. A row
    // left Pending would be picked up by the forced batch below and sent twice.
    EXPECT_ANY_THROW(upload());
    EXPECT_EQ(photo("p1", "status"), "Applied");
    EXPECT_EQ(photo("p1", "server_document_id"), "doc-1");
    EXPECT_EQ(upload(true), 0);
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(ClientPhotoUploaderTest, WithoutADeviceNothingIsTouched) {
    sessions->deleteDeviceSession();
    queuePhoto("p1");
    try {
        upload();
        ADD_FAILURE() << "no error";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Next API device is not registered");
    }
    // The missing device is noticed before a row is touched, so the photo loses no attempt.
    EXPECT_EQ(photo("p1", "attempt_count"), 0);
}

TEST_F(ClientPhotoUploaderTest, ASecondCallWhileABatchRunsSharesItsCount) {
    queuePhoto("p1");
    server.setFallback([](const RecordedRequest&) {
        // The delay keeps the first batch running while the second call comes in.
        return FakeResponse::json(200, {{"document", {{"id", "doc-9"}}}}).withDelay(1s);
    });
    testing::StartedTask<int> first(uploader->uploadClientPhotosCoalesced());
    // Its own limit, timeout and force flag start no second batch: it waits for the running one
    // and gets the same count, 1, from a single request.
    testing::StartedTask<int> second(uploader->uploadClientPhotosCoalesced(1, 8s, std::nullopt, true));
    runUntil([&] { return first.done() && second.done(); });
    EXPECT_EQ(first.result(), 1);
    EXPECT_EQ(second.result(), 1);
    EXPECT_EQ(server.requestCount(), 1u);
}

}  // namespace
}  // namespace nurv
