// The rights the stand-in asks of every operation, checked against what the
// desk offers: for each seeded role (the cashier, the administrator, the
// super-administrator, the partner) and an employee whose served rights
// leave out a section, every pushed entity type and every business
// operation kind is accepted at the stand-in exactly when the desk's own
// rights functions offer it, and a refused one changes nothing.

#include "standin_operation_rights.h"
#include "standin_seeded_state.h"

#include "core/base/text.h"
#include "session/access/quick_actions.h"
#include "session/access/section_access.h"
#include "session/access/section_permissions.h"
#include "session/records/auth_session.h"
#include "session/records/login_record.h"
#include "session/records/role_words.h"

#include <functional>
#include <set>

namespace nurv::testing {
namespace {

using standin::OperationActor;

// An employee whose rights leave the rentals to look at only.
const char* const kLookingAtRentals = R"({"rental":{"access":true,"create":false,"edit":false,"delete":false},)"
                                      R"("cash":{"access":true,"create":true,"edit":false,"delete":false}})";

struct Role {
    std::string name;
    OperationActor actor;  // as the stand-in's routes read the account
    LoginRecord login;     // as the desk signs the account in
};

class StandinOperationRightsTest : public StandinSeededTest {
protected:
    Role roleOf(const std::string& login) {
        const Json user = state->accountByLogin(login).value().at("user");
        return Role{login,
                    {user.value("id", ""), user.value("role", ""), user.value("employee_id", ""),
                     user.value("permissions", "")},
                    loginRecordFromSessionUser(readSessionUser(user))};
    }
    std::vector<Role> roles() {
        std::vector<Role> all;
        for (const char* login : {"kassir", "admin", "super", "partner"}) all.push_back(roleOf(login));
        Role limited = roleOf("kassir");
        limited.name = "limited";
        limited.actor.permissions = kLookingAtRentals;
        limited.login.permissions = kLookingAtRentals;
        all.push_back(limited);
        return all;
    }
    bool standinTakesKind(const Role& role, const std::string& kind) {
        try {
            standin::requireOperationKindRight(*state, role.actor, kind, Json::object());
            return true;
        } catch (const standin::StandinRefusal& refused) {
            EXPECT_EQ(refused.code(), "section_permission_denied") << kind;
            EXPECT_FALSE(std::string(refused.what()).empty());
            return false;
        }
    }
};

// The desk's offer of a kind: the rights function its screen asks before
// it shows the action (the administrator-only role checks come after).
bool deskOffersKind(const LoginRecord& login, const std::string& kind) {
    if (kind == "payroll_advance" || kind == "salary_payout") return canPaySalaryFromCash(&login);
    if (kind == "payroll_advance_correction" || kind == "salary_payout_payment_correction")
        return canEditInSection(&login, "cash") && canEditInSection(&login, "payroll");
    const std::optional<standin::OperationRight> right = standin::operationKindRight(kind);
    if (!right) return false;
    const std::string section(right->section);
    switch (right->right) {
        case standin::SectionRight::access:
            return canViewSection(&login, section);
        case standin::SectionRight::create:
            return canCreateInSection(&login, section);
        case standin::SectionRight::edit:
            return canEditInSection(&login, section);
        case standin::SectionRight::delete_:
            return canDeleteInSection(&login, section);
    }
    return false;
}

// Every kind the stand-in carries out has its right; the seeded roles are
// answered as their rights say: the administrator and the
// super-administrator everything, the partner nothing, the cashier all but
// the payroll's money (he may look at the payroll only), the limited
// employee nothing of the rentals but looking.
TEST_F(StandinOperationRightsTest, EveryKindIsDecidedByTheServedRightsAsTheDeskOffersIt) {
    const std::set<std::string> payrollMoney = {"payroll_advance", "salary_payout", "payroll_advance_correction",
                                                "salary_payout_payment_correction"};
    const std::set<std::string> cashEdits = {"cash_drawer_adjustment", "cash_operation_correction",
                                             "payroll_advance_correction", "salary_payout_payment_correction"};
    const std::vector<std::string> kinds = standin::standinOperationKinds();
    ASSERT_GE(kinds.size(), 40u);
    for (const Role& role : roles()) {
        for (const std::string& kind : kinds) {
            ASSERT_TRUE(standin::operationKindRight(kind)) << kind << " has no right";
            const bool taken = standinTakesKind(role, kind);
            EXPECT_EQ(taken, deskOffersKind(role.login, kind)) << role.name << " " << kind;
            const std::string section(standin::operationKindRight(kind)->section);
            bool expected = role.name == "admin" || role.name == "super";
            if (role.name == "kassir") expected = !payrollMoney.contains(kind);
            // Without rental changes nor cash edits: the rentals' kinds and
            // the cash corrections are refused, the rest is granted by the
            // sections the text leaves out.
            if (role.name == "limited") expected = section != "rental" && !cashEdits.contains(kind);
            EXPECT_EQ(taken, expected) << role.name << " " << kind;
        }
    }
    // A kind of no rule is refused to everyone, to an operation applied
    // without a sender too.
    EXPECT_FALSE(standin::operationKindRight("made_up_kind"));
    for (const Role& role : roles()) EXPECT_FALSE(standinTakesKind(role, "made_up_kind")) << role.name;
    EXPECT_THROW(standin::requireOperationKindRight(*state, OperationActor{}, "made_up_kind", Json::object()),
                 standin::StandinRefusal);
    // The home page's advance follows the same right.
    const LoginRecord cashier = roleOf("kassir").login;
    const LoginRecord administrator = roleOf("admin").login;
    EXPECT_FALSE(isQuickActionAllowed(&cashier, QuickActionId::takeAdvance, BackendKind::next));
    EXPECT_TRUE(isQuickActionAllowed(&administrator, QuickActionId::takeAdvance, BackendKind::next));
}

// A pushed event of every entity type the stand-in knows: each type it has
// a rule for, each type it seeds or stores, each part of its saved state,
// and a made-up one. A new record needs "create", a change of a stored one
// "edit", a delete "delete" of its section, as the desk's sections ask them
// before they offer the action; the home page's tasks are any staff
// member's; a rental is only changed (its operations create it, the
// deletion route deletes it); a type of no rule is refused to everyone.
// Through the push itself: a refused event changes nothing.
TEST_F(StandinOperationRightsTest, EveryPushedEntityTypeIsDecidedAsTheDeskOffersIt) {
    std::set<std::string> types;
    for (const std::string& type : standin::pushedEntityTypes()) types.insert(type);
    ASSERT_TRUE(types.contains("cash_operations"));
    for (const standin::StoredEntity& e : state->changesAfter(0, 1000000)) types.insert(e.type);
    for (const auto& [key, value] : state->document().items()) types.insert(key);
    types.insert("made_up_records");
    const std::vector<std::string> ruledTypes = standin::pushedEntityTypes();
    const std::set<std::string> ruled(ruledTypes.begin(), ruledTypes.end());
    const std::string openShift = seedId(SeedKind::shift, 1);
    const std::string point = seedId(SeedKind::point, 1);
    // A stored row of each type; of the cash, an expense of an open shift
    // (an income and a closed shift's row have rules of their own).
    const auto storedOf = [&](const std::string& type) -> std::optional<std::string> {
        for (const standin::StoredEntity& e : state->changesAfter(0, 1000000)) {
            if (e.type != type || !standin::liveEntity(*state, type, e.id)) continue;
            if (type == "cash_operations" &&
                (e.payload.value("type", "") != "expense" || e.payload.value("shift_id", "") != openShift))
                continue;
            return e.id;
        }
        return std::nullopt;
    };
    const auto push = [&](const Role& role, const std::string& type, const std::string& id,
                          const std::string& operation, const Json& payload) {
        const Json answer =
            standin::applyPushedEvents(*state,
                                       {{"events",
                                         {{{"id", "ev-" + role.name + "-" + type + "-" + operation + "-" + id},
                                           {"entity_type", type},
                                           {"entity_id", id},
                                           {"operation", operation},
                                           {"payload", payload},
                                           {"payload_hash", canonicalJsonSha256(payload)}}}}},
                                       role.actor, standinNow());
        return answer;
    };
    for (const Role& role : roles()) {
        for (const std::string& type : types) {
            const std::optional<std::string_view> section = standin::pushedEntitySection(type);
            const auto offered = [&](const std::function<bool(const LoginRecord*, std::string_view)>& right,
                                     bool rental) {
                if (!ruled.contains(type) || rental) return false;
                if (!section) return !isPartnerRole(role.login.role);
                return right(&role.login, *section);
            };
            Json fresh{{"id", "new-" + type}, {"name", "Новая запись"}};
            if (type == "cash_operations")
                fresh = {{"id", "new-" + type}, {"type", "expense"},     {"amount", 100},
                         {"point_id", point},   {"shift_id", openShift}, {"payment_method", "card"}};
            struct Action {
                std::string id;
                const char* operation;
                Json payload;
                bool offered;
            };
            std::vector<Action> actions = {
                {"new-" + type, "upsert", fresh, offered(canCreateInSection, type == "rentals")}};
            if (const std::optional<std::string> stored = storedOf(type)) {
                actions.push_back({*stored, "upsert", Json{{"id", *stored}, {"comment", "Правка"}},
                                   offered(canEditInSection, false)});
                actions.push_back(
                    {*stored, "delete", Json{{"id", *stored}}, offered(canDeleteInSection, type == "rentals")});
            }
            for (const Action& a : actions) {
                const Json before = state->document();
                const Json answer = push(role, type, a.id, a.operation, a.payload);
                EXPECT_EQ(answer.at("applied").size() == 1, a.offered)
                    << role.name << " " << type << " " << a.operation << " " << a.id << ": " << answer.dump();
                if (answer.at("applied").empty()) {
                    EXPECT_EQ(state->document(), before) << role.name << " " << type << " " << a.operation;
                    ASSERT_EQ(answer.at("errors").size(), 1u) << answer.dump();
                    EXPECT_FALSE(answer.at("errors").at(0).at("error").get<std::string>().empty());
                }
                state->restore(before);
            }
        }
    }
}

// A pushed cash row is judged as the desk judges the operation it carries:
// a new income, or a change of one, is the administrators' («Добавлять
// доходы может только администратор»); a row of a closed shift keeps its
// money whoever sends the change (its correction operation changes it),
// while its comment may change; a rental is deleted through the deletion
// route only. A refusal changes nothing.
TEST_F(StandinOperationRightsTest, APushedCashRowIsJudgedByTheOperationItCarries) {
    const std::string closedIncome = "5eed000c-0000-4000-8000-000000000101";
    const std::string point = seedId(SeedKind::point, 1);
    const std::string openShift = seedId(SeedKind::shift, 1);
    const Json income{{"id", "income-new"},    {"type", "income"},         {"amount", 5000},      {"point_id", point},
                      {"shift_id", openShift}, {"payment_method", "cash"}, {"category", "Прочее"}};
    const struct {
        const char* name;
        const char* type;
        std::string id;
        const char* operation;
        Json payload;
        std::set<std::string> takenBy;  // the roles whose push is applied
        const char* reason;             // the refusal of the others
    } cases[] = {
        {"a new income",
         "cash_operations",
         "income-new",
         "upsert",
         income,
         {"admin", "super"},
         "cash_income_admin_required"},
        {"a closed shift's amount",
         "cash_operations",
         closedIncome,
         "upsert",
         Json{{"id", closedIncome}, {"amount", 1}},
         {},
         "closed_shift_row_locked"},
        {"a closed shift's method",
         "cash_operations",
         closedIncome,
         "upsert",
         Json{{"id", closedIncome}, {"payment_method", "cash"}},
         {},
         "closed_shift_row_locked"},
        {"a closed shift's row deleted",
         "cash_operations",
         closedIncome,
         "delete",
         Json{{"id", closedIncome}},
         {},
         "closed_shift_row_locked"},
        {"a new row in a closed shift",
         "cash_operations",
         "in-closed",
         "upsert",
         Json{{"id", "in-closed"},
              {"type", "expense"},
              {"amount", 100},
              {"point_id", seedId(SeedKind::point, 2)},
              {"shift_id", "5eed0003-0000-4000-8000-000000000101"},
              {"payment_method", "card"}},
         {},
         "closed_shift_row_locked"},
        {"a closed shift's comment",
         "cash_operations",
         closedIncome,
         "upsert",
         Json{{"id", closedIncome}, {"amount", 1500}, {"comment", "Уточнено"}},
         {"admin", "super"},
         "cash_income_admin_required"},
        {"a running rental deleted",
         "rentals",
         seedId(SeedKind::rental, 101),
         "delete",
         Json{{"id", seedId(SeedKind::rental, 101)}},
         {},
         "rental_row_change_refused"},
        {"a new rental row",
         "rentals",
         "rental-new",
         "upsert",
         Json{{"id", "rental-new"}, {"total_amount", 600}},
         {},
         "rental_row_change_refused"},
    };
    for (const auto& c : cases) {
        for (const Role& role : roles()) {
            const Json before = state->document();
            const Json answer = standin::applyPushedEvents(*state,
                                                           {{"events",
                                                             {{{"id", std::string("ev-") + c.name + role.name},
                                                               {"entity_type", c.type},
                                                               {"entity_id", c.id},
                                                               {"operation", c.operation},
                                                               {"payload", c.payload},
                                                               {"payload_hash", canonicalJsonSha256(c.payload)}}}}},
                                                           role.actor, standinNow());
            if (c.takenBy.contains(role.name)) {
                EXPECT_EQ(answer.at("applied").size(), 1u) << c.name << " " << role.name << ": " << answer.dump();
            } else {
                EXPECT_TRUE(answer.at("applied").empty()) << c.name << " " << role.name;
                EXPECT_EQ(state->document(), before) << c.name << " " << role.name;
                if (role.name != "partner" && role.name != "limited" && !answer.at("errors").empty()) {
                    EXPECT_EQ(answer.at("errors").at(0).at("reason"), c.reason) << c.name << " " << role.name;
                }
            }
            state->restore(before);
        }
    }
}

// Through the push itself: the cashier's deletion of a cash row (an expense
// of the open shift) and his new employee are refused with nothing changed;
// the administrator's deletion goes through.
TEST_F(StandinOperationRightsTest, ARefusedPushChangesNothingAndTheAdministratorsGoesThrough) {
    const std::string row = "5eed000c-0000-4000-8000-000000000003";
    const auto event = [](const std::string& id, const std::string& type, const std::string& entity,
                          const std::string& operation, const Json& payload) {
        return Json{{"id", id},
                    {"entity_type", type},
                    {"entity_id", entity},
                    {"operation", operation},
                    {"payload", payload},
                    {"payload_hash", canonicalJsonSha256(payload)}};
    };
    const Json cashierPush{{"events",
                            {event("ev-1", "cash_operations", row, "delete", {{"id", row}}),
                             event("ev-2", "employees", "emp-new", "upsert", {{"id", "emp-new"}, {"name", "Новый"}})}}};
    const std::int64_t cursor = state->cursor();
    const Json refused = standin::applyPushedEvents(*state, cashierPush, roleOf("kassir").actor, standinNow());
    ASSERT_EQ(refused.at("errors").size(), 2u) << refused.dump();
    for (const Json& error : refused.at("errors")) {
        EXPECT_EQ(error.at("reason"), "section_permission_denied");
        EXPECT_FALSE(error.at("retryable").get<bool>());
    }
    EXPECT_NE(refused.at("errors").at(0).at("error").get<std::string>().find("Касса: удаление"), std::string::npos);
    EXPECT_TRUE(refused.at("applied").empty());
    EXPECT_EQ(state->cursor(), cursor);
    EXPECT_TRUE(standin::liveEntity(*state, "cash_operations", row));
    EXPECT_FALSE(standin::liveEntity(*state, "employees", "emp-new"));

    const Json byAdmin{{"events", {event("ev-3", "cash_operations", row, "delete", {{"id", row}})}}};
    const Json applied = standin::applyPushedEvents(*state, byAdmin, roleOf("admin").actor, standinNow());
    EXPECT_EQ(applied.at("applied"), Json::array({"ev-3"})) << applied.dump();
    EXPECT_FALSE(standin::liveEntity(*state, "cash_operations", row));
}

// A business operation the sender may not make is refused before it runs:
// the cashier's advance.
TEST_F(StandinOperationRightsTest, ACommandOutsideTheRightsIsRejectedByItsReason) {
    Json payload{{"employee_id", seedId(SeedKind::employee, 2)},
                 {"amount", 500},
                 {"point_id", seedId(SeedKind::point, 1)},
                 {"shift_id", seedId(SeedKind::shift, 1)},
                 {"occurred_at", "2026-12-17T10:30:00Z"}};
    const std::int64_t cursor = state->cursor();
    const Json answer = standin::applySubmittedCommands(
        *state, {{"commands", {command("e-adv", "payroll_advance", payload)}}}, roleOf("kassir").actor, standinNow());
    const Json result = answer.at("results").at(0);
    EXPECT_EQ(result.at("outcome"), "rejected") << result.dump();
    EXPECT_EQ(result.at("error").at("code"), "section_permission_denied");
    EXPECT_EQ(state->cursor(), cursor);
}

}  // namespace
}  // namespace nurv::testing
