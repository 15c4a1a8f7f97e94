#include "ui/callbacks/remote_photo_fetcher.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/net/app_http_client.h"

#include <QUrl>

namespace nurv {
namespace {

int portOf(const QUrl& url) { return url.port(url.scheme() == QStringLiteral("https") ? 443 : 80); }

}  // namespace

bool sameServer(const std::string& address, const std::string& baseUrl) {
    const QUrl a(QString::fromStdString(address));
    const QUrl b(QString::fromStdString(baseUrl));
    if (!a.isValid() || !b.isValid() || b.host().isEmpty()) return false;
    return a.scheme().toLower() == b.scheme().toLower() && a.host().toLower() == b.host().toLower() &&
           portOf(a) == portOf(b);
}

QCoro::Task<std::optional<QByteArray>> RemotePhotoFetcher::download(std::string address, HttpHeaders headers) const {
    const std::string trimmed = trimText(address);
    const QUrl url(QString::fromStdString(trimmed), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))) {
        co_return std::nullopt;
    }
    HttpRequest request;
    request.method = "GET";
    request.url = trimmed;
    if (sameServer(trimmed, serverBaseUrl)) request.headers = std::move(headers);
    request.timeout = budget;
    // One byte past the limit is enough to know the body is too large.
    request.responseByteLimit = byteLimit;
    std::unique_ptr<AppHttpClient> client = clientFactory();
    std::optional<QByteArray> bytes;
    std::exception_ptr failure;
    try {
        const RawHttpResponse response = co_await client->send(std::move(request));
        bool tooLong = false;
        if (const auto declared = findHttpHeader(response.headers, "content-length")) {
            bool ok = false;
            const qlonglong length = QString::fromStdString(*declared).trimmed().toLongLong(&ok);
            tooLong = ok && length > byteLimit;
        }
        const bool success = response.status >= 200 && response.status <= 299;
        if (success && !tooLong && static_cast<std::int64_t>(response.body.size()) <= byteLimit) {
            bytes = QByteArray::fromStdString(response.body);
        }
    } catch (const DeadlineExceededError&) {
        failure = std::make_exception_ptr(DeadlineExceededError("Remote photo download timed out"));
    } catch (const FormatError& error) {
        // The transport stopped reading past the limit: nothing; any other
        // format failure is passed on.
        if (std::string(error.what()) != "Bounded API response is too large.") failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    client->close();
    if (failure) std::rethrow_exception(failure);
    co_return bytes;
}

}  // namespace nurv
