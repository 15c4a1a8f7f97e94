// The fake server is the stand-in for the organization's server in every
// network test; these tests pin down what it promises.

#include "support/fake_http_server.h"

#include <gtest/gtest.h>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <memory>
#include <vector>

#include "support/async_test.h"
#include "support/fake_clock.h"

namespace nurv::testing {
namespace {

// What the client saw of one exchange, copied out so that it outlives the QNetworkReply. A status
// of 0 means that no HTTP status arrived, as with a reset or refused connection.
struct Reply {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    QByteArray header;
};

// Sends one request and waits for its end without blocking the event loop, on which the server
// also depends. The method follows from the body: a null QByteArray, which {} makes, goes as GET,
// while any non-null one, even if empty, goes as POST. The URL and body are taken by value so that
// the coroutine frame keeps its own copies across the wait; the manager is only pointed to and
// must outlive the task.
QCoro::Task<Reply> send(QNetworkAccessManager* manager, QUrl url, QByteArray body) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setRawHeader("X-KR-Client", "desktop");
    std::unique_ptr<QNetworkReply> reply(body.isNull() ? manager->get(request) : manager->post(request, body));
    co_await qCoro(reply.get()).waitForFinished();
    Reply out;
    out.error = reply->error();
    // Without an HTTP answer the attribute is an invalid QVariant, and toInt() turns that into 0.
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    out.header = reply->rawHeader("x-nurv-demo-epoch");
    co_return out;
}

TEST(FakeHttpServerTest, RoutesAnswerAndRecordTheRequest) {
    FakeHttpServer server;
    server.route("POST", "/api/auth/login",
                 FakeResponse::json(201, {{"ok", true}}).withHeader("x-nurv-demo-epoch", "7"));
    QNetworkAccessManager manager;
    // The query is sent on purpose: the route is registered without it and still has to match,
    // path must come back without "?x=1", and target must keep it.
    const Reply reply = runTask(send(&manager, server.url("/api/auth/login?x=1"), QByteArray(R"({"login":"Анна"})")));
    EXPECT_EQ(reply.status, 201);
    EXPECT_EQ(Json::parse(reply.body.toStdString()), (Json{{"ok", true}}));
    EXPECT_EQ(reply.header, "7");

    // An assertion that stops the test, since the next line indexes the first record.
    ASSERT_EQ(server.requestCount(), 1u);
    const RecordedRequest& request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/auth/login");
    EXPECT_EQ(request.target, "/api/auth/login?x=1");
    // The client sent this name as X-KR-Client; the lookup in lower case has to find it all the
    // same.
    EXPECT_EQ(request.header("x-kr-client"), "desktop");
    EXPECT_EQ(request.json()["login"], "Анна");
}

TEST(FakeHttpServerTest, QueuedAnswersGoInOrderThenTheFallback) {
    FakeHttpServer server;
    // Queued answers are tied to order, not to a path: /a takes the 500 and /b takes "fine". By /c
    // the queue is empty and no route exists, so the default 404 answers.
    server.enqueue(FakeResponse::json(500, {{"error", "boom"}}));
    server.enqueue(FakeResponse::text(200, "fine"));
    QNetworkAccessManager manager;
    EXPECT_EQ(runTask(send(&manager, server.url("/a"), {})).status, 500);
    EXPECT_EQ(runTask(send(&manager, server.url("/b"), {})).body, "fine");
    EXPECT_EQ(runTask(send(&manager, server.url("/c"), {})).status, 404);
    EXPECT_EQ(server.requestCount("/b"), 1u);
}

TEST(FakeHttpServerTest, DelayWaitsForTheTestClock) {
    FakeClock clock;
    FakeHttpServer server(&clock);
    server.route("GET", "/health", FakeResponse::json(200, {{"status", "ok"}}).withDelay(std::chrono::seconds(30)));
    QNetworkAccessManager manager;
    std::optional<Reply> reply;
    // The lambda captures nothing and gets everything as parameters. The closure is a temporary
    // that is gone after this statement, while the coroutine runs on; parameters live in its
    // frame, captures would not.
    auto task = [](QNetworkAccessManager* m, QUrl url, std::optional<Reply>* out) -> QCoro::Task<void> {
        *out = co_await send(m, url, {});
    }(&manager, server.url("/health"), &reply);
    // The clock may move only once the server holds the request, so that the 30 seconds count from
    // the clock's starting time. Then 29 seconds must not release the answer, and 29 + 1 = 30
    // must.
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 1; }));
    clock.advance(std::chrono::seconds(29));
    // Gives an answer released too early the chance to arrive; without it the next check would
    // pass simply because no events had run.
    spinPending();
    EXPECT_FALSE(reply.has_value());
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(spinUntil([&] { return reply.has_value(); }));
    EXPECT_EQ(reply->status, 200);
}

TEST(FakeHttpServerTest, ResetAndRefusalSurfaceAsNetworkErrors) {
    FakeHttpServer server;
    server.route("POST", "/reset", FakeResponse::reset());
    QNetworkAccessManager manager;
    const Reply reset = runTask(send(&manager, server.url("/reset"), QByteArray("{}")));
    EXPECT_NE(reset.error, QNetworkReply::NoError);
    EXPECT_EQ(reset.status, 0);

    const QUrl refused(QString("http://127.0.0.1:%1/x").arg(FakeHttpServer::refusedPort()));
    EXPECT_EQ(runTask(send(&manager, refused, {})).error, QNetworkReply::ConnectionRefusedError);

    server.stopListening();
    // The GET finds no listener, so it is refused before any route could matter.
    EXPECT_EQ(runTask(send(&manager, server.url("/reset"), {})).error, QNetworkReply::ConnectionRefusedError);
}

TEST(FakeHttpServerTest, RandomFailuresFollowTheirSeedAndKeepTheHandlersEffects) {
    FakeHttpServer server;
    // The tallies of one run of 40 requests. The same server serves each run, so the counters are
    // kept as differences, not as the server's totals.
    struct Outcome {
        std::vector<int> statuses;  // as the client saw them, -1 for a network error
        std::size_t requests = 0;
        int handled = 0;
        RandomFailureCounts counts;
    };
    // Registers /push anew and plays one run against it. The handler writes into this run's local
    // result, so /push must be requested only within the run that registered it.
    auto outcome = [&server](RandomFailures failures) {
        Outcome out;
        server.routeFailingAtRandom(
            "POST", "/push",
            [&out](const RecordedRequest&) {
                ++out.handled;
                return FakeResponse::json(200, {{"ok", true}});
            },
            failures);
        const std::size_t before = server.requestCount("/push");
        const RandomFailureCounts countsBefore = server.randomFailureCounts();
        QNetworkAccessManager manager;
        for (int i = 0; i < 40; ++i) {
            const Reply reply = runTask(send(&manager, server.url("/push"), QByteArray("{}")));
            // Qt reports an error for a 500 answer too, so the error alone does not show a lost
            // connection; only together with status 0 does it become -1. A 500 stays 500 in the
            // list.
            out.statuses.push_back(reply.error != QNetworkReply::NoError && reply.status == 0 ? -1 : reply.status);
        }
        out.requests = server.requestCount("/push") - before;
        out.counts.serverErrors = server.randomFailureCounts().serverErrors - countsBefore.serverErrors;
        out.counts.droppedAfterHandling =
            server.randomFailureCounts().droppedAfterHandling - countsBefore.droppedAfterHandling;
        return out;
    };
    const Outcome first = outcome({7, 30, 30});
    // Every request is either refused with 500 before the handler or
    // handled; a handled one is answered or its answer dropped.
    EXPECT_EQ(first.requests, static_cast<std::size_t>(first.counts.serverErrors + first.handled));
    // If, say, 28 requests were handled and 9 of their answers dropped, the client must have seen
    // exactly 19 answers of 200.
    EXPECT_EQ(std::count(first.statuses.begin(), first.statuses.end(), 200),
              first.handled - first.counts.droppedAfterHandling);
    // Both kinds of failure must really have occurred, or the sums above would hold without
    // testing anything.
    EXPECT_GT(first.counts.serverErrors, 0);
    EXPECT_GT(first.counts.droppedAfterHandling, 0);

    const Outcome again = outcome({7, 30, 30});
    EXPECT_EQ(again.statuses, first.statuses) << "the same seed fails the same requests";
    EXPECT_EQ(again.handled, first.handled);
    // With both failure settings at zero no request may fail, whatever the seed.
    EXPECT_EQ(outcome({7, 0, 0}).statuses, std::vector<int>(40, 200));
}

TEST(FakeHttpServerTest, HangNeverAnswers) {
    FakeHttpServer server;
    server.route("GET", "/slow", FakeResponse::hang());
    QNetworkAccessManager manager;
    std::optional<Reply> reply;
    auto task = [](QNetworkAccessManager* m, QUrl url, std::optional<Reply>* out) -> QCoro::Task<void> {
        *out = co_await send(m, url, {});
    }(&manager, server.url("/slow"), &reply);
    // Reaching the server first shows that the silence is the server's and not a request still on
    // its way.
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 1; }));
    spinPending();
    EXPECT_FALSE(reply.has_value());
    server.stopListening();  // drops the connection, so the client sees an error
    ASSERT_TRUE(spinUntil([&] { return reply.has_value(); }));
    EXPECT_NE(reply->error, QNetworkReply::NoError);
}

TEST(FakeHttpServerTest, StoppingOrDestroyingWithSeveralOpenConnectionsDropsThemAll) {
    auto wait = [](QNetworkAccessManager* m, QUrl url, std::optional<Reply>* out) -> QCoro::Task<void> {
        *out = co_await send(m, url, {});
    };
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "stopped");
        QNetworkAccessManager manager;
        // Sized in advance because each coroutine keeps a pointer to its element; growing the
        // vector later could move the elements away. Three requests also stay within the number of
        // parallel connections Qt opens to one host, so all of them can hang at once.
        std::vector<std::optional<Reply>> replies(3);
        std::vector<QCoro::Task<void>> tasks;
        auto server = std::make_unique<FakeHttpServer>();
        server->setFallback([](const RecordedRequest&) { return FakeResponse::hang(); });
        for (std::size_t i = 0; i < replies.size(); ++i) {
            tasks.push_back(wait(&manager, server->url("/slow/" + std::to_string(i)), &replies[i]));
        }
        // All three requests must have arrived before the server goes away; a later one would
        // merely be refused and would not test the dropping of an open connection.
        ASSERT_TRUE(spinUntil([&] { return server->requestCount() == replies.size(); }));
        if (destroy) {
            server.reset();
        } else {
            server->stopListening();
        }
        ASSERT_TRUE(spinUntil([&] {
            return std::all_of(replies.begin(), replies.end(), [](const auto& reply) { return reply.has_value(); });
        }));
        for (const auto& reply : replies) EXPECT_NE(reply->error, QNetworkReply::NoError);
    }
}

}  // namespace
}  // namespace nurv::testing
