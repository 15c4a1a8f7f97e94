#pragma once
// A stored tariff schedule read back for use: the schedule's strict reader
// with the tariff cache's signing keys, the binding's final bootstrap
// organization and point, and the binding's trusted server time. The caller
// passes the binding it has just loaded (each load advances the trusted
// time), so a schedule whose window or version has ended also ends offline.

#include "commands/binding/nurv_v3_client_pilot_runtime_binding.h"
#include "core/base/json.h"
#include "rentals/operations/authority/nurv_v3_rental_tariff_verifier.h"

namespace nurv {

// The reader's result or its FormatError unchanged (another organization or
// point, a bad signature, a trusted time outside the schedule's window).
TariffSchedule parseStoredTariffSchedule(const SignatureKeyring& scheduleKeys, const Json& document,
                                         const ClientPilotRuntimeBinding& binding);

}  // namespace nurv
