#pragma once
// The delivery step of the drain pass. A claimed command is first checked
// against its own envelope and the session it is delivered for; nothing is
// sent before that. The server is then asked whether it already holds a
// receipt for the command, and only when it allows a retry is the command
// submitted, under its offline grant. The step ends the claim through
// exactly one transition: a recorded receipt, a probe in 60 s, or local
// attention. The codes it records are the kDelivery... constants below.

#include "commands/claims/delivery_drain.h"
#include "commands/delivery/command_delivery_records.h"

#include <QCoroTask>

namespace nurv {

class V3CommandTransport;

inline constexpr const char* kDeliveryIdentityInvalidCode = "local_command_identity_invalid";
inline constexpr const char* kDeliveryIdentityMismatchCode = "local_command_identity_mismatch";
inline constexpr const char* kDeliveryCashTransportUnavailableCode = "cash_adjudication_transport_unavailable";
inline constexpr const char* kDeliveryCloseModeUnsupportedCode = "rental_close_mode_unsupported";
inline constexpr const char* kDeliveryProbeFailedCode = "receipt_probe_failed";
inline constexpr const char* kDeliveryProbeIdentityMismatchCode = "receipt_identity_mismatch";
inline constexpr const char* kDeliveryProbeUntrustedCode = "receipt_probe_untrusted";
inline constexpr const char* kDeliveryProbeNotDurableCode = "receipt_probe_not_durable";
inline constexpr const char* kDeliveryRetryNotAllowedCode = "receipt_retry_not_allowed";
inline constexpr const char* kDeliverySubmitIndeterminateCode = "command_submit_indeterminate";
inline constexpr const char* kDeliverySubmitReceiptMissingCode = "command_submit_receipt_missing";
inline constexpr const char* kDeliveryEphemeralSubmitReceiptCode = "ephemeral_submit_receipt";
inline constexpr const char* kDeliverySubmitReceiptUntrustedCode = "command_submit_receipt_untrusted";

// The step itself. Failures that are not one of its outcomes reach the
// caller: the close mode authority's refusal, a refused recording, and a
// grant whose protector cannot answer now (the lease then runs out and the
// command is claimed again, its secret kept).
QCoro::Task<DeliveryOutcome> deliverClaimedCommand(V3CommandTransport* transport, CommandDeliveryClaim claim,
                                                   DeliveryContext context);

// The step as the drain pass runs it: a "command_lease_mismatch" ends it
// without an applied receipt; every other failure reaches the pass.
QCoro::Task<DeliveryOutcome> deliverClaimedCommandGuarded(V3CommandTransport* transport, CommandDeliveryClaim claim,
                                                          DeliveryContext context);

// The guarded step over the transport, for drainPersistedCommands.
DeliveryStep claimedCommandDeliveryStep(V3CommandTransport* transport);

// One drain pass over the transport's database with the guarded step.
QCoro::Task<DrainResult> drainPersistedCommands(V3CommandTransport* transport, PilotDrainMode mode,
                                                DeliveryContext context);

}  // namespace nurv
