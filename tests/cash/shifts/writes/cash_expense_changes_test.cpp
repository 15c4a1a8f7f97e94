// The edit and the deletion of a stored stand-alone expense on the next
// backend: the new revision over the cached payload, its outbox event, and
// the refusals that leave the file unchanged.

#include "cash/shifts/writes/cash_expense_changes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "intents/cash_intents_fixture.h"

namespace nurv {
namespace {

using testing::kIntentPoint;

// The one id under which putExpense() stores its row; edit(), cached() and the clean-ups between
// cases all address the row by it.
constexpr const char* kChangedExpense = "e5e5e5e5-0000-4000-8000-000000000001";
constexpr const char* kChangedShift = "e5e5e5e5-0000-4000-8000-0000000000c1";
const RentalPoint kChangesPoint{1, "Центр", kIntentPoint};

// Only the role varies between the logins. employeeId stays unset, so a test that needs an
// employee's own shift has to fill it in.
LoginRecord changesLogin(const std::string& role) {
    LoginRecord login;
    login.id = 3;
    login.login = "anna";
    login.fullName = "Анна Смирнова";
    login.role = role;
    return login;
}

class CashExpenseChangesTest : public testing::CashIntentsTest {
protected:
    // The base SetUp comes first, before putRow() is used to store the point.
    void SetUp() override {
        CashIntentsTest::SetUp();
        putRow("rental_points", kIntentPoint, {{"name", "Центр"}});
    }
    // A stored expense of the shift: cache revision `revision`, payload
    // revision `payloadRevision`.
    void putExpense(std::int64_t revision, Json payloadRevision, Json shift = kChangedShift) {
        // The revision is written twice, in the cache column and inside the payload, and the two
        // may differ. `payloadRevision` is Json so that a case can also store a text there.
        // `server_field` is a key the form knows nothing of, kept to show that an edit carries it
        // along.
        putRow("cash_operations", kChangedExpense,
               {{"id", kChangedExpense},
                {"shift_id", shift},
                {"point_id", kIntentPoint},
                {"type", "expense"},
                {"category", "Хоз"},
                {"amount", 300},
                {"payment_method", "cash"},
                {"payment_type_display", "Наличные"},
                {"comment", "лампы"},
                {"date", "2025-12-31"},
                {"created_at", "2025-12-31T10:00:00.000Z"},
                {"revision", payloadRevision},
                {"server_field", "kept"}},
               revision);
    }
    // The values are untidy on purpose: the category has spaces around it, the comment is blank
    // and the payment type is the displayed name. The date is left unset. The input keeps a
    // pointer to the login, which therefore has to outlive it.
    CashExpenseUpdateInput edit(const LoginRecord* login, double amount = 450) {
        CashExpenseUpdateInput input;
        input.entityId = kChangedExpense;
        input.values.login = login;
        input.values.category = "  Ремонт ";
        input.values.amount = Money::fromRoubles(amount);
        input.values.paymentType = "Карта";
        input.values.comment = " ";
        input.values.point = kChangesPoint;
        return input;
    }
    // The JSON path is bound as a parameter, "$." plus the key. json_extract gives NULL both for a
    // missing key and for a stored null, so is_null() on the result does not tell the two apart.
    Json cached(const char* path) {
        return db().queryValue("SELECT json_extract(payload_json, ?) FROM next_entity_cache WHERE entity_id = ?",
                               {std::string("$.") + path, kChangedExpense});
    }
    // The second number counts only live rows at revision 1. An edit that got through would lift
    // the stored row to revision 2 and drop that number from 1 to 0, so a change shows even though
    // the number of rows stays the same.
    std::vector<std::int64_t> counts() {
        return {count("SELECT COUNT(*) FROM next_outbox_events"),
                count("SELECT COUNT(*) FROM next_entity_cache WHERE entity_type = 'cash_operations' AND "
                      "operation = 'upsert' AND revision = 1")};
    }
};

TEST_F(CashExpenseChangesTest, AnEditIsTheNextRevisionOverTheCachedPayload) {
    struct Case {
        std::int64_t cacheRevision;
        Json payloadRevision;
        std::int64_t expected;
    };
    // The next revision is the larger of the two stored ones plus one: 3 and 2 give 4, 2 and 5
    // give 6. A payload revision that is not a number is passed over, so 2 and "x" give 3.
    for (const Case& c : std::vector<Case>{{1, 1, 2}, {3, 2, 4}, {2, 5, 6}, {2, "x", 3}}) {
        // Row and events of the previous case go first, so that the count of exactly one pending
        // event below speaks of this case alone.
        db().execute("DELETE FROM next_entity_cache WHERE entity_id = ?", {kChangedExpense});
        db().execute("DELETE FROM next_outbox_events");
        putExpense(c.cacheRevision, c.payloadRevision);
        const LoginRecord admin = changesLogin("admin");
        updateCashExpenseOperation(*operations, edit(&admin));
        EXPECT_EQ(db().queryValue("SELECT revision FROM next_entity_cache WHERE entity_id = ?", {kChangedExpense}),
                  c.expected);
        // The payload has to carry the same number as the column; a row where the two drift apart
        // is what the second and third cases start from.
        EXPECT_EQ(cached("revision"), c.expected);
        EXPECT_EQ(count("SELECT COUNT(*) FROM next_outbox_events WHERE entity_id = '" + std::string(kChangedExpense) +
                        "' AND status = 'Pending'"),
                  1);
    }
    // The form's values replace the row's; what the form does not hold stays.
    EXPECT_EQ(cached("category"), "Ремонт");
    EXPECT_EQ(cached("amount"), 450);
    EXPECT_EQ(cached("payment_method"), "card");
    EXPECT_EQ(cached("payment_type_display"), "Карта");
    // A blank comment is stored as null rather than as a space, which also clears the former
    // "лампы".
    EXPECT_TRUE(cached("comment").is_null());
    EXPECT_EQ(cached("shift_id"), kChangedShift);
    EXPECT_EQ(cached("point_id"), kIntentPoint);
    // edit() sets no date, so the row keeps the one it had.
    EXPECT_EQ(cached("date"), "2025-12-31");
    EXPECT_EQ(cached("created_at"), "2025-12-31T10:00:00.000Z");
    EXPECT_EQ(cached("server_field"), "kept");
    EXPECT_EQ(cached("actor_name"), "Анна Смирнова");
    // Compared with the clock after the write, which holds only as long as the fixture's clock
    // does not move in between.
    EXPECT_EQ(cached("updated_at"), clock.now().toUtc().toIso8601());
}

TEST_F(CashExpenseChangesTest, AnAdministratorsGeneralEditDropsThePointAndTheShift) {
    putExpense(1, 1);
    const LoginRecord admin = changesLogin("super_admin");
    CashExpenseUpdateInput input = edit(&admin);
    // The input still names a point, yet the general flag of an administrator wins over it: both
    // the point and the shift are cleared, and the date given here replaces the stored one.
    input.values.general = true;
    input.values.date = "2025-12-30";
    updateCashExpenseOperation(*operations, input);
    EXPECT_TRUE(cached("point_id").is_null());
    EXPECT_TRUE(cached("shift_id").is_null());
    EXPECT_EQ(cached("date"), "2025-12-30");
    // For anyone else the general flag does not count.
    const LoginRecord employee = changesLogin("employee");
    CashExpenseUpdateInput plain = edit(&employee);
    plain.values.general = true;
    // With no point in the input and the flag ignored, the point can only come from the stored
    // row.
    plain.values.point.reset();
    // The first edit emptied the row's point and shift, so the row is stored anew; without this
    // the employee's edit would start from a row that has neither.
    db().execute("DELETE FROM next_entity_cache WHERE entity_id = ?", {kChangedExpense});
    putExpense(1, 1);
    updateCashExpenseOperation(*operations, plain);
    EXPECT_EQ(cached("point_id"), kIntentPoint);
    EXPECT_EQ(cached("shift_id"), kChangedShift);
}

TEST_F(CashExpenseChangesTest, RefusedEditsWriteNothing) {
    const LoginRecord admin = changesLogin("admin");
    const LoginRecord employee = changesLogin("employee");
    struct Case {
        const char* name;
        // Prepares the stored row of a case. It runs after the clean-up of the loop, not while the
        // table of cases is built.
        std::function<void()> arrange;
        CashExpenseUpdateInput input;
        std::string error;
    };
    CashExpenseUpdateInput blank = edit(&admin);
    blank.entityId = "  ";
    CashExpenseUpdateInput noPoint = edit(&admin);
    // A point with a name but no server id. It matters only in the case that also removes point_id
    // from the stored row, since an edit keeps the stored id when there is one.
    noPoint.values.point = RentalPoint{1, "Центр", std::nullopt};
    const std::vector<Case> cases = {
        {"no id", [this] { putExpense(1, 1); }, blank, kCashOperationWithoutIdMessage},
        {"not cached", [] {}, edit(&admin), kCashOperationNotCachedMessage},
        {"deleted",
         [this] {
             putExpense(1, 1);
             // Stores the same id again as a deletion at revision 2. The row is still in the
             // table, but an edit has to treat it as not cached.
             putRow("cash_operations", kChangedExpense, {{"id", kChangedExpense}}, 2, "delete");
         },
         edit(&admin), kCashOperationNotCachedMessage},
        {"no point id",
         [this] {
             // The shift stays in place and only point_id is cut out of the payload, so the
             // refusal is about the point and not about a missing shift.
             putExpense(1, 1, "s");
             db().execute(
                 "UPDATE next_entity_cache SET payload_json = json_remove(payload_json, '$.point_id') WHERE entity_id "
                 "= ?",
                 {kChangedExpense});
         },
         noPoint, kCashOperationPointWithoutIdMessage},
        {"employee without shift", [this] { putExpense(1, 1, nullptr); }, edit(&employee),
         kCashOperationNeedsShiftMessage},
    };
    for (const Case& c : cases) {
        db().execute("DELETE FROM next_entity_cache WHERE entity_id = ?", {kChangedExpense});
        c.arrange();
        // Taken after arrange(), which writes rows of its own; taken earlier, the comparison would
        // blame those on the edit.
        const std::vector<std::int64_t> before = counts();
        // The counts do not show an amount overwritten in place, so the amount is compared too: a
        // stored 300 must not have become the 450 of the edit.
        const Json payload = cached("amount");
        EXPECT_EQ(failureOf([&] { updateCashExpenseOperation(*operations, c.input); }), c.error) << c.name;
        EXPECT_EQ(counts(), before) << c.name;
        EXPECT_EQ(cached("amount"), payload) << c.name;
    }
}

TEST_F(CashExpenseChangesTest, TheDeletionRevisionCarriesOnlyTheIdToTheServer) {
    putExpense(3, 2);
    // The id is passed with spaces around it and still finds the row, so it is trimmed before the
    // lookup.
    deleteCashOperationEntity(*operations, std::string(" ") + kChangedExpense + " ");
    // The deletion follows the same rule as an edit: revisions 3 and 2 give 4. The cached row
    // stays with its old payload and is only marked as deleted, while the event sent out carries
    // the id without the category.
    EXPECT_EQ(db().queryValue("SELECT operation || '|' || revision FROM next_entity_cache WHERE entity_id = ?",
                              {kChangedExpense}),
              "delete|4");
    EXPECT_EQ(cached("revision"), 4);
    EXPECT_EQ(cached("category"), "Хоз");
    // Joining with NULL gives NULL in SQL, so the missing category is turned into 'none' to keep
    // the rest of the line readable.
    EXPECT_EQ(db().queryValue("SELECT json_extract(payload_json, '$.id') || '|' || COALESCE(json_extract("
                              "payload_json, '$.category'), 'none') FROM next_outbox_events WHERE entity_id = ?",
                              {kChangedExpense}),
              std::string(kChangedExpense) + "|none");
    EXPECT_EQ(db().queryValue("SELECT operation FROM next_outbox_events WHERE entity_id = ?", {kChangedExpense}),
              "delete");
    // A row already deleted stages nothing more; an empty id is refused.
    deleteCashOperationEntity(*operations, kChangedExpense);
    EXPECT_EQ(count("SELECT COUNT(*) FROM next_outbox_events"), 1);
    EXPECT_EQ(failureOf([&] { deleteCashOperationEntity(*operations, " "); }), kCashExpenseWithoutIdMessage);
    EXPECT_EQ(count("SELECT COUNT(*) FROM next_outbox_events"), 1);
}

// A row of a closed shift stays as that shift's till counted it; the edit or
// the deletion books only the difference in the point's open shift.
TEST_F(CashExpenseChangesTest, AClosedShiftsRowKeepsItsMoneyAndTheOpenShiftGetsTheDifference) {
    constexpr const char* kOpenShift = "e5e5e5e5-0000-4000-8000-0000000000c2";
    LoginRecord admin = changesLogin("admin");
    admin.employeeId = 7;  // the open shift is the administrator's own
    struct Case {
        const char* name;
        std::function<void()> write;
        Json keptComment;
        // A multiset, because the query sets no order for the new rows, while two equal rows must
        // still count as two.
        std::multiset<std::string> openRows;  // "type|kopecks|method"
    };
    // An edit is split by payment method. 300 to 450 in cash leaves a cash expense of 150, that is
    // 15000 kopecks. Moving 300 to the card gives a card expense of 30000 and a cash income of
    // 30000, which returns the money to the till. A deletion returns the whole 30000.
    const std::vector<Case> cases = {
        {"the amount raised from 300 to 450 in cash",
         [&] {
             CashExpenseUpdateInput in = edit(&admin);
             in.values.paymentType = "Наличные";
             updateCashExpenseOperation(*operations, in);
         },
         Json(),
         {"expense|15000|cash"}},
        {"the 300 moved from cash to the card",
         [&] { updateCashExpenseOperation(*operations, edit(&admin, 300)); },
         Json(),
         {"expense|30000|card", "income|30000|cash"}},
        {"only the comment changed",
         [&] {
             // Same amount and same method give no difference, so no row may appear in the open
             // shift; the comment alone is changed in the old row.
             CashExpenseUpdateInput in = edit(&admin, 300);
             in.values.paymentType = "Наличные";
             in.values.comment = "лампы и патроны";
             updateCashExpenseOperation(*operations, in);
         },
         "лампы и патроны",
         {}},
        {"the expense deleted",
         [&] { deleteCashOperationEntity(*operations, kChangedExpense); },
         "лампы",
         {"income|30000|cash"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole cache is emptied, the point's row from SetUp included, which is why the point
        // is stored again two lines below.
        db().execute("DELETE FROM next_entity_cache");
        db().execute("DELETE FROM next_outbox_events");
        putRow("rental_points", kIntentPoint, {{"name", "Центр"}});
        putRow("cash_shifts", kChangedShift,
               {{"status", "closed"}, {"point_id", kIntentPoint}, {"date", "2025-12-31"}});
        putRow("cash_shifts", kOpenShift,
               {{"status", "open"},
                {"point_id", kIntentPoint},
                {"date", "2026-01-01"},
                {"opened_at", "2025-12-31T21:00:00Z"},
                {"employee_local_id", 7},
                {"opened_by_user_id", "u-1"}});
        putExpense(1, 1);
        c.write();
        // This holds for the deletion case as well: a row of a closed shift is never marked as
        // deleted.
        EXPECT_EQ(db().queryValue("SELECT operation FROM next_entity_cache WHERE entity_id = ?", {kChangedExpense}),
                  "upsert");
        EXPECT_EQ(cached("amount"), 300);
        EXPECT_EQ(cached("payment_method"), "cash");
        EXPECT_EQ(cached("shift_id"), kChangedShift);
        EXPECT_EQ(cached("date"), "2025-12-31");
        EXPECT_EQ(cached("comment"), c.keptComment);
        std::multiset<std::string> openRows;
        // New rows get generated ids, so they are found as all cash operations other than the
        // known one.
        for (const Json& row : db().query("SELECT payload_json FROM next_entity_cache WHERE entity_type = "
                                          "'cash_operations' AND entity_id <> ?",
                                          {kChangedExpense})) {
            const Json payload = tryParseJson(row.at("payload_json").get<std::string>()).value();
            EXPECT_EQ(payload.value("shift_id", Json()), kOpenShift);
            openRows.insert(payload.value("type", "") + "|" +
                            std::to_string(std::llround(payload.value("amount", 0.0) * 100)) + "|" +
                            payload.value("payment_method", ""));
        }
        EXPECT_EQ(openRows, c.openRows);
        // Each new row and the kept row's change go to the server.
        EXPECT_EQ(count("SELECT COUNT(*) FROM next_outbox_events"),
                  static_cast<std::int64_t>(c.openRows.size()) + (c.keptComment == Json("лампы") ? 0 : 1));
    }
}

}  // namespace
}  // namespace nurv
