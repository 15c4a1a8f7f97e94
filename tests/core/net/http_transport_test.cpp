// The HTTP transport against the fake server: deadlines on the fake clock,
// the response byte limit, the head watch and the credential guards.

#include "core/errors/errors_http.h"
#include "core/net/api_client.h"
#include "core/net/app_http_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "http_test_support.h"
#include "support/async_test.h"
#include "support/compressed_answers.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"

namespace nurv::testing {
namespace {

using namespace std::chrono_literals;

// Only the method, URL and headers are filled in. Time-outs, byte limit, body and redirect count
// keep the defaults of HttpRequest until a test sets them.
HttpRequest get(const std::string& url, HttpHeaders headers = {}) {
    HttpRequest request;
    request.method = "GET";
    request.url = url;
    request.headers = std::move(headers);
    return request;
}

// failedWith writes the text only when the task ended with an error of type E. An unfinished task,
// a successful one or another kind of error leaves the placeholder, so comparing the returned text
// checks the kind and the message at once. With std::exception as E it yields the message of any
// standard exception, which suits failure output.
template <typename E>
std::string errorText(const StartedTask<RawHttpResponse>& task) {
    std::string text = "no such error";
    failedWith<E>(task, &text);
    return text;
}

class HttpTransportTest : public ::testing::Test {
protected:
    // The order of these members matters. The server and the client both take the clock, so it is
    // built first and destroyed last, and the client, whose callback writes to `heads`, is
    // destroyed before that vector.
    FakeClock clock;
    FakeHttpServer server{&clock};
    std::vector<HttpHeaders> heads;
    // Each head the client reports is copied into `heads`, so a test can count the heads and read
    // them after the request has ended.
    AppHttpClient client{clock, [this](const HttpHeaders& headers) { heads.push_back(headers); }};
};

TEST_F(HttpTransportTest, AnswerOfAnyStatusIsReturnedAndItsHeadWatched) {
    server.route("GET", "/a", FakeResponse::text(404, "nope").withHeader("X-NURV-Demo-Epoch", "20260101-abcdef01"));
    const RawHttpResponse response = runTask(client.send(get(server.baseUrl() + "/a")));
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.body, "nope");
    // One request must report exactly one head. The name is looked up in lower case although the
    // route set it in mixed case, so the match may not depend on case.
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(findHttpHeader(heads[0], "x-nurv-demo-epoch"), "20260101-abcdef01");
}

// Qt gives a refusal an error of its own for its status; the answer is
// still the server's, with its body, for every status a server may send.
TEST_F(HttpTransportTest, AnAnswerOfEveryStatusIsTheServersWithItsBody) {
    for (int status = 200; status < 600; ++status) {
        // HTTP gives 204 and 304 no body, so their text could not come back. The 3xx codes belong
        // to redirects and 407 is a proxy's demand for credentials, so neither is an ordinary
        // final answer.
        if (status == 204 || status == 304 || status == 407 || (status >= 300 && status < 400)) continue;
        server.route("GET", "/s" + std::to_string(status),
                     FakeResponse::text(status, "body " + std::to_string(status)));
        // Every status has its own path and its own body text, so an answer mixed up with that of
        // an earlier round would fail the comparison.
        StartedTask<RawHttpResponse> task(client.send(get(server.baseUrl() + "/s" + std::to_string(status))));
        ASSERT_TRUE(spinUntil([&] { return task.done(); })) << status;
        ASSERT_FALSE(task.error()) << status << ": " << errorText<std::exception>(task);
        EXPECT_EQ(task.result().status, status);
        EXPECT_EQ(task.result().body, "body " + std::to_string(status));
    }
}

TEST_F(HttpTransportTest, DeadlineOnTheClockAbortsTheRequest) {
    server.route("GET", "/slow", FakeResponse::hang());
    HttpRequest request = get(server.baseUrl() + "/slow");
    request.timeout = 5s;
    StartedTask<RawHttpResponse> task(client.send(request));
    // The clock stands still until the server has the request and the client counts no connecting
    // ones. Advancing earlier could set off the connect time-out, and the test would no longer
    // measure the request's own deadline.
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 1; }));
    ASSERT_TRUE(waitUntilConnected(client));
    // The deadline is tested from both sides: 4999 ms must leave the request running, and 1 ms
    // more makes exactly 5000 ms, at which it must fail. The pending events are run in between so
    // that a deadline firing too early shows before the check.
    clock.advance(4999ms);
    spinPending();
    ASSERT_FALSE(task.done()) << errorText<HttpSocketError>(task);
    clock.advance(1ms);
    ASSERT_TRUE(spinUntil([&] { return task.done(); }));
    EXPECT_EQ(errorText<HttpTimeoutError>(task), "HTTP request timed out");
}

TEST_F(HttpTransportTest, ByteLimitStopsReadingAStreamedBodyOncePassed) {
    // The body never ends: only a client that stops at the limit finishes.
    server.route("GET", "/big", FakeResponse::streamed(200, QByteArray(64 * 1024, 'x')));
    HttpRequest request = get(server.baseUrl() + "/big");
    // The first 65536-byte piece already passes this limit of 1000, so the refusal cannot wait for
    // an end of the body.
    request.responseByteLimit = 1000;
    StartedTask<RawHttpResponse> task(client.send(request));
    ASSERT_TRUE(spinUntil([&] { return task.done(); }));
    EXPECT_EQ(errorText<FormatError>(task), "Bounded API response is too large.");
}

TEST_F(HttpTransportTest, ByteLimitStopsReadingAnEndlessAnswerForEveryMethod) {
    // What the client takes past the limit stays within the loopback
    // connection's buffers; an answer read whole would run on for ever.
    constexpr std::int64_t limit = 1024 * 1024;
    // The server counts what it has sent, including bytes still lying in socket buffers that the
    // client never took. The ceiling is therefore 1 MiB plus 48 MiB, well above the limit itself.
    constexpr std::int64_t slack = 48 * 1024 * 1024;
    for (const std::string method : {"GET", "POST", "PATCH", "PUT", "DELETE"}) {
        // A server for each method starts its sent-byte count afresh, so one round cannot use up
        // the allowance of the next.
        FakeHttpServer endless(&clock);
        endless.route(method, "/endless", FakeResponse::endless(200, QByteArray(64 * 1024, ' ')));
        HttpRequest request = get(endless.baseUrl() + "/endless");
        request.method = method;
        if (method != "GET" && method != "DELETE") request.body = R"({"operations":[]})";
        request.responseByteLimit = limit;
        StartedTask<RawHttpResponse> task(client.send(request));
        // The wait ends when the client gives up or when the server has sent too much. The second
        // condition lets a client that reads on fail quickly with the byte count; the result of
        // the wait is not needed, as the next assertion asks the task itself.
        spinUntil([&] { return task.done() || endless.endlessBytesSent() > limit + slack; });
        ASSERT_TRUE(task.done()) << method << " read on past " << endless.endlessBytesSent() << " bytes";
        EXPECT_TRUE(failedWith<ResponseTooLargeError>(task)) << method;
        // More than the limit must have gone out, which shows that the request ended because of
        // the size and not because of some earlier failure.
        EXPECT_GT(endless.endlessBytesSent(), limit) << method;
        EXPECT_LT(endless.endlessBytesSent(), limit + slack) << method;
    }
}

TEST_F(HttpTransportTest, ByteLimitRefusesADeclaredLengthAndAllowsTheExactSize) {
    server.route("GET", "/big", FakeResponse::text(200, std::string(5000, 'y')));
    server.route("GET", "/fit", FakeResponse::text(200, std::string(1000, 'z')));
    HttpRequest big = get(server.baseUrl() + "/big");
    // 5000 bytes against a limit of 1000 must be refused, while the 1000-byte body below passes
    // under the same limit: the limit is the largest size allowed, not the first one refused.
    big.responseByteLimit = 1000;
    EXPECT_THROW(runTask(client.send(big)), FormatError);
    HttpRequest fit = get(server.baseUrl() + "/fit");
    fit.responseByteLimit = 1000;
    EXPECT_EQ(runTask(client.send(fit)).body.size(), 1000u);
}

// A compressed answer is bounded by what it unpacks to, and refused as soon
// as that passes the bound: on the loop's turns, the clock standing, long
// before the request's time-out. One that fits is unpacked whole.
TEST_F(HttpTransportTest, ACompressedAnswerPastTheBoundIsRefusedAtOnceForEveryMethod) {
    QByteArray noise;
    // The product wraps at 32 bits and its top byte is kept, which gives varied bytes that are the
    // same on every run: i = 1 gives 158, i = 2 gives 60.
    for (int i = 0; i < 1024 * 1024; ++i) noise += static_cast<char>((i * 2654435761u) >> 24);
    // These are spaces, not NUL bytes. A megabyte of one repeated byte can pack to about a
    // kilobyte, far below the limit of 16384, so a client that counted only the packed bytes would
    // let it through.
    const QByteArray zeros(1024 * 1024, ' ');
    for (const std::string encoding : {"gzip", "deflate"}) {
        for (const QByteArray* plain : std::vector<const QByteArray*>{&noise, &zeros}) {
            for (const std::string method : {"GET", "PUT", "POST"}) {
                SCOPED_TRACE(encoding + " " + method + " " + std::to_string(plain->size()));
                FakeHttpServer packed(&clock);
                const QByteArray body = compressedAs(encoding, *plain);
                packed.route(method, "/packed",
                             FakeResponse::text(200, body.toStdString(), "application/json")
                                 .withHeader("Content-Encoding", encoding));
                // This answer lacks its last 8 bytes, which in gzip hold the checksum and the
                // length, and it never ends. The client can refuse it only from what it has
                // unpacked so far, not from a check at the end of the stream.
                packed.route(method, "/unended",
                             FakeResponse::streamed(200, body.left(body.size() - 8))
                                 .withHeader("Content-Encoding", encoding)
                                 .withHeader("Content-Type", "application/json"));
                for (const std::string path : {"/packed", "/unended"}) {
                    SCOPED_TRACE(path);
                    HttpRequest request = get(packed.baseUrl() + path);
                    request.method = method;
                    if (method != "GET") request.body = R"({"keys":{}})";
                    request.responseByteLimit = 16384;
                    // Nothing in this test advances the fake clock, so this time-out cannot fire.
                    // A client that waited for it would leave the task unfinished and fail the
                    // next assertion.
                    request.timeout = 20s;
                    StartedTask<RawHttpResponse> task(client.send(request));
                    ASSERT_TRUE(spinUntil([&] { return task.done(); })) << "waits for its time-out";
                    EXPECT_TRUE(failedWith<ResponseTooLargeError>(task));
                }
            }
        }
    }
    FakeHttpServer packed(&clock);
    // The plain text is exactly as long as the limit, so the bound on unpacked bytes is inclusive
    // too, and the caller gets the unpacked body rather than the gzip bytes.
    const QByteArray fits(16384, 'a');
    packed.route("PUT", "/packed",
                 FakeResponse::text(200, compressedAs("gzip", fits).toStdString(), "application/json")
                     .withHeader("Content-Encoding", "gzip"));
    HttpRequest request = get(packed.baseUrl() + "/packed");
    request.method = "PUT";
    request.body = "{}";
    request.responseByteLimit = 16384;
    EXPECT_EQ(runTask(client.send(request)).body, fits.toStdString());
}

// An answer whose inflation Qt stopped past its own threshold keeps its
// status and an empty body: it is never the server's answer, whatever the
// status and the method. A bounded request refuses it as past its bound
// (Qt tells no more than that the inflation failed, so a body that does
// not inflate is refused so too); one without a bound fails as an answer
// not delivered whole.
TEST_F(HttpTransportTest, AnAnswerQtStoppedInflatingIsNeverTakenAsTheServersAnswer) {
    const QByteArray& bomb = gzipBomb(4 * kQtInflationThreshold);
    // The start of a real gzip stream, at most 40 bytes of it, is followed by 64 bytes of 0x7f.
    // The answer therefore opens as gzip but does not unpack cleanly.
    const QByteArray broken = compressedAs("gzip", QByteArray(4096, 'a')).left(40) + QByteArray(64, '\x7f');
    for (const int status : {200, 201, 404, 422, 500}) {
        for (const std::string method : {"GET", "PUT", "POST"}) {
            SCOPED_TRACE(std::to_string(status) + " " + method);
            FakeHttpServer packed(&clock);
            // The fallback picks the body by path: "/broken" gets the damaged stream and any other
            // path the bomb. It captures the status and both bodies by reference, which holds
            // because they outlive this server.
            packed.setFallback([&](const RecordedRequest& received) {
                return FakeResponse::text(status, (received.path == "/broken" ? broken : bomb).toStdString(),
                                          "application/json")
                    .withHeader("Content-Encoding", "gzip");
            });
            for (const std::string path : {"/bomb", "/broken"}) {
                for (const bool bounded : {true, false}) {
                    SCOPED_TRACE(path + (bounded ? " bounded" : " unbounded"));
                    HttpRequest request = get(packed.baseUrl() + path);
                    request.method = method;
                    if (method != "GET") request.body = "{}";
                    // Without this line the request has no bound of its own, and the same answer
                    // must then end in a socket error instead of a size error.
                    if (bounded) request.responseByteLimit = kDefaultApiResponseByteLimit;
                    request.timeout = 20s;
                    StartedTask<RawHttpResponse> task(client.send(request));
                    ASSERT_TRUE(spinUntil([&] { return task.done(); })) << "waits for its time-out";
                    if (bounded) {
                        EXPECT_TRUE(failedWith<ResponseTooLargeError>(task)) << errorText<std::exception>(task);
                    } else {
                        EXPECT_TRUE(failedWith<HttpSocketError>(task));
                    }
                }
            }
        }
    }
}

TEST_F(HttpTransportTest, CredentialsAreRefusedBeforeSendingOverPlainHttp) {
    struct Case {
        HttpHeaders headers;
        // Goes to carriesCredentials, which marks a request as secret when no header shows it, as
        // with a credential inside the body.
        bool bodyFlag;
    };
    // Each of the first four cases carries a single credential header and leaves the flag false,
    // so every one of these names must be enough on its own. The last has no header and relies on
    // the flag alone.
    const std::vector<Case> cases{
        {{{"Authorization", "Bearer t"}}, false},
        {{{"X-Device-Key", "k"}}, false},
        {{{"X-API-Key", "k"}}, false},
        {{{"X-NURV-Offline-Grant-Secret", "s"}}, false},
        {{}, true},
    };
    for (const Case& c : cases) {
        // A documentation address that nobody answers: only a refusal ends at once.
        HttpRequest request = get("http://192.0.2.10/api/x", c.headers);
        request.carriesCredentials = c.bodyFlag;
        StartedTask<RawHttpResponse> task(client.send(request));
        ASSERT_TRUE(spinUntil([&] { return task.done(); }));
        EXPECT_TRUE(failedWith<InsecureTransportError>(task));
    }
    // Loopback over plain HTTP is allowed.
    server.route("GET", "/ok", FakeResponse::json(200, Json::object()));
    // The same kind of header that was refused above must reach a loopback server unchanged, so
    // the guard looks at the destination as well as at the header.
    EXPECT_EQ(runTask(client.send(get(server.baseUrl() + "/ok", {{"Authorization", "Bearer t"}}))).status, 200);
    EXPECT_EQ(server.requests().back().header("authorization"), "Bearer t");
}

TEST_F(HttpTransportTest, CredentialsNeverFollowARedirectToAnotherServer) {
    FakeHttpServer other(&clock);
    other.route("GET", "/land", FakeResponse::json(200, {{"at", "other"}}));
    server.route("GET", "/land", FakeResponse::json(200, {{"at", "home"}}));
    // Both servers are on loopback, where plain HTTP with credentials is allowed. What gets this
    // redirect refused is therefore the change of server, not the missing encryption.
    server.route("GET", "/away", FakeResponse::text(302, "").withHeader("Location", other.baseUrl() + "/land"));
    // The relative Location is resolved against the server that sent it, so this redirect stays at
    // home and may keep the credentials.
    server.route("GET", "/home", FakeResponse::text(307, "").withHeader("Location", "/land"));

    HttpRequest away = get(server.baseUrl() + "/away", {{"Authorization", "Bearer t"}, {"X-Device-Key", "k"}});
    away.maxRedirects = 5;
    StartedTask<RawHttpResponse> refused(client.send(away));
    ASSERT_TRUE(spinUntil([&] { return refused.done(); }));
    EXPECT_TRUE(failedWith<InsecureTransportError>(refused));
    // The error alone would not prove that nothing leaked. The count of zero shows that the second
    // server was never asked.
    EXPECT_EQ(other.requestCount(), 0u);

    HttpRequest home = get(server.baseUrl() + "/home", {{"Authorization", "Bearer t"}});
    home.maxRedirects = 5;
    EXPECT_EQ(Json::parse(runTask(client.send(home)).body), (Json{{"at", "home"}}));
    EXPECT_EQ(server.requests().back().header("authorization"), "Bearer t");

    // The same redirect without credential headers is followed, so it is the credentials that stop
    // it and not the move to another server. This is the one request the other server receives.
    HttpRequest plain = get(server.baseUrl() + "/away");
    plain.maxRedirects = 5;
    EXPECT_EQ(Json::parse(runTask(client.send(plain)).body), (Json{{"at", "other"}}));

    // maxRedirects keeps its default here, and the 302 itself comes back as the answer. Nothing is
    // followed, so the credentials cause no refusal and the other server's count stays at 1.
    HttpRequest manual = get(server.baseUrl() + "/away", {{"Authorization", "Bearer t"}});
    EXPECT_EQ(runTask(client.send(manual)).status, 302);
    EXPECT_EQ(other.requestCount(), 1u);
}

TEST_F(HttpTransportTest, RefusedConnectionIsASocketError) {
    StartedTask<RawHttpResponse> task(
        client.send(get("http://127.0.0.1:" + std::to_string(FakeHttpServer::refusedPort()) + "/x")));
    ASSERT_TRUE(spinUntil([&] { return task.done(); }));
    // rfind with position 0 returns 0 only when the text starts with these words, so the rest of
    // the message may vary.
    EXPECT_EQ(errorText<HttpSocketError>(task).rfind("Connection refused", 0), 0u);
}

// Qt sends a request again on a new connection when the connection closes
// before any answer byte. A POST or PATCH must not go out twice that way:
// the server that read it and closed sees it once, and the client gets the
// failure of its own kind.
TEST_F(HttpTransportTest, ANonIdempotentRequestWhoseConnectionClosesUnansweredGoesOutOnce) {
    struct Case {
        const char* method;
        // Without a value the request has no body at all, and the check at the end of the loop
        // then expects the server to have recorded an empty one.
        std::optional<std::string> body;
    };
    const std::vector<Case> cases = {
        {"POST", std::string(R"({"a":1})")}, {"POST", std::nullopt}, {"PATCH", std::string(R"({"b":2})")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + (c.body ? " with a body" : " without a body"));
        FakeHttpServer closing(&clock);
        // The server reads the request and closes without a byte of answer, which is the situation
        // in which a second sending would happen.
        closing.route(c.method, "/submit", FakeResponse::close());
        HttpRequest request;
        request.method = c.method;
        request.url = closing.baseUrl() + "/submit";
        request.body = c.body;
        StartedTask<RawHttpResponse> task(client.send(request));
        ASSERT_TRUE(spinUntil([&] { return task.done(); }));
        std::string text;
        EXPECT_TRUE(failedWith<HttpNoAnswerError>(task, &text)) << errorText<std::exception>(task);
        EXPECT_EQ(text.rfind("Connection closed before data was received", 0), 0u) << text;
        // Whatever Qt may still try must have had its chance.
        spinPending();
        EXPECT_EQ(closing.requestCount(), 1u) << closing.requestLog();
        ASSERT_EQ(closing.requests().size(), 1u);
        EXPECT_EQ(closing.requests()[0].body.toStdString(), c.body.value_or(""));
    }
}

TEST_F(HttpTransportTest, ANonIdempotentRequestIsAnsweredAsBeforeWithItsWholeBody) {
    const std::string body(200000, 'q');
    // The answer is the number of bytes received, so a body cut short on its way changes the
    // response text.
    server.route("POST", "/big", [](const RecordedRequest& request) {
        return FakeResponse::text(200, std::to_string(request.body.size()));
    });
    HttpRequest request;
    request.method = "POST";
    request.url = server.baseUrl() + "/big";
    request.body = body;
    const RawHttpResponse response = runTask(client.send(request));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, std::to_string(body.size()));
    EXPECT_EQ(server.requests().at(0).header("content-length"), std::to_string(body.size()));
}

TEST_F(HttpTransportTest, AStreamedBodyIsReadChunkByChunkUnderItsDeclaredLength) {
    std::string source(300000, '\0');
    // The pattern repeats every 251 bytes, which does not divide the 7000-byte pieces: each full
    // piece starts 223 steps further on in the pattern than the one before. A piece lost, doubled
    // or swapped with its neighbour would show in the comparison.
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>(i % 251);
    server.route("POST", "/upload", [](const RecordedRequest& request) {
        return FakeResponse::text(200, std::to_string(request.body.size()));
    });
    // The offset and the read count are shared, so every copy of the reader advances the same
    // position, and the test can still see the count after the body has been moved into the
    // request.
    auto offset = std::make_shared<std::size_t>(0);
    auto reads = std::make_shared<int>(0);
    HttpRequest request;
    request.method = "POST";
    request.url = server.baseUrl() + "/upload";
    HttpStreamedBody body;
    body.length = static_cast<std::int64_t>(source.size());
    body.read = [source, offset, reads](char* data, std::int64_t size) -> std::int64_t {
        // A read gives the least of what was asked for, 7000 bytes and what is left. Once the
        // source is used up, that is 0.
        const std::size_t count =
            std::min<std::size_t>({static_cast<std::size_t>(size), 7000, source.size() - *offset});
        std::memcpy(data, source.data() + *offset, count);
        *offset += count;
        ++*reads;
        return static_cast<std::int64_t>(count);
    };
    request.streamedBody = std::move(body);
    const RawHttpResponse response = runTask(client.send(request));
    EXPECT_EQ(response.body, std::to_string(source.size()));
    EXPECT_EQ(server.requests().at(0).body.toStdString(), source);
    EXPECT_EQ(server.requests().at(0).header("content-length"), std::to_string(source.size()));
    // At no more than 7000 bytes a read, 300000 bytes need at least 43 reads.
    EXPECT_GT(*reads, 40) << "the body is pulled in pieces, never copied whole";
}

TEST_F(HttpTransportTest, AStreamedBodyThatFailsEndsTheRequestWithAnError) {
    server.route("POST", "/upload", FakeResponse::text(200, "ok"));
    HttpRequest request;
    request.method = "POST";
    request.url = server.baseUrl() + "/upload";
    HttpStreamedBody body;
    // The declared length promises 100000 bytes, but the reader stops at 30000, so the body fails
    // after part of it has been handed over.
    body.length = 100000;
    auto given = std::make_shared<std::int64_t>(0);
    body.read = [given](char* data, std::int64_t size) -> std::int64_t {
        // A negative result reports a failure, unlike 0, which would say that no bytes were given
        // this time.
        if (*given >= 30000) return -1;  // the staged file went away
        const std::int64_t count = std::min<std::int64_t>(size, 30000 - *given);
        std::memset(data, 'x', static_cast<std::size_t>(count));
        *given += count;
        return count;
    };
    request.streamedBody = std::move(body);
    EXPECT_ANY_THROW(runTask(client.send(request)));
    // This variable hides the helper function of the same name for the rest of the test. The copy
    // keeps the streamed body, and a GET with such a body must be refused as a wrong argument,
    // whatever the reader would return.
    HttpRequest get = request;
    get.method = "GET";
    EXPECT_THROW(runTask(client.send(get)), ArgumentError);
}

TEST_F(HttpTransportTest, TheBodyTimeOutCountsFromTheHead) {
    // The head and a few bytes arrive but the body is never completed, so only a time-out can end
    // the request.
    server.route("GET", "/slow-body", FakeResponse::streamed(200, QByteArray(10, 'x')));
    HttpRequest request = get(server.baseUrl() + "/slow-body");
    request.headTimeout = 90s;
    request.bodyTimeout = 90s;
    StartedTask<RawHttpResponse> task(client.send(request));
    // The reported head shows that the client is past the waiting-for-head stage, so moving the
    // clock now tests the body time-out.
    ASSERT_TRUE(spinUntil([&] { return heads.size() == 1; }));
    clock.advance(89s);
    spinPending();
    ASSERT_FALSE(task.done());
    clock.advance(1s);
    ASSERT_TRUE(spinUntil([&] { return task.done(); }));
    // Both time-outs are 90 s, so it is the message that tells which of them fired after 89 s and
    // 1 s more.
    EXPECT_EQ(errorText<HttpTimeoutError>(task), "HTTP response body timed out");
}

}  // namespace
}  // namespace nurv::testing
