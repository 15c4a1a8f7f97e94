#pragma once
// A row of small tiles over a list (the bookings, payroll, schedule and
// points lists), each a caption above a value; the group is named by its key
// and each tile key + "_" + its index. The group's one style sheet styles
// them: each tile, caption and value names its part by a property.

#include <QFrame>
#include <QString>

#include <vector>

class QLabel;

namespace nurv {

struct MetricTile {
    QString caption;
    QString value;
};

class MetricTileGroup : public QFrame {
    Q_OBJECT
public:
    MetricTileGroup(const QString& key, const std::vector<MetricTile>& tiles, QWidget* parent = nullptr);
    // New values for the same captions (a tile count change builds anew).
    void setTiles(const std::vector<MetricTile>& tiles);
    QString valueText(int index) const;

private:
    QString key_;
    std::vector<QLabel*> captions_;
    std::vector<QLabel*> values_;
};

}  // namespace nurv
