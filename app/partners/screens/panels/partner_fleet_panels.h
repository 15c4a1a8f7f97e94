#pragma once
// The two panels of the partner statistics about bikes: where every bike is
// now (count chips and a grid by status and inventory number) and the bikes
// ranked for the period by rentals, revenue or hours with a bar each.

#include "core/base/json.h"
#include "partners/model/partner_fleet_rules.h"

#include <QColor>
#include <QLabel>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

namespace nurv {

// Text and background of a status badge.
std::pair<QColor, QColor> fleetStatusColors(PartnerFleetStatus status);

class FleetStatusBadge final : public QLabel {
    Q_OBJECT
public:
    FleetStatusBadge(PartnerFleetStatus status, const QString& text, QWidget* parent = nullptr);
};

// Keys: per status "partner-fleet-count-<status>", per bike
// "partner-fleet-cell-<n>" in the sorted order.
class PartnerFleetOverview final : public QWidget {
    Q_OBJECT
public:
    explicit PartnerFleetOverview(std::vector<Json> bikes, QWidget* parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    int gridColumns() const { return fleetOverviewColumns(width()); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int layoutCells(int width, bool apply) const;
    QWidget* chips_ = nullptr;
    std::vector<QWidget*> cells_;
};

// Keys: per row "partner-ranking-row-<n>" with "partner-ranking-value-<n>"
// and "partner-ranking-bar-<n>".
class PartnerBikeRanking final : public QWidget {
    Q_OBJECT
public:
    PartnerBikeRanking(std::vector<Json> bikes, BikeRankingMetric metric, bool moneyConfirmed, std::optional<int> limit,
                       QWidget* parent = nullptr);
    int rowCount() const { return static_cast<int>(rows_.size()); }
    // The filled fraction of a row's bar.
    double barFraction(int row) const { return fractions_.at(static_cast<std::size_t>(row)); }
    bool firstHighlighted() const { return top_ > 0; }
    bool compact() const { return width() < 560; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();
    std::vector<QWidget*> rows_;
    std::vector<double> fractions_;
    double top_ = 0;
    bool compactShown_ = false;
    std::vector<Json> bikes_;
    BikeRankingMetric metric_;
    bool moneyConfirmed_;
};

}  // namespace nurv
