#pragma once
// The payment actions of a repair: the change of its method and paid state
// asked from the repairs list, and the correction of its method alone.

#include "cache/store/entity_cache_store.h"
#include "repairs/screens/actions/repair_shell.h"

#include <QCoroTask>

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

// Whether money was taken for the repair: the cached payload's payment
// status is paid or partly paid, or its paid amount is a kopeck or more; without
// a payload, the same test on the record.
bool repairHasPaymentFacts(const RepairRecord& repair, const Json* cachedPayload);

enum class RepairPaymentStateRoute {
    correctMethod,  // the method alone is corrected
    editorSave,     // the editor saves the repair with the method and status
    refused,        // a paid issue would become unpaid
};

struct RepairPaymentStateDecision {
    RepairPaymentStateRoute route = RepairPaymentStateRoute::editorSave;
    bool untouched = false;
    std::optional<std::int64_t> expectedRevision;  // the cached row's
};

// The next data mode's choice for a change to `methodLabel` and `status`,
// read from the cached repairs row (none: the record alone).
RepairPaymentStateDecision decideRepairPaymentState(const RepairRecord& repair,
                                                    const std::optional<CachedEntityRecord>& cached,
                                                    const std::string& methodLabel, const std::string& status,
                                                    bool canEditRepairs, bool administrator);

// The list's «Наличные», «Карта», «Перевод» or «Баланс» with the status
// "unpaid" or "paid". Refusals are shown, never raised.
QCoro::Task<void> changeRepairPaymentState(RepairShell* shell, RepairRecord repair, std::string methodLabel,
                                           std::string paymentStatus);

// The correction of the method alone; answers the queued operation id, none
// when it was refused or the reason prompt was cancelled.
QCoro::Task<std::optional<std::string>> correctRepairPaymentMethod(RepairShell* shell, RepairRecord repair,
                                                                   std::string method,
                                                                   std::optional<std::int64_t> expectedRevision,
                                                                   bool untouched);

}  // namespace nurv
