/*
 * Lets the shop sale flows run from start to finish without a window: the flow's questions are
 * answered from public fields, and what it does is appended to public lists that a test reads
 * afterwards. A flow opens a dialog here, the dialog's script submits the sale, and the payment
 * step awaits the save it was given. A failed save is rethrown to the caller, and an action run
 * under the busy guard ends with its error as status text. Fields have to be set before the flow
 * that reads them starts.
 */
#pragma once
// A scripted shop sale host over the seeded operations database: the
// workspace values are fields, the guards and messages are recorded, the
// busy guard turns a failure into the status line as the shell's does, the
// card step pays (or is told to fail) before the save and records its
// reversal, and each dialog runs the script the test gives it.

#include "core/database/main_database.h"
#include "shop/sale/bike_sale_flow.h"
#include "shop/sale/shop_sale_flow.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv::testing {

class FakeShopSaleHost : public ShopSaleHost {
public:
    // Keeps references only, so the store, database and clock must outlive the host.
    FakeShopSaleHost(BusinessOperationStore& store, MainDatabase& database, Clock& clock)
        : store_(store), database_(database), clock_(clock) {}

    BackendKind backendKind() override { return backend; }
    bool viewMounted() override { return mounted; }
    Clock& clock() override { return clock_; }
    const LoginRecord* login() override { return loginRecord; }
    BusinessOperationStore* operations() override { return &store_; }
    MainDatabase& database() override { return database_; }
    std::string legacyDeviceId() override { return "device-1"; }
    QCoro::Task<bool> featureAvailable(std::string) override { co_return true; }
    // Handed out by reference, like the recovery flag below, so the flow switches the test's own
    // field and a test can preset or inspect it.
    bool& saleFlowRunning() override { return saleFlow; }
    bool& intentRecoveryOpen() override { return recoveryOpen; }
    bool busy() override { return isBusy; }
    std::optional<RentalPoint> defaultSalePoint() override { return point; }
    // Answers only for the id of the current sale point. Another id, no id or no sale point gives
    // nothing, and otherPoints is not searched.
    std::optional<RentalPoint> usableRecordPoint(std::optional<std::int64_t> pointId, std::string) override {
        if (point && pointId && *pointId == point->id) return point;
        return std::nullopt;
    }
    std::optional<EmployeeRecord> findEmployeeForCurrentUser() override { return employee; }
    std::optional<EmployeeShiftRecord> usableShiftAtPoint(const RentalPoint&) override { return std::nullopt; }
    QCoro::Task<bool> requireOpenShiftForAction(std::optional<RentalPoint>, std::string action) override {
        // Noted before the answer, so a refused action is listed as well and an empty list means
        // the question was never asked.
        shiftChecks.push_back(action);
        co_return shiftOpen;
    }
    std::string lastPaymentLabel() override { return paymentLabel; }
    std::vector<PartStockRecord> parts() override { return partList; }
    std::vector<ClientRecord> clients() override { return clientList; }
    std::vector<InventoryItemRecord> bikes() override { return bikeList; }
    std::vector<EmployeeRecord> employees() override { return employeeList; }
    // The given scope, else every point of the list (the sale point first)
    // for an administrator.
    PointScopeState<RentalPoint, EmployeeRecord> pointScope() override {
        if (scope) return *scope;
        // The built scope has its own legacy backend and administrator login, whatever the backend
        // and loginRecord fields say. A test that needs another combination sets scope.
        PointScopeState<RentalPoint, EmployeeRecord> all;
        all.backend = BackendKind::legacy;
        LoginRecord admin;
        admin.role = "admin";
        all.login = admin;
        if (point) all.points.push_back(*point);
        for (const RentalPoint& other : otherPoints) all.points.push_back(other);
        all.employees = employeeList;
        // The single employee is added only when the list is empty, so a test that fills
        // employeeList decides the whole list.
        if (employee && employeeList.empty()) all.employees.push_back(*employee);
        return all;
    }

    QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action,
                                             std::optional<std::string> title) override {
        // A call made while another action runs returns without running its action and without an
        // error.
        if (isBusy) co_return;
        isBusy = true;
        std::exception_ptr failure;
        try {
            co_await action();
        } catch (...) {
            failure = std::current_exception();
        }
        // The flag is cleared before the failure is handled, so a failed action does not block the
        // next one.
        isBusy = false;
        if (!failure) co_return;
        try {
            // Rethrown to reach the message. Anything not derived from std::exception is not
            // caught here and goes on to the caller.
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            setStatus(error.what());
            errors.push_back(title.value_or("") + ": " + error.what());
        }
    }
    QCoro::Task<void> showOperationError(std::string title, std::string text) override {
        errors.push_back(title + ": " + text);
        co_return;
    }
    QCoro::Task<void> reloadWorkspaceData() override {
        // Counted before the scripted failure, so a failed reload shows in the counter too.
        ++reloads;
        if (failReload) throw StateError("сервер недоступен");
        co_return;
    }
    void setStatus(std::string message) override {
        status = std::move(message);
        // Rises even when the text is the same, which tells a repeated message from none.
        ++statusCounter;
    }
    std::string statusMessage() override { return status; }
    void showNotice(std::string text, int) override { notices.push_back(std::move(text)); }
    void appendDebugLog(const std::string& line) override { logs.push_back(line); }
    void runOnNextBackend(const std::string& operationId) override { syncRuns.push_back(operationId); }
    QCoro::Task<void> afterNextFrame() override { co_return; }

    // The charge is noted before the save runs, so a failed card sale leaves "pay" and then
    // "reverse" with the same id. Other payment methods leave the register untouched but follow
    // the same path through the save.
    QCoro::Task<void> payShopSaleByCard(ShopSalePayment sale, std::optional<RentalPoint>) override {
        const bool card = sale.methodText == "Карта";
        if (card) register_.push_back("pay " + sale.saleId);
        std::exception_ptr failure;
        try {
            co_await sale.save();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            if (card) register_.push_back("reverse " + sale.saleId);
            // The caller must still see the failed save. The rethrow also skips the line below, so
            // paymentParts holds successful sales only.
            std::rethrow_exception(failure);
        }
        paymentParts.push_back(sale.parts);
    }

    QCoro::Task<void> showShopSaleDialog(std::shared_ptr<QuickShopSaleState> session) override {
        ++saleDialogs;
        session->mounted = true;
        // The session stores this closure, so capturing the shared pointer would make it own
        // itself and never be freed. The raw pointer is valid for as long as the closure lives
        // inside the session.
        session->close = [raw = session.get()] { raw->mounted = false; };
        lastSaleDialog = session;
        // Without a script the dialog closes at once, as if the user had left it. An exception
        // from the script passes through and leaves mounted set.
        if (saleDialogScript) co_await saleDialogScript(session);
        session->mounted = false;
    }
    QCoro::Task<void> showBikeSaleDialog(std::shared_ptr<BikeSaleDialogState> session) override {
        ++bikeDialogs;
        session->mounted = true;
        session->close = [raw = session.get()] { raw->mounted = false; };
        // Kept before the script runs, so a script can reach the session through the host and a
        // test can read it after the dialog has closed.
        lastBikeDialog = session;
        if (bikeDialogScript) co_await bikeDialogScript(session);
        session->mounted = false;
    }
    QCoro::Task<std::optional<std::string>> showSavedSaleRecovery(
        std::vector<UnacknowledgedShopSale> intents) override {
        // The offered sales are recorded first; the answer is recoveryAnswer, empty unless the
        // test sets it.
        recoveries.push_back(intents);
        co_return recoveryAnswer;
    }
    QCoro::Task<void> showSavedShopSaleHistory(std::vector<UnacknowledgedShopSale> intents) override {
        histories.push_back(intents);
        co_return;
    }

    // The defaults let a sale go through: the next backend, a mounted view, an open shift and cash
    // payment. The point, employee and login start empty and come from the test.
    BackendKind backend = BackendKind::next;
    bool mounted = true;
    // Not owned; the record it points to must live as long as the host uses it.
    const LoginRecord* loginRecord = nullptr;
    bool saleFlow = false;
    bool recoveryOpen = false;
    bool isBusy = false;
    std::optional<RentalPoint> point;
    std::optional<EmployeeRecord> employee;
    bool shiftOpen = true;
    std::string paymentLabel = "Наличные";
    std::vector<PartStockRecord> partList;
    std::vector<ClientRecord> clientList;
    std::vector<InventoryItemRecord> bikeList;
    std::vector<EmployeeRecord> employeeList;
    std::vector<RentalPoint> otherPoints;
    std::optional<PointScopeState<RentalPoint, EmployeeRecord>> scope;
    bool failReload = false;
    std::optional<std::string> recoveryAnswer;
    std::function<QCoro::Task<void>(std::shared_ptr<QuickShopSaleState>)> saleDialogScript;
    std::function<QCoro::Task<void>(std::shared_ptr<BikeSaleDialogState>)> bikeDialogScript;

    std::string status;
    int statusCounter = 0;
    int reloads = 0;
    int saleDialogs = 0;
    int bikeDialogs = 0;
    std::vector<std::string> shiftChecks;
    std::vector<std::string> errors;
    std::vector<std::string> notices;
    std::vector<std::string> logs;
    std::vector<std::string> syncRuns;
    // Card steps in call order, as "pay " or "reverse " followed by the sale id.
    std::vector<std::string> register_;
    // One entry for each payment whose save succeeded, by card or not, with the named amounts in
    // the order the flow gave them.
    std::vector<std::vector<std::pair<std::string, Money>>> paymentParts;
    std::vector<std::vector<UnacknowledgedShopSale>> recoveries;
    std::vector<std::vector<UnacknowledgedShopSale>> histories;
    std::shared_ptr<QuickShopSaleState> lastSaleDialog;
    std::shared_ptr<BikeSaleDialogState> lastBikeDialog;

private:
    BusinessOperationStore& store_;
    MainDatabase& database_;
    Clock& clock_;
};

}  // namespace nurv::testing
