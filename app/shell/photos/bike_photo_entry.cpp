/*
 * Moves the gallery state through one load: begin, then finish or fail, with the selected position
 * kept across reloads where it still fits.
 */
#include "shell/photos/bike_photo_entry.h"

#include <algorithm>

namespace nurv {

void beginGalleryLoad(PhotoGalleryViewerState& state) {
    state.loading = true;
    state.errorText.clear();
}

void finishGalleryLoad(PhotoGalleryViewerState& state, std::vector<BikePhotoEntry> photos, bool shown) {
    if (!shown) return;
    sortBikePhotos(photos);
    state.photos = std::move(photos);
    const int last = static_cast<int>(state.photos.size()) - 1;
    // Clamping needs a last index of at least 0, so the empty list is split off; index 5 with 3
    // photos becomes 2.
    state.selectedIndex = state.photos.empty() ? 0 : std::clamp(state.selectedIndex, 0, last);
    state.bytesKeys.clear();
    state.fileKeys.clear();
    state.loading = false;
}

void failGalleryLoad(PhotoGalleryViewerState& state, const std::string& error, bool shown) {
    if (!shown) return;
    state.errorText = error;  // the previous photos stay
    state.loading = false;
}

}  // namespace nurv
