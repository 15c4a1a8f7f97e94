#pragma once
// The client's photo gallery: one photo at a time in the magnifier, turned
// per photo for viewing only, a strip of all photos when there are two or
// more, and the deletion of the shown photo.

#include "ui/deferred_image.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QToolButton;

namespace nurv {

class ClientPhotoMagnifier;
class PhotoZoomButton;

inline constexpr char kClientPhotoGalleryFailedText[] =
    "Фото есть в карточке, но сейчас не загрузилось. Проверьте связь и обновите данные.";
inline constexpr char kClientPhotoGalleryNotice[] =
    "Сверьте лицо на фото с человеком перед вами перед выдачей проката или изменением карточки.";

struct ClientGalleryPhoto {
    std::string title;
    std::string subtitle;
    DeferredMemoryImage image;
    std::optional<DeferredFileImage> thumbnail;  // none: the full image, scaled
    std::optional<std::string> localPhotoId;
    std::optional<std::string> serverDocumentId;
    std::optional<std::string> serverOwnerClientId;
};

// Either id not blank.
bool isDeletableClientPhoto(const ClientGalleryPhoto& photo);

struct ClientPhotoGalleryState {
    int currentIndex = 0;
    std::map<int, int> quarterTurns;
};
// The index clamped into a list of `count` photos (0 for none).
int clampedGalleryIndex(int index, int count);

// The height of a photo gallery dialog: 0.72 of the screen, 420 to 760.
int photoGalleryHeight();
// The current photo turned by `delta` quarter turns, modulo 4.
void turnCurrentGalleryPhoto(ClientPhotoGalleryState& state, int count, int delta);

struct ClientPhotoGallerySettings {
    QString clientName;  // the header: the client's name or "Клиент #" + id
    std::vector<ClientGalleryPhoto> photos;
    bool readOnly = false;
    // Asks and deletes; the gallery closes after it.
    std::function<QCoro::Task<void>(ClientGalleryPhoto)> deletePhoto;
};

// "Галерея клиента", 900 wide and 72 % of the screen high (420..760).
class ClientPhotoGalleryDialog : public QDialog {
    Q_OBJECT
public:
    explicit ClientPhotoGalleryDialog(ClientPhotoGallerySettings settings, QWidget* parent = nullptr);
    ~ClientPhotoGalleryDialog() override;

    const ClientPhotoGalleryState& galleryState() const { return state_; }
    void showPhoto(int index);

private:
    void render();
    void rotate(int delta);
    static QCoro::Task<void> loadCurrent(QPointer<ClientPhotoGalleryDialog> self, int index);
    static QCoro::Task<void> loadTile(QPointer<ClientPhotoGalleryDialog> self, int index);
    static QCoro::Task<void> deleteCurrent(QPointer<ClientPhotoGalleryDialog> self);

    ClientPhotoGallerySettings settings_;
    ClientPhotoGalleryState state_;
    // Shared with the loads in flight, which may end after the dialog.
    std::shared_ptr<DeferredImageCache> images_ = std::make_shared<DeferredImageCache>();
    ClientPhotoMagnifier* magnifier_ = nullptr;
    PhotoZoomButton* zoom_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QPushButton* delete_ = nullptr;
    std::vector<QToolButton*> tiles_;
};

}  // namespace nurv
