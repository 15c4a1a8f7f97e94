#pragma once
// Image sources whose bytes are fetched or read only when a view needs them
// (photos), with the cache that keeps each decoded image under its source
// key, and the placeholder shown while a photo is still loading.

#include <QCoroTask>
#include <QImage>
#include <QWidget>

#include <QByteArray>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace nurv {

struct DeferredFileImage {
    std::string key;
    std::function<QCoro::Task<std::optional<std::filesystem::path>>()> loader;
};

struct DeferredMemoryImage {
    std::string key;
    std::function<QCoro::Task<std::optional<QByteArray>>()> loader;
};

// Decoded images by source key. A source that fails to load is removed, so
// the next use loads it again.
class DeferredImageCache {
public:
    // The cached image, or the source's load: a file that exists and is not
    // empty, or bytes that are present and not empty, decoded at scale 1.0.
    // Otherwise the state error "Deferred image <key> is unavailable".
    QCoro::Task<QImage> resolve(DeferredFileImage source);
    QCoro::Task<QImage> resolve(DeferredMemoryImage source);

    bool contains(const std::string& key) const { return images_.count(key) != 0; }
    void evict(const std::string& key) { images_.erase(key); }

private:
    QImage decodeOrFail(const std::string& key, const QByteArray& bytes, const char* kind);

    std::map<std::string, QImage> images_;
};

// A centred 30 x 30 progress ring (stroke 3), indeterminate without a
// progress, over the text "Фото загружается...".
class PhotoLoadingPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit PhotoLoadingPlaceholder(std::optional<double> progress, QWidget* parent = nullptr);
    std::optional<double> progress() const { return progress_; }

private:
    std::optional<double> progress_;
};

}  // namespace nurv
