#pragma once
// The card "Договор и реквизиты" of a partner's payout readiness and the
// dialog of the bikes behind it.

#include "partners/client/partner_rentals_api_client.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

namespace nurv {

// The card (key "partner-readiness-card"); `partnerView` when the signed-in
// user is the partner. Its equipment button opens the equipment dialog.
QWidget* buildPartnerReadinessCard(const PartnerPayoutReadiness& readiness, bool partnerView,
                                   QWidget* parent = nullptr);

// The equipment dialog over a snapshot of the readiness; completes on close.
QCoro::Task<void> openPartnerReadinessEquipmentDialog(QPointer<QWidget> parent, PartnerPayoutReadiness readiness);

}  // namespace nurv
