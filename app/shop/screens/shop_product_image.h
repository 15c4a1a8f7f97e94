#pragma once
// The picture of a shop product: the placeholder of its kind under the used
// bike's server photos, else its local photo file, else the shipped
// pictures found by article and name. A source that fails is skipped after
// the frame and the next one shows; past the last the placeholder stays.
// In the dark theme the whole picture is dimmed to 90 %.

#include "shop/goods/shop_product.h"
#include "ui/callbacks/remote_photo_fetcher.h"

#include <QImage>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// How the picture loads a bike's photos: server photos through the fetcher
// (http and https only), the local photo file through the photo services.
struct ShopPhotoServices {
    std::optional<RemotePhotoFetcher> fetcher;
    std::function<QCoro::Task<std::optional<std::filesystem::path>>(InventoryItemRecord)> loadBikePhotoFile;
};

// A decoded picture on white with a 7-pixel margin, scaled to fit whole.
void paintShopPicture(QPainter& painter, const QRect& box, const QImage& image);
// Decodes to a width of 320 pixels; a null image when the bytes or the file
// are no picture.
QImage decodeShopPicture(const QByteArray& bytes);
QImage decodeShopPictureFile(const QString& path);

class ShopProductPlaceholder : public QWidget {
public:
    explicit ShopProductPlaceholder(const ShopProduct& product, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ShopProduct product_;
};

// A list of sources shown one at a time from index 0; a source that fails
// moves the index on after the current frame.
class ShopPictureSources : public QWidget {
public:
    using Loader = std::function<void(std::size_t index, std::function<void(QImage)> done)>;
    ShopPictureSources(std::size_t count, Loader loader, QWidget* parent = nullptr);
    std::size_t index() const { return index_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void loadCurrent();
    std::size_t count_;
    Loader loader_;
    std::size_t index_ = 0;
    std::optional<std::size_t> requested_;
    QImage image_;
};

class ShopProductNetworkImages : public ShopPictureSources {
public:
    ShopProductNetworkImages(std::vector<std::string> urls, RemotePhotoFetcher fetcher, QWidget* parent = nullptr);
};

// A shipped picture's file: in the application's resources, else in the
// folder beside the program.
QString shippedPicturePath(const std::string& path);

class ShopProductAssetImages : public ShopPictureSources {
public:
    explicit ShopProductAssetImages(std::vector<std::string> paths, QWidget* parent = nullptr);
};

class ShopBikePhoto : public QWidget {
public:
    ShopBikePhoto(const InventoryItemRecord& bike, const ShopPhotoServices& services, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

class ShopProductImage : public QWidget {
public:
    ShopProductImage(const ShopProduct& product, std::optional<ShopPhotoServices> services, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<QWidget*> layers_;
};

}  // namespace nurv
