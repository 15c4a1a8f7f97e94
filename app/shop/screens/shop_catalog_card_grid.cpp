#include "shop/screens/shop_catalog_card_grid.h"

#include "shop/screens/shop_scroll_pages.h"
#include "shop/screens/shop_view_style.h"

#include <algorithm>
#include <utility>

namespace nurv {

ShopCatalogCardGrid::ShopCatalogCardGrid(std::vector<const ShopProduct*> shown, int columns, TileMaker makeTile,
                                         QScrollArea* area)
    : shown_(std::move(shown)), columns_(std::max(1, columns)), makeTile_(std::move(makeTile)) {
    setObjectName(QStringLiteral("shop-card-grid"));
    layout_ = new QGridLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(kShopTileSpacing);
    for (int column = 0; column < columns_; ++column) layout_->setColumnStretch(column, 1);
    // A page is the rows the view shows and one more.
    const int viewHeight = area != nullptr ? area->viewport()->height() : 0;
    const int rows = std::max(0, viewHeight) / (kShopTileHeight + kShopTileSpacing) + 1;
    pageTiles_ = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns_);
    // In the area before its first tiles: moving in afterwards would style
    // every tile once more.
    if (area != nullptr && area->widget() == nullptr) setShopScrollContent(area, this);
    addPage();
    addPagesAsScrolled(area, this, [this] { addPage(); });
}

void ShopCatalogCardGrid::addPage() {
    if (built_ >= shown_.size()) return;
    const std::size_t end = std::min(shown_.size(), built_ + pageTiles_);
    const auto columns = static_cast<std::size_t>(columns_);
    layout_->setRowStretch(static_cast<int>((built_ + columns - 1) / columns), 0);
    for (; built_ < end; ++built_) {
        QWidget* tile = makeTile_(*shown_[built_], this);
        tile->setFixedHeight(kShopTileHeight);
        layout_->addWidget(tile, static_cast<int>(built_ / columns), static_cast<int>(built_ % columns));
    }
    // The rows keep to the top of a taller view.
    layout_->setRowStretch(static_cast<int>((built_ + columns - 1) / columns), 1);
}

}  // namespace nurv
