// The pending withdrawal requests of all active partners over the fake
// server, and the alert's title and lines.

#include "partners/model/partner_withdrawal_alerts.h"

#include "core/text/money.h"
#include "core/text/money_format.h"
#include "partner_fixture.h"

#include <vector>

namespace nurv::testing {
namespace {

using PartnerWithdrawalAlertsTest = PartnerClientTest;

// Starts from the fixture's complete partner record and overrides the three fields these tests
// depend on, so whatever else a partner needs to parse stays as the fixture gives it.
Json partnerNamed(const std::string& id, const std::string& name, bool active) {
    Json partner = partnerRecordJson();
    partner["id"] = id;
    partner["name"] = name;
    partner["is_active"] = active;
    return partner;
}

TEST_F(PartnerWithdrawalAlertsTest, OnlyPendingRequestsOfActivePartnersAreCollected) {
    Json firstPage = Json::array();
    // 99 idle partners and p-1 make exactly 100 items, the page's limit, so the listing must go on
    // to a second page. Were it to stop here, p-2 and its alert would be missing below.
    for (int i = 0; i < 99; ++i) firstPage.push_back(partnerNamed("idle-" + std::to_string(i), "Без заявок", false));
    firstPage.push_back(partnerNamed("p-1", "ИП Кузнецов", true));
    server.route("GET", "/api/partner-rentals/partners", [firstPage](const RecordedRequest& request) {
        if (request.target.find("offset=0") != std::string::npos)
            return FakeResponse::json(200, Json{{"items", firstPage}, {"limit", 100}});
        // A page of one item is short of the limit of 100 and ends the listing.
        return FakeResponse::json(200, Json{{"items", {partnerNamed("p-2", "ООО Велосклад", true)}}, {"limit", 100}});
    });
    server.route("GET", "/api/partner-rentals/withdrawal-requests", [](const RecordedRequest& request) {
        // Of these three requests w-1 alone qualifies: w-2 is already paid, and w-3 names partner
        // p-9 although p-1 was asked for.
        if (request.target.find("partner_id=p-1") != std::string::npos) {
            return FakeResponse::json(
                200, Json{{"items",
                           {{{"id", "w-1"}, {"partner_id", "p-1"}, {"state", "pending"}, {"amount", "1500.00"}},
                            {{"id", "w-2"}, {"partner_id", "p-1"}, {"state", "paid"}, {"amount", "10.00"}},
                            {{"id", "w-3"}, {"partner_id", "p-9"}, {"state", "pending"}, {"amount", "10.00"}}}}});
        }
        // Here id and amount are JSON numbers, not strings. The alert must carry them as the texts
        // "7" and "2500".
        return FakeResponse::json(200, Json{{"items",
                                             {{{"id", 7},
                                               {"partner_id", "p-2"},
                                               {"state", "pending"},
                                               {"amount", 2500},
                                               {"occurred_at", "2026-03-05T09:07:00"}}}}});
    });
    const std::vector<PendingWithdrawalAlert> alerts = run(fetchPendingPartnerWithdrawals(client.get()));
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].id, "w-1");
    EXPECT_EQ(alerts[0].partner_name, "ИП Кузнецов");
    // w-1 came without a time. It becomes an empty string, and the item text then ends after the
    // amount.
    EXPECT_EQ(alerts[0].occurred_at, "");
    EXPECT_EQ(alerts[1].id, "7");
    EXPECT_EQ(alerts[1].amount, "2500");
    // The last request asks for p-2 at offset 0, so its one-item page led to no further page.
    EXPECT_EQ(server.requests().back().target,
              "/api/partner-rentals/withdrawal-requests?partner_id=p-2&limit=100&offset=0");

    EXPECT_EQ(withdrawalAlertItemText(alerts[0]), "ИП Кузнецов · " + formatRublesExact(Money::fromKopecks(150000)));
    // 2500 rubles are 250000 kopecks, and 2026-03-05T09:07:00 is written as day.month and
    // hour:minute, without the year.
    EXPECT_EQ(withdrawalAlertItemText(alerts[1]),
              "ООО Велосклад · " + formatRublesExact(Money::fromKopecks(250000)) + " · 05.03 09:07");
    // An amount that does not parse is shown as zero and does not fail the whole alert.
    EXPECT_EQ(withdrawalAlertItemText({"w", "p", "ИП", "много", ""}),
              "ИП · " + formatRublesExact(Money::fromKopecks(0)));
    EXPECT_EQ(withdrawalAlertTitle(1), "Новая заявка партнёра на выплату");
    EXPECT_EQ(withdrawalAlertTitle(3), "Новые заявки партнёров на выплату · 3");

    // The new route takes the place of the earlier answer. A failed load must surface as an error,
    // because an empty list would read as no pending requests.
    server.route("GET", "/api/partner-rentals/withdrawal-requests", FakeResponse::json(500, Json::object()));
    EXPECT_NE(failureOf(fetchPendingPartnerWithdrawals(client.get())), "none");
}

TEST(PartnerWithdrawalAnnouncementTest, ARequestIsAnnouncedOnceAndForgottenWhenNoLongerPending) {
    const std::vector<PendingWithdrawalAlert> pending{{"w-1", "p-1", "ИП", "1.00", ""},
                                                      {"w-3", "p-1", "ИП", "2.00", ""}};
    // w-1 is pending and already announced, w-2 was announced but is no longer pending, and w-3 is
    // new. So w-3 is fresh, and the returned set is exactly the pending ids: w-2 drops out, which
    // also keeps the set from growing without end.
    const WithdrawalAnnouncement first = announceNewWithdrawals(pending, {"w-1", "w-2"});
    ASSERT_EQ(first.fresh.size(), 1u);
    EXPECT_EQ(first.fresh[0].id, "w-3");
    EXPECT_EQ(first.announced, (std::set<std::string>{"w-1", "w-3"}));
    // Passing the returned set back in is how a caller avoids repeating itself: the same pending
    // list then yields nothing fresh.
    EXPECT_TRUE(announceNewWithdrawals(pending, first.announced).fresh.empty());
}

}  // namespace
}  // namespace nurv::testing
