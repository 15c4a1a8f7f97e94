#pragma once
// The state of the bike photo gallery while it loads, and the small rules
// the photo store shares with the screens.

#include "core/photos/bike_photo_entry.h"
#include "core/photos/photo_store_prune.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace nurv {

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

}  // namespace nurv
