#pragma once
// The payroll section's data: the repairs, parts and cash rows of the
// workspace's scope from which the screen computes its local rows, gathered
// by one load at a time. On the next backend the payroll cash operations are
// refreshed from the server first; a failure there only warns. A reset (sign
// in, point switch) or a workspace refresh request makes a running load's
// result void.

#include "cache/lists/cash_list_records.h"
#include "cache/records/part_stock_record.h"
#include "cache/records/repair_record.h"
#include "cache/store/rental_point.h"
#include "core/async/in_flight_join.h"
#include "staff/payroll/payroll_rows.h"

#include <QCoroTask>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kPayrollOperationsWarning = "Не удалось обновить авансы и выплаты с сервера";
inline constexpr const char* kPayrollPointsWarning = "Не удалось уточнить привязку точек для зарплаты";
inline constexpr const char* kPayrollLoadFailed = "Не удалось загрузить полный расчёт зарплаты";

struct PayrollSectionData {
    std::int64_t payrollGeneration = 0;
    std::int64_t refreshGeneration = 0;
    PayrollList<RepairRecord> repairs = std::make_shared<const std::vector<RepairRecord>>();
    PayrollList<PartStockRecord> parts = std::make_shared<const std::vector<PartStockRecord>>();
    PayrollList<CashIncomeRecord> incomes = std::make_shared<const std::vector<CashIncomeRecord>>();
    PayrollList<CashOperationRecord> expenses = std::make_shared<const std::vector<CashOperationRecord>>();
    PayrollList<EmployeeShiftRecord> shifts = std::make_shared<const std::vector<EmployeeShiftRecord>>();
    bool bundleLoaded = false;
    bool loaded = false;
    bool failed = true;
    bool loading = false;
    std::string message;

    // A sign-in change or a point switch.
    void reset();
    // A workspace refresh request: the data are out of date.
    void markStale();
};

// The shell's side of the load.
class PayrollSectionLoadShell {
public:
    virtual ~PayrollSectionLoadShell() = default;
    virtual PayrollSectionData& data() = 0;
    // The signed-in login's identity (user and login generation); empty
    // while nobody is signed in.
    virtual std::string loginKey() = 0;
    virtual bool mayViewPayroll() = 0;
    virtual bool nextBackend() = 0;
    virtual void changed() = 0;
    virtual void appendDebugLog(const std::string& line) = 0;
    // Next backend.
    virtual void applyRejectedServerStateForScope() = 0;
    virtual QCoro::Task<void> refreshPayrollOperations() = 0;
    virtual QCoro::Task<void> refreshSessionShared() = 0;
    // The long reads come in slices between turns of the event loop; none
    // when the section went away meanwhile: the load then ends at once and
    // touches nothing.
    virtual QCoro::Task<std::optional<std::vector<RepairRecord>>> listCachedRepairs() = 0;
    virtual std::vector<PartStockRecord> listCachedParts() = 0;
    virtual QCoro::Task<std::optional<std::map<std::string, RentalPoint>>> mapRentalsToPoints() = 0;
    virtual QCoro::Task<std::optional<CashListBundle>> loadScopedCashData(
        std::optional<std::map<std::string, RentalPoint>> map) = 0;
    virtual std::vector<EmployeeShiftRecord> listCachedShiftsForPeriod(
        std::optional<std::map<std::string, RentalPoint>> map) = 0;
    // Legacy backend.
    virtual bool administratorWorkingAtOwnPoint() = 0;
    virtual std::vector<RepairRecord> shellRepairs() = 0;
    virtual std::vector<PartStockRecord> shellParts() = 0;
    virtual std::vector<RepairRecord> listLegacyRepairsForPoint() = 0;
    virtual std::vector<PartStockRecord> listLegacyPartsCache() = 0;
    virtual CashListBundle legacyCashBundle() = 0;
};

QCoro::Task<void> loadPayrollSectionDataBody(PayrollSectionLoadShell* shell, std::int64_t payrollGeneration,
                                             std::int64_t refreshGeneration);

// At most one load at a time; it runs when forced, when nothing is loaded
// yet or when the last load failed. A caller while a load runs (forced too)
// awaits that load; the load then runs once more afterwards while
// `stillWanted` holds.
class PayrollSectionLoader {
public:
    PayrollSectionLoader(PayrollSectionLoadShell* shell, std::function<bool()> stillWanted)
        : shell_(shell), stillWanted_(std::move(stillWanted)) {}
    QCoro::Task<void> loadPayrollSectionData(bool force = false);
    bool running() const { return inFlight_.inFlight(); }

private:
    QCoro::Task<void> runLoads();

    PayrollSectionLoadShell* shell_;
    std::function<bool()> stillWanted_;
    InFlightJoin<void> inFlight_;
    bool wantedAgain_ = false;
};

}  // namespace nurv
