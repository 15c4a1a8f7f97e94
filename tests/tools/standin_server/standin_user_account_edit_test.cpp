// The account part of the staff editor against the stand-in as a process: a
// super-administrator's account editor, each field changed alone on the
// account as the staff list reads it and saved as the editor saves it, is
// what the staff list reads back after the users refresh; every other field
// stays as it was, and a new password is the one the account signs in with.

#include <gtest/gtest.h>

#include "cache/store/entity_cache_store.h"
#include "core/base/text.h"
#include "session/workspace/users_repository.h"
#include "staff/accounts/user_account_save.h"

#include "session/session_store_fixture.h"
#include "support/standin_http.h"
#include "support/standin_process.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

constexpr const char* kAnna = "7e110000-0000-4000-8000-0000000000a1";
constexpr const char* kBoris = "7e110000-0000-4000-8000-0000000000b2";

class StandinUserAccountEditTest : public ServerSessionTest {
protected:
    void SetUp() override {
        ServerSessionTest::SetUp();
        standin = std::make_unique<StandinProcess>(tempPath("standin"));
        ASSERT_TRUE(standin->start()) << standin->failureText();
        useServer(standin->baseUrl());
        runTask(store->installationIdFuture());
        const StandinAnswer login = signIn("super", "velo-super");
        ASSERT_EQ(login.status, 200) << login.text;
        SessionUser boss = user("u-super", "super");
        boss.role = "super_admin";
        save("", {login.body.value("access_token", ""), login.body.value("refresh_token", ""), "bearer"}, boss);
        cache = std::make_unique<EntityCacheStore>(*database, clock);
        users = std::make_unique<UsersRepository>(*registrar, *cache);
        // Two employees an account may be linked to, as the cache holds them.
        cache->runEntityCacheTransaction([&](SqliteDatabase& db) {
            for (const auto& [id, name] : {std::pair{kAnna, "Анна Петрова"}, std::pair{kBoris, "Борис Орлов"}})
                cache->upsertEntityCacheRow(db, std::string("2026-01-01T00:00:00Z"), id, "employees",
                                            Json{{"id", id}, {"name", name}}, 1);
        });
    }
    void TearDown() override {
        users.reset();
        cache.reset();
        standin.reset();
        ServerSessionTest::TearDown();
    }
    StandinAnswer signIn(const std::string& login, const std::string& password) {
        return callStandin(standin->baseUrl(), "POST", "/api/auth/login",
                           Json{{"login", login}, {"password", password}});
    }
    // The account as the staff list reads it after the users refresh.
    UserRecord listed(const std::string& serverId) {
        runTask(users->fetchUsersFromServer());
        for (const UserRecord& account : runTask(users->listCachedUsers()))
            if (account.local_ref == std::optional<std::string>(serverId)) return account;
        ADD_FAILURE() << "the account is not listed";
        return UserRecord();
    }

    std::unique_ptr<StandinProcess> standin;
    std::unique_ptr<EntityCacheStore> cache;
    std::unique_ptr<UsersRepository> users;
};

TEST_F(StandinUserAccountEditTest, EachEditedFieldIsReadBackByTheStaffList) {
    StaffEditorForm made;
    resetUserForm(made);
    made.accountLogin = "anna";
    made.accountPassword = "first-pass";
    made.accountFullName = "Анна Петрова";
    chooseAccountRole(made, "employee");
    chooseLinkedEmployee(made, stablePositiveHash31(kAnna));
    toggleSectionRight(made, "cash", {true, true, false, false}, "super_admin");
    ASSERT_EQ(userFormRefusal(made), std::nullopt);
    const UserRecord created = runTask(saveUserOnServer({users.get(), cache.get(), store.get()}, made));
    const std::string id = userServerId(created);

    struct Case {
        const char* field;
        std::function<void(StaffEditorForm&)> edit;
        std::function<std::string(const UserRecord&)> read;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"login", [](StaffEditorForm& f) { f.accountLogin = " anna.p "; },
         [](const UserRecord& u) { return u.username; }, "anna.p"},
        {"full name", [](StaffEditorForm& f) { f.accountFullName = "Анна Сергеевна Петрова"; },
         [](const UserRecord& u) { return u.fullname; }, "Анна Сергеевна Петрова"},
        {"role", [](StaffEditorForm& f) { chooseAccountRole(f, "manager"); },
         [](const UserRecord& u) { return u.role; }, "manager"},
        {"rights",
         [](StaffEditorForm& f) {
             toggleSectionRight(f, "rental", {true, true, true, false}, "super_admin");
         },
         [](const UserRecord& u) {
             const SectionPermission rentals = sectionRightOf(rightsMatrixFromPermissions(u.permissions), "rental");
             return std::string(rentals.access ? "a" : "-") + (rentals.create ? "c" : "-") +
                    (rentals.edit ? "e" : "-") + (rentals.delete_ ? "d" : "-");
         },
         "ace-"},
        {"employee", [](StaffEditorForm& f) { chooseLinkedEmployee(f, stablePositiveHash31(kBoris)); },
         [](const UserRecord& u) { return u.employee_id ? std::to_string(*u.employee_id) : std::string(); },
         std::to_string(stablePositiveHash31(kBoris))},
    };
    // The fields no case reads: the cash right the account was made with.
    const auto cashRight = [](const UserRecord& u) {
        return sectionRightOf(rightsMatrixFromPermissions(u.permissions), "cash") ==
               SectionPermission{true, true, false, false};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const UserRecord before = listed(id);
        StaffEditorForm form;
        fillUserForm(form, before);
        c.edit(form);
        ASSERT_EQ(userFormRefusal(form), std::nullopt);
        runTask(saveUserOnServer({users.get(), cache.get(), store.get()}, form));
        const UserRecord after = listed(id);
        EXPECT_EQ(c.read(after), c.expected);
        EXPECT_TRUE(cashRight(after));
        for (const Case& other : cases) {
            if (std::string(other.field) == c.field) continue;
            EXPECT_EQ(other.read(after), other.read(before)) << other.field;
        }
    }

    // A new password: the account signs in with it, and with the old one no
    // more; nothing else moves.
    const UserRecord before = listed(id);
    StaffEditorForm form;
    fillUserForm(form, before);
    form.accountPassword = "second-pass";
    runTask(saveUserOnServer({users.get(), cache.get(), store.get()}, form));
    EXPECT_EQ(signIn(before.username, "second-pass").status, 200);
    EXPECT_NE(signIn(before.username, "first-pass").status, 200);
    const UserRecord after = listed(id);
    for (const Case& other : cases) EXPECT_EQ(other.read(after), other.read(before)) << other.field;
}

}  // namespace
}  // namespace nurv::testing
