// The deletion of a rental and a repair through a recording shell over the
// seeded cache: the access texts, the preview's checks, the dialog's answer,
// the execute body, and the refresh after the server confirmed it; the wait
// for what the desk queued before it, and a lost answer asked of the server.

#include "rentals/changes/screens/deletion/operational_deletion_flow.h"

#include "cache/lists/cash_drawer_snapshot_store.h"
#include "core/base/errors.h"
#include "core/errors/errors_http.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "running_rental_fixture.h"
#include "support/async_test.h"

namespace nurv::testing {
namespace {

// Drives the deletion flow against a shell that has no network or window: it keeps a record of
// each request, title, status and log line, and answers requests from a queue filled by the test.
// The cache under it is the fixture's real store, so access checks, revisions, the drawer and the
// outbox are read from seeded rows. A test sets the login and the answers, runs the task to its
// end, and then compares the records. The order of answers is the order of requests: first the
// preview, then the execution, then a question after a lost answer. Shells are replaced between
// cases, but the fixture's marker and list of cleared ids live on until a test resets them.
struct PostedRequest {
    std::string path;
    Json body;
    std::string token;
    std::chrono::seconds timeout;
};

// Defaults describe the good case: next backend, online, and a dialog that is confirmed with a
// reason. The login starts empty and must be set by the test. The shell borrows the cache, so the
// store has to outlive it.
class RecordingDeletionShell final : public OperationalDeletionShell {
public:
    explicit RecordingDeletionShell(EntityCacheStore& cache) : cache_(cache) {}

    std::optional<LoginRecord> login;
    bool next = true;
    bool offline = false;
    // One per posted request; the strings "fail", "lost" (no answer) and
    // "gone" (the server holds no such record) throw.
    std::deque<Json> answers;
    // What the dialog returns; an empty optional stands for a cancelled dialog.
    std::optional<std::string> reason = std::string("Дубль записи");
    bool refreshFails = false;
    std::vector<PostedRequest> posted;
    std::vector<std::string> errors;  // title + ": " + text
    std::vector<std::string> statuses;
    std::vector<std::string> logs;
    std::vector<std::string> dialogs;
    int generationBumps = 0;
    int tokens = 0;

    // Points into the optional, so the pointer holds only while the login is neither reset nor
    // replaced; a null pointer means nobody is signed in.
    const LoginRecord* loginRecord() override { return login ? &*login : nullptr; }
    bool usesNextBackend() override { return next; }
    bool isOffline() override { return offline; }
    EntityCacheStore& deletionEntityCache() override { return cache_; }
    // Numbers the tokens, so a test can tell a fresh token from a reused one: the second call
    // gives "token-2".
    QCoro::Task<std::string> accessToken() override { co_return "token-" + std::to_string(++tokens); }
    QCoro::Task<Json> postApiJson(std::string path, Json body, std::string token,
                                  std::chrono::seconds timeout) override {
        // Recorded before the answer is chosen, so a request that then fails still counts among
        // the posted ones.
        posted.push_back({path, body, token, timeout});
        // One request more than the test scripted ends in an exception instead of passing
        // unnoticed.
        if (answers.empty()) throw StateError("no scripted answer");
        Json answer = answers.front();
        answers.pop_front();
        // A JSON object never equals a string, so ordinary answers pass these three comparisons
        // and are returned. The three differ in kind: 500 is a refusal by the server, "lost"
        // leaves the outcome unknown, and the 404 with its code says that the record is not there.
        if (answer == "fail") throw ApiHttpError(500, "{}");
        if (answer == "lost") throw HttpNoAnswerError("connection closed before the answer");
        if (answer == "gone") throw ApiHttpError(404, R"({"detail":{"code":"operational_record_not_found"}})");
        co_return answer;
    }
    // Stands in for the outer error boundary: what the action throws is stored as the title
    // followed by the exception's text and goes no further. The action is taken by value, which
    // keeps its closure alive in this coroutine's frame while the action is awaited.
    QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action, std::string title) override {
        try {
            co_await action();
        } catch (const std::exception& error) {
            errors.push_back(title + ": " + error.what());
        }
    }
    // Writes to the same list in the same form as the busy action, so the tests compare the
    // message and not the route it took.
    QCoro::Task<void> showOperationError(std::string title, std::exception_ptr error) override {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            errors.push_back(title + ": " + e.what());
        }
        co_return;
    }
    // Keeps the title but ignores the preview; the wording inside the dialog has its own tests.
    QCoro::Task<std::optional<std::string>> showOperationalDeletionDialog(std::string title,
                                                                          OperationalDeletionPreview) override {
        dialogs.push_back(title);
        co_return reason;
    }
    void bumpWorkspaceRefreshGeneration() override { ++generationBumps; }
    int syncs = 0;
    std::function<void()> onSync;  // what the sync delivers
    // Counted before the hook runs, and the hook finishes before the task does, so the flow sees
    // what was "delivered" as soon as it goes on.
    QCoro::Task<void> syncThenRefreshCashDrawer() override {
        ++syncs;
        if (onSync) onSync();
        co_return;
    }
    QCoro::Task<void> reloadWorkspaceData() override {
        // This text reappears after "error=" in the log line that a failed refresh leaves behind.
        if (refreshFails) throw StateError("нет связи");
        co_return;
    }
    void postStatus(std::string text) override { statuses.push_back(std::move(text)); }
    void appendDebugLog(const std::string& line) override { logs.push_back(line); }

private:
    EntityCacheStore& cache_;
};

// The smallest answer the tests use as a good preview: a token, the identity and the revision,
// with no amounts. Kind, id and revision repeat the request, because the flow compares the answer
// with the record it asked about; a test passes another revision to break that match.
Json previewFor(const std::string& kind, const std::string& id, std::int64_t revision, Json blockers = Json::array()) {
    return Json::object({{"preview_token", "pv-1"},
                         {"kind", kind},
                         {"record_id", id},
                         {"revision", revision},
                         {"blockers", std::move(blockers)}});
}

class OperationalDeletionFlowTest : public RunningRentalTest {
protected:
    void SetUp() override {
        // The base fixture goes first, since it provides the store that the shell is built on.
        RunningRentalTest::SetUp();
        shell = std::make_unique<RecordingDeletionShell>(store->entityCache());
        shell->login = admin;
        // An employee who may edit both rentals and repairs, so a refusal in these tests comes
        // from the state of the record and not from a missing permission.
        cashier.role = "employee";
        cashier.login = "petr";
        cashier.permissions = R"({"__complete": true, "rental": {"access": true, "edit": true},
                                  "repair": {"access": true, "edit": true}})";
    }

    // Makes one row per id, all under the given group. Row 1 is named "Stels" and the others have
    // no inventory name, which lets tests see the title fall back to a number.
    std::vector<RentalRecord> rowsOf(const std::string& group, std::vector<std::int64_t> ids) {
        std::vector<RentalRecord> rows;
        for (std::int64_t id : ids) {
            RentalRecord row;
            row.id = id;
            row.group_id = group;
            row.client_name = "Иван";
            row.inventory_name = id == 1 ? "Stels" : "";
            rows.push_back(row);
        }
        return rows;
    }

    // Runs the whole flow to completion before returning. The marker and the cleared list belong
    // to the fixture, so results of several calls in one test add up.
    void deleteRental(std::vector<RentalRecord> rows) {
        runTask(deleteRentalWithPreview(shell.get(), std::move(rows), &marker,
                                        [this](const std::string& id) { cleared.push_back(id); }));
    }

    std::unique_ptr<RecordingDeletionShell> shell;
    LoginRecord cashier;
    ProtectedActionAppliedMarker marker;
    std::vector<std::string> cleared;
};

TEST_F(OperationalDeletionFlowTest, AnAdministratorDeletesWithThePreviewsTokenAndSevenKeys) {
    shell->answers = {previewFor("rental", kSeedRental, 5), Json::object()};
    // The group id has spaces around it and row 1 comes twice, yet this is one rental: the
    // requests carry the trimmed id, and the title names "Stels" once.
    deleteRental(rowsOf(std::string("  ") + kSeedRental + " ", {1, 1, 2}));
    // The streamed text is evaluated only when the assertion fails, so front() is not called on an
    // empty list.
    ASSERT_TRUE(shell->errors.empty()) << shell->errors.front();
    ASSERT_EQ(shell->posted.size(), 2U);
    EXPECT_EQ(shell->posted[0].path, "/api/operational-deletions/preview");
    // The revision 5 is sent before any answer has come, so it is taken from the cached rental and
    // not from the preview.
    EXPECT_EQ(shell->posted[0].body,
              Json::object({{"kind", "rental"}, {"record_id", kSeedRental}, {"expected_revision", 5}}));
    EXPECT_EQ(shell->posted[0].timeout, std::chrono::seconds(15));
    const PostedRequest& execute = shell->posted[1];
    EXPECT_EQ(execute.path, "/api/operational-deletions/execute");
    EXPECT_EQ(execute.timeout, std::chrono::seconds(30));
    EXPECT_EQ(execute.token, "token-2");
    std::vector<std::string> keys;
    for (const auto& item : execute.body.items()) keys.push_back(item.key());
    // Comparing the whole list checks the order of the keys too, and that no eighth one is sent.
    EXPECT_EQ(keys, (std::vector<std::string>{"kind", "record_id", "expected_revision", "operation_id", "preview_token",
                                              "reason", "confirmation"}));
    EXPECT_EQ(execute.body["preview_token"], "pv-1");
    EXPECT_EQ(execute.body["reason"], "Дубль записи");
    EXPECT_EQ(execute.body["confirmation"], "УДАЛИТЬ");
    // The length is all that is checked; 36 is the length of a hyphenated UUID like the record ids
    // used here.
    EXPECT_EQ(execute.body["operation_id"].get<std::string>().size(), 36U);
    EXPECT_EQ(shell->dialogs, (std::vector<std::string>{"Иван · Stels"}));
    EXPECT_TRUE(marker.applied());
    EXPECT_EQ(cleared, (std::vector<std::string>{kSeedRental}));
    EXPECT_EQ(shell->generationBumps, 1);
    EXPECT_EQ(shell->statuses, (std::vector<std::string>{"Прокат и связанные доходы удалены"}));
}

// The till of the rental's point loses the deleted cash as soon as the
// server confirmed the deletion, at the drawer's version: the server's next
// reading, whose version is newer, replaces it.
TEST_F(OperationalDeletionFlowTest, TheDeletedCashLeavesTheStoredDrawerAtOnce) {
    const std::string key = std::string(kCashDrawerSnapshotKeyPrefix) + kSeedPoint;
    const Json stored{{"point_id", kSeedPoint},
                      {"initialized", true},
                      {"opening_amount", 5000},
                      {"current_amount", 7850},
                      {"drawer_version", 137},
                      {"drawer_hash", std::string(64, 'a')},
                      {"observed_at", "2026-06-01T10:00:00Z"}};
    // Written straight into the metadata table under the key of the rental's point, as a reading
    // stored earlier would be.
    store->entityCache().runEntityCacheTransaction([&](SqliteDatabase& db) {
        db.execute("INSERT OR REPLACE INTO app_meta (key, value) VALUES (?, ?)", {key, stored.dump()});
    });
    Json preview = previewFor("rental", kSeedRental, 5);
    // The amounts continue the stored reading: 7850 - 300 = 7550.
    preview["drawer"] = {{"before_amount", 7850}, {"delta_amount", -300}, {"after_amount", 7550}};
    shell->answers = {preview, Json::object()};
    deleteRental(rowsOf(kSeedRental, {1}));
    ASSERT_TRUE(shell->errors.empty()) << shell->errors.front();
    const std::optional<CashDrawerSnapshot> drawer = store->entityCache().runEntityCacheTransaction(
        [&](SqliteDatabase& db) { return readCashDrawerSnapshotCache(db, kSeedPoint); });
    ASSERT_TRUE(drawer.has_value());
    // 7550 roubles are 755000 kopecks. The version must stay at 137, because a locally raised one
    // could make the server's next reading look old.
    EXPECT_EQ(drawer->current_amount.kopecks(), 755000);
    EXPECT_EQ(drawer->drawer_version.value_or(0), 137);

    // A cancelled dialog moves nothing.
    shell->reason.reset();
    shell->answers = {preview};
    deleteRental(rowsOf(kSeedRental, {1}));
    const std::optional<CashDrawerSnapshot> kept = store->entityCache().runEntityCacheTransaction(
        [&](SqliteDatabase& db) { return readCashDrawerSnapshotCache(db, kSeedPoint); });
    // Still the amount left by the first deletion; taking the 300 off once more would give 725000.
    EXPECT_EQ(kept->current_amount.kopecks(), 755000);
}

TEST_F(OperationalDeletionFlowTest, ThePreviewAndTheExecutionEachAskForTheirOwnToken) {
    // The third answer is for the repeated execution at the end. These functions are called
    // without the busy action around them, so the exception made from "fail" comes out of runTask.
    shell->answers = {previewFor("repair", "r-9", 7), Json::object(), "fail"};
    const OperationalDeletionPreview preview =
        runTask(requestOperationalDeletionPreview(shell.get(), "repair", "r-9", 7));
    EXPECT_EQ(preview.previewToken, "pv-1");
    EXPECT_EQ(preview.revision, 7);
    runTask(executeOperationalDeletion(shell.get(), "repair", "r-9", 7, "pv-1", "Ошибка ввода"));
    ASSERT_EQ(shell->posted.size(), 2U);
    EXPECT_EQ(shell->posted[0].token, "token-1");
    EXPECT_EQ(shell->posted[1].path, "/api/operational-deletions/execute");
    EXPECT_EQ(shell->posted[1].token, "token-2");
    EXPECT_EQ(shell->posted[1].body["expected_revision"], 7);
    EXPECT_EQ(shell->posted[1].body["reason"], "Ошибка ввода");
    // A refused execution reaches the caller.
    EXPECT_THROW(runTask(executeOperationalDeletion(shell.get(), "repair", "r-9", 7, "pv-1", "Ошибка ввода")),
                 ApiHttpError);
}

TEST_F(OperationalDeletionFlowTest, RefusalsBeforeTheExecution) {
    // The count of posts tells where the flow stopped: 0 means before any request, 1 means after
    // the preview's answer was checked.
    struct Case {
        const char* name;
        std::function<void(RecordingDeletionShell&)> arrange;
        std::vector<RentalRecord> rows;
        std::string error;
        std::size_t posts;
    };
    const std::string other = "d1d1d1d1-0000-4000-8000-0000000000ff";
    // In "another revision" the cached rental is at 5 and the answer says 7, so the user would
    // confirm figures of a record that has since changed. The blank id is refused like a missing
    // one, because only spaces remain of it.
    const std::vector<Case> cases = {
        {"legacy", [](RecordingDeletionShell& t) { t.next = false; }, rowsOf(kSeedRental, {1}),
         "Прокат не удалён: Безвозвратное удаление доступно только при подключении к рабочему серверу.", 0},
        {"offline", [](RecordingDeletionShell& t) { t.offline = true; }, rowsOf(kSeedRental, {1}),
         "Прокат не удалён: Безвозвратное удаление требует подключения к серверу.", 0},
        {"no uuid", [](RecordingDeletionShell&) {}, rowsOf(" ", {1}),
         "Прокат не удалён: Прокат не имеет UUID нового API", 0},
        {"two rentals", [](RecordingDeletionShell&) {},
         [&] {
             // Two rows with different group ids. A preview covers one record, so the selection is
             // refused as a whole and not cut down to the first rental.
             std::vector<RentalRecord> rows = rowsOf(kSeedRental, {1});
             rows.push_back(rowsOf(other, {2}).front());
             return rows;
         }(),
         "Прокат не удалён: Выбраны записи разных прокатов. Удалите каждый прокат отдельно.", 0},
        {"another revision", [](RecordingDeletionShell& t) { t.answers = {previewFor("rental", kSeedRental, 7)}; },
         rowsOf(kSeedRental, {1}),
         "Прокат не удалён: Запись изменилась во время проверки. Обновите данные и повторите.", 1},
        {"blockers",
         [](RecordingDeletionShell& t) {
             // Blockers come in two shapes, an object with a message and a plain string; both end
             // up as lines of the one error text, in the order received.
             t.answers = {previewFor("rental", kSeedRental, 5,
                                     Json::array({Json::object({{"message", "Смена закрыта"}}), "Есть выплата"}))};
         },
         rowsOf(kSeedRental, {1}), "Прокат не удалён: Удаление заблокировано сервером:\nСмена закрыта\nЕсть выплата",
         1},
        {"damaged",
         [](RecordingDeletionShell& t) {
             // Only the kind is there. Without a token and the record's identity the answer cannot
             // be used for an execution, so it is refused as damaged.
             t.answers = {Json::object({{"kind", "rental"}})};
         },
         rowsOf(kSeedRental, {1}), "Прокат не удалён: Сервер вернул повреждённое подтверждение удаления", 1},
        {"unauthenticated", [](RecordingDeletionShell& t) { t.login.reset(); }, rowsOf(kSeedRental, {1}),
         "Прокат не удалён: Войдите в систему, чтобы удалить запись.", 0},
    };
    for (const Case& c : cases) {
        // A new shell for each case keeps errors and posts from adding up. The login is set before
        // the case is arranged, so that "unauthenticated" can take it away again.
        shell = std::make_unique<RecordingDeletionShell>(store->entityCache());
        shell->login = admin;
        c.arrange(*shell);
        deleteRental(c.rows);
        EXPECT_EQ(shell->errors, (std::vector<std::string>{c.error})) << c.name;
        EXPECT_EQ(shell->posted.size(), c.posts) << c.name;
        EXPECT_TRUE(shell->dialogs.empty()) << c.name;
    }
    // The marker is shared by all the cases, so this one check covers them together.
    EXPECT_FALSE(marker.applied());
}

TEST_F(OperationalDeletionFlowTest, AnEmployeeNeedsAnAdministratorOnlyForATouchedRental) {
    shell->login = cashier;
    // The seeded rental is running and was not reopened, which an employee may delete without an
    // administrator.
    shell->answers = {previewFor("rental", kSeedRental, 5), Json::object()};
    deleteRental(rowsOf(kSeedRental, {1}));
    EXPECT_TRUE(shell->errors.empty());
    EXPECT_EQ(shell->posted.size(), 2U);

    // Reopened once, or an item in an unknown status: only an administrator.
    for (const Json& change : {Json::object({{"reopen_count", 1}}), Json()}) {
        // A null change marks the second case: the rental is seeded with no changes, and the next
        // line adds an item whose status is "in_repair".
        seedRunningRental(change.is_null() ? Json::object() : change);
        if (change.is_null()) seedItem(kSeedItemB, kSeedBikeB, 600, "in_repair");
        shell = std::make_unique<RecordingDeletionShell>(store->entityCache());
        shell->login = cashier;
        deleteRental(rowsOf(kSeedRental, {1}));
        EXPECT_EQ(shell->errors,
                  (std::vector<std::string>{"Прокат не удалён: Закрытую, возвращённую в работу или неоднозначную "
                                            "запись может удалить только администратор или суперадминистратор."}));
        // The decision is made from cached rows, before the server is asked anything.
        EXPECT_TRUE(shell->posted.empty());
    }
}

TEST_F(OperationalDeletionFlowTest, ACancelledDialogSendsNothingAndAFailedRefreshIsOnlyTold) {
    shell->answers = {previewFor("rental", kSeedRental, 5)};
    shell->reason.reset();
    // Row 2 has no inventory name, so the title falls back to the rental's number.
    deleteRental(rowsOf(kSeedRental, {2}));
    EXPECT_EQ(shell->dialogs, (std::vector<std::string>{"Иван · Прокат #2"}));
    EXPECT_EQ(shell->posted.size(), 1U);
    EXPECT_TRUE(shell->errors.empty());
    EXPECT_FALSE(marker.applied());

    shell = std::make_unique<RecordingDeletionShell>(store->entityCache());
    shell->login = admin;
    shell->answers = {previewFor("rental", kSeedRental, 5), Json::object()};
    // The reload fails after the server has accepted the deletion. The user must not read that as
    // a failed deletion, so the error goes to the log and the status line says that the data will
    // follow.
    shell->refreshFails = true;
    deleteRental(rowsOf(kSeedRental, {1}));
    EXPECT_TRUE(shell->errors.empty());
    EXPECT_EQ(shell->statuses, (std::vector<std::string>{"Прокат и связанные доходы удалены. Операция уже сохранена на "
                                                         "сервере; данные экрана обновятся после синхронизации."}));
    ASSERT_EQ(shell->logs.size(), 1U);
    EXPECT_EQ(shell->logs[0], std::string("operational_delete:post_commit_refresh kind=rental record_id=") +
                                  kSeedRental + " error=нет связи");
}

TEST_F(OperationalDeletionFlowTest, AFailedExecutionIsReportedAndNothingAfterItRuns) {
    // Here the server did answer, with a 500, so the deletion is reported as failed and the
    // follow-up steps are skipped.
    shell->answers = {previewFor("rental", kSeedRental, 5), Json("fail")};
    deleteRental(rowsOf(kSeedRental, {1}));
    ASSERT_EQ(shell->errors.size(), 1U);
    // Finding the title at position 0 is a test for the beginning of the text; the rest comes from
    // the HTTP error and is not fixed here.
    EXPECT_EQ(shell->errors[0].rfind("Прокат не удалён: ", 0), 0U);
    EXPECT_FALSE(marker.applied());
    EXPECT_TRUE(cleared.empty());
    EXPECT_TRUE(shell->statuses.empty());
}

TEST_F(OperationalDeletionFlowTest, ARepairIsDeletedByItsServerIdAndRevision) {
    const std::string repairId = "abababab-0000-4000-8000-000000000001";
    seedRow("repairs", repairId, Json::object({{"id", repairId}, {"status", "in_work"}}), 3);
    RepairRecord repair;
    repair.id = 12;
    repair.client_name = "Иван";
    // The server id has a leading space and must be sent trimmed, while the number 12 appears only
    // in the title.
    repair.local_repair_id = " " + repairId;
    std::vector<std::string> reset;
    // A repair in work at revision 3 is open, so an employee may delete it.
    shell->login = cashier;
    shell->answers = {previewFor("repair", repairId, 3), Json::object()};
    runTask(deleteRepairWithPreview(shell.get(), repair, &marker, [&](const std::string& id) { reset.push_back(id); }));
    ASSERT_TRUE(shell->errors.empty()) << shell->errors.front();
    EXPECT_EQ(shell->posted[0].body,
              Json::object({{"kind", "repair"}, {"record_id", repairId}, {"expected_revision", 3}}));
    EXPECT_EQ(shell->dialogs, (std::vector<std::string>{"Иван · Ремонт #12"}));
    EXPECT_EQ(reset, (std::vector<std::string>{repairId}));
    EXPECT_EQ(shell->statuses, (std::vector<std::string>{"Ремонт, связанные доходы и начисление зарплаты удалены"}));

    // Issued: the employee is refused; no server id and no cached row.
    seedRow("repairs", repairId, Json::object({{"id", repairId}, {"status", "issued"}}), 4);
    // The three ids lead to three refusals: the first repair is now issued, the second id is
    // blank, and the third is well formed but has no cached row. All come before a request, so no
    // answers are scripted.
    const std::vector<std::pair<std::optional<std::string>, std::string>> refusals = {
        {repairId,
         "Ремонт не удалён: Закрытую, возвращённую в работу или неоднозначную запись может удалить только "
         "администратор или суперадминистратор."},
        {std::string(" "), "Ремонт не удалён: У ремонта нет серверного идентификатора. Обновите данные и повторите."},
        {std::string("abababab-0000-4000-8000-0000000000ee"),
         "Ремонт не удалён: Ремонт не найден в локальном кэше. Нажмите «Синх»."},
    };
    for (const auto& [id, text] : refusals) {
        shell = std::make_unique<RecordingDeletionShell>(store->entityCache());
        shell->login = cashier;
        repair.local_repair_id = id;
        // No marker and an empty callback are passed; these calls are refused before the point
        // where a deletion would be marked or reported.
        runTask(deleteRepairWithPreview(shell.get(), repair, nullptr, {}));
        EXPECT_EQ(shell->errors, (std::vector<std::string>{text}));
        EXPECT_TRUE(shell->posted.empty());
    }
}

TEST_F(OperationalDeletionFlowTest, ADeletionWaitsForTheDesksQueuedOperationsOfItsPoint) {
    // The rental's close, with its money, queued and not delivered.
    close(closeInputs());
    // Good answers are ready on purpose, so the refusal comes from the waiting queue and not from
    // a missing answer.
    shell->answers = {previewFor("rental", kSeedRental, 5), Json::object()};
    deleteRental(rowsOf(kSeedRental, {1}));
    EXPECT_EQ(shell->errors, (std::vector<std::string>{"Прокат не удалён: Предыдущие операции этой точки ещё не "
                                                       "подтверждены сервером. Нажмите «Синх» и повторите."}));
    EXPECT_TRUE(shell->posted.empty()) << "the preview counted no money of the queued close";
    // The flow tries one sync before it gives up. The hook is empty here, so the close stays
    // queued and the deletion is refused.
    EXPECT_EQ(shell->syncs, 1) << "the queue is sent first";
    EXPECT_FALSE(marker.applied());

    // The sync delivers the queue: the deletion goes on (at the revision
    // the close gave the rental).
    shell = std::make_unique<RecordingDeletionShell>(store->entityCache());
    shell->login = admin;
    // The close has changed the rental's revision, so the current one is read from the cache; a
    // fixed 5 would be refused as a changed record.
    shell->answers = {previewFor("rental", kSeedRental, std::stoll(revisionOf("rentals", kSeedRental))),
                      Json::object()};
    // Imitates delivery by marking all outbox events as applied. The flow has to look at the queue
    // again after the sync, or it would still refuse.
    shell->onSync = [this] { db().execute("UPDATE next_outbox_events SET status = 'Applied'"); };
    deleteRental(rowsOf(kSeedRental, {1}));
    EXPECT_TRUE(shell->errors.empty()) << shell->errors.front();
    EXPECT_EQ(shell->posted.size(), 2u);
    EXPECT_TRUE(marker.applied());
}

TEST_F(OperationalDeletionFlowTest, ALostAnswerIsAskedOfTheServerAndAGoneRecordIsNeverToldNotDeleted) {
    // The answers are listed in the order they are asked for; errors, statuses and the applied
    // flag together describe what the user is told and what the caller may rely on.
    struct Case {
        const char* name;
        std::vector<Json> answers;
        std::vector<std::string> errors;
        std::vector<std::string> statuses;
        bool applied;
    };
    const std::string done = "Прокат и связанные доходы удалены";
    // After a lost execution the third answer decides: a missing record means the deletion went
    // through, a preview means it did not, and a second lost answer leaves it open, which has its
    // own title in place of "Прокат не удалён". A 404 without a lost answer before it gives
    // "already deleted" instead, whether it meets the preview or the execution. That counts as
    // applied too.
    const std::vector<Case> cases = {
        {"lost, then gone at the server", {previewFor("rental", kSeedRental, 5), "lost", "gone"}, {}, {done}, true},
        {"lost, then still there",
         {previewFor("rental", kSeedRental, 5), "lost", previewFor("rental", kSeedRental, 5)},
         {"Прокат не удалён: Сервер не получил удаление: запись на месте. Повторите удаление."},
         {},
         false},
        {"lost, and the server unreachable",
         {previewFor("rental", kSeedRental, 5), "lost", "lost"},
         {"Удаление не подтверждено: Удаление отправлено, но сервер не подтвердил его, и проверить запись сейчас не "
          "удалось. Нажмите «Синх» и посмотрите, осталась ли запись в списке: если осталась, удалите её снова."},
         {},
         false},
        {"a repeat of a deletion carried out", {"gone"}, {}, {"Запись уже удалена на сервере."}, true},
        {"gone when executed",
         {previewFor("rental", kSeedRental, 5), "gone"},
         {},
         {"Запись уже удалена на сервере."},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell = std::make_unique<RecordingDeletionShell>(store->entityCache());
        shell->login = admin;
        shell->answers = std::deque<Json>(c.answers.begin(), c.answers.end());
        // The marker and the cleared ids belong to the fixture, so they are reset here; otherwise
        // the first case, which applies, would show through in the next.
        marker = ProtectedActionAppliedMarker();
        cleared.clear();
        deleteRental(rowsOf(kSeedRental, {1}));
        EXPECT_EQ(shell->errors, c.errors);
        EXPECT_EQ(shell->statuses, c.statuses);
        EXPECT_EQ(marker.applied(), c.applied);
        // The callback runs once when the record is gone and not at all when it may still exist.
        EXPECT_EQ(cleared.size(), c.applied ? 1u : 0u);
        // An answer left over means the flow stopped early, for instance without asking about the
        // record after a lost execution.
        EXPECT_TRUE(shell->answers.empty()) << "not every scripted answer was asked";
        for (const std::string& error : shell->errors) {
            if (c.applied) {
                EXPECT_EQ(error.find("не удалён"), std::string::npos) << error;
            }
        }
    }
}

}  // namespace
}  // namespace nurv::testing
