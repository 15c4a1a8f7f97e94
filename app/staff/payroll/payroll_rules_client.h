#pragma once
// The one client of the payroll endpoints under /api/payroll/: the signed-in
// user's bearer token, one session refresh and one repeat after a 401, the
// calculation and month snapshot downloads with their caches in app_meta
// (used when the server cannot be reached), the late shift-opening rules and
// penalties.

#include "core/base/clock.h"
#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/database/kept_create.h"
#include "core/database/main_database.h"
#include "core/net/api_client.h"
#include "core/text/money.h"
#include "session/records/auth_session.h"
#include "session/store/auth_session_store.h"
#include "staff/payroll/payroll_calculation.h"
#include "staff/payroll/payroll_snapshot.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kPenaltyUnconfirmedText =
    "Штраф отправлен, но сервер не подтвердил начисление. Обновите расчёт и проверьте штрафы сотрудника за месяц: "
    "если штрафа нет, начислите его снова с той же суммой и причиной, дважды он не начислится.";

// A penalty sent whose answer never came: the server may have booked it.
class PenaltyUnconfirmedError : public UnconfirmedCreateError {
public:
    PenaltyUnconfirmedError() : UnconfirmedCreateError(kPenaltyUnconfirmedText) {}
};

class PayrollRulesClient {
public:
    using RequestWithToken = std::function<QCoro::Task<Json>(std::string accessToken)>;
    // The shell's shared session refresh: one in flight, every caller waits.
    using SessionRefresh = std::function<QCoro::Task<void>()>;

    PayrollRulesClient(ApiClient& api, AuthSessionStore& sessions, MainDatabase& database, SessionRefresh refresh,
                       Clock& clock = Clock::system());

    QCoro::Task<std::string> payrollAccessToken();
    QCoro::Task<AuthSession> requireActivePayrollSession();
    QCoro::Task<Json> withPayrollSessionRetry(RequestWithToken request);

    QCoro::Task<Json> fetchPayrollCalculation(std::string employeeId, std::string period);
    QCoro::Task<Json> fetchPayrollCalculations(std::string period);

    QCoro::Task<PayrollCalculation> loadPayrollCalculation(std::string employeeId, std::string monthKey);
    QCoro::Task<std::optional<PayrollCalculation>> readCachedPayrollCalculation(std::string employeeId,
                                                                                std::string monthKey);
    QCoro::Task<PayrollCalculationsSnapshot> loadPayrollSnapshot(std::string monthKey, bool allowCacheFallback);
    QCoro::Task<std::optional<PayrollCalculationsSnapshot>> readCachedPayrollSnapshot(std::string monthKey);

    QCoro::Task<std::vector<Json>> listLateShiftRules();
    QCoro::Task<void> saveLateShiftRule(std::string pointServerId, bool enabled, int cutoffMinute, int graceMinutes,
                                        Money amount, std::string reason);
    // A penalty goes with an idempotency key, kept in app_meta for its
    // employee until the server answers: the same penalty charged again
    // within a day after a lost answer repeats the key and its first
    // moment, so the server books it once. A lost or unreadable answer raises
    // PenaltyUnconfirmedError; a refusal drops the key and passes through.
    QCoro::Task<void> createPayrollPenalty(std::string employeeServerId, Instant occurredAt,
                                           std::optional<std::string> pointServerId, std::string reason, Money amount);

private:
    QCoro::Task<Json> sendPayroll(std::string method, std::string path, ApiRequestOptions options);

    ApiClient& api_;
    AuthSessionStore& sessions_;
    MainDatabase& database_;
    SessionRefresh refresh_;
    Clock& clock_;
};

}  // namespace nurv
