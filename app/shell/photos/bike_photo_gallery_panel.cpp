/*
 * Shows a bike's photos in a modal dialog with a large view and a strip of tiles, and lets the
 * user add, reorder, rotate and delete them. Adding, moving, rotating and a confirmed deletion go
 * through startAction to runBikeGalleryAction, where busy_ keeps them from overlapping and a
 * failure becomes the error row's text. After a change they call loadBikeGalleryPhotos, which
 * replaces the list, empties both caches and rebuilds the strip. Coroutines can outlive the
 * dialog, so they hold it by QPointer and test it after a wait, while two generation counters let
 * late image loads be dropped.
 */
#include "shell/photos/bike_photo_gallery_panel.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/photos/passport_face_preview.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/dialogs/dialog_run.h"
#include "ui/dialogs/system_open_file_dialog.h"
#include "ui/kit/wrapped_label.h"
#include "ui/photos/broken_photo_icon.h"
#include "ui/photos/client_photo_gallery_dialog.h"
#include "ui/photos/client_photo_magnifier.h"
#include "ui/photos/photo_zoom_button.h"
#include "ui/theme/app_colors.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace nurv {

namespace {

// The values are page positions in body_, so the constructor must add the loading, photos and
// empty pages in this order.
enum BodyPage { loadingPage = 0, photosPage = 1, emptyPage = 2 };

QLabel* bikeGalleryLabel(const QString& text, const QString& name, QWidget* parent, int pixels, bool bold,
                         const QColor& color) {
    return makeWrappedLabel(text, name, parent, pixels, bold, color);
}

QLabel* bikeGalleryIcon(const QIcon& drawn, const QColor& color, int size, QWidget* parent) {
    QLabel* icon = drawnIconLabel(drawn, color, size, parent);
    icon->setFixedSize(size, size);
    return icon;
}

// Runs detached, so the parameters are held by value and the shared pointer keeps the operations
// alive until the load ends. Exceptions go into the Completion; otherwise those waiting on it
// would never be resumed and the error would vanish with the discarded task.
QCoro::Task<void> fillBytes(std::shared_ptr<BikePhotoGalleryOperations> operations, BikePhotoEntry photo,
                            Completion<std::optional<std::string>> done) {
    try {
        done.setValue(co_await operations->loadBikePhotoBytes(std::move(photo)));
    } catch (...) {
        done.setError(std::current_exception());
    }
}

QCoro::Task<void> fillThumbnail(std::shared_ptr<BikePhotoGalleryOperations> operations, BikePhotoEntry photo,
                                Completion<std::optional<std::filesystem::path>> done) {
    try {
        done.setValue(co_await operations->loadBikePhotoThumbnail(std::move(photo)));
    } catch (...) {
        done.setError(std::current_exception());
    }
}

// A load's result, or none when it failed.
template <typename T>
QCoro::Task<std::optional<T>> quietResult(Completion<std::optional<T>> load) {
    // A failed load and a load that found nothing both come out as an empty optional, so callers
    // need one check and a failed tile image does not reach the error row.
    try {
        co_return co_await load;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::vector<ChosenPhotoFile>> chooseImagesByDialog(QPointer<QWidget> parent) {
    const QStringList paths = chooseFilesToOpen(parent.data(), QStringLiteral("Фото велосипеда"),
                                                QStringLiteral("Изображения (*.jpg *.jpeg *.png *.webp)"), true);
    std::vector<ChosenPhotoFile> files;
    for (const QString& path : paths)
        files.push_back({QFileInfo(path).fileName().toStdString(), std::nullopt, path.toStdString()});
    co_return files;
}

QCoro::Task<QImage> imageOrNull(std::optional<std::string> bytes) {
    co_return bytes ? QImage::fromData(QByteArray::fromStdString(*bytes)) : QImage();
}

QCoro::Task<void> uploadNewPhoto(std::shared_ptr<BikePhotoGalleryOperations> operations, std::string bytes,
                                 std::string fileName) {
    co_await operations->uploadBikePhoto(std::move(bytes), std::move(fileName), std::nullopt);
}

// "Удалить фото велосипеда?" with the photo's title; true on "Удалить".
QCoro::Task<bool> confirmBikePhotoDeletion(QPointer<QWidget> parent, QString title) {
    const AppColors& colors = currentAppColors();
    auto* dialog = new QDialog(parent.data());
    dialog->setObjectName(QStringLiteral("bike-photo-delete-question"));
    dialog->setWindowTitle(QString::fromUtf8(kDeleteBikePhotoQuestion));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setStyleSheet(
        QStringLiteral("QDialog#bike-photo-delete-question { background: %1; }").arg(colors.surface.name()));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(20, 16, 20, 16);
    column->addWidget(bikeGalleryLabel(QString::fromUtf8(kDeleteBikePhotoQuestion),
                                       QStringLiteral("bike-photo-delete-title"), dialog, 16, true, colors.text));
    column->addWidget(
        bikeGalleryLabel(title, QStringLiteral("bike-photo-delete-text"), dialog, 13, false, colors.textSecondary));
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    QPushButton* cancel = makeAppButton(QStringLiteral("Отмена"), QStringLiteral("bike-photo-delete-cancel"),
                                        AppButtonLook::text, dialog);
    QPushButton* confirm = makeAppButton(QStringLiteral("Удалить"), QStringLiteral("bike-photo-delete-confirm"),
                                         AppButtonLook::danger, dialog);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    // The dialog deletes itself on close, so it is passed on as a QPointer and not touched after
    // the wait. Cancel and Escape both give Rejected, which reads as no.
    const int answer = co_await runDialogUntilFinished(QPointer<QDialog>(dialog));
    co_return answer == QDialog::Accepted;
}

}  // namespace

// A name of spaces counts as missing: a bike with id 12 and such a name is headed "Велосипед #12".
QString bikeGalleryHeader(const InventoryItemRecord& bike) {
    const std::string name = trimText(bike.name);
    return toQString(name.empty() ? "Велосипед #" + std::to_string(bike.id) : name);
}

QString bikeGallerySubheader(const InventoryItemRecord& bike) {
    std::vector<std::string> parts;
    for (const std::string& part : {trimText(bike.point_name), trimText(bike.local_ref.value_or(std::string()))})
        if (!part.empty()) parts.push_back(part);
    return toQString(joinTexts(parts, " · "));
}

// Gives the position a move ends at, or none when nothing would change. With 3 photos, index 1 and
// offset 1 give 2, while index 0 and offset -1 clamp back to 0 and give none. The count test comes
// first because an upper bound of -1 would break the clamp.
std::optional<int> bikeGalleryMoveTarget(int index, int count, int offset) {
    if (count < 2) return std::nullopt;
    const int from = std::clamp(index, 0, count - 1);
    const int to = std::clamp(from + offset, 0, count - 1);
    if (to == from) return std::nullopt;
    return to;
}

std::vector<BikePhotoEntry> bikePhotosMoved(std::vector<BikePhotoEntry> photos, int from, int to) {
    const int count = static_cast<int>(photos.size());
    if (from < 0 || from >= count || to < 0 || to >= count || from == to) return photos;
    // The entry is copied out before the erase shifts the others over it. Since the list is one
    // shorter at the insert, the target is the final position: moving 0 to 2 in A, B, C, D leaves
    // B, C, D and then B, C, A, D.
    BikePhotoEntry moved = photos[from];
    photos.erase(photos.begin() + from);
    photos.insert(photos.begin() + to, std::move(moved));
    return photos;
}

std::vector<std::string> bikePhotoOrderRefs(const std::vector<BikePhotoEntry>& photos) {
    std::vector<std::string> refs;
    for (const BikePhotoEntry& photo : photos) {
        std::string ref = photoRecordRef(photo);
        if (!ref.empty()) refs.push_back(std::move(ref));
    }
    return refs;
}

BikePhotoGalleryPanel::BikePhotoGalleryPanel(BikePhotoGallerySettings settings, QWidget* parent)
    : QDialog(parent), settings_(std::move(settings)) {
    const AppColors& colors = currentAppColors();
    setObjectName(QStringLiteral("bike-photo-gallery"));
    setWindowTitle(QString::fromUtf8(kBikeGalleryTitle));
    setModal(true);
    resize(930, photoGalleryHeight());
    setStyleSheet(QStringLiteral("QDialog#bike-photo-gallery { background: %1; }").arg(colors.surface.name()));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(10);
    auto* titleRow = new QHBoxLayout();
    titleRow->addWidget(bikeGalleryIcon(appImageIcon(), colors.primary, 22, this));
    titleRow->addWidget(bikeGalleryLabel(QString::fromUtf8(kBikeGalleryTitle),
                                         QStringLiteral("bike-photo-gallery-title"), this, 18, true, colors.text),
                        1);
    count_ = bikeGalleryLabel(QString(), QStringLiteral("bike-photo-gallery-count"), this, 12, true, colors.primary);
    count_->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 10px; padding: 3px 10px;")
                              .arg(colors.primary.name(), colors.primaryTint.name()));
    count_->setWordWrap(false);
    titleRow->addWidget(count_);
    column->addLayout(titleRow);

    column->addWidget(bikeGalleryLabel(bikeGalleryHeader(settings_.bike), QStringLiteral("bike-photo-gallery-bike"),
                                       this, 15, true, colors.text));
    const QString subheader = bikeGallerySubheader(settings_.bike);
    if (!subheader.isEmpty()) {
        column->addWidget(bikeGalleryLabel(subheader, QStringLiteral("bike-photo-gallery-bike-details"), this, 12,
                                           false, colors.textSecondary));
    }

    auto* buttons = new QHBoxLayout();
    add_ = makeAppButton(QStringLiteral("Добавить"), QStringLiteral("bike-photo-gallery-add"), AppButtonLook::filled,
                         this);
    up_ = makeAppButton(QStringLiteral("Выше"), QStringLiteral("bike-photo-gallery-up"), AppButtonLook::tonal, this);
    down_ =
        makeAppButton(QStringLiteral("Ниже"), QStringLiteral("bike-photo-gallery-down"), AppButtonLook::tonal, this);
    left_ = makeAppButton(QStringLiteral("Влево"), QStringLiteral("bike-photo-gallery-rotate-left"),
                          AppButtonLook::tonal, this);
    right_ = makeAppButton(QStringLiteral("Вправо"), QStringLiteral("bike-photo-gallery-rotate-right"),
                           AppButtonLook::tonal, this);
    delete_ = makeAppButton(QStringLiteral("Удалить"), QStringLiteral("bike-photo-gallery-delete"),
                            AppButtonLook::danger, this);
    reload_ = makeAppButton(QStringLiteral("Обновить"), QStringLiteral("bike-photo-gallery-reload"),
                            AppButtonLook::outlined, this);
    for (QPushButton* button : {add_, up_, down_, left_, right_}) buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(delete_);
    buttons->addWidget(reload_);
    column->addLayout(buttons);
    connect(add_, &QPushButton::clicked, this,
            [this] { startAction([](QPointer<BikePhotoGalleryPanel> self) { return addBikeGalleryPhotos(self); }); });
    connect(up_, &QPushButton::clicked, this, [this] { moveCurrentBikeGalleryPhoto(-1); });
    connect(down_, &QPushButton::clicked, this, [this] { moveCurrentBikeGalleryPhoto(1); });
    connect(left_, &QPushButton::clicked, this, [this] {
        startAction([](QPointer<BikePhotoGalleryPanel> self) { return rotateCurrentBikeGalleryPhoto(self, -1); });
    });
    connect(right_, &QPushButton::clicked, this, [this] {
        startAction([](QPointer<BikePhotoGalleryPanel> self) { return rotateCurrentBikeGalleryPhoto(self, 1); });
    });
    connect(delete_, &QPushButton::clicked, this,
            [this] { static_cast<void>(deleteCurrentBikeGalleryPhoto(QPointer<BikePhotoGalleryPanel>(this))); });
    // The busy test stands here because loadBikeGalleryPhotos makes none itself: actions call it
    // while busy_ is set.
    connect(reload_, &QPushButton::clicked, this, [this] {
        if (!busy_) static_cast<void>(loadBikeGalleryPhotos(QPointer<BikePhotoGalleryPanel>(this)));
    });

    auto* errorRow = new QWidget(this);
    errorRow->setObjectName(QStringLiteral("bike-photo-gallery-error-row"));
    auto* errorLine = new QHBoxLayout(errorRow);
    errorLine->setContentsMargins(10, 6, 10, 6);
    errorLine->addWidget(bikeGalleryIcon(appWarningIcon(), colors.danger, 16, errorRow));
    error_ =
        bikeGalleryLabel(QString(), QStringLiteral("bike-photo-gallery-error"), errorRow, 12, false, colors.danger);
    errorLine->addWidget(error_, 1);
    errorRow->setStyleSheet(QStringLiteral("QWidget#bike-photo-gallery-error-row { background: %1; border-radius: "
                                           "8px; }")
                                .arg(colors.dangerTint.name()));
    column->addWidget(errorRow);

    body_ = new QStackedWidget(this);
    body_->setObjectName(QStringLiteral("bike-photo-gallery-body"));
    auto* loading = new QWidget(body_);
    auto* loadingColumn = new QVBoxLayout(loading);
    auto* progress = new QProgressBar(loading);
    progress->setObjectName(QStringLiteral("bike-photo-gallery-loading"));
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedWidth(180);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(progress, 0, Qt::AlignCenter);
    loadingColumn->addStretch(1);
    body_->addWidget(loading);

    auto* photos = new QWidget(body_);
    auto* photosRow = new QHBoxLayout(photos);
    photosRow->setContentsMargins(0, 0, 0, 0);
    photosRow->setSpacing(12);
    magnifier_ = new ClientPhotoMagnifier(photos);
    magnifier_->setObjectName(QStringLiteral("bike-photo-gallery-photo"));
    magnifier_->setFit(PhotoFit::contain);
    magnifier_->setStyleSheet(QStringLiteral("background: %1;").arg(colors.surfaceSubtle.name()));
    photosRow->addWidget(magnifier_, 1);
    zoom_ = overlayPhotoZoomButton(magnifier_, {});
    auto* strip = new QScrollArea(photos);
    strip->setObjectName(QStringLiteral("bike-photo-gallery-strip"));
    strip->setFixedWidth(160);
    strip->setWidgetResizable(true);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* stripBody = new QWidget(strip);
    strip_ = new QVBoxLayout(stripBody);
    strip_->setContentsMargins(0, 0, 0, 0);
    // The stretch stays last, as rebuildStrip inserts tiles in front of it; it pushes a short
    // strip to the top.
    strip_->addStretch(1);
    strip->setWidget(stripBody);
    photosRow->addWidget(strip);
    body_->addWidget(photos);

    auto* empty = new QWidget(body_);
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(bikeGalleryIcon(appImageIcon(), colors.textMuted, 44, empty), 0, Qt::AlignCenter);
    QLabel* emptyTitle =
        bikeGalleryLabel(QString::fromUtf8(kNoBikePhotosTitle), QStringLiteral("bike-photo-gallery-empty-title"), empty,
                         15, true, colors.text);
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyTitle);
    QLabel* emptyHint =
        bikeGalleryLabel(QString::fromUtf8(kNoBikePhotosHint), QStringLiteral("bike-photo-gallery-empty-hint"), empty,
                         12, false, colors.textSecondary);
    emptyHint->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyHint);
    emptyColumn->addStretch(1);
    body_->addWidget(empty);
    column->addWidget(body_, 1);

    auto* footer = new QHBoxLayout();
    footer->addStretch(1);
    close_ =
        makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("bike-photo-gallery-close"), AppButtonLook::text, this);
    connect(close_, &QPushButton::clicked, this, &BikePhotoGalleryPanel::reject);
    footer->addWidget(close_);
    column->addLayout(footer);

    // Both calls come last because render uses the buttons, count, error row and body made above,
    // and the load runs at once up to its first wait. state_.loading starts true with no photos,
    // so the loading page is what appears first.
    render();
    static_cast<void>(loadBikeGalleryPhotos(QPointer<BikePhotoGalleryPanel>(this)));
}

BikePhotoGalleryPanel::~BikePhotoGalleryPanel() = default;

// The Close button, Escape and the window's own close control all arrive here, so returning early
// keeps the dialog open until the running action ends.
void BikePhotoGalleryPanel::reject() {
    if (busy_) return;
    QDialog::reject();
}

// Returns a copy, which a coroutine can keep across a wait while the list is replaced. The index
// is clamped on reading, so a position past the end means the last photo.
std::optional<BikePhotoEntry> BikePhotoGalleryPanel::selectedPhoto() const {
    if (state_.photos.empty()) return std::nullopt;
    const int last = static_cast<int>(state_.photos.size()) - 1;
    return state_.photos[std::clamp(state_.selectedIndex, 0, last)];
}

// Tiles stay clickable during an action, since busy_ is not tested; a running action works on the
// photo or positions it took at its start. An index outside the list is clamped.
void BikePhotoGalleryPanel::selectPhoto(int index) {
    if (state_.photos.empty()) return;
    state_.selectedIndex = std::clamp(index, 0, static_cast<int>(state_.photos.size()) - 1);
    render();
    showSelected();
}

// Brings the buttons, count, error row, page and tile borders in line with state_ and busy_, so it
// must follow changes to them. It neither creates tiles nor loads images; rebuildStrip and
// showSelected do that.
void BikePhotoGalleryPanel::render() {
    const AppColors& colors = currentAppColors();
    const bool hasPhoto = selectedPhoto().has_value();
    count_->setText(QStringLiteral("фото: %1").arg(state_.photos.size()));
    add_->setEnabled(!busy_);
    reload_->setEnabled(!busy_);
    close_->setEnabled(!busy_);
    for (QPushButton* button : {up_, down_, left_, right_, delete_}) button->setEnabled(!busy_ && hasPhoto);
    error_->setText(toQString(state_.errorText));
    error_->parentWidget()->setVisible(!state_.errorText.empty());
    // The loading page is for a load with nothing to show yet. A reload keeps the previous photos
    // on view until the new list arrives.
    if (state_.loading && state_.photos.empty()) {
        body_->setCurrentIndex(loadingPage);
    } else {
        body_->setCurrentIndex(state_.photos.empty() ? emptyPage : photosPage);
    }
    const int selected =
        hasPhoto ? std::clamp(state_.selectedIndex, 0, static_cast<int>(state_.photos.size()) - 1) : -1;
    for (int i = 0; i < static_cast<int>(tiles_.size()); ++i) {
        tiles_[i]->setStyleSheet(
            QStringLiteral("QToolButton { border: %1px solid %2; border-radius: 8px; background: %3;"
                           " color: %4; font-size: 11px; }")
                .arg(i == selected ? 3 : 1)
                .arg((i == selected ? colors.primary : colors.border).name(), colors.surfaceSubtle.name(),
                     colors.text.name()));
    }
}

// Replaces the tiles to match state_.photos, so tile i belongs to photo i. render must follow, as
// new tiles have no border style until then.
void BikePhotoGalleryPanel::rebuildStrip() {
    for (QToolButton* tile : tiles_) {
        strip_->removeWidget(tile);
        // Deletion waits for the event loop, so the tile is hidden now or it would stay visible
        // beside the new ones.
        tile->hide();
        tile->deleteLater();
    }
    tiles_.clear();
    QWidget* stripBody = strip_->parentWidget();
    for (int i = 0; i < static_cast<int>(state_.photos.size()); ++i) {
        auto* tile = new QToolButton(stripBody);
        tile->setObjectName(QStringLiteral("bike-photo-gallery-tile-%1").arg(i));
        tile->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tile->setFixedSize(140, 104);
        tile->setText(QStringLiteral("Фото %1").arg(i + 1));
        tile->setIconSize(QSize(128, 74));
        connect(tile, &QToolButton::clicked, this, [this, i] { selectPhoto(i); });
        strip_->insertWidget(i, tile);
        // The tile must be in tiles_ before its load starts: loadTile runs at once, and with a
        // finished thumbnail it could reach its index test straight away and give up on a tile not
        // yet listed.
        tiles_.push_back(tile);
        static_cast<void>(loadTile(QPointer<BikePhotoGalleryPanel>(this), state_.photos[i], i, listGeneration_));
    }
}

void BikePhotoGalleryPanel::showSelected() {
    // Raising the number makes loads started for an earlier selection stale, so a slow one cannot
    // replace a newer photo.
    const int generation = ++shownGeneration_;
    magnifier_->clearZoom();
    magnifier_->setImage(QImage());
    const std::optional<BikePhotoEntry> photo = selectedPhoto();
    zoom_->setVisible(false);
    if (!photo) return;
    magnifier_->setEmptyText(QStringLiteral("Фото загружается..."));
    static_cast<void>(loadMain(QPointer<BikePhotoGalleryPanel>(this), *photo, generation));
}

// Starts at most one download per ref for the current list; later callers get the stored
// Completion, finished or still running. A failed download is stored as well, so asking again
// repeats the failure until a successful list load empties the map.
BikePhotoGalleryPanel::BytesLoad BikePhotoGalleryPanel::bytesOf(const BikePhotoEntry& photo) {
    const std::string ref = photoRecordRef(photo);
    if (const auto found = bytes_.find(ref); found != bytes_.end()) return found->second;
    BytesLoad load;
    bytes_.emplace(ref, load);
    static_cast<void>(fillBytes(settings_.operations, photo, load));
    return load;
}

// Keeps thumbnails by ref in the way bytesOf keeps bytes, so a tile and the main view's fallback
// share one load, even a failed one.
BikePhotoGalleryPanel::FileLoad BikePhotoGalleryPanel::thumbnailOf(const BikePhotoEntry& photo) {
    const std::string ref = photoRecordRef(photo);
    if (const auto found = thumbnails_.find(ref); found != thumbnails_.end()) return found->second;
    FileLoad load;
    thumbnails_.emplace(ref, load);
    static_cast<void>(fillThumbnail(settings_.operations, photo, load));
    return load;
}

// A press while another action runs is dropped, not queued. The action receives the panel as a
// QPointer instead of capturing it, since the panel may be gone before the action ends.
void BikePhotoGalleryPanel::startAction(std::function<QCoro::Task<void>(QPointer<BikePhotoGalleryPanel>)> action) {
    if (busy_) return;
    static_cast<void>(runBikeGalleryAction(QPointer<BikePhotoGalleryPanel>(this), std::move(action)));
}

// Static with a QPointer, because a member coroutine would keep a raw this beyond a closed panel.
// A std::exception from the load ends in state_ and is not thrown on, so an action that awaits
// this still counts as done when only the reload failed.
QCoro::Task<void> BikePhotoGalleryPanel::loadBikeGalleryPhotos(QPointer<BikePhotoGalleryPanel> self) {
    if (self.isNull()) co_return;
    beginGalleryLoad(self->state_);
    self->render();
    std::shared_ptr<BikePhotoGalleryOperations> operations = self->settings_.operations;
    const FailureLogLine log = self->settings_.log;
    std::optional<std::vector<BikePhotoEntry>> photos;
    std::string failure;
    try {
        photos = co_await operations->loadBikePhotos();
    } catch (const std::exception& error) {
        failure = personRefusalShown(error, "bike_photo_gallery:load_failed", log);
    }
    if (self.isNull()) co_return;
    if (photos) {
        finishGalleryLoad(self->state_, std::move(*photos), true);
        // The caches are emptied and the generation raised before the strip is rebuilt, because
        // rebuildStrip starts loads that consult thumbnails_ and carry listGeneration_. Otherwise
        // a rotated photo under the same ref could show its old picture. The strip comes before
        // render so that the new tiles get their borders.
        self->bytes_.clear();
        self->thumbnails_.clear();
        ++self->listGeneration_;
        self->rebuildStrip();
        self->render();
        self->showSelected();
    } else {
        failGalleryLoad(self->state_, failure, true);
        self->render();
    }
}

// Runs one action with busy_ set, which disables the buttons and blocks closing, and clears it
// after success and after a caught failure. The function is taken by value so that its captures
// stay alive in the coroutine frame across the wait.
QCoro::Task<void> BikePhotoGalleryPanel::runBikeGalleryAction(
    QPointer<BikePhotoGalleryPanel> self, std::function<QCoro::Task<void>(QPointer<BikePhotoGalleryPanel>)> action) {
    if (self.isNull() || self->busy_) co_return;
    self->busy_ = true;
    self->state_.errorText.clear();
    self->render();
    const FailureLogLine log = self->settings_.log;
    std::string failure;
    try {
        co_await action(self);
    } catch (const std::exception& error) {
        failure = personRefusalShown(error, "bike_photo_gallery:action_failed", log);
        // An empty text would leave the error row hidden, so a general sentence is put in its
        // place.
        if (failure.empty()) failure = "Действие с фото не выполнено";
    }
    if (self.isNull()) co_return;
    self->busy_ = false;
    // Assigned only for the action's own failure: a reload inside the action may have put its
    // error into errorText, and an empty string here would wipe it.
    if (!failure.empty()) self->state_.errorText = failure;
    self->render();
}

// The panel can be used without a null test here because runBikeGalleryAction has just made one
// and the coroutine starts at once. The callbacks built here hold the operations and QPointers,
// never the bare panel, so they can still be called after it is gone.
QCoro::Task<void> BikePhotoGalleryPanel::addBikeGalleryPhotos(QPointer<BikePhotoGalleryPanel> self) {
    BikePhotoGalleryActions actions;
    if (self->settings_.chooseImages) {
        actions.chooseImages = self->settings_.chooseImages;
    } else {
        QPointer<QWidget> parent(self.data());
        actions.chooseImages = [parent] { return chooseImagesByDialog(parent); };
    }
    std::shared_ptr<BikePhotoGalleryOperations> operations = self->settings_.operations;
    actions.uploadBikePhoto = [operations](std::string bytes, std::string fileName) {
        return uploadNewPhoto(operations, std::move(bytes), std::move(fileName));
    };
    actions.reloadGallery = [self] { return loadBikeGalleryPhotos(self); };
    co_await addBikePhotosFromFiles(std::move(actions));
}

QCoro::Task<void> BikePhotoGalleryPanel::deleteCurrentBikeGalleryPhoto(QPointer<BikePhotoGalleryPanel> self) {
    if (self.isNull() || self->busy_) co_return;
    // The photo is fixed before the question, so a reload or another selection meanwhile cannot
    // change what gets deleted. One without a ref is passed over silently.
    const std::optional<BikePhotoEntry> photo = self->selectedPhoto();
    if (!photo || photoRecordRef(*photo).empty()) co_return;
    const bool confirmed = co_await confirmBikePhotoDeletion(QPointer<QWidget>(self.data()), toQString(photo->title));
    if (!confirmed || self.isNull()) co_return;
    const BikePhotoEntry chosen = *photo;
    self->startAction([chosen](QPointer<BikePhotoGalleryPanel> panel) { return deleteAction(panel, chosen); });
}

QCoro::Task<void> BikePhotoGalleryPanel::deleteAction(QPointer<BikePhotoGalleryPanel> self, BikePhotoEntry photo) {
    std::shared_ptr<BikePhotoGalleryOperations> operations = self->settings_.operations;
    co_await operations->deleteBikePhoto(std::move(photo));
    // No null test is needed after the wait, because the load makes its own.
    co_await loadBikeGalleryPhotos(self);
}

QCoro::Task<void> BikePhotoGalleryPanel::rotateCurrentBikeGalleryPhoto(QPointer<BikePhotoGalleryPanel> self,
                                                                       int quarterTurns) {
    const std::optional<BikePhotoEntry> photo = self->selectedPhoto();
    if (!photo) co_return;
    const std::string ref = photoRecordRef(*photo);
    if (ref.empty()) co_return;
    std::shared_ptr<BikePhotoGalleryOperations> operations = self->settings_.operations;
    BackgroundWorkerPool* pool = self->settings_.pool;
    // A download already asked for (by the main view or a rotation) is shared.
    const std::optional<std::string> bytes = co_await quietResult(self->bytesOf(*photo));
    // quietResult has turned a failed download into an empty one, so an error has to be raised
    // here for runBikeGalleryAction to report it.
    if (!bytes || bytes->empty()) throw StateError(kBikePhotoNotLoadedForRotation);
    std::string rotated = co_await rotateImageOnWorker(*bytes, quarterTurns, pool);
    // Only copies are used here, so the upload goes ahead even when the panel was destroyed during
    // the rotation. For ref "17" the file name is "bike-photo-17.jpg".
    co_await operations->uploadBikePhoto(std::move(rotated), "bike-photo-" + ref + ".jpg", ref);
    co_await loadBikeGalleryPhotos(self);
}

QCoro::Task<void> BikePhotoGalleryPanel::moveAction(QPointer<BikePhotoGalleryPanel> self, int from, int to) {
    // The new order is worked out on a copy and shown only after the save succeeds, so a refused
    // save leaves the list and selection as they were.
    std::vector<BikePhotoEntry> moved = bikePhotosMoved(self->state_.photos, from, to);
    std::shared_ptr<BikePhotoGalleryOperations> operations = self->settings_.operations;
    co_await operations->saveBikePhotoOrder(bikePhotoOrderRefs(moved));
    if (self.isNull()) co_return;
    self->state_.photos = std::move(moved);
    self->state_.selectedIndex = to;
    self->rebuildStrip();
    self->render();
    co_await loadBikeGalleryPhotos(self);
}

void BikePhotoGalleryPanel::moveCurrentBikeGalleryPhoto(int offset) {
    if (busy_) return;
    const std::optional<int> to =
        bikeGalleryMoveTarget(state_.selectedIndex, static_cast<int>(state_.photos.size()), offset);
    if (!to) return;
    // The same clamp as in bikeGalleryMoveTarget, so both positions refer to the same photo. With
    // a target found there are at least 2 photos, and the upper bound cannot be negative.
    const int from = std::clamp(state_.selectedIndex, 0, static_cast<int>(state_.photos.size()) - 1);
    const int target = *to;
    startAction([from, target](QPointer<BikePhotoGalleryPanel> self) { return moveAction(self, from, target); });
}

QCoro::Task<void> BikePhotoGalleryPanel::loadMain(QPointer<BikePhotoGalleryPanel> self, BikePhotoEntry photo,
                                                  int generation) {
    const std::optional<std::string> bytes = co_await quietResult(self->bytesOf(photo));
    // Another selection or a finished reload raises shownGeneration_ in the meantime; this load
    // then ends without touching the view.
    if (self.isNull() || self->shownGeneration_ != generation) co_return;
    QImage image = bytes ? QImage::fromData(QByteArray::fromStdString(*bytes)) : QImage();
    if (!image.isNull()) {
        self->magnifier_->setImage(image);
        // The callback keeps its own copy of the bytes, so the enlarged view does not depend on
        // the cache, which a reload empties.
        self->zoom_->setPhoto(EnlargedPhotoSettings{[bytes] { return imageOrNull(bytes); }, toQString(photo.title),
                                                    toQString(photo.subtitle), 0});
        self->zoom_->setVisible(true);
        co_return;
    }
    // Without its bytes the photo's thumbnail stands in.
    const std::optional<std::filesystem::path> file = co_await quietResult(self->thumbnailOf(photo));
    if (self.isNull() || self->shownGeneration_ != generation) co_return;
    if (file) image = QImage(QString::fromStdString(file->string()));
    self->magnifier_->setImage(image);
    if (image.isNull()) self->magnifier_->setEmptyText(QStringLiteral("Фото не загрузилось"));
}

QCoro::Task<void> BikePhotoGalleryPanel::loadTile(QPointer<BikePhotoGalleryPanel> self, BikePhotoEntry photo, int index,
                                                  int generation) {
    const std::optional<std::filesystem::path> file = co_await quietResult(self->thumbnailOf(photo));
    // A load begun before the last list load ends here, and the index test guards the access to
    // tiles_ below.
    if (self.isNull() || self->listGeneration_ != generation || index >= static_cast<int>(self->tiles_.size()))
        co_return;
    QImage image;
    if (file) {
        QImageReader reader(QString::fromStdString(file->string()));
        const QSize size = reader.size();
        // The scaled size has to be set before read. Height follows width in proportion, and the
        // minimum of 1 covers an extremely flat picture whose height would divide down to 0. When
        // the format reports no size, the picture is read unscaled.
        if (size.isValid() && size.width() > kBikeGalleryTileDecodeWidth) {
            reader.setScaledSize(QSize(kBikeGalleryTileDecodeWidth,
                                       std::max(1, size.height() * kBikeGalleryTileDecodeWidth / size.width())));
        }
        image = reader.read();
    }
    QToolButton* tile = self->tiles_[index];
    if (image.isNull()) {
        tile->setIcon(brokenPhotoTileIcon(tile->iconSize()));
        co_return;
    }
    // Expanding fills the tile and the copy cuts the excess off the bottom or right. A 400 by 300
    // image becomes 128 by 96, and its lowest 22 rows are lost.
    tile->setIcon(QIcon(QPixmap::fromImage(
        image.scaled(QSize(128, 74), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation).copy(0, 0, 128, 74))));
}

// The panel deletes itself on close, so the returned pointer is good only until then. closed runs
// on finished, which Qt does not emit when the dialog is destroyed while still open, for example
// with its parent.
BikePhotoGalleryPanel* openBikePhotoGalleryPanel(BikePhotoGallerySettings settings, QWidget* parent,
                                                 std::function<void()> closed) {
    auto* panel = new BikePhotoGalleryPanel(std::move(settings), parent);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    if (closed) QObject::connect(panel, &QDialog::finished, panel, [closed](int) { closed(); });
    panel->open();
    return panel;
}

}  // namespace nurv
