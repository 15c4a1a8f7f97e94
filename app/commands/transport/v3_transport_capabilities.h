#pragma once
// The capability set over the v3 wire: which wire versions and rental modes
// this runtime may use. Every entry point checks its capability before
// anything is built or sent (StateError) and picks the wire version and mode
// of its request.

#include "commands/transport/v3_http_transport.h"

#include <QCoroTask>

#include <cstdint>
#include <string>

namespace nurv {

struct V3CapabilityFlags {
    bool pullWire2 = false;
    bool probeWire2 = false;
    bool submitWire2 = false;
    bool rentalCreate = false;
    bool closePartialPreserve = false;
    bool closeFinalPreserveNoDeposit = false;
    bool closeFinalPreserveCashDepositReturn = false;
    bool cashAdjudication = false;
};

// The rental close modes one contract-aware call asks for.
struct V3CloseModes {
    bool partialPreserve = false;
    bool finalPreserveNoDeposit = false;
    bool finalPreserveCashDepositReturn = false;
};

class V3TransportCapabilities {
public:
    // ArgumentError "Rental sync requires atomic submit, receipt probe and
    // pull wire v2." when a rental or cash adjudication capability comes
    // without all three wire-2 capabilities.
    V3TransportCapabilities(V3HttpTransport& transport, V3CapabilityFlags flags);

    const V3CapabilityFlags& flags() const { return flags_; }

    QCoro::Task<CommandSubmitResponse> submitCommandBatch(CommandSubmitCredentials credentials,
                                                          CommandSubmitBatch batch,
                                                          Duration timeout = kV3RequestTimeout);
    QCoro::Task<CommandSubmitResponse> submitContractAwareBatch(CommandSubmitCredentials credentials,
                                                                CommandSubmitBatch batch, bool rentalCreate,
                                                                V3CloseModes modes,
                                                                Duration timeout = kV3RequestTimeout);
    QCoro::Task<CommandSubmitResponse> submitCashAdjudicationBatch(CommandSubmitCredentials credentials,
                                                                   CommandSubmitBatch batch,
                                                                   Duration timeout = kV3RequestTimeout);

    QCoro::Task<ReceiptProbeAnswer> probeReceipt(std::string deviceId, std::string deviceKey, std::string operationId,
                                                 std::string requestHash, Duration timeout = kV3RequestTimeout);
    QCoro::Task<ReceiptProbeAnswer> probeReceiptContractAware(std::string deviceId, std::string deviceKey,
                                                              std::string operationId, std::string requestHash,
                                                              V3CloseModes modes, Duration timeout = kV3RequestTimeout);
    QCoro::Task<ReceiptProbeAnswer> probeCashAdjudicationReceipt(std::string deviceId, std::string deviceKey,
                                                                 std::string operationId, std::string requestHash,
                                                                 Duration timeout = kV3RequestTimeout);

    // Always asks for kChangePullLimit changes.
    QCoro::Task<V3ChangePullResponse> pullChanges(std::string accessToken, std::string deviceId, std::string deviceKey,
                                                  std::int64_t cursor, std::string expectedOrganizationId,
                                                  Duration timeout = kV3RequestTimeout);
    QCoro::Task<V3ChangePullResponse> pullChangesContractAware(std::string accessToken, std::string deviceId,
                                                               std::string deviceKey, std::int64_t cursor,
                                                               std::string expectedOrganizationId, V3CloseModes modes,
                                                               Duration timeout = kV3RequestTimeout);

    QCoro::Task<ChangeAckReceipt> acknowledgeChanges(std::string accessToken, std::string deviceId,
                                                     std::string deviceKey, std::string expectedOrganizationId,
                                                     std::int64_t cursor, Duration timeout = kV3RequestTimeout);

private:
    bool anyRentalCapability() const;
    // Each requested close mode has its capability and at most one is asked.
    bool closeModesGranted(const V3CloseModes& modes) const;

    V3HttpTransport* transport_;
    V3CapabilityFlags flags_;
};

}  // namespace nurv
