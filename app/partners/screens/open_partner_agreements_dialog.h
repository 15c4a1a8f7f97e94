#pragma once
// Opens a partner's agreements dialog over a window: the list of agreements
// (the saved signed copies while the server cannot be reached), the signed
// copy of one, and, in the staff view, the preparation of a new version.

#include "inventory/fleet/bike_owner_assignment.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

namespace nurv {

class PartnerRentalsApiClient;

// Completes when the dialog is closed; nothing when `parent` is gone.
QCoro::Task<void> openPartnerAgreementsDialog(QPointer<QWidget> parent, const PartnerRentalsApiClient* client,
                                              PartnerProfile partner, bool staffView);

}  // namespace nurv
