#pragma once
// A runtime host switched on for the tests: the four inputs (an anchor slot
// over an in-memory credential store, a fake uptime, a boot session and a
// test keyring), a context provider the test can steer, a published ready
// status, a temporary pilot file holding the grant (its secret sealed by
// the in-memory protector), the binding stored protected and its first
// anchor. Each denial case changes one of these.

#include "binding/runtime_binding_fixture.h"
#include "commands/host/binding_marks.h"
#include "commands/host/high_water_anchor.h"
#include "commands/host/high_water_binding.h"
#include "commands/host/runtime/client_pilot_runtime_host.h"
#include "commands/host/runtime/payout_history_checkpoint.h"
#include "commands/storage/runtime_binding_storage.h"
#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"
#include "core/platform/memory_credential_store.h"
#include "core/update/update_version.h"
#include "pilot_database_fixture.h"
#include "support/async_test.h"
#include "support/sqlite3_cli.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv::testing {

inline constexpr const char* kRuntimeHostDeviceKey = "device-key-text";

// The v1 golden as this build's client writes it (client version 3.0.42),
// with the trusted marks moved by `edit` when given.
inline ClientPilotRuntimeBinding runtimeHostBinding(
    const std::function<void(ClientPilotRuntimeBindingFields&)>& edit = {}) {
    ClientPilotRuntimeBindingFields fields = readBindingFixture("v1_active").fields();
    fields.clientVersion = installedAppVersion;
    if (edit) edit(fields);
    return ClientPilotRuntimeBinding::make(fields, bindingFixtureSettings());
}

// The host context the binding was sealed for.
inline ClientPilotHostContext runtimeHostContextOf(const ClientPilotRuntimeBinding& binding) {
    const ClientPilotRuntimeBindingFields& f = binding.fields();
    ClientPilotHostContext context;
    context.contextGeneration = 1;
    context.userId = f.finalBootstrap.userId;
    context.deviceId = f.finalBootstrap.deviceId;
    context.deviceKey = kRuntimeHostDeviceKey;
    context.deviceOwnerUserId = f.deviceOwnerUserId;
    context.installationId = f.installationId;
    context.devicePointId = f.finalBootstrap.pointId;
    context.deviceScopeAll = f.deviceScopeAll;
    context.role = f.finalBootstrap.role;
    context.localPermissionSnapshotDigest = f.localPermissionSnapshotSha256;
    context.userActive = true;
    return context;
}

QCoro::Task<std::optional<ClientPilotHostContext>> runtimeHostAskContext(
    std::function<std::optional<ClientPilotHostContext>(int)> answer, std::shared_ptr<int> calls);

class RuntimeHostTest : public PilotDatabaseTest {
public:
    using PilotDatabaseTest::clock;
    using PilotDatabaseTest::holderFor;
    using PilotDatabaseTest::memoryProtector;
    using PilotDatabaseTest::openFile;
    using PilotDatabaseTest::optionsFor;

    void SetUp() override;
    void TearDown() override;

    // A host over the fixture's inputs; `edit` changes them first.
    std::shared_ptr<ClientPilotRuntimeHost> makeHost(
        const std::function<void(ClientPilotRuntimeHostInputs&)>& edit = {});
    // Stores `b` over whatever is stored (no compare-and-swap) with the
    // payout history check, and writes its first anchor.
    void storeBinding(const ClientPilotRuntimeBinding& b);
    void writeFirstAnchor(const ClientPilotRuntimeBinding& b, std::int64_t version = 1);
    // A ready status with the given intake.
    static ClientPilotStatus readyStatus(ClientPilotReadiness readiness = ClientPilotReadiness::readyOnline,
                                         OfflineGrantIntakeState intake = OfflineGrantIntakeState::valid,
                                         const std::string& reason = "ready");

    std::optional<ClientPilotRuntimeBinding> load(const std::shared_ptr<ClientPilotRuntimeHost>& host) {
        return runTask(host->loadRuntimeBindingForUse());
    }
    // The stored binding as the pilot file holds it, read by a holder of
    // its own.
    std::optional<ClientPilotRuntimeBinding> storedBinding();
    // The anchor's stored text; "unreadable" when the store refuses it.
    std::optional<std::string> anchorText() {
        try {
            return credentials->read(kSecureHighWaterTarget);
        } catch (const std::exception&) {
            return "unreadable";
        }
    }
    SecureHighWaterReadResult anchorRead() { return runTask(readSecureHighWaterAnchor(slot.get())); }
    // The committed meta row through the sqlite3 program.
    std::vector<std::string> metaRow() {
        return sqlite3Lines(file,
                            "SELECT value || '|' || updated_at FROM nurv_v3_meta "
                            "WHERE key = 'client_pilot_runtime_binding'");
    }
    // A payout intent row that passes every check: permit n, reserved
    // between the permit's issue and its prepare-before.
    static Json intentRow(int n);
    void insertIntent(const Json& row);
    // The same inside the caller's connection and transaction.
    static void insertIntentInto(SqliteDatabase& db, const Json& row);

    std::filesystem::path file;
    std::shared_ptr<MemoryCredentialStore> credentials;
    std::shared_ptr<CredentialVaultSlot> slot;
    std::shared_ptr<RuntimeBootSessionSource> bootSession;
    std::int64_t uptimeMs = 0;
    ClientPilotRuntimeBinding binding = runtimeHostBinding();
    // Called with the number of the provider call (1, 2, ...); by default
    // the context of `binding`.
    std::function<std::optional<ClientPilotHostContext>(int)> contextAnswer;
    std::shared_ptr<int> contextCalls = std::make_shared<int>(0);
    std::vector<std::string> log;
    int databasesOpened = 0;
    std::vector<std::shared_ptr<ClientPilotRuntimeHost>> hosts;
};

}  // namespace nurv::testing
