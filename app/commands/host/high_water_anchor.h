#pragma once
// The secure high-water anchor in its credential slot: reading and writing
// the record, the conditional updates after a seal and after an
// invalidation, and the match of the stored record with a binding. Each
// update runs under the anchor lock and writes only when the slot still
// reads as it did when the caller decided (same presence, same text digest);
// otherwise it returns nothing and leaves the slot alone.

#include "commands/binding/nurv_v3_client_pilot_runtime_binding.h"
#include "commands/host/high_water_record.h"
#include "core/base/instant.h"
#include "core/secrets/credential_vault_slot.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace nurv {

// Called with what an update wrote, before the update returns; it stores
// the binding the new record names. Its failure is passed on after the
// anchor was written.
using SecureHighWaterWriteCallback = std::function<QCoro::Task<void>(SecureHighWaterReadResult)>;
using SecureHighWaterReadCallback = std::function<QCoro::Task<void>(SecureHighWaterReadResult)>;

// The slot's text as a read result; an unreadable record gives a present
// result without a record. Errors of the slot itself propagate. Callers
// run it under the anchor lock.
QCoro::Task<SecureHighWaterReadResult> readSecureHighWaterAnchor(const CredentialVaultSlot* anchor);

// Encodes the record ("secure_high_water_record_too_large" over the limit),
// stores it and returns the read result of the written text. Callers run it
// under the anchor lock.
QCoro::Task<SecureHighWaterReadResult> writeSecureHighWaterAnchor(const CredentialVaultSlot* anchor,
                                                                  SecureHighWaterRecord record);

// Reads the anchor under the anchor lock and hands the read to the callback
// while the lock is still held.
QCoro::Task<void> readAnchorUnderLock(const CredentialVaultSlot* anchor, SecureHighWaterReadCallback callback);

// True when the read holds a record that describes the binding
// (highWaterMatchesBinding).
bool secureHighWaterAnchorMatches(const SecureHighWaterReadResult& read, const ClientPilotRuntimeBinding& binding);

// After a seal: the active record of the advanced binding with the next
// record version. A payout checkpoint in the current record needs one of at
// least its count in the binding, else
// "secure_high_water_cash_payout_checkpoint_reset".
QCoro::Task<std::optional<SecureHighWaterReadResult>> writeSealedAnchor(const CredentialVaultSlot* anchor,
                                                                        ClientPilotRuntimeBinding advanced,
                                                                        SecureHighWaterReadResult expected,
                                                                        SecureHighWaterWriteCallback callback);

// What an invalidation knows besides the anchor.
struct SecureHighWaterBlockFacts {
    std::optional<ClientPilotRuntimeBinding> invalidatedBinding;
    std::string bootSessionId;
    std::string installationId;  // the host context's
    Instant now;
    std::int64_t uptimeMs = 0;
    std::string invalidationCode;
    Instant bindingTrustedServerTime;
};

// After an invalidation: the binding's own blocked record when its
// checkpoint agrees with the current record's, else the current record's
// marks (or the given facts where there is none) blocked with the code.
QCoro::Task<std::optional<SecureHighWaterReadResult>> writeBlockedAnchor(const CredentialVaultSlot* anchor,
                                                                         SecureHighWaterReadResult expected,
                                                                         SecureHighWaterBlockFacts facts,
                                                                         SecureHighWaterWriteCallback callback);

}  // namespace nurv
