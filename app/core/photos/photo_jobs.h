#pragma once
// The job bodies of the worker pool that the core provides: decoding the
// base64 part of a data address, and turning a photo upright, scaling it
// down and encoding it as JPEG. Both are pure functions of their payload.

#include "core/base/json.h"

#include <cstdint>
#include <string>

namespace nurv {

inline constexpr std::int64_t kDataUrlDecodeLimitBytes = 26214400;
inline constexpr int kPhotoMaxSide = 16384;
inline constexpr std::int64_t kPhotoMaxPixels = 40000000;

// True when a picture of these dimensions may be decoded: both sides 1 to
// 16384 pixels and at most 40 Mpx. Checked from the header, before decoding.
bool photoDimensionsWithinLimits(std::int64_t width, std::int64_t height);

// {"payload": base64 text in either alphabet, "maxBytes": limit} → the bytes
// as a JSON binary value. More bytes than the limit raise
// PayloadTooLargeError.
Json decodeDataUrlPayload(const Json& payload);

// {"bytes": image bytes (binary, or a list of integers 0..255),
//  "maxDimension": integer, "jpegQuality": integer}
// → {"bytes": JPEG bytes, "width": w, "height": h}. Raises FormatError for
// an unknown format, unreadable or unsafe dimensions and undecodable data.
Json resizePhotoToJpeg(const Json& payload);

// The bytes of a payload member that is a JSON binary value or a list of
// integers; FormatError otherwise.
std::string payloadBytes(const Json& payload, const char* member);

}  // namespace nurv
