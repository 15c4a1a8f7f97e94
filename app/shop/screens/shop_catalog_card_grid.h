#pragma once
// The catalogue's cards in a grid: the tiles of a few rows at a time, the
// next rows added as the products' area is scrolled near its end (a
// season's stock holds hundreds of bikes, and a tile is a dozen widgets).

#include "shop/catalog/shop_catalog_tiles.h"

#include <QGridLayout>
#include <QScrollArea>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <vector>

namespace nurv {

// The height of a tile and the spacing between tiles, in pixels.
inline constexpr int kShopTileHeight = 236;
inline constexpr int kShopTileSpacing = 12;

class ShopCatalogCardGrid : public QWidget {
public:
    // A tile of the product, made with the grid as its parent.
    using TileMaker = std::function<QWidget*(const ShopProduct&, QWidget*)>;
    // The products outlive the grid (the screen rebuilds the grid whenever
    // its catalogue changes); the grid shows itself in the area when the
    // area shows nothing, and its first page fills the area's view.
    ShopCatalogCardGrid(std::vector<const ShopProduct*> shown, int columns, TileMaker makeTile, QScrollArea* area);

private:
    // Builds the tiles of the next rows, if any is left.
    void addPage();

    std::vector<const ShopProduct*> shown_;
    int columns_ = 1;
    std::size_t pageTiles_ = 1;
    TileMaker makeTile_;
    QGridLayout* layout_ = nullptr;
    std::size_t built_ = 0;
};

}  // namespace nurv
