/*
 * Builds a row of caption-over-value tiles and later rewrites their texts in place. The
 * constructor names the group, sets its style sheet and an empty row layout, then hands over to
 * setTiles, which builds widgets when the tile count differs from the one held and otherwise
 * leaves them standing. The two label vectors run parallel to the tile list, so one index reaches
 * a tile's caption and its value.
 */
#include "ui/kit/metric_tile_group.h"

#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace nurv {

namespace {

// The tiles, captions and values take their look from the group's one
// sheet, each naming its part, where a sheet of its own would be parsed and
// polished for each.
constexpr const char* kMetricPart = "metricPart";

// The selectors match the dynamic property word for word, so a part renamed here must be renamed
// in setTiles too.
QString metricTileGroupStyleSheet(const AppColors& c) {
    return QStringLiteral(
               "QFrame[metricPart=\"tile\"] { background: %1; border: 1px solid %2; border-radius: 10px; } "
               "QLabel[metricPart=\"caption\"] { color: %3; font-size: 12px; } "
               "QLabel[metricPart=\"value\"] { color: %4; font-size: 18px; font-weight: 700; }")
        .arg(c.surface.name(), c.border.name(), c.textSecondary.name(), c.text.name());
}

}  // namespace

MetricTileGroup::MetricTileGroup(const QString& key, const std::vector<MetricTile>& tiles, QWidget* parent)
    : QFrame(parent), key_(key) {
    setObjectName(key);
    setStyleSheet(metricTileGroupStyleSheet(currentAppColors()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // The layout has to exist by now: setTiles fetches it through layout() and uses it unchecked.
    setTiles(tiles);
}

void MetricTileGroup::setTiles(const std::vector<MetricTile>& tiles) {
    // Going from 3 tiles to 3 keeps the widgets; from 3 to 4 all of them are replaced.
    if (tiles.size() != values_.size()) {
        auto* row = static_cast<QHBoxLayout*>(layout());
        // takeAt gives up the layout item but does not delete its widget, so both are deleted. The
        // labels go with their tile, which leaves the stored pointers dangling until the vectors
        // are cleared below.
        while (QLayoutItem* item = row->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        captions_.clear();
        values_.clear();
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            auto* tile = new QFrame(this);
            tile->setObjectName(key_ + QStringLiteral("_") + QString::number(i));
            tile->setProperty(kMetricPart, QStringLiteral("tile"));
            auto* column = new QVBoxLayout(tile);
            column->setContentsMargins(12, 8, 12, 8);
            column->setSpacing(2);
            auto* caption = new QLabel(tile);
            caption->setProperty(kMetricPart, QStringLiteral("caption"));
            auto* value = new QLabel(tile);
            value->setObjectName(tile->objectName() + QStringLiteral("_value"));
            value->setProperty(kMetricPart, QStringLiteral("value"));
            column->addWidget(caption);
            column->addWidget(value);
            row->addWidget(tile, 1);
            captions_.push_back(caption);
            values_.push_back(value);
        }
    }
    // Both vectors now have as many entries as tiles, whichever way was taken.
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        captions_[i]->setText(tiles[i].caption);
        values_[i]->setText(tiles[i].value);
    }
}

QString MetricTileGroup::valueText(int index) const {
    // An index outside the row gives an empty string.
    if (index < 0 || index >= static_cast<int>(values_.size())) return {};
    return values_[static_cast<std::size_t>(index)]->text();
}

}  // namespace nurv
