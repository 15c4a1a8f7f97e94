/*
 * Checks the message and log line produced after a push whose result counts refused events, and
 * the staff wording for each operation. Tests insert queue rows with event() and call report(),
 * which hands database, clock and services to reportRejectedQueuedOperations; the service
 * callbacks collect into logLines and shown instead of a log and a window. What is listed depends
 * on the row's status, on updated_at against the fake clock, and on the count passed in. The label
 * tests skip the database and call rejectedOperationLabel on a record built by hand.
 */
#include "cache/store/rejected_operations_report.h"

#include "cache/store/outbox_event_record.h"

#include <gtest/gtest.h>

#include "cache_fixture.h"

namespace nurv {
namespace {

using testing::CacheDatabaseTest;

// The fake clock stands at 2026-01-01T00:00:00Z.
constexpr const char* kMinuteAgo = "2025-12-31T23:59:00Z";
// The window includes its edge: an event updated exactly five minutes ago is listed in the first
// test, while one a minute older is left out.
constexpr const char* kFiveMinutesAgo = "2025-12-31T23:55:00Z";
constexpr const char* kSixMinutesAgo = "2025-12-31T23:54:00Z";

class RejectedOperationsReportTest : public CacheDatabaseTest {
protected:
    void SetUp() override {
        CacheDatabaseTest::SetUp();
        // Both callbacks hold a pointer to this fixture and append in call order, so a test can
        // tell one report from the next by index.
        services.appendDebugLog = [this](const std::string& line) { logLines.push_back(line); };
        services.showOperationError = [this](const std::string& title, const AppError& error) {
            shown.emplace_back(title, error.what());
        };
    }
    // created_at and local_sequence both rise with each call, so a later call is a newer event
    // whatever its updatedAt. The sequence supplies the seconds, 1 giving 20:00:01, which stays a
    // valid time for up to 59 events in one test.
    void event(const std::string& status, const Json& payload, const std::string& updatedAt,
               const Json& lastError = Json(), const std::string& type = "business_operations",
               const Json& response = Json()) {
        ++sequence;
        char created[32];
        std::snprintf(created, sizeof created, "2025-12-31T20:00:%02dZ", sequence);
        db().execute(
            "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, payload_json, payload_hash, status, "
            "created_at, updated_at, local_sequence, last_error, server_response_json) "
            "VALUES (?, ?, 'e', ?, 'h', ?, ?, ?, ?, ?, ?)",
            {"ev" + std::to_string(sequence), type, payload.dump(), status, created, updatedAt, sequence, lastError,
             response});
    }
    void report(std::optional<std::int64_t> rejected, std::string_view tag = "background") {
        reportRejectedQueuedOperations(*database, clock, services, rejected, tag);
    }

    RejectedOperationsReportServices services;
    std::vector<std::string> logLines;
    std::vector<std::pair<std::string, std::string>> shown;
    int sequence = 0;
};

// The order follows queueing, not the last update: the write-off was updated five minutes ago and
// the rental close one minute ago, yet the write-off, queued later, stands above it.
TEST_F(RejectedOperationsReportTest, ListsRecentRejectionsNewestFirstWithTheServerReason) {
    // The first event's code is known only from its stored answer, which
    // also carries the amounts of the message; the others show their own
    // text (unknown to the rules) and a known code.
    const Json answer = {{"error",
                          {{"code", "rental_deposit_cash_insufficient"},
                           {"server_payload",
                            {{"current_amount", 100},
                             {"pending_cash_income", "0"},
                             {"available_amount", 100},
                             {"required_amount", 250.5}}}}}};
    // The code in the answer takes precedence over the last_error text. The shortfall is worked
    // out from the amounts: 250.5 required less 100 available gives 150,50. pending_cash_income
    // arrives as text and still reads as 0.
    event("Rejected", {{"kind", "rental_close"}}, kMinuteAgo, " Exception: refused ", "business_operations",
          answer.dump());
    // Spaces around the kind are trimmed before the label is looked up. DeadLetter is reported
    // here although countUnseenRefusals leaves it out.
    event("DeadLetter", {{"kind", " stock_writeoff "}}, kFiveMinutesAgo, "склад закрыт");
    event("RejectedPendingReconcile", {{"kind", "salary_payout"}}, kMinuteAgo, "SALARY_PAYOUT_NOT_FOUND");

    report(3, "manual");

    const std::string deposit =
        "Закрытие не выполнено. Причина не в статусе смены: для "
        "возврата наличного залога недостаточно денег в кассе. "
        "Остаток кассы — 100 ₽; ожидающие подтверждения наличные "
        "приходы — 0 ₽; доступно для возврата — 100 ₽; требуется — "
        "250,50 ₽; не хватает — 150,50 ₽. Проверьте фактическую кассу "
        "и способ возврата, затем повторите "
        "закрытие.";
    const std::string payout = "Исходная выплата зарплаты не найдена. Нажмите «Обновить» и повторите действие.";
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, "Сервер отклонил изменения");
    EXPECT_EQ(shown[0].second,
              "Сервер отклонил 3 операции. Эти изменения НЕ сохранены на сервере.\n\n"
              "• выплата зарплаты: " +
                  payout + "\n• списание товара: склад закрыт\n• закрытие проката: " + deposit);
    // The log carries the same lines as the window, joined by a bar so that the entry stays on one
    // line.
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_EQ(logLines[0], "next:manual server_rejected=3 details=• выплата зарплаты: " + payout +
                               " | • списание товара: склад закрыт | • закрытие проката: " + deposit);
}

TEST_F(RejectedOperationsReportTest, SingleRejectionWithoutErrorHasNoColon) {
    // last_error is blank after trimming, and the bare string in the answer's error is not used as
    // a reason, so the line ends at the label.
    event("Rejected", {{"kind", "stock_receipt"}}, kMinuteAgo, "  ", "business_operations",
          R"({"error":"stock_transfer_same_point"})");
    report(1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].second, "Сервер отклонил 1 операцию. Эти изменения НЕ сохранены на сервере.\n\n• приход товара");
}

// A server's coded refusal is kept on the event as code, ": " and message
// (and a legacy conflict as reason, ": " and message): the line reads the
// Russian message without the code.
TEST_F(RejectedOperationsReportTest, ACodedRefusalReadsWithoutItsCodeWord) {
    event("Rejected", {{"kind", "stock_writeoff"}}, kMinuteAgo, "point_day_closed: Точка закрыта до утра.");
    // The word before this colon is ordinary Russian text, not a code, so the message stays whole;
    // cutting at the first colon would lose part of it.
    event("Rejected", {{"kind", "repair_cancel"}}, kMinuteAgo, "Склад: закрыт на учёт");
    report(2);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].second,
              "Сервер отклонил 2 операции. Эти изменения НЕ сохранены на сервере.\n\n"
              "• отмена ремонта: Склад: закрыт на учёт\n• списание товара: Точка закрыта до утра.");
}

// A change queued under another account before this sign-in on the same
// computer is told to whoever is signed in now as that earlier change; the
// signed-in person's own, or one naming no author, reads as before.
TEST_F(RejectedOperationsReportTest, AnEarlierAccountsRefusedChangeIsToldAsItsChange) {
    // Compared after trimming with _offline_actor_user_id in the payload: u-admin differs and gets
    // the remark, u-kassir with spaces matches, and emp-4 names nobody. Newest first puts the
    // u-admin event, queued first, at the bottom.
    services.signedInUserId = "u-kassir";
    event("Rejected", {{"id", "emp-2"}, {"_offline_actor_user_id", "u-admin"}}, kMinuteAgo,
          "section_permission_denied: Нет права «Сотрудники: редактирование»", "employees");
    event("Rejected", {{"id", "emp-3"}, {"_offline_actor_user_id", " u-kassir "}}, kMinuteAgo,
          "section_permission_denied: Нет права «Сотрудники: редактирование»", "employees");
    event("Rejected", {{"id", "emp-4"}}, kMinuteAgo,
          "section_permission_denied: Нет права «Сотрудники: редактирование»", "employees");
    report(3);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].second,
              "Сервер отклонил 3 операции. Эти изменения НЕ сохранены на сервере.\n\n"
              "• сотрудник: Нет права «Сотрудники: редактирование»\n"
              "• сотрудник: Нет права «Сотрудники: редактирование»\n"
              "• сотрудник (изменение другой учётной записи, сделанное до вашего входа): "
              "Нет права «Сотрудники: редактирование»");
}

TEST_F(RejectedOperationsReportTest, LinesAreCappedByFiveAndByTheRejectedCount) {
    // Seven rows qualify. A count of 8 gives min(7, 5, 8) = 5 lines and a heading that says 5, so
    // heading and list agree, while the log keeps the 8 from the push result. A count of 2 gives
    // two lines.
    for (int i = 0; i < 7; ++i) event("Rejected", {{"kind", "rental_create"}}, kMinuteAgo);

    report(8, "business_auto_confirmation");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].second.rfind("Сервер отклонил 5 операций.", 0), 0u);
    EXPECT_EQ(logLines.back().rfind("next:business_auto_confirmation server_rejected=8 details=", 0), 0u);

    report(2);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].second,
              "Сервер отклонил 2 операции. Эти изменения НЕ сохранены на сервере.\n\n"
              "• создание проката\n• создание проката");
}

TEST_F(RejectedOperationsReportTest, OnlyRecentEventsInARejectedStatusQualify) {
    // Status is matched after trimming and without regard to case. A time that can't be parsed
    // counts as not recent, so its event is left out.
    const struct {
        const char* status;
        const char* updatedAt;
        bool listed;
    } cases[] = {
        {"Rejected", kSixMinutesAgo, false}, {"Rejected", "not a time", false},
        {"  rEJECTED ", kMinuteAgo, true},   {"ReceiptIdentityMismatch", kMinuteAgo, true},
        {"Pending", kMinuteAgo, false},      {"Sending", kMinuteAgo, false},
        {"Applied", kMinuteAgo, false},      {"Failed", kMinuteAgo, false},
        {"Superseded", kMinuteAgo, false},
    };
    for (const auto& c : cases) {
        // Rows and both vectors are emptied so that each case sees its own event alone.
        db().execute("DELETE FROM next_outbox_events");
        logLines.clear();
        shown.clear();
        event(c.status, {{"kind", "rental_update"}}, c.updatedAt);
        report(1);
        EXPECT_EQ(shown.size(), c.listed ? 1u : 0u) << c.status << " " << c.updatedAt;
        // The log line is written even when nothing is listed, with empty details, whereas the
        // window needs at least one line to show.
        ASSERT_EQ(logLines.size(), 1u);
        EXPECT_EQ(logLines[0],
                  std::string("next:background server_rejected=1 details=") + (c.listed ? "• изменение проката" : ""))
            << c.status;
    }
}

TEST_F(RejectedOperationsReportTest, EveryKnownKindHasItsRussianLabel) {
    const std::pair<const char*, const char*> kinds[] = {
        {"stock_receipt", "приход товара"},
        {"stock_correction", "корректировка остатка"},
        {"stock_writeoff", "списание товара"},
        {"repair_issue", "закрытие ремонта"},
        {"repair_aggregate_save", "сохранение ремонта"},
        {"repair_payment_method_correction", "исправление способа оплаты ремонта"},
        {"rental_create", "создание проката"},
        {"rental_update", "изменение проката"},
        {"rental_close", "закрытие проката"},
        {"rental_partial_close", "частичное закрытие проката"},
        {"rental_payment_method_correction", "исправление способа оплаты проката"},
        {"client_resolve_or_create", "создание или активация клиента"},
        {"salary_payout", "выплата зарплаты"},
        {"salary_payout_payment_correction", "изменение способа выплаты зарплаты"},
        {"shop_sale", "продажа"},
    };
    for (const auto& [kind, label] : kinds) {
        OutboxEventRecord record;
        record.payload = Json{{"kind", kind}};
        record.entity_type = "business_operations";
        EXPECT_EQ(rejectedOperationLabel(record), label) << kind;
    }
}

// A refusal names the operation in staff's words, never an entity type:
// a cash row by what it was and its amount, another record by its noun,
// anything else as a change of data.
TEST_F(RejectedOperationsReportTest, EveryRefusalIsNamedInStaffsWords) {
    // A known kind wins over the entity type, so repair_issue under type x is still named. The
    // kind is trimmed but its case matters: Rental_Close is unknown, and the row falls back to the
    // noun for rentals. The cash collection category has a name of its own instead of the plain
    // expense. An amount is added when it is a usable number: 120.5 reads 120,50, while 7850 is
    // shown without kopecks.
    const struct {
        Json payload;
        const char* type;
        std::string label;
    } cases[] = {
        {{{"kind", "repair_cancel"}}, "business_operations", "отмена ремонта"},
        {{{"kind", "something_new"}}, "business_operations", "операция"},
        {Json::object(), "clients", "карточка клиента"},
        {{{"kind", "Rental_Close"}}, " rentals ", "прокат"},
        {{{"type", "expense"}, {"category", "Инкассация"}, {"amount", 7850}},
         "cash_operations",
         "инкассация 7 850 ₽"},
        {{{"type", "expense"}, {"category", "Хозтовары"}, {"amount", 120.5}},
         "cash_operations",
         "расход 120,50 ₽"},
        {{{"type", "income"}, {"amount", 1000}}, "cash_operations", "доход 1 000 ₽"},
        {{{"type", "income"}, {"amount", "много"}}, "cash_operations", "доход"},
        // An amount past the bound of money is no amount: never hundreds of digits.
        {{{"type", "income"}, {"amount", 1e300}}, "cash_operations", "доход"},
        {Json::object(), "new_table_v2", "изменение данных"},
        {{{"kind", " repair_issue "}}, "x", "закрытие ремонта"},
        {{{"kind", "salary_payout_payment_correction"}}, "x", "изменение способа выплаты зарплаты"},
    };
    for (const auto& c : cases) {
        OutboxEventRecord record;
        record.payload = c.payload;
        record.entity_type = c.type;
        EXPECT_EQ(rejectedOperationLabel(record), c.label) << c.payload.dump();
    }
}

TEST_F(RejectedOperationsReportTest, NothingHappensWithoutRejectedEventsInThePushResult) {
    // A qualifying row is present, so the silence below comes from the count alone: none, zero and
    // negative each stop the report before the log.
    event("Rejected", {{"kind", "rental_close"}}, kMinuteAgo);
    for (const std::optional<std::int64_t> count :
         {std::optional<std::int64_t>(), std::optional<std::int64_t>(0), std::optional<std::int64_t>(-1)}) {
        report(count);
    }
    EXPECT_TRUE(logLines.empty());
    EXPECT_TRUE(shown.empty());
    // An unknown tag must throw before a log line is written, even though the count and the row
    // would qualify.
    EXPECT_THROW(report(1, "sync"), ArgumentError);
    EXPECT_TRUE(logLines.empty());
}

}  // namespace
}  // namespace nurv
