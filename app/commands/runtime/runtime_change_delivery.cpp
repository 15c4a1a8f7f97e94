/*
 * Carries out the change step's calls by joining the pilot database, the HTTP transport and the v3
 * command transport. Calls that take a bootstrap scope check it against the context before they
 * ask for a token or use the device key. A pulled page is first staged and then applied, with the
 * same steps for both wire forms and a different group limit. Acknowledging to the server and
 * recording that acknowledgement locally are separate calls, so one can succeed without the other.
 */
#include "commands/runtime/runtime_change_delivery.h"

#include "commands/database/pilot_change_feed.h"
#include "commands/staging/staged_change.h"
#include "commands/store/pilot_change_staging.h"

namespace nurv {

namespace {

// Keeps the order in which the changes were pulled; an empty page gives an empty list.
std::vector<Json> runtimeChangeMaps(const std::vector<PulledChange>& changes) {
    std::vector<Json> maps;
    maps.reserve(changes.size());
    for (const PulledChange& change : changes) maps.push_back(pulledChangeToJson(change));
    return maps;
}

// One close mode of those the pull may ask for (the contract-aware pull
// takes at most one).
V3CloseModes runtimeSingleCloseMode(const ChangePullModes& modes) {
    // The first mode that is on wins: with the cash deposit return and the partial mode both on,
    // only the cash deposit return is set. With no mode on, the last branch copies false and the
    // result asks for none.
    V3CloseModes one;
    if (modes.finalPreserveCashDepositReturn) {
        one.finalPreserveCashDepositReturn = true;
    } else if (modes.finalPreserveNoDeposit) {
        one.finalPreserveNoDeposit = true;
    } else {
        one.partialPreserve = modes.partialPreserve;
    }
    return one;
}

}  // namespace

QCoro::Task<ChangeCursorState> RuntimeChangeDelivery::loadChangeCursorState(std::string organizationId,
                                                                            std::string deviceId) {
    // The namespace qualifier is needed: inside this class the bare name finds the member, not the
    // store's free function. The store gets a raw pointer, so this object must live until the task
    // has finished.
    co_return co_await nurv::loadChangeCursorState(database_.get(), std::move(organizationId), std::move(deviceId));
}

QCoro::Task<V3CloseModes> RuntimeChangeDelivery::authorizedCloseModes(PilotBootstrapScope scope) {
    // The scope is checked before the transport is asked, so a foreign scope ends here with an
    // exception and no mode is looked up.
    const DeliveryContext delivery = deliveryContextFor(context_, scope);
    V3CloseModes modes;
    // The three checks run one after another, and an exception from one ends the whole call
    // without a partial result.
    modes.partialPreserve = co_await transport_->authorizeCloseModeTransport(
        V3RentalCloseMode::partialPreserve, delivery.deviceId, delivery.organizationId, delivery.pointId,
        delivery.actorUserId, false);
    modes.finalPreserveNoDeposit = co_await transport_->authorizeCloseModeTransport(
        V3RentalCloseMode::finalPreserveNoDeposit, delivery.deviceId, delivery.organizationId, delivery.pointId,
        delivery.actorUserId, false);
    modes.finalPreserveCashDepositReturn = co_await transport_->authorizeCloseModeTransport(
        V3RentalCloseMode::finalPreserveCashDepositReturn, delivery.deviceId, delivery.organizationId, delivery.pointId,
        delivery.actorUserId, false);
    co_return modes;
}

V3CapabilityFlags RuntimeChangeDelivery::featureFlags() const { return transport_->capabilities().flags(); }

QCoro::Task<V3ChangePullResponse> RuntimeChangeDelivery::pullChangePage(ChangePullModes modes, std::int64_t fromCursor,
                                                                        PilotBootstrapScope scope) {
    const DeliveryContext delivery = deliveryContextFor(context_, scope);
    // The first call returns the session source and the second runs it, so each pull asks for the
    // token anew, and only after the scope has passed.
    std::string accessToken = co_await transport_->sessionSource()();
    // The wire-1 branch sends a default mode set, so close modes set in the argument do not reach
    // that request.
    if (!modes.wire2) {
        co_return co_await http_->pullChanges(std::move(accessToken), ChangePullModes{}, fromCursor, delivery.deviceId,
                                              delivery.deviceKey, delivery.organizationId);
    }
    co_return co_await transport_->capabilities().pullChangesContractAware(
        std::move(accessToken), delivery.deviceId, delivery.deviceKey, fromCursor, delivery.organizationId,
        runtimeSingleCloseMode(modes));
}

QCoro::Task<void> RuntimeChangeDelivery::applyWire2Page(V3ChangePullResponse page, std::string organizationId,
                                                        std::optional<std::int64_t> loginGeneration,
                                                        std::string deviceId) {
    // Staging must finish before the groups are applied; if it throws, nothing from this call is
    // applied. The ids are passed unmoved here because the second call still needs them.
    co_await stageChangePage(database_.get(), organizationId, deviceId, page.headCursor, page.cursor,
                             runtimeChangeMaps(page.changes), loginGeneration, kStagedGroupLimitSchema2);
    co_await applyStagedChangeGroups(database_.get(), std::move(organizationId), std::move(deviceId), loginGeneration,
                                     kStagedApplyMaxGroups);
}

QCoro::Task<void> RuntimeChangeDelivery::applyWire1Changes(std::vector<PulledChange> changes, std::int64_t cursor,
                                                           std::int64_t headCursor, std::string organizationId,
                                                           std::optional<std::int64_t> loginGeneration,
                                                           std::string deviceId) {
    // The store takes the head cursor before the page cursor, the reverse of this method's
    // parameters. Both are 64-bit integers, so a swap would compile unnoticed.
    co_await stageChangePage(database_.get(), organizationId, deviceId, headCursor, cursor, runtimeChangeMaps(changes),
                             loginGeneration, kStagedGroupLimitSchema1);
    co_await applyStagedChangeGroups(database_.get(), std::move(organizationId), std::move(deviceId), loginGeneration,
                                     kStagedApplyMaxGroups);
}

QCoro::Task<ChangeAckReceipt> RuntimeChangeDelivery::acknowledgeChangeCursor(std::int64_t cursor,
                                                                             PilotBootstrapScope scope) {
    const DeliveryContext delivery = deliveryContextFor(context_, scope);
    std::string accessToken = co_await transport_->sessionSource()();
    co_return co_await transport_->capabilities().acknowledgeChanges(
        std::move(accessToken), delivery.deviceId, delivery.deviceKey, delivery.organizationId, cursor);
}

QCoro::Task<ChangeCursorState> RuntimeChangeDelivery::storeChangeAcknowledgement(
    std::int64_t cursor, std::string deviceId, std::optional<std::int64_t> loginGeneration,
    std::string organizationId) {
    // The argument order differs from this method's own: organization, device, cursor, generation.
    // The two ids are both strings, so the compiler would not catch them exchanged.
    co_return co_await nurv::storeChangeAcknowledgement(database_.get(), std::move(organizationId), std::move(deviceId),
                                                        cursor, loginGeneration);
}

}  // namespace nurv
