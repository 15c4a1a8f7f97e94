// The stand-in's activity audit, read as the control centre reads it: every
// operation it carries out is journalled with who did it, where, and in the
// words staff read; a refused one is not; the journal filters and pages, and
// the employee statistics count each employee's operations and
// cancellations over the asked period. Every kind of work counts: business
// operations, pushed records (cash rows, the work schedule) and the paths of
// their own (a penalty, a partner payout, a deletion).

#include "standin_activity_audit.h"
#include "standin_route_table.h"
#include "standin_routes.h"

#include "core/base/errors.h"
#include "core/net/api_client.h"
#include "settings/control_centre/control_centre_records.h"

#include "core/net/http_test_support.h"
#include "standin_seeded_state.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"

#include <QRegularExpression>

#include <functional>

namespace nurv::testing {
namespace {

// Written out with three members, so the permissions stay at their default; actorOf() below fills
// them from the account.
const standin::OperationActor kAuditCashier{"u-kassir", "employee", seedId(SeedKind::employee, 2)};
const standin::OperationActor kAuditAdmin{"u-admin", "admin", seedId(SeedKind::employee, 1)};

class StandinActivityAuditTest : public StandinSeededTest {
protected:
    void SetUp() override {
        StandinSeededTest::SetUp();
        clock.setNow(standinNow());
        // The routes are bound to the state and the clock that the base and the lines above
        // prepared, so they come after both, and before a request is made.
        standin::installStandinRoutes(server, *state, tempPath("requests.log"), clock);
        api = std::make_unique<ApiClient>(configFor(server.baseUrl()), fixedInstallationId, clock);
        superToken = state->openSession("u-super", clock.now()).first;
    }
    // Hands back the single result without judging it, so a test can check a refusal as well as an
    // applied operation.
    Json submit(const std::string& kind, Json payload, const standin::OperationActor& actor) {
        payload["point_id"] = seedId(SeedKind::point, 1);
        // A time given by the caller stays, which lets a test put an operation on an earlier day.
        if (!payload.contains("occurred_at")) payload["occurred_at"] = "2026-12-17T10:00:00Z";
        // The counter is shared with push(), so no two events of a test get the same number.
        const Json answer = standin::applySubmittedCommands(
            *state, {{"commands", {command("e-" + std::to_string(++sent), kind, payload)}}}, actor, standinNow());
        return answer.at("results").at(0);
    }
    Json get(const std::string& path, QueryParameters query, const std::string& token) {
        ApiRequestOptions options;
        options.accessToken = token;
        // One attempt, so a refusal reaches the test at once and is not tried again.
        options.attempts = 1;
        options.query = std::move(query);
        return runTask(api->requestApiJson("GET", path, std::move(options)));
    }
    ActivityJournalPage journal(QueryParameters query) {
        return readActivityJournalPage(get("/api/activity-audit", std::move(query), superToken));
    }
    // Sends one record as the desk's synchronisation does, with the hash taken over the same
    // payload. The whole answer is returned; callers count its "applied" list.
    Json push(const std::string& type, const std::string& id, Json payload, const standin::OperationActor& actor) {
        const Json event{{"id", "ev-" + std::to_string(++sent)},
                         {"entity_type", type},
                         {"entity_id", id},
                         {"operation", "upsert"},
                         {"payload", payload},
                         {"payload_hash", canonicalJsonSha256(payload)}};
        return standin::applyPushedEvents(*state, Json{{"events", Json::array({event})}}, actor, standinNow());
    }
    Json post(const std::string& path, const Json& body, const std::string& token) {
        ApiRequestOptions options;
        options.accessToken = token;
        options.attempts = 1;
        options.body = body;
        return runTask(api->requestApiJson("POST", path, std::move(options)));
    }
    // value() throws for an unknown login, so a wrong name in a test fails here; a member missing
    // from the account becomes an empty text.
    standin::OperationActor actorOf(const std::string& login) {
        const Json user = state->accountByLogin(login).value().at("user");
        return {user.value("id", ""), user.value("role", ""), user.value("employee_id", ""),
                user.value("permissions", "")};
    }
    // The user's figures for today, as the staff page reads them.
    EmployeeControlStats todayOf(const std::string& userId) {
        // A period of one day, which keeps out what the seed or a test has dated earlier.
        const EmployeeControlStatsResult day =
            readEmployeeControlStatsResult(get("/api/activity-audit/employee-stats", {{"days", "1"}}, superToken));
        for (const EmployeeControlStats& item : day.items)
            if (item.userId == userId) return item;
        // A user without a line in the answer counts as one with zero figures, so a comparison of
        // before and after also works for the first operation of the day.
        return EmployeeControlStats{};
    }

    // Declared before the server, which keeps a pointer to it: members are destroyed in reverse
    // order, so the clock outlives the server.
    FakeClock clock;
    FakeHttpServer server{&clock};
    std::unique_ptr<ApiClient> api;
    std::string superToken;
    int sent = 0;
};

// Each kind the stand-in carries out has the words staff read, in Russian.
TEST_F(StandinActivityAuditTest, EveryServedKindHasARussianLabel) {
    // One Russian capital, then small Russian letters and spaces only. "Отмена ремонта" matches;
    // an empty label, a Latin kind name or a digit does not. The letter ё is listed apart because
    // it lies outside the range а-я.
    static const QRegularExpression russian(QStringLiteral("^[А-ЯЁ][а-яё ]+$"));
    for (const std::string& kind : standin::standinOperationKinds()) {
        const std::string label = standin::standinOperationLabel(kind);
        EXPECT_TRUE(russian.match(QString::fromStdString(label)).hasMatch()) << kind << ": «" << label << "»";
    }
}

TEST_F(StandinActivityAuditTest, TheJournalAndTheStatisticsShowWhatWasCarriedOut) {
    // Dated two days before the other operations: it is the oldest line of the journal, and the
    // one that the date filter and the one-day statistics must leave out.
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
    // It has the same default time as the cancellation above, 10:00, so the time of the operations
    // alone cannot put it first in the journal.
    ASSERT_EQ(submit("repair_status_update", {{"repair_id", seedId(SeedKind::repair, 2)}, {"status", "in_progress"}},
                     kAuditAdmin)
                  .at("outcome"),
              "applied");

    const ActivityJournalPage page = journal({{"include_filters", "true"}, {"limit", "50"}, {"offset", "0"}});
    // Four operations were submitted and one was refused.
    EXPECT_EQ(page.total, 3);
    // The entries are indexed below, so a shorter page has to stop the test here.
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
    // The line shows when the work was done, 15 December, not when it was submitted.
    EXPECT_EQ(page.entries[2].occurredAt->toUtc(), *Instant::parseIso8601("2026-12-15T10:00:00Z"));
    EXPECT_FALSE(page.pointOptions.empty());
    // The filter offers the account's user id as its value and the employee's full name as its
    // text.
    EXPECT_NE(std::find(page.employeeOptions.begin(), page.employeeOptions.end(),
                        JournalFilterOption{"u-kassir", "Кузнецов Дмитрий Андреевич"}),
              page.employeeOptions.end());

    // Filters and pages.
    EXPECT_EQ(journal({{"actor_user_id", "u-kassir"}, {"limit", "50"}, {"offset", "0"}}).total, 2);
    // The search is in capitals while the labels are in small letters, "Отмена ремонта" among
    // them, so it must ignore case for Cyrillic too.
    EXPECT_EQ(journal({{"search", "РЕМОНТА"}, {"limit", "50"}, {"offset", "0"}}).total, 2);
    // Three lines less the client of 15 December.
    EXPECT_EQ(journal({{"from_date", "2026-12-16T00:00:00Z"}, {"limit", "50"}, {"offset", "0"}}).total, 2);
    // Skipping two of three leaves one line on a page that could hold two, and it is the oldest.
    const ActivityJournalPage second = journal({{"limit", "2"}, {"offset", "2"}});
    ASSERT_EQ(second.entries.size(), 1u);
    EXPECT_EQ(second.entries[0].action, "Создание или активация клиента");

    // Seven days reach back over 15 December, so both operations of the cashier are counted.
    const EmployeeControlStatsResult stats =
        readEmployeeControlStatsResult(get("/api/activity-audit/employee-stats", {{"days", "7"}}, superToken));
    const auto cashier = std::find_if(stats.items.begin(), stats.items.end(),
                                      [](const EmployeeControlStats& item) { return item.userId == "u-kassir"; });
    // The iterator is dereferenced below, so a missing cashier must end the test.
    ASSERT_NE(cashier, stats.items.end());
    EXPECT_EQ(cashier->employeeName, "Кузнецов Дмитрий Андреевич");
    EXPECT_EQ(cashier->operations, 2);
    // The one cancellation shows in three places: in the count, among the recent cancellations and
    // among the items to look at.
    EXPECT_EQ(cashier->cancellations, 1);
    ASSERT_EQ(cashier->recentCancellations.size(), 1u);
    ASSERT_EQ(cashier->reviewItems.size(), 1u);
    EXPECT_EQ(cashier->reviewItems[0].action, "Отмена ремонта");
    EXPECT_EQ(cashier->lastAction, "Отмена ремонта");
    // A single cancellation does not raise the level.
    EXPECT_EQ(cashier->riskLevel, "normal");

    // The period bounds what is counted; a period out of bounds is refused.
    const EmployeeControlStatsResult day =
        readEmployeeControlStatsResult(get("/api/activity-audit/employee-stats", {{"days", "1"}}, superToken));
    const auto today = std::find_if(day.items.begin(), day.items.end(),
                                    [](const EmployeeControlStats& item) { return item.userId == "u-kassir"; });
    ASSERT_NE(today, day.items.end());
    // Only the cancellation is left; the client was created two days earlier.
    EXPECT_EQ(today->operations, 1);
    // Out-of-range values come back as an HTTP error that the client throws; they are not cut down
    // to the nearest allowed value.
    EXPECT_THROW(get("/api/activity-audit/employee-stats", {{"days", "1000"}}, superToken), ApiHttpError);
    EXPECT_THROW(get("/api/activity-audit", {{"limit", "-5"}}, superToken), ApiHttpError);
}

// Each kind of work an employee does is one operation of theirs in the
// day's figures and a line of the journal in its words; a refund is counted
// as a refund, a change as a change. A close that gives money back is the
// close of the rental, not a partial return.
TEST_F(StandinActivityAuditTest, EachKindOfWorkCountsForItsEmployeeAndIsJournalled) {
    // Taken from the accounts, with their permissions. The table below keeps references to these
    // two, so they must live as long as it does.
    const standin::OperationActor cashier = actorOf("kassir");
    const standin::OperationActor admin = actorOf("admin");
    // The penalty, the payout and the deletion go through the routes and need a session; the other
    // cases name their actor directly.
    const std::string adminToken = state->openSession("u-admin", clock.now()).first;
    const std::string cashierToken = state->openSession("u-kassir", clock.now()).first;
    const std::string shift = seedId(SeedKind::shift, 1);
    const std::string point = seedId(SeedKind::point, 1);
    const std::string rental = seedId(SeedKind::rental, 102);
    const Json cashIncome{{"id", "cash-in"},          {"shift_id", shift},
                          {"point_id", point},        {"type", "income"},
                          {"category", "Прочее"},     {"amount", 6100.5},
                          {"payment_method", "cash"}, {"occurred_at", "2026-12-17T10:00:00Z"}};
    // The same id with another comment: the first push creates the row, the second changes it.
    // That difference alone makes one case an income and the next a change.
    Json changedIncome = cashIncome;
    changedIncome["comment"] = "Исправил";
    // Each case carries out its work in run() and names the words and the figures expected of it.
    // The cases share one state and build on one another, so their order matters: the close needs
    // the partial return before it, and the changed cash row needs the first.
    const struct {
        const char* name;
        const standin::OperationActor& actor;
        std::function<bool()> run;
        const char* action;
        const char* description;
        int refunds;
        int changes;
    } cases[] = {
        {"a partial return with a refund", cashier,
         [&] {
             // One of the rental's items comes back and the rental goes on. A whole sum is written
             // without kopecks, 100 as "100 ₽", with a no-break space before the sign.
             return submit("partial_rental_return",
                           {{"rental_id", rental},
                            {"shift_id", shift},
                            {"returned_item_ids", Json::array({seedId(SeedKind::rentalItem, 102002)})},
                            {"refund_amount", 100},
                            {"refund_method", "cash"}},
                           cashier)
                        .at("outcome") == "applied";
         },
         "Возврат клиенту за недокат", "Возврат клиенту за недокат · 100\u00a0₽", 1, 0},
        {"a close with a refund", cashier,
         [&] {
             // The same kind of operation as in the case before. With item 102002 already back,
             // the return of 102001 closes the rental, and the journal has to name it by that.
             // Here the kopecks are shown: 490.05 becomes "490,05 ₽".
             return submit("partial_rental_return",
                           {{"rental_id", rental},
                            {"shift_id", shift},
                            {"returned_item_ids", Json::array({seedId(SeedKind::rentalItem, 102001)})},
                            {"refund_amount", 490.05},
                            {"refund_method", "cash"}},
                           cashier)
                        .at("outcome") == "applied";
         },
         "Закрытие проката с возвратом клиенту",
         "Закрытие проката с возвратом клиенту · 490,05\u00a0₽", 1, 0},
        // An income is the administrators' (the desk offers it to them only).
        {"cash taken in", admin,
         [&] { return push("cash_operations", "cash-in", cashIncome, admin)["applied"].size() == 1; }, "Доход в кассу",
         "Доход в кассу · Прочее · 6\u00a0100,50\u00a0₽", 0, 0},
        {"a cash row changed", admin,
         [&] { return push("cash_operations", "cash-in", changedIncome, admin)["applied"].size() == 1; },
         "Изменение кассовой операции",
         "Изменение кассовой операции · 6\u00a0100,50\u00a0₽", 0, 1},
        {"the work schedule edited", admin,
         [&] {
             // A shift row that is only planned and comes from the work schedule is journalled as
             // an edit of the schedule, not as a shift. It counts as a change although the row is
             // new.
             return push("cash_shifts", "planned-1",
                         {{"id", "planned-1"},
                          {"point_id", point},
                          {"employee_id", seedId(SeedKind::employee, 2)},
                          {"employee_name", "Кузнецов Дмитрий Андреевич"},
                          {"status", "planned"},
                          {"schedule_source", "work_schedule"}},
                         admin)["applied"]
                        .size() == 1;
         },
         "Изменение графика смен", "Изменение графика смен · Кузнецов Дмитрий Андреевич", 0, 1},
        {"an advance", admin,
         [&] {
             // An advance goes under an operation id of its own kind: a UUID.
             const std::string id = "ad0a0ce0-0000-4000-8000-000000000001";
             // Built by hand and not through submit(), because the id inside the payload has to be
             // the operation's id as well, and the hash has to cover it.
             const Json payload{{"kind", "payroll_advance"},
                                {"id", id},
                                {"recipient_employee_id", seedId(SeedKind::employee, 2)},
                                {"amount", 500},
                                {"payment_method", "cash"},
                                {"point_id", point},
                                {"shift_id", shift},
                                {"occurred_at", "2026-12-17T10:05:00Z"}};
             const Json command{{"event_id", "e-advance"},
                                {"operation_id", id},
                                {"kind", "payroll_advance"},
                                {"operation", "create"},
                                {"payload", payload},
                                {"payload_hash", canonicalJsonSha256(payload)},
                                {"revision", 1}};
             const Json result = standin::applySubmittedCommands(*state, {{"commands", {command}}}, admin, standinNow())
                                     .at("results")
                                     .at(0);
             // An ASSERT cannot be used in a lambda that returns a value, so the answer is printed
             // here and the returned false stops the test in the loop.
             EXPECT_EQ(result.at("outcome"), "applied") << result.dump();
             return result.at("outcome") == "applied";
         },
         "Выдача аванса",
         "Выдача аванса · Кузнецов Дмитрий Андреевич · 500\u00a0₽", 0, 0},
        {"a penalty", admin,
         [&] {
             // A refusal would throw from post(); the id in the answer shows that a penalty was
             // made.
             return post("/api/payroll/penalties",
                         {{"employee_id", seedId(SeedKind::employee, 2)},
                          {"point_id", point},
                          {"amount", 300},
                          {"reason", "Опоздание"},
                          {"occurred_at", "2026-12-17T10:10:00Z"}},
                         adminToken)
                 .contains("id");
         },
         "Штраф сотруднику",
         "Штраф сотруднику · Кузнецов Дмитрий Андреевич · Опоздание · "
         "300\u00a0₽",
         0, 0},
        {"a partner payout", admin,
         [&] {
             // The amount is sent as the text "700.00" and read in the journal as "700 ₽". There
             // is no shift, which is sent as null.
             return post("/api/partner-rentals/partners/5eed00a1-0000-4000-8000-000000000001/payouts",
                         {{"operation_id", "7b7b7b7b-0000-4000-8000-000000000001"},
                          {"point_id", point},
                          {"amount", "700.00"},
                          {"payment_method", "cash"},
                          {"occurred_at", "2026-12-17T10:20:00.000Z"},
                          {"comment", "Выплата по заявке"},
                          {"shift_id", nullptr}},
                         adminToken)
                        .value("state", "") == "applied";
         },
         "Выплата партнёру", "Выплата партнёру · Выплата по заявке · 700\u00a0₽", 0,
         0},
        {"a rental deleted", cashier,
         [&] {
             // Rental 101, since 102 was closed by the cases above; no case has touched it, so it
             // is still expected at revision 1.
             const Json target{
                 {"kind", "rental"}, {"record_id", seedId(SeedKind::rental, 101)}, {"expected_revision", 1}};
             // A deletion takes two requests. The preview answers with a token, and the execution
             // repeats the same target with that token, an operation id, a reason and the
             // confirming word.
             Json execute = target;
             execute["preview_token"] =
                 post("/api/operational-deletions/preview", target, cashierToken).at("preview_token");
             execute["operation_id"] = "0de10000-0000-4000-8000-000000000001";
             execute["reason"] = "Ошибочный прокат";
             execute["confirmation"] = "УДАЛИТЬ";
             return post("/api/operational-deletions/execute", execute, cashierToken).value("status", "") == "deleted";
         },
         "Удаление записи", "Удаление записи · Ошибочный прокат", 0, 1},
    };
    for (const auto& c : cases) {
        // The figures pile up from case to case, so each one is measured against what stood before
        // it and not against fixed numbers.
        const EmployeeControlStats before = todayOf(c.actor.userId);
        // Later cases rest on this one's work, so a failure ends the test instead of being
        // followed by misleading ones.
        ASSERT_TRUE(c.run()) << c.name;
        const EmployeeControlStats after = todayOf(c.actor.userId);
        // Exactly one more, also for the deletion with its two requests: the preview must not
        // count.
        EXPECT_EQ(after.operations, before.operations + 1) << c.name;
        EXPECT_EQ(after.refunds, before.refunds + c.refunds) << c.name;
        EXPECT_EQ(after.changes, before.changes + c.changes) << c.name;
        EXPECT_EQ(after.lastAction, c.action) << c.name;
        // The newest line must be this case's own, although several cases carry the same time of
        // 10:00.
        const ActivityJournalPage page = journal({{"limit", "1"}, {"offset", "0"}});
        ASSERT_EQ(page.entries.size(), 1u) << c.name;
        EXPECT_EQ(page.entries[0].action, c.action) << c.name;
        EXPECT_EQ(page.entries[0].description, c.description) << c.name;
        // The name is looked up from the account, so the expected text follows the seed.
        EXPECT_EQ(page.entries[0].actorName, standin::standinAccountName(*state->accountByUserId(c.actor.userId)))
            << c.name;
    }
    // A cancellation is the only thing the cash column sums.
    EXPECT_EQ(todayOf(cashier.userId).cashCancellationAmount, Money());
}

}  // namespace
}  // namespace nurv::testing
