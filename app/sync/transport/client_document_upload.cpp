/*
 * Uploads one client image as a multipart form and returns the decoded answer.
 * uploadClientDocument checks the client id and the time limit before any network work, builds
 * headers and body around one random boundary, and sends the request through a transport it
 * creates and closes itself. The helpers above it keep ids and form values from changing the shape
 * of the path or the form.
 */
#include "sync/transport/client_document_upload.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/net/api_client.h"
#include "core/net/api_error_mapping.h"
#include "core/net/app_http_client.h"

namespace nurv {

namespace {

bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Checks the shape only: 36 characters, dashes at positions 8, 13, 18 and 23, lower-case hex
// elsewhere. An upper-case UUID fails, and the version digits are not looked at.
bool isLowerCaseUuid(std::string_view id) {
    if (id.size() != 36) return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? id[i] != '-' : !isLowerHex(id[i])) return false;
    }
    return true;
}

// The text is never converted to a number, so the limit is on length: up to 19 digits, as many as
// the largest signed 64-bit value has. A sign, a space or an empty id fails.
bool isDecimalInteger(std::string_view id) {
    if (id.empty() || id.size() > 19) return false;
    for (char c : id) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Quotes and line breaks would end the header value early.
std::string headerSafeFileName(const std::string& name) {
    std::string safe;
    for (char c : name) {
        // The backslash goes too, as it can act as an escape inside a quoted value: a"b\c.jpg
        // becomes abc.jpg. Other bytes, including those of UTF-8 letters, are kept.
        if (c == '"' || c == '\r' || c == '\n' || c == '\\') continue;
        safe += c;
    }
    return safe;
}

// A form value on one line: line breaks would end the part early.
std::string headerSafeLine(const std::string& value) {
    std::string safe;
    for (char c : value) {
        if (c != '\r' && c != '\n') safe += c;
    }
    return safe;
}

}  // namespace

// The id is joined into the request path without escaping, so these two forms matter: neither can
// contain a slash, a question mark or a percent sign.
bool isSafeServerClientId(std::string_view id) { return isLowerCaseUuid(id) || isDecimalInteger(id); }

Json documentFromServerAnswer(const Json& answer) {
    const Json* document = findMember(answer, "document");
    return document != nullptr && document->is_object() ? *document : Json::object();
}

std::string clientDocumentMultipartBody(const std::string& boundary, const std::string& documentType,
                                        const std::string& localId, const std::string& fileName,
                                        const std::string& bytes) {
    std::string body;
    // Writes the value as it stands; uploadClientDocument removes line breaks from the local id
    // before it gets here.
    const auto field = [&](const char* name, const std::string& value) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + std::string(name) + "\"\r\n\r\n";
        body += value + "\r\n";
    };
    field("document_type", documentType);
    if (!localId.empty()) field("local_id", localId);
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"upload\"; filename=\"" + headerSafeFileName(fileName) + "\"\r\n";
    body += "Content-Type: application/octet-stream\r\n\r\n";
    // The image is appended raw, with no text encoding; std::string keeps its length, so zero
    // bytes inside it survive.
    body += bytes + "\r\n";
    // The two dashes after the boundary mark the end of the whole form; without them the receiver
    // would still expect another part.
    body += "--" + boundary + "--\r\n";
    return body;
}

// The strings are taken by value because the coroutine can outlive the call that started it; api
// is a reference and must stay alive until the task finishes. Exceptions, those of the first
// checks included, reach the caller when it awaits the task.
QCoro::Task<Json> uploadClientDocument(ApiClient& api, std::string imageBytes, std::string serverClientId,
                                       std::string deviceId, std::string deviceKey, std::string documentType,
                                       std::string localId, std::string fileName, Duration timeout) {
    if (!isSafeServerClientId(serverClientId)) throw FormatError("Next API client id is not a valid server id");
    // With no time left, the upload ends as a time-out at once and nothing is sent.
    if (timeout <= Duration::zero()) throw ClientDocumentUploadTimeout(timeout);
    // The same boundary must go into the Content-Type header and the body, or the server cannot
    // split the form.
    const std::string boundary = "nurv-" + randomHexString(24);

    HttpRequest request;
    request.method = "POST";
    request.url = api.config().baseUrl() + "/api/clients/" + serverClientId + "/documents/upload";
    request.headers = co_await api.baseApiHeaders();
    request.headers.emplace_back("Accept", "application/json");
    request.headers.emplace_back("Content-Type", "multipart/form-data; boundary=" + boundary);
    request.headers.emplace_back("X-Device-Id", trimText(deviceId));
    request.headers.emplace_back("X-Device-Key", trimText(deviceKey));
    request.body = clientDocumentMultipartBody(
        boundary, documentType.empty() ? std::string("face") : documentType, headerSafeLine(trimText(localId)),
        fileName.empty() ? std::string("client-photo.jpg") : fileName, imageBytes);
    request.timeout = timeout;
    request.responseByteLimit = kDefaultApiResponseByteLimit;

    AppHttpClient transport(api.transport().clock());
    std::optional<RawHttpResponse> response;
    // The failure is kept and thrown later so that the transport is closed on success and failure
    // alike. A time-out is replaced by ClientDocumentUploadTimeout, which handlers for
    // HttpTimeoutError still catch.
    std::exception_ptr failure;
    try {
        response = co_await transport.send(std::move(request));
    } catch (const HttpTimeoutError&) {
        failure = std::make_exception_ptr(ClientDocumentUploadTimeout(timeout));
    } catch (...) {
        failure = std::current_exception();
    }
    transport.close();
    if (failure) std::rethrow_exception(failure);
    // The response is certain to hold a value here, since every failed send was thrown again just
    // above.
    co_return decodeApiResponseOrThrow(*response);
}

}  // namespace nurv
