// The account saves: the request bodies by the acting role, the server save
// cached after its answer, the rights check, the delete's texts, and the
// legacy create whose password stays out of the queued payload.

#include "staff/accounts/user_account_save.h"

#include "core/base/errors.h"
#include "core/errors/state_refusal_text.h"
#include "core/json/lenient_values.h"
#include "core/net/legacy_api_client.h"
#include "core/platform/memory_data_protector.h"
#include "sync/legacy/legacy_operation_sender.h"

#include <gtest/gtest.h>

#include <set>

#include "core/net/http_test_support.h"
#include "session/session_store_fixture.h"
#include "support/sqlite3_cli.h"

namespace nurv::testing {
namespace {

// The login and the name are padded with spaces so that the tests see them trimmed. No employee is
// linked and no right is granted until a test sets one.
UserRequestInputs inputs(bool create, const std::string& role, const std::string& acting) {
    UserRequestInputs in;
    in.create = create;
    in.login = " anna ";
    in.password = "s3cret";
    in.fullName = " Анна ";
    in.accountRole = role;
    in.actingRole = acting;
    in.rights = rightsMatrixFromPermissions("{}");
    return in;
}

// The keys come out in the body's own order, so the comparisons below fix the order of the fields
// as well as their presence.
std::vector<std::string> keysOf(const Json& body) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : body.items()) keys.push_back(key);
    return keys;
}

TEST(UserRequestBodyTest, KeysFollowTheActingRole) {
    using Keys = std::vector<std::string>;
    // The form's role word is user, and the body must carry employee, the word for the server.
    UserRequestInputs superNew = inputs(true, "user", "super_admin");
    superNew.employeeUuid = "e-1";
    superNew.employeePointIds = {"p-1", "p-2"};
    EXPECT_EQ(keysOf(buildUserRequestBody(superNew)),
              (Keys{"login", "password", "full_name", "is_active", "role", "permissions", "employee_id", "point_ids"}));
    const Json body = buildUserRequestBody(superNew);
    EXPECT_EQ(body["login"], "anna");
    EXPECT_EQ(body["role"], "employee");
    // The matrix was read from an empty object, yet the body has a row for each of the 29
    // sections: a right that is not granted is sent as false, not left out.
    EXPECT_EQ(body["permissions"].size(), 29u);
    EXPECT_EQ(body["point_ids"], (Json{"p-1", "p-2"}));

    // An administrator editing an account sends four keys only.
    UserRequestInputs adminEdit = inputs(false, "manager", "admin");
    // The changed link is set on purpose: with admin acting it must add neither employee_id, nor
    // the unlink confirmation, nor point_ids to the body.
    adminEdit.employeeLinkChanged = true;
    EXPECT_EQ(keysOf(buildUserRequestBody(adminEdit)), (Keys{"login", "password", "full_name", "is_active"}));
    // On an edit a password of spaces counts as not typed, and its key is left out altogether
    // rather than sent empty.
    adminEdit.password = "  ";
    EXPECT_EQ(keysOf(buildUserRequestBody(adminEdit)), (Keys{"login", "full_name", "is_active"}));

    // Unlinking: null employee, the confirmation and no points.
    UserRequestInputs unlink = inputs(false, "admin", "super_admin");
    // A changed link with no employee uuid is what means unlinking. Without this flag the missing
    // uuid alone would not tell an unlink from an untouched link.
    unlink.employeeLinkChanged = true;
    const Json unlinked = buildUserRequestBody(unlink);
    EXPECT_TRUE(unlinked["employee_id"].is_null());
    EXPECT_EQ(unlinked["confirm_unlink_employee"], true);
    EXPECT_EQ(unlinked["point_ids"], Json::array());

    // A super-administrator or partner account carries no rights rows.
    EXPECT_EQ(buildUserRequestBody(inputs(true, "super_admin", "super_admin"))["permissions"], Json::array());
    EXPECT_EQ(buildUserRequestBody(inputs(true, "partner", "super_admin"))["permissions"], Json::array());
    // A partner account and an employee link exclude each other, so the body is refused with a
    // StateError before anything could be sent.
    UserRequestInputs linkedPartner = inputs(true, "partner", "super_admin");
    linkedPartner.employeeUuid = "e-1";
    EXPECT_THROW(buildUserRequestBody(linkedPartner), StateError);
    // The acting role's spelling matters here: super_admin was allowed to build this same partner
    // body above, while Super-Admin is refused.
    EXPECT_THROW(buildUserRequestBody(inputs(true, "partner", "Super-Admin")), StateError);
}

// The form is filled step by step, so the test also fixes the order of the checks: login, password
// and name come first, then the employee. An admin account passes without an employee, a manager
// only with one.
TEST(UserFormRefusalTest, LoginNamePasswordAndEmployee) {
    StaffEditorForm form;
    form.accountLogin = "anna";
    form.accountFullName = "Анна";
    EXPECT_EQ(userFormRefusal(form), "Для пользователя нужны логин, пароль и имя");
    form.accountPassword = "x";
    EXPECT_EQ(userFormRefusal(form), "Для аккаунта сотрудника обязательно выберите сотрудника");
    form.accountRole = "admin";
    EXPECT_EQ(userFormRefusal(form), std::nullopt);
    form.accountRole = "manager";
    form.linkedEmployeeId = 4;
    EXPECT_EQ(userFormRefusal(form), std::nullopt);
    // With an account being edited the password is no longer required, and the refusal text stops
    // naming it. The name is a single space, which counts as empty, so the form is still refused.
    form.editedAccount = UserRecord{};
    form.accountPassword.clear();
    form.accountFullName = " ";
    EXPECT_EQ(userFormRefusal(form), "Для пользователя нужны логин и имя");
}

// A detail text in the body goes before the status. The known English details are told in Russian,
// and an unknown one is shown as it came, with its outer spaces cut. An empty body, an object
// without a detail or a body that is not JSON falls back to the text for the status, and 409,
// which has no text of its own, shows its number.
TEST(UserDeleteErrorTextTest, DetailsThenStatuses) {
    struct Case {
        int status;
        std::string body;
        std::string text;
    } cases[] = {
        {400, R"({"detail":"Administrator cannot delete own account"})",
         "Нельзя удалить собственный аккаунт из текущей сессии."},
        {403, R"({"detail":"Only a superadministrator may manage an administrator account"})",
         "Удалять администраторов и других суперадминистраторов может только суперадминистратор."},
        {401, R"({"detail":"Invalid token"})", "Сессия истекла. Войдите в приложение повторно."},
        {400, R"({"detail":"  Что-то своё "})", "Что-то своё"},
        {401, "", "Сессия истекла. Войдите в приложение повторно."},
        {403, "{}", "Недостаточно прав для изменения пользователя."},
        {404, "nope", "Пользователь уже удалён или не найден."},
        {409, "", "Сервер отклонил изменение пользователя (код 409)."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(userDeleteErrorText(std::make_exception_ptr(ApiHttpError(c.status, c.body))), c.text) << c.body;
    // The status text is built from parts: the deleted employee and the removed shifts each add
    // their piece, and an empty result leaves only the first one.
    UserDeleteResult both{std::string("e-1"), 2};
    EXPECT_EQ(userDeletedStatusText(both),
              "Пользователь удалён · связанный сотрудник удалён · будущие смены убраны из графика");
    EXPECT_EQ(userDeletedStatusText({}), "Пользователь удалён");
}

// Runs the account saves and deletes against the fake server with a signed-in super-administrator
// and a real entity cache. A test sets a route, starts the task, settles it, and then compares
// three things: the recorded request, the task's result or failure, and the rows left in the
// cache. The store, server, database and clock come from the base fixture.
class UserAccountServerTest : public ServerSessionTest {
protected:
    // The base fixture goes first because the store, the database and the registrar used below are
    // its own.
    void SetUp() override {
        ServerSessionTest::SetUp();
        runTask(store->installationIdFuture());
        cache = std::make_unique<EntityCacheStore>(*database, clock);
        users = std::make_unique<UsersRepository>(*registrar, *cache);
        SessionUser boss = user("u-1", "boss");
        // The role decides what the tests can see: only under a super-administrator does the
        // create body carry the role, the rights rows, the employee and the points.
        boss.role = "super_admin";
        save("", tokens("a"), boss);
        cache->runEntityCacheTransaction([&](SqliteDatabase& db) {
            // The cached employee is the one newAccount links to. Its second point id is blank on
            // purpose, and the create test expects only p-1 to reach the server.
            cache->upsertEntityCacheRow(db, std::string("2026-01-01T00:00:00Z"), "e-5", "employees",
                                        Json{{"id", "e-5"}, {"name", "Анна"}, {"point_ids", {"p-1", " "}}},
                                        std::nullopt);
        });
    }
    // Taken down in the reverse order of SetUp: the repository was built on the cache store and
    // the store on the fixture's database, so neither may outlive what it stands on.
    void TearDown() override {
        users.reset();
        cache.reset();
        ServerSessionTest::TearDown();
    }
    // The server's answer: the body's rights rows as stored.
    static FakeResponse answerFor(const RecordedRequest& request) {
        // The login and the full name are read by plain index, so a request routed here must
        // contain both. The role, the employee and the rights may be missing and have defaults.
        const Json body = Json::parse(request.body);
        Json rows = Json::array();
        int n = 0;
        for (const Json& row : body.value("permissions", Json::array())) {
            // The stored row is the sent one with an id, perm-1, perm-2 and so on, and the user's
            // id added. The flags are echoed untouched, which is what lets a save find its rights
            // confirmed.
            Json stored = row;
            stored["id"] = "perm-" + std::to_string(++n);
            stored["user_id"] = "u-9";
            rows.push_back(stored);
        }
        return FakeResponse::json(200, Json{{"user",
                                             {{"id", "u-9"},
                                              {"login", body["login"]},
                                              {"full_name", body["full_name"]},
                                              {"role", body.value("role", "employee")},
                                              {"employee_id", body.value("employee_id", Json())}}},
                                            {"permissions", rows},
                                            {"user_accessible_points", Json::array()}});
    }
    // A complete form for an employee account: it passes the form checks, its employee is in the
    // cache and one section, cash, is granted with access and create. Tests change single fields
    // of it to reach the other outcomes.
    StaffEditorForm newAccount() {
        StaffEditorForm form;
        form.accountLogin = "anna";
        form.accountPassword = "s3cret";
        form.accountFullName = "Анна";
        // The form knows the employee by a number, while the server uses the string id. The number
        // is the hash of that id, so it must be made from the same e-5 that SetUp caches.
        form.linkedEmployeeId = stablePositiveHash31("e-5");
        form.rightsMatrix = setSectionRight(form.rightsMatrix, "cash", {true, true, false, false}, "super_admin");
        return form;
    }

    std::unique_ptr<EntityCacheStore> cache;
    std::unique_ptr<UsersRepository> users;
};

TEST_F(UserAccountServerTest, CreatePostsTheRowsAndCachesTheAnswer) {
    server.route("POST", "/api/users", [](const RecordedRequest& request) { return answerFor(request); });
    StartedTask<UserRecord> task(saveUserOnServer({users.get(), cache.get(), store.get()}, newAccount()));
    settle(task);
    // An empty failure text means the task succeeded. This is an assertion because the lines after
    // it read the request and the result, which a failed save may not have.
    ASSERT_EQ(failureText(task), "");
    const Json body = Json::parse(server.requests().at(0).body);
    EXPECT_EQ(server.requests().at(0).header("authorization"), "Bearer access-a");
    EXPECT_EQ(body["permissions"].size(), 29u);
    EXPECT_EQ(body["employee_id"], "e-5");
    // The points were not typed in the form: they are taken from the cached employee, with the
    // blank id dropped.
    EXPECT_EQ(body["point_ids"], (Json{"p-1"}));
    EXPECT_EQ(task.result().local_ref, "u-9");
    EXPECT_TRUE(parseSectionPermissions(task.result().permissions).find("cash")->create);
    EXPECT_EQ(cache->queryEntityCacheRows("users").size(), 1u);
    // One cached row per section of the answer, although only cash was granted.
    EXPECT_EQ(cache->queryEntityCacheRows("user_permissions").size(), 29u);
}

// A create whose answer was lost is told as unconfirmed, not as refused, and
// the same account saved again goes under the same key: a server that makes
// one account per key makes it once. The password is not kept with the key.
TEST_F(UserAccountServerTest, ACreateWhoseAnswerWasLostIsRepeatedUnderItsKey) {
    // The handler plays a server that makes one account per key: keys holds those it has seen,
    // made counts the accounts and posts counts the requests, including the one left without an
    // answer.
    std::set<std::string> keys;
    int made = 0;
    int posts = 0;
    server.route("POST", "/api/users", [&](const RecordedRequest& request) {
        const Json body = Json::parse(request.body);
        const Json key = body.value("idempotency_key", Json());
        // A request without a key counts as a new account each time, so a save that dropped the
        // key would show up as a second account. A repeated key is not inserted again and made
        // stays as it is.
        if (!key.is_string() || keys.insert(key.get<std::string>()).second) ++made;
        // The key is recorded before the connection is reset, so the first request did make the
        // account and only its answer was lost.
        return ++posts == 1 ? FakeResponse::reset() : answerFor(request);
    });
    StartedTask<UserRecord> lost(saveUserOnServer({users.get(), cache.get(), store.get()}, newAccount()));
    settle(lost);
    EXPECT_EQ(failureText(lost), kUserUnconfirmedText);
    // The search covers app_meta, where the password must not appear in any value while the
    // unanswered create waits to be repeated.
    EXPECT_EQ(database->open()->queryValue("SELECT COUNT(*) FROM app_meta WHERE value LIKE '%s3cret%'"), 0);
    StartedTask<UserRecord> delivered(saveUserOnServer({users.get(), cache.get(), store.get()}, newAccount()));
    settle(delivered);
    ASSERT_EQ(failureText(delivered), "");
    EXPECT_EQ(made, 1);
    ASSERT_EQ(server.requests().size(), 2u);
    // The whole bodies are compared, not the keys alone: the repeat must be the same request byte
    // for byte, generated parts included.
    EXPECT_EQ(server.requests().at(0).body, server.requests().at(1).body);
    EXPECT_EQ(cache->queryEntityCacheRows("users").size(), 1u);

    // Once answered, the next account has a key of its own.
    StaffEditorForm other = newAccount();
    other.accountLogin = "boris";
    StartedTask<UserRecord> next(saveUserOnServer({users.get(), cache.get(), store.get()}, other));
    settle(next);
    EXPECT_EQ(made, 2);
}

// The account was made on the server even though its rights were not kept. The save therefore
// fails so that the user hears of it, but the account still goes into the cache, where it can be
// found and edited.
TEST_F(UserAccountServerTest, RightsTheServerDidNotKeepFailTheSaveButStayCached) {
    server.route("POST", "/api/users", [](const RecordedRequest& request) {
        Json stripped = Json::parse(request.body);
        // With the rows taken out of the copy, answerFor finds no permissions and answers with an
        // empty list, while the real request did grant cash.
        stripped.erase("permissions");
        RecordedRequest copy = request;
        copy.body = QByteArray::fromStdString(stripped.dump());
        return answerFor(copy);
    });
    StartedTask<UserRecord> task(saveUserOnServer({users.get(), cache.get(), store.get()}, newAccount()));
    settle(task);
    EXPECT_EQ(failureText(task), kRightsNotConfirmedText);
    EXPECT_EQ(cache->queryEntityCacheRows("users").size(), 1u);
}

// A partner's account carries no rights: the answer with the created
// account is the success, whatever rights the form's matrix held.
TEST_F(UserAccountServerTest, APartnerAccountWithoutRightsIsSavedWhenTheAnswerCarriesIt) {
    server.route("POST", "/api/users", [](const RecordedRequest& request) { return answerFor(request); });
    StaffEditorForm partner = newAccount();
    partner.accountLogin = "velopark";
    partner.accountRole = "partner";
    // The link has to go, since a partner tied to an employee is refused while the body is built.
    // The granted cash right stays in the form's matrix, and the body must still carry an empty
    // list.
    partner.linkedEmployeeId.reset();
    StartedTask<UserRecord> task(saveUserOnServer({users.get(), cache.get(), store.get()}, partner));
    settle(task);
    ASSERT_EQ(failureText(task), "");
    EXPECT_EQ(Json::parse(server.requests().at(0).body)["permissions"], Json::array());
    EXPECT_EQ(task.result().local_ref, "u-9");
    EXPECT_EQ(task.result().role, "partner");
    EXPECT_EQ(cache->queryEntityCacheRows("users").size(), 1u);
}

TEST_F(UserAccountServerTest, AnEmployeeMissingFromTheCacheStopsBeforeAnyRequest) {
    StaffEditorForm form = newAccount();
    // The number has to match the hash of a cached employee's id. This one matches none, so there
    // is no server id to send and the save stops with no request recorded.
    form.linkedEmployeeId = 12345;
    StartedTask<UserRecord> task(saveUserOnServer({users.get(), cache.get(), store.get()}, form));
    settle(task);
    EXPECT_EQ(failureText(task), "Selected employee is not available in the new API");
    EXPECT_TRUE(server.requests().empty());
    // The account form shows what to do, not the program's fault.
    try {
        // Reading the result of a failed task throws its error again, which gives the catch below
        // the StateError itself and not only its text. Reaching the next line means that the save
        // went through.
        task.result();
        ADD_FAILURE() << "saved";
    } catch (const StateError& error) {
        EXPECT_EQ(personRefusalShown(error, "user:save", nullptr),
                  "Выбранный сотрудник ещё не получен с сервера. Нажмите «Синх» и повторите.");
    }
}

// The answer names what else the server removed, and the cache follows it in the same step: the
// account, its rights row, the linked employee and the future shifts. Of the three shift ids the
// blank one is skipped and the number 7 is taken as an id, so two shifts are counted.
TEST_F(UserAccountServerTest, DeleteMarksTheAccountItsRowsTheEmployeeAndShiftsDeleted) {
    users->upsertServerUserItem(Json{{"user", {{"id", "u-9"}, {"login", "anna"}}},
                                     {"permissions", {{{"id", "perm-1"}, {"user_id", "u-9"}, {"section", "cash"}}}}});
    server.route("DELETE", "/api/users/u-9",
                 FakeResponse::json(200, Json{{"deleted_employee", {{"id", "e-5"}, {"name", "Анна"}}},
                                              {"deleted_future_schedule_ids", {"s-1", " ", 7}}}));
    UserRecord user;
    // The padding must be trimmed, or the request would miss the route registered for u-9.
    user.local_ref = " u-9 ";
    StartedTask<UserDeleteResult> task(deleteUserOnNextBackend({users.get(), cache.get(), store.get()}, user));
    settle(task);
    ASSERT_EQ(failureText(task), "");
    EXPECT_EQ(task.result().deletedEmployeeId, "e-5");
    EXPECT_EQ(task.result().removedShifts, 2);
    EXPECT_TRUE(cache->queryEntityCacheRows("users").empty());
    EXPECT_TRUE(cache->queryEntityCacheRows("user_permissions").empty());
    EXPECT_TRUE(cache->queryEntityCacheRows("employees").empty());
    EntityCacheQuery all;
    // A plain query leaves out deleted rows, as the three empty results above show. With them
    // included, both shifts are found, though neither was in the cache before: the delete writes a
    // marked row even for a shift it never held.
    all.includeDeleted = true;
    EXPECT_EQ(cache->queryEntityCacheRows("cash_shifts", all).size(), 2u);
}

TEST_F(UserAccountServerTest, ADeleteRefusedWithoutABodyShowsItsCode) {
    server.route("DELETE", "/api/users/u-9", FakeResponse::text(409, ""));
    UserRecord user;
    user.local_ref = "u-9";
    StartedTask<UserDeleteResult> task(deleteUserOnNextBackend({users.get(), cache.get(), store.get()}, user));
    settle(task);
    EXPECT_EQ(userDeleteErrorText(task.error()), "Сервер отклонил изменение пользователя (код 409).");
    // An account without a server reference cannot be addressed in a request, so asking for its id
    // throws instead of giving an empty one.
    UserRecord noRef;
    EXPECT_THROW(userServerId(noRef), StateError);
}

// Follows one password through the legacy path: sealed apart from the queue on create, put back
// into the payload by the sender, and gone from the database once the server has accepted the
// operation.
TEST_F(UserAccountServerTest, LegacyCreateKeepsThePasswordOutOfTheQueueUntilTheSenderSendsIt) {
    // The writer and the sender share this protector. What one seals the other has to open, so a
    // sender with a different one could not restore the password.
    auto sealer = std::make_shared<MemoryDataProtector>("user");
    const LegacyUserWrites writes{database.get(), &clock, "dev-1", sealer.get()};
    StaffEditorForm form = newAccount();
    form.accountPassword = "Пароль-4821";
    const UserRecord created = createUserLegacy(writes, form);
    // A negative id marks an account made here that has no id from the server yet.
    EXPECT_LT(created.id, 0);
    const std::string file = database->filePath()->string();
    // The search is for the digits alone: they read the same whether or not the Cyrillic letters
    // before them are escaped in the JSON.
    EXPECT_EQ(sqlite3Lines(file, "SELECT count(*) FROM outbox_operations WHERE payload_json LIKE '%4821%'"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(sqlite3Lines(file, "SELECT count(*) FROM outbox_operation_secrets WHERE sealed LIKE '%4821%'"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(sqlite3Lines(file, "SELECT username || '|' || local_state FROM users_cache"),
              std::vector<std::string>{"anna|pending_create"});

    LegacyApiClient legacy(configFor(server.baseUrl(), "key-1"), clock);
    LegacyOperationSender sender(*database, legacy, {}, clock);
    sender.setSecretProtector(sealer);
    server.route("POST", "/api/desktop/v2/operations", [](const RecordedRequest& request) {
        Json results = Json::array();
        const Json body = Json::parse(request.body);
        // Each operation is answered under its own id, which is how a result is matched to its row
        // in the queue.
        for (const Json& op : body["operations"])
            results.push_back({{"operation_id", op["operation_id"]}, {"status", "ok"}});
        return FakeResponse::json(200, Json{{"results", results}});
    });
    EXPECT_EQ(runTask(sender.sendLegacyOperations("dev-1")).applied, 1);
    const Json sent = Json::parse(server.requests().back().body);
    EXPECT_EQ(sent["operations"][0]["payload"]["password"], "Пароль-4821");
    // The sealed password is dropped as soon as the create is applied, and the check after it
    // makes sure that the stored answer did not bring the password back.
    EXPECT_EQ(sqlite3Lines(file, "SELECT count(*) FROM outbox_operation_secrets"), std::vector<std::string>{"0"});
    EXPECT_EQ(sqlite3Lines(file, "SELECT count(*) FROM outbox_operations WHERE server_response_json LIKE '%4821%'"),
              std::vector<std::string>{"0"});

    // An edit before the next import: the account still has its local id
    // and its create is delivered, so nothing more goes to the server.
    form.editedAccount = created;
    form.accountFullName = "Анна Лис";
    form.accountPassword = "Пароль-9001";
    saveUserLegacy(writes, form);
    // The one row is the delivered create, which stays in the table. A second row would be an edit
    // aimed at an id the server does not know.
    EXPECT_EQ(sqlite3Lines(file, "SELECT count(*) FROM outbox_operations"), std::vector<std::string>{"1"});
    // The new name is kept in the local row, which goes on waiting for the server's account as
    // pending_create.
    EXPECT_EQ(sqlite3Lines(file, "SELECT fullname || '|' || local_state FROM users_cache"),
              std::vector<std::string>{"Анна Лис|pending_create"});
    EXPECT_EQ(runTask(sender.sendLegacyOperations("dev-1")).message, "Очередь пуста");
    // The second send found the queue empty and made no request, so the count is still the one
    // from the create.
    EXPECT_EQ(server.requestCount("/api/desktop/v2/operations"), 1u);
}

}  // namespace
}  // namespace nurv::testing
