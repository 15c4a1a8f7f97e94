#pragma once
// One photo of a bike as the server lists it and as the bike's photo catalog
// keeps it, with its two JSON forms, its reference and its order.

#include "core/base/json.h"

#include <string>
#include <vector>

namespace nurv {

struct BikePhotoEntry {
    std::string id;
    std::string file_id;
    std::string title;
    std::string subtitle;
    int sort_order = 0;
    std::string source_version;

    bool operator==(const BikePhotoEntry&) const = default;
};

// Missing titles, captions and versions are filled from the other fields.
BikePhotoEntry bikePhotoEntryFromServerMap(const Json& map);
// Exactly "id", "file_id", "title", "subtitle", "sort_order", "source_version".
Json bikePhotoEntryToJson(const BikePhotoEntry& entry);
// The photo's reference: its id, else its file id.
std::string photoRecordRef(const BikePhotoEntry& entry);
// By sort order, equal orders by title.
void sortBikePhotos(std::vector<BikePhotoEntry>& photos);

}  // namespace nurv
