/*
 * Sets up a host against a fake server that accepts cash observations, and builds the database
 * rows those observations start from. payoutRow makes an intent whose identity fields come from
 * the current binding and whose digests match its texts, and seed stores such rows together with a
 * new binding and anchor. When an observation is submitted, the route gives a scripted answer if
 * one is queued for its digest and otherwise a receipt computed from the body. The binding, the
 * script and the answer delay are fixture state that tests can change between steps.
 */
#include "cash_observation_fixture.h"

#include "commands/database/pilot_value_protector.h"
#include "commands/proofs/cash_payout_observation.h"
#include "commands/proofs/cash_payout_permit.h"
#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"

#include <utility>

namespace nurv::testing {

QCoro::Task<std::optional<std::string>> CountingSessionTokens::currentAccessToken() {
    std::optional<std::string> current = token;
    co_return current;
}

// Only counts and answers: the token field stays as it was, so currentAccessToken goes on
// returning the old value until a test changes it.
QCoro::Task<std::optional<std::string>> CountingSessionTokens::refreshAccessToken() {
    ++refreshes;
    co_return std::optional<std::string>("session-token-2");
}

// Reduces an action to one comparable string: the code of a coded failure, the text of another
// standard exception, or "ok". The coded handler stands first because handlers are tried in order
// and the general one could otherwise take its place.
std::string observationOutcomeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const NurvV3CodedException& problem) {
        return problem.code();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "ok";
}

void CashObservationHostTest::SetUp() {
    RuntimeHostTest::SetUp();
    api = std::make_unique<ApiClient>(configFor(server.baseUrl()), fixedInstallationId, clock);
    server.route("POST", kCashObservationSubmitPath, [this](const RecordedRequest& request) {
        const Json body = request.json();
        // Answers are queued per observation digest, so scripting one observation doesn't disturb
        // the others. A digest seen for the first time gets an empty queue here.
        std::vector<FakeResponse>& queued = scripted[body.value("observation_sha256", "")];
        if (!queued.empty()) {
            // Copied before the erase, which would leave a reference to the front element invalid.
            // With two answers queued, the third request falls through to the receipt.
            FakeResponse next = queued.front();
            queued.erase(queued.begin());
            return next;
        }
        // The delay is read per request and applies to this default answer only; a scripted answer
        // is sent as it was queued.
        return FakeResponse::json(200, receiptFor(body)).withDelay(answerDelay);
    });
    host = makeHost();
    observations = operations();
}

Json CashObservationHostTest::payoutRow(int n, const std::function<void(Json&)>& permitEdit) const {
    Json row = intentRow(n);
    Json permit = Json::parse(row["permit_json"].get<std::string>());
    // A reference into permit, so the edits below change the document that is encoded afterwards.
    Json& payload = permit["payload"];
    const ClientPilotBootstrap& who = binding.fields().finalBootstrap;
    payload["organization_id"] = who.organizationId;
    payload["point_id"] = who.pointId;
    payload["device_id"] = who.deviceId;
    payload["actor_user_id"] = who.userId;
    // Runs after the binding's identity is filled in, so a test can override any of it, and before
    // the encoding, so the digests still match the edited permit.
    if (permitEdit) permitEdit(payload);
    const std::string permitText = encodeCanonicalJson(signedPayloadEnvelopeToJson(readCashPayoutPermit(permit)));
    row["organization_id"] = payload["organization_id"];
    row["permit_json"] = permitText;
    // The digest covers the exact stored text, so any later change to permit_json needs a new one.
    row["permit_sha256"] = sha256HexOfText(permitText);
    // Built from the edited payload: an edit that sets amount_kopecks to 5000 also gives
    // held_deposit_kopecks 5000, and permit and intent stay in agreement.
    const Json intent = Json::object({{"format", kFinalPreserveCloseIntentFormat},
                                      {"operation_id", row["operation_id"]},
                                      {"rental_id", payload["rental_id"]},
                                      {"held_deposit_kopecks", payload["amount_kopecks"]},
                                      {"receive_event_id", payload["receive_event_id"]}});
    const std::string intentText = encodeCanonicalJson(intent);
    row["intent_json"] = intentText;
    row["intent_sha256"] = sha256HexOfText(intentText);
    return row;
}

void CashObservationHostTest::seed(const std::vector<Json>& rows) {
    // The intents and the binding naming their checkpoint in one
    // transaction, as the pipeline's reservation writes them.
    std::unique_ptr<ClientPilotDatabase> holder = holderFor(file);
    std::shared_ptr<SqliteDatabase> db = runTask(holder->openClientPilotDatabaseShared());
    // The order inside matters: the checkpoint is computed from the rows just inserted, and the
    // binding that names it is built and stored after that.
    db->transaction([&] {
        for (const Json& row : rows) insertIntentInto(*db, row);
        const std::optional<CashPayoutCheckpoint> checkpoint = computePayoutHistoryCheckpoint(*db);
        binding = runtimeHostBinding([&](ClientPilotRuntimeBindingFields& f) { f.cashPayoutCheckpoint = checkpoint; });
        // An update only, so the binding's row must already exist in the table.
        db->execute("UPDATE nurv_v3_meta SET value = ? WHERE key = 'client_pilot_runtime_binding'",
                    {holder->valueProtector().protect(encodeRuntimeBindingDocument(binding))});
    });
    // Raised first so that the anchor for the new binding gets a higher version than the one used
    // before.
    anchorVersion += 1000;
    writeFirstAnchor(binding, anchorVersion);
}

std::shared_ptr<ClientPilotCashObservations> CashObservationHostTest::operations(
    std::shared_ptr<LocalReadRunner> runner) {
    // The wire holds a plain pointer to the fixture's client, so the returned object must not be
    // used after api is gone.
    return std::make_shared<ClientPilotCashObservations>(host, CashObservationWire{api.get(), session},
                                                         std::move(runner));
}

// The receipt's identifiers come from the submitted body, with the permit id serving as ownership
// id. The same observation sent twice therefore gets the same observation id.
Json CashObservationHostTest::receiptFor(const Json& body) {
    const std::string sha256 = body.value("observation_sha256", "");
    const Json observation = Json::parse(body.value("observation_json", "{}"));
    const std::string ownership = observation["permit"]["payload"]["permit_id"].get<std::string>();
    return Json::object({{"format", "nurv.cash_observation_receipt.v1"},
                         {"status", "recorded_for_review"},
                         {"observation_id", deriveCashObservationId(ownership, sha256)},
                         {"ownership_id", ownership},
                         {"observation_sha256", sha256},
                         {"received_at", kObservationReceivedAt},
                         {"replayed", true}});
}

}  // namespace nurv::testing
