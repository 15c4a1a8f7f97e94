#pragma once
// The input of a protected final rental close with a cash deposit return,
// checked when it is built, and the close operations that are switched off
// in this client: staging, the cash payout permit prefetch and the payout
// prompt handle. They keep their checks and give their fixed failures.

#include "core/async/keyed_serializer.h"

#include <QCoroTask>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct StagedRentalCloseItem {
    std::string rentalItemId;
    std::string bikeId;
    std::int64_t expectedRevision = 0;

    bool operator==(const StagedRentalCloseItem&) const = default;
};

struct StagedRentalClose {
    std::string operationId;  // random UUID version 4, one per distinct prompt input
    std::string rentalId;
    std::string sourceOperationId;
    std::optional<std::string> shiftId;
    std::int64_t expectedRentalRevision = 0;
    std::int64_t amountKopecks = 0;
    std::vector<StagedRentalCloseItem> returnedItems;
    std::string priceEvidenceSha256;
    std::string settlementSha256;
    std::int64_t heldCashDepositKopecks = 0;
    std::optional<std::string> comment;

    bool operator==(const StagedRentalClose&) const = default;
};

// Checks the fields in order and returns them; the first failing check
// raises a FormatError with its message ("Invalid staged rental close
// identity.", "... shift.", "... limits.", "... item.", "Invalid staged held
// cash deposit amount.").
StagedRentalClose makeStagedRentalClose(StagedRentalClose fields);

// What a disabled protected operation answers.
struct ProtectedCloseOperationResult {
    bool succeeded = false;
    std::string code;
    std::string message;
};

// Always the failed result "rental_close_staging_disabled".
ProtectedCloseOperationResult stageProtectedRentalClose(const StagedRentalClose& close,
                                                        const std::string& payoutPermit);

// Always the failed result "cash_payout_prompt_not_authorized".
ProtectedCloseOperationResult consumeCashPayoutPromptHandle();

// Raises NurvV3ClientPilotMutationException with the code and the message
// "Cash payout permit is unavailable for the current protected rental
// context.".
[[noreturn]] void raisePayoutPermitUnavailable(const std::string& code);

// Runs under the binding's credential target lock (the given chain and
// target) and fails with "cash_payout_prefetch_disabled".
QCoro::Task<void> fetchCashPayoutPermit(KeyedSerializer* credentialTargetLock, std::string credentialTarget);

}  // namespace nurv
