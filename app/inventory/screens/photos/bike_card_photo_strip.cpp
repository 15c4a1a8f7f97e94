/*
 * Lays out a fixed row of tile labels and fills them from the bike's photo list with coroutines.
 * reload starts load, which fetches and sorts the list, draws the count and status through render,
 * and then starts loadTile for the leading photos. Both run detached: after an await they touch
 * the widget only if it still exists and generation_ has not moved on, so a newer reload makes
 * older results drop out. Closing the gallery leads back to reload.
 */
#include "inventory/screens/photos/bike_card_photo_strip.h"

#include "core/base/text.h"
#include "core/errors/person_error_text.h"
#include "ui/controls/app_buttons.h"
#include "ui/kit/wrapped_label.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace nurv {

namespace {

// A thumbnail failure only leaves its tile empty.
QCoro::Task<PhotoFile> bikeStripQuietThumbnail(BikePhotoService service, InventoryItemRecord bike,
                                               BikePhotoEntry photo) {
    try {
        co_return co_await loadCachedBikePhotoFile(std::move(service), std::move(bike), std::move(photo));
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

// When the reader knows the size, decodes at no more than twice the tile width, so a large photo
// is not held in full: 1600x1200 becomes 192x144. An unreadable file gives a null image, for which
// loadTile shows text.
QImage bikeStripTileImage(const std::filesystem::path& file) {
    QImageReader reader(QString::fromStdString(file.string()));
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && size.width() > 2 * kBikeCardPhotoTileWidth) {
        const int width = 2 * kBikeCardPhotoTileWidth;
        // The height comes from integer division, so a very wide image, say 3000x10, would get 0
        // without the lower bound of 1.
        reader.setScaledSize(QSize(width, std::max(1, size.height() * width / size.width())));
    }
    return reader.read();
}

}  // namespace

BikeCardPhotoStrip::BikeCardPhotoStrip(BikePhotoGalleryHost host, InventoryItemRecord bike, QWidget* parent)
    : QWidget(parent), host_(std::move(host)), bike_(std::move(bike)) {
    const AppColors& colors = currentAppColors();
    setObjectName(QStringLiteral("bike-card-photo-strip"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* header = new QHBoxLayout();
    header->addWidget(makeWrappedLabel(QStringLiteral("Фото для сайта"), QStringLiteral("bike-card-photo-title"), this,
                                       13, true, colors.text),
                      1);
    count_ =
        makeWrappedLabel(QString(), QStringLiteral("bike-card-photo-count"), this, 12, false, colors.textSecondary);
    count_->setWordWrap(false);
    header->addWidget(count_);
    open_ = makeAppButton(QStringLiteral("Фото"), QStringLiteral("bike-card-photo-open"), AppButtonLook::tonal, this);
    connect(open_, &QPushButton::clicked, this, &BikeCardPhotoStrip::openPhotos);
    header->addWidget(open_);
    column->addLayout(header);
    tiles_ = new QHBoxLayout();
    tiles_->setSpacing(6);
    for (int i = 0; i < kBikeCardPhotoTiles; ++i) {
        auto* tile = new QLabel(this);
        tile->setObjectName(QStringLiteral("bike-card-photo-tile-%1").arg(i));
        tile->setFixedSize(kBikeCardPhotoTileWidth, kBikeCardPhotoTileHeight);
        tile->setAlignment(Qt::AlignCenter);
        tile->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2; border-radius: 6px;")
                                .arg(colors.surfaceSubtle.name(), colors.border.name()));
        tile->hide();
        tiles_->addWidget(tile);
        tileLabels_.push_back(tile);
    }
    tiles_->addStretch(1);
    column->addLayout(tiles_);
    status_ =
        makeWrappedLabel(QString(), QStringLiteral("bike-card-photo-status"), this, 12, false, colors.textSecondary);
    column->addWidget(status_);
    // Has to come last, because render uses count_, status_ and the tile labels.
    reload();
}

void BikeCardPhotoStrip::reload() {
    // Raised before the early return as well, so a load still running cannot bring its photos
    // back.
    const int generation = ++generation_;
    if ((host_.isLegacyBackend && host_.isLegacyBackend()) || isBlank(bike_.local_ref.value_or(std::string()))) {
        // No server gallery yet: "Фото" says why.
        photos_.clear();
        loading_ = false;
        render(std::string());
        return;
    }
    // photos_ is kept while loading, so the former tiles and count stay visible above the loading
    // text.
    loading_ = true;
    render(std::string());
    // A QCoro task starts at once, so self is still valid when load copies its members before the
    // first await.
    static_cast<void>(load(QPointer<BikeCardPhotoStrip>(this), generation));
}

void BikeCardPhotoStrip::openPhotos() {
    // gallery_ becomes null by itself when the panel is destroyed. It also stays null when the
    // dialog refuses to open, so a later click tries again.
    if (!gallery_.isNull()) return;
    QPointer<BikeCardPhotoStrip> self(this);
    gallery_ = openBikePhotoGalleryDialog(host_, bike_, window(), [self] {
        if (!self.isNull()) self->reload();
    });
}

// Loading outranks a failure, and a failure outranks the counts. With 7 photos the strip shows
// four tiles, "фото: 7" and "Ещё фото: 3"; with 1 to 4 and no failure the status line is hidden.
void BikeCardPhotoStrip::render(const std::string& failure) {
    const int count = static_cast<int>(photos_.size());
    count_->setText(count > 0 ? QStringLiteral("фото: %1").arg(count) : QString());
    for (int i = 0; i < static_cast<int>(tileLabels_.size()); ++i) tileLabels_[i]->setVisible(i < count);
    QString status;
    if (loading_) {
        status = QStringLiteral("Фото загружаются...");
    } else if (!failure.empty()) {
        status = toQString(failure);
    } else if (count == 0) {
        status = QString::fromUtf8(kNoBikePhotosTitle);
    } else if (count > kBikeCardPhotoTiles) {
        status = QStringLiteral("Ещё фото: %1").arg(count - kBikeCardPhotoTiles);
    }
    status_->setText(status);
    status_->setVisible(!status.isEmpty());
}

QCoro::Task<void> BikeCardPhotoStrip::load(QPointer<BikeCardPhotoStrip> self, int generation) {
    // Copies in the coroutine's frame, since the widget may be gone while the list loads.
    BikePhotoService service = self->host_.service;
    InventoryItemRecord bike = self->bike_;
    std::optional<std::vector<BikePhotoEntry>> photos;
    std::string failure;
    try {
        photos = co_await loadBikePhotoList(service, bike);
    } catch (const std::exception& error) {
        failure = personErrorText(error);
    }
    if (self.isNull() || self->generation_ != generation) co_return;
    self->loading_ = false;
    // After a failure the photos of the earlier load stay, and render shows the failure text below
    // them.
    if (photos) {
        sortBikePhotos(*photos);
        self->photos_ = std::move(*photos);
    }
    self->render(failure);
    const int shown = std::min<int>(kBikeCardPhotoTiles, static_cast<int>(self->photos_.size()));
    for (int i = 0; i < shown; ++i) {
        // Removes the earlier picture, which may belong to another photo after a reorder.
        self->tileLabels_[i]->clear();
        // Not awaited, so a slow thumbnail download does not hold up the other tiles.
        static_cast<void>(loadTile(self, self->photos_[i], i, generation));
    }
}

QCoro::Task<void> BikeCardPhotoStrip::loadTile(QPointer<BikeCardPhotoStrip> self, BikePhotoEntry photo, int index,
                                               int generation) {
    const PhotoFile file = co_await bikeStripQuietThumbnail(self->host_.service, self->bike_, photo);
    if (self.isNull() || self->generation_ != generation) co_return;
    QLabel* tile = self->tileLabels_[index];
    const QImage image = file ? bikeStripTileImage(*file) : QImage();
    if (image.isNull()) {
        tile->setText(QStringLiteral("Фото %1").arg(index + 1));
        co_return;
    }
    // A 92x68 box keeps the picture clear of the tile's border; a 192x144 image fits it as 90x68.
    const QSize box(kBikeCardPhotoTileWidth - 4, kBikeCardPhotoTileHeight - 4);
    tile->setPixmap(QPixmap::fromImage(image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    tile->setToolTip(toQString(photo.title));
}

QWidget* makeBikeCardPhotoStrip(BikePhotoGalleryHost host, const InventoryItemRecord& bike, QWidget* parent) {
    return new BikeCardPhotoStrip(std::move(host), bike, parent);
}

}  // namespace nurv
