#include "repairs/operations/submit/save_repair_from_editor.h"
#include "cache/lists/entity_cache_list_reader.h"
#include "cache/lists/repair_timelines.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "repair_fixture.h"
#include "repairs/operations/submit/legacy_repair_save_inputs.h"
#include "repairs/operations/vocabulary/payment_words.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

// The shell as the save sees it, over the fixture's store; every dialog
// answers as set, and the guarded action puts a failure on the status line.
class FakeEditorSaveShell : public RepairEditorSaveShell {
public:
    explicit FakeEditorSaveShell(BusinessOperationStore& store, Clock& clock) : store_(store), clock_(clock) {}

    void markRepairSaved() override {}
    void resetRepairEditor() override {
        RepairEditorModel model = editorModel();
        resetRepairEditorState(model, repairPoint, std::nullopt, clock_.now());
        ++resets;
    }
    void selectRepairSection() override {}
    QCoro::Task<void> reloadWorkspaceData() override { co_return; }
    void postStatus(const std::string& text) override { status = text; }
    void appendDebugLog(const std::string& line) override { log.push_back(line); }
    void writeDebugLogLine(const std::string& line) override { log.push_back(line); }
    bool viewShown() override { return true; }
    Clock& clock() override { return clock_; }
    RepairEditorModel editorModel() override {
        return RepairEditorModel{state, selectedRepair, repairPoint, services, parts, employees, administrator};
    }
    BusinessOperationStore& operationStore() override { return store_; }
    RepairPeople repairPeople() override {
        RepairPeople people;
        people.login = login;
        people.employees = employees;
        people.userEmployee = userEmployee;
        return people;
    }
    std::vector<RentalPoint> workspacePoints() override { return points; }
    std::optional<RentalPoint> currentScopedPoint() override { return scopedPoint; }
    std::optional<RentalPoint> findAccessiblePointMatching(const RentalPoint& point) override {
        for (const RentalPoint& p : points)
            if (p.id == point.id) return p;
        return std::nullopt;
    }
    bool userHasAllPointsAccess() override { return allPoints; }
    std::optional<EmployeeRecord> actingEmployee() override { return userEmployee; }
    std::string employeeBindingMissingMessage() override { return "Аккаунт не привязан к сотруднику."; }
    QCoro::Task<bool> requireOpenShiftForAction(std::optional<RentalPoint>, std::string action) override {
        shiftAsked.push_back(action);
        co_return true;
    }
    std::optional<EmployeeShiftRecord> usableShiftAtPoint(const RentalPoint&) override { return shift; }
    std::optional<Money> cashInDrawer(const RentalPoint&) override { return std::nullopt; }
    bool paidAmountIsHeldPrepayment(const RepairRecord&) override { return false; }
    void showOperationError(const std::string& title, const std::string& message) override {
        errors.push_back(title + ": " + message);
    }
    QCoro::Task<std::optional<std::string>> promptText(std::string, std::string title) override {
        prompts.push_back(title);
        co_return promptAnswer;
    }
    QCoro::Task<std::optional<std::string>> askRepairPaymentMethod(std::string, std::string title) override {
        prompts.push_back(title);
        co_return std::optional<std::string>("cash");
    }
    QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action) override {
        try {
            co_await action();
        } catch (const std::exception& error) {
            status = error.what();
        }
    }
    void startAutoConfirmation(const std::string& operationId) override { confirmations.push_back(operationId); }
    // The legacy rows go through the real writer into the fixture's file.
    void saveLegacyRepair(const RepairEditorModel& model, const std::optional<EmployeeRecord>& employee,
                          const std::optional<RentalPoint>& point, Money labour, Money parts, Money total,
                          const std::string& problemText) override {
        ASSERT_NE(legacyDatabase, nullptr);
        nurv::saveLegacyRepair(*legacyDatabase, clock_,
                               legacyRepairSaveInputs(model, employee, point, {labour, parts, total}, problemText,
                                                      "desk-7", clock_.now()));
    }

    RepairEditorState state;
    std::optional<RepairRecord> selectedRepair;
    std::optional<RentalPoint> repairPoint;
    std::optional<RentalPoint> scopedPoint;
    std::vector<RentalPoint> points;
    std::vector<ServiceRecord> services;
    std::vector<PartStockRecord> parts;
    std::vector<EmployeeRecord> employees;
    std::optional<EmployeeRecord> userEmployee;
    std::optional<EmployeeShiftRecord> shift;
    std::optional<std::string> promptAnswer;
    MainDatabase* legacyDatabase = nullptr;
    bool administrator = false;
    bool allPoints = false;
    std::string status;
    int resets = 0;
    std::vector<std::string> log;
    std::vector<std::string> errors;
    std::vector<std::string> prompts;
    std::vector<std::string> shiftAsked;
    std::vector<std::string> confirmations;

private:
    BusinessOperationStore& store_;
    Clock& clock_;
};

class SaveRepairFromEditorTest : public RepairDatabaseTest {
protected:
    void SetUp() override {
        RepairDatabaseTest::SetUp();
        cashier.role = "cashier";
        cashier.login = "olga";
        cashier.permissions = R"({"__complete":true,"repair":{"access":true,"create":true,"edit":true}})";
        master.point_id = 1;
        master.point_external_ids = {kRepairPoint};
        master.point_ids = {1};
        master.point_name = point.name;
        freshShell();
    }
    void freshShell() {
        shell = std::make_unique<FakeEditorSaveShell>(*store, clock);
        shell->login = &cashier;
        shell->points = {point};
        shell->repairPoint = point;
        shell->employees = {master};
        shell->userEmployee = master;
        EmployeeShiftRecord open;
        open.local_shift_id = "0f000000-0000-4000-8000-00000000000f";
        open.status = "active";
        open.point_name = point.name;
        open.point_id = kRepairPoint;
        open.date = "2026-01-01";
        shell->shift = open;
        ClientRecord client;
        client.local_client_id = kRepairClient;
        client.last_name = "Кузнецов";
        shell->state.selectedClient = client;
        shell->state.masterEmployeeId = master.id;
    }
    bool submit() { return runTask(submitRepairEditor(shell.get())); }
    std::string repairsRow() {
        return sqlite3Output(file(),
                             "SELECT revision, json_extract(payload_json, '$.status'), "
                             "json_extract(payload_json, '$.total_amount') FROM next_entity_cache WHERE "
                             "entity_type = 'repairs'");
    }

    LoginRecord cashier;
    std::unique_ptr<FakeEditorSaveShell> shell;
};

TEST_F(SaveRepairFromEditorTest, ANewRepairWithOnlyABikeIsStoredInProgressWithoutLines) {
    shell->state.bikeText = " Stels 900 ";
    EXPECT_TRUE(submit()) << shell->status;
    EXPECT_EQ(shell->status, "Ремонт создан локально и поставлен в очередь");
    EXPECT_EQ(repairsRow(), "1|in_progress|0.0");
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT count(*) FROM next_entity_cache WHERE entity_type IN "
                            "('repair_services', 'repair_parts')"),
              "0");
    EXPECT_EQ(shell->confirmations.size(), 1u);
    EXPECT_EQ(shell->shiftAsked, std::vector<std::string>{"начать ремонт"});
    EXPECT_EQ(shell->resets, 1);
}

// A new repair is accepted at the press, not when its form opened: the
// clock moves while the form is filled in; a date the person picked stays.
TEST_F(SaveRepairFromEditorTest, ANewRepairIsAcceptedAtThePressUnlessADateWasPicked) {
    const Instant opened = clock.now();
    const Instant pressed = opened + std::chrono::minutes(7);
    const Instant picked = opened - std::chrono::minutes(30);
    for (const bool pick : {false, true}) {
        SCOPED_TRACE(pick ? "a date picked" : "the moment the form proposed");
        clock.setNow(opened);
        shell->resetRepairEditor();
        const std::optional<std::int64_t> masterId = master.id;
        shell->state.masterEmployeeId = masterId;
        ClientRecord client;
        client.local_client_id = kRepairClient;
        shell->state.selectedClient = client;
        shell->state.bikeText = "Stels 900";
        if (pick) {
            shell->state.acceptedAt = picked;
            shell->state.acceptedAtTouched = true;
            shell->state.acceptedAtProposed = false;
        }
        clock.setNow(pressed);
        ASSERT_TRUE(submit()) << shell->status;
        const std::string accepted =
            sqlite3Output(file(),
                          "SELECT json_extract(payload_json, '$.created_at') FROM next_entity_cache WHERE "
                          "entity_type = 'repairs' ORDER BY rowid DESC LIMIT 1");
        const std::optional<Instant> at = Instant::parseIso8601(accepted);
        ASSERT_TRUE(at.has_value()) << accepted;
        EXPECT_EQ(at->toUtc().toIso8601(), (pick ? picked : pressed).toUtc().toIso8601());
    }
}

// Every refusal before anything is queued (the shift included) writes
// nothing, starts no confirmation and keeps the editor's input; a retry is
// the same command.
TEST_F(SaveRepairFromEditorTest, RefusalsQueueNothingAndARetryRepeatsTheSameCommand) {
    struct Row {
        const char* name;
        std::function<void(FakeEditorSaveShell&)> change;
        std::string status;
    };
    const Row rows[] = {
        {"nothing to save", [](FakeEditorSaveShell&) {}, "Добавьте описание, услугу, запчасть или велосипед"},
        {"no point among many",
         [](FakeEditorSaveShell& s) {
             s.state.bikeText = "Stels";
             s.repairPoint.reset();
             s.allPoints = true;
         },
         "Выберите точку для ремонта"},
        {"no point in scope",
         [](FakeEditorSaveShell& s) {
             s.state.bikeText = "Stels";
             s.repairPoint.reset();
         },
         "Нет доступной точки для ремонта"},
        {"no shift",
         [](FakeEditorSaveShell& s) {
             s.state.bikeText = "Stels";
             s.shift.reset();
         },
         "An active synchronized shift is required to save a repair."},
        {"no synchronized client",
         [](FakeEditorSaveShell& s) {
             s.state.bikeText = "Stels";
             s.state.selectedClient->local_client_id.reset();
         },
         "Select a synchronized client for the repair."},
        {"total below parts",
         [](FakeEditorSaveShell& s) {
             s.state.bikeText = "Stels";
             s.state.partsAmountText = "1200";
             s.state.totalAmountText = "500";
             s.state.totalEdited = true;
         },
         "Итоговая сумма ремонта не может быть меньше суммы запчастей"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        freshShell();
        row.change(*shell);
        const std::string before = dump();
        EXPECT_FALSE(submit());
        EXPECT_EQ(shell->status, row.status);
        EXPECT_EQ(dump(), before);
        EXPECT_TRUE(shell->confirmations.empty());
        EXPECT_EQ(shell->resets, 0);
        EXPECT_EQ(trimText(shell->state.bikeText), row.status.rfind("Добавьте", 0) == 0 ? "" : "Stels");
    }
    freshShell();
    // A refused first attempt and its retry send the same ids.
    shell->state.bikeText = "Stels";
    shell->shift.reset();
    EXPECT_FALSE(submit());
    const std::optional<std::string> repairId = shell->state.pendingRepairId;
    const std::optional<std::string> operationId = shell->state.pendingOperationId;
    ASSERT_TRUE(repairId.has_value());
    EXPECT_FALSE(operationId.has_value()) << "the refusal came before the operation was drawn";
    EXPECT_FALSE(submit());
    EXPECT_EQ(shell->state.pendingRepairId, repairId);
    shell->shift = EmployeeShiftRecord{};
    shell->shift->local_shift_id = "0f000000-0000-4000-8000-00000000000f";
    shell->shift->status = "active";
    shell->shift->point_name = point.name;
    EXPECT_TRUE(submit()) << shell->status;
    EXPECT_EQ(sqlite3Output(file(), "SELECT entity_id FROM next_entity_cache WHERE entity_type = 'repairs'"),
              *repairId);
}

// «Сумма за ремонт» typed as a person does beside 450 ₽ of parts: what the
// field refuses (no amount, below 0, past the bound) creates nothing and
// says why; what it reads is stored as typed.
TEST_F(SaveRepairFromEditorTest, ALabourAmountTheFieldRefusesCreatesNoRepair) {
    struct Row {
        std::string typed;
        std::optional<std::string> split;  // the stored split; none: refused with `status`
        std::string status;
    };
    const std::string unreadable = "Введите суммы ремонта цифрами, например 1\u00a0500,50.";
    const std::vector<Row> rows = {
        {"abc", std::nullopt, unreadable},
        {"-5", std::nullopt, "Суммы ремонта не могут быть отрицательными."},
        {"0,001", std::nullopt, unreadable},
        {"99999999999", std::nullopt, "Сумма не может быть больше 999 999 999,99 ₽."},
        {"0", "KR_REPAIR_SPLIT labor=0 parts=450", "Ремонт создан локально и поставлен в очередь"},
        {"1 500,50", "KR_REPAIR_SPLIT labor=1500.50 parts=450", "Ремонт создан локально и поставлен в очередь"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        freshShell();
        shell->state.bikeText = "Stels";
        RepairEditorModel model = shell->editorModel();
        repairAmountEdited(model, RepairAmountField::labour, "900");
        repairAmountEdited(model, RepairAmountField::parts, "450");
        repairAmountEdited(model, RepairAmountField::labour, row.typed);
        const std::string before = dump();
        EXPECT_EQ(submit(), row.split.has_value());
        EXPECT_EQ(shell->status, row.status);
        if (!row.split) {
            EXPECT_EQ(dump(), before);
            EXPECT_TRUE(shell->confirmations.empty());
            EXPECT_EQ(shell->state.laborAmountText, row.typed) << "the typed text stays";
            EXPECT_EQ(shell->state.totalAmountText, "") << "no total from a refused amount";
            continue;
        }
        EXPECT_EQ(sqlite3Output(file(),
                                "SELECT json_extract(payload_json, '$.work_description') FROM next_entity_cache "
                                "WHERE entity_type = 'repairs' ORDER BY rowid DESC LIMIT 1"),
                  *row.split);
    }
}

TEST_F(SaveRepairFromEditorTest, AnAdministratorsTotalBelowThePartsKeepsTheTotalWithLabourZero) {
    cashier.role = "admin";
    shell->administrator = true;
    shell->state.bikeText = "Stels";
    shell->state.partsAmountText = "1200";
    shell->state.totalAmountText = "500";
    shell->state.totalEdited = true;
    // The administrator goes on: labour 0, the total as entered; the audit
    // line of the typed price is written before the checks.
    EXPECT_TRUE(submit()) << shell->status;
    ASSERT_FALSE(shell->log.empty());
    EXPECT_NE(shell->log.front().find("repair=new"), std::string::npos) << shell->log.front();
    EXPECT_NE(shell->log.front().find("итого=500 | работа=0 | запчасти=1200"), std::string::npos) << shell->log.front();
}

TEST_F(SaveRepairFromEditorTest, AnUntouchedTotalIsRewrittenAsLabourPlusParts) {
    shell->state.bikeText = "Stels";
    shell->state.laborAmountText = "700";
    shell->state.partsAmountText = "0";
    shell->state.totalAmountText = "9";
    shell->shift.reset();
    EXPECT_FALSE(submit());
    EXPECT_EQ(shell->state.totalAmountText, "700");
}

TEST_F(SaveRepairFromEditorTest, RightsAreCheckedBeforeAnything) {
    cashier.permissions = R"({"__complete":true,"repair":{"access":true}})";
    shell->state.bikeText = "Stels";
    const std::string before = dump();
    EXPECT_FALSE(submit());
    EXPECT_EQ(shell->errors,
              std::vector<std::string>{"Ремонт не создан: У пользователя нет права «Создание» в разделе «Ремонт»."});
    EXPECT_EQ(dump(), before);
}

// An administrator changes the method of an open, paid repair and its
// intake date: the method correction and the administrative correction are
// queued; when the administrative correction's own checks refuse (here the
// stored repair names no point), the method correction is not queued either.
TEST_F(SaveRepairFromEditorTest, AMethodCorrectionIsQueuedOnlyWhenTheAdministrativeCorrectionMayFollow) {
    cashier.role = "admin";
    for (const bool withPoint : {false, true}) {
        SCOPED_TRACE(withPoint ? "with point" : "without point");
        Json payload = Json::object({{"id", kRepairId},
                                     {"status", "in_progress"},
                                     {"client_id", kRepairClient},
                                     {"master_id", kRepairMaster},
                                     {"bike_description", "Stels"},
                                     {"problem_description", ""},
                                     {"total_amount", 1500},
                                     {"paid_amount", 1500},
                                     {"payment_status", "paid"},
                                     {"payment_method", "cash"}});
        if (withPoint) payload["point_id"] = kRepairPoint;
        seedRow("repairs", kRepairId, payload, 3);
        freshShell();
        shell->administrator = true;
        RepairRecord repair;
        repair.local_repair_id = kRepairId;
        repair.revision = 3;
        repair.status = "in_progress";
        repair.point_name = point.name;
        repair.bike_name = "Stels";
        repair.price = Money::fromKopecks(150000);
        repair.paid_amount = Money::fromKopecks(150000);
        repair.payment_status = "paid";
        repair.payment_type = "Наличные";
        shell->selectedRepair = repair;
        shell->state.bikeText = "Stels";
        shell->state.laborAmountText = "1500";
        shell->state.paymentStatus = "paid";
        shell->state.paymentMethodLabel = "Карта";
        shell->state.acceptedAt = clock.now();
        shell->state.acceptedAtTouched = true;
        const std::string before = dump();
        const bool saved = submit();
        if (!withPoint) {
            EXPECT_FALSE(saved);
            EXPECT_NE(shell->status.find("repair point"), std::string::npos) << shell->status;
            EXPECT_EQ(dump(), before);
            EXPECT_TRUE(shell->confirmations.empty());
            continue;
        }
        EXPECT_TRUE(saved) << shell->status;
        EXPECT_EQ(sqlite3Output(file(),
                                "SELECT group_concat(json_extract(payload_json, '$.kind'), ',') FROM (SELECT "
                                "payload_json FROM next_entity_cache WHERE entity_type = 'business_operations' "
                                "ORDER BY json_extract(payload_json, '$.kind'))"),
                  "repair_admin_correction,repair_payment_method_correction");
        EXPECT_EQ(repairsRow().substr(0, 2), "5|");
    }
}

// An open, unpaid repair whose method alone changed gets the method
// correction and nothing else. Its record's description is the line summary
// (no problem text was stored): loaded from the stored row, the comment is
// empty and counts as unchanged.
TEST_F(SaveRepairFromEditorTest, OnlyTheMethodOfAnOpenUnpaidRepairIsCorrected) {
    const Json payload = Json::object({{"id", kRepairId},
                                       {"status", "in_progress"},
                                       {"point_id", kRepairPoint},
                                       {"client_id", kRepairClient},
                                       {"master_id", kRepairMaster},
                                       {"bike_description", "Stels"},
                                       {"problem_description", ""},
                                       {"work_description", "Настройка"},
                                       {"total_amount", 0},
                                       {"paid_amount", 0},
                                       {"payment_status", "unpaid"},
                                       {"payment_method", "cash"}});
    seedRow("repairs", kRepairId, payload, 2);
    RepairRecord repair;
    repair.local_repair_id = kRepairId;
    repair.revision = 2;
    repair.status = "in_progress";
    repair.point_name = point.name;
    repair.employee_id = master.id;
    repair.bike_name = "Stels";
    repair.description = "Настройка";
    repair.payment_type = "Наличные";
    repair.payment_status = "unpaid";
    RepairEditorModel model = shell->editorModel();
    selectRepairIntoEditor(model, repair, point, false, &payload);
    EXPECT_EQ(shell->state.descriptionText, "");
    shell->state.paymentMethodLabel = "Карта";
    EXPECT_TRUE(submit()) << shell->status;
    EXPECT_EQ(shell->status, "Способ оплаты незакрытого ремонта изменён; касса не затронута");
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT count(*), json_extract(payload_json, '$.kind'), json_extract(payload_json, "
                            "'$.employee_id'), json_extract(payload_json, '$.payment_method') FROM next_entity_cache "
                            "WHERE entity_type = 'business_operations'"),
              std::string("1|repair_payment_method_correction|") + kRepairMaster + "|card");
    EXPECT_EQ(repairsRow().substr(0, 2), "3|");
    EXPECT_EQ(shell->confirmations.size(), 1u);
    EXPECT_EQ(shell->resets, 1);
}

// The legacy data mode writes the repair_cache row and its waiting
// "repair.create" from the form: the client, the services repeated by their
// counts, the chosen part and the amounts; a save without a client writes
// nothing and says why.
TEST_F(SaveRepairFromEditorTest, TheLegacyModeStoresOnePendingRepairAndItsCreate) {
    shell->backend = BackendKind::legacy;
    shell->legacyDatabase = database.get();
    ServiceRecord tune;
    tune.id = 5;
    tune.name = "Правка колеса";
    tune.price = Money::fromKopecks(30000);
    PartStockRecord tube;
    tube.id = 9;
    tube.name = "Камера 26";
    tube.selling_price = Money::fromKopecks(45000);
    tube.quantity = 3;
    shell->services = {tune};
    shell->parts = {tube};
    shell->state.editorParts = {tube};
    ClientRecord client;
    client.id = 42;
    client.last_name = "Кузнецов";
    client.first_name = "Алексей";
    shell->state.bikeText = "Stels 900";
    shell->state.descriptionText = "Восьмёрка";
    shell->state.serviceQuantities = {{5, 2}};
    shell->state.partQuantities = {{9, 1}};
    shell->state.laborAmountText = "600";
    shell->state.partsAmountText = "450";

    shell->state.selectedClient.reset();
    const std::string before = dump();
    EXPECT_FALSE(submit());
    EXPECT_EQ(shell->status, "Сначала выберите клиента");
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(shell->state.bikeText, "Stels 900");

    shell->state.selectedClient = client;
    EXPECT_TRUE(submit()) << shell->status;
    EXPECT_EQ(shell->status, "Ремонт создан локально и поставлен в очередь");
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT count(*), local_state, client_id, bike_name, service_ids, parts_ids, price "
                            "FROM repair_cache"),
              "1|pending_create|42|Stels 900|5,5|9|1050.0");
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT count(*), operation_type, json_extract(payload_json, '$.labor_amount') "
                            "FROM outbox_operations"),
              "1|repair.create|600.0");
    EXPECT_EQ(shell->resets, 1);
}

constexpr const char* kOtherMaster = "0b000000-0000-4000-8000-000000000012";

// The repair editor's table: each field the editor edits on an open unpaid
// repair, changed alone and saved as the screen saves it, is what the
// repairs list reads back; the other fields stay as they were. (The client
// of a stored repair is not offered for a change.)
TEST_F(SaveRepairFromEditorTest, EachEditedFieldIsReadBackByTheRepairsList) {
    LoginRecord administrator;
    administrator.role = "admin";
    administrator.login = "anna";
    administrator.permissions = cashier.permissions;
    const auto seed = [&] {
        db().execute("DELETE FROM next_entity_cache");
        db().execute("DELETE FROM next_outbox_events");
        seedRow("rental_points", kRepairPoint, {{"id", kRepairPoint}, {"name", "Центр"}});
        seedRow("employees", kRepairMaster, {{"id", kRepairMaster}, {"name", "Мастер"}, {"point_id", kRepairPoint}});
        seedRow("employees", kOtherMaster, {{"id", kOtherMaster}, {"name", "Второй"}, {"point_id", kRepairPoint}});
        seedRow("clients", kRepairClient, {{"id", kRepairClient}, {"last_name", "Кузнецов"}, {"first_name", "Иван"}});
        seedRow("services", kServiceA, {{"id", kServiceA}, {"name", "Настройка"}, {"price", 300}});
        seedRow("services", kServiceB, {{"id", kServiceB}, {"name", "Смазка"}, {"price", 150}});
        RepairAggregateSaveInputs inputs = newRepairInputs();
        inputs.services = {RepairServiceLine{kLineA, kServiceA, "Настройка", 1, Money::fromKopecks(30000)}};
        inputs.parts = {};
        inputs.workText = "Настройка";
        buildRepairAggregateSaveCommand(*store, inputs);
    };
    const auto listed = [this] {
        for (const RepairRecord& repair : loadAllOpenRepairs(EntityCacheListReader(store->entityCache()), nullptr))
            if (repair.local_repair_id == std::optional<std::string>(kRepairId)) return repair;
        ADD_FAILURE() << "the repair is not listed";
        return RepairRecord();
    };
    struct Case {
        const char* field;
        std::function<void(FakeEditorSaveShell&)> edit;
        std::function<std::string(const RepairRecord&)> read;
        std::string expected;
        // The master of a stored repair is the administrator's correction.
        bool administrator = false;
    };
    const std::vector<Case> cases{
        {"bike", [](FakeEditorSaveShell& s) { s.state.bikeText = "Forward 24"; },
         [](const RepairRecord& r) { return r.bike_name; }, "Forward 24"},
        {"problem", [](FakeEditorSaveShell& s) { s.state.descriptionText = "Скрипит цепь"; },
         [](const RepairRecord& r) { return r.description; }, "Скрипит цепь"},
        {"master",
         [](FakeEditorSaveShell& s) {
             for (const EmployeeRecord& e : s.employees)
                 if (e.local_ref == std::optional<std::string>(kOtherMaster)) s.state.masterEmployeeId = e.id;
         },
         [](const RepairRecord& r) { return r.admin_name; }, "Второй", true},
        {"services",
         [](FakeEditorSaveShell& s) {
             RepairEditorModel model = s.editorModel();
             for (const ServiceRecord& service : s.services)
                 if (service.name == "Смазка") changeRepairServiceQuantity(model, service.id, 2);
         },
         // The lines in any order (a new line takes a fresh id).
         [](const RepairRecord& r) {
             std::vector<std::string> labels;
             std::string_view rest = r.service_names;
             for (std::size_t at = rest.find(", "); !rest.empty(); at = rest.find(", ")) {
                 labels.emplace_back(rest.substr(0, at));
                 rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + 2);
             }
             std::sort(labels.begin(), labels.end());
             return joinTexts(labels, " + ");
         },
         "Настройка - 300\u00a0₽ + Смазка x 2 - 150\u00a0₽"},
        {"payment method", [](FakeEditorSaveShell& s) { s.state.paymentMethodLabel = "Карта"; },
         [](const RepairRecord& r) { return normalizePaymentMethodLabel(r.payment_type); }, "Карта"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        seed();
        freshShell();
        if (c.administrator) {
            shell->login = &administrator;
            shell->administrator = true;
        }
        const EntityCacheListReader reader(store->entityCache());
        EntityQueryMemo memo = reader.newMemo();
        shell->employees = reader.listCachedEmployees(memo);
        shell->services = reader.listCachedServices();
        const RepairRecord before = listed();
        RepairEditorModel model = shell->editorModel();
        const Json stored = payloadOf("repairs", kRepairId);
        selectRepairIntoEditor(model, before, point, false, &stored);
        c.edit(*shell);
        ASSERT_TRUE(submit()) << shell->status;
        const RepairRecord after = listed();
        EXPECT_EQ(c.read(after), c.expected);
        for (const Case& other : cases) {
            if (std::string(other.field) == c.field) continue;
            EXPECT_EQ(other.read(after), other.read(before)) << other.field;
        }
    }
}
}  // namespace
}  // namespace nurv::testing
