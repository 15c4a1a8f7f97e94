#pragma once
// The zoom button laid over a photo's top left corner and the dialog that
// shows the photo enlarged: fitted, turned by the photo's quarter turns and
// magnified under the pointer.

#include <QCoroTask>
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QToolButton>

#include <functional>

namespace nurv {

class ClientPhotoMagnifier;

// Gives the photo, or a null image when it could not be had.
using PhotoImageLoader = std::function<QCoro::Task<QImage>()>;

inline constexpr char kEnlargedPhotoFailedText[] =
    "Фото сейчас не загрузилось. Проверьте связь и попробуйте обновить данные.";

struct EnlargedPhotoSettings {
    PhotoImageLoader image;
    QString title;
    QString subtitle;
    int quarterTurns = 0;
};

// 0.82 of the window clamped to 640..1120 by 460..860.
QSize enlargedPhotoSize(const QSize& window);

// "photo-enlarged-dialog": the title row, the subtitle when there is one,
// the photo (loading text, then the photo or the failure text) and
// "Закрыть".
class EnlargedPhotoDialog : public QDialog {
    Q_OBJECT
public:
    EnlargedPhotoDialog(EnlargedPhotoSettings settings, QWidget* parent = nullptr);
    ClientPhotoMagnifier* magnifier() const { return magnifier_; }

private:
    static QCoro::Task<void> load(QPointer<EnlargedPhotoDialog> self, PhotoImageLoader image);

    ClientPhotoMagnifier* magnifier_ = nullptr;
};

// Opens the dialog over `parent`'s window.
EnlargedPhotoDialog* showEnlargedPhoto(EnlargedPhotoSettings settings, QWidget* parent);

// "photo-zoom-button": a small round button, "Увеличить фото", that opens
// the enlarged photo. Placed by `overlayPhotoZoomButton` over its photo.
class PhotoZoomButton : public QToolButton {
    Q_OBJECT
public:
    PhotoZoomButton(EnlargedPhotoSettings settings, QWidget* parent = nullptr);
    void setQuarterTurns(int quarterTurns) { settings_.quarterTurns = quarterTurns; }
    void setPhoto(EnlargedPhotoSettings settings) { settings_ = std::move(settings); }

private:
    EnlargedPhotoSettings settings_;
};

// The button as a child of `photo`, kept at its top left corner.
PhotoZoomButton* overlayPhotoZoomButton(QWidget* photo, EnlargedPhotoSettings settings);

}  // namespace nurv
