// Cancelling an intent that holds a promotion: its reservation is released
// before the intent is finished, and a failed release keeps it waiting.

#include "rentals/operations/promotions/cancel_contract_intent_and_release_promotion.h"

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

const char* const kCancelContractIntentAndReleasePromotionRental = "d1d1d1d1-0000-4000-8000-000000000001";
const char* const kReservation = "9e9e9e9e-0000-4000-8000-000000000001";

// The texts and the body are taken by value because a coroutine may go on after the caller's
// arguments are gone; the client is only pointed to and must outlive the task. A single attempt
// makes one server error end the call, which keeps the request count in the test exact.
QCoro::Task<Json> sendTo(ApiClient* api, std::string method, std::string path, std::optional<Json> body) {
    ApiRequestOptions options;
    options.body = std::move(body);
    options.attempts = 1;
    Json answer = co_await api->requestApiJson(std::move(method), std::move(path), std::move(options));
    co_return answer;
}

// Hands over finished credentials, so the promotions client needs no registration request that
// would use up the queued answer.
QCoro::Task<RuleCentreDeviceCredentials> registeredDevice() {
    co_return RuleCentreDeviceCredentials{"d", "k", "token-1"};
}

// Joins the real stores and clients to a test database and a fake server, so that a cancellation
// runs through its requests and database writes. The stored intent carries the reservation id that
// the release request has to name.
class CancelAndReleaseTest : public testing::OperationsDatabaseTest {
protected:
    void SetUp() override {
        // The base has to run first, because the stores below take the database it opens.
        OperationsDatabaseTest::SetUp();
        api = std::make_unique<ApiClient>(testing::configFor(server.baseUrl()), testing::fixedInstallationId, clock);
        intents = std::make_unique<RentalContractIntentStore>(
            *database, DpapiProtector(std::make_shared<MemoryDataProtector>()), clock);
        contracts = std::make_unique<RentalContractClient>(
            *database, *intents,
            [this](std::string method, std::string path, std::optional<Json> body) {
                return sendTo(api.get(), std::move(method), std::move(path), std::move(body));
            },
            [] { return std::string("actor-1"); });
        promotionsClient =
            std::make_unique<RentalPromotionsClient>(*api, registeredDevice, [] { return std::string(); });
        promotions = std::make_unique<RentalPromotionsService>(*database, *promotionsClient);
        // The reservation id sits in the promotion part of the intent, and the rental id is stored
        // with it because the cancel mark is later looked up under that id.
        intent = db().transaction([&] {
            return upsertRentalContractIntent(
                db(), "actor-1", "intent-1", "rental_create",
                Json::object({{"id", "op-1"},
                              {"kind", "rental_create"},
                              {"rental_id", kCancelContractIntentAndReleasePromotionRental}}),
                Json::object({{"promotion", Json::object({{"reservation_id", kReservation}})}}),
                kCancelContractIntentAndReleasePromotionRental, clock.now());
        });
    }
    void TearDown() override {
        // Users go before what they use: the service and the clients hold references to each
        // other, to the API client and to the database, which the base takes down last.
        promotions.reset();
        promotionsClient.reset();
        contracts.reset();
        intents.reset();
        api.reset();
        OperationsDatabaseTest::TearDown();
    }
    // Reads the stored row each time; the intent member is the copy made in SetUp and does not
    // show later changes.
    std::string state() { return intents->loadContractIntent("intent-1", "actor-1").state; }

    FakeHttpServer server{&clock};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<RentalContractIntentStore> intents;
    std::unique_ptr<RentalContractClient> contracts;
    std::unique_ptr<RentalPromotionsClient> promotionsClient;
    std::unique_ptr<RentalPromotionsService> promotions;
    RentalContractIntent intent;
};

TEST_F(CancelAndReleaseTest, TheReservationIsReleasedBeforeTheIntentIsFinished) {
    const std::string release = std::string("/api/rental-promotions/reservations/") + kReservation + "/release";
    // Answers the first release request with an error, before the route for a good answer exists.
    server.enqueue(FakeResponse::json(500, Json::object()));
    EXPECT_THROW(testing::runTask(cancelContractIntentAndReleasePromotion(contracts.get(), promotions.get(), intent)),
                 ApiHttpError);
    // The failed call has still recorded the cancellation, so the intent waits for its release and
    // is not taken for finished.
    EXPECT_EQ(state(), "cancelled_release_pending");
    server.route("POST", release, FakeResponse::json(200, Json::object({{"id", kReservation}, {"state", "released"}})));
    // The retry gets the same old copy of the intent, so it must work although the stored state
    // has moved on since.
    testing::runTask(cancelContractIntentAndReleasePromotion(contracts.get(), promotions.get(), intent));
    EXPECT_EQ(state(), "cancelled");
    // The mark is kept per rental and must read confirmed once the server has accepted the
    // release.
    EXPECT_EQ(readAppMetaValue(*database,
                               std::string(kPromoCancelMarkPrefix) + kCancelContractIntentAndReleasePromotionRental),
              "confirmed");
    // One request failed and one succeeded; a third would mean a hidden retry or a second release.
    EXPECT_EQ(server.requestCount(release), 2U);
}

}  // namespace
}  // namespace nurv
