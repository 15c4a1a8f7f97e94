#pragma once
// The payload contract check of an envelope's contract group, run by
// parseCommandEnvelope after the envelope-level revision rules.

namespace nurv {

class CommandEnvelope;

// Raises ContractFormatError when the payload or the contract's own envelope
// rule fails.
void checkCommandPayloadContract(const CommandEnvelope& envelope);

}  // namespace nurv
