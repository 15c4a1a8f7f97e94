/*
 * Hands the schedule parser the organization, point and trusted time of one binding, so a document
 * is checked against values that belong together.
 */
#include "rentals/operations/authority/stored_tariff_schedule.h"

namespace nurv {

TariffSchedule parseStoredTariffSchedule(const SignatureKeyring& scheduleKeys, const Json& document,
                                         const ClientPilotRuntimeBinding& binding) {
    const ClientPilotRuntimeBindingFields& fields = binding.fields();
    return parseTariffSchedule(scheduleKeys, document, fields.finalBootstrap.organizationId,
                               fields.finalBootstrap.pointId, fields.trustedServerTimeHighWater);
}

}  // namespace nurv
