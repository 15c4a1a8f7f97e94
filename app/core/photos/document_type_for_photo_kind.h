#pragma once
// The server's document type for the kind of a queued client photo.

#include <string>
#include <string_view>

namespace nurv {

// passport, passport_front, document: passport_front; passport_back;
// face, photo, client_photo: face; anything else: other. The kind is
// compared trimmed and lower-cased.
std::string documentTypeForPhotoKind(std::string_view photoKind);

}  // namespace nurv
