#pragma once
// Answers one route of the application the ways a broken or hostile
// server could (a body nested 100 000 deep, a body that never ends, no
// answer at all, a gzip answer of a few kilobytes that inflates past the
// route's bound and one that inflates past Qt's own inflation threshold
// too) and checks that the call ends each time with a refusal a
// person can read: within the answer byte bound plus what the loopback
// connection buffers (the endless body is streamed by the fake server and
// counted there, never built in memory), and within the route's time bound
// on the fake clock.

#include "core/base/errors.h"
#include "core/errors/person_error_text.h"
#include "core/net/api_client.h"
#include "core/net/legacy_api_client.h"

#include <gtest/gtest.h>

#include <QCoroTask>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/net/http_test_support.h"
#include "support/async_test.h"
#include "support/compressed_answers.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"

namespace nurv::testing {

// The clients of one answer, on the fake server's address and clock.
struct RouteClients {
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<LegacyApiClient> legacy;
};

struct BoundedRoute {
    std::string name;
    std::string method;
    std::string path;  // as the server receives it, without the query
    // Starts the application's call (a plain lambda that calls a coroutine).
    std::function<QCoro::Task<void>(RouteClients&)> call;
    // The longest the call may wait on a server that never answers.
    Duration timeBound = std::chrono::seconds(60);
    std::int64_t byteBound = kDefaultApiResponseByteLimit;
};

// What the loopback connection may hold past the bound (socket buffers).
inline constexpr std::int64_t kLoopbackBufferSlack = 48 * 1024 * 1024;

inline bool hasLatinLetter(const std::string& text) {
    return text.find_first_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos;
}

inline void expectBoundedAnswers(const BoundedRoute& route) {
    SCOPED_TRACE(route.name + " " + route.method + " " + route.path);
    const std::string depth(100000, '[');
    const std::string deep = depth + std::string(100000, ']');
    enum class Kind { deepAnswer, deepRefusal, endless, stalled, bombPastBound, bombPastQt };
    for (const Kind kind :
         {Kind::deepAnswer, Kind::deepRefusal, Kind::endless, Kind::stalled, Kind::bombPastBound, Kind::bombPastQt}) {
        SCOPED_TRACE(static_cast<int>(kind));
        FakeClock clock;
        FakeHttpServer server(&clock);
        switch (kind) {
            case Kind::deepAnswer:
                server.setFallback(
                    [&](const RecordedRequest&) { return FakeResponse::text(200, deep, "application/json"); });
                break;
            case Kind::deepRefusal:
                server.setFallback([&](const RecordedRequest&) {
                    return FakeResponse::text(422, R"({"detail":)" + deep + "}", "application/json");
                });
                break;
            case Kind::endless:
                server.setFallback(
                    [](const RecordedRequest&) { return FakeResponse::endless(200, QByteArray(64 * 1024, ' ')); });
                break;
            case Kind::stalled:
                server.setFallback([](const RecordedRequest&) { return FakeResponse::hang(); });
                break;
            case Kind::bombPastBound:
            case Kind::bombPastQt: {
                const std::int64_t past = route.byteBound + 1024 * 1024;
                const QByteArray& bomb =
                    gzipBomb(kind == Kind::bombPastBound ? past : std::max(past, kQtInflationThreshold) * 2);
                server.setFallback([&bomb](const RecordedRequest&) {
                    return FakeResponse::text(200, bomb.toStdString(), "application/json")
                        .withHeader("Content-Encoding", "gzip");
                });
                break;
            }
        }
        RouteClients clients;
        clients.api = std::make_unique<ApiClient>(configFor(server.baseUrl()), fixedInstallationId, clock);
        clients.legacy = std::make_unique<LegacyApiClient>(configFor(server.baseUrl()), clock);
        StartedTask<void> task(route.call(clients));
        const std::int64_t most = route.byteBound + kLoopbackBufferSlack;
        if (kind == Kind::stalled) {
            // Once the request is on the server, the clock moves in steps
            // until the call gives up, never further than its bound.
            spinUntil([&] { return task.done() || server.lastRequestTo(route.path) != nullptr; });
            Duration waited{0};
            while (!task.done() && waited <= route.timeBound) {
                ASSERT_TRUE(waitUntilConnected(clients.api->transport()));
                ASSERT_TRUE(waitUntilConnected(clients.legacy->transport()));
                clock.advance(std::chrono::seconds(1));
                waited += std::chrono::seconds(1);
                spinForAtMost([&] { return task.done(); }, std::chrono::milliseconds(3));
            }
            spinUntil([&] { return task.done() || waited > route.timeBound; });
        } else {
            spinUntil([&] { return task.done() || server.endlessBytesSent() > most; });
        }
        ASSERT_TRUE(task.done()) << "no refusal; read " << server.endlessBytesSent() << " bytes";
        ASSERT_TRUE(task.error()) << "the answer was taken";
        EXPECT_NE(server.lastRequestTo(route.path), nullptr) << server.requestLog().substr(0, 300);
        EXPECT_LE(server.endlessBytesSent(), most);
        const std::string text = personErrorText(task.error());
        EXPECT_FALSE(hasLatinLetter(text)) << text;
        if (kind == Kind::deepRefusal) {
            try {
                std::rethrow_exception(task.error());
            } catch (const ApiHttpError& refusal) {
                EXPECT_TRUE(refusal.body().empty());
            } catch (...) {
            }
        }
    }
}

}  // namespace nurv::testing
