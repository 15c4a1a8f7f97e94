/*
 * Routes an envelope to the payload check that belongs to its contract name, handing over a small
 * set of envelope facts so that those checks need not know CommandEnvelope.
 */
#include "commands/envelope/command_payload_contracts.h"

#include "commands/contracts/client_contracts.h"
#include "commands/contracts/family_contracts.h"
#include "commands/contracts/rental_contracts.h"
#include "commands/envelope/command_envelope.h"

namespace nurv {

void checkCommandPayloadContract(const CommandEnvelope& envelope) {
    const std::string& contract = envelope.contract();
    const ContractEnvelopeFacts facts{envelope.expectedRevision(), envelope.dependencies(),
                                      envelope.actorEmployeeId().has_value(), envelope.occurredAt()};
    if (contract == "rental.create.v3") {
        checkRentalCreateEnvelope(facts, parseRentalCreatePayload(envelope.payload()));
    } else if (contract == "rental.close.v3") {
        // Parsed only for the refusals it may raise; the close rule reads the facts alone.
        static_cast<void>(parseRentalClosePayload(envelope.payload()));
        checkRentalCloseEnvelope(facts);
    } else if (contract == "rental.cash_payout_adjudicate.v3") {
        checkCashPayoutAdjudicationEnvelope(facts, parseCashPayoutAdjudicationPayload(envelope.payload()));
    } else if (isFamilyContract(contract)) {
        checkFamilyContract(contract, envelope.payload(), facts);
    } else {
        // Catch-all: a frozen name that no earlier branch claims lands here.
        validateClientFamilyPayload(contract, envelope.payload(), envelope.dependencies());
    }
}

}  // namespace nurv
