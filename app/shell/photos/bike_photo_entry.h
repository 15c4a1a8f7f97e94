#pragma once
// One photo of a bike as the server lists it, its two JSON forms, the state
// of the photo gallery while it loads, and the small rules the photo store
// shares with the screens.

#include "core/base/json.h"
#include "core/photos/photo_store_prune.h"

#include <cstdint>
#include <filesystem>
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

struct PhotoGalleryViewerState {
    std::vector<BikePhotoEntry> photos;
    int selectedIndex = 0;
    bool loading = true;
    std::string errorText;
    // Keys of photo bytes and files already asked for; a new list asks again.
    std::vector<std::string> bytesKeys;
    std::vector<std::string> fileKeys;
};

void beginGalleryLoad(PhotoGalleryViewerState& state);
// A viewer closed meanwhile (`shown` false) is left as it is.
void finishGalleryLoad(PhotoGalleryViewerState& state, std::vector<BikePhotoEntry> photos, bool shown);
void failGalleryLoad(PhotoGalleryViewerState& state, const std::string& error, bool shown);

// The store's file of a photo or thumbnail key: named by the SHA-256 of the
// key, so that no server id ever becomes part of a path.
std::filesystem::path photoStoreFile(const std::filesystem::path& folder, const std::string& key,
                                     const std::string& extension);

}  // namespace nurv
