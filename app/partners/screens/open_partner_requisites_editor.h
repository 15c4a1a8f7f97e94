#pragma once
// Opens a partner's contacts and requisites editor over a window (read-only
// in the partner's own view).

#include "inventory/fleet/bike_owner_assignment.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

namespace nurv {

class PartnerRentalsApiClient;

// True once a save was confirmed or a refused attempt closed; false when the
// editor was closed otherwise or `parent` is gone.
QCoro::Task<bool> openPartnerRequisitesEditor(QPointer<QWidget> parent, const PartnerRentalsApiClient* client,
                                              PartnerProfile partner, bool staffView);

}  // namespace nurv
