#include "core/net/http_types.h"

#include "core/base/text.h"
#include "core/errors/errors_http.h"

#include <QHostAddress>

#include <algorithm>
#include <cctype>

namespace nurv {

namespace {

bool sameName(const std::string& a, const std::string& b) { return toLowerAscii(a) == toLowerAscii(b); }

int effectivePort(const QUrl& url) {
    if (url.port() >= 0) return url.port();
    const QString scheme = url.scheme().toLower();
    if (scheme == "https") return 443;
    if (scheme == "http") return 80;
    return -1;
}

}  // namespace

void setHttpHeader(HttpHeaders& headers, const std::string& name, std::string value) {
    for (auto& [existing, existingValue] : headers) {
        if (sameName(existing, name)) {
            existing = name;
            existingValue = std::move(value);
            return;
        }
    }
    headers.emplace_back(name, std::move(value));
}

std::optional<std::string> findHttpHeader(const HttpHeaders& headers, const std::string& name) {
    for (const auto& [existing, value] : headers) {
        if (sameName(existing, name)) return value;
    }
    return std::nullopt;
}

void setUrlQuery(QUrl& url, const QueryParameters& parameters) {
    QByteArray query;
    for (const auto& [name, value] : parameters) {
        if (!query.isEmpty()) query += '&';
        query += QUrl::toPercentEncoding(QString::fromStdString(name)) + '=' +
                 QUrl::toPercentEncoding(QString::fromStdString(value));
    }
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
}

bool isCredentialHeader(const std::string& name) {
    const std::string lower = toLowerAscii(name);
    return lower == "authorization" || lower == "x-device-key" || lower == "x-api-key" ||
           lower.find("secret") != std::string::npos;
}

bool carriesCredentialHeaders(const HttpHeaders& headers) {
    return std::any_of(headers.begin(), headers.end(),
                       [](const auto& header) { return isCredentialHeader(header.first); });
}

bool jsonBodyCarriesCredentials(const Json& body) {
    if (!body.is_object()) return false;
    for (const auto& [key, value] : body.items()) {
        const std::string lower = toLowerAscii(key);
        for (const char* word : {"password", "token", "device_key", "api_key", "apikey", "secret"}) {
            if (lower.find(word) != std::string::npos) return true;
        }
    }
    return false;
}

bool isLoopbackHost(const QString& host) {
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

bool isCredentialSafeAddress(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == "https" || (scheme == "http" && isLoopbackHost(url.host()));
}

bool isSameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && effectivePort(a) == effectivePort(b);
}

void requireCredentialSafeAddress(const QUrl& url) {
    if (!isCredentialSafeAddress(url)) {
        throw InsecureTransportError(
            "Учётные данные передаются только по HTTPS или на локальный адрес; запрос не отправлен.");
    }
}

}  // namespace nurv
