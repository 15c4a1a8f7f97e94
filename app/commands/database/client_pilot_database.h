#pragma once
// The holder of the pipeline's own database file, karisto_v3_client_pilot.db
// in KaristoNext under the application data folder. Every open configures
// the connection, runs creation or the upgrade steps inside one exclusive
// version transaction and then the schema checks; concurrent callers share
// one open and a cached connection. The connection is the process's one
// connection to that file (holders of the same file share it), so closing
// a holder only drops its reference.

#include "core/async/in_flight_join.h"
#include "core/base/clock.h"
#include "core/base/instant.h"
#include "core/crypto/identifiers.h"
#include "core/files/app_data_directory.h"
#include "core/secrets/dpapi_protector.h"
#include "core/sqlite/sqlite_database.h"

#include <QCoroTask>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

class PilotValueProtector;

inline constexpr const char* kClientPilotDatabaseFileName = "karisto_v3_client_pilot.db";
// SQLite's own wait for a lock held by another connection, once a
// connection is open. It waits on the UI thread, so it stays short: a
// writer's longer waits are retrySqliteWriteOnBusy's, which let the event
// loop run. The open itself waits up to 5000 ms when it must create or
// upgrade the schema.
inline constexpr std::chrono::milliseconds kPilotBusyTimeout{25};

using PilotDatabaseFactory = std::function<std::shared_ptr<SqliteDatabase>(const std::filesystem::path&)>;

struct ClientPilotDatabaseOptions {
    std::optional<std::string> databasePath;
    std::function<QCoro::Task<std::string>()> databasePathProvider;
    // Where the default location lies (the application data folder).
    AppDataLocation dataLocation = AppDataLocation::fromProcess();
    // The clock of every time the holder writes and of the busy retry's
    // waits; the system clock when null.
    Clock* clock = nullptr;
    // Opens the file; by default the SQLite layer's shared connection.
    PilotDatabaseFactory databaseFactory;
    // The protector of the secrets kept in the file; the system's when null.
    std::shared_ptr<DpapiProtector> protector;
    // The form of the values kept protected in the file (the runtime
    // binding); the "dpapi:v1:" form over `protector` when null.
    std::shared_ptr<const PilotValueProtector> valueProtector;
    // Random draws for the parts that need them; the shared secure source
    // when empty.
    RandomSource random;

    // Refuses giving both a path and a path provider with the ArgumentError
    // "Provide either databasePath or databasePathProvider, not both.".
    void requireValid() const;
};

class ClientPilotDatabase {
public:
    explicit ClientPilotDatabase(ClientPilotDatabaseOptions options = {});
    ClientPilotDatabase(const ClientPilotDatabase&) = delete;
    ClientPilotDatabase& operator=(const ClientPilotDatabase&) = delete;

    // The open connection: the cached one while it reports itself open,
    // else the open in flight, else a new open. A failed open caches
    // nothing and reaches every caller that waited on it.
    QCoro::Task<std::shared_ptr<SqliteDatabase>> openClientPilotDatabaseShared();

    // Waits for an open in flight (its failure reaches the caller), then
    // forgets the cached connection. The holder can be opened again.
    QCoro::Task<void> close();

    Clock& clock() const { return *clock_; }
    Instant now() const { return clock_->now().toUtc(); }
    const DpapiProtector& protector() const { return *protector_; }
    const PilotValueProtector& valueProtector() const { return *valueProtector_; }
    const RandomSource& random() const { return options_.random; }
    bool hasCachedConnection() const { return handle_ != nullptr; }

private:
    QCoro::Task<std::shared_ptr<SqliteDatabase>> openConnection();
    QCoro::Task<std::filesystem::path> resolvePath();

    ClientPilotDatabaseOptions options_;
    Clock* clock_;
    std::shared_ptr<DpapiProtector> protector_;
    std::shared_ptr<const PilotValueProtector> valueProtector_;
    std::shared_ptr<SqliteDatabase> handle_;
    InFlightJoin<std::shared_ptr<SqliteDatabase>> opening_;
};

// The close a holder's owner makes when it is done with it.
QCoro::Task<void> closePilotDatabase(ClientPilotDatabase* holder);

// The open's sequence on a connection that is already open: the four
// configuration statements, the version transaction (only for a file whose
// version is not the current one), the checks, then the short busy timeout
// kPilotBusyTimeout. The clock gives the times the creation and upgrade
// steps write.
void preparePilotDatabaseConnection(SqliteDatabase& db, const Clock& clock);

}  // namespace nurv
