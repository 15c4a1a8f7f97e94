/*
 * Writes clients through LegacyClientWriter into the fixture's database, then reads the clients
 * and outbox_operations tables back as one line of SQL text. New clients go in through create(),
 * which checks the phone first, or straight through saveLegacyClient; changes to a known client go
 * through queueLegacyClientUpdate. A client row and its queued operation have to change together,
 * so the tests before the card flag one look at both tables.
 */
#include "clients/legacy/legacy_client_writer.h"

#include "clients/legacy/create_client_on_legacy_backend.h"
#include "core/database/main_database.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "clients_fixture.h"
#include "support/failure_text.h"

namespace nurv::testing {
namespace {

class LegacyClientWriterTest : public ClientsDatabaseTest {
protected:
    void SetUp() override {
        ClientsDatabaseTest::SetUp();
        writer = std::make_unique<LegacyClientWriter>(*database, clock);
    }
    NewClientFormData form(const std::string& phone, const std::string& last) {
        NewClientFormData data;
        data.lastName = last;
        data.firstName = "Иван";
        data.phone = phone;
        data.referralSource = "Сайт";
        return data;
    }
    ClientCreationOutcome create(const NewClientFormData& data) {
        // The phone check is an argument, so it finishes before createClientOnLegacyBackend
        // starts; when it throws, the writer is not reached.
        return createClientOnLegacyBackend(*writer, clock, "device-1", data, requireValidClientPhone(data), {}, {});
    }
    std::string legacyCounts() {
        return sql("SELECT (SELECT COUNT(*) FROM clients) || '/' || (SELECT COUNT(*) FROM outbox_operations)");
    }
    std::unique_ptr<LegacyClientWriter> writer;
};

TEST_F(LegacyClientWriterTest, TwoCreationsOfOnePhoneLeaveOneOperationAndOneNegativeRow) {
    const ClientCreationOutcome first = create(form("8 (916) 123-45-67", "Иванов"));
    ASSERT_TRUE(first.client);
    EXPECT_LT(first.client->id, 0);
    EXPECT_EQ(first.notice, "Клиент создан локально и выбран для проката");
    clock.advance(std::chrono::seconds(5));
    // Another spelling of the same number: the leading 8 and the +7 both normalise to
    // +79161234567, which is what makes this a repeat and not a second client.
    create(form("+7 916 123 45 67", "Петров"));
    // row_id is tested with IS NULL because in SQLite one NULL operand turns a whole || chain into
    // NULL. Петров in the payload shows that the second creation replaced the waiting one.
    EXPECT_EQ(sql("SELECT operation_type || '|' || table_name || '|' || status || '|' || (row_id IS NULL) || '|' || "
                  "json_extract(payload_json, '$.last_name') || '|' || json_extract(payload_json, '$.phone') || '|' "
                  "|| attempt_count || '|' || length(id) FROM outbox_operations"),
              "client.upsert|clients|Pending|1|Петров|+79161234567|0|32");
    // The leading 1 is the result of the id comparison: the row keeps the negative id of the first
    // creation while its last name is overwritten.
    EXPECT_EQ(sql("SELECT (id = " + std::to_string(first.client->id) +
                  ") || '|' || last_name || '|' || phone_normalized || '|' || local_state || '|' || has_card FROM "
                  "clients"),
              "1|Петров|+79161234567|pending_create|0");
}

TEST_F(LegacyClientWriterTest, RowAndOperationCommitTogether) {
    // A row that cannot be written takes its operation with it.
    db().execute("CREATE TRIGGER refuse_clients BEFORE INSERT ON clients BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_EQ(failureText([&] { create(form("89161234567", "Иванов")); }).find("disk full") != std::string::npos, true);
    EXPECT_EQ(legacyCounts(), "0/0");
}

TEST_F(LegacyClientWriterTest, InvalidPhoneWritesNothing) {
    EXPECT_EQ(failureText([&] { create(form("12345", "Иванов")); }), "Введите корректный телефон +7");
    EXPECT_EQ(legacyCounts(), "0/0");
}

TEST_F(LegacyClientWriterTest, UpdatesMergeByNumericIdAndMarkServerRowsPatched) {
    db().execute(
        "INSERT INTO clients (id, last_name, phone, phone_normalized, local_client_id, local_state, cached_at) "
        "VALUES (42, 'Старый', '+79990001122', '+79990001122', 'srv-42', '', 'x')");
    // The waiting operation names its client by the numeric id inside payload_json, and that is
    // what the update below has to find.
    db().execute(
        "INSERT INTO outbox_operations (id, device_id, operation_type, table_name, payload_json, status, created_at, "
        "updated_at) VALUES ('op-1', 'device-1', 'client.upsert', 'clients', '{\"id\": 42, \"first_name\": \"А\"}', "
        "'Pending', 'a', 'a')");
    // Only last_name is new here. The merge must add it to op-1 and leave the queued first_name
    // alone, so the count stays 1.
    writer->queueLegacyClientUpdate(42, "device-1", {{"last_name", "Новый"}, {"local_client_id", "srv-42"}});
    EXPECT_EQ(sql("SELECT COUNT(*) || '|' || json_extract(payload_json, '$.first_name') || '|' || "
                  "json_extract(payload_json, '$.last_name') FROM outbox_operations"),
              "1|А|Новый");
    EXPECT_EQ(sql("SELECT last_name || '|' || local_state FROM clients WHERE id = 42"), "Новый|pending_patch");
}

// Text is compared without regard to case but is not trimmed, so "TRUE" gives 1 and " true" gives
// 0. Of the numbers, 1 sets the flag and 2 does not.
TEST_F(LegacyClientWriterTest, CardFlagForms) {
    const struct {
        Json value;
        int stored;
    } cases[] = {{Json(true), 1},    {Json(1), 1},     {Json("1"), 1}, {Json("TRUE"), 1},
                 {Json(" true"), 0}, {Json("yes"), 0}, {Json(2), 0}};
    int n = 0;
    for (const auto& c : cases) {
        // A phone per case, from +79990000000 to +79990000006, keeps a case from landing on the
        // row of the one before.
        const std::string phone = "+7999000000" + std::to_string(n++);
        const std::int64_t id =
            writer->saveLegacyClient("device-1", {{"last_name", "К"}, {"phone", phone}, {"has_card", c.value}});
        clock.advance(std::chrono::seconds(1));
        EXPECT_EQ(sql("SELECT has_card FROM clients WHERE id = " + std::to_string(id)), std::to_string(c.stored))
            << c.value.dump();
    }
}

}  // namespace
}  // namespace nurv::testing
