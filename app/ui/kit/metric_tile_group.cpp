#include "ui/kit/metric_tile_group.h"

#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace nurv {

MetricTileGroup::MetricTileGroup(const QString& key, const std::vector<MetricTile>& tiles, QWidget* parent)
    : QFrame(parent), key_(key) {
    setObjectName(key);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    setTiles(tiles);
}

void MetricTileGroup::setTiles(const std::vector<MetricTile>& tiles) {
    if (tiles.size() != values_.size()) {
        auto* row = static_cast<QHBoxLayout*>(layout());
        while (QLayoutItem* item = row->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        captions_.clear();
        values_.clear();
        const AppColors& colors = currentAppColors();
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            auto* tile = new QFrame(this);
            tile->setObjectName(key_ + QStringLiteral("_") + QString::number(i));
            tile->setStyleSheet(
                QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                    .arg(tile->objectName(), colors.surface.name(), colors.border.name()));
            auto* column = new QVBoxLayout(tile);
            column->setContentsMargins(12, 8, 12, 8);
            column->setSpacing(2);
            auto* caption = new QLabel(tile);
            caption->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(colors.textSecondary.name()));
            auto* value = new QLabel(tile);
            value->setObjectName(tile->objectName() + QStringLiteral("_value"));
            value->setStyleSheet(
                QStringLiteral("color: %1; font-size: 18px; font-weight: 700;").arg(colors.text.name()));
            column->addWidget(caption);
            column->addWidget(value);
            row->addWidget(tile, 1);
            captions_.push_back(caption);
            values_.push_back(value);
        }
    }
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        captions_[i]->setText(tiles[i].caption);
        values_[i]->setText(tiles[i].value);
    }
}

QString MetricTileGroup::valueText(int index) const {
    if (index < 0 || index >= static_cast<int>(values_.size())) return {};
    return values_[static_cast<std::size_t>(index)]->text();
}

}  // namespace nurv
