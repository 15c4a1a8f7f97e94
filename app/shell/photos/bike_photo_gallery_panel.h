#pragma once
// The bike's photo gallery ("Галерея велосипеда"): the photos the server
// keeps for the web site, one shown large with a strip of all of them, and
// the buttons that add, order, turn and delete them. What the buttons do
// with the server goes through the six operations the bike card hands over;
// one action runs at a time and its failure is shown above the photos.

#include "cache/records/inventory_item_record.h"
#include "core/async/async_completion.h"
#include "core/errors/state_refusal_text.h"
#include "shell/photos/bike_photo_entry.h"
#include "shell/photos/bike_photos_from_files.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace nurv {

class BackgroundWorkerPool;
class ClientPhotoMagnifier;
class PhotoZoomButton;

inline constexpr char kBikeGalleryTitle[] = "Галерея велосипеда";
inline constexpr char kBikePhotoNotLoadedForRotation[] = "Фото не загрузилось для поворота";
inline constexpr char kDeleteBikePhotoQuestion[] = "Удалить фото велосипеда?";
inline constexpr char kNoBikePhotosTitle[] = "Фото велосипеда пока нет";
inline constexpr char kNoBikePhotosHint[] = "Добавьте одно или несколько фото для сайта.";
inline constexpr int kBikeGalleryTileDecodeWidth = 220;

// The six operations of one bike's gallery, in the bike card's order.
class BikePhotoGalleryOperations {
public:
    virtual ~BikePhotoGalleryOperations() = default;
    virtual QCoro::Task<std::vector<BikePhotoEntry>> loadBikePhotos() = 0;
    // The photo's bytes; none when the server has none.
    virtual QCoro::Task<std::optional<std::string>> loadBikePhotoBytes(BikePhotoEntry photo) = 0;
    // The photo's thumbnail file; none when there is none.
    virtual QCoro::Task<std::optional<std::filesystem::path>> loadBikePhotoThumbnail(BikePhotoEntry photo) = 0;
    // A new photo, or the replacement of the photo of `replacedPhotoRef`.
    virtual QCoro::Task<void> uploadBikePhoto(std::string bytes, std::string fileName,
                                              std::optional<std::string> replacedPhotoRef) = 0;
    virtual QCoro::Task<void> saveBikePhotoOrder(std::vector<std::string> photoRefs) = 0;
    virtual QCoro::Task<void> deleteBikePhoto(BikePhotoEntry photo) = 0;
};

struct BikePhotoGallerySettings {
    InventoryItemRecord bike;
    std::shared_ptr<BikePhotoGalleryOperations> operations;
    // The image files chosen (several at once); empty when cancelled. None:
    // the platform's file dialog.
    std::function<QCoro::Task<std::vector<ChosenPhotoFile>>()> chooseImages;
    BackgroundWorkerPool* pool = nullptr;  // the rotation jobs; none: the shared pool
    // Where a failure shown on the panel leaves its own text.
    FailureLogLine log;
};

// The bike's name, else "Велосипед #" + its id.
QString bikeGalleryHeader(const InventoryItemRecord& bike);
// The bike's point name and local reference, the non-empty ones joined by " · ".
QString bikeGallerySubheader(const InventoryItemRecord& bike);
// The place a move by `offset` takes the photo at `index` to; none with
// fewer than two photos or when the clamped place is the same.
std::optional<int> bikeGalleryMoveTarget(int index, int count, int offset);
// The photo moved from `from` to `to`.
std::vector<BikePhotoEntry> bikePhotosMoved(std::vector<BikePhotoEntry> photos, int from, int to);
// The non-empty references of the photos, in order.
std::vector<std::string> bikePhotoOrderRefs(const std::vector<BikePhotoEntry>& photos);

// 930 wide and 72 % of the screen high (420..760). It loads the list when
// made; "Закрыть" (and Escape) do nothing while an action runs.
class BikePhotoGalleryPanel : public QDialog {
    Q_OBJECT
public:
    explicit BikePhotoGalleryPanel(BikePhotoGallerySettings settings, QWidget* parent = nullptr);
    ~BikePhotoGalleryPanel() override;

    const PhotoGalleryViewerState& galleryState() const { return state_; }
    bool busy() const { return busy_; }
    void selectPhoto(int index);
    void reject() override;

private:
    using BytesLoad = Completion<std::optional<std::string>>;
    using FileLoad = Completion<std::optional<std::filesystem::path>>;

    void render();
    void rebuildStrip();
    void showSelected();
    std::optional<BikePhotoEntry> selectedPhoto() const;
    BytesLoad bytesOf(const BikePhotoEntry& photo);
    FileLoad thumbnailOf(const BikePhotoEntry& photo);
    void startAction(std::function<QCoro::Task<void>(QPointer<BikePhotoGalleryPanel>)> action);
    void moveCurrentBikeGalleryPhoto(int offset);

    static QCoro::Task<void> loadBikeGalleryPhotos(QPointer<BikePhotoGalleryPanel> self);
    static QCoro::Task<void> runBikeGalleryAction(
        QPointer<BikePhotoGalleryPanel> self, std::function<QCoro::Task<void>(QPointer<BikePhotoGalleryPanel>)> action);
    static QCoro::Task<void> addBikeGalleryPhotos(QPointer<BikePhotoGalleryPanel> self);
    static QCoro::Task<void> deleteCurrentBikeGalleryPhoto(QPointer<BikePhotoGalleryPanel> self);
    static QCoro::Task<void> deleteAction(QPointer<BikePhotoGalleryPanel> self, BikePhotoEntry photo);
    static QCoro::Task<void> rotateCurrentBikeGalleryPhoto(QPointer<BikePhotoGalleryPanel> self, int quarterTurns);
    static QCoro::Task<void> moveAction(QPointer<BikePhotoGalleryPanel> self, int from, int to);
    static QCoro::Task<void> loadMain(QPointer<BikePhotoGalleryPanel> self, BikePhotoEntry photo, int generation);
    static QCoro::Task<void> loadTile(QPointer<BikePhotoGalleryPanel> self, BikePhotoEntry photo, int index,
                                      int generation);

    BikePhotoGallerySettings settings_;
    PhotoGalleryViewerState state_;
    bool busy_ = false;
    // Loads by photo reference, shared until the next list arrives.
    std::map<std::string, BytesLoad> bytes_;
    std::map<std::string, FileLoad> thumbnails_;
    int listGeneration_ = 0;
    int shownGeneration_ = 0;

    QLabel* count_ = nullptr;
    QLabel* error_ = nullptr;
    QStackedWidget* body_ = nullptr;
    ClientPhotoMagnifier* magnifier_ = nullptr;
    PhotoZoomButton* zoom_ = nullptr;
    QVBoxLayout* strip_ = nullptr;
    std::vector<QToolButton*> tiles_;
    QPushButton* add_ = nullptr;
    QPushButton* up_ = nullptr;
    QPushButton* down_ = nullptr;
    QPushButton* left_ = nullptr;
    QPushButton* right_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* reload_ = nullptr;
    QPushButton* close_ = nullptr;
};

// Opens the gallery over `parent` (deleted when closed); `closed` runs when
// it has closed, while the panel still exists.
BikePhotoGalleryPanel* openBikePhotoGalleryPanel(BikePhotoGallerySettings settings, QWidget* parent,
                                                 std::function<void()> closed = {});

}  // namespace nurv
