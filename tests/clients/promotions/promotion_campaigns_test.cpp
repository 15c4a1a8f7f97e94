// The loyalty page's promo code operations against the fake server and a
// real settings table: the settings contract, the series guarded against a
// second creation across a dropped answer, the revisions sent back, the
// order of uses and the reservations whose rental is known here.

#include "clients/promotions/promotion_campaigns.h"
#include "core/base/errors.h"
#include "core/errors/person_error_text.h"
#include "core/net/api_client.h"
#include "rentals/operations/store/rental_contract_intent_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "clients_fixture.h"
#include "core/net/http_test_support.h"
#include "support/fake_http_server.h"

namespace nurv {
namespace {

using testing::FakeHttpServer;
using testing::FakeResponse;

const char* const kCampaignId = "5c5c5c5c-0000-4000-8000-000000000001";

QCoro::Task<RuleCentreDeviceCredentials> promotionDevice() {
    co_return RuleCentreDeviceCredentials{"device-1", "device-key"};
}

Json settingsDocument(bool enabled, int revision, const std::string& contract = "rental_promo.v1") {
    return Json{{"contract", contract}, {"enabled", enabled}, {"revision", revision}};
}

Json seriesDocument() {
    return Json{{"id", kCampaignId},
                {"name", "Весна"},
                {"code", "SPRING"},
                {"quantity", 20},
                {"policy", Json{{"discount_type", "percent"}, {"discount_value", "10.00"}}}};
}

class PromotionCampaignsTest : public testing::ClientsDatabaseTest {
protected:
    void SetUp() override {
        ClientsDatabaseTest::SetUp();
        api = std::make_unique<ApiClient>(testing::configFor(server.baseUrl()), testing::fixedInstallationId, clock);
        client = std::make_unique<RentalPromotionsClient>(*api, promotionDevice, [] { return std::string("token-1"); });
        service = std::make_unique<RentalPromotionsService>(*database, *client);
    }
    void TearDown() override {
        service.reset();
        client.reset();
        api.reset();
        ClientsDatabaseTest::TearDown();
    }
    template <typename Run>
    std::string failure(Run run) {
        try {
            run();
        } catch (const std::exception& error) {
            return error.what();
        }
        return "none";
    }
    std::string pending() { return readAppMetaValue(*database, kPendingCampaignKey).value_or("<none>"); }
    void create(Json document = seriesDocument()) {
        testing::runTask(createPromotionCampaign(*client, *database, std::move(document)));
    }
    std::vector<const testing::RecordedRequest*> requestsTo(const std::string& method, const std::string& path) {
        std::vector<const testing::RecordedRequest*> found;
        for (const auto& request : server.requests()) {
            if (request.method == method && request.path == path) found.push_back(&request);
        }
        return found;
    }

    FakeHttpServer server{&clock};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<RentalPromotionsClient> client;
    std::unique_ptr<RentalPromotionsService> service;
};

TEST_F(PromotionCampaignsTest, OnlyTheCurrentSettingsContractIsTaken) {
    int told = 0;
    client->addSettingsListener([&told] { ++told; });
    const struct {
        Json settings;
        bool accepted;
    } cases[] = {
        {settingsDocument(true, 7), true},
        {settingsDocument(true, 8, "rental_promo.v2"), false},
        {settingsDocument(true, 8, " rental_promo.v1"), false},
        {Json{{"enabled", true}, {"revision", 8}}, false},
    };
    for (const auto& c : cases) {
        writeAppMetaValue(*database, kPromotionSettingsKey, "");
        server.route("GET", "/api/rental-promotions/settings", FakeResponse::json(200, c.settings));
        const std::string error = failure([&] { testing::runTask(loadPromotionSettings(*client, *database)); });
        if (c.accepted) {
            EXPECT_EQ(error, "none");
            EXPECT_EQ(Json::parse(*readAppMetaValue(*database, kPromotionSettingsKey)), c.settings);
        } else {
            EXPECT_EQ(error, "Сервер не поддерживает текущие промокоды.") << c.settings.dump();
            EXPECT_EQ(readAppMetaValue(*database, kPromotionSettingsKey), std::string()) << c.settings.dump();
        }
    }
    // The refused documents changed neither the switch nor the revision.
    EXPECT_TRUE(client->enabled());
    EXPECT_EQ(client->revision(), 7);
    EXPECT_EQ(told, 1);

    // The switch goes back with the revision it was read at.
    server.route("PUT", "/api/rental-promotions/settings", FakeResponse::json(200, settingsDocument(false, 8)));
    testing::runTask(savePromotionsEnabled(*client, *database, false));
    EXPECT_EQ(requestsTo("PUT", "/api/rental-promotions/settings").back()->json(),
              (Json{{"enabled", false}, {"expected_revision", 7}}));
    EXPECT_FALSE(client->enabled());
    EXPECT_EQ(client->revision(), 8);
}

TEST_F(PromotionCampaignsTest, ADroppedAnswerKeepsTheSeriesAndTheRetrySendsTheSameId) {
    server.route("POST", "/api/rental-promotions/campaigns", FakeResponse::reset());
    EXPECT_NE(failure([&] { create(); }), "none");
    EXPECT_EQ(Json::parse(pending()), seriesDocument());
    ASSERT_TRUE(readPendingCampaign(*database));
    EXPECT_EQ(readPendingCampaign(*database)->at("id"), kCampaignId);

    // Another series is refused unsent while this one waits.
    Json other = seriesDocument();
    other["id"] = "5c5c5c5c-0000-4000-8000-000000000002";
    const std::size_t sent = requestsTo("POST", "/api/rental-promotions/campaigns").size();
    EXPECT_EQ(failure([&] { create(other); }), "Сначала проверь сохранение предыдущей серии.");
    EXPECT_EQ(requestsTo("POST", "/api/rental-promotions/campaigns").size(), sent);

    clock.advance(std::chrono::minutes(5));
    server.route("POST", "/api/rental-promotions/campaigns", FakeResponse::json(201, Json{{"id", kCampaignId}}));
    create(*readPendingCampaign(*database));
    const auto posts = requestsTo("POST", "/api/rental-promotions/campaigns");
    ASSERT_GE(posts.size(), 2U);
    EXPECT_EQ(posts.back()->json(), seriesDocument());
    EXPECT_EQ(posts.back()->header("x-device-key"), "device-key");
    EXPECT_EQ(pending(), "");
}

TEST_F(PromotionCampaignsTest, RefusalsClearTheSeriesOtherFailuresKeepIt) {
    const struct {
        FakeResponse answer;
        bool cleared;
        std::string message;
    } cases[] = {
        {FakeResponse::json(409, Json{{"detail", "duplicate"}}), true, ""},
        {FakeResponse::json(400, Json{{"detail", "bad"}}), true, ""},
        {FakeResponse::json(422, Json{{"detail", "bad"}}), true, ""},
        {FakeResponse::json(500, Json{{"detail", "down"}}), false, ""},
        {FakeResponse::json(201, Json{{"id", "5c5c5c5c-0000-4000-8000-000000000009"}}), false,
         "Не совпал идентификатор сохранённой серии."},
    };
    for (const auto& c : cases) {
        writeAppMetaValue(*database, kPendingCampaignKey, "");
        server.route("POST", "/api/rental-promotions/campaigns", c.answer);
        const std::string error = failure([&] { create(); });
        EXPECT_NE(error, "none") << c.answer.status;
        if (!c.message.empty()) {
            EXPECT_EQ(error, c.message);
        }
        EXPECT_EQ(pending() == "", c.cleared) << c.answer.status;
    }
}

TEST_F(PromotionCampaignsTest, ChangesCarryTheCampaignsRevision) {
    server.route("PUT", "/api/rental-promotions/campaigns/" + std::string(kCampaignId),
                 FakeResponse::json(200, Json::object()));
    server.route("PUT", "/api/rental-promotions/campaigns/" + std::string(kCampaignId) + "/state",
                 FakeResponse::json(200, Json::object()));
    const Json campaign{{"id", kCampaignId}, {"revision", 4}, {"name", "Весна"}};
    const Json edited{{"name", "Лето"}, {"policy", Json{{"discount_type", "fixed"}}}, {"code", "IGNORED"}};
    testing::runTask(editCampaignConditions(*client, campaign, edited));
    testing::runTask(setCampaignEnabled(*client, campaign, false));
    EXPECT_EQ(requestsTo("PUT", "/api/rental-promotions/campaigns/" + std::string(kCampaignId)).at(0)->json(),
              (Json{{"name", "Лето"}, {"policy", Json{{"discount_type", "fixed"}}}, {"expected_revision", 4}}));
    EXPECT_EQ(
        requestsTo("PUT", "/api/rental-promotions/campaigns/" + std::string(kCampaignId) + "/state").at(0)->json(),
        (Json{{"enabled", false}, {"expected_revision", 4}}));
    // An id that would leave its route is never sent.
    EXPECT_NE(failure([&] {
                  testing::runTask(setCampaignEnabled(*client, Json{{"id", "../settings"}, {"revision", 1}}, true));
              }),
              "none");
    EXPECT_EQ(server.requests().size(), 2U);
}

TEST(PromotionUsesOrder, NewestActionThenReceiptThenId) {
    const std::vector<Json> uses = {
        Json{{"id", "a"}, {"occurred_at", "2026-03-01T10:00:00Z"}, {"received_at", "2026-03-01T10:05:00Z"}},
        Json{{"id", "b"}, {"occurred_at", "2026-03-01T10:00:00Z"}, {"received_at", "2026-03-01T10:07:00Z"}},
        Json{{"id", "c"}, {"occurred_at", "2026-03-01T10:00:00Z"}, {"received_at", "2026-03-01T10:07:00Z"}},
        Json{{"id", "d"}, {"occurred_at", "2026-03-02T09:00:00Z"}},
        Json{{"id", "e"}, {"occurred_at", "вчера"}},
    };
    std::string order;
    for (const Json& use : sortPromotionUses(uses)) order += use.at("id").get<std::string>();
    EXPECT_EQ(order, "dcbae");
}

TEST_F(PromotionCampaignsTest, AMisshapenCampaignOrUseListFailsTheLoad) {
    server.route("GET", "/api/rental-promotions/settings", FakeResponse::json(200, settingsDocument(true, 3)));
    const Json campaign{{"id", kCampaignId}, {"name", "Весна"}};
    const struct {
        Json campaigns;
        Json uses;
        bool loads;
    } cases[] = {
        {Json{{"campaigns", Json::array({campaign})}}, Json{{"uses", Json::array()}}, true},
        {Json::object(), Json{{"uses", Json::array()}}, false},
        {Json{{"campaigns", Json::array({campaign, "x"})}}, Json{{"uses", Json::array()}}, false},
        {Json{{"campaigns", Json::array()}}, Json{{"uses", Json::object()}}, false},
        {Json{{"campaigns", Json::array()}}, Json{{"uses", Json::array({Json{{"id", "u"}}, 5})}}, false},
    };
    for (const auto& c : cases) {
        server.route("GET", "/api/rental-promotions/campaigns", FakeResponse::json(200, c.campaigns));
        server.route("GET", "/api/rental-promotions/uses", FakeResponse::json(200, c.uses));
        const std::string error = failure([&] { testing::runTask(loadPromotionCampaigns(*client, *database)); });
        if (c.loads)
            EXPECT_EQ(error, "none");
        else
            EXPECT_EQ(error, "Сервер вернул повреждённый список промокодов.") << c.campaigns.dump() << c.uses.dump();
    }
}

// A list path the server does not know is told as such, never as a record
// someone deleted.
TEST_F(PromotionCampaignsTest, AListTheServerDoesNotKnowIsNotToldAsADeletedRecord) {
    server.route("GET", "/api/rental-promotions/settings", FakeResponse::json(200, settingsDocument(true, 3)));
    const Json unknownPath{{"title", "Not Found"}, {"status", 404}, {"detail", "no such path"}};
    for (const char* missing : {"/api/rental-promotions/campaigns", "/api/rental-promotions/uses"}) {
        server.route("GET", "/api/rental-promotions/campaigns",
                     FakeResponse::json(200, Json{{"campaigns", Json::array()}}));
        server.route("GET", "/api/rental-promotions/uses", FakeResponse::json(200, Json{{"uses", Json::array()}}));
        server.route("GET", missing, FakeResponse::json(404, unknownPath));
        std::string shown;
        try {
            testing::runTask(loadPromotionCampaigns(*client, *database));
        } catch (const std::exception& error) {
            shown = personErrorText(error);
        }
        EXPECT_EQ(shown, "Сервер не отдаёт списки промокодов и акций. Обратитесь к администратору сервера.") << missing;
    }
}

TEST_F(PromotionCampaignsTest, AReservationListOfTheWrongShapeFailsTheLoad) {
    const Json good = Json{{"id", "r-1"}, {"rental_id", "d1d1d1d1-0000-4000-8000-000000000001"}};
    for (const Json& answer :
         {Json::object(), Json{{"reservations", "r-1"}}, Json{{"reservations", Json::array({good, Json("r-2")})}}}) {
        server.route("GET", "/api/rental-promotions/reservations/pending", FakeResponse::json(200, answer));
        EXPECT_EQ(failure([&] { testing::runTask(loadPendingReservationsWithoutContract(*service, *database)); }),
                  "Сервер вернул повреждённый список резервов промокодов.")
            << answer.dump();
    }
}

TEST_F(PromotionCampaignsTest, ReservationsOfRentalsKnownHereAreHidden) {
    const std::string known = "d1d1d1d1-0000-4000-8000-000000000001";
    const std::string cancelled = "d1d1d1d1-0000-4000-8000-000000000002";
    const std::string queued = "d1d1d1d1-0000-4000-8000-000000000003";
    const std::string unknown = "d1d1d1d1-0000-4000-8000-000000000004";
    SqliteDatabase& db = *database->open();
    ensureRentalContractIntentTable(db);
    for (const auto& [rental, state] : {std::pair{known, "pending"}, std::pair{cancelled, "cancelled"}}) {
        db.execute(
            "INSERT INTO next_rental_contract_intents (intent_id, actor_id, rental_id, kind, state, payload_json, "
            "payload_sha256, occurred_at, updated_at) VALUES (?, 'u-1', ?, 'create', ?, '{}', 'x', 't', 't')",
            {"intent-" + rental, rental, std::string(state)});
    }
    db.execute(
        "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, operation, payload_json, payload_hash, "
        "status, created_at, updated_at) VALUES ('ev-1', 'business_operations', 'op-1', 'create', ?, 'h', "
        "'Pending', 't', 't')",
        {Json{{"rental_id", queued}}.dump()});
    Json list = Json::array();
    for (const std::string& rental : {known, cancelled, queued, unknown})
        list.push_back(Json{{"id", "r-" + rental.substr(35)}, {"rental_id", rental}, {"code", "SPRING"}});
    server.route("GET", "/api/rental-promotions/reservations/pending",
                 FakeResponse::json(200, Json{{"reservations", list}}));
    const std::vector<Json> kept = testing::runTask(loadPendingReservationsWithoutContract(*service, *database));
    ASSERT_EQ(kept.size(), 2U);
    EXPECT_EQ(kept[0].at("rental_id"), cancelled);
    EXPECT_EQ(kept[1].at("rental_id"), unknown);
}

}  // namespace
}  // namespace nurv
