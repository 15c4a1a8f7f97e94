#pragma once
// One partner's money, payouts and bikes for a chosen period, for staff
// looking at a partner (operator view) or for the partner himself (own
// view; no company share). All figures come from the dashboard answer; the
// page computes only averages, plural forms, hour texts and the layout.

#include "partners/states/partner_statistics_state.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QVBoxLayout;

namespace nurv {

// Tile columns: 4 from 1100, 3 from 760, 2 from 480, else 1.
int statisticsTileColumns(int width);
// The chip text of a period ("Свой период" or the custom range's days).
std::string statisticsPeriodChipText(PartnerStatisticsPeriod period, const std::optional<PartnerCustomRange>& custom);

// Keys: "partner-stats-refresh", "partner-stats-period-<value>",
// "partner-stats-progress", "partner-stats-error", "partner-stats-warning",
// per tile "partner-stats-tile-<revenue|accrued|company|paidOut|outstanding|
// rentals|bikes>", "partner-stats-fleet", "partner-stats-months",
// "partner-stats-ranking", "partner-stats-metric", "partner-stats-bikes-toggle",
// "partner-stats-bike-details", "partner-stats-payouts",
// "partner-stats-all-payouts", "partner-stats-footnote". Loads when made.
class PartnerStatisticsPage final : public QWidget {
    Q_OBJECT
public:
    // `refreshAll`, when given, is what "Обновить" runs instead of the
    // page's own reload: the whole workspace page with it.
    PartnerStatisticsPage(std::shared_ptr<PartnerStatisticsState> state, std::function<void()> bikeDetails,
                          std::function<void()> refreshAll = {}, QWidget* parent = nullptr);
    ~PartnerStatisticsPage() override;
    const std::shared_ptr<PartnerStatisticsState>& state() const { return state_; }
    // Rebuilds the page from its state.
    void refresh();
    // The chip action.
    void selectStatisticsPeriod(PartnerStatisticsPeriod period);
    void reload();

private:
    void buildSections(QVBoxLayout* column);
    void openAllPayouts();

    std::shared_ptr<PartnerStatisticsState> state_;
    std::function<void()> bikeDetails_;
    std::function<void()> refreshAll_;
    QWidget* content_ = nullptr;
};

// The statistics page's state of the dashboard loads (the partner id none in
// the own view).
std::shared_ptr<PartnerStatisticsState> makeStatisticsPageState(const PartnerRentalsApiClient* client,
                                                                std::optional<std::string> partnerId, bool ownView,
                                                                const Clock* clock, PartnerRangeDialog pickRange);

}  // namespace nurv
