/*
 * Runs a photo download under a byte limit and a deadline, and turns the transport's own failures
 * into photo-specific ones. A caller that makes several steps can subtract the time already spent
 * with the remaining-time helper and pass the rest on to the next read. A separate helper builds a
 * short substitute for an error answer whose body is too large to keep.
 */
#include "core/photos/bounded_photo_download.h"

#include "core/errors/errors_http.h"

#include <QStringEncoder>

namespace nurv {
namespace {

const char* const kTimedOut = "Photo download timed out";

std::string limitText(std::int64_t limit) {
    return "Photo download exceeds the " + std::to_string(limit) + " byte limit";
}

}  // namespace

QCoro::Task<RawHttpResponse> readBoundedPhotoBody(AppHttpClient& client, HttpRequest request, std::int64_t limit,
                                                  Duration remaining) {
    // Both limits replace whatever the caller had set in the request.
    request.responseByteLimit = limit;
    request.timeout = remaining;
    std::optional<RawHttpResponse> response;
    bool tooLarge = false;
    bool timedOut = false;
    try {
        response = co_await client.send(std::move(request));
    } catch (const FormatError&) {
        tooLarge = true;  // the client stopped reading at the limit
    } catch (const HttpTimeoutError&) {
        timedOut = true;
    }
    // A FormatError from the transport is read as the limit being passed, so callers see a
    // StateError that names the limit.
    if (tooLarge) throw StateError(limitText(limit));
    if (timedOut) throw HttpTimeoutError(kTimedOut, remaining);
    // The response is set here: both caught failures have thrown above, and any other has already
    // left the coroutine.
    co_return std::move(*response);
}

Duration remainingPhotoTime(Duration elapsed, Duration total) {
    const Duration left = total - elapsed;
    // Exactly nothing left also counts as timed out: 30 s spent of 30 s throws, 29 s spent leaves
    // 1 s.
    if (left <= Duration::zero()) throw HttpTimeoutError(kTimedOut, total);
    return left;
}

RawHttpResponse oversizedErrorResponse(int status, HttpHeaders headers) {
    RawHttpResponse response;
    response.status = status;
    const QString text = QStringLiteral("Response body exceeds the safe error limit");
    std::string charset = "utf-8";
    const std::string type = findHttpHeader(headers, "content-type").value_or("");
    if (const auto at = type.find("charset="); at != std::string::npos) {
        // Takes the text after the 8 characters of "charset=" up to the next ";", then drops the
        // surrounding quotes: charset="koi8-r"; x=1 gives koi8-r.
        charset = type.substr(at + 8);
        if (const auto end = charset.find(';'); end != std::string::npos) charset.resize(end);
        if (!charset.empty() && charset.front() == '"') charset = charset.substr(1, charset.size() - 2);
    }
    QStringEncoder encoder(charset.c_str());
    // A charset name that Qt cannot encode falls back to UTF-8, so the body is still written.
    if (!encoder.isValid()) encoder = QStringEncoder(QStringEncoder::Utf8);
    const QByteArray bytes = encoder.encode(text);
    response.body = bytes.toStdString();
    // Moved only now, since the charset was read from these headers above.
    response.headers = std::move(headers);
    return response;
}

}  // namespace nurv
