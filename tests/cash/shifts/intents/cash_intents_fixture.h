#pragma once
// A business operation store over the test database, the staging of cash
// commands, and a shell and sync steps that record what the settlement and
// the confirmation asked of them.

#include "cash/shifts/drawer/cash_drawer_snapshot_writes.h"
#include "cash/shifts/intents/cash_command_run.h"
#include "cash/shifts/intents/cash_command_settlement.h"
#include "cash/shifts/intents/stage_cash_command.h"
#include "rentals/operations/store/business_operation_store.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cash_shifts_fixture.h"

namespace nurv::testing {

inline const char* const kIntentPoint = "a0a0a0a0-0000-4000-8000-000000000001";

inline std::string intentOperationId(int n) { return "c0c0c0c0-0000-4000-8000-00000000000" + std::to_string(n); }

class RecordingCashShell final : public CashSettlementShell, public CashCommandShell {
public:
    bool isMounted() override { return mounted; }
    void postStatus(const std::string& text) override { statuses.push_back(text); }
    QCoro::Task<bool> askToSettle(std::vector<CashCommandIntent> intents) override {
        asked.push_back(intents.size());
        co_return agree;
    }
    void showRestoreProgress() override { ++progressShown; }
    void closeRestoreProgress() override { ++progressClosed; }
    void showErrorDialog(const std::string& title, const std::string& message) override {
        errors.push_back(title + ": " + message);
    }
    void rebuild() override { ++rebuilds; }
    QCoro::Task<void> nextFrame() override {
        ++frames;
        co_return;
    }
    QCoro::Task<void> reloadWorkspaceData() override {
        ++reloads;
        co_return;
    }
    void setCashCommandInFlight(bool value) override { inFlight.push_back(value); }
    void appendDebugLog(const std::string& line) override { log.push_back(line); }
    bool isOffline() override { return offline; }
    bool usesNextBackend() override { return nextBackend; }
    void startBusinessAutoConfirmation(const std::string& operationId) override {
        autoConfirmations.push_back(operationId);
    }
    QCoro::Task<void> ensureSyncDeviceRegistration() override { co_return; }
    QCoro::Task<void> fetchCashDrawer(RentalPoint, Duration) override {
        ++fetches;
        if (onFetch) onFetch();
        co_return;
    }

    bool mounted = true;
    bool agree = true;
    bool offline = false;
    bool nextBackend = true;
    std::vector<std::string> statuses;
    std::vector<std::size_t> asked;
    std::vector<std::string> errors;
    std::vector<bool> inFlight;
    std::vector<std::string> autoConfirmations;
    std::vector<std::string> log;
    std::function<void()> onFetch;
    int progressShown = 0;
    int progressClosed = 0;
    int rebuilds = 0;
    int frames = 0;
    int reloads = 0;
    int fetches = 0;
};

class RecordingSyncSteps final : public CashCommandSyncSteps {
public:
    QCoro::Task<void> ensureSyncDeviceRegistration() override {
        log.push_back("device");
        co_return;
    }
    QCoro::Task<void> deliverOneOperation(std::string operationId) override {
        log.push_back("deliver " + operationId);
        if (onDeliver) onDeliver(operationId);
        co_return;
    }
    QCoro::Task<void> fetchCashDrawer(RentalPoint, Duration) override {
        log.push_back("fetch");
        if (onFetch) onFetch();
        co_return;
    }
    QCoro::Task<void> pushOutboxEvents() override {
        log.push_back("push");
        co_return;
    }
    QCoro::Task<void> pullChanges(Duration) override {
        log.push_back("pull");
        co_return;
    }

    std::vector<std::string> log;
    std::function<void(const std::string&)> onDeliver;
    std::function<void()> onFetch;
};

class CashIntentsTest : public CashShiftsDatabaseTest {
protected:
    void SetUp() override {
        CashShiftsDatabaseTest::SetUp();
        operations = std::make_unique<BusinessOperationStore>(
            *database, [] { return std::optional<std::string>("u-1"); }, BusinessOperationStore::PreOperationRefresh{},
            clock);
        operations->openPreparedDatabase();
    }
    void TearDown() override {
        operations.reset();
        CashShiftsDatabaseTest::TearDown();
    }
    EntityCacheStore& cache() { return operations->entityCache(); }

    CashDrawerSnapshot serverDrawer(double amount = 1000) {
        CashDrawerSnapshot snapshot;
        snapshot.point_id = kIntentPoint;
        snapshot.initialized = true;
        snapshot.opening_amount = Money::fromRoubles(1000);
        snapshot.current_amount = Money::fromRoubles(amount);
        snapshot.drawer_version = 12;
        snapshot.drawer_hash = std::string(64, 'c');
        snapshot.observed_at = Instant::fromMillisSinceEpoch(1767225600000);
        return snapshot;
    }
    void saveServerDrawer(double amount = 1000) { saveAuthoritativeDrawerSnapshot(db(), serverDrawer(amount)); }

    CashCommandStaging adjustment(int n, double difference = 50) {
        CashCommandStaging staging;
        staging.operationId = intentOperationId(n);
        staging.kind = "cash_drawer_adjustment";
        staging.pointId = kIntentPoint;
        staging.summary = "Корректировка кассы · Центр · " + std::to_string(static_cast<int>(difference)) + " ₽";
        staging.payload = {
            {"id", staging.operationId}, {"operation_id", staging.operationId},       {"kind", staging.kind},
            {"point_id", kIntentPoint},  {"occurred_at", "2026-01-01T00:00:00.000Z"}, {"difference", difference}};
        return staging;
    }
    CashCommandStaging shiftClose(int n, double expected = 1000) {
        CashCommandStaging staging;
        staging.operationId = intentOperationId(n);
        staging.kind = "cash_shift_close";
        staging.pointId = kIntentPoint;
        staging.shiftId = "b0b0b0b0-0000-4000-8000-000000000002";
        staging.summary = "Закрытие смены · Центр";
        staging.payload = {{"id", staging.operationId},
                           {"operation_id", staging.operationId},
                           {"kind", staging.kind},
                           {"point_id", kIntentPoint},
                           {"shift_id", *staging.shiftId},
                           {"occurred_at", "2026-01-01T00:00:00.000Z"},
                           {"observed_expected_amount", expected}};
        return staging;
    }
    StagedCashCommand stage(CashCommandStaging staging) { return stageCashCommand(*operations, std::move(staging)); }

    // The server applied (or refused) the command and the drawer came back.
    void applyOnServer(int n) {
        db().execute("UPDATE next_outbox_events SET status = 'Applied' WHERE entity_id = ?", {intentOperationId(n)});
    }
    void refuseOnServer(int n) {
        db().execute("UPDATE next_outbox_events SET status = 'Rejected' WHERE entity_id = ?", {intentOperationId(n)});
        const Json eventId =
            db().queryValue("SELECT event_id FROM next_outbox_events WHERE entity_id = ?", {intentOperationId(n)});
        putTask(eventId.get<std::string>(), "Resolved", true);
    }
    std::int64_t count(const std::string& sql) { return db().queryValue(sql).get<std::int64_t>(); }

    std::unique_ptr<BusinessOperationStore> operations;
};

}  // namespace nurv::testing
