// The close of a cash shift (a matching close closes the row and the
// drawer's shift; a discrepancy changes no row; every refusal stages
// nothing) and the membership commands (join, leave, their refusals and the
// repeat of one operation id).

#include "cash/shifts/intents/cash_shift_close_command.h"
#include "cash/shifts/intents/cash_shift_membership.h"
#include "cash/shifts/intents/cash_shift_open_command.h"

#include "cache/lists/cash_drawer_snapshot_store.h"
#include "core/json/lenient_values.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "intents/cash_intents_fixture.h"

namespace nurv {
namespace {

using testing::intentOperationId;
using testing::kIntentPoint;

// The opening, the close and the membership inputs share this one shift id, and shiftField reads
// the row stored under it.
const char* const kShift = "b4b4b4b4-0000-4000-8000-000000000001";
const char* const kAnna = "e4e4e4e4-0000-4000-8000-000000000001";
const char* const kBoris = "e4e4e4e4-0000-4000-8000-000000000002";

// Operation ids past the fixture's nine.
std::string membershipOperationId(int n) {
    // Pads the last UUID group to twelve digits, so 7 ends in 000000000007 and 10 in 000000000010.
    const std::string digits = std::to_string(n);
    return "d4d4d4d4-0000-4000-8000-" + std::string(12 - digits.size(), '0') + digits;
}

// A close test first calls openShift, then passes the drawer it returns to closeInput. Membership
// tests need no stored shift: the command takes the shift from its input, as activeShift builds
// it.
class CashShiftCloseTest : public testing::CashIntentsTest {
protected:
    // The local id 41 is also the employee_id in activeShift, which makes Anna the opener there.
    // Commands identify her by local_ref, the server UUID, and refuse an employee who has none.
    EmployeeRecord anna() {
        EmployeeRecord e;
        e.id = 41;
        e.name = "Анна Петрова";
        e.local_ref = kAnna;
        return e;
    }
    EmployeeRecord boris() {
        EmployeeRecord e;
        e.id = 42;
        e.name = "Борис Ильин";
        e.local_ref = kBoris;
        return e;
    }
    // A matching opening of 1500 staged: the shift row at revision 1 and the
    // optimistic drawer with the shift open.
    CashDrawerSnapshot openShift() {
        CashShiftOpenInput in;
        in.decision = "matches";
        in.drawer = serverDrawer(1500);
        in.employee = anna();
        in.at = *Instant::parseIso8601("2026-01-01T08:00:00Z");
        // The opening takes operation id 1 and closeInput takes 2; with one id for both, the close
        // would collide with the opening already staged.
        in.operationId = intentOperationId(1);
        in.point = RentalPoint{1, "Центр", kIntentPoint};
        in.shiftId = kShift;
        buildCashShiftOpenCommand(*operations, in);
        // The snapshot is read back after staging because a close needs the open shift id and
        // revision 1 that the opening put into it. The dereference relies on the opening having
        // saved a drawer.
        return *readCashDrawerSnapshotCache(db(), kIntentPoint);
    }
    CashShiftCloseInput closeInput(const CashDrawerSnapshot& drawer, const std::string& decision, double counted) {
        CashShiftCloseInput in;
        in.decision = decision;
        in.drawer = drawer;
        in.employee = anna();
        in.at = *Instant::parseIso8601("2026-01-01T20:00:00Z");
        in.operationId = intentOperationId(2);
        // Money holds whole kopecks, so a finer amount is rounded here, before the command
        // compares it with the drawer.
        in.countedAmount = Money::fromRoubles(counted);
        in.point = RentalPoint{1, "Центр", kIntentPoint};
        in.shiftId = kShift;
        return in;
    }
    // A null becomes "<null>", so a missing value can't pass for an empty text. Numbers come back
    // as text too, which is why revisions and counts are compared with strings such as "2".
    std::string column(const std::string& sql) {
        const Json value = db().queryValue(sql);
        return value.is_null() ? std::string("<null>") : jsonTextForm(value);
    }
    std::string shiftField(const std::string& key) {
        return column("SELECT json_extract(payload_json, '$." + key +
                      "') FROM next_entity_cache WHERE entity_type = 'cash_shifts' AND entity_id = '" + kShift + "'");
    }
    std::string eventCount() { return column("SELECT COUNT(*) FROM next_outbox_events"); }
    // With no members listed the opener still counts as being in the shift: the table below has
    // Anna refused both when she joins again and when she leaves as the last one.
    EmployeeShiftRecord activeShift(std::vector<CashShiftMember> members = {}) {
        EmployeeShiftRecord shift;
        shift.employee_id = 41;
        shift.employee_name = "Анна Петрова";
        shift.status = "active";
        shift.local_shift_id = kShift;
        shift.members = std::move(members);
        return shift;
    }
    ShiftMembershipInput membership(ShiftMembershipKind kind, EmployeeRecord who, EmployeeShiftRecord shift,
                                    int n = 5) {
        ShiftMembershipInput in;
        in.kind = kind;
        in.employee = std::move(who);
        in.at = *Instant::parseIso8601("2026-01-01T09:00:00Z");
        in.operationId = membershipOperationId(n);
        in.point = RentalPoint{1, "Центр", kIntentPoint};
        in.shift = std::move(shift);
        return in;
    }
    // Catches StateError alone; another exception escapes and fails the test. "none" stands for a
    // command that went through, and the membership table uses the same word for its accepted
    // cases.
    template <typename Run>
    std::string refusalOf(Run run) {
        try {
            run();
        } catch (const StateError& error) {
            return error.what();
        }
        return "none";
    }
};

TEST_F(CashShiftCloseTest, AMatchingCloseClosesTheRowAndTheDrawerShift) {
    const CashDrawerSnapshot drawer = openShift();
    const StagedCashCommand staged = buildCashShiftCloseCommand(*operations, closeInput(drawer, "matches", 1500));
    EXPECT_EQ(staged.kind, "cash_shift_close");
    const Json payload = Json::parse(
        column("SELECT payload_json FROM next_outbox_events WHERE entity_id = '" + intentOperationId(2) + "'"));
    std::string keys;
    // The keys are joined in the order in which they are stored, and rfind with position 0 then
    // tests for a prefix. The order of the leading keys is thus fixed, while keys after
    // expected_shift_revision may change freely.
    for (const auto& entry : payload.items()) keys += entry.key() + ",";
    EXPECT_EQ(keys.rfind("id,operation_id,kind,point_id,shift_id,employee_id,occurred_at,expected_shift_revision,", 0),
              0U)
        << keys;
    // The event carries the revision the close was based on, 1, while the local row has already
    // moved on to 2.
    EXPECT_EQ(payload.at("expected_shift_revision"), 1);
    EXPECT_EQ(payload.at("observed_expected_amount"), 1500);
    EXPECT_EQ(payload.at("observed_actual_amount"), 1500);
    EXPECT_EQ(payload.at("employee_decision"), "matches");
    EXPECT_EQ(shiftField("status"), "closed");
    EXPECT_EQ(shiftField("revision"), "2");
    EXPECT_EQ(shiftField("closing_cash_amount"), "1500");
    EXPECT_EQ(shiftField("closed_at"), "2026-01-01T20:00:00.000Z");
    const std::optional<CashDrawerSnapshot> after = readCashDrawerSnapshotCache(db(), kIntentPoint);
    ASSERT_TRUE(after.has_value());
    // The drawer no longer names an open shift, and its optimistic operation is now the close
    // instead of the opening that set it before.
    EXPECT_FALSE(after->open_shift_id.has_value());
    EXPECT_EQ(after->optimistic_operation_id, std::optional<std::string>(intentOperationId(2)));
    EXPECT_EQ(column("SELECT json_extract(value, '$.summary') FROM app_meta WHERE key = 'cash_command_intent:" +
                     intentOperationId(2) + "'"),
              "Закрытие смены · Центр · 1 500 ₽");
}

TEST_F(CashShiftCloseTest, ADiscrepancyIsStagedWithoutClosingAnything) {
    const CashDrawerSnapshot drawer = openShift();
    // One kopeck below the expected 1500 is already a discrepancy. The event records the counted
    // 1499.99, but the row stays open at revision 1 and the drawer keeps its shift.
    buildCashShiftCloseCommand(*operations, closeInput(drawer, "discrepancy", 1499.99));
    EXPECT_EQ(shiftField("status"), "open");
    EXPECT_EQ(shiftField("revision"), "1");
    EXPECT_EQ(readCashDrawerSnapshotCache(db(), kIntentPoint)->open_shift_id, std::optional<std::string>(kShift));
    EXPECT_EQ(column("SELECT json_extract(payload_json, '$.observed_actual_amount') FROM next_outbox_events WHERE "
                     "entity_id = '" +
                     intentOperationId(2) + "'"),
              "1499.99");
}

TEST_F(CashShiftCloseTest, EveryRefusedCloseStagesNothing) {
    // Each case makes its change to a fresh copy of an otherwise valid close, so the refusal can
    // be put down to that change.
    struct Case {
        const char* name;
        std::function<void(CashShiftCloseInput&)> change;
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {"employee without server id", [](CashShiftCloseInput& in) { in.employee.local_ref.reset(); },
         "employee id должен быть серверным UUID."},
        {"another shift", [](CashShiftCloseInput& in) { in.shiftId = "b4b4b4b4-0000-4000-8000-000000000009"; },
         "Локальная открытая смена не совпадает с кассовой цепочкой."},
        {"negative count", [](CashShiftCloseInput& in) { in.countedAmount = Money::fromRoubles(-1); },
         "остаток кассы должен быть неотрицательной суммой."},
        {"vague decision", [](CashShiftCloseInput& in) { in.decision = "maybe"; },
         "Решение по сверке должно быть подтверждено явно."},
        {"matches but differs", [](CashShiftCloseInput& in) { in.countedAmount = Money::fromRoubles(1499); },
         "Решение по сверке не совпадает с фактическим остатком."},
        {"discrepancy of nothing",
         [](CashShiftCloseInput& in) {
             in.decision = "discrepancy";
             // 1500.004 rounds to 150000 kopecks, exactly the expected amount. Declaring a
             // discrepancy is then as wrong as declaring a match that differs.
             in.countedAmount = Money::fromRoubles(1500.004);
         },
         "Решение по сверке не совпадает с фактическим остатком."},
        {"revision moved", [](CashShiftCloseInput& in) { in.drawer.open_shift_revision = 2; },
         kShiftRevisionMovedMessage},
    };
    const CashDrawerSnapshot drawer = openShift();
    // Taken after the opening, which has an event of its own, so the cases are held to this number
    // and not to zero.
    const std::string events = eventCount();
    for (const Case& c : cases) {
        CashShiftCloseInput in = closeInput(drawer, "matches", 1500);
        c.change(in);
        // The cases can share one opening and one operation id because a refused close leaves
        // nothing behind for the next case to meet.
        EXPECT_EQ(refusalOf([&] { buildCashShiftCloseCommand(*operations, in); }), c.refusal) << c.name;
        EXPECT_EQ(eventCount(), events) << c.name;
        EXPECT_EQ(shiftField("status"), "open") << c.name;
    }
}

TEST_F(CashShiftCloseTest, MembershipCommandsAndTheirRefusals) {
    const CashShiftMember annaIn{kAnna, "Анна Петрова", std::nullopt, std::nullopt, false};
    const CashShiftMember borisIn{kBoris, "Борис Ильин", std::nullopt, std::nullopt, true};
    // This entry has a time in its fourth field where borisIn has none. Such a member no longer
    // counts as present, so the table lets him join again while borisIn is refused.
    const CashShiftMember borisLeft{kBoris, "Борис Ильин", std::nullopt, Instant::fromMillisSinceEpoch(1), false};
    struct Case {
        const char* name;
        ShiftMembershipKind kind;
        bool boris;
        EmployeeShiftRecord shift;
        std::string refusal;
    };
    EmployeeShiftRecord closed = activeShift();
    closed.status = "closed";
    // The status stays "active" here; the schedule source alone is enough for the refusal, which
    // has the same message as a closed shift.
    EmployeeShiftRecord schedule = activeShift();
    schedule.schedule_source = "work_schedule";
    const std::vector<Case> cases = {
        {"opener only, Boris joins", ShiftMembershipKind::join, true, activeShift(), "none"},
        {"the opener joins again", ShiftMembershipKind::join, false, activeShift(), "Анна Петрова уже в смене."},
        {"Boris joins again", ShiftMembershipKind::join, true, activeShift({annaIn, borisIn}),
         "Борис Ильин уже в смене."},
        {"Boris left, joins again", ShiftMembershipKind::join, true, activeShift({annaIn, borisLeft}), "none"},
        {"the last member leaves", ShiftMembershipKind::leave, false, activeShift(), kLastShiftMemberMessage},
        {"Boris leaves of two", ShiftMembershipKind::leave, true, activeShift({annaIn, borisIn}), "none"},
        {"Boris not in it leaves", ShiftMembershipKind::leave, true, activeShift({annaIn}),
         "Борис Ильин не в этой смене."},
        {"closed shift", ShiftMembershipKind::join, true, closed, kShiftAlreadyClosedMessage},
        {"schedule entry", ShiftMembershipKind::join, true, schedule, kShiftAlreadyClosedMessage},
    };
    // Each case takes its own id, 10 to 18 for the nine of them, so none is taken for a repeat of
    // an earlier one. The id 40 used after the loop lies beyond that range.
    int n = 10;
    for (const Case& c : cases) {
        const std::string before = eventCount();
        const ShiftMembershipInput in = membership(c.kind, c.boris ? boris() : anna(), c.shift, n++);
        // Leaving goes through joinCashShift as well; the kind in the input decides which of the
        // two is done.
        EXPECT_EQ(refusalOf([&] { joinCashShift(*operations, in); }), c.refusal) << c.name;
        // Accepted cases add up in the shared database, so the growth is checked and not the
        // total: one event if accepted, none if refused.
        EXPECT_EQ(std::stoi(eventCount()) - std::stoi(before), c.refusal == "none" ? 1 : 0) << c.name;
    }
    EmployeeRecord unsynced = boris();
    unsynced.local_ref.reset();
    EXPECT_EQ(refusalOf([&] {
                  joinCashShift(*operations, membership(ShiftMembershipKind::join, unsynced, activeShift(), 40));
              }),
              "employee id должен быть серверным UUID.");
}

TEST_F(CashShiftCloseTest, AJoinStagedTwiceUnderOneIdIsWrittenOnce) {
    const ShiftMembershipInput in = membership(ShiftMembershipKind::join, boris(), activeShift(), 7);
    EXPECT_EQ(joinCashShift(*operations, in), membershipOperationId(7));
    // The repeat returns the same id as the first call instead of failing, so a caller can retry
    // without knowing whether the first attempt was stored.
    EXPECT_EQ(joinCashShift(*operations, in), membershipOperationId(7));
    EXPECT_EQ(eventCount(), "1");
    EXPECT_EQ(column("SELECT json_extract(payload_json, '$.status') FROM next_entity_cache WHERE entity_type = "
                     "'business_operations'"),
              "pending");
    ShiftMembershipInput other = in;
    // Only the time differs, yet the id is refused: a repeat has to carry the same content, or a
    // different command would be lost silently under an id already used.
    other.at = *Instant::parseIso8601("2026-01-01T10:00:00Z");
    EXPECT_EQ(refusalOf([&] { joinCashShift(*operations, other); }), kShiftMembershipIdReusedMessage);
    EXPECT_EQ(eventCount(), "1");
}

}  // namespace
}  // namespace nurv
