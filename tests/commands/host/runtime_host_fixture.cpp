/*
 * Builds a pilot database file, an in-memory anchor and steerable clocks around one binding, then
 * hands out runtime hosts that read them. SetUp seeds the grant, the binding and the anchor in
 * that order, so makeHost starts from a state in which they all describe the same binding. The
 * callbacks given to a host capture the fixture and read its fields when called, so a test can
 * change the uptime or the context answer after the host exists. Hosts are kept in a list because
 * TearDown must dispose them while the fixture is still alive.
 */
#include "runtime_host_fixture.h"

#include "commands/proofs/cash_payout_permit.h"
#include "proofs/proof_fixtures.h"

#include <utility>

namespace nurv::testing {

namespace {

// The consent keys whose fingerprints the golden bindings carry.
std::map<std::string, std::string> runtimeHostKeyring() {
    return {{"consent-2026.a", "public-key-a"}, {"consent-2026.b", "public-key-b"}};
}

// The strings are taken by value so the coroutine frame owns them across suspension. The database
// is a bare pointer, so the caller must keep it alive until the task ends, as storeBinding does by
// running the task while its holder is in scope.
QCoro::Task<void> runtimeHostStore(ClientPilotDatabase* database, std::string text, std::string grantId,
                                   std::string grantSha) {
    RuntimeBindingStorageOptions options;
    options.settings = bindingFixtureSettings();
    options.payoutHistory = cashPayoutHistoryCheck();
    co_await storeProtectedRuntimeBinding(database, std::move(text), std::nullopt, std::move(grantId),
                                          std::move(grantSha), std::move(options));
}

}  // namespace

// Both parameters are by value because a coroutine can outlive the lambda call that started it.
// The count goes up before the answer is asked for, so the first call passes 1, and a test can
// change the context at a chosen call.
QCoro::Task<std::optional<ClientPilotHostContext>> runtimeHostAskContext(
    std::function<std::optional<ClientPilotHostContext>(int)> answer, std::shared_ptr<int> calls) {
    ++*calls;
    co_return answer(*calls);
}

void RuntimeHostTest::SetUp() {
    PilotDatabaseTest::SetUp();
    file = tempPath("pilot.db");
    credentials = std::make_shared<MemoryCredentialStore>();
    slot = std::make_shared<CredentialVaultSlot>(kSecureHighWaterTarget, credentials);
    bootSession = std::make_shared<RuntimeBootSessionSource>();
    bootSession->set(binding.fields().bootSessionId);
    // Uptime and wall clock both move 60 seconds past the binding's marks: a mark of 1000000 ms
    // gives 1060000 ms here. Moving only one would make the two clocks disagree about the elapsed
    // time.
    uptimeMs = binding.fields().monotonicUptimeHighWaterMs + 60000;
    clock.setNow(binding.fields().localWallTimeHighWater + std::chrono::minutes(1));
    contextAnswer = [this](int) { return std::optional<ClientPilotHostContext>(runtimeHostContextOf(binding)); };

    // The grant of the binding, its secret sealed by the in-memory protector.
    const Json metadata = encodeGrantMetadata(binding.fields().grant);
    const std::string text = encodeCanonicalJson(metadata);
    std::shared_ptr<SqliteDatabase> db = openFile(file);
    // Thirteen columns take twelve bound values, since secret_cleared_at is a literal NULL. The
    // digest is taken over the very text stored in metadata_json, and issued_at also serves as
    // stored_at.
    db->execute(
        "INSERT INTO nurv_v3_offline_grants (grant_id, organization_id, device_id, user_id, metadata_json, "
        "metadata_sha256, protected_secret, secret_cleared_at, issued_at, not_before, expires_at, accept_until, "
        "stored_at) VALUES (?, ?, ?, ?, ?, ?, ?, NULL, ?, ?, ?, ?, ?)",
        {metadata["grant_id"], metadata["organization_id"], metadata["device_id"], metadata["user_id"], text,
         sha256HexOfText(text), protector->protect("grant-secret-value"), metadata["issued_at"], metadata["not_before"],
         metadata["expires_at"], metadata["accept_until"], metadata["issued_at"]});
    // Comes after the grant row because the binding is stored under that grant's id.
    storeBinding(binding);
    writeFirstAnchor(binding);
}

void RuntimeHostTest::TearDown() {
    for (const std::shared_ptr<ClientPilotRuntimeHost>& host : hosts) runTask(host->dispose());
    PilotDatabaseTest::TearDown();
}

std::shared_ptr<ClientPilotRuntimeHost> RuntimeHostTest::makeHost(
    const std::function<void(ClientPilotRuntimeHostInputs&)>& edit) {
    ClientPilotRuntimeHostInputs inputs;
    inputs.contextProvider = [this] { return runtimeHostAskContext(contextAnswer, contextCalls); };
    inputs.anchorStore = slot;
    inputs.uptimeClock = [this] { return uptimeMs; };
    inputs.bootSessionSource = bootSession;
    inputs.consentKeyring = runtimeHostKeyring();
    // Counts only databases opened through a host; storeBinding and storedBinding call holderFor
    // directly and leave the count alone.
    inputs.databaseFactory = [this] {
        ++databasesOpened;
        return std::shared_ptr<ClientPilotDatabase>(holderFor(file));
    };
    inputs.clock = &clock;
    inputs.denialSink = [this](const std::string& text) { log.push_back(protectedReadDenialLogLine(text)); };
    inputs.settings = bindingFixtureSettings();
    // Runs after every default is set, so a test can replace or clear any input before the host is
    // created.
    if (edit) edit(inputs);
    std::shared_ptr<ClientPilotRuntimeHost> host = ClientPilotRuntimeHost::create(std::move(inputs));
    host->publishStatus(readyStatus());
    hosts.push_back(host);
    return host;
}

void RuntimeHostTest::storeBinding(const ClientPilotRuntimeBinding& b) {
    std::unique_ptr<ClientPilotDatabase> holder = holderFor(file);
    runTask(runtimeHostStore(holder.get(), encodeRuntimeBindingDocument(b), b.fields().grant.grantId,
                             b.fields().grantMetadataSha256));
}

// Marks and version both come from the caller, so a test can write an anchor that differs from the
// stored binding.
void RuntimeHostTest::writeFirstAnchor(const ClientPilotRuntimeBinding& b, std::int64_t version) {
    runTask(writeSecureHighWaterAnchor(slot.get(), activeHighWaterFromBinding(highWaterMarksOf(b), version)));
}

ClientPilotStatus RuntimeHostTest::readyStatus(ClientPilotReadiness readiness, OfflineGrantIntakeState intake,
                                               const std::string& reason) {
    ClientPilotStatus status;
    status.readiness = readiness;
    status.reason = reason;
    status.intakeState = intake;
    // drainOnly counts as online too; any other readiness leaves this false.
    status.onlineReady = readiness == ClientPilotReadiness::readyOnline || readiness == ClientPilotReadiness::drainOnly;
    return status;
}

std::optional<ClientPilotRuntimeBinding> RuntimeHostTest::storedBinding() {
    std::unique_ptr<ClientPilotDatabase> holder = holderFor(file);
    RuntimeBindingStorageOptions options;
    options.settings = bindingFixtureSettings();
    options.payoutHistory = cashPayoutHistoryCheck();
    const std::optional<std::string> text = runTask(readStoredRuntimeBinding(holder.get(), options));
    if (!text) return std::nullopt;
    return parseRuntimeBindingDocument(*text, bindingFixtureSettings());
}

Json RuntimeHostTest::intentRow(int n) {
    Json permitJson = proofPermitJson();
    Json& payload = permitJson["payload"];
    // payload is a reference into permitJson, so the ids must be set before the permit is read and
    // encoded below. With n = 1 the permit, event and operation ids are built from 101, 201 and
    // 301.
    payload["permit_id"] = pilotTestUuid(100 + n);
    payload["receive_event_id"] = pilotTestUuid(200 + n);
    const SignedPayloadEnvelope permit = readCashPayoutPermit(permitJson);
    const std::string permitText = encodeCanonicalJson(signedPayloadEnvelopeToJson(permit));
    const std::string intentText = encodeCanonicalJson(Json{{"amount_kopecks", 150000}, {"n", n}});
    Json row = Json::object();
    row["operation_id"] = pilotTestUuid(300 + n);
    row["organization_id"] = payload["organization_id"];
    row["receive_event_id"] = payload["receive_event_id"];
    row["permit_id"] = payload["permit_id"];
    row["permit_json"] = permitText;
    row["permit_sha256"] = sha256HexOfText(permitText);
    row["intent_json"] = intentText;
    row["intent_sha256"] = sha256HexOfText(intentText);
    row["reserved_at"] = "2025-03-01T09:10:00.000Z";
    row["verified_at"] = "2025-03-01T09:10:00.000Z";
    row["confirmed_at"] = nullptr;
    row["attention_at"] = nullptr;
    row["attention_code"] = nullptr;
    return row;
}

void RuntimeHostTest::insertIntent(const Json& row) {
    std::shared_ptr<SqliteDatabase> db = openFile(file);
    insertIntentInto(*db, row);
}

void RuntimeHostTest::insertIntentInto(SqliteDatabase& db, const Json& row) {
    SqlParams params;
    std::string columns;
    std::string marks;
    // Names, marks and values grow in the same pass, which keeps each value at its column's
    // position: keys a and b give "a, b" and "?, ?". Column names are joined into the SQL because
    // only values can be bound, so the row's keys must be real column names and the row must not
    // be empty.
    for (const auto& [column, value] : row.items()) {
        columns += (columns.empty() ? "" : ", ") + column;
        marks += marks.empty() ? "?" : ", ?";
        params.push_back(value);
    }
    db.execute("INSERT INTO nurv_v3_cash_payout_intents (" + columns + ") VALUES (" + marks + ")", params);
}

}  // namespace nurv::testing
