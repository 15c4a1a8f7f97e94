#pragma once
// One client document upload: a multipart form with the document type and
// the image, sent as the sync device through a transport of its own.

#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/errors/errors_http.h"

#include <QCoroTask>

#include <string>

namespace nurv {

class ApiClient;

class ClientDocumentUploadTimeout : public HttpTimeoutError {
public:
    explicit ClientDocumentUploadTimeout(Duration timeout)
        : HttpTimeoutError("Client document upload exceeded its request deadline", timeout) {}
};

// A server client id that may stand in a request path: a lower-case UUID
// or a decimal integer.
bool isSafeServerClientId(std::string_view id);

// The multipart body with `document_type`, `local_id` (when not empty)
// and the file part "upload".
std::string clientDocumentMultipartBody(const std::string& boundary, const std::string& documentType,
                                        const std::string& localId, const std::string& fileName,
                                        const std::string& bytes);

// The answer's `document` member when it is an object, else an empty
// object: how an upload's or a deletion's answer names its document.
Json documentFromServerAnswer(const Json& answer);

// POST /api/clients/{id}/documents/upload with the device headers and no
// bearer; no retries, no offline window. `localId`, the queued photo's own
// id, goes as the form field `local_id`: the server keeps one document per
// id, so a resend after a lost answer makes no second one. The decoded
// answer object.
QCoro::Task<Json> uploadClientDocument(ApiClient& api, std::string imageBytes, std::string serverClientId,
                                       std::string deviceId, std::string deviceKey, std::string documentType,
                                       std::string localId, std::string fileName, Duration timeout);

}  // namespace nurv
