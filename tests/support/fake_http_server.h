#pragma once
// A real HTTP/1.1 server on 127.0.0.1 that plays the organization's server in
// tests. Each test scripts its answers (status, body, headers, delay on the
// test's clock, connection reset, no answer at all) per route or as a queue,
// and reads back every request the server received.

#include "core/base/clock.h"
#include "core/base/json.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class QTcpSocket;

namespace nurv::testing {

// One part of a multipart/form-data body.
struct MultipartPart {
    std::string name;
    std::string fileName;     // empty for a plain field
    std::string contentType;  // empty when the part names none
    QByteArray data;
};

struct RecordedRequest {
    std::string method;
    std::string target;                          // path with query, as sent
    std::string path;                            // path without query
    std::map<std::string, std::string> headers;  // lower-case names
    QByteArray body;

    // The header's value, or the empty text.
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
    Json json() const;
    // The parts of a multipart/form-data body, in order; empty for any other
    // body or a body that does not follow the form's rules.
    std::vector<MultipartPart> multipartParts() const;
};

struct FakeResponse {
    enum class Action { respond, reset, hang, stream };

    Action action = Action::respond;
    int status = 200;
    QByteArray body;
    std::vector<std::pair<std::string, std::string>> headers;
    Duration delay{0};  // waits on the server's clock before answering (or resetting)

    static FakeResponse json(int status, const Json& body);
    static FakeResponse text(int status, const std::string& body, const std::string& contentType = "text/plain");
    // Closes the connection abruptly (TCP reset) instead of answering.
    static FakeResponse reset();
    // Reads the request and never answers.
    static FakeResponse hang();
    // Sends the head and `firstPart` as the first chunk of a chunked body,
    // then keeps the connection open without ever finishing the body.
    static FakeResponse streamed(int status, QByteArray firstPart);

    FakeResponse&& withDelay(Duration d) &&;
    FakeResponse&& withHeader(std::string name, std::string value) &&;
};

// Random failures of one route, drawn from a seeded generator so that a
// run can be repeated: a 500 answer before the handler runs, or a
// connection dropped after it ran (its effects stay, its answer is lost).
struct RandomFailures {
    unsigned seed = 1;
    int serverErrorPercent = 0;
    int dropAfterHandlingPercent = 0;
};

// What the randomly failing routes of a server did so far.
struct RandomFailureCounts {
    int serverErrors = 0;
    int droppedAfterHandling = 0;
};

class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<FakeResponse(const RecordedRequest&)>;

    // Delays run on `clock` (the real clock when none is given).
    explicit FakeHttpServer(Clock* clock = nullptr);
    ~FakeHttpServer() override;

    quint16 port() const { return port_; }
    std::string baseUrl() const;  // "http://127.0.0.1:PORT"
    QUrl url(const std::string& pathAndQuery) const;

    // Answers for "METHOD /path" (query ignored); a route answers every time.
    void route(const std::string& method, const std::string& path, Handler handler);
    void route(const std::string& method, const std::string& path, FakeResponse response);
    // A route that fails at random as `failures` says; routing the path
    // again replaces it.
    void routeFailingAtRandom(const std::string& method, const std::string& path, Handler handler,
                              RandomFailures failures);
    const RandomFailureCounts& randomFailureCounts() const { return randomFailureCounts_; }
    // One-time answers used in order by requests that match no route.
    void enqueue(FakeResponse response);
    // What requests that match neither get; 404 with an empty JSON object by default.
    void setFallback(Handler handler);

    const std::vector<RecordedRequest>& requests() const { return requests_; }
    std::size_t requestCount() const { return requests_.size(); }
    std::size_t requestCount(const std::string& path) const;
    void clearRequests() { requests_.clear(); }
    // Every request so far, one line each: method, target and body.
    std::string requestLog() const;

    // Stops accepting and drops open connections: later requests are refused.
    void stopListening();
    // A loopback port with nothing listening on it.
    static quint16 refusedPort();

private:
    struct Connection {
        QPointer<QTcpSocket> socket;
        QByteArray buffer;
    };

    void onNewConnection();
    void abortConnections();
    void onReadyRead(QTcpSocket* socket);
    bool tryParse(Connection& connection, RecordedRequest& request);
    FakeResponse answerFor(const RecordedRequest& request);
    void deliver(QTcpSocket* socket, const FakeResponse& response);

    Clock* clock_;
    QTcpServer server_;
    quint16 port_ = 0;
    std::map<QTcpSocket*, Connection> connections_;
    std::map<std::string, Handler> routes_;
    std::deque<FakeResponse> queue_;
    Handler fallback_;
    std::vector<RecordedRequest> requests_;
    std::vector<ScheduledCall> pending_;
    RandomFailureCounts randomFailureCounts_;
};

}  // namespace nurv::testing
