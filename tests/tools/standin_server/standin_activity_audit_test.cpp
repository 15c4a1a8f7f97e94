// The stand-in's activity audit, read as the control centre reads it: every
// operation it carries out is journalled with who did it, where, and in the
// words staff read; a refused one is not; the journal filters and pages, and
// the employee statistics count each employee's operations and
// cancellations over the asked period.

#include "standin_activity_audit.h"
#include "standin_routes.h"

#include "core/base/errors.h"
#include "core/net/api_client.h"
#include "settings/control_centre/control_centre_records.h"

#include "core/net/http_test_support.h"
#include "standin_seeded_state.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"

#include <QRegularExpression>

namespace nurv::testing {
namespace {

const standin::OperationActor kAuditCashier{"u-kassir", "employee", seedId(SeedKind::employee, 2)};
const standin::OperationActor kAuditAdmin{"u-admin", "admin", seedId(SeedKind::employee, 1)};

class StandinActivityAuditTest : public StandinSeededTest {
protected:
    void SetUp() override {
        StandinSeededTest::SetUp();
        clock.setNow(standinNow());
        standin::installStandinRoutes(server, *state, tempPath("requests.log"), clock);
        api = std::make_unique<ApiClient>(configFor(server.baseUrl()), fixedInstallationId, clock);
        superToken = state->openSession("u-super").first;
    }
    Json submit(const std::string& kind, Json payload, const standin::OperationActor& actor) {
        payload["point_id"] = seedId(SeedKind::point, 1);
        if (!payload.contains("occurred_at")) payload["occurred_at"] = "2026-12-17T10:00:00Z";
        const Json answer = standin::applySubmittedCommands(
            *state, {{"commands", {command("e-" + std::to_string(++sent), kind, payload)}}}, actor, standinNow());
        return answer.at("results").at(0);
    }
    Json get(const std::string& path, QueryParameters query, const std::string& token) {
        ApiRequestOptions options;
        options.accessToken = token;
        options.attempts = 1;
        options.query = std::move(query);
        return runTask(api->requestApiJson("GET", path, std::move(options)));
    }
    ActivityJournalPage journal(QueryParameters query) {
        return readActivityJournalPage(get("/api/activity-audit", std::move(query), superToken));
    }

    FakeClock clock;
    FakeHttpServer server{&clock};
    std::unique_ptr<ApiClient> api;
    std::string superToken;
    int sent = 0;
};

// Each kind the stand-in carries out has the words staff read, in Russian.
TEST_F(StandinActivityAuditTest, EveryServedKindHasARussianLabel) {
    static const QRegularExpression russian(QStringLiteral("^[А-ЯЁ][а-яё ]+$"));
    for (const std::string& kind : standin::standinOperationKinds()) {
        const std::string label = standin::standinOperationLabel(kind);
        EXPECT_TRUE(russian.match(QString::fromStdString(label)).hasMatch()) << kind << ": «" << label << "»";
    }
}

TEST_F(StandinActivityAuditTest, TheJournalAndTheStatisticsShowWhatWasCarriedOut) {
    ASSERT_EQ(submit("client_resolve_or_create",
                     {{"requested_client_id", "cl-new"},
                      {"full_name", "Петрова Анна"},
                      {"normalized_phone", "+79990001122"},
                      {"occurred_at", "2026-12-15T10:00:00Z"}},
                     kAuditCashier)
                  .at("outcome"),
              "applied");
    ASSERT_EQ(
        submit("repair_cancel", {{"repair_id", seedId(SeedKind::repair, 1)}, {"reason", "передумал"}}, kAuditCashier)
            .at("outcome"),
        "applied");
    // A refused operation is not journalled.
    ASSERT_NE(submit("repair_cancel", {{"repair_id", seedId(SeedKind::repair, 6)}}, kAuditAdmin).at("outcome"),
              "applied");
    ASSERT_EQ(submit("repair_status_update", {{"repair_id", seedId(SeedKind::repair, 2)}, {"status", "in_progress"}},
                     kAuditAdmin)
                  .at("outcome"),
              "applied");

    const ActivityJournalPage page = journal({{"include_filters", "true"}, {"limit", "50"}, {"offset", "0"}});
    EXPECT_EQ(page.total, 3);
    ASSERT_EQ(page.entries.size(), 3u);
    // Newest first, with the actor, the point and the action in words.
    EXPECT_EQ(page.entries[0].actorName, "Смирнова Ольга Викторовна");
    EXPECT_EQ(page.entries[0].actorRole, "Администратор");
    EXPECT_EQ(page.entries[1].action, "Отмена ремонта");
    EXPECT_EQ(page.entries[1].object, "Ремонт");
    EXPECT_EQ(page.entries[1].pointName, "Заречье");
    EXPECT_EQ(page.entries[2].action, "Создание или активация клиента");
    EXPECT_EQ(page.entries[2].actorName, "Кузнецов Дмитрий Андреевич");
    ASSERT_TRUE(page.entries[2].occurredAt.has_value());
    EXPECT_EQ(page.entries[2].occurredAt->toUtc(), *Instant::parseIso8601("2026-12-15T10:00:00Z"));
    EXPECT_FALSE(page.pointOptions.empty());
    EXPECT_NE(std::find(page.employeeOptions.begin(), page.employeeOptions.end(),
                        JournalFilterOption{"u-kassir", "Кузнецов Дмитрий Андреевич"}),
              page.employeeOptions.end());

    // Filters and pages.
    EXPECT_EQ(journal({{"actor_user_id", "u-kassir"}, {"limit", "50"}, {"offset", "0"}}).total, 2);
    EXPECT_EQ(journal({{"search", "РЕМОНТА"}, {"limit", "50"}, {"offset", "0"}}).total, 2);
    EXPECT_EQ(journal({{"from_date", "2026-12-16T00:00:00Z"}, {"limit", "50"}, {"offset", "0"}}).total, 2);
    const ActivityJournalPage second = journal({{"limit", "2"}, {"offset", "2"}});
    ASSERT_EQ(second.entries.size(), 1u);
    EXPECT_EQ(second.entries[0].action, "Создание или активация клиента");

    const EmployeeControlStatsResult stats =
        readEmployeeControlStatsResult(get("/api/activity-audit/employee-stats", {{"days", "7"}}, superToken));
    const auto cashier = std::find_if(stats.items.begin(), stats.items.end(),
                                      [](const EmployeeControlStats& item) { return item.userId == "u-kassir"; });
    ASSERT_NE(cashier, stats.items.end());
    EXPECT_EQ(cashier->employeeName, "Кузнецов Дмитрий Андреевич");
    EXPECT_EQ(cashier->operations, 2);
    EXPECT_EQ(cashier->cancellations, 1);
    ASSERT_EQ(cashier->recentCancellations.size(), 1u);
    ASSERT_EQ(cashier->reviewItems.size(), 1u);
    EXPECT_EQ(cashier->reviewItems[0].action, "Отмена ремонта");
    EXPECT_EQ(cashier->lastAction, "Отмена ремонта");
    EXPECT_EQ(cashier->riskLevel, "normal");

    // The period bounds what is counted; a period out of bounds is refused.
    const EmployeeControlStatsResult day =
        readEmployeeControlStatsResult(get("/api/activity-audit/employee-stats", {{"days", "1"}}, superToken));
    const auto today = std::find_if(day.items.begin(), day.items.end(),
                                    [](const EmployeeControlStats& item) { return item.userId == "u-kassir"; });
    ASSERT_NE(today, day.items.end());
    EXPECT_EQ(today->operations, 1);
    EXPECT_THROW(get("/api/activity-audit/employee-stats", {{"days", "1000"}}, superToken), ApiHttpError);
    EXPECT_THROW(get("/api/activity-audit", {{"limit", "-5"}}, superToken), ApiHttpError);
}

}  // namespace
}  // namespace nurv::testing
