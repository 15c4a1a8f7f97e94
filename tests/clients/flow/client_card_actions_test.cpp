/*
 * Runs the client card's actions (blacklist toggle, deletion, start of a new client) against a
 * fake shell on top of a test database. An action runs to its end inside runTask; the checks then
 * read what the shell recorded (notices, errors, toasts, log lines) and how many events stand in
 * next_outbox_events. Table-driven tests build a new shell for each case because its records pile
 * up. The database is shared by the cases of one test, so the order of cases and any clearing of
 * tables matter.
 */
#include "clients/flow/client_card_actions.h"

#include "cache/records/projections/client_projection.h"
#include "clients/blacklist/client_blacklist_change.h"
#include "clients/blacklist/client_card_action_texts.h"
#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "clients_fixture.h"
#include "fake_client_shell.h"
#include "support/async_test.h"

namespace nurv::testing {
namespace {

class ClientCardActionsTest : public ClientsDatabaseTest {
protected:
    // The base class goes first: the shell is built from the database, clock, identity and store
    // that it provides.
    void SetUp() override {
        ClientsDatabaseTest::SetUp();
        shell = std::make_unique<FakeClientShell>(*database, clock, *identity, *store);
    }
    // Reverse order of SetUp: the shell was built on the fixture's database and store, so it is
    // destroyed before the base class's own teardown.
    void TearDown() override {
        shell.reset();
        ClientsDatabaseTest::TearDown();
    }
    // Writes a cached row and reads it back through the real projection, so the actions get a
    // record of the shape the application makes. The lookup result is dereferenced unchecked,
    // which holds because the row was seeded just above. The two blacklist keys are left out of
    // the payload entirely for an ordinary client.
    ClientRecord seeded(const std::string& id, bool blacklisted = false) {
        Json payload = {{"id", id}, {"full_name", "Петров Пётр"}, {"phone", "+79161234567"}};
        if (blacklisted) {
            payload["is_blacklisted"] = true;
            payload["blacklist_reason"] = "Не вернул велосипед";
        }
        seedRow("clients", id, payload);
        return projectClientRecord(*store->entityCache().findCachedEntityById("clients", id));
    }
    // The count comes back as text, hence comparisons with "0" and "1". It covers the whole table,
    // not one client.
    std::string events() { return sql("SELECT COUNT(*) FROM next_outbox_events"); }
    std::unique_ptr<FakeClientShell> shell;
};

TEST_F(ClientCardActionsTest, ABlacklistChangeIsQueuedReselectedToldAndLogged) {
    // The flag is the state before the toggle, so the expectations below use its negation: false
    // means the client is being put on the list.
    for (const bool onListNow : {false, true}) {
        SCOPED_TRACE(onListNow ? "taken off" : "put on");
        // Both rounds share one database. With the first round's event left in place the second
        // would count 2, and the operation id read further down could come from the wrong row.
        db().execute("DELETE FROM next_outbox_events");
        shell = std::make_unique<FakeClientShell>(*database, clock, *identity, *store);
        // Separate ids keep the second round clear of the change already queued for c-1.
        const ClientRecord client = seeded(onListNow ? "c-2" : "c-1", onListNow);
        shell->blacklistReason = "Повторные нарушения";
        runTask(toggleClientBlacklist(*shell, client));
        // A one-element list, so this checks that the reason was asked exactly once and also for
        // which direction: true in the first round, false in the second.
        EXPECT_EQ(shell->reasonAskedToPutOn, std::vector<bool>{!onListNow});
        EXPECT_EQ(events(), "1");
        ASSERT_TRUE(shell->selected);
        EXPECT_EQ(shell->selected->is_blacklisted, !onListNow);
        EXPECT_EQ(shell->listReloads, 1);
        const std::string notice = clientBlacklistChangeNotice(!onListNow);
        EXPECT_EQ(shell->notices, std::vector<std::string>{notice});
        EXPECT_EQ(shell->toasts, std::vector<std::string>{notice + " (4 s)"});
        ASSERT_EQ(shell->log.size(), 1u);
        // The operation id is not known in advance, so it is read back from the only event in the
        // table and must match the one in the log line.
        const std::string operation = sql("SELECT entity_id FROM next_outbox_events");
        EXPECT_EQ(shell->log.front(), "client:blacklist_change_queued client_id=" + *client.local_client_id +
                                          " blacklisted=" + (onListNow ? "false" : "true") +
                                          " revision=2 operation_id=" + operation);
    }
}

TEST_F(ClientCardActionsTest, BlacklistGatesAndTheCancelledDialogWriteNothing) {
    // One seeded client serves all five cases, because none of them may write anything.
    const ClientRecord client = seeded("c-1");
    const struct {
        const char* name;
        BackendKind backend;
        bool administrator;
        std::string point;
        std::optional<std::string> reason;
        std::string error;
        // Whether the reason dialog is reached. The three gates refuse before it opens; a
        // cancelled dialog and a reason that is too short come after it.
        bool asks;
    } cases[] = {
        {"legacy backend", BackendKind::legacy, true, "point-1", "причина",
         "Изменять чёрный список может только администратор в новой API-версии.", false},
        {"not an administrator", BackendKind::next, false, "point-1", "причина",
         "Изменять чёрный список может только администратор в новой API-версии.", false},
        {"no working point", BackendKind::next, true, " ", "причина",
         "Не найдена рабочая точка для записи операции в историю.", false},
        {"dialog cancelled", BackendKind::next, true, "point-1", std::nullopt, "", true},
        {"the store refuses a short reason", BackendKind::next, true, "point-1", "ab", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shell = std::make_unique<FakeClientShell>(*database, clock, *identity, *store);
        shell->backend = c.backend;
        shell->administrator = c.administrator;
        // The "no working point" case uses a single space, so a blank id has to count as no point.
        shell->pointId = c.point;
        shell->blacklistReason = c.reason;
        runTask(toggleClientBlacklist(*shell, client));
        // An empty expectation also means something here: it passes only when no operation error
        // was reported.
        EXPECT_EQ(shell->operationErrors.empty() ? std::string() : shell->operationErrors.front(),
                  c.error.empty() ? std::string() : std::string(kClientBlacklistFailedTitle) + ": " + c.error);
        EXPECT_EQ(shell->reasonAsked.size(), c.asks ? 1u : 0u);
        EXPECT_EQ(events(), "0");
        EXPECT_TRUE(shell->notices.empty());
    }
    // The shell still belongs to the last case. Its reason "ab" has 2 characters, passes the
    // dialog and is refused further on, so the text arrives as a busy error and not as an
    // operation error.
    EXPECT_EQ(shell->busyErrors,
              std::vector<std::string>{std::string(kClientBlacklistFailedTitle) +
                                       ": Причина для чёрного списка должна быть не короче 3 символов."});
}

TEST_F(ClientCardActionsTest, OnlyAnEmptyCardIsDeletedAndOnlyWhenConfirmed) {
    const ClientRecord client = seeded("c-1");
    // The copies differ from the seeded client in the balance alone, so the balance is the only
    // thing that can change the outcome.
    ClientRecord withBonus = client;
    withBonus.bonus_balance = Money::fromRoubles(0.5);
    ClientRecord tinyBonus = client;
    // Half a rouble above blocks the deletion, while 0.0000005 of a rouble counts as no balance at
    // all.
    tinyBonus.bonus_balance = Money::fromRoubles(0.0000005);
    const struct {
        const char* name;
        ClientRecord client;
        bool right;
        // Empty braces mean no traces; in the rental case only the first flag is set.
        ClientCardTraces traces;
        bool confirm;
        bool deleted;
        std::string shown;  // the error, or the last notice
    } cases[] = {
        {"no delete right",
         client,
         false,
         {},
         true,
         false,
         std::string(kClientNotDeletedTitle) + ": " + kClientDeleteRightMissing},
        {"a rental names the client", client, true, {true, false, false}, true, false, kClientCardNotEmptyNotice},
        {"a bonus balance", withBonus, true, {}, true, false, kClientCardNotEmptyNotice},
        {"not confirmed", client, true, {}, false, false, ""},
        {"a bonus under the tolerance", tinyBonus, true, {}, true, true, kClientHiddenNotice},
    };
    // The deleting case must stay last: events are not cleared between cases, so a "0" expected
    // after it would fail, and the checks below the loop read the shell it leaves behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shell = std::make_unique<FakeClientShell>(*database, clock, *identity, *store);
        shell->deleteRight = c.right;
        shell->traces = c.traces;
        shell->confirmAnswer = c.confirm;
        runTask(deleteEmptyClientCard(*shell, c.client));
        // An error takes precedence over notices, and silence becomes an empty string, which is
        // what the "not confirmed" case expects.
        const std::string shown = !shell->operationErrors.empty() ? shell->operationErrors.back()
                                  : shell->notices.empty()        ? std::string()
                                                                  : shell->notices.back();
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(events(), c.deleted ? "1" : "0");
    }
    EXPECT_EQ(shell->confirmations, std::vector<std::string>{"Удалить клиента? Петров Пётр"});
    EXPECT_EQ(shell->log, std::vector<std::string>{"client:delete_confirmed client_id=c-1"});
    EXPECT_EQ(shell->editorCleared.size(), 1u);
    EXPECT_EQ(shell->toasts, std::vector<std::string>{clientDeletionQueuedToast(tinyBonus) + " (4 s)"});
}

TEST_F(ClientCardActionsTest, ACardWhoseOnlyTraceIsAQueuedPhotoIsKept) {
    const ClientRecord client = seeded("c-1");
    // The photo row is tied to the record's numeric id, not to the text id "c-1". No traces are
    // set on the shell, so this row alone has to keep the card.
    db().execute(
        "INSERT INTO client_photo_outbox (local_id, client_id, filename, mime_type, data_url, photo_kind, status, "
        "created_at, updated_at) VALUES ('p1', ?, 'a.jpg', 'image/jpeg', 'data:,', 'passport', 'Pending', "
        "'2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z')",
        {client.id});
    runTask(deleteEmptyClientCard(*shell, client));
    EXPECT_EQ(shell->notices, std::vector<std::string>{kClientCardNotEmptyNotice});
    // The refusal comes before the question: the person is not asked to confirm a deletion that
    // cannot happen.
    EXPECT_TRUE(shell->confirmations.empty());
    EXPECT_EQ(events(), "0");
}

TEST_F(ClientCardActionsTest, ALegacyDeletionReloadsTheWorkspaceAndAFailureIsTold) {
    shell->backend = BackendKind::legacy;
    ClientRecord offline;
    // A negative id goes with the row inserted below as pending_create, a client that exists only
    // locally.
    offline.id = -5;
    offline.last_name = "Сидоров";
    db().execute(
        "INSERT INTO clients (id, last_name, first_name, phone, local_state, cached_at) VALUES (-5, 'Сидоров', '', "
        "'+79160000005', 'pending_create', '2026-01-01T00:00:00.000Z')");
    runTask(deleteEmptyClientCard(*shell, offline));
    EXPECT_EQ(sql("SELECT COUNT(*) FROM clients WHERE id = -5"), "0");
    EXPECT_EQ(shell->workspaceReloads, 1);
    EXPECT_EQ(shell->notices.back(), kLegacyClientDeletedNotice);

    // On the current backend a client the cache does not know cannot be
    // deleted: the failure is logged and told, nothing is written.
    shell->backend = BackendKind::next;
    // Nothing is seeded for this id, so the lookup in the cache has to fail.
    ClientRecord unknown;
    unknown.id = 9;
    unknown.local_client_id = "c-unknown";
    unknown.last_name = "Нет";
    runTask(deleteEmptyClientCard(*shell, unknown));
    // Fatal on purpose, because back() on an empty vector is undefined.
    ASSERT_FALSE(shell->log.empty());
    // rfind with position 0 tests for a prefix, so the rest of the error text may change freely.
    EXPECT_EQ(shell->log.back().rfind("client:delete_failed client_id=c-unknown error=Client ", 0), 0u)
        << shell->log.back();
    // The refusal reads in words that say what to do; the log keeps its own text.
    EXPECT_EQ(shell->notices.back(), std::string(kClientDeleteFailedPrefix) +
                                         "Клиент не найден среди данных с сервера: возможно, его уже удалили. "
                                         "Нажмите «Синх».");
    // The table was not cleared in between, so this also shows that the legacy deletion queued no
    // event here.
    EXPECT_EQ(events(), "0");
}

TEST_F(ClientCardActionsTest, ANewClientStartsWithTheChosenSource) {
    // No source is set on the shell yet, which stands for a chooser closed without a choice: the
    // editor must stay shut.
    runTask(startNewClientWithSource(*shell));
    EXPECT_FALSE(shell->editorSource);
    EXPECT_TRUE(shell->openedDialogs.empty());

    shell->referralSource = "Рекомендация";
    runTask(startNewClientWithSource(*shell));
    EXPECT_EQ(shell->editorSource, std::optional<std::string>("Рекомендация"));
    EXPECT_EQ(shell->openedDialogs, std::vector<std::string>{"Новый клиент"});
}

}  // namespace
}  // namespace nurv::testing
