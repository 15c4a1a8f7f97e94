#pragma once
// The larger pictures of a shop product card: the catalog pictures among the
// application's assets and, for a bike of the point, the bike's own photo,
// in one dialog with a strip to pick the picture shown.

#include "inventory/photos/bike_photo_service.h"
#include "inventory/photos/product_picture_paths.h"

#include <QCoroTask>
#include <QDialog>
#include <QImage>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QToolButton;

namespace nurv {

inline constexpr char kNoProductPicturesText[] = "У товара пока нет картинок";

struct ProductPictureDialogInputs {
    ShopProductEntry entry;
    std::vector<std::string> assetPaths;               // "assets/images/shop_parts/…"
    std::vector<std::filesystem::path> otherPictures;  // further picture files of the product
    std::optional<std::filesystem::path> bikePhotoFile;
    bool canSell = false;
    std::function<void()> sell;  // "Продать" is offered only with it
};

// One picture the dialog can show.
struct ProductPictureSource {
    QString label;
    QImage image;
};

// The pictures that load, in the dialog's order: the bike's photo, the
// asset pictures (":/nurv/" + path), the other pictures.
std::vector<ProductPictureSource> loadProductPictureSources(const ProductPictureDialogInputs& inputs);

// The product's name, else the bike's name, else "Товар".
QString productPictureTitle(const ShopProductEntry& entry);

class ProductPictureDialog final : public QDialog {
    Q_OBJECT
public:
    explicit ProductPictureDialog(ProductPictureDialogInputs inputs, QWidget* parent = nullptr);

    int pictureCount() const { return static_cast<int>(pictures_.size()); }
    int shownIndex() const { return shown_; }
    void showPicture(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ProductPictureDialogInputs inputs_;
    std::vector<ProductPictureSource> pictures_;
    int shown_ = -1;
    QLabel* picture_ = nullptr;
    QLabel* caption_ = nullptr;
    std::vector<QToolButton*> tiles_;
};

struct ProductPictureCard {
    ShopProductEntry entry;
    BikePhotoService bikePhotos;
    std::vector<std::filesystem::path> otherPictures;
    bool canSell = false;
    std::function<void()> sell;
    // The asset paths the application can load; a throw means the index
    // could not be read. Empty: the built-in resources.
    std::function<std::vector<std::string>()> assetIndex;
    // Opens the dialog; empty: a ProductPictureDialog over the context.
    std::function<void(ProductPictureDialogInputs)> openDialog;
};

// The asset paths of the built-in resources under the shop pictures'
// folder; StateError when the folder is not among them.
std::vector<std::string> builtInProductPictureIndex();

// Collects the card's pictures and opens the dialog while `context` is
// still shown; nothing opens once it has gone.
QCoro::Task<void> showProductPictures(ProductPictureCard card, QPointer<QWidget> context);

}  // namespace nurv
