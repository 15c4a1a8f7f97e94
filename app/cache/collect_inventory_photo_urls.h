#pragma once
// The photo list of an inventory item row.

#include "core/json.h"

#include <string>
#include <vector>

namespace nurv {

// The trimmed, non-empty, distinct URLs of "photo_url", then of the elements
// of a "photo_urls" list, then of a "photos" list (an object element by the
// first present of its "url", "photo_url" and "public_url"), in that order.
std::vector<std::string> collectInventoryPhotoUrls(const Json& row);

}  // namespace nurv
