/*
 * Gathers the pictures of a shop product and shows them in a modal dialog with a caption and a
 * strip of tiles. showProductPictures matches the asset candidates against the index, waits for
 * the bike's photo, then opens the dialog or hands the inputs to the card's own opener. The dialog
 * decodes its pictures once, in the constructor, and from then on refers to them by their index in
 * pictures_. Tiles and resizing both go through showPicture, the one place that changes shown_.
 */
#include "inventory/screens/photos/product_picture_preview.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "ui/controls/app_buttons.h"
#include "ui/kit/wrapped_label.h"
#include "ui/theme/app_colors.h"

#include <QDir>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace nurv {

namespace {

// Longest side, in pixels, at which a picture is kept in memory; the dialog holds all its decoded
// pictures at once.
constexpr int kProductPictureMaxSide = 1600;

// Asks the reader for the size before decoding, so a large file can be scaled while it is read:
// 4000x3000 becomes 1600x1200. The bound is a square, so a picture that the auto transform turns
// by 90 degrees still fits it. A file that cannot be read gives a null image.
QImage productPictureRead(const QString& file) {
    QImageReader reader(file);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // A format that cannot tell its size in advance gives an invalid size here and is decoded at
    // full size.
    if (size.isValid() && std::max(size.width(), size.height()) > kProductPictureMaxSide)
        reader.setScaledSize(size.scaled(kProductPictureMaxSide, kProductPictureMaxSide, Qt::KeepAspectRatio));
    return reader.read();
}

}  // namespace

// A name of nothing but spaces counts as missing, so the next source is tried.
QString productPictureTitle(const ShopProductEntry& entry) {
    if (entry.part && !isBlank(entry.part->name)) return toQString(trimText(entry.part->name));
    if (entry.bike && !isBlank(entry.bike->name)) return toQString(trimText(entry.bike->name));
    return QStringLiteral("Товар");
}

// A picture that fails to load is left out without a message, so an index counts loaded pictures,
// not inputs: with the second of three assets unreadable and no other pictures, the third gets
// index 1.
std::vector<ProductPictureSource> loadProductPictureSources(const ProductPictureDialogInputs& inputs) {
    std::vector<ProductPictureSource> pictures;
    if (inputs.bikePhotoFile) {
        QImage image = productPictureRead(QString::fromStdString(inputs.bikePhotoFile->string()));
        if (!image.isNull()) pictures.push_back({QStringLiteral("Фото велосипеда"), std::move(image)});
    }
    for (const std::string& path : inputs.assetPaths) {
        QImage image = productPictureRead(QStringLiteral(":/nurv/") + QString::fromStdString(path));
        if (!image.isNull()) pictures.push_back({QStringLiteral("Каталог"), std::move(image)});
    }
    for (const std::filesystem::path& file : inputs.otherPictures) {
        QImage image = productPictureRead(QString::fromStdString(file.string()));
        if (!image.isNull()) pictures.push_back({QStringLiteral("Фото товара"), std::move(image)});
    }
    return pictures;
}

ProductPictureDialog::ProductPictureDialog(ProductPictureDialogInputs inputs, QWidget* parent)
    : QDialog(parent), inputs_(std::move(inputs)) {
    const AppColors& colors = currentAppColors();
    setObjectName(QStringLiteral("product-picture-dialog"));
    const QString title = productPictureTitle(inputs_.entry);
    setWindowTitle(title);
    setModal(true);
    resize(760, 560);
    setStyleSheet(QStringLiteral("QDialog#product-picture-dialog { background: %1; }").arg(colors.surface.name()));
    // Loaded before any widget is built, because the number of pictures decides whether there is a
    // strip and what is shown first.
    pictures_ = loadProductPictureSources(inputs_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(10);
    column->addWidget(makeWrappedLabel(title, QStringLiteral("product-picture-title"), this, 18, true, colors.text));
    if (inputs_.entry.part && !isBlank(inputs_.entry.part->sku)) {
        column->addWidget(makeWrappedLabel(QStringLiteral("Артикул: ") + toQString(trimText(inputs_.entry.part->sku)),
                                           QStringLiteral("product-picture-article"), this, 12, false,
                                           colors.textSecondary));
    }
    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("product-picture-shown"));
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setMinimumSize(320, 240);
    // With the Ignored policy the label's size comes from the layout and not from its pixmap.
    // Otherwise each scaled picture would feed back into the layout and could keep the dialog from
    // shrinking.
    picture_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    picture_->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; color: %2;")
                                .arg(colors.surfaceSubtle.name(), colors.textSecondary.name()));
    column->addWidget(picture_, 1);
    caption_ =
        makeWrappedLabel(QString(), QStringLiteral("product-picture-caption"), this, 12, false, colors.textSecondary);
    column->addWidget(caption_);

    // A single picture needs no strip; tiles_ then stays empty and the highlighting loop in
    // showPicture does nothing.
    if (pictures_.size() > 1) {
        auto* strip = new QScrollArea(this);
        strip->setObjectName(QStringLiteral("product-picture-strip"));
        strip->setFixedHeight(112);
        strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        strip->setWidgetResizable(true);
        strip->setFrameShape(QFrame::NoFrame);
        strip->setStyleSheet(
            QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        auto* body = new QWidget(strip);
        auto* row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 0);
        for (int i = 0; i < static_cast<int>(pictures_.size()); ++i) {
            auto* tile = new QToolButton(body);
            tile->setObjectName(QStringLiteral("product-picture-tile-%1").arg(i));
            tile->setFixedSize(120, 90);
            tile->setIconSize(QSize(112, 82));
            tile->setIcon(QIcon(QPixmap::fromImage(
                pictures_[i].image.scaled(QSize(112, 82), Qt::KeepAspectRatio, Qt::SmoothTransformation))));
            tile->setToolTip(pictures_[i].label);
            // The index is captured by value. Tiles are added in the order of pictures_, so tile i
            // opens picture i, and showPicture relies on the same match to mark the chosen tile.
            connect(tile, &QToolButton::clicked, this, [this, i] { showPicture(i); });
            row->addWidget(tile);
            tiles_.push_back(tile);
        }
        row->addStretch(1);
        strip->setWidget(body);
        column->addWidget(strip);
    }

    auto* footer = new QHBoxLayout();
    footer->addStretch(1);
    if (inputs_.canSell && inputs_.sell) {
        QPushButton* sell = makeAppButton(QStringLiteral("Продать"), QStringLiteral("product-picture-sell"),
                                          AppButtonLook::filled, this);
        connect(sell, &QPushButton::clicked, this, [this] {
            // Copied to a local first, so the call after accept() does not depend on the dialog's
            // members. The sale starts once the dialog has been accepted.
            const std::function<void()> action = inputs_.sell;
            accept();
            action();
        });
        footer->addWidget(sell);
    }
    QPushButton* close =
        makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("product-picture-close"), AppButtonLook::text, this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(close);
    column->addLayout(footer);

    // Without pictures shown_ stays -1, so later resizes leave this text in place.
    if (pictures_.empty()) {
        picture_->setText(QString::fromUtf8(kNoProductPicturesText));
    } else {
        showPicture(0);
    }
}

// An index out of range is clamped, not refused: with three pictures, index 7 shows the last one
// and the caption counts it as 3 of 3.
void ProductPictureDialog::showPicture(int index) {
    if (pictures_.empty()) return;
    shown_ = std::clamp(index, 0, static_cast<int>(pictures_.size()) - 1);
    const ProductPictureSource& source = pictures_[shown_];
    // The label may have no real size before the first layout, so the box is never smaller than
    // 320x240. Scaling starts from the stored image, not from the pixmap on screen, so repeated
    // resizing does not add blur. A 1600x1200 picture in a 700x400 box becomes 533x400.
    const QSize box = picture_->size().expandedTo(QSize(320, 240));
    picture_->setPixmap(QPixmap::fromImage(source.image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    caption_->setText(QStringLiteral("%1 · %2 из %3").arg(source.label).arg(shown_ + 1).arg(pictures_.size()));
    const AppColors& colors = currentAppColors();
    for (int i = 0; i < static_cast<int>(tiles_.size()); ++i) {
        tiles_[i]->setStyleSheet(
            QStringLiteral("QToolButton { border: %1px solid %2; border-radius: 6px; background: %3; }")
                .arg(i == shown_ ? 3 : 1)
                .arg((i == shown_ ? colors.primary : colors.border).name(), colors.surfaceSubtle.name()));
    }
}

void ProductPictureDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (shown_ >= 0) showPicture(shown_);  // the picture follows the dialog's size
}

// Lists plain files of the one folder, sorted by name, without going into subfolders. The paths
// leave out the ":/nurv/" root, because loadProductPictureSources puts it in front again. An
// existing but empty folder gives an empty list, not an error.
std::vector<std::string> builtInProductPictureIndex() {
    const QString root = QStringLiteral(":/nurv/");
    QDir folder(root + QString::fromUtf8(kShopPartPicturesFolder));
    if (!folder.exists()) throw StateError("Каталог картинок товаров не найден среди ресурсов приложения");
    std::vector<std::string> paths;
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
        paths.push_back(std::string(kShopPartPicturesFolder) + "/" + name.toStdString());
    return paths;
}

// Both parameters are taken by value, since the coroutine still uses them after it has been
// suspended.
QCoro::Task<void> showProductPictures(ProductPictureCard card, QPointer<QWidget> context) {
    std::vector<std::string> candidates = productAssetImageCandidates(card.entry.part);
    std::optional<std::vector<std::string>> index;
    try {
        index = card.assetIndex ? card.assetIndex() : builtInProductPictureIndex();
    } catch (const std::exception&) {
        index.reset();  // an unreadable index never blocks the preview
    }
    ProductPictureDialogInputs inputs;
    inputs.assetPaths = productPicturesInAssetIndex(candidates, index);
    if (card.entry.bike) inputs.bikePhotoFile = co_await loadBikePhotoFile(card.bikePhotos, *card.entry.bike);
    // The widget may have been destroyed or hidden while the photo was loading, so it is checked
    // after the wait and before anything uses it as a parent.
    if (context.isNull() || !context->isVisible()) co_return;
    // The entry is moved only now, because the candidates and the bike photo above still read it.
    inputs.entry = std::move(card.entry);
    inputs.otherPictures = std::move(card.otherPictures);
    inputs.canSell = card.canSell;
    inputs.sell = std::move(card.sell);
    if (card.openDialog) {
        card.openDialog(std::move(inputs));
        co_return;
    }
    auto* dialog = new ProductPictureDialog(std::move(inputs), context.data());
    // Nobody keeps a pointer to the dialog: open() returns at once, the coroutine ends, and the
    // dialog deletes itself on closing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

}  // namespace nurv
