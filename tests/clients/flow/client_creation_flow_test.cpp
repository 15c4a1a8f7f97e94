/*
 * Creates clients from a filled form and from the search on both backends, and checks selection,
 * notices and stored rows. The create helper calls the form flow directly, where a refusal is an
 * exception; the search flow asks for a source, shows the form and turns the same refusals into a
 * dialog. rowCounts covers the current backend's tables and legacyRows the legacy ones, so
 * comparing them before and after shows whether anything was written. A passport scan that is
 * still running is passed in as a task and finishes later in the shell's background list.
 */
#include "clients/flow/client_creation_flow.h"

#include "clients/creation/client_creation_rules.h"
#include "clients/flow/client_photo_flows.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "clients_fixture.h"
#include "fake_client_shell.h"
#include "support/async_test.h"

namespace nurv::testing {
namespace {

class ClientCreationFlowTest : public ClientsDatabaseTest {
protected:
    void SetUp() override {
        ClientsDatabaseTest::SetUp();
        shell = std::make_unique<FakeClientShell>(*database, clock, *identity, *store);
    }
    void TearDown() override {
        shell.reset();
        ClientsDatabaseTest::TearDown();
    }
    // A complete form that should be accepted as it is; tests spoil or extend one part of it. The
    // phone has no default because it decides between a new client, a match and a refusal.
    NewClientFormData form(const std::string& phone, const std::string& last = "Иванов") {
        NewClientFormData data;
        data.lastName = last;
        data.firstName = "Иван";
        data.phone = phone;
        data.referralSource = "Сайт";
        return data;
    }
    // The scan task can only be moved, so it is taken by value and handed on. The fixed "point-9"
    // lets a test check that the chosen point reaches the scope request.
    std::optional<ClientRecord> create(NewClientFormData data,
                                       std::optional<QCoro::Task<std::optional<std::string>>> scan = std::nullopt) {
        return runTask(createClientFromForm(*shell, std::move(data), std::move(scan), "point-9"));
    }
    // Builds a record for the shell's loaded list only and writes nothing to the database. The id
    // becomes the last digit of the UUID, so it has to be a single digit to keep the length right:
    // 7 gives an ending of 0007.
    ClientRecord listed(std::int64_t id, const std::string& last, const std::string& phone) {
        ClientRecord client;
        client.id = id;
        client.last_name = last;
        client.first_name = "Пётр";
        client.phone = phone;
        client.local_client_id = "5f0c1a2e-0000-4000-8000-00000000000" + std::to_string(id);
        return client;
    }
    // Gives "clients/queued upserts", for example "1/1" after one legacy creation. Other kinds of
    // outbox operation are left out of the second number.
    std::string legacyRows() {
        return sql(
            "SELECT (SELECT COUNT(*) FROM clients) || '/' || (SELECT COUNT(*) FROM outbox_operations WHERE "
            "operation_type = 'client.upsert')");
    }
    std::unique_ptr<FakeClientShell> shell;
};

TEST_F(ClientCreationFlowTest, ANewClientOnTheCurrentBackendIsMergedSelectedAndCounted) {
    // Deliberately out of alphabetical order, so the order checked below can only come from
    // sorting during the merge.
    shell->loaded = {listed(1, "Яковлев", "+79990000001"), listed(2, "Абрамов", "+79990000002")};
    const std::optional<ClientRecord> created = create(form("+79161234567"));
    ASSERT_TRUE(created);
    EXPECT_EQ(shell->scopeAskedFor, std::vector<std::string>{"point-9"});
    ASSERT_TRUE(shell->selected);
    EXPECT_EQ(shell->selected->local_client_id, created->local_client_id);
    std::vector<std::string> order;
    for (const ClientRecord& client : shell->loaded) order.push_back(client.last_name);
    EXPECT_EQ(order, (std::vector<std::string>{"Абрамов", "Иванов", "Яковлев"}));
    EXPECT_EQ(shell->pendingCountRefreshes, 1);
    // The new client is merged into the list in memory, so no reload is expected, unlike on the
    // legacy backend.
    EXPECT_EQ(shell->listReloads, 0);
    EXPECT_EQ(shell->notices, std::vector<std::string>{"Клиент создан в очереди нового API и выбран для проката"});
    EXPECT_EQ(rowCounts(), "2/1");  // the clients row and the command, one event
}

TEST_F(ClientCreationFlowTest, AClientOfTheListWithThePhoneIsTakenOnEitherBackend) {
    for (const BackendKind backend : {BackendKind::next, BackendKind::legacy}) {
        SCOPED_TRACE(enumText(backend));
        shell = std::make_unique<FakeClientShell>(*database, clock, *identity, *store);
        shell->backend = backend;
        // The same number as in the form but written with 8, brackets and dashes: a plain text
        // comparison would miss it and create a duplicate.
        shell->loaded = {listed(7, "Петров", "8 (916) 123-45-67")};
        // Both kinds of tables are recorded, because a match must write to neither, whichever
        // backend is active.
        const std::string before = rowCounts() + " " + legacyRows();
        const std::optional<ClientRecord> found = create(form("+79161234567"));
        ASSERT_TRUE(found);
        EXPECT_EQ(found->id, 7);
        EXPECT_EQ(shell->selected->id, 7);
        EXPECT_EQ(shell->listReloads, 1);
        EXPECT_EQ(shell->listStores, 0);
        EXPECT_EQ(shell->notices, std::vector<std::string>{"Клиент найден по телефону: Петров Пётр"});
        EXPECT_EQ(rowCounts() + " " + legacyRows(), before);
    }
}

TEST_F(ClientCreationFlowTest, ANewClientOnTheLegacyBackendIsSelectedThenTheListsReload) {
    shell->backend = BackendKind::legacy;
    const std::optional<ClientRecord> created = create(form("+79161234567"));
    ASSERT_TRUE(created);
    // A client created locally on this backend gets a negative id.
    EXPECT_LT(created->id, 0);
    EXPECT_EQ(shell->selected->id, created->id);
    EXPECT_EQ(shell->notices, std::vector<std::string>{"Клиент создан локально и выбран для проката"});
    EXPECT_EQ(shell->listReloads, 1);
    EXPECT_EQ(legacyRows(), "1/1");
}

TEST_F(ClientCreationFlowTest, AScanStillRunningAtTheSaveIsQueuedForTheNewClient) {
    const std::filesystem::path scanned = tempPath("client_scan_3.jpg");
    // The length 12 is 4 marker bytes plus the 8 letters of "passport". The temporary stream
    // closes at the end of the statement, so the file is complete before the flow reads it.
    std::ofstream(scanned, std::ios::binary) << std::string("\xFF\xD8\xFF\xE0passport", 12);
    // Lets the test choose the moment the scan ends; until a value is set, whoever waits on it
    // stays suspended.
    Completion<std::optional<std::string>> scan;
    NewClientFormData data = form("+79161234567");
    data.passportScanInProgress = true;
    const std::optional<ClientRecord> created = create(data, scan.wait());
    ASSERT_TRUE(created);
    EXPECT_EQ(shell->notices, (std::vector<std::string>{"Клиент создан в очереди нового API, фото добавится в фоне",
                                                        kPassportScanInBackgroundNotice}));
    // Creation has returned although the scan has no result yet: the client is marked as being
    // scanned and the rest waits as a background task.
    EXPECT_EQ(shell->scanning, std::set<std::int64_t>{created->id});
    ASSERT_EQ(shell->background.size(), 1u);

    // The order matters: the result is set first, then the parked task is run to its end, since
    // nothing else in the test would finish it.
    scan.setValue(scanned.string());
    runTask(std::move(shell->background.front()));
    EXPECT_EQ(sql("SELECT client_id || ' ' || photo_kind || ' ' || status FROM client_photo_outbox"),
              std::to_string(created->id) + " passport Pending");
    EXPECT_TRUE(shell->scanning.empty());
}

TEST_F(ClientCreationFlowTest, RefusalsWriteNothingAndSelectNobody) {
    const struct {
        const char* name;
        BackendKind backend;
        std::string phone;
        ClientCreationScope scope;
        std::string message;
    } cases[] = {
        {"not a +7 phone",
         BackendKind::next,
         "12345",
         {"point-1", "Центр", "emp-1", false},
         "Введите корректный телефон +7"},
        {"not a +7 phone, legacy", BackendKind::legacy, "+1 202 555 0100", {}, "Введите корректный телефон +7"},
        {"no point",
         BackendKind::next,
         "+79161234567",
         {"", "", "emp-1", true},
         "Для создания клиента выберите точку."},
        {"ordinary user without an employee",
         BackendKind::next,
         "+79161234567",
         {"point-1", "", "", false},
         "Аккаунт обычного пользователя должен быть привязан к сотруднику."},
    };
    // One snapshot is enough for the whole loop, since no case is allowed to write.
    const std::string before = rowCounts() + " " + legacyRows();
    for (const auto& c : cases) {
        shell = std::make_unique<FakeClientShell>(*database, clock, *identity, *store);
        shell->backend = c.backend;
        // On the current backend each case has one cause: the bad phone comes with a complete
        // scope, and the two bad scopes come with a good phone.
        shell->scope = c.scope;
        // A refusal must arrive as an exception. ADD_FAILURE reports a creation that went through
        // and lets the remaining cases run.
        try {
            create(form(c.phone));
            ADD_FAILURE() << c.name << ": created";
        } catch (const std::exception& error) {
            EXPECT_EQ(std::string(error.what()), c.message) << c.name;
        }
        EXPECT_FALSE(shell->selected) << c.name;
        EXPECT_TRUE(shell->notices.empty()) << c.name;
        EXPECT_EQ(rowCounts() + " " + legacyRows(), before) << c.name;
    }
}

TEST_F(ClientCreationFlowTest, TheQuickCreationAsksTheSourceFirstAndShowsFailures) {
    // The source chooser closed: no form opens.
    EXPECT_EQ(runTask(createClientFromSearch(*shell)), std::nullopt);
    EXPECT_EQ(shell->sourcePicks, 1);
    EXPECT_TRUE(shell->dialogSources.empty());

    // The form closed: nothing written.
    shell->referralSource = "Instagram";
    // A source is now chosen but dialogResult is still unset, which stands for a form closed
    // without saving.
    EXPECT_EQ(runTask(createClientFromSearch(*shell)), std::nullopt);
    EXPECT_EQ(shell->dialogSources, std::vector<std::string>{"Instagram"});
    EXPECT_EQ(rowCounts(), "0/0");

    const struct {
        const char* name;
        std::string phone;
        ClientCreationScope scope;
        std::string shown;
    } failures[] = {
        {"the phone's own text", "12345", {"point-1", "", "emp-1", false}, "Введите корректный телефон +7"},
        {"anything else",
         "+79161234567",
         {"", "", "emp-1", true},
         describeClientCreationFailure("Для создания клиента выберите точку.")},
    };
    for (const auto& c : failures) {
        shell->scope = c.scope;
        shell->dialogResult = NewClientData{form(c.phone), std::nullopt};
        // Unlike the form flow, this entry does not throw: a failure gives an empty result plus a
        // dialog. The phone's message is shown word for word, other messages go through
        // describeClientCreationFailure.
        EXPECT_EQ(runTask(createClientFromSearch(*shell)), std::nullopt) << c.name;
        EXPECT_EQ(shell->failureDialogs.back(), c.shown) << c.name;
    }
    EXPECT_EQ(rowCounts(), "0/0");

    // The last failure left a scope with no point, which would refuse the valid form below as
    // well.
    shell->scope = {"point-1", "Центр", "emp-1", false};
    // The opening form gets the promo code the new client form took (and no
    // scan when the form finished none).
    NewClientFormData entered = form("+79161234567");
    entered.registrationPromoCode = "LETO25";
    shell->dialogResult = NewClientData{entered, std::nullopt};
    const std::optional<CreatedFormClient> created = runTask(createClientFromSearch(*shell, "point-2"));
    ASSERT_TRUE(created);
    // The value comes from the returned form: the chooser gave "Instagram", but the form was saved
    // with "Сайт", and that is what the client keeps.
    EXPECT_EQ(created->client.referral_source, std::optional<std::string>("Сайт"));
    EXPECT_EQ(created->promoCode, "LETO25");
    EXPECT_EQ(created->passportPhotoFile, std::nullopt);
    // Still the two dialogs from the failures above; the successful creation added none.
    EXPECT_EQ(shell->failureDialogs.size(), 2u);
    EXPECT_EQ(rowCounts(), "2/1");  // the clients row and the command, one event
}

}  // namespace
}  // namespace nurv::testing
