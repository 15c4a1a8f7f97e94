/*
 * Places tiles of equal width in rows, each row as tall as its tallest tile. arrange does both
 * jobs: with place false it only measures, for heightForWidth and sizeHint, and with place true it
 * also sets the geometry on resize. Both use the same arithmetic, so for a given width the
 * reported height matches the placed one.
 */
#include "analytics/screens/panels/wrapped_tiles.h"

#include "analytics/screens/values/period_judgement.h"

#include <algorithm>

namespace nurv {

WrappedTiles::WrappedTiles(std::vector<QWidget*> tiles, std::function<int(int)> columnsForWidth, QWidget* parent)
    : QWidget(parent), tiles_(std::move(tiles)), columnsForWidth_(std::move(columnsForWidth)) {
    for (QWidget* tile : tiles_) tile->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrappedTiles::arrange(int width, bool place) const {
    const int columns = std::max(1, columnsForWidth_(width));
    // Measuring leaves columns_ alone, so it reflects the last real placement.
    if (place) columns_ = columns;
    const int tileWidth = std::max(40, wrappedTileWidth(width, columns));
    int y = 0;
    for (std::size_t start = 0; start < tiles_.size(); start += static_cast<std::size_t>(columns)) {
        int rowHeight = 0;
        for (std::size_t i = start; i < tiles_.size() && i < start + static_cast<std::size_t>(columns); ++i) {
            QWidget* tile = tiles_[i];
            const int h = tile->hasHeightForWidth() ? tile->heightForWidth(tileWidth) : tile->sizeHint().height();
            rowHeight = std::max(rowHeight, h);
        }
        for (std::size_t i = start; i < tiles_.size() && i < start + static_cast<std::size_t>(columns); ++i) {
            const int x = static_cast<int>(i - start) * (tileWidth + 10);
            if (place) tiles_[i]->setGeometry(x, y, tileWidth, rowHeight);
        }
        y += rowHeight + 10;
    }
    // The gap after the last row is taken off: rows of 60 and 50 give 70 + 60 = 130, less 10 =
    // 120.
    return tiles_.empty() ? 0 : y - 10;
}

int WrappedTiles::heightForWidth(int width) const { return arrange(width, false); }

QSize WrappedTiles::sizeHint() const {
    // The hint assumes a width of at least 600, so a narrow widget does not ask for the height of
    // its narrow layout.
    const int w = std::max(width(), 600);
    return {w, arrange(w, false)};
}

void WrappedTiles::resizeEvent(QResizeEvent*) {
    arrange(width(), true);
    updateGeometry();
}

}  // namespace nurv
