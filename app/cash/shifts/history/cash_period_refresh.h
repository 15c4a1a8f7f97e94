#pragma once
// The cash screen's period in the shell: a chosen period's first pages of
// operations and shifts are loaded into the shell's cash history, the
// newest request alone may change it, and the outcome is reported on the
// status line. On the legacy backend the period is only recorded (the
// screen filters by its dates alone).

#include "cache/workspace/cash_history_load_more.h"
#include "cash/shifts/history/cash_period_bundle.h"

#include <QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kCashPeriodMorePages = "Касса: загружены первые 50 записей, историю можно догрузить";
inline constexpr const char* kCashPeriodWholeHistory = "Касса: история загружена полностью";
inline constexpr const char* kCashPeriodWholePeriod = "Касса: выбранный период загружен полностью";
inline constexpr const char* kCashPeriodFailedPrefix = "Не удалось применить период кассы: ";
inline constexpr const char* kCashPeriodSkippedLog = "cash period refresh skipped: ";

class CashPeriodShell {
public:
    virtual ~CashPeriodShell() = default;
    virtual CashHistoryState& cashHistory() = 0;
    virtual bool usesNextBackend() = 0;
    virtual bool isShellOpen() = 0;
    // A state update while the shell is mounted, else the change at once.
    virtual void applyChange(const std::function<void()>& change) = 0;
    virtual void showStatusNotice(const std::string& text) = 0;
    virtual void appendDebugLog(const std::string& line) = 0;
    virtual std::optional<RentalPoint> scopedPointOfWorkspace() = 0;
    virtual std::map<std::string, RentalPoint> mapRentalsToPoints() = 0;
    virtual std::optional<std::int64_t> employeeIdOfAdministrator() = 0;
    virtual QCoro::Task<CashPeriodBundle> loadCashPeriod(std::optional<std::int64_t> employeeId,
                                                         std::optional<Instant> from, std::optional<Instant> to,
                                                         std::optional<RentalPoint> point,
                                                         std::map<std::string, RentalPoint> pointMap) = 0;
};

// The local midnight of the instant's local day.
Instant cashPeriodDay(const Instant& at);

QCoro::Task<void> refreshCashScreenPeriod(std::shared_ptr<CashPeriodShell> shell, std::optional<Instant> from,
                                          std::optional<Instant> to);

}  // namespace nurv
