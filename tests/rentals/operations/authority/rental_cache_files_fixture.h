#pragma once
// Rental authority cache files made with the sqlite3 program: the version 2
// layout in WAL mode, the session row serving the fixture binding's keys and
// one document row per file whose digest is sha256sum's, plus the fixture
// binding's documents (inventory, rental context, signed tariff schedule).

#include "commands/scopes/authority_digests.h"
#include "core/base/instant.h"
#include "rentals/operations/authority/nurv_v3_rental_authority_bundle.h"
#include "rentals/operations/authority/nurv_v3_rental_snapshot_cache.h"
#include "runtime_binding_fixture.h"
#include "tariff_authority_fixture.h"

#include "support/child_process.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv::testing {

// Runs the program with the arguments and stdin; its standard output.
inline std::string runTool(const QString& program, const QStringList& arguments, const std::string& input = {}) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(testing::waitUntilStarted(process)) << program.toStdString();
    process.write(input.data(), static_cast<qint64>(input.size()));
    process.closeWriteChannel();
    EXPECT_TRUE(testing::waitUntilEnded(process));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).toStdString();
}

// The sqlite3 program runs the script on the file.
inline void sqlite3Script(const std::filesystem::path& file, const std::string& script) {
    runTool(QStringLiteral("sqlite3"), {QString::fromStdString(file.string())}, script);
}

// The sha256sum digest of the text or of the file.
inline std::string sha256sumOfText(const std::string& text) {
    return runTool(QStringLiteral("sha256sum"), {}, text).substr(0, 64);
}
inline std::string sha256sumOfFile(const std::filesystem::path& file) {
    return runTool(QStringLiteral("sha256sum"), {QString::fromStdString(file.string())}).substr(0, 64);
}

inline std::string sqlText(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

inline const char* kSnapshotFileLayout =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE inventory_session (id INTEGER PRIMARY KEY CHECK(id=1), generation INTEGER NOT NULL, requested "
    "INTEGER NOT NULL, applied INTEGER NOT NULL, authority TEXT NOT NULL);"
    "CREATE TABLE inventory_snapshot (authority TEXT PRIMARY KEY, payload TEXT NOT NULL, digest TEXT NOT NULL);"
    "CREATE TABLE inventory_read_block (authority TEXT PRIMARY KEY);"
    "PRAGMA user_version=2;";
inline const char* kTariffFileLayout =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE tariff_session (id INTEGER PRIMARY KEY CHECK(id=1), generation INTEGER NOT NULL, authority TEXT "
    "NOT NULL);"
    "CREATE TABLE tariff_fact (authority TEXT NOT NULL, tariff TEXT NOT NULL, version INTEGER NOT NULL, requested "
    "INTEGER NOT NULL, blocked INTEGER NOT NULL, payload TEXT, PRIMARY KEY(authority,tariff,version));"
    "CREATE TABLE tariff_schedule (authority TEXT PRIMARY KEY, requested INTEGER NOT NULL, blocked INTEGER NOT "
    "NULL, observed INTEGER, payload TEXT);"
    "PRAGMA user_version=2;";

inline ClientPilotRuntimeBinding cacheBinding() { return readBindingFixture(); }

// The binding's scope, observed at 09:00 (half an hour before its trusted time).
template <typename Snapshot>
void fillCacheSnapshotScope(Snapshot& snapshot, const ClientPilotBootstrap& scope) {
    snapshot.organization_id = scope.organizationId;
    snapshot.point_id = scope.pointId;
    snapshot.user_id = scope.userId;
    snapshot.device_id = scope.deviceId;
    snapshot.user_authorization_epoch = scope.userAuthorizationEpoch;
    snapshot.observed_at = *Instant::parseIso8601("2026-07-18T09:00:00Z");
}

inline RentalInventorySnapshot cacheInventorySnapshot(const ClientPilotRuntimeBinding& binding) {
    const ClientPilotBootstrap& scope = binding.fields().finalBootstrap;
    RentalInventorySnapshot snapshot;
    snapshot.snapshot_id = "a0b1c2d3-e4f5-4a6b-8c7d-9e0f1a2b3c4d";
    fillCacheSnapshotScope(snapshot, scope);
    RentalInventoryItem item;
    item.id = "00000000-0000-4000-8000-000000000001";
    item.point_id = scope.pointId;
    item.revision = 3;
    item.name = "Велосипед 1";
    item.category = "adult";
    item.status = "available";
    item.inventory_number = 1;
    snapshot.items.push_back(item);
    return snapshot;
}

inline RentalContextSnapshot cacheContextSnapshot(const ClientPilotRuntimeBinding& binding) {
    const ClientPilotBootstrap& scope = binding.fields().finalBootstrap;
    RentalContextSnapshot snapshot;
    snapshot.snapshot_id = "b0b1c2d3-e4f5-4a6b-8c7d-9e0f1a2b3c4d";
    fillCacheSnapshotScope(snapshot, scope);
    snapshot.employees.push_back({"00000000-0000-4000-8000-000000000101", "Анна", 1});
    snapshot.shift = RentalContextShift{"00000000-0000-4000-8000-000000000201", scope.userId, 2,
                                        *Instant::parseIso8601("2026-07-18T08:00:00Z")};
    snapshot.shift_required = scope.role != "super_admin";
    return snapshot;
}

inline constexpr const char* kCacheScheduleObserved = "2026-07-18T08:00:00Z";

// A schedule of the binding's organization and point, observed at 08:00 for
// 24 hours, signed by the signer.
inline Json cacheScheduleJson(const ClientPilotRuntimeBinding& binding, const TariffScheduleSigner& signer) {
    const ClientPilotBootstrap& scope = binding.fields().finalBootstrap;
    Json version = tariffVersionJson(kAuthorityTariff, 1, "2026-07-18T07:00:00Z");
    version["organization_id"] = scope.organizationId;
    version["point_ids"] = Json::array({scope.pointId});
    version["published_at"] = "2026-07-17T12:00:00Z";
    Json entry = scheduleEntryJson(kAuthorityTariff, 1, "2026-07-18T07:00:00Z");
    entry["tariff"] = version;
    Json schedule = unsignedScheduleJson();
    schedule["organization_id"] = scope.organizationId;
    schedule["point_id"] = scope.pointId;
    schedule["observed_at"] = kCacheScheduleObserved;
    schedule["valid_until"] = "2026-07-19T08:00:00Z";
    schedule["entries"] = Json::array({entry});
    return signer.sign(schedule);
}

inline std::int64_t cacheScheduleObservedMicros() {
    return Instant::parseIso8601(kCacheScheduleObserved)->microsSinceEpoch();
}

// The three files of a directory, each with its layout, its session row for
// the binding's key and its document.
struct RentalCacheFiles {
    std::filesystem::path directory;
    std::filesystem::path inventory() const { return directory / kRentalInventoryCacheFileName; }
    std::filesystem::path rentalContext() const { return directory / kRentalContextCacheFileName; }
    std::filesystem::path tariffs() const { return directory / kRentalTariffCacheFileName; }

    // The file with its journal and index.
    static void removeFile(const std::filesystem::path& file) {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(file.string() + suffix);
    }

    static void writeSnapshotFile(const std::filesystem::path& file, const std::string& key, const Json& document) {
        removeFile(file);
        const std::string payload = document.dump();
        sqlite3Script(file, std::string(kSnapshotFileLayout) + "INSERT INTO inventory_session VALUES (1,0,0,0," +
                                sqlText(key) + ");INSERT INTO inventory_snapshot VALUES(" + sqlText(key) + "," +
                                sqlText(payload) + "," + sqlText(sha256sumOfText(payload)) + ");");
    }

    void write(const ClientPilotRuntimeBinding& binding, const TariffScheduleSigner& signer) const {
        writeSnapshotFile(inventory(), snapshotAuthorityKey(kRentalInventoryAuthorityDomain, binding),
                          rentalInventorySnapshotToJson(cacheInventorySnapshot(binding)));
        writeSnapshotFile(rentalContext(), snapshotAuthorityKey(kRentalContextAuthorityDomain, binding),
                          rentalContextSnapshotToJson(cacheContextSnapshot(binding)));
        const std::string key = clientDirectoryAuthorityDigest(binding);
        removeFile(tariffs());
        sqlite3Script(tariffs(), std::string(kTariffFileLayout) + "INSERT INTO tariff_session VALUES(1,0," +
                                     sqlText(key) + ");INSERT INTO tariff_schedule VALUES(" + sqlText(key) + ",0,0," +
                                     std::to_string(cacheScheduleObservedMicros()) + "," +
                                     sqlText(cacheScheduleJson(binding, signer).dump()) + ");");
    }

    // sha256sum of the three files, in file order.
    std::string checksums() const {
        return sha256sumOfFile(inventory()) + sha256sumOfFile(rentalContext()) + sha256sumOfFile(tariffs());
    }
};

// Every binding here reads with a `valid` intake.
inline RentalCacheBindingRules validIntakeRules() {
    RentalCacheBindingRules rules;
    rules.intakeState = [](const ClientPilotRuntimeBinding&) { return OfflineGrantIntakeState::valid; };
    return rules;
}

// How an action ended: "ok" or the text of what it raised.
inline std::string cacheOutcomeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "ok";
}

// A binding provider that answers the bindings in turn (the last one from
// then on) and runs the step given for a call before answering, as another
// connection committing between a read's steps.
struct SteppedProvider {
    std::vector<std::optional<ClientPilotRuntimeBinding>> answers;
    std::vector<std::function<void()>> steps;
    std::size_t calls = 0;
};

inline QCoro::Task<std::optional<ClientPilotRuntimeBinding>> answerStep(SteppedProvider* provider) {
    const std::size_t call = provider->calls++;
    if (call < provider->steps.size() && provider->steps[call]) provider->steps[call]();
    // A copy: the task's result is moved out of what co_return names.
    std::optional<ClientPilotRuntimeBinding> answer = provider->answers[std::min(call, provider->answers.size() - 1)];
    co_return answer;
}

inline RentalBindingProvider steppedProvider(SteppedProvider* provider) {
    return [provider] { return answerStep(provider); };
}

}  // namespace nurv::testing
