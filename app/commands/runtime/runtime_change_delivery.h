#pragma once
// The runtime's side of the change step: cursors, staging, application and
// the acknowledgement's record go to the pilot file's change feed store;
// pulls and acknowledgements go over the runtime's v3 transport with the
// session's access token; the close modes a pull may ask for are the
// transport's close checks, asked without insisting.

#include "commands/drain/bootstrap_drain.h"
#include "commands/runtime/pilot_runtime_context.h"
#include "commands/transport/v3_command_transport.h"

#include <memory>
#include <utility>

namespace nurv {

class RuntimeChangeDelivery final : public PilotChangeDelivery {
public:
    RuntimeChangeDelivery(std::shared_ptr<ClientPilotDatabase> database, std::shared_ptr<V3HttpTransport> http,
                          std::shared_ptr<V3CommandTransport> transport, PilotRecoveryContext context)
        : database_(std::move(database)),
          http_(std::move(http)),
          transport_(std::move(transport)),
          context_(std::move(context)) {}

    QCoro::Task<ChangeCursorState> loadChangeCursorState(std::string organizationId, std::string deviceId) override;
    QCoro::Task<V3CloseModes> authorizedCloseModes(PilotBootstrapScope scope) override;
    V3CapabilityFlags featureFlags() const override;
    // A wire-1 pull is the wire-1 form even when the pull wire-2 switch is
    // on (a runtime recovering only cash adjudications); a wire-2 pull asks
    // for one close mode: the cash deposit return before the final mode
    // without deposit, either before the partial mode.
    QCoro::Task<V3ChangePullResponse> pullChangePage(ChangePullModes modes, std::int64_t fromCursor,
                                                     PilotBootstrapScope scope) override;
    QCoro::Task<void> applyWire2Page(V3ChangePullResponse page, std::string organizationId,
                                     std::optional<std::int64_t> loginGeneration, std::string deviceId) override;
    QCoro::Task<void> applyWire1Changes(std::vector<PulledChange> changes, std::int64_t cursor, std::int64_t headCursor,
                                        std::string organizationId, std::optional<std::int64_t> loginGeneration,
                                        std::string deviceId) override;
    QCoro::Task<ChangeAckReceipt> acknowledgeChangeCursor(std::int64_t cursor, PilotBootstrapScope scope) override;
    QCoro::Task<ChangeCursorState> storeChangeAcknowledgement(std::int64_t cursor, std::string deviceId,
                                                              std::optional<std::int64_t> loginGeneration,
                                                              std::string organizationId) override;

private:
    std::shared_ptr<ClientPilotDatabase> database_;
    std::shared_ptr<V3HttpTransport> http_;
    std::shared_ptr<V3CommandTransport> transport_;
    PilotRecoveryContext context_;
};

}  // namespace nurv
