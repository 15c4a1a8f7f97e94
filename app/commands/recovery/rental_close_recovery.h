#pragma once
// The recovery scan of stored rental closes: before a stored close of a
// mode may leave the device, one write transaction re-verifies every stored
// close of the organization and device and everything that hangs on it
// (envelope, staged close rules, shadow, return overlays, latest receipt,
// runtime audit and grant). Any deviation stops the scan with its coded
// problem; nothing is written or repaired. The answer is whether an intact
// close of the mode is still active for the signed-in point and user.

#include "commands/database/client_pilot_database.h"
#include "commands/transport/v3_command_transport.h"
#include "core/sqlite/sqlite_database.h"

#include <QCoroTask>

#include <memory>
#include <string>

namespace nurv {

// The scan inside the caller's transaction (ids already checked).
bool scanRecoverableRentalCloses(SqliteDatabase& transaction, const ClientPilotDatabase& database,
                                 const std::string& deviceId, const std::string& organizationId,
                                 const std::string& pointId, const std::string& userId, bool finalReturn,
                                 bool cashDepositReturn);

// The four ids must be canonical UUIDs ("uuid_invalid" before the database
// is opened); then the scan runs as one write transaction, retried while
// the file is busy. finalReturn and cashDepositReturn both true ask for the
// final cash deposit return mode, finalReturn alone for final without
// deposit, neither for the partial mode.
QCoro::Task<bool> hasRecoverableRentalClose(ClientPilotDatabase* database, std::string deviceId,
                                            std::string organizationId, std::string pointId, std::string userId,
                                            bool finalReturn, bool cashDepositReturn);

// The recovery authorizer of one close mode over the real scan.
class RentalCloseRecoveryProbe final : public RentalCloseRecoveryAuthorizer {
public:
    RentalCloseRecoveryProbe(ClientPilotDatabase* database, V3RentalCloseMode mode)
        : database_(database), mode_(mode) {}
    QCoro::Task<bool> hasRecoverableRentalClose(RentalCloseRecoveryQuestion question) override;

private:
    ClientPilotDatabase* database_;
    V3RentalCloseMode mode_;
};

// Gives each close mode whose recovery switch is on its probe over
// `parts.database`; a mode whose recovery is off keeps none.
void attachRentalCloseRecoveryProbes(V3CommandTransportParts& parts);

}  // namespace nurv
