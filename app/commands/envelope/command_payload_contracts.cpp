#include "commands/envelope/command_payload_contracts.h"

#include "commands/contracts/client_contracts.h"
#include "commands/contracts/rental_contracts.h"
#include "commands/envelope/command_envelope.h"
#include "core/json/contract_readers.h"

namespace nurv {

namespace {

// The cash, payroll, shop sale, repair and stock contracts, whose payload
// validators this build does not have yet: refused rather than passed
// unchecked.
bool commandPayloadContractIsUnchecked(std::string_view contract) {
    for (const char* prefix :
         {"cash_shift.", "cash_operation.", "payroll_advance.", "salary_payout.", "shop_sale.", "repair.", "stock."}) {
        if (contract.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

}  // namespace

void checkCommandPayloadContract(const CommandEnvelope& envelope) {
    const std::string& contract = envelope.contract();
    const ContractEnvelopeFacts facts{envelope.expectedRevision(), envelope.dependencies(),
                                      envelope.actorEmployeeId().has_value(), envelope.occurredAt()};
    if (contract == "rental.create.v3") {
        checkRentalCreateEnvelope(facts, parseRentalCreatePayload(envelope.payload()));
    } else if (contract == "rental.close.v3") {
        static_cast<void>(parseRentalClosePayload(envelope.payload()));
        checkRentalCloseEnvelope(facts);
    } else if (contract == "rental.cash_payout_adjudicate.v3") {
        checkCashPayoutAdjudicationEnvelope(facts, parseCashPayoutAdjudicationPayload(envelope.payload()));
    } else if (commandPayloadContractIsUnchecked(contract)) {
        throwContractFormatError(contract + " payload contract is not checked by this build");
    } else {
        validateClientFamilyPayload(contract, envelope.payload(), envelope.dependencies());
    }
}

}  // namespace nurv
