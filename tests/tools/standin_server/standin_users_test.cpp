// The stand-in's users service: a super-administrator creates an account
// with its rights rows and its employee, an administrator may not send roles
// or rights, and an own account is never deleted.

#include "standin_users.h"

#include "standin_seeded_state.h"

namespace nurv::testing {
namespace {

class StandinUsersTest : public StandinSeededTest {
protected:
    Json caller(const std::string& userId) const { return state->accountByUserId(userId).value(); }
    static Json bodyOf(const serving::ServerResponse& response) { return Json::parse(response.body.toStdString()); }
};

TEST_F(StandinUsersTest, ASuperAdministratorCreatesAnAccountThatSignsIn) {
    const Json rows = Json::array({{{"section", "cash"},
                                    {"can_access", true},
                                    {"can_create", true},
                                    {"can_edit", false},
                                    {"can_delete", false}}});
    const serving::ServerResponse created = standin::standinCreateUser(*state, caller("u-super"),
                                                                       Json{{"login", "vera"},
                                                                            {"password", "Смена-2026"},
                                                                            {"full_name", "Соколова Вера"},
                                                                            {"is_active", true},
                                                                            {"role", "employee"},
                                                                            {"permissions", rows},
                                                                            {"employee_id", "e-1"},
                                                                            {"point_ids", {"p-1"}}});
    ASSERT_EQ(created.status, 201);
    const Json answer = bodyOf(created);
    EXPECT_EQ(answer["user"]["employee_id"], "e-1");
    ASSERT_EQ(answer["permissions"].size(), 1u);
    EXPECT_EQ(answer["permissions"][0]["user_id"], answer["user"]["id"]);
    const std::optional<Json> account = state->accountByLogin("VERA");
    ASSERT_TRUE(account);
    EXPECT_TRUE(standin::StandinState::passwordMatches(*account, "Смена-2026"));
    EXPECT_FALSE(account->dump().find("Смена-2026") != std::string::npos);
    EXPECT_EQ(standin::standinCreateUser(*state, caller("u-super"), Json{{"login", "vera"}, {"password", "x"}}).status,
              409);
}

// A create repeated under its idempotency key after a lost answer makes no
// second account and is not refused: it gets the account made first.
TEST_F(StandinUsersTest, ACreateRepeatedUnderItsKeyMakesOneAccount) {
    const Json body{{"login", "gleb"}, {"password", "x"}, {"role", "employee"}, {"idempotency_key", "k-1"}};
    const serving::ServerResponse first = standin::standinCreateUser(*state, caller("u-super"), body);
    const serving::ServerResponse repeat = standin::standinCreateUser(*state, caller("u-super"), body);
    ASSERT_EQ(first.status, 201);
    ASSERT_EQ(repeat.status, 201);
    EXPECT_EQ(bodyOf(repeat)["user"]["id"], bodyOf(first)["user"]["id"]);
    std::size_t named = 0;
    for (const Json& account : state->document().at("accounts")) named += account.value("login", "") == "gleb";
    EXPECT_EQ(named, 1u);
    Json other = body;
    other["idempotency_key"] = "k-2";
    EXPECT_EQ(standin::standinCreateUser(*state, caller("u-super"), other).status, 409);
}

TEST_F(StandinUsersTest, AnAdministratorSendsNoRolesOrRights) {
    const Json admin = caller("u-admin");
    EXPECT_EQ(
        standin::standinCreateUser(*state, admin, Json{{"login", "a1"}, {"password", "x"}, {"role", "admin"}}).status,
        403);
    EXPECT_EQ(standin::standinCreateUser(*state, admin,
                                         Json{{"login", "a2"}, {"password", "x"}, {"permissions", Json::array()}})
                  .status,
              403);
    EXPECT_EQ(standin::standinCreateUser(*state, admin, Json{{"login", "a3"}, {"password", "x"}, {"role", "employee"}})
                  .status,
              201);
    EXPECT_EQ(standin::standinUpdateUser(*state, admin, "u-kassir", Json{{"role", "admin"}}).status, 403);
    EXPECT_EQ(standin::standinUpdateUser(*state, admin, "u-kassir", Json{{"full_name", "Новое имя"}}).status, 200);
    EXPECT_EQ(standin::standinDeleteUser(*state, admin, "u-super").status, 403);
    EXPECT_EQ(standin::standinDeleteUser(*state, caller("u-kassir"), "u-admin").status, 403);
}

TEST_F(StandinUsersTest, AnOwnAccountIsNotDeleted) {
    const serving::ServerResponse own = standin::standinDeleteUser(*state, caller("u-super"), "u-super");
    EXPECT_EQ(own.status, 400);
    EXPECT_EQ(bodyOf(own)["detail"], "Administrator cannot delete own account");
    const serving::ServerResponse gone = standin::standinDeleteUser(*state, caller("u-super"), "u-kassir");
    EXPECT_EQ(gone.status, 200);
    EXPECT_FALSE(state->accountByUserId("u-kassir"));
    EXPECT_EQ(standin::standinDeleteUser(*state, caller("u-super"), "u-kassir").status, 404);
}

}  // namespace
}  // namespace nurv::testing
