/*
 * Decides whether protected rental data may be read and gathers the reserved bikes, in two layers.
 * On the session side, the authority read pins a digest and an organization on the session, and
 * the reserved-bike read depends on that pinned organization before it calls the session's reader.
 * On the pipeline side, a runner executes the reservation body between two loads of the binding,
 * and the result is given out only if the authority stayed the same. The body ends in a collector
 * that returns a complete set or throws, never a partial one.
 */
#include "rentals/operations/authority/nurv_v3_rental_reservations.h"

#include "commands/database/client_pilot_database.h"
#include "commands/database/pilot_write_retry.h"
#include "commands/envelope/command_envelope.h"
#include "commands/scopes/authority_digests.h"
#include "commands/staging/pilot_coded_readers.h"
#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/crypto/digests.h"
#include "core/errors/errors_pilot.h"

#include <exception>
#include <map>
#include <optional>
#include <vector>

namespace nurv {

namespace {

// Steps 2 to 6 of the authority read; any failure invalidates the session.
ClientPilotRuntimeBinding pinReadAuthority(RentalWorkspaceModelSession& session,
                                           const std::optional<ClientPilotRuntimeBinding>& binding) {
    // Checked again here because the caller has awaited the binding provider, and the session may
    // have been closed or invalidated meanwhile.
    checkWorkspaceCurrent(session);
    // The presence test comes first, so an absent binding is not dereferenced and ends in
    // "authority_unavailable" like a rejected one.
    const bool intakeValid = binding && session.cacheConfig.bindingRules.intakeIsValid(*binding) &&
                             bindingDeviceKeyMatches(*binding, session.deviceKey);
    if (!intakeValid || !grantAllowsProtectedRentalRead(binding->fields().grant)) {
        throw NurvV3RentalWorkspaceException("authority_unavailable");
    }
    const std::string digest = clientDirectoryAuthorityDigest(*binding);
    // The first successful call finds nothing pinned and stores its digest; later calls must
    // produce the same one. A refused binding leaves the pinned digest and organization untouched.
    if (session.authorityDigest && *session.authorityDigest != digest) {
        throw NurvV3RentalWorkspaceException("authority_changed");
    }
    session.authorityDigest = digest;
    session.organizationId = binding->fields().finalBootstrap.organizationId;
    return *binding;
}

constexpr const char* kReservedBikeContract = "rental.create.v3";

// The body the runner runs: the runner's organization and user must be B1's
// grant's, then the reservation rows are read.
QCoro::Task<std::set<std::string>> checkReservationReadScope(ClientPilotDatabase* database,
                                                             ClientPilotRuntimeBinding first,
                                                             std::string organizationId, std::string userId) {
    const OfflineActorGrant& grant = first.fields().grant;
    // The runner supplies these two ids on its own, so they are compared with the grant captured
    // before the read began; a difference means the rows would belong to another scope.
    if (organizationId != grant.organizationId || userId != grant.userId) {
        throw NurvV3ClientPilotMutationException("rental_reservations_authority_changed", "Rental scope changed.");
    }
    // Without the pipeline's database there is no local read model.
    if (!database) refuseV3LocalRead();
    co_return co_await readReservationRows(database, std::move(organizationId));
}

// A text column of a row; none for any other value.
std::optional<std::string> reservationText(const Json& row, const char* column) {
    const Json* value = findMember(row, column);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// A reservation's command and its envelope digest.
struct ReservationCommand {
    CommandEnvelope envelope;
    std::string sha256;
};

// The stored command of a reservation's operation, proven to be the
// organization's "rental.create.v3" of that operation with its stored digest.
ReservationCommand readReservationCommand(SqliteDatabase& db, const std::string& organizationId,
                                          const std::string& operationId) {
    const std::vector<Json> rows = db.query(
        "SELECT envelope_json, envelope_sha256 FROM nurv_v3_commands WHERE operation_id=? AND organization_id=?",
        {operationId, organizationId});
    // Both no row and several rows are refused, so the single row read below is unambiguous.
    if (rows.size() != 1) throw StateError("Reservation command is missing");
    const std::optional<std::string> text = reservationText(rows.front(), "envelope_json");
    const std::optional<std::string> digest = reservationText(rows.front(), "envelope_sha256");
    std::optional<CommandEnvelope> envelope;
    try {
        // Missing text or a parse failure leaves the envelope empty, and the identity check below
        // then reports it with the same error as a wrong command.
        if (text) envelope = parseCommandEnvelope(Json::parse(*text));
    } catch (const std::exception&) {
        // An unreadable envelope is not the reservation's command.
    }
    // The digest is computed anew from the parsed envelope and compared with the stored column, so
    // a stored command whose content no longer agrees with its digest is refused. The identity
    // fields are taken from the envelope itself, not just from the columns the query matched on.
    if (!envelope || envelope->contract() != kReservedBikeContract || envelope->organizationId() != organizationId ||
        envelope->operationId() != operationId || !digest || commandEnvelopeSha256(*envelope) != *digest) {
        throw StateError("Reservation command identity is invalid");
    }
    return {*envelope, *digest};
}

// True when the row names the command: its digest, its rental and one of its
// items' bikes.
bool reservationMatchesCommand(const Json& row, const ReservationCommand& command) {
    const std::optional<std::string> digest = reservationText(row, "envelope_sha256");
    const std::optional<std::string> rentalId = reservationText(row, "rental_id");
    const std::optional<std::string> bikeId = reservationText(row, "bike_id");
    const Json& payload = command.envelope.payload();
    if (!digest || *digest != command.sha256) return false;
    // Testing the row's id first matters: two absent values would compare equal, and a row without
    // a rental would match a payload without one. The bike id below is guarded for the same
    // reason.
    if (!rentalId || reservationText(payload, "rental_id") != rentalId) return false;
    const Json* items = findMember(payload, "items");
    if (!bikeId || !items || !items->is_array()) return false;
    // One matching item is enough, since a row names a single bike. For a command with bikes A and
    // B, a row for A or for B matches and a row for C does not.
    for (const Json& item : *items) {
        if (reservationText(item, "bike_id") == bikeId) return true;
    }
    return false;
}

}  // namespace

// The binding holds only a digest of the device key, so the session's key is hashed and the two
// texts are compared exactly.
bool bindingDeviceKeyMatches(const ClientPilotRuntimeBinding& binding, const std::string& deviceKey) {
    return sha256HexOfText(deviceKey) == binding.fields().deviceKeySha256;
}

// The session is pinned only after the provider has answered, and the pinning itself happens
// without a further wait. Failures of the provider and of the pinning both leave through one
// handler, so a caller that gets an exception from here also finds its contexts blocked.
QCoro::Task<ClientPilotRuntimeBinding> requireWorkspaceReadAuthority(
    std::shared_ptr<RentalWorkspaceModelSession> session) {
    checkWorkspaceCurrent(*session);
    std::optional<ClientPilotRuntimeBinding> binding;
    std::exception_ptr failure;
    try {
        binding = co_await session->bindingProvider();
    } catch (...) {
        // Kept rather than thrown at once, so that it is rethrown inside the block below and
        // invalidates the session like any other failure; the caller still receives the provider's
        // own exception.
        failure = std::current_exception();
    }
    try {
        if (failure) std::rethrow_exception(failure);
        co_return pinReadAuthority(*session, binding);
    } catch (...) {
        // Does nothing if the check inside the pinning has already invalidated the session.
        raiseRentalContextInvalidation(*session);
        throw;
    }
}

QCoro::Task<std::set<std::string>> readWorkspaceReservedBikeIds(std::shared_ptr<RentalWorkspaceModelSession> session,
                                                                std::string organizationId) {
    checkWorkspaceCurrent(*session);
    // An organization that is not pinned yet differs from any text, so calling this before a
    // successful requireWorkspaceReadAuthority is refused as well.
    if (session->organizationId != organizationId) {
        throw NurvV3RentalWorkspaceException("reservation_scope_changed");
    }
    if (!session->reservedBikeReader) refuseV3LocalRead();
    const std::set<std::string> reserved = co_await session->reservedBikeReader();
    // The session may have ended during the wait; the set is then dropped instead of being
    // returned to a stale workspace.
    checkWorkspaceCurrent(*session);
    co_return reserved;
}

QCoro::Task<std::set<std::string>> readReservedBikeIds(RentalReservationRuntime runtime) {
    // Taken before the binding is loaded, so a change of epoch or generation during that load is
    // measured against the earlier state. If the epoch was 7 here and is 8 after the load, the
    // capture still holds 7.
    const RuntimeReadHostState start = runtime.host();
    const std::optional<ClientPilotRuntimeBinding> first = co_await runtime.load();
    if (!first || !grantAllowsProtectedRentalRead(first->fields().grant)) {
        throw NurvV3ClientPilotMutationException("rental_reservations_authority_unavailable",
                                                 "Protected rental read authority is unavailable.");
    }
    RuntimeReadCapture capture;
    capture.deviceId = first->fields().grant.deviceId;
    capture.organizationId = first->fields().grant.organizationId;
    capture.contextEpoch = start.contextEpoch;
    capture.lifecycleGeneration = start.lifecycleGeneration;
    ensureRuntimeReadScopeCurrent(runtime.host(), capture);
    const ClientPilotRuntimeBinding firstBinding = *first;
    ClientPilotDatabase* database = runtime.database;
    // The lambda is not a coroutine itself: it passes its captures by value to one, whose frame
    // then owns them for the whole read.
    const V3LocalReadBody<std::set<std::string>> body = [database, firstBinding](std::string organizationId,
                                                                                 std::string userId) {
        return checkReservationReadScope(database, firstBinding, std::move(organizationId), std::move(userId));
    };
    const ReservedBikeReadRunner runner =
        runtime.localRead ? runtime.localRead : ReservedBikeReadRunner(runV3LocalRead<std::set<std::string>>);
    const std::set<std::string> reserved = co_await runner(body);
    // The binding is loaded a second time because the authority may have changed while the runner
    // worked; an absent binding counts as a change, and the set already read is discarded.
    const std::optional<ClientPilotRuntimeBinding> second = co_await runtime.load();
    if (!second || clientDirectoryAuthorityDigest(*second) != clientDirectoryAuthorityDigest(firstBinding)) {
        throw NurvV3ClientPilotMutationException("rental_reservations_authority_changed",
                                                 "Rental authority changed during read.");
    }
    // The second load was another wait, so the scope is compared once more with the capture before
    // the result leaves.
    ensureRuntimeReadScopeCurrent(runtime.host(), capture);
    co_return reserved;
}

QCoro::Task<std::set<std::string>> readReservationRows(ClientPilotDatabase* database, std::string organizationId) {
    // Validated before the database is opened, so a malformed id costs no connection.
    const std::string organization = requireCanonicalUuid(Json(organizationId), "organizationId");
    std::shared_ptr<SqliteDatabase> connection = co_await database->openClientPilotDatabaseShared();
    // May run more than once while the database is busy. It builds a new set on each run, so an
    // abandoned attempt leaves nothing behind in the result.
    auto collect = [organization](SqliteDatabase& db) { return collectReservedBikeIds(db, organization); };
    co_return co_await retrySqliteWriteOnBusy(connection, &database->clock(), collect);
}

std::set<std::string> collectReservedBikeIds(SqliteDatabase& transaction, const std::string& organizationId) {
    const std::vector<Json> rows = transaction.query(
        "SELECT operation_id, rental_id, bike_id, envelope_sha256 FROM nurv_v3_rental_bike_reservations "
        "WHERE organization_id=?",
        {organizationId});
    // Commands already proven, by operation id: three rows of one operation lead to one command
    // query, while the row itself is still compared each time.
    std::map<std::string, ReservationCommand> commands;
    std::set<std::string> reserved;
    for (const Json& row : rows) {
        // A row without a text operation id is not skipped; it goes through the same command
        // lookup as the others.
        const std::string operationId = reservationText(row, "operation_id").value_or(std::string());
        auto command = commands.find(operationId);
        if (command == commands.end()) {
            command =
                commands.emplace(operationId, readReservationCommand(transaction, organizationId, operationId)).first;
        }
        // One row that does not match ends the whole read, so a bike is not silently missing from
        // the answer.
        if (!reservationMatchesCommand(row, command->second)) {
            throw StateError("Reservation does not match its command");
        }
        // The match above succeeds only when the row has a text bike id, which is what permits the
        // dereference. Two rows for the same bike give one entry.
        reserved.insert(*reservationText(row, "bike_id"));
    }
    return reserved;
}

}  // namespace nurv
