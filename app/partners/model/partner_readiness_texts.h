#pragma once
// The texts of a partner's payout readiness: the agreement's state in one
// line and the labels of the bikes the agreement and the partner hold.

#include "partners/client/partner_rentals_api_client.h"

#include <string>
#include <vector>

namespace nurv {

// "Договор подписан · редакция 3 · 05.03.2025", "Договор ждёт подписи
// партнёра до 05.03.2025 18:00" or "Договора нет".
std::string agreementStatusText(const PartnerPayoutReadiness& readiness);
// The state is "signed" or "awaiting_signature".
bool readinessAgreementPresent(const PartnerPayoutReadiness& readiness);
// "№ 12 · Stels" of the parts present, else "Велосипед".
std::string bikeRefLabel(const PartnerBikeRef& bike);
// The first four labels joined by ", ", then " и ещё N" for the others.
std::string bikeRefListText(const std::vector<PartnerBikeRef>& bikes);
// "DD.MM.YYYY" of the local date, and with " HH:MM" of the local time.
std::string readinessDateText(const Instant& moment);
std::string readinessDateTimeText(const Instant& moment);

}  // namespace nurv
