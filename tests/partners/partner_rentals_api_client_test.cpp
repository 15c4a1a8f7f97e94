// The partner rentals client against the fake server: pages and their
// limit, partner records, readiness, settlements, fleet kinds and payouts as
// they are asked and read, and the client after sign-out.

#include "partner_fixture.h"

#include <vector>

namespace nurv::testing {
namespace {

using PartnerRentalsApiClientTest = PartnerClientTest;

Json partnersPage(int count, std::optional<int> limit) {
    Json items = Json::array();
    for (int i = 0; i < count; ++i) {
        Json partner = partnerRecordJson();
        partner["id"] = "partner-" + std::to_string(i);
        items.push_back(partner);
    }
    Json page{{"items", items}};
    if (limit) page["limit"] = *limit;
    return page;
}

TEST_F(PartnerRentalsApiClientTest, PagesEndBelowTheirLimit) {
    struct Case {
        int count;
        std::optional<int> limit;
        bool last;
    };
    for (const Case& c : std::vector<Case>{{100, 100, false},
                                           {99, 100, true},
                                           {0, 100, true},
                                           {100, std::nullopt, false},
                                           {99, std::nullopt, true}}) {
        server.route("GET", "/api/partner-rentals/partners", FakeResponse::json(200, partnersPage(c.count, c.limit)));
        const PagedItems<PartnerProfile> page = run(client->fetchPartnersPage(200));
        EXPECT_EQ(page.items.size(), static_cast<std::size_t>(c.count));
        EXPECT_EQ(page.limit, 100);
        EXPECT_EQ(page.isLastPage(), c.last) << c.count;
        EXPECT_EQ(server.requests().back().target, "/api/partner-rentals/partners?limit=100&offset=200");
    }
}

TEST_F(PartnerRentalsApiClientTest, PartnerRecordsAreReadStrictly) {
    struct Case {
        Json change;
        std::string failure;
    };
    const std::vector<Case> cases{
        {{{"share_bps", 0}}, "none"},
        {{{"share_bps", 10000}}, "none"},
        {{{"share_bps", 10001}}, "Некорректные условия партнёра"},
        {{{"share_bps", -1}}, "Некорректные условия партнёра"},
        {{{"revision", 0}}, "Некорректные условия партнёра"},
        {{{"terms_version", 0}}, "Некорректные условия партнёра"},
        {{{"revision", "3"}}, "Некорректные условия партнёра"},
        // A real beyond any integer is refused, not cast.
        {{{"revision", 1e300}}, "Некорректные условия партнёра"},
        {{{"share_bps", -1e19}}, "Некорректные условия партнёра"},
        {{{"name", "  "}}, "Отсутствует поле name"},
        {{{"id", nullptr}}, "Отсутствует поле id"},
    };
    for (const Case& c : cases) {
        Json record = partnerRecordJson();
        record.update(c.change);
        server.route("GET", "/api/partner-rentals/me", FakeResponse::json(200, record));
        EXPECT_EQ(failureOf(client->fetchMyPartnerProfile()), c.failure) << c.change.dump();
    }
    Json record = partnerRecordJson();
    record["is_active"] = "true";
    record["share_bps"] = 2550.9;
    record["phone"] = "+7 900 000-00-00";
    record["requisites"] = Json{{"bic", "044525225"}};
    server.route("GET", "/api/partner-rentals/me", FakeResponse::json(200, record));
    const PartnerProfile partner = run(client->fetchMyPartnerProfile());
    EXPECT_FALSE(partner.is_active);
    EXPECT_EQ(partner.share_bps, 2550);
    EXPECT_EQ(partner.phone, "+7 900 000-00-00");
    EXPECT_FALSE(partner.user_id.has_value());
    ASSERT_TRUE(partner.requisites.has_value());
    EXPECT_EQ(partner.requisites->value("bic", ""), "044525225");
}

TEST_F(PartnerRentalsApiClientTest, ReadinessOfTheSignedInPartnerUsesTheBarePath) {
    const Json readiness{{"requisites_filled", true},
                         {"agreement",
                          {{"state", "signed"},
                           {"version", 2},
                           {"signed_at", "2026-12-01T10:00:00Z"},
                           {"bikes", {{{"name", " Merida "}, {"inventory_number", 17}}}}}},
                         {"current_bikes", Json::array()},
                         {"missing_bikes", {{{"name", "Stels"}}}},
                         {"returned_bikes", Json::array()},
                         {"can_request_withdrawal", "yes"},
                         {"blockers", {"Нет реквизитов"}}};
    server.route("GET", "/api/partner-rentals/payout-readiness", FakeResponse::json(200, readiness));
    const PayoutReadiness own = run(client->fetchPayoutReadiness(std::nullopt));
    EXPECT_EQ(server.requests().back().target, "/api/partner-rentals/payout-readiness");
    EXPECT_TRUE(own.requisites_filled);
    EXPECT_EQ(own.agreement_state, "signed");
    EXPECT_EQ(own.agreement_version, 2);
    ASSERT_EQ(own.agreement_bikes.size(), 1u);
    EXPECT_EQ(own.agreement_bikes[0].name, "Merida");
    EXPECT_EQ(own.agreement_bikes[0].inventory_number, "17");
    EXPECT_FALSE(own.missing_bikes[0].inventory_number.has_value());
    EXPECT_FALSE(own.can_request_withdrawal);
    EXPECT_FALSE(own.awaiting_version.has_value());
    EXPECT_EQ(own.blockers, std::vector<std::string>{"Нет реквизитов"});

    run(client->fetchPayoutReadiness(std::string(kPartnerId)));
    EXPECT_EQ(server.requests().back().target,
              std::string("/api/partner-rentals/payout-readiness?partner_id=") + kPartnerId);
    server.route("GET", "/api/partner-rentals/payout-readiness", FakeResponse::json(200, Json{{"agreement", 1}}));
    EXPECT_EQ(failureOf(client->fetchPayoutReadiness(std::nullopt)), "Некорректный ответ сервера");
}

Json settlementsAnswer() {
    return Json{{"currency", "RUB"},
                {"paid_rent_net", "1000.00"},
                {"accrued", "500.00"},
                {"paid_out", "200.00"},
                {"outstanding", "300.00"},
                {"opening_outstanding", "0.00"},
                {"closing_outstanding", "300.00"},
                {"unreconciled_count", 0},
                {"complete", true},
                {"items", Json::array()}};
}

TEST_F(PartnerRentalsApiClientTest, SettlementsWithoutAPeriodSendOnlyThePage) {
    server.route("GET", "/api/partner-rentals/settlements", FakeResponse::json(200, settlementsAnswer()));
    const PartnerSettlementPage page = run(client->fetchPartnerSettlements(std::nullopt));
    EXPECT_EQ(server.requests().back().target, "/api/partner-rentals/settlements?limit=100&offset=0");
    EXPECT_EQ(page.closing_outstanding, "300.00");
    EXPECT_FALSE(page.total.has_value());

    PartnerSettlementsQuery query;
    query.from = Instant::parseIso8601("2026-12-01T00:00:00+03:00");
    query.offset = 100;
    run(client->fetchPartnerSettlements(std::string(kPartnerId), query));
    EXPECT_EQ(server.requests().back().target,
              std::string("/api/partner-rentals/settlements?from=2026-11-30T21%3A00%3A00.000Z&limit=100&offset=100&"
                          "partner_id=") +
                  kPartnerId);

    struct Case {
        const char* key;
        Json value;
        std::string failure;
    };
    const std::vector<Case> cases{{"outstanding", "300.5", "Некорректная денежная сумма сервера"},
                                  {"accrued", 12.5, "Некорректная денежная сумма сервера"},
                                  {"accrued", "12.50", "none"},
                                  {"outstanding", "-0.10", "none"},
                                  {"currency", nullptr, "Отсутствует поле currency"},
                                  {"unreconciled_count", "0", "Некорректный ответ сервера"},
                                  {"items", Json::array({1}), "Некорректный ответ сервера"}};
    for (const Case& c : cases) {
        Json answer = settlementsAnswer();
        answer[c.key] = c.value;
        server.route("GET", "/api/partner-rentals/settlements", FakeResponse::json(200, answer));
        EXPECT_EQ(failureOf(client->fetchPartnerSettlements(std::nullopt)), c.failure) << c.key << c.value.dump();
    }
}

TEST_F(PartnerRentalsApiClientTest, FleetKindsOtherThanBikesAndRentalsAreRefusedUnsent) {
    EXPECT_NE(failureOf(client->fetchPartnerFleetPage("payouts", std::nullopt)).find("payouts"), std::string::npos);
    EXPECT_EQ(server.requestCount(), 0u);
    server.route("GET", "/api/partner-rentals/rentals", FakeResponse::json(200, Json{{"items", {{{"id", "r1"}}}}}));
    const PagedItems<Json> page = run(client->fetchPartnerFleetPage("rentals", std::string(kPartnerId), 100));
    EXPECT_EQ(server.requests().back().target,
              std::string("/api/partner-rentals/rentals?limit=100&offset=100&partner_id=") + kPartnerId);
    EXPECT_TRUE(page.isLastPage());
    server.route("GET", "/api/partner-rentals/bikes", FakeResponse::json(200, Json{{"items", {1}}}));
    EXPECT_EQ(failureOf(client->fetchPartnerFleetPage("bikes", std::nullopt)), "Некорректный ответ сервера");
}

TEST_F(PartnerRentalsApiClientTest, PayoutPagesCountAppliedPayoutsAsTheTotalWhenAbsent) {
    server.route("GET", "/api/partner-rentals/payouts",
                 FakeResponse::json(200, Json{{"paid_total", "1500.00"}, {"total", 230}, {"items", Json::array()}}));
    const PartnerPayoutPage page = run(client->fetchPartnerPayoutsPage(0, std::nullopt));
    EXPECT_EQ(page.applied_count, 230);
    EXPECT_EQ(server.requests().back().target, "/api/partner-rentals/payouts?limit=100&offset=0");
}

// A count, limit or version beyond the 64-bit range is no number of the
// answer: an optional one is absent (a limit is then 100), a required one
// refuses the answer.
TEST_F(PartnerRentalsApiClientTest, NumbersBeyondTheIntegerRangeAreNotRead) {
    for (const Json& huge : {Json(1e42), Json(-1e42), Json(18446744073709551615ULL)}) {
        const PayoutReadiness readiness = readPayoutReadiness(
            Json{{"agreement", {{"state", "signed"}, {"version", huge}}}, {"awaiting", {{"version", huge}}}});
        EXPECT_EQ(readiness.agreement_version, std::nullopt) << huge;
        EXPECT_EQ(readiness.awaiting_version, std::nullopt) << huge;
        EXPECT_THROW(readPartnerPayoutPage(Json{{"paid_total", "1.00"}, {"total", huge}, {"items", Json::array()}}),
                     FormatError)
            << huge;
        EXPECT_EQ(pagedAnswerLimit(Json{{"items", Json::array()}, {"limit", huge}}), 100) << huge;
    }
    EXPECT_EQ(readPayoutReadiness(Json{{"agreement", {{"version", 2.9}}}}).agreement_version, 2);
}

TEST_F(PartnerRentalsApiClientTest, PathSegmentsAreOneEncodedSegmentOrRefusedUnsent) {
    for (const std::string& id : std::vector<std::string>{"", ".", "..", "a/b", "a\\b", "a\nb"}) {
        EXPECT_NE(failureOf(client->updatePartnerRecord(id, Json::object())), "none") << id;
    }
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(partnerPathSegment("a b?c"), "a%20b%3Fc");
    server.route("PATCH", std::string("/api/partner-rentals/partners/") + kPartnerId,
                 FakeResponse::json(200, partnerRecordJson(4)));
    EXPECT_EQ(run(client->updatePartnerRecord(kPartnerId, Json{{"name", "x"}})).revision, 4);
    EXPECT_EQ(server.requests().back().json(), (Json{{"name", "x"}}));
}

TEST_F(PartnerRentalsApiClientTest, AfterSignOutCallsAreRefusedUntilSomeoneSignsIn) {
    server.route("GET", "/api/partner-rentals/capabilities",
                 FakeResponse::json(200, Json{{"odometer_version", 1}, {"payout_history_version", 2}}));
    actor.clear();
    EXPECT_EQ(failureOf(client->fetchPartnerCapabilities()), "Для работы с партнёрами нужен вход.");
    EXPECT_EQ(client->partnerAccountKey(), "");
    EXPECT_EQ(server.requestCount(), 0u);
    actor = "admin-2";
    const Json capabilities = run(client->fetchPartnerCapabilities());
    EXPECT_TRUE(partnerCapabilityPresent(capabilities, "odometer_version"));
    EXPECT_FALSE(partnerCapabilityPresent(capabilities, "payout_history_version"));
    EXPECT_EQ(client->partnerAccountKey(), "admin-2:1");
}

}  // namespace
}  // namespace nurv::testing
