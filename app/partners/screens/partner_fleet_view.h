#pragma once
// The work of a partner's bikes: totals of money, rentals and mileage for a
// chosen period, one row per bike, and for one chosen bike every rental with
// the odometer readings at issue and at return. Money shows only when the
// server marks the totals complete.

#include "partners/states/partner_fleet_statistics_state.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace nurv {

// The view's state as the view names it.
using PartnerFleetState = PartnerFleetStatisticsState;

// Keys: "partner-fleet-back", "partner-fleet-title", "partner-fleet-refresh",
// "partner-fleet-period-<label>", "partner-fleet-progress",
// "partner-fleet-error", "partner-fleet-card-<n>", "partner-fleet-odometer",
// "partner-fleet-note", "partner-fleet-bike-<n>", "partner-fleet-more-bikes",
// "partner-fleet-history", "partner-fleet-rental-<n>",
// "partner-fleet-more-rentals". Loads once when made.
class PartnerFleetView final : public QWidget {
    Q_OBJECT
public:
    explicit PartnerFleetView(std::shared_ptr<PartnerFleetState> state, QWidget* parent = nullptr);
    ~PartnerFleetView() override;
    const std::shared_ptr<PartnerFleetState>& state() const { return state_; }
    void refresh();
    void run(QCoro::Task<void> task);

private:
    std::shared_ptr<PartnerFleetState> state_;
    QWidget* content_ = nullptr;
};

// The money texts of a fleet row: the value or "—" with " ₽" when money is
// confirmed, else "сверка".
std::string partnerFleetMoney(const Json& value, bool confirmed);
// Money counts as confirmed only when "totals" is an object whose
// "complete" is the boolean true.
bool partnerFleetMoneyConfirmed(const Json& fleet);

// Opens the view for the partner (none: the signed-in partner's own) as a
// dialog at most 1100 × 760 over `context`.
QCoro::Task<void> openPartnerFleetStatistics(QPointer<QWidget> context, std::shared_ptr<PartnerFleetState> state);

}  // namespace nurv
