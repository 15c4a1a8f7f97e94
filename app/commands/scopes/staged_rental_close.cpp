/*
 * Checks the input of a final rental close and answers the close operations with fixed refusals.
 * makeStagedRentalClose passes its conditions through requireStagedClose and hands the fields back
 * unchanged, so nothing is trimmed or lower-cased on the way. Staging and the prompt handle return
 * a failed result, while the permit prefetch throws from inside the credential target's lock
 * chain. No state is kept between calls.
 */
#include "commands/scopes/staged_rental_close.h"

#include "commands/binding/binding_field_rules.h"
#include "commands/fields/command_syntax.h"
#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"

#include <set>
#include <utility>

namespace nurv {
namespace {

// The rental's revision must stay below this limit, while an item's may reach it: 2147483646 is
// the highest rental revision accepted, and 2147483647 still passes for an item.
constexpr std::int64_t kStagedCloseRevisionLimit = 2147483647;
constexpr std::int64_t kStagedCloseMaxKopecks = 999999999999;
constexpr std::size_t kStagedCloseMaxItems = 100;

void requireStagedClose(bool holds, const char* message) {
    if (!holds) throw FormatError(message);
}

// The co_return is never reached, but it makes this function a coroutine: the exception is then
// kept in the task and comes out where the task is awaited, not at the call itself.
QCoro::Task<void> stagedClosePrefetchRefusal() {
    raisePayoutPermitUnavailable("cash_payout_prefetch_disabled");
    co_return;
}

}  // namespace

// StagedRentalClose is a plain aggregate that anyone can fill, so these rules hold just for values
// that went through here.
StagedRentalClose makeStagedRentalClose(StagedRentalClose fields) {
    requireStagedClose(isCanonicalUuidText(fields.operationId) && isCanonicalUuidText(fields.rentalId) &&
                           isCanonicalUuidText(fields.sourceOperationId),
                       "Invalid staged rental close identity.");
    requireStagedClose(!fields.shiftId || isCanonicalUuidText(*fields.shiftId), "Invalid staged rental close shift.");
    // The close contract accepts the top revision, but a staged close must
    // leave room for the revision it produces.
    requireStagedClose(fields.expectedRentalRevision >= 1 && fields.expectedRentalRevision < kStagedCloseRevisionLimit,
                       "Invalid staged rental close limits.");
    requireStagedClose(fields.amountKopecks >= 0 && fields.amountKopecks <= kStagedCloseMaxKopecks,
                       "Invalid staged rental close limits.");
    requireStagedClose(!fields.returnedItems.empty() && fields.returnedItems.size() <= kStagedCloseMaxItems,
                       "Invalid staged rental close limits.");
    requireStagedClose(
        isLowerHexSha256Text(fields.priceEvidenceSha256) && isLowerHexSha256Text(fields.settlementSha256),
        "Invalid staged rental close limits.");
    std::set<std::string> rentalItemIds;
    std::set<std::string> bikeIds;
    for (const StagedRentalCloseItem& item : fields.returnedItems) {
        // The inserts stand last, so an id is recorded after its format and revision have passed.
        // A second item with the same bike is refused even when its rental item id differs.
        requireStagedClose(isCanonicalUuidText(item.rentalItemId) && isCanonicalUuidText(item.bikeId) &&
                               item.expectedRevision >= 1 && item.expectedRevision <= kStagedCloseRevisionLimit &&
                               rentalItemIds.insert(item.rentalItemId).second && bikeIds.insert(item.bikeId).second,
                           "Invalid staged rental close item.");
    }
    // The deposit starts at 1 kopeck, whereas amountKopecks above may be 0.
    requireStagedClose(fields.heldCashDepositKopecks >= 1 && fields.heldCashDepositKopecks <= kStagedCloseMaxKopecks,
                       "Invalid staged held cash deposit amount.");
    return fields;
}

ProtectedCloseOperationResult stageProtectedRentalClose(const StagedRentalClose& /*close*/,
                                                        const std::string& /*payoutPermit*/) {
    return {false, "rental_close_staging_disabled", "Protected rental close staging is disabled."};
}

ProtectedCloseOperationResult consumeCashPayoutPromptHandle() {
    return {false, "cash_payout_prompt_not_authorized", "A successfully consumed fresh payout handle is required."};
}

void raisePayoutPermitUnavailable(const std::string& code) {
    throw NurvV3ClientPilotMutationException(
        code, "Cash payout permit is unavailable for the current protected rental context.");
}

QCoro::Task<void> fetchCashPayoutPermit(KeyedSerializer* credentialTargetLock, std::string credentialTarget) {
    // The lock pointer is used unchecked, so it must not be null.
    co_await credentialTargetLock->run<void>(std::move(credentialTarget), stagedClosePrefetchRefusal);
}

}  // namespace nurv
