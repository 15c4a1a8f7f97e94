#pragma once
// The runtime host's cash observation operations, as the rental close
// workspace calls them: queue the observation of a payout, upload the
// queued ones (merged per host), list them, read the current permit's
// prepare-before time and page through the payout history; and the
// workspace's report of one payout over them.

#include "commands/observations/cash_observation_state.h"
#include "commands/observations/cash_observation_uploads.h"
#include "commands/observations/payout_history_page.h"
#include "commands/proofs/cash_payout_permit.h"

#include <QCoroTask>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// What the workspace's report of a payout needs of the operations.
class CashObservationOperations {
public:
    virtual ~CashObservationOperations() = default;
    virtual QCoro::Task<std::string> queueCashObservation(std::string operationId) = 0;
    virtual QCoro::Task<CashObservationUploadResult> uploadCashObservations(
        std::optional<std::string> observationSha256, bool force) = 0;
    virtual QCoro::Task<std::vector<CashObservationEntry>> listCashObservationEntries() = 0;
};

// The current cash payout permit; as this client stands it fails with
// "cash_payout_prefetch_authority_changed" (raised at the call).
QCoro::Task<SignedPayloadEnvelope> readCurrentPayoutPermit();

class ClientPilotCashObservations final : public CashObservationOperations {
public:
    ClientPilotCashObservations(std::shared_ptr<ClientPilotRuntimeHost> host, CashObservationWire wire,
                                std::shared_ptr<LocalReadRunner> readRunner = unavailableLocalReadRunner());

    QCoro::Task<std::string> queueCashObservation(std::string operationId) override;
    QCoro::Task<CashObservationUploadResult> uploadCashObservations(std::optional<std::string> observationSha256,
                                                                    bool force) override;
    QCoro::Task<std::vector<CashObservationEntry>> listCashObservationEntries() override;
    QCoro::Task<Instant> currentPayoutPrepareBefore();
    QCoro::Task<std::vector<PayoutHistoryEntry>> readPayoutHistoryPage(std::optional<std::string> beforeOperationId);

    bool uploadRunning() const { return uploads_.uploadRunning(); }

private:
    std::shared_ptr<ClientPilotRuntimeHost> host_;
    CashObservationUploads uploads_;
    std::shared_ptr<LocalReadRunner> readRunner_;
};

// Reports one payout: the first entry of the operation without receipt, or
// else a newly queued observation, is uploaded alone; afterwards its entry
// must be listed (else NurvV3RentalWorkspaceException
// "cash_observation_missing"). Returns the state of every operation that
// has entries.
QCoro::Task<std::map<std::string, CashObservationState>> reportCashPayoutObservation(
    std::shared_ptr<CashObservationOperations> operations, std::string operationId);

}  // namespace nurv
