#include "core/net/app_http_client.h"

#include "core/base/text.h"
#include "core/errors/errors_http.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <cstring>

namespace nurv {

namespace {

enum class Abort {
    none,
    timeout,
    headTimeout,
    bodyTimeout,
    stall,
    connectTimeout,
    tooLarge,
    crossOriginRedirect,
    sinkFailed
};

// Requests of every client of the process not yet on a connection, and
// those whose send has not returned; all clients live on the one GUI thread.
int connectingInProcess = 0;
int inFlightInProcess = 0;

// Counts one send for as long as its coroutine lives.
struct InFlightRequest {
    InFlightRequest() { ++inFlightInProcess; }
    ~InFlightRequest() { --inFlightInProcess; }
    InFlightRequest(const InFlightRequest&) = delete;
    InFlightRequest& operator=(const InFlightRequest&) = delete;
};

struct ReplyState {
    explicit ReplyState(int* connecting) : connecting(connecting) {
        ++*connecting;
        ++connectingInProcess;
    }
    ~ReplyState() { markConnected(); }
    void markConnected() {
        if (connected) return;
        connected = true;
        --*connecting;
        --connectingInProcess;
    }

    int* connecting;
    Abort abort = Abort::none;
    bool connected = false;
    bool headSeen = false;
    QByteArray body;
    std::int64_t received = 0;
};

// The body of a non-idempotent request, readable once. Qt sends a request
// again on a fresh connection when the connection closes before any answer
// byte, and it does so by rewinding the body; this device refuses the
// rewind, so Qt ends the request with ContentReSendError instead of sending
// it a second time. The request goes unbuffered (Qt would otherwise copy
// the body into a buffer of its own that rewinds), with its length declared.
class OneShotBody : public QIODevice {
public:
    explicit OneShotBody(QByteArray bytes) : bytes_(std::move(bytes)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    bool atEnd() const override { return position_ >= bytes_.size() && QIODevice::atEnd(); }
    qint64 bytesAvailable() const override { return bytes_.size() - position_ + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 count = std::min<qint64>(maxSize, bytes_.size() - position_);
        if (count <= 0) return position_ >= bytes_.size() ? -1 : 0;
        std::memcpy(data, bytes_.constData() + position_, static_cast<std::size_t>(count));
        position_ += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 position_ = 0;
};

// A streamed body, readable once like `OneShotBody`: it pulls the bytes from
// the request's reader as Qt asks for them, and fails the upload when the
// reader fails or ends before the declared length.
class StreamedBody : public QIODevice {
public:
    explicit StreamedBody(HttpStreamedBody body) : body_(std::move(body)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    bool atEnd() const override { return position_ >= body_.length && QIODevice::atEnd(); }
    qint64 bytesAvailable() const override { return body_.length - position_ + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 wanted = std::min<qint64>(maxSize, body_.length - position_);
        if (wanted <= 0) return position_ >= body_.length ? -1 : 0;
        const std::int64_t count = body_.read ? body_.read(data, wanted) : -1;
        if (count <= 0 || count > wanted) return -1;
        position_ += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    HttpStreamedBody body_;
    qint64 position_ = 0;
};

// POST and PATCH are not idempotent: such a request goes out at most once.
bool isNonIdempotentMethod(const std::string& method) { return method == "POST" || method == "PATCH"; }

struct DeleteLater {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

std::string lowerAscii(const QByteArray& bytes) { return bytes.toLower().toStdString(); }

// Aborts on a later turn of the loop, never from inside a signal or timer
// callback of the reply itself.
void abortSoon(QNetworkReply* reply, ReplyState* state, Abort reason) {
    if (state->abort == Abort::none) state->abort = reason;
    QMetaObject::invokeMethod(
        reply,
        [reply] {
            if (reply->isRunning()) reply->abort();
        },
        Qt::QueuedConnection);
}

bool isTransportFailure(QNetworkReply::NetworkError error) {
    // 1..199: connection and proxy layer. Codes above carry HTTP statuses
    // (Qt reports 400 as a protocol code), which are answers.
    const int code = static_cast<int>(error);
    return code >= 1 && code < 200;
}

// The error Qt gives an answer for its HTTP status alone: such a reply is
// the server's answer. (Qt versions differ on 403.)
bool isStatusError(QNetworkReply::NetworkError error, int status) {
    using E = QNetworkReply;
    switch (status) {
        case 400:
        case 418:
            return error == E::ProtocolInvalidOperationError;
        case 401:
            return error == E::AuthenticationRequiredError;
        case 403:
            return error == E::ContentAccessDenied || error == E::ContentOperationNotPermittedError;
        case 404:
            return error == E::ContentNotFoundError;
        case 405:
            return error == E::ContentOperationNotPermittedError;
        case 409:
            return error == E::ContentConflictError;
        case 410:
            return error == E::ContentGoneError;
        case 500:
            return error == E::InternalServerError;
        case 501:
            return error == E::OperationNotImplementedError;
        case 503:
            return error == E::ServiceUnavailableError;
        default:
            if (status > 500) return error == E::UnknownServerError;
            return status >= 400 && error == E::UnknownContentError;
    }
}

// Qt ended the reply with an error of its own (an inflation it stopped, a
// broken body, a protocol fault): whatever the status, the answer did not
// arrive whole.
bool isUndeliveredAnswer(QNetworkReply::NetworkError error, int status) {
    return error != QNetworkReply::NoError && !isStatusError(error, status);
}

// Qt could not inflate the answer: it stopped past its threshold, or the
// body did not inflate. Told by Qt's own description, in the language its
// translations give: at a status whose error is Qt's catch-all content
// error (a 422) the error alone does not tell it.
bool isInflationFailure(const QNetworkReply& reply) {
    const QString text = reply.errorString();
    for (const char* failure : {"Decompression failed: %1", "Failed to initialize decompression: %1"}) {
        if (text.startsWith(QCoreApplication::translate("QHttp", failure).arg(QString()))) return true;
    }
    return false;
}

// The connection closed before an answer's head: Qt gave up sending again
// (ContentReSendError, a body that cannot be rewound) or had nothing left to
// try.
bool isAnswerLost(QNetworkReply::NetworkError error, bool headSeen) {
    if (error == QNetworkReply::ContentReSendError) return true;
    return error == QNetworkReply::RemoteHostClosedError && !headSeen;
}

[[noreturn]] void throwTransportError(QNetworkReply::NetworkError error, const QString& description) {
    const std::string text = toStdString(description);
    switch (error) {
        case QNetworkReply::ConnectionRefusedError:
            throw HttpSocketError("Connection refused: " + text);
        case QNetworkReply::RemoteHostClosedError:
            throw HttpSocketError("Connection closed by the server: " + text);
        case QNetworkReply::HostNotFoundError:
            throw HttpSocketError("Failed host lookup: " + text);
        case QNetworkReply::TimeoutError:
            throw HttpSocketError("Connection timed out: " + text);
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
            throw HttpSocketError("Network is unreachable: " + text);
        case QNetworkReply::UnknownNetworkError:
            throw HttpSocketError(text);
        case QNetworkReply::SslHandshakeFailedError:
            throw HttpTlsError("TLS handshake failed: " + text);
        default:
            throw HttpClientError(text);
    }
}

HttpHeaders responseHeaders(const QNetworkReply& reply) {
    HttpHeaders headers;
    for (const auto& [name, value] : reply.rawHeaderPairs())
        headers.emplace_back(lowerAscii(name), value.toStdString());
    return headers;
}

}  // namespace

AppHttpClient::AppHttpClient(Clock& clock, ResponseHeadWatch watch, AppHttpClientSettings settings)
    : clock_(&clock),
      watch_(std::move(watch)),
      settings_(settings),
      manager_(std::make_unique<QNetworkAccessManager>()) {
    manager_->setAutoDeleteReplies(false);
}

AppHttpClient::~AppHttpClient() = default;

void AppHttpClient::close() { manager_->clearConnectionCache(); }

QCoro::Task<RawHttpResponse> AppHttpClient::send(HttpRequest request) {
    const InFlightRequest inFlight;
    const QUrl url(toQString(request.url), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) throw ArgumentError("Invalid request address: " + request.url);
    const bool credentials = request.carriesCredentials || carriesCredentialHeaders(request.headers);
    if (credentials) requireCredentialSafeAddress(url);

    QNetworkRequest qtRequest(url);
    for (const auto& [name, value] : request.headers) {
        qtRequest.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    }
    if (request.maxRedirects <= 0) {
        qtRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    } else {
        // Every redirect is checked here: credentials never follow one to
        // another server or down to plain HTTP.
        qtRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
        qtRequest.setMaximumRedirectsAllowed(request.maxRedirects);
    }

    const std::optional<std::int64_t> limit = request.responseByteLimit;
    // The bound applies to the inflated answer, counted as it is read below.
    // Qt stops an inflation of its own past its threshold when the answer
    // inflates many times over; past a bound above that threshold, the bound
    // alone decides.
    if (limit && *limit >= qtRequest.decompressedSafetyCheckThreshold())
        qtRequest.setDecompressedSafetyCheckThreshold(*limit + 1);

    const QByteArray verb = QByteArray::fromStdString(request.method);
    QNetworkReply* raw = nullptr;
    if (request.streamedBody && isNonIdempotentMethod(request.method)) {
        qtRequest.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        qtRequest.setHeader(QNetworkRequest::ContentLengthHeader, static_cast<qint64>(request.streamedBody->length));
        auto* body = new StreamedBody(std::move(*request.streamedBody));
        raw = manager_->sendCustomRequest(qtRequest, verb, body);
        body->setParent(raw);
    } else if (request.streamedBody) {
        throw ArgumentError("A streamed body is sent only with POST or PATCH.");
    } else if (isNonIdempotentMethod(request.method)) {
        QByteArray bytes = request.body ? QByteArray::fromStdString(*request.body) : QByteArray();
        qtRequest.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        qtRequest.setHeader(QNetworkRequest::ContentLengthHeader, static_cast<qint64>(bytes.size()));
        auto* body = new OneShotBody(std::move(bytes));
        raw = manager_->sendCustomRequest(qtRequest, verb, body);
        body->setParent(raw);
    } else if (request.body) {
        raw = manager_->sendCustomRequest(qtRequest, verb, QByteArray::fromStdString(*request.body));
    } else {
        raw = manager_->sendCustomRequest(qtRequest, verb);
    }
    std::unique_ptr<QNetworkReply, DeleteLater> reply(raw);
    auto state = std::make_shared<ReplyState>(&connecting_);
    const auto sink = request.bodySink;
    // Bounds what the reply takes from the connection before the body is
    // read. For a request with a body Qt's HTTP thread may start before
    // the bound reaches it and then reads on without one (an endless answer
    // to a POST grew the process by gigabytes), so the bound is given again
    // on the loop's next turn, once the request is sent and at the answer's
    // head.
    const qint64 readBuffer = sink ? qint64(1024 * 1024) : limit ? std::max<qint64>(*limit + 1, 16 * 1024) : qint64(0);
    auto boundReading = [raw, readBuffer] {
        if (readBuffer > 0 && raw->isRunning()) raw->setReadBufferSize(readBuffer);
    };
    if (readBuffer > 0) {
        raw->setReadBufferSize(readBuffer);
        QMetaObject::invokeMethod(raw, boundReading, Qt::QueuedConnection);
        QObject::connect(raw, &QNetworkReply::requestSent, raw, boundReading);
        QObject::connect(raw, &QNetworkReply::uploadProgress, raw, [boundReading](qint64 sent, qint64 total) {
            if (total > 0 && sent == total) boundReading();
        });
        QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, boundReading);
    }
    // Takes what has arrived: into the sink, or into the answer's body. A
    // compressed answer inflates as it is read, so it is read in pieces and
    // counted inflated: the bound stops it before it is whole in memory.
    auto takeBody = [raw, state, limit, sink] {
        constexpr qint64 piece = 1024 * 1024;
        while (state->abort == Abort::none) {
            const QByteArray chunk = raw->read(piece);
            if (chunk.isEmpty()) return;
            state->received += chunk.size();
            if (limit && state->received > *limit) {
                abortSoon(raw, state.get(), Abort::tooLarge);
                return;
            }
            if (!sink) {
                state->body += chunk;
            } else if (!sink(chunk.constData(), chunk.size())) {
                abortSoon(raw, state.get(), Abort::sinkFailed);
            }
        }
    };
    auto stallTimer = std::make_shared<ScheduledCall>();
    const std::optional<Duration> stallTimeout = request.stallTimeout;
    auto armStallTimer = [this, raw, state, stallTimer, stallTimeout] {
        if (!stallTimeout) return;
        *stallTimer =
            ScheduledCall(*clock_, *stallTimeout, [raw, state] { abortSoon(raw, state.get(), Abort::stall); });
    };
    auto headTimer = std::make_shared<ScheduledCall>();
    if (request.headTimeout) {
        *headTimer = ScheduledCall(*clock_, *request.headTimeout, [raw, state] {
            if (!state->headSeen) abortSoon(raw, state.get(), Abort::headTimeout);
        });
    }

    auto bodyTimer = std::make_shared<ScheduledCall>();
    const std::optional<Duration> bodyTimeout = request.bodyTimeout;
    auto armBodyTimer = [this, raw, state, bodyTimer, bodyTimeout] {
        if (!bodyTimeout) return;
        *bodyTimer =
            ScheduledCall(*clock_, *bodyTimeout, [raw, state] { abortSoon(raw, state.get(), Abort::bodyTimeout); });
    };

    ScheduledCall connectTimer(*clock_, settings_.connectTimeout, [raw, state] {
        if (!state->connected) abortSoon(raw, state.get(), Abort::connectTimeout);
    });
    auto markConnected = [state] { state->markConnected(); };
    QObject::connect(raw, &QNetworkReply::requestSent, raw, markConnected);
    QObject::connect(raw, &QNetworkReply::encrypted, raw, markConnected);
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw,
                     [this, raw, state, limit, headTimer, armStallTimer, armBodyTimer] {
                         state->markConnected();
                         if (state->headSeen || !raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
                             return;
                         state->headSeen = true;
                         headTimer->cancel();
                         armStallTimer();
                         armBodyTimer();
                         if (watch_) watch_(responseHeaders(*raw));
                         const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
                         if (limit && length.isValid() && length.toLongLong() > *limit)
                             abortSoon(raw, state.get(), Abort::tooLarge);
                     });
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [state, takeBody, armStallTimer] {
        state->markConnected();
        if (state->abort != Abort::none) return;
        armStallTimer();
        takeBody();
    });
    if (request.maxRedirects > 0) {
        const bool guarded = credentials || request.sameOriginRedirectsOnly;
        const bool secureOnly = request.secureRedirectsOnly;
        QObject::connect(raw, &QNetworkReply::redirected, raw,
                         [raw, state, url, guarded, secureOnly](const QUrl& target) {
                             const QUrl next = url.resolved(target);
                             const bool allowed = guarded ? isSameOrigin(url, next) && isCredentialSafeAddress(next)
                                                          : !secureOnly || isCredentialSafeAddress(next);
                             if (allowed) {
                                 // The next answer's head is watched as well.
                                 state->headSeen = false;
                                 emit raw->redirectAllowed();
                             } else {
                                 abortSoon(raw, state.get(), Abort::crossOriginRedirect);
                             }
                         });
    }
    std::optional<ScheduledCall> deadline;
    if (request.timeout) {
        deadline.emplace(*clock_, *request.timeout, [raw, state] { abortSoon(raw, state.get(), Abort::timeout); });
    }

    co_await qCoro(raw).waitForFinished(std::chrono::milliseconds(-1));
    state->markConnected();
    headTimer->cancel();
    stallTimer->cancel();
    bodyTimer->cancel();
    if (state->abort == Abort::none && raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) takeBody();

    switch (state->abort) {
        case Abort::timeout:
            throw HttpTimeoutError("HTTP request timed out", *request.timeout);
        case Abort::headTimeout:
            throw HttpTimeoutError("HTTP response head timed out", *request.headTimeout);
        case Abort::bodyTimeout:
            throw HttpTimeoutError("HTTP response body timed out", *request.bodyTimeout);
        case Abort::stall:
            throw HttpTimeoutError("HTTP response body stalled", *request.stallTimeout);
        case Abort::sinkFailed:
            throw AppError("The response body could not be stored.");
        case Abort::connectTimeout:
            throw HttpSocketError("Connection timed out: no connection within the connect time-out");
        case Abort::tooLarge:
            throw ResponseTooLargeError();
        case Abort::crossOriginRedirect:
            if (!credentials)
                throw InsecureTransportError("Сервер перенаправил запрос на другой адрес; запрос отменён.");
            throw InsecureTransportError(
                "Сервер перенаправил запрос с учётными данными на другой адрес; запрос отменён.");
        case Abort::none:
            break;
    }
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() && isAnswerLost(raw->error(), state->headSeen))
        throw HttpNoAnswerError("Connection closed before data was received: " + toStdString(raw->errorString()));
    if (!status.isValid() || isTransportFailure(raw->error())) throwTransportError(raw->error(), raw->errorString());
    const bool inflationFailed = raw->error() != QNetworkReply::NoError && isInflationFailure(*raw);
    if (inflationFailed || isUndeliveredAnswer(raw->error(), status.toInt())) {
        // Qt stops an inflation past its threshold, which is at least the
        // bound, and says no more than that the inflation failed: a bounded
        // answer that did not inflate is one not taken within its bound.
        if (limit && inflationFailed) throw ResponseTooLargeError();
        throw HttpSocketError("Connection closed by the server before the whole answer: " +
                              toStdString(raw->errorString()));
    }

    RawHttpResponse response;
    response.status = status.toInt();
    response.headers = responseHeaders(*raw);
    response.body = state->body.toStdString();
    co_return response;
}

int AppHttpClient::connectingRequestsInProcess() { return connectingInProcess; }

int AppHttpClient::requestsInFlightInProcess() { return inFlightInProcess; }

}  // namespace nurv
