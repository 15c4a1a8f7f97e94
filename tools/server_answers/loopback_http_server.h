#pragma once
// A real HTTP/1.1 server on 127.0.0.1 that plays the organization's server:
// the tests' fake server and the stand-in server both answer through it.
// Answers (status, body, headers, delay on the given clock, connection reset,
// a close without an answer, no answer at all) come per route or from a queue, and every request the
// server received can be read back.

#include "core/base/clock.h"
#include "core/base/json.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class QTcpSocket;

namespace nurv::serving {

// One part of a multipart/form-data body.
struct MultipartPart {
    std::string name;
    std::string fileName;     // empty for a plain field
    std::string contentType;  // empty when the part names none
    QByteArray data;
};

struct ServerRequest {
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

struct ServerResponse {
    enum class Action { respond, reset, close, hang, stream, endless };

    Action action = Action::respond;
    int status = 200;
    QByteArray body;
    std::vector<std::pair<std::string, std::string>> headers;
    Duration delay{0};  // waits on the server's clock before answering (or resetting)

    static ServerResponse json(int status, const Json& body);
    static ServerResponse text(int status, const std::string& body, const std::string& contentType = "text/plain");
    // Closes the connection abruptly (TCP reset) instead of answering.
    static ServerResponse reset();
    // Reads the request and closes the connection in order (FIN) without a
    // byte of an answer.
    static ServerResponse close();
    // Reads the request and never answers.
    static ServerResponse hang();
    // Sends the head and `firstPart` as the first chunk of a chunked body,
    // then keeps the connection open without ever finishing the body.
    static ServerResponse streamed(int status, QByteArray firstPart);
    // Sends the head and then `chunk` again and again as a chunked body that
    // never ends, each time the connection has taken the previous chunk,
    // until the client closes it (an answer of any length that is never
    // built in memory; endlessBytesSent() counts what went out).
    static ServerResponse endless(int status, QByteArray chunk);

    ServerResponse&& withDelay(Duration d) &&;
    ServerResponse&& withHeader(std::string name, std::string value) &&;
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

class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<ServerResponse(const ServerRequest&)>;

    // Delays run on `clock` (the real clock when none is given). Port 0
    // takes a free port and aborts the process when none can be had; a
    // given port that cannot be had leaves the server not listening.
    explicit LoopbackHttpServer(Clock* clock = nullptr, quint16 port = 0);
    ~LoopbackHttpServer() override;

    quint16 port() const { return port_; }
    bool isListening() const { return server_.isListening(); }
    QString errorString() const { return server_.errorString(); }
    std::string baseUrl() const;  // "http://127.0.0.1:PORT"
    QUrl url(const std::string& pathAndQuery) const;

    // Answers for "METHOD /path" (query ignored); a route answers every time.
    void route(const std::string& method, const std::string& path, Handler handler);
    void route(const std::string& method, const std::string& path, ServerResponse response);
    // A route that fails at random as `failures` says; routing the path
    // again replaces it.
    void routeFailingAtRandom(const std::string& method, const std::string& path, Handler handler,
                              RandomFailures failures);
    const RandomFailureCounts& randomFailureCounts() const { return randomFailureCounts_; }
    // One-time answers used in order by requests that match no route.
    void enqueue(ServerResponse response);
    // What requests that match neither get; 404 with an empty JSON object by default.
    void setFallback(Handler handler);

    const std::vector<ServerRequest>& requests() const { return requests_; }
    std::size_t requestCount() const { return requests_.size(); }
    std::size_t requestCount(const std::string& path) const;
    // The latest request to the path (query ignored); null when none came.
    // A test of a whole window looks its request up by path: the window's
    // own background reads may come after it.
    const ServerRequest* lastRequestTo(const std::string& path) const;
    void clearRequests() { requests_.clear(); }
    // Every request so far, one line each: method, target and body.
    std::string requestLog() const;
    // The requests the server holds on its clock: a delayed answer not yet
    // due, a request it never answers or a body it never ends, while the
    // connection is open. Every other request of its clients is on its way.
    std::size_t requestsHeld() const { return delayedAnswers_ + unansweredOnOpenConnections_; }
    // What every server of the process holds.
    static std::size_t requestsHeldInProcess();
    // The body bytes of endless answers the clients took so far.
    std::int64_t endlessBytesSent() const { return endlessBytesSent_; }
    // The client connections the server has not yet seen closed.
    std::size_t openConnectionCount() const { return connections_.size(); }

    // Stops accepting and drops open connections: later requests are refused.
    void stopListening();
    // A loopback port with nothing listening on it.
    static quint16 refusedPort();

private:
    struct Connection {
        QPointer<QTcpSocket> socket;
        QByteArray buffer;
        std::size_t unanswered = 0;
    };

    void onNewConnection();
    void abortConnections();
    void onReadyRead(QTcpSocket* socket);
    bool tryParse(Connection& connection, ServerRequest& request);
    ServerResponse answerFor(const ServerRequest& request);
    void deliver(QTcpSocket* socket, const ServerResponse& response);

    Clock* clock_;
    QTcpServer server_;
    quint16 port_ = 0;
    std::map<QTcpSocket*, Connection> connections_;
    std::size_t delayedAnswers_ = 0;
    std::size_t unansweredOnOpenConnections_ = 0;
    std::map<std::string, Handler> routes_;
    std::deque<ServerResponse> queue_;
    Handler fallback_;
    std::vector<ServerRequest> requests_;
    std::vector<ScheduledCall> pending_;
    RandomFailureCounts randomFailureCounts_;
    std::int64_t endlessBytesSent_ = 0;
};

}  // namespace nurv::serving
