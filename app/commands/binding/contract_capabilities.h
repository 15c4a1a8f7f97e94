#pragma once
// The server's contract capabilities: whether the pipeline is enabled, how
// clients are selected, the preferred transport, the accepted contracts and
// the rental close mode, the batch and grant limits, two feature switches
// and the server's time. Read strictly (ContractFormatError); the snapshot
// a runtime binding stores is its sorted encoding.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct ContractCapabilities {
    std::int64_t schemaVersion = 1;
    bool enabled = false;
    std::string selectionMode;       // canary or all
    std::string preferredTransport;  // legacy_sync or nurv_v3_commands
    std::vector<std::string> acceptedContracts;
    std::map<std::string, std::vector<std::string>> contractModes;  // schema 2 only
    std::int64_t maxBatch = 0;
    std::int64_t offlineGrantTtlMinutes = 0;
    bool sharedReceiptNamespace = false;
    bool blacklistExpirySupported = false;
    Instant serverTime;

    bool operator==(const ContractCapabilities&) const = default;
};

ContractCapabilities readContractCapabilities(const Json& value);

// All keys in their order, "contract_modes" only for schema 2, accepted
// contracts as held, "server_time" in the server's "+00:00" form.
Json encodeContractCapabilities(const ContractCapabilities& capabilities);

// The same with "accepted_contracts" sorted; a duplicate raises
// "runtime_binding_array_not_unique".
Json encodeCapabilitySnapshot(const ContractCapabilities& capabilities);

// The single mode listed under "rental.close.v3" (schema 2), else nothing.
std::optional<std::string> capabilityCloseMode(const ContractCapabilities& capabilities);

// Unique; the whole client family; all of the back-office family or none;
// nothing beyond those and the three rental contracts.
bool acceptedContractsSupported(const std::vector<std::string>& acceptedContracts);

// What the binding's capability and consent terms permit of the grant's
// allowed command kinds.
struct AllowedKindFlags {
    bool cashPayoutAdjudicateAccepted = false;
    bool cashShiftOpenAccepted = false;
    bool profileConsentCapability = false;
    bool closeModePartialPreserve = false;
    bool closeModeFinalPreserveCashDepositReturn = false;
    bool closeModeFinalPreserveNoDeposit = false;
    bool rentalCreateAccepted = false;
};

// Not empty, no duplicates, and every kind permitted by its rule.
bool allowedKindsCompatible(const std::vector<std::string>& allowedCommandKinds, const AllowedKindFlags& flags);

}  // namespace nurv
