// The contract conversations of an intent against the fake server: the
// category prepare falling back to the partner route and remembering it,
// the capabilities check, reading, reissuing and cancelling with the stored
// operation ids, and contract ids that never leave their route.

#include "rentals/operations/contracts/rental_contract_client.h"

#include "core/base/errors.h"
#include "core/net/api_client.h"
#include "core/platform/memory_data_protector.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/net/http_test_support.h"
#include "operations_fixture.h"
#include "support/fake_http_server.h"

namespace nurv {
namespace {

using testing::FakeHttpServer;
using testing::FakeResponse;

const char* const kRental = "d1d1d1d1-0000-4000-8000-000000000001";
// Has the form of a UUID, since the client refuses another kind of contract id before it sends a
// request for that contract.
const char* const kContract = "c0c0c0c0-0000-4000-8000-000000000001";
// This is not the hash of the document in the offer, and the offer is accepted all the same: the
// tests depend on the digest's form, not on its match with the text.
const char* const kDigest = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";

// Carries no receipt, so it suits the states that need none; the offer parser refuses "signed"
// without one.
Json offer(const std::string& state, int version = 1, const std::string& contractId = kContract) {
    return Json::object({{"contract_id", contractId},
                         {"rental_id", kRental},
                         {"state", state},
                         {"document_sha256", kDigest},
                         {"version", version},
                         {"document", Json::object({{"text", "Договор"}})}});
}

// The strings and the body are taken by value because a coroutine may still run after the caller's
// temporaries are gone. One attempt per call keeps the server's request counts equal to the
// client's calls, and a path that is no partner route throws before anything is sent.
QCoro::Task<Json> partnerRequest(ApiClient* api, std::string method, std::string path, std::optional<Json> body) {
    ApiRequestOptions options;
    options.body = std::move(body);
    options.attempts = 1;
    Json answer = co_await api->requestApiJson(std::move(method), requirePartnerRoute(path), std::move(options));
    co_return answer;
}

class RentalContractClientTest : public testing::OperationsDatabaseTest {
protected:
    // The base set-up comes first because the store and the client are built on its database.
    void SetUp() override {
        OperationsDatabaseTest::SetUp();
        api = std::make_unique<ApiClient>(testing::configFor(server.baseUrl()), testing::fixedInstallationId, clock);
        intents = std::make_unique<RentalContractIntentStore>(
            *database, DpapiProtector(std::make_shared<MemoryDataProtector>()), clock);
        client = std::make_unique<RentalContractClient>(
            *database, *intents,
            [this](std::string method, std::string path, std::optional<Json> body) {
                return partnerRequest(api.get(), std::move(method), std::move(path), std::move(body));
            },
            [this] { return actorId.value_or(""); });
        // Two ids are in play: intent-1 is sent to the server as operation_id, while op-1 inside
        // the payload is the id under which the business operation would be stored locally.
        intent = db().transaction([&] {
            return upsertRentalContractIntent(
                db(), "actor-1", "intent-1", "rental_create",
                Json::object({{"id", "op-1"}, {"kind", "rental_create"}, {"rental_id", kRental}}), Json::object(),
                kRental, clock.now());
        });
    }
    // Released in the reverse of the set-up order: the client was built with the store and its
    // request callback uses the API client, and the store was built with the database.
    void TearDown() override {
        client.reset();
        intents.reset();
        api.reset();
        OperationsDatabaseTest::TearDown();
    }
    // Gives "none" when nothing was thrown, so a call that wrongly succeeds fails the comparison
    // with the expected message.
    template <typename Run>
    std::string failure(Run run) {
        try {
            run();
        } catch (const std::exception& error) {
            return error.what();
        }
        return "none";
    }
    void routePartner() {
        server.route("GET", "/api/partner-rentals/capabilities",
                     FakeResponse::json(200, Json::object({{"enabled", true},
                                                           {"contract_version", "partner_rentals.v1"},
                                                           {"contract_signing", "rental_contract.v1"}})));
        // The code arrives with blanks around it and must still be recognised, so it cannot be
        // compared as it stands. This 422 is the answer that sends the client on to the partner
        // route.
        server.route("POST", "/api/rental-contracts/category-prepare",
                     FakeResponse::json(
                         422, Json::object({{"detail", Json::object({{"code", " rental_document_not_required "}})}})));
        server.route("POST", "/api/rental-contracts/prepare", FakeResponse::json(200, offer("awaiting_signature")));
    }

    FakeHttpServer server{&clock};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<RentalContractIntentStore> intents;
    std::unique_ptr<RentalContractClient> client;
    RentalContractIntent intent;
};

TEST_F(RentalContractClientTest, ACategoryWithoutDocumentFallsBackToThePartnerRouteAndKeepsIt) {
    routePartner();
    // One call makes three requests: the category prepare with its 422, then the capabilities,
    // then the partner prepare whose offer ends up in the returned intent.
    const RentalContractIntent prepared = testing::runTask(client->prepareRentalContract(intent));
    EXPECT_EQ(prepared.offer->contract_id, kContract);
    EXPECT_EQ(prepared.state, "awaiting_signature");
    // The keys contain both the actor and the intent, so the route remembered for one intent does
    // not steer another.
    EXPECT_EQ(readAppMetaValue(*database, "partner.contract.prepare_route.actor-1.intent-1"), "partner");
    EXPECT_EQ(readAppMetaValue(*database, "partner.contract.prepare_started.actor-1.intent-1"), "true");
    const Json body = server.requests().back().json();
    EXPECT_EQ(body.at("operation_id"), "intent-1");
    EXPECT_EQ(body.at("payload").at("id"), "op-1");
    // The intent passed here is the one from before the first prepare, so the route can only come
    // from the stored value. The category route stays at one request, while capabilities and
    // prepare both rise to two: the capabilities are asked again for each partner prepare.
    testing::runTask(client->requestRentalContractPreparation(intent));
    EXPECT_EQ(server.requestCount("/api/rental-contracts/category-prepare"), 1U);
    EXPECT_EQ(server.requestCount("/api/rental-contracts/prepare"), 2U);
    EXPECT_EQ(server.requestCount("/api/partner-rentals/capabilities"), 2U);
}

TEST_F(RentalContractClientTest, UnexpectedRoutesAndCapabilitiesAreRefused) {
    routePartner();
    // Replaces the answer set by routePartner. The contract version alone differs, v2 for v1, and
    // that is enough for a refusal even with enabled set to true.
    server.route("GET", "/api/partner-rentals/capabilities",
                 FakeResponse::json(200, Json::object({{"enabled", true},
                                                       {"contract_version", "partner_rentals.v2"},
                                                       {"contract_signing", "rental_contract.v1"}})));
    EXPECT_EQ(failure([&] { testing::runTask(client->prepareRentalContract(intent)); }),
              "Партнёрский прокат пока недоступен на сервере. Обычный прокат доступен в прежнем режиме.");
    // The capabilities are checked before the partner prepare, so a refusal leaves no contract
    // prepared on that route.
    EXPECT_EQ(server.requestCount("/api/rental-contracts/prepare"), 0U);
    // A stored route that the client does not know stops it; it does not quietly choose a route
    // anew.
    writeAppMetaValue(*database, "partner.contract.prepare_route.actor-1.intent-1", "category");
    EXPECT_EQ(failure([&] { testing::runTask(client->prepareRentalContract(intent)); }),
              "Не удалось определить сохранённый маршрут договора.");
    // The unknown route is still stored, yet the message is now about the other employee: the
    // owner is checked before the route.
    actorId = "actor-2";
    EXPECT_EQ(failure([&] { testing::runTask(client->prepareRentalContract(intent)); }),
              "Заявка другого сотрудника недоступна.");
}

TEST_F(RentalContractClientTest, AContractIdThatIsNoUuidIsNeverSent) {
    // The prepare itself goes through with this id. Placed after /api/rental-contracts/ it would
    // resolve to /api/x, so the calls that need the id in their path have to refuse it.
    server.route("POST", "/api/rental-contracts/category-prepare",
                 FakeResponse::json(200, offer("awaiting_signature", 1, "../x")));
    const RentalContractIntent prepared = testing::runTask(client->prepareRentalContract(intent));
    // Forgets the prepare request, so that the zero below speaks for the three calls alone.
    server.clearRequests();
    // The list compiles only while the three members have the same signature; a change to one of
    // them has to be followed here.
    for (const auto& run : {&RentalContractClient::refreshRentalContract, &RentalContractClient::reissueRentalContract,
                            &RentalContractClient::cancelRentalContractIntent}) {
        EXPECT_EQ(failure([&] { testing::runTask((client.get()->*run)(prepared)); }),
                  "rental contract must have a valid server UUID.");
    }
    EXPECT_EQ(server.requestCount(), 0U);
    // The first path resolves to /api/users/1, and the second merely begins with the same letters
    // as a real route. A plain comparison of the beginning would accept both.
    EXPECT_THROW(requirePartnerRoute("/api/rental-contracts/../users/1"), ArgumentError);
    EXPECT_THROW(requirePartnerRoute("/api/partner-agreementsx"), ArgumentError);
    EXPECT_EQ(requirePartnerRoute("/api/partner-rentals/./capabilities?x=1"), "/api/partner-rentals/capabilities?x=1");
}

TEST_F(RentalContractClientTest, ReadAndReissueStoreTheNewOffer) {
    server.route("POST", "/api/rental-contracts/category-prepare",
                 FakeResponse::json(200, offer("awaiting_signature")));
    const std::string path = std::string("/api/rental-contracts/") + kContract;
    server.route("GET", path, FakeResponse::json(200, offer("expired")));
    server.route("POST", path + "/reissue", FakeResponse::json(200, offer("awaiting_signature", 2)));
    const RentalContractIntent prepared = testing::runTask(client->prepareRentalContract(intent));
    EXPECT_EQ(testing::runTask(client->refreshRentalContract(prepared)).state, "expired");
    // The prepared intent is used again, still holding version 1. That number goes out as
    // expected_version, and the stored offer takes version 2 from the answer.
    const RentalContractIntent reissued = testing::runTask(client->reissueRentalContract(prepared));
    EXPECT_EQ(reissued.offer->version, 2);
    EXPECT_EQ(server.requests().back().json().at("expected_version"), 1);
}

TEST_F(RentalContractClientTest, ACancelAfterALostPrepareRepeatsItAndAnUnconfirmedCancelIsRetriedWithTheSameBody) {
    // Marks a prepare that was begun while the intent has no offer. A contract may then exist on
    // the server, and its id is unknown here, so the cancel first has to repeat the prepare.
    writeAppMetaValue(*database, "partner.contract.prepare_started.actor-1.intent-1", "true");
    server.route("POST", "/api/rental-contracts/category-prepare",
                 FakeResponse::json(200, offer("awaiting_signature")));
    const std::string cancelPath = std::string("/api/rental-contracts/") + kContract + "/cancel";
    server.enqueue(FakeResponse::json(200, offer("awaiting_signature")));
    // The answer has status 200 but still says awaiting_signature. Success of the request is not
    // enough: the cancel counts only when the returned state says so.
    EXPECT_EQ(failure([&] { testing::runTask(client->cancelRentalContractIntent(intent)); }),
              "Сервер не подтвердил отмену договора.");
    // The repeated prepare has been stored although the cancel failed, so the next cancel finds
    // the contract id and does not prepare again.
    EXPECT_EQ(intents->loadContractIntent("intent-1", "actor-1").state, "awaiting_signature");
    const Json firstBody = server.requests().back().json();
    server.route("POST", cancelPath, FakeResponse::json(200, offer("cancelled")));
    // The caller's intent is still the one from the set-up, without an offer. That no second
    // prepare follows shows that the client goes by the stored row.
    EXPECT_EQ(testing::runTask(client->cancelRentalContractIntent(intent)).state, "cancelled");
    // A retry must send the same content, its operation id included, to remain one and the same
    // operation. Sorting the keys keeps their order out of the comparison.
    EXPECT_EQ(encodeJsonWithSortedKeys(server.requests().back().json()), encodeJsonWithSortedKeys(firstBody));
    EXPECT_EQ(server.requestCount("/api/rental-contracts/category-prepare"), 1U);
    // A cancelled intent is returned unchanged.
    EXPECT_EQ(testing::runTask(client->cancelRentalContractIntent(intent)).state, "cancelled");
    // One unconfirmed and one confirmed cancel; the third call added no request.
    EXPECT_EQ(server.requestCount(cancelPath), 2U);
}

TEST_F(RentalContractClientTest, AQueuedOrLocallyStagedOperationKeepsItsContract) {
    db().execute("UPDATE next_rental_contract_intents SET state = 'queued'");
    EXPECT_EQ(failure([&] { testing::runTask(client->cancelRentalContractIntent(intent)); }),
              "Операция уже сохранена. Отменять её договор нельзя.");
    // Takes the intent back out of the queued state, so the next refusal can come only from the
    // operation row.
    db().execute("UPDATE next_rental_contract_intents SET state = 'awaiting_contract_online'");
    // The row's id is the payload's op-1, not the intent's id. Once such an operation exists
    // locally, cancelling its contract would leave the operation without one.
    seedRow("business_operations", "op-1", Json::object({{"id", "op-1"}}));
    EXPECT_EQ(failure([&] { testing::runTask(client->cancelRentalContractIntent(intent)); }),
              "Операция уже сохранена локально. Сначала синхронизируй её.");
    EXPECT_EQ(server.requestCount(), 0U);
}

}  // namespace
}  // namespace nurv
