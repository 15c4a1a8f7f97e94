#pragma once
// The pilot runtime's bootstrap drain: once its bootstrap result is proven
// to be this coordinator's, the stored commands are drained and one step of
// the change feed runs, each skipped or run as the result asks. The change
// step pulls one page in the form it chose, refuses a page in the other
// form, applies it, acknowledges exactly the applied boundary and stores an
// acknowledgement only when the server's answer names that boundary.
//
// The stored-command drain and the store's acknowledge transaction belong
// to the delivery; they enter as the interfaces below.

#include "commands/staging/change_cursor_state.h"
#include "commands/store/pilot_command_store.h"
#include "commands/transport/v3_transport_capabilities.h"
#include "commands/wire/change_pull.h"
#include "core/async/keyed_serializer.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class ClientPilotDatabase;
class SqliteDatabase;

using DeliveryDrainMode = PilotDrainMode;

// `drainExisting` for a set flag, else `skip`.
DeliveryDrainMode deliveryDrainModeOf(bool drain);

inline constexpr const char* kFrozenProtocolMismatchText =
    "NURV v3 response does not match the frozen protocol contract";

// What a bootstrap scoped the runtime to: organization, device, its integer
// scope value, and the point and actor user the rental close transport
// checks read.
struct PilotBootstrapScope {
    std::string organizationId;
    std::string deviceId;
    std::int64_t scopeValue = 0;
    std::string pointId;
    std::string actorUserId;
};

// A coordinator's identity: a fresh object per coordinator.
struct PilotCoordinatorOwner {};

struct PilotBootstrapResult {
    std::shared_ptr<const PilotCoordinatorOwner> owner;
    PilotBootstrapScope scope;
    bool drainCommands = false;
    bool drainChanges = false;
};

struct BootstrapDrainResult {};
struct ChangeAckResult {};

// The delivery's drain of the commands already stored.
class PilotCommandDrain {
public:
    virtual ~PilotCommandDrain() = default;
    virtual QCoro::Task<void> drainPersistedCommands(DeliveryDrainMode mode, PilotBootstrapScope scope) = 0;
};

// The delivery component of the change step.
class PilotChangeDelivery {
public:
    virtual ~PilotChangeDelivery() = default;
    virtual QCoro::Task<ChangeCursorState> loadChangeCursorState(std::string organizationId, std::string deviceId) = 0;
    // The three rental close transport checks, one per close mode, asked
    // without insisting (a mode under recovery asks the recovery scan).
    virtual QCoro::Task<V3CloseModes> authorizedCloseModes(PilotBootstrapScope scope) = 0;
    virtual V3CapabilityFlags featureFlags() const = 0;
    virtual QCoro::Task<V3ChangePullResponse> pullChangePage(ChangePullModes modes, std::int64_t fromCursor,
                                                             PilotBootstrapScope scope) = 0;
    // The wire-2 applier takes the whole page.
    virtual QCoro::Task<void> applyWire2Page(V3ChangePullResponse page, std::string organizationId,
                                             std::optional<std::int64_t> loginGeneration, std::string deviceId) = 0;
    // The wire-1 applier takes the page's changes and cursor values.
    virtual QCoro::Task<void> applyWire1Changes(std::vector<PulledChange> changes, std::int64_t cursor,
                                                std::int64_t headCursor, std::string organizationId,
                                                std::optional<std::int64_t> loginGeneration, std::string deviceId) = 0;
    virtual QCoro::Task<ChangeAckReceipt> acknowledgeChangeCursor(std::int64_t cursor, PilotBootstrapScope scope) = 0;
    // Records the acknowledged cursor (the pilot store's
    // storeChangeAcknowledgement, commands/database/pilot_change_feed.h).
    virtual QCoro::Task<ChangeCursorState> storeChangeAcknowledgement(std::int64_t cursor, std::string deviceId,
                                                                      std::optional<std::int64_t> loginGeneration,
                                                                      std::string organizationId) = 0;
};

// The form of the pull: a close mode counts when its transport check and
// its capability both allow it; any counted mode asks for wire 2, which the
// pull capability must allow too.
ChangePullModes chooseChangePullModes(const V3CloseModes& authorized, const V3CapabilityFlags& flags);

// The pilot coordinator as the drain sees it: its owner token, its drain
// chain (one bootstrap drain at a time) and its serial chain (pulls and
// acknowledgements one at a time).
class PilotDrainCoordinator {
public:
    PilotDrainCoordinator(std::shared_ptr<PilotCommandDrain> commands, std::shared_ptr<PilotChangeDelivery> changes)
        : owner_(std::make_shared<PilotCoordinatorOwner>()),
          commands_(std::move(commands)),
          changes_(std::move(changes)) {}

    const std::shared_ptr<const PilotCoordinatorOwner>& owner() const { return owner_; }
    // A bootstrap result of this coordinator.
    PilotBootstrapResult bootstrapResult(PilotBootstrapScope scope, bool drainCommands, bool drainChanges) const {
        return PilotBootstrapResult{owner_, std::move(scope), drainCommands, drainChanges};
    }
    PilotCommandDrain& commands() const { return *commands_; }
    const std::shared_ptr<PilotChangeDelivery>& changes() const { return changes_; }
    KeyedSerializer& drainChain() { return drainChain_; }
    KeyedSerializer& serialChain() { return serialChain_; }

private:
    std::shared_ptr<const PilotCoordinatorOwner> owner_;
    std::shared_ptr<PilotCommandDrain> commands_;
    std::shared_ptr<PilotChangeDelivery> changes_;
    KeyedSerializer drainChain_;
    KeyedSerializer serialChain_;
};

// "bootstrap_owner_mismatch" for another coordinator's result; then the
// command drain and the change step in the result's modes, one run at a
// time per coordinator. A failed command drain skips the change step.
QCoro::Task<BootstrapDrainResult> runBootstrapDrain(std::shared_ptr<PilotDrainCoordinator> coordinator,
                                                    PilotBootstrapResult result,
                                                    std::optional<std::int64_t> loginGeneration);

// One change step; nothing at all in mode `skip`. A page in the other form
// fails before it is applied; an acknowledgement that does not name the
// organization, device and applied cursor fails with
// "change_ack_identity_mismatch" and nothing is stored.
QCoro::Task<ChangeAckResult> pullAndAcknowledgeChanges(std::shared_ptr<PilotDrainCoordinator> coordinator,
                                                       DeliveryDrainMode mode, PilotBootstrapScope scope,
                                                       std::optional<std::int64_t> loginGeneration);

}  // namespace nurv
