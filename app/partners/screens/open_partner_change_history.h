#pragma once
// Opens the change history of one partner over a window.

#include "inventory/fleet/bike_owner_assignment.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

namespace nurv {

class PartnerRentalsApiClient;

// Completes when the history is closed; nothing when `parent` is gone.
QCoro::Task<void> openPartnerChangeHistoryDialog(QPointer<QWidget> parent, const PartnerRentalsApiClient* client,
                                                 PartnerProfile partner);

}  // namespace nurv
