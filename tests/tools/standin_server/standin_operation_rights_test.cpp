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
    // The home page's advance follows the same right.
    const LoginRecord cashier = roleOf("kassir").login;
    const LoginRecord administrator = roleOf("admin").login;
    EXPECT_FALSE(isQuickActionAllowed(&cashier, QuickActionId::takeAdvance, BackendKind::next));
    EXPECT_TRUE(isQuickActionAllowed(&administrator, QuickActionId::takeAdvance, BackendKind::next));
}

// A pushed event of each entity type the desk writes: a new record needs
// "create", a change of a stored one "edit", a delete "delete" of its
// section, as the desk's sections ask them before they offer the action.
TEST_F(StandinOperationRightsTest, EveryPushedEntityTypeIsDecidedAsTheDeskOffersIt) {
    const struct {
        const char* type;
        std::string storedId;  // a stored record of the type
        const char* section;
    } types[] = {
        {"cash_operations", "5eed000c-0000-4000-8000-000000000101", "cash"},
        {"bookings", seedId(SeedKind::booking, 201), "booking"},
        {"clients", seedId(SeedKind::client, 2), "clients"},
        {"bikes", seedId(SeedKind::bike, 3), "inventory"},
        {"employees", seedId(SeedKind::employee, 2), "employees"},
        {"rental_points", seedId(SeedKind::point, 1), "points"},
        {"services", seedId(SeedKind::service, 1), "services"},
        {"parts", seedId(SeedKind::part, 1), "parts"},
    };
    // What the cashier may do by his rights: his own work in full but
    // deleting, the team and the schedule to look at, no points.
    const std::set<std::string> cashierSections = {"cash", "booking", "clients", "inventory", "services", "parts"};
    for (const Role& role : roles()) {
        for (const auto& t : types) {
            ASSERT_TRUE(standin::liveEntity(*state, t.type, t.storedId)) << t.type;
            ASSERT_EQ(standin::pushedEntitySection(t.type).value_or(""), t.section);
            const struct {
                std::string id;
                const char* operation;
                std::function<bool(const LoginRecord*, std::string_view)> desk;
                const char* right;
            } actions[] = {{"new-" + std::string(t.type), "upsert", canCreateInSection, "create"},
                           {t.storedId, "upsert", canEditInSection, "edit"},
                           {t.storedId, "delete", canDeleteInSection, "delete"}};
            for (const auto& a : actions) {
                const std::optional<standin::StandinRefusal> refused =
                    standin::pushedEventRefusal(*state, role.actor, t.type, a.id, a.operation);
                const bool offered = a.desk(&role.login, t.section);
                EXPECT_EQ(!refused, offered) << role.name << " " << t.type << " " << a.right;
                bool expected = role.name == "admin" || role.name == "super";
                if (role.name == "kassir")
                    expected = cashierSections.contains(t.section) && std::string(a.right) != "delete";
                if (role.name == "limited")
                    expected = t.section == std::string("cash") ? std::string(a.right) == "create"
                                                                : std::string(a.right) != "delete";
                EXPECT_EQ(!refused, expected) << role.name << " " << t.type << " " << a.right;
            }
        }
    }
}

// Through the push itself: the cashier's deletion of a cash row and his new
// employee are refused with nothing changed; the administrator's deletion
// goes through.
TEST_F(StandinOperationRightsTest, ARefusedPushChangesNothingAndTheAdministratorsGoesThrough) {
    const std::string row = "5eed000c-0000-4000-8000-000000000101";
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
