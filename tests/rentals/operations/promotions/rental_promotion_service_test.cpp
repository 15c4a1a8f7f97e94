// Promotion reservations against the fake server: the stored body sent again
// on a retry, changed terms refused unsent, refused terms forgotten, answers
// checked, releases confirmed or kept for the next attempt, the check for an
// unfinished reservation, and ids that never leave their route.

#include "rentals/operations/promotions/rental_promotion_service.h"
#include "core/base/errors.h"
#include "core/net/api_client.h"
#include "rentals/operations/inputs/uuid_path_segment.h"
#include "rentals/operations/promotions/is_rental_stored_locally.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "comma_locale.h"
#include "core/net/http_test_support.h"
#include "operations_fixture.h"
#include "support/fake_http_server.h"

namespace nurv {
namespace {

using testing::FakeHttpServer;
using testing::FakeResponse;

// The tests run the promotions service through a real ApiClient against a local fake server and
// look at both ends: what was sent, and which marks were left in app_meta for the rental. Those
// marks carry state from one call to the next: the request body under one prefix, the confirmed
// answer under another, a release under a third. A later reserve or release reads them to decide
// whether to send, repeat or refuse. Expected errors are compared by their text through failure().
const char* const kRentalPromotionServiceRental = "d1d1d1d1-0000-4000-8000-000000000001";
const char* const kRentalPromotionServiceReservation = "9e9e9e9e-0000-4000-8000-000000000001";
const char* const kClient = "c1c1c1c1-0000-4000-8000-000000000001";
const char* const kPoint = "a0a0a0a0-0000-4000-8000-000000000001";

// The amounts fit the default items: 2 × 600 = 1200, less 240 leaves 960, or 480.00 a bike. The id
// is a parameter so that a test can answer for some other reservation.
Json confirmed(const std::string& reservationId = kRentalPromotionServiceReservation) {
    return Json::object({{"schema_version", "rental_promo.v1"},
                         {"reservation_id", reservationId},
                         {"code", "SPRING"},
                         {"gross_amount", 1200},
                         {"discount_amount", 240},
                         {"net_amount", 960},
                         {"items", Json::array({Json::object({{"item_id", "i-1"}, {"price", "480.00"}})})}});
}

// Reads through the pointer on each call, so a test that changes the fixture's device after SetUp
// changes what the next request uses.
QCoro::Task<RuleCentreDeviceCredentials> deviceOf(const RuleCentreDeviceCredentials* device) { co_return *device; }

class RentalPromotionServiceTest : public testing::OperationsDatabaseTest {
protected:
    void SetUp() override {
        OperationsDatabaseTest::SetUp();
        // Built from the bottom up: the client works on *api and the service on *client, so
        // TearDown resets them in the opposite order.
        api = std::make_unique<ApiClient>(testing::configFor(server.baseUrl()), testing::fixedInstallationId, clock);
        client = std::make_unique<RentalPromotionsClient>(
            *api, [this] { return deviceOf(&device); }, [] { return std::string("token-1"); });
        service = std::make_unique<RentalPromotionsService>(*database, *client);
    }
    void TearDown() override {
        service.reset();
        client.reset();
        api.reset();
        OperationsDatabaseTest::TearDown();
    }
    // The price changes the first item only; the second stays at 600. One changed item is enough
    // to make the terms differ.
    std::vector<PromoReservationItem> items(double price = 600) {
        return {PromoReservationItem{"i-1", "b-1", Money::fromRoubles(price)},
                PromoReservationItem{"i-2", "b-2", Money::fromRoubles(600)}};
    }
    // The default code is in lower case with spaces around it, so the tests also show that it is
    // sent as "SPRING". The time passed is the clock's current one, which lets a test tell a
    // stored body from a newly built one by moving the clock.
    Json reserve(double price = 600, const std::string& code = " spring ") {
        return testing::runTask(service->reserveRentalPromotion(kClient, code, kRentalPromotionServiceReservation,
                                                                items(price), clock.now(), kPoint,
                                                                kRentalPromotionServiceRental));
    }
    // Gives the text of the error, or "none" when the call went through. Whatever the call returns
    // is dropped.
    template <typename Run>
    std::string failure(Run run) {
        try {
            run();
        } catch (const std::exception& error) {
            return error.what();
        }
        return "none";
    }
    std::string mark(const char* prefix) {
        return readAppMetaValue(*database, prefix + std::string(kRentalPromotionServiceRental)).value_or("<none>");
    }
    // Counts the reservation path itself. Releases go to a longer path below it and are not
    // included.
    std::size_t posts() { return server.requestCount("/api/rental-promotions/reservations"); }

    FakeHttpServer server{&clock};
    RuleCentreDeviceCredentials device{"device-1", "device-key"};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<RentalPromotionsClient> client;
    std::unique_ptr<RentalPromotionsService> service;
};

TEST_F(RentalPromotionServiceTest, ARetrySendsTheStoredBodyWithItsTime) {
    // A route keeps answering, so it serves both the first call and the retry; enqueue, used in
    // other tests, scripts single answers in turn.
    server.route("POST", "/api/rental-promotions/reservations", FakeResponse::json(200, confirmed()));
    clock.setNow(*Instant::parseIso8601("2026-01-01T10:00:00Z"));
    EXPECT_EQ(reserve().at("net_amount"), 960);
    // Five minutes later reserve() passes 10:05, yet both bodies must say 10:00: the retry sends
    // the stored body, not one built from the new arguments.
    clock.setNow(*Instant::parseIso8601("2026-01-01T10:05:00Z"));
    reserve();
    ASSERT_EQ(posts(), 2U);
    const Json first = server.requests()[0].json();
    EXPECT_EQ(server.requests()[1].json(), first);
    EXPECT_EQ(first.at("occurred_at"), "2026-01-01T10:00:00.000Z");
    EXPECT_EQ(first.at("code"), "SPRING");
    EXPECT_EQ(first.at("items").at(0), Json::object({{"item_id", "i-1"}, {"bike_id", "b-1"}, {"price", "600.00"}}));
    // Comparing two Json objects would not pin the order of the keys, so they are joined into a
    // text and compared in order.
    std::string keys;
    for (const auto& entry : first.items()) keys += entry.key() + ",";
    EXPECT_EQ(keys, "id,rental_id,client_id,point_id,code,items,occurred_at,");
    // The fixture's device carries no access token, so the client falls back to its own "token-1".
    EXPECT_EQ(server.requests()[0].header("authorization"), "Bearer token-1");
    EXPECT_EQ(server.requests()[0].header("x-device-key"), "device-key");
    // The whole answer is kept as the confirmed mark. It is parsed before comparing, so the layout
    // of the text plays no part.
    EXPECT_EQ(Json::parse(mark(kPromoConfirmedMarkPrefix)), confirmed());

    // Another price: refused before anything is sent.
    EXPECT_EQ(failure([&] { reserve(500); }),
              "Условия проката изменились после резервирования промокода. Освободи прежний резерв в Центре управления "
              "и открой новый прокат.");
    // Still the two earlier posts: the new terms are compared with the stored body before anything
    // goes out.
    EXPECT_EQ(posts(), 2U);
}

// The reservation body carries the price as "1500.50" under a decimal-comma
// locale too.
TEST_F(RentalPromotionServiceTest, TheBodysPricesIgnoreTheLocale) {
    server.route("POST", "/api/rental-promotions/reservations", FakeResponse::json(200, confirmed()));
    testing::ScopedCommaLocale comma(tempDir());
    // An assertion, because without the comma locale in force the check below would pass without
    // proving anything.
    ASSERT_TRUE(comma.active());
    // The price needs a fraction, as a whole number would not show which decimal sign was used.
    // 1500.5 also shows the padding to two digits.
    reserve(1500.5);
    ASSERT_EQ(posts(), 1U);
    EXPECT_EQ(server.requests()[0].json().at("items").at(0).at("price"), "1500.50");
}

TEST_F(RentalPromotionServiceTest, RefusedTermsAreForgottenUnlessAReservationWasConfirmed) {
    server.enqueue(FakeResponse::json(409, Json::object({{"error", "promo_exhausted"}})));
    EXPECT_NE(failure([&] { reserve(); }).find("409"), std::string::npos);
    EXPECT_EQ(mark(kPromoReservationMarkPrefix), "");
    server.enqueue(FakeResponse::json(200, confirmed()));
    // 550 in place of 600 would be refused as changed terms if the body of the first attempt were
    // still stored.
    reserve(550);
    EXPECT_EQ(server.requests().back().json().at("items").at(0).at("price"), "550.00");
    // The same refusal as before, but now the rental has a confirmed reservation, so the stored
    // body must survive. The call repeats 550 to match that body and so reach the server at all.
    server.enqueue(FakeResponse::json(409, Json::object()));
    EXPECT_NE(failure([&] { reserve(550); }).find("409"), std::string::npos);
    EXPECT_NE(mark(kPromoReservationMarkPrefix), "");
}

TEST_F(RentalPromotionServiceTest, AnAnswerForAnotherReservationIsRefused) {
    // The id differs from the requested one in its last digit only, and the status is 200, so the
    // refusal rests on the comparison of ids.
    server.enqueue(FakeResponse::json(200, confirmed("9e9e9e9e-0000-4000-8000-000000000002")));
    EXPECT_EQ(failure([&] { reserve(); }), "Ответ проверки промокода не соответствует запросу.");
    // Nothing may be marked as confirmed on the strength of a wrong answer, since a confirmed mark
    // changes how later refusals are handled.
    EXPECT_EQ(mark(kPromoConfirmedMarkPrefix), "<none>");
}

TEST_F(RentalPromotionServiceTest, AnUnconfirmedReleaseIsRepeatedBeforeTheNextAttemptRefuses) {
    const std::string releasePath =
        std::string("/api/rental-promotions/reservations/") + kRentalPromotionServiceReservation + "/release";
    // Status 200 alone does not confirm a release: the state in the answer has to be "released",
    // and here it is still "active".
    server.enqueue(
        FakeResponse::json(200, Json::object({{"id", kRentalPromotionServiceReservation}, {"state", "active"}})));
    EXPECT_EQ(failure([&] {
                  testing::runTask(service->releasePromoReservation(kRentalPromotionServiceReservation,
                                                                    kRentalPromotionServiceRental));
              }),
              "Сервер не подтвердил отмену резерва промокода.");
    // Until it is confirmed, the mark holds the id of the reservation that still has to be
    // released, which is what the next attempt works from.
    EXPECT_EQ(mark(kPromoCancelMarkPrefix), kRentalPromotionServiceReservation);
    server.route(
        "POST", releasePath,
        FakeResponse::json(200, Json::object({{"id", kRentalPromotionServiceReservation}, {"state", "released"}})));
    // The attempt first repeats the release and then refuses even though the release succeeded: a
    // rental once cancelled can't be reserved again under the same id.
    EXPECT_EQ(failure([&] { reserve(); }), "Оформление отменено; резерв освобождён. Можно оформить новый прокат.");
    EXPECT_EQ(mark(kPromoCancelMarkPrefix), "confirmed");
    // One release from the direct call and one from reserve(); no reservation was posted in
    // between.
    EXPECT_EQ(server.requestCount(releasePath), 2U);
    EXPECT_EQ(posts(), 0U);
    // Once confirmed, further attempts refuse without sending.
    EXPECT_EQ(failure([&] { reserve(); }), "Оформление отменено; резерв освобождён. Можно оформить новый прокат.");
    // The mark now reads "confirmed", so this attempt sends neither a release nor a reservation
    // and the total stays at two.
    EXPECT_EQ(server.requestCount(), 2U);
}

TEST_F(RentalPromotionServiceTest, ARentalStoredLocallyKeepsItsReservation) {
    // Only a queued operation names the rental, inside its payload; the test adds no row for the
    // rental itself. That is enough to count as stored locally.
    db().execute(
        "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, operation, payload_json, payload_hash, "
        "status, created_at, updated_at) VALUES ('e1', 'business_operations', 'op-1', 'upsert', ?, 'h', 'pending', "
        "'x', 'x')",
        {Json::object({{"rental_id", kRentalPromotionServiceRental}}).dump()});
    EXPECT_TRUE(isRentalStoredLocally(db(), kRentalPromotionServiceRental));
    EXPECT_EQ(failure([&] {
                  testing::runTask(service->releasePromoReservation(kRentalPromotionServiceReservation,
                                                                    kRentalPromotionServiceRental));
              }),
              "Прокат уже сохранён локально, стоит в очереди или ожидает подписания договора. Сначала заверши его "
              "оформление и синхронизацию; отменять резерв нельзя.");
    // The refusal comes before the request, so the server still holds the reservation that the
    // queued rental relies on.
    EXPECT_EQ(server.requestCount(), 0U);
    // Another rental's id is not found in the same queue, so the check goes by the id and not by
    // the mere presence of a waiting operation.
    EXPECT_FALSE(isRentalStoredLocally(db(), "d1d1d1d1-0000-4000-8000-000000000009"));
}

TEST_F(RentalPromotionServiceTest, AnUnfinishedReservationOfTheSameCodeBlocksUnlessItsRentalIsHere) {
    const std::string other = "d1d1d1d1-0000-4000-8000-000000000002";
    // The server lists one pending reservation of the same client and code, held by a rental other
    // than the one being checked.
    server.route("GET", "/api/rental-promotions/reservations/pending",
                 FakeResponse::json(
                     200, Json::object({{"reservations",
                                         Json::array({Json::object(
                                             {{"rental_id", other}, {"client_id", kClient}, {"code", "SPRING"}})})}})));
    const auto check = [&](const std::string& code, const std::string& clientId) {
        return failure([&] {
            testing::runTask(
                service->requireNoUnfinishedPromoReservation(clientId, code, kRentalPromotionServiceRental));
        });
    };
    const std::string blocked =
        "Остался незавершённый резерв этого промокода. Сначала отмени его в форме оформления проката; повторная "
        "проверка не должна расходовать ещё одно использование.";
    // The code is trimmed and put in capitals before it is compared, so "  spring " meets the
    // listed "SPRING".
    EXPECT_EQ(check("  spring ", kClient), blocked);
    // Code and client must both match to block: a different code passes, and so does the same code
    // for a different client.
    EXPECT_EQ(check("AUTUMN", kClient), "none");
    EXPECT_EQ(check("SPRING", "c1c1c1c1-0000-4000-8000-000000000002"), "none");
    // Once the other rental is in the local cache its reservation counts as used by a real rental,
    // and the same request that was blocked above goes through.
    seedRow("rentals", other, Json::object({{"id", other}}));
    EXPECT_EQ(check("SPRING", kClient), "none");
}

TEST_F(RentalPromotionServiceTest, IdsNeverLeaveTheirRoute) {
    EXPECT_EQ(
        failure([&] { testing::runTask(service->releasePromoReservation("../x", kRentalPromotionServiceRental)); }),
        "promotion reservation must have a valid server UUID.");
    // Placed after the promotions path, "/../rental-contracts/x" would climb out to a neighbouring
    // route. The client refuses it itself, even for callers that don't go through the service.
    EXPECT_EQ(failure([&] {
                  testing::runTask(client->requestRentalPromotionsJson("GET", "/../rental-contracts/x", std::nullopt));
              }),
              "Unsupported rental promotions route");
    EXPECT_EQ(server.requestCount(), 0U);
    // The bad id must not be written down either, or the next reserve() would try to release it.
    EXPECT_EQ(mark(kPromoCancelMarkPrefix), "<none>");
    // Only the key is cleared and the id stays, so a blank key alone makes the device count as
    // unregistered, and the reservation stops before sending.
    device.deviceKey.clear();
    EXPECT_EQ(failure([&] { reserve(); }), "Устройство не зарегистрировано для центра правил.");
    EXPECT_EQ(server.requestCount(), 0U);
}

TEST(UuidPathSegmentTest, PathsAreNormalisedBeforeTheirPrefixIsChecked) {
    struct Case {
        const char* path;
        const char* normalised;
    };
    // The less obvious rows: ".." at the root has nothing to remove and is dropped, "/a/b/.."
    // keeps the slash at its end and gives "/a/", and a doubled slash becomes one.
    const Case cases[] = {{"/a/./b", "/a/b"}, {"/a/b/../c", "/a/c"}, {"/../../a", "/a"},
                          {"/a/b/..", "/a/"}, {"/a//b", "/a/b"},     {"/a/b/", "/a/b/"}};
    for (const Case& c : cases) EXPECT_EQ(removeDotSegments(c.path), c.normalised) << c.path;
    EXPECT_EQ(requireRoutePath("/api/x/y", "/api/x", "no"), "/api/x/y");
    // "/api/xy" starts with the text "/api/x" but lies outside it, so the prefix has to end at a
    // slash and not inside a segment.
    EXPECT_THROW(requireRoutePath("/api/xy", "/api/x", "no"), ArgumentError);
    // Resolves to "/api/y", although the raw text starts with the right prefix: the dots have to
    // be removed before the check.
    EXPECT_THROW(requireRoutePath("/api/x/../y", "/api/x", "no"), ArgumentError);
    EXPECT_THROW(requireRoutePath("api/x/y", "/api/x", "no"), ArgumentError);
    // Spaces are trimmed and capitals lowered, so one id gives one path however it was typed.
    EXPECT_EQ(uuidPathSegment(" 9E9E9E9E-0000-4000-8000-000000000001 ", "id"), kRentalPromotionServiceReservation);
    // "%2f" is an escaped slash, which a server could decode into one more path segment. A bad id
    // raises StateError, while a bad route raises ArgumentError.
    EXPECT_THROW(uuidPathSegment("9e9e9e9e-0000-4000-8000-00000000000%2f", "id"), StateError);
}

}  // namespace
}  // namespace nurv
