/*
 * Serves HTTP/1.1 on the loopback address from scripted answers and records the requests it gets.
 * Bytes from a socket gather in its connection's buffer, from which whole requests are cut,
 * recorded, matched to an answer and delivered, at once or after a delay on the given clock. An
 * answer may also be a misbehaviour: a reset, a silent close, no reply, or a body that does not
 * finish. Counters follow the requests still unanswered, and closing a connection takes its share
 * off again. The code relies on one thread, as its maps and counters have no locks.
 */
#include "server_answers/loopback_http_server.h"

#include "core/base/text.h"

#include <QTcpSocket>

#include <memory>
#include <optional>
#include <random>
#include <set>

#include <sys/socket.h>

namespace nurv::serving {

namespace {

// A status without an entry still gets a valid status line: 422 goes out as "422 Status".
const char* reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 409:
            return "Conflict";
        case 413:
            return "Payload Too Large";
        case 302:
            return "Found";
        case 307:
            return "Temporary Redirect";
        case 426:
            return "Upgrade Required";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

}  // namespace

// Names are stored in lower case by tryParse, so the lookup ignores case. An absent header and an
// empty one both give an empty string; hasHeader tells them apart.
std::string ServerRequest::header(const std::string& name) const {
    auto it = headers.find(toLowerAscii(name));
    return it == headers.end() ? std::string() : it->second;
}

bool ServerRequest::hasHeader(const std::string& name) const { return headers.count(toLowerAscii(name)) != 0; }

Json ServerRequest::json() const { return Json::parse(body.toStdString()); }

// Splits a multipart/form-data body at its boundary. Another content type, a body that does not
// start with the boundary or one cut off before the closing boundary gives an empty list, not the
// parts read so far.
std::vector<MultipartPart> ServerRequest::multipartParts() const {
    const std::string type = header("content-type");
    const std::string marker = "boundary=";
    const std::size_t at = type.find(marker);
    if (type.rfind("multipart/form-data", 0) != 0 || at == std::string::npos) return {};
    // The boundary may be quoted and may be followed by further parameters.
    std::string named = type.substr(at + marker.size());
    named = named.substr(0, named.find(';'));
    if (named.size() >= 2 && named.front() == '"' && named.back() == '"') named = named.substr(1, named.size() - 2);
    const QByteArray boundary = "--" + QByteArray::fromStdString(named);
    std::vector<MultipartPart> parts;
    qsizetype position = body.indexOf(boundary);
    if (position != 0) return {};
    while (true) {
        // At the top of each round, position stands on the first dash of a boundary. The two bytes
        // after the boundary decide: "--" ends the body, a line break starts another part.
        position += boundary.size();
        if (body.mid(position, 2) == "--") return parts;  // the closing boundary
        if (body.mid(position, 2) != "\r\n") return {};
        const qsizetype headEnd = body.indexOf("\r\n\r\n", position + 2);
        if (headEnd < 0) return {};
        // The line break before a boundary belongs to the boundary, so it is searched for together
        // with it and stays out of the part's data.
        const qsizetype next = body.indexOf("\r\n" + boundary, headEnd + 4);
        if (next < 0) return {};
        MultipartPart part;
        for (const QByteArray& line : body.mid(position + 2, headEnd - position - 2).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            const qsizetype colon = trimmed.indexOf(':');
            if (colon < 0) continue;
            const QByteArray name = trimmed.left(colon).trimmed().toLower();
            const QByteArray value = trimmed.mid(colon + 1).trimmed();
            if (name == "content-type") part.contentType = value.toStdString();
            if (name != "content-disposition") continue;
            for (const QByteArray& item : value.split(';')) {
                const QByteArray field = item.trimmed();
                auto quoted = [&field](const QByteArray& key) -> std::optional<std::string> {
                    // The field must start with the key itself, so the key "name" does not pick up
                    // a filename="..." field.
                    if (!field.startsWith(key + "=\"") || !field.endsWith('"')) return std::nullopt;
                    // Cuts off the key, the equals sign and both quotes: name="file" has 11
                    // characters, so 11 - 4 - 3 = 4 are taken from position 6, giving file.
                    return field.mid(key.size() + 2, field.size() - key.size() - 3).toStdString();
                };
                if (const auto v = quoted("name")) part.name = *v;
                if (const auto v = quoted("filename")) part.fileName = *v;
            }
        }
        part.data = body.mid(headEnd + 4, next - headEnd - 4);
        parts.push_back(std::move(part));
        // Skips the line break only, so that the next round starts on the boundary's dashes.
        position = next + 2;
    }
}

ServerResponse ServerResponse::json(int status, const Json& body) {
    ServerResponse response;
    response.status = status;
    response.body = QByteArray::fromStdString(body.dump());
    response.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
    return response;
}

ServerResponse ServerResponse::text(int status, const std::string& body, const std::string& contentType) {
    ServerResponse response;
    response.status = status;
    response.body = QByteArray::fromStdString(body);
    response.headers.emplace_back("Content-Type", contentType);
    return response;
}

// Only the action matters here: deliver acts on it before it looks at the status, headers or body.
ServerResponse ServerResponse::reset() {
    ServerResponse response;
    response.action = Action::reset;
    return response;
}

ServerResponse ServerResponse::close() {
    ServerResponse response;
    response.action = Action::close;
    return response;
}

ServerResponse ServerResponse::hang() {
    ServerResponse response;
    response.action = Action::hang;
    return response;
}

ServerResponse ServerResponse::streamed(int status, QByteArray firstPart) {
    ServerResponse response;
    response.action = Action::stream;
    response.status = status;
    response.body = std::move(firstPart);
    response.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
    return response;
}

// Shares the head and first chunk with streamed; the changed action makes deliver go on repeating
// the chunk.
ServerResponse ServerResponse::endless(int status, QByteArray chunk) {
    ServerResponse response = streamed(status, std::move(chunk));
    response.action = Action::endless;
    return response;
}

// Callable on a temporary only, and returns that same object by reference, so the chained result
// must be used or moved into a variable within the same expression.
ServerResponse&& ServerResponse::withDelay(Duration d) && {
    delay = d;
    return std::move(*this);
}

ServerResponse&& ServerResponse::withHeader(std::string name, std::string value) && {
    headers.emplace_back(std::move(name), std::move(value));
    return std::move(*this);
}

namespace {

// The servers of the process; all live on the one GUI thread.
std::set<const LoopbackHttpServer*>& liveServers() {
    // Created at the first call, so the set exists before any server enters itself, even one
    // constructed during static initialisation.
    static std::set<const LoopbackHttpServer*> servers;
    return servers;
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer(Clock* clock, quint16 port)
    : clock_(clock != nullptr ? clock : &Clock::system()) {
    liveServers().insert(this);
    connect(&server_, &QTcpServer::newConnection, this, &LoopbackHttpServer::onNewConnection);
    const bool listening = server_.listen(QHostAddress::LocalHost, port);
    // Only a failure with port 0, where the system chooses, ends the process. When a requested
    // port cannot be had, the object lives on without listening and port_ becomes 0.
    if (!listening && port == 0) {
        qFatal("LoopbackHttpServer cannot listen: %s", qPrintable(server_.errorString()));
    }
    port_ = server_.serverPort();
    fallback_ = [](const ServerRequest&) { return ServerResponse::json(404, Json::object()); };
}

LoopbackHttpServer::~LoopbackHttpServer() {
    liveServers().erase(this);
    // Delayed answers are dropped before the connections go. The sockets are aborted here in the
    // body because their disconnected handlers still use the connection map and the counter, which
    // must not be destroyed yet.
    pending_.clear();
    abortConnections();
}

std::size_t LoopbackHttpServer::requestsHeldInProcess() {
    std::size_t held = 0;
    for (const LoopbackHttpServer* server : liveServers()) held += server->requestsHeld();
    return held;
}

std::string LoopbackHttpServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

QUrl LoopbackHttpServer::url(const std::string& pathAndQuery) const {
    return QUrl(QString::fromStdString(baseUrl() + pathAndQuery));
}

void LoopbackHttpServer::route(const std::string& method, const std::string& path, Handler handler) {
    // The key is the method and the path without a query, as in "GET /api/x". A second
    // registration for the same pair replaces the first.
    routes_[method + " " + path] = std::move(handler);
}

void LoopbackHttpServer::route(const std::string& method, const std::string& path, ServerResponse response) {
    route(method, path, [response](const ServerRequest&) { return response; });
}

void LoopbackHttpServer::routeFailingAtRandom(const std::string& method, const std::string& path, Handler handler,
                                              RandomFailures failures) {
    // The generator is shared by pointer, so copies of the handler draw from one sequence instead
    // of each repeating it. The same seed and the same order of requests give the same failures.
    auto generator = std::make_shared<std::mt19937>(failures.seed);
    // Draws from 0 to 99, so 5 percent means the values 0 to 4, 0 never fails and 100 always does.
    auto chance = [generator](int percent) { return std::uniform_int_distribution<int>(0, 99)(*generator) < percent; };
    route(method, path, [this, handler = std::move(handler), failures, chance](const ServerRequest& request) {
        // This failure comes before the handler runs, so the request has had no effect when the
        // client sees the 500.
        if (chance(failures.serverErrorPercent)) {
            ++randomFailureCounts_.serverErrors;
            return ServerResponse::json(500, {{"detail", "random server failure"}});
        }
        ServerResponse response = handler(request);
        // Here the handler has already done its work and only the answer is lost, so a client that
        // sends again repeats a request that took effect.
        if (chance(failures.dropAfterHandlingPercent)) {
            ++randomFailureCounts_.droppedAfterHandling;
            return ServerResponse::reset();
        }
        return response;
    });
}

void LoopbackHttpServer::enqueue(ServerResponse response) { queue_.push_back(std::move(response)); }

void LoopbackHttpServer::setFallback(Handler handler) { fallback_ = std::move(handler); }

std::size_t LoopbackHttpServer::requestCount(const std::string& path) const {
    std::size_t count = 0;
    for (const auto& request : requests_) count += request.path == path ? 1 : 0;
    return count;
}

// Searches from the newest request back. The pointer refers to the entry in requests_, not to a
// copy, and is null when the path was never asked for.
const ServerRequest* LoopbackHttpServer::lastRequestTo(const std::string& path) const {
    for (auto request = requests_.rbegin(); request != requests_.rend(); ++request)
        if (request->path == path) return &*request;
    return nullptr;
}

std::string LoopbackHttpServer::requestLog() const {
    std::string log;
    for (const auto& request : requests_) {
        log += request.method + " " + request.target;
        if (!request.body.isEmpty()) {
            log += ' ';
            log += request.body.toStdString();
        }
        log += "\n";
    }
    return log;
}

// Ends the open connections as well as the listener; the routes and the recorded requests stay
// readable.
void LoopbackHttpServer::stopListening() {
    server_.close();
    abortConnections();
}

// Aborting a socket emits disconnected at once, whose handler erases the
// connection from the map: the sockets are copied out before any is aborted.
void LoopbackHttpServer::abortConnections() {
    // The guarded pointers turn null if a socket is destroyed while an earlier one is being
    // aborted.
    std::vector<QPointer<QTcpSocket>> sockets;
    sockets.reserve(connections_.size());
    for (const auto& entry : connections_) sockets.push_back(entry.second.socket);
    for (const auto& socket : sockets) {
        if (socket) socket->abort();
    }
}

// Listening on port 0 lets the system pick a free port; closing the probe leaves that port without
// a listener, so a connection to it is refused.
quint16 LoopbackHttpServer::refusedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void LoopbackHttpServer::onNewConnection() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connections_[socket] = Connection{socket, {}};
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The connection's unanswered requests must leave the total before its entry is
            // erased, as the entry holds their number. The socket is deleted later because this
            // handler runs inside the socket's own signal.
            const auto closed = connections_.find(socket);
            if (closed != connections_.end()) unansweredOnOpenConnections_ -= closed->second.unanswered;
            connections_.erase(socket);
            socket->deleteLater();
        });
    }
}

void LoopbackHttpServer::onReadyRead(QTcpSocket* socket) {
    auto it = connections_.find(socket);
    if (it == connections_.end()) return;
    // One read may bring part of a request or several at once, so the bytes are gathered and the
    // loop takes out as many whole requests as there are.
    it->second.buffer += socket->readAll();
    ServerRequest request;
    while (tryParse(it->second, request)) {
        // Recorded before it is answered, so a handler that looks at the request list finds its
        // own request there.
        requests_.push_back(request);
        ServerResponse response = answerFor(request);
        // Nothing is written and the connection stays open. The request counts as unanswered until
        // the connection closes.
        if (response.action == ServerResponse::Action::hang) {
            ++it->second.unanswered;
            ++unansweredOnOpenConnections_;
            continue;
        }
        if (response.delay > Duration::zero()) {
            // The client may be gone when the delay is over. The guarded pointer is then null and
            // nothing is written, but the count of delayed answers still goes down.
            QPointer<QTcpSocket> guarded(socket);
            ++delayedAnswers_;
            pending_.emplace_back(*clock_, response.delay, [this, guarded, response] {
                --delayedAnswers_;
                if (guarded) deliver(guarded, response);
            });
        } else {
            deliver(socket, response);
        }
        // Delivering may have aborted the socket, whose disconnected handler erases this entry at
        // once. The iterator would then dangle, so the entry is looked up again before the next
        // round.
        it = connections_.find(socket);
        if (it == connections_.end()) return;
    }
}

// Takes one whole request off the front of the buffer. Until all of it has arrived it returns
// false and leaves the buffer alone, so the next call parses again from the start.
bool LoopbackHttpServer::tryParse(Connection& connection, ServerRequest& request) {
    const int headerEnd = connection.buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) return false;
    const QList<QByteArray> lines = connection.buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request = ServerRequest{};
    request.method = requestLine.value(0).toStdString();
    request.target = requestLine.value(1).toStdString();
    // "/a?b=1" gives the path "/a"; without a question mark the whole target is the path.
    request.path = request.target.substr(0, request.target.find('?'));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const int colon = line.indexOf(':');
        if (colon <= 0) continue;
        // A header sent twice keeps its last value.
        request.headers[toLowerAscii(line.left(colon).trimmed().toStdString())] =
            line.mid(colon + 1).trimmed().toStdString();
    }
    qsizetype consumed = headerEnd + 4;
    if (toLowerAscii(request.header("transfer-encoding")) == "chunked") {
        QByteArray body;
        qsizetype pos = consumed;
        // Each round reads a size line in hexadecimal, then that many bytes and their line break.
        // For "5", "hello", "0" and an empty line, each ended by a line break, the position goes
        // from 0 to 3, 10, 13 and finally 15, with "hello" as the body.
        for (;;) {
            const qsizetype lineEnd = connection.buffer.indexOf("\r\n", pos);
            if (lineEnd < 0) return false;
            bool ok = false;
            const qsizetype size =
                connection.buffer.mid(pos, lineEnd - pos).split(';').value(0).trimmed().toLongLong(&ok, 16);
            if (!ok) return false;
            pos = lineEnd + 2;
            if (size == 0) {
                const qsizetype trailerEnd = connection.buffer.indexOf("\r\n", pos);
                if (trailerEnd < 0) return false;
                pos = trailerEnd + 2;
                break;
            }
            // The 2 covers the line break after the chunk's data, which must have arrived too
            // before the chunk is taken.
            if (connection.buffer.size() < pos + size + 2) return false;
            body += connection.buffer.mid(pos, size);
            pos += size + 2;
        }
        request.body = body;
        consumed = pos;
    } else {
        // Without a Content-Length the empty text converts to 0, so the request ends with its
        // headers.
        const qsizetype length = QByteArray::fromStdString(request.header("content-length")).toLongLong();
        if (connection.buffer.size() < consumed + length) return false;
        request.body = connection.buffer.mid(consumed, length);
        consumed += length;
    }
    // Only the bytes of this request go; the start of a following one stays for the next round.
    connection.buffer.remove(0, consumed);
    return true;
}

// A route for the exact method and path wins, then the oldest queued response, then the fallback.
// A routed request therefore leaves the queue untouched, and a queued response serves one request
// only.
ServerResponse LoopbackHttpServer::answerFor(const ServerRequest& request) {
    if (auto it = routes_.find(request.method + " " + request.path); it != routes_.end()) return it->second(request);
    if (!queue_.empty()) {
        ServerResponse response = std::move(queue_.front());
        queue_.pop_front();
        return response;
    }
    return fallback_(request);
}

void LoopbackHttpServer::deliver(QTcpSocket* socket, const ServerResponse& response) {
    if (response.action == ServerResponse::Action::reset) {
        // Linger 0 makes close() send a TCP reset instead of an orderly FIN.
        const qintptr descriptor = socket->socketDescriptor();
        // A socket that is already closed has the descriptor -1, and there is no option to set on
        // it.
        if (descriptor >= 0) {
            struct linger option {
                1, 0
            };
            ::setsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_LINGER, &option, sizeof option);
        }
        socket->abort();
        return;
    }
    // The client sees an orderly end of the connection without a single byte of an answer.
    if (response.action == ServerResponse::Action::close) {
        socket->disconnectFromHost();
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " " + reasonPhrase(response.status) + "\r\n";
    bool hasLength = false;
    for (const auto& [name, value] : response.headers) {
        // A Content-Length given by the handler goes out as it is, even when it differs from the
        // body's size; the computed one is added only when there is none.
        if (toLowerAscii(name) == "content-length") hasLength = true;
        out += QByteArray::fromStdString(name) + ": " + QByteArray::fromStdString(value) + "\r\n";
    }
    if (response.action == ServerResponse::Action::stream || response.action == ServerResponse::Action::endless) {
        // The body never ends: the request stays with the server.
        if (const auto open = connections_.find(socket); open != connections_.end()) {
            ++open->second.unanswered;
            ++unansweredOnOpenConnections_;
        }
        out += "Transfer-Encoding: chunked\r\n\r\n";
        // The size is written in hexadecimal, as chunked encoding requires: 26 bytes are announced
        // as "1a". After a non-empty part no chunk of size 0 follows, so the client keeps waiting
        // for more.
        out += QByteArray::number(response.body.size(), 16) + "\r\n" + response.body + "\r\n";
        socket->write(out);
        if (response.action == ServerResponse::Action::endless && !response.body.isEmpty()) {
            // Counts the body's bytes alone, without the size lines and line breaks around them.
            endlessBytesSent_ += response.body.size();
            const QByteArray chunk = QByteArray::number(response.body.size(), 16) + "\r\n" + response.body + "\r\n";
            const auto payload = response.body.size();
            QPointer<QTcpSocket> guarded(socket);
            // Each time the socket has passed bytes on, this handler may write the next chunk, so
            // the stream drives itself without a timer and slows down with a client that stops
            // reading.
            connect(socket, &QTcpSocket::bytesWritten, this, [this, guarded, chunk, payload] {
                if (!guarded || guarded->state() != QAbstractSocket::ConnectedState) return;
                // One chunk waits in the socket at a time: what goes out is
                // what the client's connection took.
                if (guarded->bytesToWrite() > 0) return;
                guarded->write(chunk);
                endlessBytesSent_ += payload;
            });
        }
        socket->flush();
        return;
    }
    if (!hasLength) out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += "\r\n";
    out += response.body;
    // The connection is left open after the answer, so a client can send its next request on it.
    socket->write(out);
    socket->flush();
}

}  // namespace nurv::serving
