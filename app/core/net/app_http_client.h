#pragma once
// The HTTP transport of one server client: one QNetworkAccessManager (its own
// connection pool), a deadline per request on the injectable clock, a
// connection time-out, a response byte limit that stops the download as soon
// as it is passed, and the guards that keep credentials on a protected
// channel. After every response head the headers go to the head watch.

#include "core/base/clock.h"
#include "core/net/http_types.h"

#include <QCoroTask>

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace nurv {

using ResponseHeadWatch = std::function<void(const HttpHeaders&)>;

struct AppHttpClientSettings {
    // Time to get the request onto a connection; then the request fails with
    // a socket error.
    Duration connectTimeout = std::chrono::seconds(4);
};

class AppHttpClient {
public:
    explicit AppHttpClient(Clock& clock, ResponseHeadWatch watch = {}, AppHttpClientSettings settings = {});
    ~AppHttpClient();
    AppHttpClient(const AppHttpClient&) = delete;
    AppHttpClient& operator=(const AppHttpClient&) = delete;

    Clock& clock() const { return *clock_; }

    // Sends one request and returns its answer, whatever the status.
    // Failures: ArgumentError for a bad address, InsecureTransportError for
    // credentials over plain HTTP or a redirect to another server,
    // HttpTimeoutError when the deadline passes, ResponseTooLargeError (a
    // FormatError) past the byte limit, for every method, counted on the
    // inflated answer (also when Qt stopped an inflation of its own),
    // HttpNoAnswerError when the connection closed before any answer (a POST
    // or PATCH is then never sent a second time), HttpSocketError (also for
    // an answer Qt ended with an error of its own, whatever its status),
    // HttpTlsError or HttpClientError from the transport.
    QCoro::Task<RawHttpResponse> send(HttpRequest request);

    // Drops the pooled connections; later requests open new ones.
    void close();

    // Requests sent that are not yet on a connection (their connect
    // time-out still runs).
    int connectingRequests() const { return connecting_; }
    // The same over every client of the process, for a client that is out of
    // reach (one made inside a download).
    static int connectingRequestsInProcess();
    // Requests of every client of the process sent and not yet answered or
    // failed (a test lets them end before it takes the window down).
    static int requestsInFlightInProcess();

private:
    Clock* clock_;
    ResponseHeadWatch watch_;
    AppHttpClientSettings settings_;
    std::unique_ptr<QNetworkAccessManager> manager_;
    int connecting_ = 0;
};

// Closes the client whatever way the scope that holds it ends (a one-off
// client of a coroutine, on return as on an exception).
struct AppHttpClientCloser {
    AppHttpClient& client;
    ~AppHttpClientCloser() { client.close(); }
};

}  // namespace nurv
