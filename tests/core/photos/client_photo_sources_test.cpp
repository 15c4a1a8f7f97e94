#include "core/photos/client_photo_sources.h"

#include "core/async/background_worker_pool.h"
#include "core/base/errors.h"
#include "core/net/app_http_client.h"
#include "core/photos/photo_jobs.h"
#include "core/photos/photo_worker_jobs.h"
#include "core/text/base64.h"

#include <gtest/gtest.h>

#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"

namespace nurv {
namespace {

using testing::runTask;

// The row has a local id and no server document id, so a test that needs a server-based key must
// set that id itself.
ClientPhotoOutboxRow rowWithData(std::string dataUrl) {
    ClientPhotoOutboxRow row;
    row.local_id = "p1";
    row.client_id = 7;
    row.data_url = std::move(dataUrl);
    return row;
}

// The input is ignored and the answer is "join", which no decoding of the test's data gives, so
// the result reveals which job produced it.
Json cannedBytes(const Json&) { return Json::binary(std::vector<std::uint8_t>{'j', 'o', 'i', 'n'}); }

TEST(ClientPhotoSourcesTest, DecodesTheDataAddressUnderThePhotoKey) {
    BackgroundWorkerPool pool;
    // "QUJD" is the base64 form of "ABC". A data address of spaces alone gives no value rather
    // than an empty string.
    EXPECT_EQ(runTask(decodeClientPhotoOriginalFromDataUrl(rowWithData("data:image/png;base64,QUJD"), &pool)), "ABC");
    EXPECT_EQ(runTask(decodeClientPhotoOriginalFromDataUrl(rowWithData("   "), &pool)), std::nullopt);

    // A request for the same photo joins the job already in flight under
    // "data-url-decode:26214400:client-photo-original:server:doc-1".
    Completion<Json> first =
        pool.submitKeyedWorkerJob(cannedBytes, BackgroundComputePriority::interactive, Json::object(),
                                  "data-url-decode:26214400:client-photo-original:server:doc-1", "test");
    ClientPhotoOutboxRow row = rowWithData("data:image/png;base64,QUJD");
    // With this id the photo's key ends in "server:doc-1" instead of "local:p1" and matches the
    // job submitted above.
    row.server_document_id = "doc-1";
    // A separate decode would have given "ABC"; "join" shows that the request took the result of
    // the earlier job.
    EXPECT_EQ(runTask(decodeClientPhotoOriginalFromDataUrl(row, &pool)), "join");
}

TEST(ClientPhotoSourcesTest, AnOversizedDataAddressIsRefusedBeforeAWorkerRuns) {
    BackgroundWorkerPool pool;
    // Four characters over the bound make one more base64 group. The reported size is worked out
    // from the text length, three bytes for every four characters, because nothing has been
    // decoded at that point.
    const std::string tooLong = "data:image/png;base64," + std::string(kDataUrlDecodeMaxTextLength + 4, 'A');
    try {
        runTask(decodeClientPhotoOriginalFromDataUrl(rowWithData(tooLong), &pool));
        FAIL() << "expected PayloadTooLargeError";
    } catch (const PayloadTooLargeError& error) {
        EXPECT_EQ(error.size(), (kDataUrlDecodeMaxTextLength + 4) * 3 / 4);
        EXPECT_EQ(error.limit(), kDataUrlDecodeLimitBytes);
    }
    EXPECT_EQ(pool.inFlightCount(), 0u);
}

// Notes the local id of each row it is asked for and answers with fixed bytes, so a test can tell
// both which service answered and how often.
class RecordingSource : public ClientPhotoSource {
public:
    explicit RecordingSource(std::string bytes) : bytes_(std::move(bytes)) {}
    QCoro::Task<std::optional<std::string>> decodeClientPhotoOriginal(ClientPhotoOutboxRow row) override {
        asked.push_back(row.local_id);
        // Returning a copy leaves the stored bytes intact for further calls.
        co_return std::string(bytes_);
    }
    std::vector<std::string> asked;

private:
    std::string bytes_;
};

TEST(ClientPhotoSourcesTest, EachGenerationReadsFromItsOwnPhotoService) {
    RecordingSource next("next-bytes");
    RecordingSource legacy("legacy-bytes");
    // Both services are present in each of the first two calls, so only the backend kind can
    // decide. The counts below confirm that the other service was not asked as well.
    EXPECT_EQ(runTask(loadClientPhotoBytes({BackendKind::next, &next, &legacy}, rowWithData(""))), "next-bytes");
    EXPECT_EQ(runTask(loadClientPhotoBytes({BackendKind::legacy, &next, &legacy}, rowWithData(""))), "legacy-bytes");
    EXPECT_EQ(next.asked.size(), 1u);
    EXPECT_EQ(legacy.asked.size(), 1u);
    // A missing service for the chosen backend is an error; the available one is not used in its
    // place.
    EXPECT_THROW(runTask(loadClientPhotoBytes({BackendKind::legacy, &next, nullptr}, rowWithData(""))), StateError);
}

BackendConfig configFor(const std::string& baseUrl, const std::string& apiKey) {
    BackendConfigSources sources;
    sources.build.baseUrl = baseUrl;
    sources.environment["KARISTO_API_KEY"] = apiKey;
    return BackendConfig(sources);
}

TEST(ClientPhotoSourcesTest, AvatarFallbackSendsTheApiKeyOnlyToTheConfiguredServer) {
    const BackendConfig config = configFor("https://rent.example.org", "key-1");
    // The path is trimmed and then joined to the base URL, which makes it an address on the
    // configured server and so entitles it to the key.
    const auto relative = clientAvatarFallbackRequest(config, std::string(" /media/clients/7.jpg "));
    ASSERT_TRUE(relative);
    EXPECT_EQ(relative->url, "https://rent.example.org/media/clients/7.jpg");
    ASSERT_TRUE(findHttpHeader(relative->headers, "X-API-Key"));
    EXPECT_EQ(*findHttpHeader(relative->headers, "X-API-Key"), "key-1");

    // An absolute address on another host is still requested, but without the key, so the secret
    // doesn't leave the configured server.
    const auto foreign = clientAvatarFallbackRequest(config, std::string("https://cdn.example.net/7.jpg"));
    ASSERT_TRUE(foreign);
    EXPECT_FALSE(findHttpHeader(foreign->headers, "X-API-Key"));

    // An empty key leaves the header out altogether instead of sending it blank.
    const auto withoutKey =
        clientAvatarFallbackRequest(configFor("https://rent.example.org", ""), std::string("a.jpg"));
    ASSERT_TRUE(withoutKey);
    EXPECT_FALSE(findHttpHeader(withoutKey->headers, "X-API-Key"));

    EXPECT_FALSE(clientAvatarFallbackRequest(config, std::string("  ")));
    EXPECT_FALSE(clientAvatarFallbackRequest(config, std::nullopt));
}

TEST(ClientPhotoSourcesTest, AvatarFallbackLoadsTheBytesFromTheServer) {
    testing::FakeClock clock;
    testing::FakeHttpServer server(&clock);
    server.route("GET", "/media/7.jpg", testing::FakeResponse::text(200, "jpeg-bytes", "image/jpeg"));
    server.route("GET", "/media/missing.jpg", testing::FakeResponse::text(404, "no"));
    AppHttpClient http(clock);
    const BackendConfig config = configFor(server.baseUrl(), "key-2");

    // The path has no leading slash, yet it must reach the route "/media/7.jpg".
    EXPECT_EQ(runTask(loadClientAvatarFallback(&http, config, std::string("media/7.jpg"))), "jpeg-bytes");
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].header("x-api-key"), "key-2");
    // A 404 means no avatar and is not raised as an error. It accounts for the second request,
    // while the call without a path sends none, so the final count is 2.
    EXPECT_EQ(runTask(loadClientAvatarFallback(&http, config, std::string("/media/missing.jpg"))), std::nullopt);
    EXPECT_EQ(runTask(loadClientAvatarFallback(&http, config, std::nullopt)), std::nullopt);
    EXPECT_EQ(server.requestCount(), 2u);
}

}  // namespace
}  // namespace nurv
