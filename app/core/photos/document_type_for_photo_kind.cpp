/*
 * Normalizes the kind once, then tests it against fixed spellings; the first match returns, and a
 * kind matching none of them reaches the final return.
 */
#include "core/photos/document_type_for_photo_kind.h"

#include "core/base/text.h"

namespace nurv {

std::string documentTypeForPhotoKind(std::string_view photoKind) {
    const std::string kind = normalizedKey(photoKind);
    if (kind == "passport" || kind == "passport_front" || kind == "document") return "passport_front";
    if (kind == "passport_back") return "passport_back";
    if (kind == "face" || kind == "photo" || kind == "client_photo") return "face";
    return "other";
}

}  // namespace nurv
