#include "repairs/operations/editor/repair_payment_composition.h"

#include "core/base/text.h"
#include "core/errors/server_rejection.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "repairs/operations/store/repair_ledger.h"

#include <exception>

namespace nurv {

namespace {

std::string compositionRepairServerId(const std::optional<std::string>& id) {
    return toLowerText(trimText(id.value_or(std::string())));
}

}  // namespace

std::int64_t beginRepairPaymentCompositionLoad(RepairPaymentCompositionState& state) {
    state.loading = true;
    return ++state.generation;
}

RepairPaymentCompositionRead readRepairPaymentComposition(BusinessOperationStore& store, const RepairRecord& repair) {
    RepairPaymentCompositionRead read;
    read.repairId = compositionRepairServerId(repair.local_repair_id);
    if (read.repairId.empty()) return read;
    try {
        std::int64_t revision = repair.revision;
        Money paid = repair.paid_amount;
        std::string method = repair.payment_type;
        if (const std::optional<CachedEntityRecord> row =
                store.entityCache().findCachedEntityById("repairs", read.repairId)) {
            revision = row->revision;
            const Json& storedPaid = row->payload.value("paid_amount", Json());
            if (const std::optional<Money> value = parseExactMoney(storedPaid)) paid = *value;
            const Json& storedMethod = row->payload.value("payment_method", Json());
            if (!storedMethod.is_null()) method = jsonTextForm(storedMethod);
        }
        read.composition = resolveRepairPaymentSplits(store, revision, method, read.repairId, paid);
    } catch (const std::exception& error) {
        read.failure = describeServerRejection(error);
    }
    return read;
}

bool applyRepairPaymentComposition(RepairPaymentCompositionState& state, std::int64_t generation,
                                   const std::optional<std::string>& selectedRepairServerId, bool mounted,
                                   const RepairPaymentCompositionRead& read) {
    if (!mounted || generation != state.generation) return false;
    if (read.repairId.empty()) {
        state.loading = false;
        state.message = "У ремонта нет подтверждённого серверного идентификатора. Синхронизируйте данные и повторите.";
        return true;
    }
    if (compositionRepairServerId(selectedRepairServerId) != read.repairId) return false;
    state.loading = false;
    if (read.failure) {
        state.message = *read.failure;
        return true;
    }
    state.confirmed = read.composition;
    state.editable = read.composition;
    state.changed = false;
    if (read.composition) {
        state.message.reset();
    } else {
        state.message =
            "Состав оплаты не подтверждён локальными финансовыми данными. Синхронизируйте ремонт и повторите.";
    }
    return true;
}

}  // namespace nurv
