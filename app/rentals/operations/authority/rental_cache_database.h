#pragma once
// The SQLite side of the three rental authority cache files: each open makes
// a connection of its own in WAL mode with synchronous=FULL and brings the
// file to schema version 2; the read authority rule every cache read starts
// with; and the data version a bundle read watches for commits of other
// connections. Nothing here stores a document or changes a session row.

#include "commands/binding/nurv_v3_client_pilot_runtime_binding.h"
#include "commands/host/pilot_status.h"
#include "core/enums/enums_rentals.h"
#include "core/sqlite/sqlite_database.h"

#include <QCoroTask>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

inline constexpr int kRentalCacheSchemaVersion = 2;
inline constexpr const char* kRentalTariffCacheFileName = "nurv_v3_rental_tariffs.sqlite3";
inline constexpr const char* kRentalInventoryCacheFileName = "nurv_v3_rental_inventory.sqlite3";
inline constexpr const char* kRentalContextCacheFileName = "nurv_v3_rental_context.sqlite3";

// Opens and closes cache connections; by default the SQLite layer's open
// and the connection's own close.
struct RentalCacheDatabaseFactory {
    std::function<std::shared_ptr<SqliteDatabase>(const std::filesystem::path&, const SqliteOpenOptions&,
                                                  const std::function<void(SqliteDatabase&)>&)>
        open;
    std::function<void(SqliteDatabase&)> close;

    std::shared_ptr<SqliteDatabase> openFile(const std::filesystem::path& path, const SqliteOpenOptions& options,
                                             const std::function<void(SqliteDatabase&)>& prepare) const;
    void closeFile(SqliteDatabase& database) const;
};

using RentalBindingProvider = std::function<QCoro::Task<std::optional<ClientPilotRuntimeBinding>>()>;

// What the cache reads ask of the pipeline host about a binding: its offline
// intake state and whether it may adjudicate cash. A rule left empty answers
// "may not read".
struct RentalCacheBindingRules {
    std::function<OfflineGrantIntakeState(const ClientPilotRuntimeBinding&)> intakeState;
    std::function<bool(const ClientPilotRuntimeBinding&)> allowsCashAdjudication;

    bool intakeIsValid(const ClientPilotRuntimeBinding& binding) const;
    bool cashAdjudicationAllowed(const ClientPilotRuntimeBinding& binding) const;
};

// The pipeline host's own rules (runtimeBindingIntakeState and
// runtimeBindingAllowsCashAdjudication), which every caller outside the
// tests passes.
RentalCacheBindingRules pipelineHostBindingRules();

// A provider that always answers this binding.
RentalBindingProvider fixedRentalBindingProvider(ClientPilotRuntimeBinding binding);

// ArgumentError with the message unless the path is absolute and ends in
// the expected file name.
void requireDedicatedCachePath(const std::filesystem::path& path, const std::string& expectedFileName,
                               const std::string& message);

// The file's own connection, brought to version 2: a new file gets the
// version 1 statements and the version 2 one, a version 1 file only the
// latter. The statements differ for the tariff file and the two snapshot
// files.
std::shared_ptr<SqliteDatabase> openTariffCacheFile(const RentalCacheDatabaseFactory& factory,
                                                    const std::filesystem::path& path);
std::shared_ptr<SqliteDatabase> openSnapshotCacheFile(const RentalCacheDatabaseFactory& factory,
                                                      const std::filesystem::path& path);

// The integer of "PRAGMA data_version" on the connection.
std::int64_t readCacheDataVersion(SqliteDatabase& database);

}  // namespace nurv
