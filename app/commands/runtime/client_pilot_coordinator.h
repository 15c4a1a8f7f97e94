#pragma once
// The pilot runtime proper: it owns the runtime's database holder, the v3
// command transport with its switches, the stored-command drain and the
// change step, an owner token unique to it, and a work chain on which its
// tasks run one after another. Its session task bootstraps, proves the
// bootstrap result is its own ("bootstrap_owner_mismatch" otherwise),
// drains the stored commands and runs one change step in the result's
// modes.

#include "commands/drain/bootstrap_drain.h"
#include "commands/runtime/pilot_runtime_context.h"
#include "commands/transport/v3_command_transport.h"
#include "core/async/keyed_serializer.h"
#include "core/base/clock.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace nurv {

class ApiClient;
class ClientPilotDatabase;
class V3HttpTransport;

struct ClientPilotFamilySwitches {
    bool intake = false;
    bool recovery = false;

    bool operator==(const ClientPilotFamilySwitches&) const = default;
};

// The intake and recovery switch of each command family.
struct ClientPilotSwitches {
    ClientPilotFamilySwitches closePartialPreserve;
    ClientPilotFamilySwitches closeFinalPreserveNoDeposit;
    ClientPilotFamilySwitches closeFinalPreserveCashDepositReturn;
    ClientPilotFamilySwitches cashAdjudication;
    ClientPilotFamilySwitches rentalCreate;
    bool consentPrefetchIntake = false;

    bool operator==(const ClientPilotSwitches&) const = default;
    bool anyRecovery() const;
};

struct ClientPilotCoordinatorOptions {
    std::shared_ptr<V3HttpTransport> http;
    // The three protocol switches of the transport.
    bool atomicSubmit = false;
    bool receiptProbe = false;
    bool pullWire2 = false;
    ClientPilotSwitches switches;
};

// The transport's switch set of a coordinator's options.
V3CommandTransportSwitches v3TransportSwitchesOf(const ClientPilotCoordinatorOptions& options);

class ClientPilotCoordinator;

// Bootstraps the runtime context for a coordinator; its result names the
// coordinator that started it.
using PilotRuntimeBootstrap = std::function<QCoro::Task<PilotBootstrapResult>(std::shared_ptr<ClientPilotCoordinator>)>;

class ClientPilotCoordinator : public std::enable_shared_from_this<ClientPilotCoordinator> {
public:
    // ArgumentError for a switch set or durations the transport refuses,
    // and without its database, HTTP transport, session source or delivery
    // step.
    static std::shared_ptr<ClientPilotCoordinator> create(ApiClient& api, ClientPilotCoordinatorOptions options,
                                                          std::shared_ptr<ClientPilotDatabase> database,
                                                          PilotSessionSource sessionSource,
                                                          PilotRecoveryContext context, Clock& clock);
    ClientPilotCoordinator(const ClientPilotCoordinator&) = delete;
    ClientPilotCoordinator& operator=(const ClientPilotCoordinator&) = delete;

    ApiClient& api() const { return *api_; }
    const ClientPilotCoordinatorOptions& options() const { return options_; }
    const ClientPilotSwitches& switches() const { return options_.switches; }
    // The same switches, as the feature checks read them.
    const ClientPilotSwitches& featureSwitches() const { return featureSwitches_; }
    const std::shared_ptr<ClientPilotDatabase>& database() const { return database_; }
    const PilotSessionSource& sessionSource() const { return sessionSource_; }
    V3CommandTransport& transport() const { return *transport_; }
    const std::shared_ptr<const PilotCoordinatorOwner>& owner() const { return drain_->owner(); }
    // No coordinator built here prefetches consent documents.
    bool hasConsentTask() const { return false; }
    Clock& clock() const { return *clock_; }

    // A bootstrap result of this coordinator for its own scope.
    PilotBootstrapResult bootstrapResult(bool drainCommands, bool drainChanges) const;

    // On the work chain: bootstrap, then the bootstrap drain of its result.
    QCoro::Task<void> runSessionTask(PilotRuntimeBootstrap bootstrap, std::optional<std::int64_t> loginGeneration);

private:
    ClientPilotCoordinator(ApiClient& api, ClientPilotCoordinatorOptions options,
                           std::shared_ptr<ClientPilotDatabase> database, PilotSessionSource sessionSource,
                           PilotRecoveryContext context, Clock& clock);

    ApiClient* api_;
    ClientPilotCoordinatorOptions options_;
    ClientPilotSwitches featureSwitches_;
    std::shared_ptr<ClientPilotDatabase> database_;
    PilotSessionSource sessionSource_;
    PilotRecoveryContext context_;
    Clock* clock_;
    std::shared_ptr<V3CommandTransport> transport_;
    std::shared_ptr<PilotDrainCoordinator> drain_;
    KeyedSerializer workChain_;
};

}  // namespace nurv
