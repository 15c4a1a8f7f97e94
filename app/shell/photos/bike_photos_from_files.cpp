#include "shell/photos/bike_photos_from_files.h"

#include "core/base/errors.h"

#include <QFile>

namespace nurv {
namespace {

std::string readChosenFile(const ChosenPhotoFile& file) {
    if (file.bytes) return *file.bytes;
    QFile source(QString::fromStdString(file.path));
    if (!source.open(QIODevice::ReadOnly)) {
        throw StateError("Не удалось прочитать файл " + file.path + ": " + source.errorString().toStdString());
    }
    return source.readAll().toStdString();
}

bool blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

QCoro::Task<void> addBikePhotosFromFiles(BikePhotoGalleryActions actions) {
    const std::vector<ChosenPhotoFile> files = co_await actions.chooseImages();
    if (files.empty()) co_return;
    for (const ChosenPhotoFile& file : files) {
        std::string bytes = readChosenFile(file);
        if (bytes.empty()) continue;  // an empty file is skipped quietly
        const std::string name = blank(file.name) ? std::string(kDefaultBikePhotoName) : file.name;
        co_await actions.uploadBikePhoto(std::move(bytes), name);
    }
    co_await actions.reloadGallery();
}

}  // namespace nurv
