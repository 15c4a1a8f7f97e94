/*
 * Posts a staged supplier document as a multipart body and parses the JSON answer. Both request
 * functions gather their text fields and hand them, with path, token and stage, to
 * postGaleonImportMultipart, which writes head and tail as text, opens the staged file and gives
 * the transport a stream yielding the three in turn. The body length is summed beforehand, so the
 * staged file must keep the length recorded in its stage until the send ends. Each post opens a
 * file handle of its own, so one stage can serve the preview and then the apply if it is not
 * disposed in between.
 */
#include "stock/galeon/galeon_import_requests.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/net/api_client.h"
#include "core/net/api_error_mapping.h"
#include "core/net/app_http_client.h"
#include "core/net/multipart_header.h"

#include <QFile>

#include <cstring>
#include <memory>

namespace nurv {

namespace {

// Slashes at the end of the base are dropped and the path brings its own: a base ending in "//"
// and a path "/api/x" join with a single slash. A path without a leading slash would run into the
// host name.
std::string serverAddress(const std::string& baseUrl, const std::string& path) {
    std::string base = trimText(baseUrl);
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + path;
}

// The body: the text fields and the file part's head, the staged file read
// as it is sent, then the closing boundary.
class MultipartStream {
public:
    MultipartStream(std::string head, std::unique_ptr<QFile> file, std::string tail)
        : head_(std::move(head)), file_(std::move(file)), tail_(std::move(tail)) {}

    // Fills the buffer across part borders, so it returns less than asked only when the tail runs
    // out, and 0 after that. With a head of 300 bytes, a file of 1000, a tail of 40 and a size of
    // 512, the calls give 512, 512, 316 and 0.
    std::int64_t read(char* data, std::int64_t size) {
        std::int64_t given = 0;
        while (given < size) {
            if (phase_ == 0) {
                given += fromText(head_, data + given, size - given);
                // Head bytes still left mean the buffer is full, so the next call goes on from
                // offset_.
                if (offset_ < head_.size()) break;
                phase_ = 1;
                // head_ and tail_ share offset_, so it must be back at 0 before the tail is read.
                offset_ = 0;
            } else if (phase_ == 1) {
                const qint64 got = file_->read(data + given, size - given);
                // A read failure covers the whole call: bytes already placed in the buffer by this
                // call are not reported.
                if (got < 0) return -1;
                if (got == 0) {
                    // 0 is the end of the file. The loop goes on, so the tail can still fill the
                    // rest of this buffer.
                    phase_ = 2;
                    continue;
                }
                given += got;
            } else {
                given += fromText(tail_, data + given, size - given);
                break;
            }
        }
        return given;
    }

private:
    // Copies what fits from offset_ on and moves offset_ forward; gives 0 once the text is used
    // up.
    std::int64_t fromText(const std::string& text, char* data, std::int64_t size) {
        const std::int64_t count = std::min<std::int64_t>(size, static_cast<std::int64_t>(text.size() - offset_));
        if (count <= 0) return 0;
        std::memcpy(data, text.data() + offset_, static_cast<std::size_t>(count));
        offset_ += static_cast<std::size_t>(count);
        return count;
    }

    std::string head_;
    std::unique_ptr<QFile> file_;
    std::string tail_;
    // 0 is the head, 1 the file, 2 the tail. It never goes back, so a stream can be sent once and
    // a new request needs a new one.
    int phase_ = 0;
    std::size_t offset_ = 0;
};

}  // namespace

std::string newGaleonIdempotencyKey() { return generateUuidV4(); }

// Texts, stage and fields are taken by value because they must survive the co_await points below.
// The api is a bare pointer and has to stay alive until the task ends.
QCoro::Task<Json> postGaleonImportMultipart(ApiClient* api, std::string path, std::string accessToken,
                                            GaleonImportStage stage, MultipartTextFields fields) {
    if (stage.length < 1) throw ArgumentError("document.length: File must not be empty");
    const std::string token = trimText(accessToken);
    if (token.empty()) throw ArgumentError("accessToken: Access token must not be empty");
    // Opened before the first co_await, so a disposed stage or a missing file fails before
    // anything is sent.
    std::unique_ptr<QFile> file = openGaleonStageForReading(stage);
    // Nothing searches the document or the fields for the boundary; a random one per request makes
    // a chance match improbable.
    const std::string boundary = "nurv-" + randomHexString(24);
    std::string head;
    for (const auto& [name, value] : fields) {
        head += "--" + boundary + "\r\n";
        head += "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n";
        head += value + "\r\n";
    }
    // The name ends up inside a quoted header value, so the user's own text goes through
    // multipartHeaderSafeName first.
    const std::string fileName =
        stage.displayName.empty() ? std::string(kGaleonDefaultFileName) : multipartHeaderSafeName(stage.displayName);
    head += "--" + boundary + "\r\n";
    head += "Content-Disposition: form-data; name=\"file\"; filename=\"" + fileName + "\"\r\n";
    head += "Content-Type: application/octet-stream\r\n\r\n";
    // The leading line break belongs to the closing delimiter, not to the document, and is
    // therefore counted in the tail.
    std::string tail = "\r\n--" + boundary + "--\r\n";
    // Must be taken before head and tail are moved into the stream below. A head of 300 bytes, a
    // document of 1000 and a tail of 40 give 1340, the number of bytes the stream has to yield.
    const std::int64_t length =
        static_cast<std::int64_t>(head.size()) + stage.length + static_cast<std::int64_t>(tail.size());

    HttpRequest request;
    request.method = "POST";
    request.url = serverAddress(api->config().baseUrl(), path);
    request.headers = co_await api->baseApiHeaders();
    setHttpHeader(request.headers, "Accept", "application/json");
    setHttpHeader(request.headers, "Authorization", "Bearer " + token);
    setHttpHeader(request.headers, "Connection", "close");
    setHttpHeader(request.headers, "Content-Type", "multipart/form-data; boundary=" + boundary);
    // Shared because the stream owns a unique_ptr and cannot be copied; copies of the read
    // callback then all advance the same stream, and the file closes when the last one goes.
    auto stream = std::make_shared<MultipartStream>(std::move(head), std::move(file), std::move(tail));
    HttpStreamedBody body;
    body.length = length;
    body.read = [stream](char* data, std::int64_t size) { return stream->read(data, size); };
    request.streamedBody = std::move(body);
    request.headTimeout = std::chrono::seconds(kGaleonRequestSeconds);
    request.bodyTimeout = std::chrono::seconds(kGaleonRequestSeconds);
    request.responseByteLimit = kDefaultApiResponseByteLimit;
    const RawHttpResponse response = co_await api->transport().send(std::move(request));
    co_return decodeApiResponseOrThrow(response);
}

QCoro::Task<GaleonImportPreview> requestGaleonImportPreview(ApiClient* api, std::string accessToken,
                                                            GaleonImportStage stage, std::string pointServerId) {
    MultipartTextFields fields = {{"point_id", trimText(pointServerId)}};
    std::string path = kGaleonPreviewPath;
    const Json answer = co_await postGaleonImportMultipart(api, std::move(path), std::move(accessToken),
                                                           std::move(stage), std::move(fields));
    co_return parseGaleonImportPreview(answer);
}

QCoro::Task<GaleonImportApplyResult> requestGaleonImportApply(ApiClient* api, std::string accessToken,
                                                              std::vector<StockImportLineDecision> decisions,
                                                              GaleonImportStage stage, std::string idempotencyKey,
                                                              std::string pointServerId, std::string previewHash) {
    // The decisions travel as JSON text inside one form field. The idempotency key comes from the
    // caller, so a repeated apply can carry the same key as the first attempt; making a new one
    // here would prevent that.
    MultipartTextFields fields = {{"point_id", trimText(pointServerId)},
                                  {"idempotency_key", idempotencyKey},
                                  {"preview_hash", previewHash},
                                  {"decisions_json", stockImportDecisionsJson(decisions)}};
    std::string path = kGaleonApplyPath;
    const Json answer = co_await postGaleonImportMultipart(api, std::move(path), std::move(accessToken),
                                                           std::move(stage), std::move(fields));
    co_return parseGaleonImportApplyResult(answer);
}

}  // namespace nurv
