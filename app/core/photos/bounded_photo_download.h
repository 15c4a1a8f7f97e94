#pragma once
// The bounded reader of a photo download: a byte limit that stops the body
// as soon as it is passed and one deadline for the whole download.

#include "core/base/clock.h"
#include "core/net/app_http_client.h"

#include <QCoroTask>

#include <cstdint>
#include <string>

namespace nurv {

inline constexpr std::int64_t kPhotoBodyByteLimit = 26214400;  // 25 MiB
inline constexpr std::int64_t kPhotoErrorBodyByteLimit = 65536;

// The body of the answer, at most `limit` bytes within `remaining`.
// StateError "Photo download exceeds the <limit> byte limit" past the limit
// (nothing of the body is kept), HttpTimeoutError "Photo download timed out"
// carrying `remaining` when the time runs out; other failures as they come.
QCoro::Task<RawHttpResponse> readBoundedPhotoBody(AppHttpClient& client, HttpRequest request, std::int64_t limit,
                                                  Duration remaining);

// What is left of `total` after `elapsed`; HttpTimeoutError "Photo download
// timed out" with `total` when nothing is left.
Duration remainingPhotoTime(Duration elapsed, Duration total);

// Stands in for an error answer whose body is larger than the error limit:
// the same status and headers with a short body in the headers' charset.
RawHttpResponse oversizedErrorResponse(int status, HttpHeaders headers);

}  // namespace nurv
