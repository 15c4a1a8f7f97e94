#include "commands/database/client_pilot_database.h"

#include "commands/database/pilot_schema_checks.h"
#include "commands/database/pilot_schema_statements.h"
#include "commands/database/pilot_schema_upgrades.h"
#include "commands/database/pilot_value_protector.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/json/contract_timestamps.h"

#include <system_error>
#include <utility>

namespace nurv {

namespace {

std::string pilotDatabaseTrimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return text.substr(first, last - first + 1);
}

std::shared_ptr<SqliteDatabase> openPilotDatabaseFile(const std::filesystem::path& path) {
    SqliteOpenOptions options;
    options.busyTimeout = std::chrono::milliseconds(5000);
    return SqliteDatabase::open(path, options);
}

}  // namespace

void ClientPilotDatabaseOptions::requireValid() const {
    if (databasePath.has_value() && databasePathProvider) {
        throw ArgumentError("Provide either databasePath or databasePathProvider, not both.");
    }
}

ClientPilotDatabase::ClientPilotDatabase(ClientPilotDatabaseOptions options) : options_(std::move(options)) {
    options_.requireValid();
    clock_ = options_.clock != nullptr ? options_.clock : &Clock::system();
    protector_ = options_.protector ? options_.protector : std::make_shared<DpapiProtector>();
    valueProtector_ = options_.valueProtector ? options_.valueProtector : dpapiPilotValueProtector(protector_);
    if (!options_.databaseFactory) options_.databaseFactory = openPilotDatabaseFile;
}

QCoro::Task<std::shared_ptr<SqliteDatabase>> ClientPilotDatabase::openClientPilotDatabaseShared() {
    if (handle_ && handle_->isOpen()) {
        // A copy: the task's return would otherwise move the cached pointer out.
        std::shared_ptr<SqliteDatabase> cached = handle_;
        co_return cached;
    }
    handle_.reset();
    auto start = [this] { return openConnection(); };
    std::shared_ptr<SqliteDatabase> connection = co_await opening_.run(start);
    co_return connection;
}

QCoro::Task<std::shared_ptr<SqliteDatabase>> ClientPilotDatabase::openConnection() {
    probeSqliteLibrary();
    const std::filesystem::path path = co_await resolvePath();
    if (path != ":memory:") {
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        if (error) throw StateError("Cannot create the folder of the NURV v3 pilot database: " + error.message());
    }
    std::shared_ptr<SqliteDatabase> connection = options_.databaseFactory(path);
    preparePilotDatabaseConnection(*connection, *clock_);
    handle_ = connection;
    co_return connection;
}

QCoro::Task<std::filesystem::path> ClientPilotDatabase::resolvePath() {
    if (options_.databasePath) {
        const std::string trimmed = pilotDatabaseTrimmed(*options_.databasePath);
        if (!trimmed.empty()) co_return std::filesystem::path(trimmed);
    }
    if (!options_.databasePathProvider) {
        co_return appDataDirectory(options_.dataLocation) / kMainDatabaseFolderName / kClientPilotDatabaseFileName;
    }
    const std::string provided = pilotDatabaseTrimmed(co_await options_.databasePathProvider());
    if (provided.empty()) throw StateError("NURV v3 pilot database path is empty.");
    co_return std::filesystem::path(provided);
}

QCoro::Task<void> ClientPilotDatabase::close() {
    if (opening_.inFlight()) {
        auto start = [this] { return openConnection(); };
        co_await opening_.run(start);
    }
    handle_.reset();
}

QCoro::Task<void> closePilotDatabase(ClientPilotDatabase* holder) { co_await holder->close(); }

void preparePilotDatabaseConnection(SqliteDatabase& db, const Clock& clock) {
    db.executeScript("PRAGMA foreign_keys = ON");
    db.executeScript("PRAGMA recursive_triggers = ON");
    db.executeScript("PRAGMA busy_timeout = 5000");
    db.executeScript("PRAGMA journal_mode = WAL");
    const PilotSchemaNow now = [&clock] { return formatUtcIsoTimestamp(clock.now()); };
    // A file of the current version needs no write: its open never waits
    // for another connection's write lock.
    if (db.userVersion() != kPilotSchemaVersion) {
        db.transaction(
            [&] {
                const int stored = db.userVersion();
                if (stored == 0) {
                    createPilotSchema(db, now);
                } else if (stored < kPilotSchemaVersion) {
                    upgradePilotSchema(db, stored, kPilotSchemaVersion, now);
                } else if (stored > kPilotSchemaVersion) {
                    throw StateError("NURV v3 pilot database downgrade is not supported.");
                }
                if (stored != kPilotSchemaVersion) db.setUserVersion(kPilotSchemaVersion);
            },
            TransactionMode::exclusive);
    }
    verifyPilotSchemaOnOpen(db);
    db.executeScript("PRAGMA busy_timeout = " + std::to_string(kPilotBusyTimeout.count()));
}

}  // namespace nurv
