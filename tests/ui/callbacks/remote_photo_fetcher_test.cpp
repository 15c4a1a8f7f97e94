/*
 * Checks photo downloads against two fake HTTP servers, one configured as the fetcher's own and
 * one foreign. Most checks run a download to its end through fetch(), while the time-out test
 * holds the task itself so that it can move the clock in between. A refused address, a 404 or an
 * oversized photo gives an empty optional, but a time-out is thrown.
 */
#include "ui/callbacks/remote_photo_fetcher.h"

#include "core/base/errors.h"
#include "core/net/app_http_client.h"

#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

using testing::FakeResponse;

class RemotePhotoFetcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        fetcher.serverBaseUrl = server.baseUrl();
        fetcher.clientFactory = [this] {
            ++clients;
            return std::make_unique<AppHttpClient>(clock);
        };
    }
    std::optional<QByteArray> fetch(const std::string& address, HttpHeaders headers = {}) {
        return testing::runTask(fetcher.download(address, std::move(headers)));
    }
    // Declared before the servers because they take its address, and so destroyed after them and
    // after the fetcher, whose clients use it too.
    testing::FakeClock clock;
    testing::FakeHttpServer server{&clock};
    testing::FakeHttpServer elsewhere{&clock};
    RemotePhotoFetcher fetcher;
    int clients = 0;
};

TEST_F(RemotePhotoFetcherTest, BytesWithinTheLimitOnly) {
    // The limit is inclusive: 26214400 bytes arrive whole, one byte more gives nothing.
    server.route("GET", "/photos/a.jpg", FakeResponse::text(200, std::string(26214400, 'x'), "image/jpeg"));
    server.route("GET", "/photos/big.jpg", FakeResponse::text(200, std::string(26214401, 'x'), "image/jpeg"));
    server.route("GET", "/photos/gone.jpg", FakeResponse::text(404, "no"));
    // The blanks around the address have to be trimmed for this to match the route.
    const auto whole = fetch("  " + server.baseUrl() + "/photos/a.jpg ");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), 26214400);
    EXPECT_FALSE(fetch(server.baseUrl() + "/photos/big.jpg"));
    EXPECT_FALSE(fetch(server.baseUrl() + "/photos/gone.jpg"));
    const std::size_t sent = server.requestCount();
    for (const char* address : {"ftp://127.0.0.1/photos/a.jpg", "file:///etc/passwd", "not an address", ""}) {
        EXPECT_FALSE(fetch(address)) << address;
    }
    EXPECT_EQ(server.requestCount(), sent);  // nothing sent for those
}

TEST_F(RemotePhotoFetcherTest, CredentialsGoToTheConfiguredServerOnly) {
    server.route("GET", "/p.jpg", FakeResponse::text(200, "ours", "image/jpeg"));
    elsewhere.route("GET", "/p.jpg", FakeResponse::text(200, "theirs", "image/jpeg"));
    const HttpHeaders credentials{{"Authorization", "Bearer tok-9"}};
    EXPECT_EQ(fetch(server.baseUrl() + "/p.jpg", credentials), QByteArray("ours"));
    EXPECT_EQ(server.requests().back().header("authorization"), "Bearer tok-9");
    // The same headers are passed in both times, so it is the fetcher that drops the token for a
    // foreign address. The photo itself must still arrive.
    EXPECT_EQ(fetch(elsewhere.baseUrl() + "/p.jpg", credentials), QByteArray("theirs"));
    EXPECT_FALSE(elsewhere.requests().back().hasHeader("authorization"));
    EXPECT_EQ(clients, 2);  // a client of its own for each download
}

TEST_F(RemotePhotoFetcherTest, ASlowAnswerTimesOut) {
    server.route("GET", "/slow.jpg", FakeResponse::hang());
    // Not through fetch(), which would wait for an answer that does not come while the clock
    // stands still.
    auto task = fetcher.download(server.baseUrl() + "/slow.jpg");
    // On its connection first, so that moving the clock cannot hit the
    // connect time-out instead.
    ASSERT_TRUE(testing::spinUntil(
        [this] { return server.requestCount() == 1 && AppHttpClient::connectingRequestsInProcess() == 0; }));
    clock.advance(std::chrono::seconds(21));
    try {
        testing::runTask(std::move(task));
        // Reached when the download ends without throwing; an exception of another type is not
        // caught here and fails the test as well.
        FAIL() << "no time-out";
    } catch (const DeadlineExceededError& error) {
        EXPECT_STREQ(error.what(), "Remote photo download timed out");
    }
}

}  // namespace
}  // namespace nurv
