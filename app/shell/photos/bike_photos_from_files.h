#pragma once
// Adds photos chosen from files to a bike's gallery: each chosen image is
// uploaded as a new photo, one after the other, then the gallery reloads.

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct ChosenPhotoFile {
    std::string name;
    std::optional<std::string> bytes;  // none: read from the path
    std::string path;
};

struct BikePhotoGalleryActions {
    // The image file dialog with several files allowed; empty when cancelled.
    std::function<QCoro::Task<std::vector<ChosenPhotoFile>>()> chooseImages;
    std::function<QCoro::Task<void>(std::string bytes, std::string fileName)> uploadBikePhoto;
    std::function<QCoro::Task<void>()> reloadGallery;
};

inline constexpr const char* kDefaultBikePhotoName = "bike-photo.jpg";

// A failed read or upload ends the action there and reaches the caller; the
// photos sent before it stay and the gallery is not reloaded.
QCoro::Task<void> addBikePhotosFromFiles(BikePhotoGalleryActions actions);

}  // namespace nurv
