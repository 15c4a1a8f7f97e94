#pragma once
// The seeded pilot file of the delivery and feed tests: the pipeline makes
// no commands of its own, so the tests write them by SQL into a file the
// holder opened (so every trigger of the schema guards the seed): grants
// whose secret the holder's protector sealed, commands whose envelope text
// is the stored canonical form with its digest and the allocator row kept
// in step, receipt events, close commands with their projection shadow and
// return overlays, cursor rows and staged rows. The sqlite3 program reads
// back what is committed.

#include "commands/database/client_pilot_database.h"
#include "commands/delivery/command_delivery_records.h"
#include "core/base/json.h"
#include "pilot_database_fixture.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv::testing {

inline constexpr const char* kSeedAt = "2026-01-01T00:00:00.000Z";
inline constexpr const char* kSeedGrantSecret = "seed-grant-secret-5c1e";

// One stored command. The envelope is the command fixture's (contract,
// payload and expected revision of `contract`) with these ids and this
// sequence, unless `envelope` is given.
struct SeedCommand {
    std::string operationId;
    std::int64_t sequence = 1;
    std::string contract = "client.update.v3";
    std::vector<std::string> dependencies;
    std::string status = "pending";
    std::string nextDeliveryAction = "submit";
    // When not given: the sequence, or the allocator's next order when that
    // is higher.
    std::optional<std::int64_t> deliveryOrder;
    std::int64_t attemptCount = 0;
    std::optional<std::string> nextRetryAt;
    std::optional<std::string> lastErrorCode;
    // An in_flight command's lease.
    std::optional<std::string> leaseToken;
    std::optional<std::string> leaseStartedAt;
    std::optional<std::string> leaseExpiresAt;
    std::string createdAt = kSeedAt;
    std::string updatedAt = kSeedAt;
    std::string organizationId = kPilotOrg;
    std::string deviceId = kPilotDevice;
    std::string grantId = kPilotGrant;
    // Keep the allocator at the highest delivery order + 1.
    bool keepAllocator = true;
    Json envelope;
};

// The envelope object of a seed command.
Json seedCommandEnvelope(const SeedCommand& command);

class PilotSeed {
public:
    PilotSeed(SqliteDatabase& db, const DpapiProtector& protector) : db_(&db), protector_(&protector) {}

    // A grant valid from 2025-12-31 to 2026-01-03 whose secret the
    // protector sealed.
    void grant(const std::string& grantId = kPilotGrant, const std::string& secret = kSeedGrantSecret);
    // Writes the command; returns its envelope_sha256.
    std::string command(const SeedCommand& command);
    // A stored command envelope as it is, with its digest (a close of the
    // proof fixture, for one); the rest of `command` gives the row.
    std::string commandWithEnvelope(SeedCommand command, const Json& envelope);
    // A receipt event in its stored form (the canonical JSON of the
    // receipt as read), received at `receivedAt`.
    void receipt(const Json& receipt, const std::string& receivedAt = kSeedAt);
    // A projection shadow row of the command.
    void shadow(const std::string& organizationId, const std::string& entityType, const std::string& entityId,
                const std::string& sourceOperationId);
    // The rental_item and bike overlays of every returned item of a stored
    // rental.close.v3 command.
    void closeOverlays(const std::string& operationId);
    void cursor(const std::string& organizationId, const std::string& deviceId, std::int64_t head,
                std::int64_t delivered, std::int64_t applied, std::int64_t ack);
    // Rows as stagedChangeToRow gives them.
    void stagedRows(const std::vector<Json>& rows);

private:
    SqliteDatabase* db_;
    const DpapiProtector* protector_;
};

// A valid receipt of a seed command: applied and duplicate carry one
// client entity; the others a reason and a message key.
Json seedReceipt(const std::string& operationId, const std::string& requestHash, std::int64_t sequence,
                 const std::string& status, bool retryable = false);

// What sqlite3 reads of the command, receipt, allocator, cursor, shadow,
// overlay and staging tables, one line per row.
std::string pilotRowsSnapshot(const std::filesystem::path& file);
// One column of one command, as sqlite3 prints it ("" for null).
std::string pilotCommandColumn(const std::filesystem::path& file, const std::string& operationId,
                               const std::string& column);
// The first column of the first row of a query, as sqlite3 prints it.
std::string pilotValue(const std::filesystem::path& file, const std::string& sql);

// A holder over a fresh file in the test's folder, opened, with the
// default grant stored.
class PilotSeedTest : public PilotDatabaseTest {
protected:
    void SetUp() override;
    // Starts over on a new file of that name (for tables whose cases need
    // the same ids).
    void reseed(const std::string& name);

    // The claim of a due stored command (std::logic_error when it is not
    // claimable).
    CommandDeliveryClaim claim(const std::string& operationId, const std::string& organizationId = kPilotOrg,
                               const std::string& deviceId = kPilotDevice);
    // One column of the command as sqlite3 reads it.
    std::string column(const std::string& operationId, const std::string& name) {
        return pilotCommandColumn(file, operationId, name);
    }
    // "<code>: <message>" of the pilot problem the call raised, or "done".
    static std::string problemOf(const std::function<void()>& call);

    std::filesystem::path file;
    std::unique_ptr<ClientPilotDatabase> holder;
    std::shared_ptr<SqliteDatabase> db;
    std::unique_ptr<PilotSeed> seed;
};

}  // namespace nurv::testing
