#pragma once
// Who reads for a rental workspace model session and which bikes pending
// "rental.create.v3" commands already reserve. The first authority read pins
// the session's authority digest and organization; every later read must see
// the same. The reserved bikes come through the pipeline's local read
// runner, which in this client refuses every read; the reservation body it
// would run proves each reservation row against its stored command.

#include "commands/scopes/runtime_read_scope.h"
#include "rentals/operations/authority/nurv_v3_rental_model_session.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <set>
#include <string>

namespace nurv {

class ClientPilotDatabase;
class SqliteDatabase;

// True when the SHA-256 hex of the key text is the binding's device key digest.
bool bindingDeviceKeyMatches(const ClientPilotRuntimeBinding& binding, const std::string& deviceKey);

// The session's current binding when it may read: present, intake `valid`,
// the session's device key, a grant that reads rentals, and the pinned
// authority digest when one is pinned. NurvV3RentalWorkspaceException
// "authority_unavailable" or "authority_changed" (the session invalidated
// first), or "workspace_invalidated".
QCoro::Task<ClientPilotRuntimeBinding> requireWorkspaceReadAuthority(
    std::shared_ptr<RentalWorkspaceModelSession> session);

// The reserved bikes of the pinned organization; another organization is
// NurvV3RentalWorkspaceException "reservation_scope_changed" before anything
// is read.
QCoro::Task<std::set<std::string>> readWorkspaceReservedBikeIds(std::shared_ptr<RentalWorkspaceModelSession> session,
                                                                std::string organizationId);

// The pipeline's local read runner: hands the body the organization and
// user it reads for, or refuses the read.
using ReservedBikeReadRunner =
    std::function<QCoro::Task<std::set<std::string>>(V3LocalReadBody<std::set<std::string>>)>;

// What the reserved-bike read needs of the pipeline runtime: its state, its
// binding loader, its database and its local read runner (this client's
// runV3LocalRead when empty).
struct RentalReservationRuntime {
    RuntimeReadHostStateSource host;
    RuntimeBindingLoad load;
    ClientPilotDatabase* database = nullptr;
    ReservedBikeReadRunner localRead;
};

// The reserved bikes of the binding's organization: the binding's grant
// must read rentals ("rental_reservations_authority_unavailable"), the
// runtime's scope must hold before and after, and the binding's authority
// digest must not change ("rental_reservations_authority_changed"). With
// this client's runner the read ends in "runtime_read_unavailable".
QCoro::Task<std::set<std::string>> readReservedBikeIds(RentalReservationRuntime runtime);

// The reservation body: the organization id must be a canonical UUID
// (uuid_invalid "organizationId is not a canonical UUID."); the rows are
// collected in one transaction of the pipeline's database, retried while it
// is busy.
QCoro::Task<std::set<std::string>> readReservationRows(ClientPilotDatabase* database, std::string organizationId);

// The bike ids of the organization's reservation rows, each row proven
// against its stored command (read once per operation): a "rental.create.v3"
// envelope of the organization and the row's operation whose digest is the
// stored one, whose digest, rental and items name the row. StateError
// "Reservation command is missing", "Reservation command identity is
// invalid" or "Reservation does not match its command".
std::set<std::string> collectReservedBikeIds(SqliteDatabase& transaction, const std::string& organizationId);

}  // namespace nurv
