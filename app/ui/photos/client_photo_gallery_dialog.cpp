/*
 * Builds the gallery dialog once in its constructor and then drives it from `state_`, which holds
 * the current index and the turns of each photo. showPhoto() changes the index, lets render()
 * bring the labels, buttons and tile borders in line, and starts loadCurrent() for the picture;
 * rotate() changes the turns and only renders. Loads and the deletion are coroutines whose tasks
 * are dropped, so they can finish after the dialog is gone. They hold a QPointer to it and check
 * that again after waiting before they touch a widget.
 */
#include "ui/photos/client_photo_gallery_dialog.h"

#include "core/base/text.h"
#include "ui/controls/app_buttons.h"
#include "ui/kit/wrapped_label.h"
#include "ui/photos/broken_photo_icon.h"
#include "ui/photos/client_photo_magnifier.h"
#include "ui/photos/photo_zoom_button.h"
#include "ui/theme/app_colors.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {

namespace {

// The photo for the enlarged view: a null image when it does not load.
QCoro::Task<QImage> galleryImageOrNull(std::shared_ptr<DeferredImageCache> cache, DeferredMemoryImage source) {
    // Cache and source are taken by value, so the coroutine's frame keeps them alive while the
    // load is suspended.
    try {
        co_return co_await cache->resolve(std::move(source));
    } catch (...) {
        co_return QImage();
    }
}

bool hasText(const std::optional<std::string>& text) { return text && !isBlank(*text); }

QLabel* galleryLabel(const QString& text, const QString& name, QWidget* parent, int pixels, bool bold,
                     const QColor& color) {
    return makeWrappedLabel(text, name, parent, pixels, bold, color);
}

}  // namespace

int photoGalleryHeight() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // An available height of 1080 gives 777, cut to 760; without a screen, 900 gives 648.
    const int screenHeight = screen ? screen->availableGeometry().height() : 900;
    return std::clamp(static_cast<int>(screenHeight * 0.72), 420, 760);
}

bool isDeletableClientPhoto(const ClientGalleryPhoto& photo) {
    return hasText(photo.localPhotoId) || hasText(photo.serverDocumentId);
}

// The check for no photos comes first because std::clamp is undefined when its upper bound, here
// -1, lies below the lower one.
int clampedGalleryIndex(int index, int count) { return count <= 0 ? 0 : std::clamp(index, 0, count - 1); }

void turnCurrentGalleryPhoto(ClientPhotoGalleryState& state, int count, int delta) {
    const int index = clampedGalleryIndex(state.currentIndex, count);
    const int turns = state.quarterTurns.count(index) ? state.quarterTurns.at(index) : 0;
    // The remainder of a negative number is negative in C++, hence the added 4: one turn left from
    // 0 gives -1, then 3. The stored value thus stays within 0 to 3.
    state.quarterTurns[index] = (((turns + delta) % 4) + 4) % 4;
}

ClientPhotoGalleryDialog::ClientPhotoGalleryDialog(ClientPhotoGallerySettings settings, QWidget* parent)
    : QDialog(parent), settings_(std::move(settings)) {
    const AppColors& colors = currentAppColors();
    setObjectName(QStringLiteral("client-photo-gallery"));
    setWindowTitle(QStringLiteral("Галерея клиента"));
    setModal(true);
    resize(900, photoGalleryHeight());
    setStyleSheet(QStringLiteral("QDialog#client-photo-gallery { background: %1; }").arg(colors.surface.name()));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(10);
    auto* titleRow = new QHBoxLayout();
    titleRow->addWidget(galleryLabel(QStringLiteral("Галерея клиента"), QStringLiteral("client-photo-gallery-title"),
                                     this, 18, true, colors.text),
                        1);
    auto* count = galleryLabel(QStringLiteral("фото: %1").arg(settings_.photos.size()),
                               QStringLiteral("client-photo-gallery-count"), this, 12, true, colors.primary);
    // This replaces the style sheet set by makeWrappedLabel as a whole, so the text colour has to
    // be given again.
    count->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 10px; padding: 3px 10px;")
                             .arg(colors.primary.name(), colors.primaryTint.name()));
    count->setWordWrap(false);
    titleRow->addWidget(count);
    column->addLayout(titleRow);

    column->addWidget(
        galleryLabel(settings_.clientName, QStringLiteral("client-photo-gallery-client"), this, 15, true, colors.text));
    subtitle_ =
        galleryLabel(QString(), QStringLiteral("client-photo-gallery-subtitle"), this, 12, false, colors.textSecondary);
    column->addWidget(subtitle_);

    auto* buttons = new QHBoxLayout();
    QPushButton* left = makeAppButton(QStringLiteral("Влево"), QStringLiteral("client-photo-gallery-rotate-left"),
                                      AppButtonLook::tonal, this);
    QPushButton* right = makeAppButton(QStringLiteral("Вправо"), QStringLiteral("client-photo-gallery-rotate-right"),
                                       AppButtonLook::tonal, this);
    delete_ = makeAppButton(QStringLiteral("Удалить фото"), QStringLiteral("client-photo-gallery-delete"),
                            AppButtonLook::danger, this);
    buttons->addWidget(left);
    buttons->addWidget(right);
    buttons->addStretch(1);
    buttons->addWidget(delete_);
    column->addLayout(buttons);
    connect(left, &QPushButton::clicked, this, [this] { rotate(-1); });
    connect(right, &QPushButton::clicked, this, [this] { rotate(1); });
    // Dropping the task does not stop the coroutine, which runs on to its end. It gets a QPointer
    // instead of `this` because the dialog may be destroyed while the deletion is pending.
    connect(delete_, &QPushButton::clicked, this,
            [this] { static_cast<void>(deleteCurrent(QPointer<ClientPhotoGalleryDialog>(this))); });

    auto* body = new QHBoxLayout();
    body->setSpacing(12);
    magnifier_ = new ClientPhotoMagnifier(this);
    magnifier_->setFit(PhotoFit::contain);
    magnifier_->setStyleSheet(QStringLiteral("background: %1;").arg(colors.surfaceSubtle.name()));
    body->addWidget(magnifier_, 1);
    // The button starts with empty settings; render() gives it the shown photo and its turns.
    zoom_ = overlayPhotoZoomButton(magnifier_, {});
    zoom_->setVisible(!settings_.photos.empty());
    // With fewer than two photos `tiles_` stays empty, and the tile loop in render() does nothing.
    if (settings_.photos.size() >= 2) {
        auto* strip = new QScrollArea(this);
        strip->setObjectName(QStringLiteral("client-photo-gallery-strip"));
        strip->setFixedWidth(150);
        strip->setWidgetResizable(true);
        strip->setFrameShape(QFrame::NoFrame);
        strip->setStyleSheet(
            QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        auto* stripBody = new QWidget(strip);
        auto* stripColumn = new QVBoxLayout(stripBody);
        stripColumn->setContentsMargins(0, 0, 0, 0);
        for (int i = 0; i < static_cast<int>(settings_.photos.size()); ++i) {
            auto* tile = new QToolButton(stripBody);
            tile->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            tile->setObjectName(QStringLiteral("client-photo-gallery-tile-%1").arg(i));
            tile->setFixedSize(130, 100);
            tile->setText(toQString(settings_.photos[i].title));
            tile->setIconSize(QSize(120, 70));
            connect(tile, &QToolButton::clicked, this, [this, i] { showPhoto(i); });
            stripColumn->addWidget(tile);
            tiles_.push_back(tile);
            // The tile must be in `tiles_` by now: the coroutine starts running at once, and if
            // its image were ready without a wait, it would find no tile at this index and give
            // up.
            static_cast<void>(loadTile(QPointer<ClientPhotoGalleryDialog>(this), i));
        }
        stripColumn->addStretch(1);
        strip->setWidget(stripBody);
        body->addWidget(strip);
    }
    column->addLayout(body, 1);

    auto* notice = galleryLabel(QString::fromUtf8(kClientPhotoGalleryNotice),
                                QStringLiteral("client-photo-gallery-notice"), this, 12, false, colors.textSecondary);
    column->addWidget(notice);
    auto* footer = new QHBoxLayout();
    footer->addStretch(1);
    QPushButton* close = makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("client-photo-gallery-close"),
                                       AppButtonLook::text, this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(close);
    column->addLayout(footer);

    // This comes last because render() uses the subtitle, the delete and zoom buttons, the
    // magnifier and the tiles, which must all exist.
    showPhoto(0);
}

ClientPhotoGalleryDialog::~ClientPhotoGalleryDialog() = default;

void ClientPhotoGalleryDialog::showPhoto(int index) {
    state_.currentIndex = clampedGalleryIndex(index, static_cast<int>(settings_.photos.size()));
    magnifier_->clearZoom();
    // The previous picture is removed before the new one loads, so that it is never shown under
    // the new photo's subtitle while the delete button already refers to the new one.
    magnifier_->setImage(QImage());
    magnifier_->setEmptyText(QStringLiteral("Фото загружается..."));
    render();
    if (!settings_.photos.empty()) {
        static_cast<void>(loadCurrent(QPointer<ClientPhotoGalleryDialog>(this), state_.currentIndex));
    }
}

// Brings everything but the picture in line with `state_`. It can be called repeatedly, since it
// starts no load itself.
void ClientPhotoGalleryDialog::render() {
    const AppColors& colors = currentAppColors();
    const int count = static_cast<int>(settings_.photos.size());
    const int index = clampedGalleryIndex(state_.currentIndex, count);
    // There is no photo to index here, so this must return before the lookup below. The
    // constructor has already hidden the zoom button.
    if (count == 0) {
        subtitle_->clear();
        delete_->setEnabled(false);
        return;
    }
    const ClientGalleryPhoto& photo = settings_.photos[index];
    subtitle_->setText(toQString(photo.subtitle.empty() ? photo.title : photo.subtitle));
    // deleteCurrent() checks the same conditions again, so a change to the rule belongs in both
    // places.
    delete_->setEnabled(!settings_.readOnly && isDeletableClientPhoto(photo) && settings_.deletePhoto != nullptr);
    const int turns = state_.quarterTurns.count(index) ? state_.quarterTurns.at(index) : 0;
    magnifier_->setQuarterTurns(turns);
    std::shared_ptr<DeferredImageCache> cache = images_;
    DeferredMemoryImage source = photo.image;
    // The loader captures its own cache pointer and image source and not the dialog, so it stays
    // usable after another photo is chosen or the gallery is closed. The turns are passed as a
    // value, which is why each rotation has to come through here again.
    zoom_->setPhoto(EnlargedPhotoSettings{[cache, source] { return galleryImageOrNull(cache, source); },
                                          toQString(photo.title), toQString(photo.subtitle), turns});
    for (int i = 0; i < static_cast<int>(tiles_.size()); ++i) {
        tiles_[i]->setStyleSheet(
            QStringLiteral("QToolButton { border: %1px solid %2; border-radius: 8px; background: %3;"
                           " color: %4; font-size: 11px; }")
                .arg(i == index ? 3 : 1)
                .arg((i == index ? colors.primary : colors.border).name(), colors.surfaceSubtle.name(),
                     colors.text.name()));
    }
}

void ClientPhotoGalleryDialog::rotate(int delta) {
    turnCurrentGalleryPhoto(state_, static_cast<int>(settings_.photos.size()), delta);
    render();
}

QCoro::Task<void> ClientPhotoGalleryDialog::loadCurrent(QPointer<ClientPhotoGalleryDialog> self, int index) {
    // Source and cache are copied out before the wait, because `self` may be null once it is over.
    DeferredMemoryImage source = self->settings_.photos.at(index).image;
    std::shared_ptr<DeferredImageCache> cache = self->images_;
    QImage image;
    try {
        image = co_await cache->resolve(source);
    } catch (...) {
        image = QImage();
    }
    // A slow load must not overwrite a later choice: if photo 0 arrives after the user has moved
    // to photo 2, its result is dropped here.
    if (self.isNull() || self->state_.currentIndex != index) co_return;
    self->magnifier_->setImage(image);
    // Without this the magnifier would go on saying that the photo is loading.
    if (image.isNull()) self->magnifier_->setEmptyText(QString::fromUtf8(kClientPhotoGalleryFailedText));
}

QCoro::Task<void> ClientPhotoGalleryDialog::loadTile(QPointer<ClientPhotoGalleryDialog> self, int index) {
    // A full copy, as the dialog's settings may be gone while the thumbnail is still loading.
    const ClientGalleryPhoto photo = self->settings_.photos.at(index);
    std::shared_ptr<DeferredImageCache> cache = self->images_;
    QImage image;
    try {
        if (photo.thumbnail) {
            image = co_await cache->resolve(*photo.thumbnail);
        } else {
            image = co_await cache->resolve(photo.image);
        }
    } catch (...) {
        image = QImage();
    }
    // No check of the current index is needed here: each load fills its own tile, whichever photo
    // is shown.
    if (self.isNull() || index >= static_cast<int>(self->tiles_.size())) co_return;
    QToolButton* tile = self->tiles_[index];
    if (image.isNull()) {
        tile->setIcon(brokenPhotoTileIcon(tile->iconSize()));
        co_return;
    }
    // The image is scaled to cover 120 by 70 and cropped from its top left corner. A 400 by 300
    // photo becomes 120 by 90 and loses its bottom 20 rows; a wide one loses its right side.
    tile->setIcon(QIcon(QPixmap::fromImage(
        image.scaled(QSize(120, 70), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation).copy(0, 0, 120, 70))));
}

QCoro::Task<void> ClientPhotoGalleryDialog::deleteCurrent(QPointer<ClientPhotoGalleryDialog> self) {
    if (self.isNull() || self->settings_.photos.empty() || !self->settings_.deletePhoto) co_return;
    const int index = clampedGalleryIndex(self->state_.currentIndex, static_cast<int>(self->settings_.photos.size()));
    // The photo is fixed before the wait, so choosing another one meanwhile does not change which
    // is deleted.
    const ClientGalleryPhoto photo = self->settings_.photos[index];
    if (!isDeletableClientPhoto(photo) || self->settings_.readOnly) co_return;
    // The local copy keeps the callable and its captures alive through the wait, even if the
    // dialog and its settings are destroyed.
    const auto deletePhoto = self->settings_.deletePhoto;
    co_await deletePhoto(photo);
    // The user may have closed the gallery during the wait; a hidden dialog keeps the result it
    // was closed with.
    if (!self.isNull() && self->isVisible()) self->accept();
}

}  // namespace nurv
