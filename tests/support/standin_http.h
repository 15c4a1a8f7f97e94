#pragma once
// Plain HTTP calls to a stand-in server process: the answer's status, body,
// headers and whether the connection failed. The calls wait on the network
// reply only; the real-time bound ends a broken test.

#include "core/base/json.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "support/async_test.h"
#include "support/child_process.h"

#include <map>
#include <optional>
#include <string>

namespace nurv::testing {

struct StandinAnswer {
    int status = 0;  // 0 when the connection failed
    Json body;
    std::string text;                            // the body as it came
    std::map<std::string, std::string> headers;  // lower-case names
    bool failed = false;
};

// A call with a body of any type (a browser's form, for one).
inline StandinAnswer callStandinRaw(const std::string& baseUrl, const std::string& method, const std::string& path,
                                    const QByteArray& bytes, const QString& contentType,
                                    const std::map<std::string, std::string>& headers = {}) {
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(QString::fromStdString(baseUrl + path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    for (const auto& [name, value] : headers)
        request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    QNetworkReply* reply = network.sendCustomRequest(request, QByteArray::fromStdString(method), bytes);
    // Until the stand-in answers, or its end closes the connection.
    spinUntilEnded([reply] { return reply->isFinished(); });
    StandinAnswer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.failed = answer.status == 0;
    for (const auto& [name, value] : reply->rawHeaderPairs()) {
        answer.headers[name.toLower().toStdString()] = value.toStdString();
    }
    answer.text = reply->readAll().toStdString();
    answer.body = tryParseJson(answer.text).value_or(Json());
    reply->deleteLater();
    return answer;
}

inline StandinAnswer callStandin(const std::string& baseUrl, const std::string& method, const std::string& path,
                                 const std::optional<Json>& body = std::nullopt,
                                 const std::map<std::string, std::string>& headers = {}) {
    return callStandinRaw(baseUrl, method, path, body ? QByteArray::fromStdString(body->dump()) : QByteArray(),
                          QStringLiteral("application/json"), headers);
}

}  // namespace nurv::testing
