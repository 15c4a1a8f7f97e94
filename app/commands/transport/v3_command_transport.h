#pragma once
// The delivery engine's holdings: the pilot database, the capability-gated
// v3 wire, the per-family switches, the fixed limits and durations of
// delivery, and the recovery authorizers of the three rental close modes.
// Built only by the runtime factory; construction refuses switch sets and
// durations that delivery cannot honour.

#include "commands/database/client_pilot_database.h"
#include "commands/transport/v3_transport_capabilities.h"
#include "core/base/clock.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <string>

namespace nurv {

inline constexpr int kV3DeliveryBatch = 32;
inline constexpr int kV3SubmitBatch = 100;
inline constexpr int kV3ChangePage = 64;

enum class V3RentalCloseMode { partialPreserve, finalPreserveNoDeposit, finalPreserveCashDepositReturn };

// The exact authenticated scope one close recovery question is asked for.
struct RentalCloseRecoveryQuestion {
    std::string organizationId;
    std::string deviceId;
    std::string pointId;
    std::string actorUserId;
};

// Answers whether a stored close of its mode is intact and active for the
// scope (the recovery scan).
class RentalCloseRecoveryAuthorizer {
public:
    virtual ~RentalCloseRecoveryAuthorizer() = default;
    virtual QCoro::Task<bool> hasRecoverableRentalClose(RentalCloseRecoveryQuestion question) = 0;
};

struct V3CloseModeSwitches {
    bool intake = false;
    bool recovery = false;
};

struct V3CommandTransportSwitches {
    bool pullWire2 = false;
    bool receiptProbe = false;
    bool atomicSubmit = false;
    bool rentalCreateIntake = false;
    V3CloseModeSwitches partialPreserve;
    V3CloseModeSwitches finalPreserveNoDeposit;
    V3CloseModeSwitches finalPreserveCashDepositReturn;
    bool cashAdjudicationIntake = false;
    bool cashAdjudicationRecovery = false;
};

struct V3DeliveryDurations {
    Duration commandLease = std::chrono::seconds(120);
    Duration probeRetryDelay = std::chrono::seconds(60);
    Duration requestTimeout = std::chrono::seconds(25);
};

// Gives an access token of the signed-in session; the runtime factory's
// caller decides what stands behind it.
using PilotSessionSource = std::function<QCoro::Task<std::string>()>;

struct V3CommandTransportParts {
    ClientPilotDatabase* database = nullptr;
    V3HttpTransport* http = nullptr;
    PilotSessionSource sessionSource;
    Clock* clock = nullptr;
    V3CommandTransportSwitches switches;
    V3DeliveryDurations durations;
    std::shared_ptr<RentalCloseRecoveryAuthorizer> partialPreserveRecovery;
    std::shared_ptr<RentalCloseRecoveryAuthorizer> finalPreserveNoDepositRecovery;
    std::shared_ptr<RentalCloseRecoveryAuthorizer> finalPreserveCashDepositReturnRecovery;
};

// The capability flags of a switch set: a close mode or cash adjudication
// is on when its intake or its recovery is on.
V3CapabilityFlags v3CapabilityFlagsOf(const V3CommandTransportSwitches& switches);

class V3CommandTransport {
public:
    // ArgumentError "Rental sync requires atomic submit, receipt probe and
    // pull wire v2." for a rental or cash adjudication switch without the
    // three protocol switches; then ArgumentError "Command lease must
    // outlive one bounded receipt probe and submit plus the local
    // persistence safety margin." unless 4 × request time-out + 5 s is less
    // than the lease.
    explicit V3CommandTransport(V3CommandTransportParts parts);

    ClientPilotDatabase& database() const { return *database_; }
    // Receipts of version 2 are accepted when the receipt probe or the atomic
    // submit switch is on.
    bool allowsReceiptV2() const { return allowsReceiptV2_; }
    V3TransportCapabilities& capabilities() { return capabilities_; }
    const V3TransportCapabilities& capabilities() const { return capabilities_; }
    const PilotSessionSource& sessionSource() const { return sessionSource_; }
    Clock& clock() const { return *clock_; }
    const V3CommandTransportSwitches& switches() const { return switches_; }
    const V3DeliveryDurations& durations() const { return durations_; }
    bool contractAware() const { return switches_.pullWire2; }
    int deliveryBatch() const { return kV3DeliveryBatch; }
    int submitBatch() const { return kV3SubmitBatch; }
    int changePage() const { return kV3ChangePage; }

    // Whether a rental close command of the mode may travel: with its intake
    // switch always; else only through its recovery switch and authorizer
    // for the exact scope. With `required` (the delivery step) a refusal is
    // the coded problem instead of false.
    QCoro::Task<bool> authorizeCloseModeTransport(V3RentalCloseMode mode, std::string deviceId,
                                                  std::string organizationId, std::string pointId,
                                                  std::string actorUserId, bool required);

private:
    ClientPilotDatabase* database_;
    bool allowsReceiptV2_;
    V3TransportCapabilities capabilities_;
    PilotSessionSource sessionSource_;
    Clock* clock_;
    V3CommandTransportSwitches switches_;
    V3DeliveryDurations durations_;
    std::shared_ptr<RentalCloseRecoveryAuthorizer> partialPreserveRecovery_;
    std::shared_ptr<RentalCloseRecoveryAuthorizer> finalPreserveNoDepositRecovery_;
    std::shared_ptr<RentalCloseRecoveryAuthorizer> finalPreserveCashDepositReturnRecovery_;
};

}  // namespace nurv
