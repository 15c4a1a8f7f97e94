#pragma once
// The photo strip of the bike card: the first photos of the bike as small
// tiles (from the photo store, downloaded when missing; the catalog's list
// when offline), their count, and "Фото", which opens the bike's gallery
// and redraws the strip once it closes.

#include "inventory/screens/photos/bike_photo_gallery_host.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace nurv {

inline constexpr int kBikeCardPhotoTiles = 4;
inline constexpr int kBikeCardPhotoTileWidth = 96;
inline constexpr int kBikeCardPhotoTileHeight = 72;

class BikeCardPhotoStrip final : public QWidget {
    Q_OBJECT
public:
    BikeCardPhotoStrip(BikePhotoGalleryHost host, InventoryItemRecord bike, QWidget* parent = nullptr);

    // Loads the list again and redraws the tiles.
    void reload();
    bool loading() const { return loading_; }
    int photoCount() const { return static_cast<int>(photos_.size()); }
    // The gallery opened by "Фото", while it is open.
    BikePhotoGalleryPanel* openGallery() const { return gallery_.data(); }

private:
    void openPhotos();
    void render(const std::string& failure);
    static QCoro::Task<void> load(QPointer<BikeCardPhotoStrip> self, int generation);
    static QCoro::Task<void> loadTile(QPointer<BikeCardPhotoStrip> self, BikePhotoEntry photo, int index,
                                      int generation);

    BikePhotoGalleryHost host_;
    InventoryItemRecord bike_;
    std::vector<BikePhotoEntry> photos_;
    bool loading_ = false;
    int generation_ = 0;
    QPointer<BikePhotoGalleryPanel> gallery_;
    QLabel* count_ = nullptr;
    QLabel* status_ = nullptr;
    QHBoxLayout* tiles_ = nullptr;
    std::vector<QLabel*> tileLabels_;
    QPushButton* open_ = nullptr;
};

QWidget* makeBikeCardPhotoStrip(BikePhotoGalleryHost host, const InventoryItemRecord& bike, QWidget* parent);

}  // namespace nurv
