/*
 * Stands in for the screen around the salary payout flow. A test fills the public answer fields,
 * runs the flow against the shell, then reads the public vectors for what the flow asked and did.
 * Refreshes, section changes and calculation loads go into one log, so their relative order can be
 * checked, while payouts pass through to the real store. The answers are fixed fields, so a
 * repeated question gets the same reply until the test changes it.
 */
#pragma once
// A salary payout shell whose server answers, dialogs and confirmations a
// test scripts, over a real business operation store.

#include "core/errors/errors_http.h"
#include "staff/payroll/salary_payout_flow.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv::testing {

class ScriptedPayoutShell : public SalaryPayoutShell {
public:
    // The store is held by reference and must outlive the shell; the login is copied.
    explicit ScriptedPayoutShell(BusinessOperationStore& store, const LoginRecord& signedIn)
        : store_(store), login_(signedIn) {}
    bool mounted() override { return true; }
    bool nextBackend() override { return next; }
    bool canManagePayroll() override { return true; }
    const LoginRecord* login() override { return &login_; }
    void postStatus(const std::string& text) override { notices.push_back(text); }
    // A failure of the body ends here as a notice, in the same vector that postStatus fills, so a
    // test sees errors and statuses in one sequence.
    QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> body) override {
        try {
            co_await body();
        } catch (const std::exception& error) {
            notices.push_back(error.what());
        }
    }
    QCoro::Task<PayrollCalculation> loadPayrollCalculation(std::string, std::string month) override {
        // Logged before the lookup, so a load that ends in the 404 still leaves its entry.
        log.push_back("load " + month);
        const auto found = calculations.find(month);
        if (found == calculations.end()) throw ApiHttpError(404, R"({"detail":"нет расчёта"})");
        PayrollCalculation answer = found->second;
        co_return answer;
    }
    QCoro::Task<bool> showCalculationCheck(SalaryCalculationCheck check) override {
        checks.push_back(check);
        co_return checkAnswer;
    }
    QCoro::Task<std::optional<SalaryPayoutChoice>> openSalaryPayoutDialog(EmployeeRecord, Money offered,
                                                                          std::vector<std::string> given) override {
        offeredAmounts.push_back(offered.roubles());
        // Replaced on each opening, whereas offeredAmounts grows: after two dialogs it holds the
        // second one's notes.
        notes = given;
        std::optional<SalaryPayoutChoice> answer = choice;
        co_return answer;
    }
    QCoro::Task<std::optional<EmployeeShiftRecord>> usableShiftAtPoint(RentalPoint) override { co_return std::nullopt; }
    std::vector<std::string> recordSalaryPayouts(SalaryPayoutRecordingInput input) override {
        // The qualification is needed because the member of the same name hides the free function.
        return nurv::recordSalaryPayouts(store_, input);
    }
    void queueLegacySalaryExpense(const EmployeeRecord&, const RentalPoint&, Money amount, const std::string& type,
                                  const std::string& date) override {
        // The cast drops the fraction of a rouble: 1500.75 is written as 1500.
        legacy.push_back(type + " " + std::to_string(static_cast<int>(amount.roubles())) + " " + date);
    }
    void bumpWorkspaceRefreshGeneration() override { log.push_back("bump"); }
    void selectPayrollSection() override { log.push_back("payroll section"); }
    void selectCashOrReportsSection() override { log.push_back("cash section"); }
    QCoro::Task<void> reloadWorkspaceData() override {
        log.push_back("reload");
        co_return;
    }
    QCoro::Task<bool> confirmBusinessOperation(std::string, std::string id, std::string) override {
        confirmed.push_back(id);
        co_return confirmAnswer;
    }

    bool next = true;
    bool checkAnswer = true;
    bool confirmAnswer = true;
    // Left unset, the payout dialog answers with no choice.
    std::optional<SalaryPayoutChoice> choice;
    std::map<std::string, PayrollCalculation> calculations;
    std::vector<std::string> notices, log, legacy, notes, confirmed;
    std::vector<double> offeredAmounts;
    std::vector<SalaryCalculationCheck> checks;

protected:
    BusinessOperationStore& store_;
    LoginRecord login_;
};

}  // namespace nurv::testing
