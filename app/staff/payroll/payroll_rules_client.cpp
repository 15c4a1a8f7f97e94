#include "staff/payroll/payroll_rules_client.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/database/kept_create.h"
#include "core/records/money_value.h"
#include "core/sqlite/sqlite_database.h"
#include "session/records/session_texts.h"
#include "session/signin/session_calls.h"

#include <QByteArray>

#include <chrono>
#include <exception>
#include <utility>

namespace nurv {

namespace {

constexpr std::chrono::seconds kCalculationDeadline{20};
constexpr std::chrono::seconds kSnapshotDeadline{40};
constexpr std::chrono::seconds kRulesDeadline{25};
constexpr std::chrono::hours kUnconfirmedPenaltyWindow{24};
const char* const kBadMonthMessage = "Некорректный месяц расчёта зарплаты.";

ApiRequestOptions oneAttempt(Duration deadline) {
    ApiRequestOptions options;
    options.attempts = 1;
    options.timeout = deadline;
    return options;
}

std::string unconfirmedPenaltyKey(const std::string& employeeId) { return "payroll_penalty_unconfirmed:" + employeeId; }

}  // namespace

PayrollRulesClient::PayrollRulesClient(ApiClient& api, AuthSessionStore& sessions, MainDatabase& database,
                                       SessionRefresh refresh, Clock& clock)
    : api_(api), sessions_(sessions), database_(database), refresh_(std::move(refresh)), clock_(clock) {}

QCoro::Task<std::string> PayrollRulesClient::payrollAccessToken() {
    const std::optional<AuthSession> session = co_await sessions_.loadAuthSession();
    const std::string token = session ? trimText(session->tokens.accessToken) : std::string();
    if (token.empty()) throw StateError(kNoActiveSessionText);
    co_return token;
}

QCoro::Task<AuthSession> PayrollRulesClient::requireActivePayrollSession() {
    const std::optional<AuthSession> session = co_await sessions_.loadAuthSession();
    if (!session || trimText(session->user.id).empty() || trimText(session->tokens.accessToken).empty())
        throw StateError(kNoActiveSessionText);
    co_return *session;
}

QCoro::Task<Json> PayrollRulesClient::withPayrollSessionRetry(RequestWithToken request) {
    const std::string first = co_await payrollAccessToken();
    std::exception_ptr failure;
    try {
        co_return co_await request(first);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!isUnauthorizedFailure(failure) || !refresh_) std::rethrow_exception(failure);
    co_await refresh_();
    const std::string renewed = co_await payrollAccessToken();
    co_return co_await request(renewed);
}

QCoro::Task<Json> PayrollRulesClient::sendPayroll(std::string method, std::string path, ApiRequestOptions options) {
    ApiClient* api = &api_;
    RequestWithToken request = [api, method, path, options](std::string token) -> QCoro::Task<Json> {
        ApiRequestOptions withToken = options;
        withToken.accessToken = std::move(token);
        return api->requestApiJson(method, path, std::move(withToken));
    };
    co_return co_await withPayrollSessionRetry(std::move(request));
}

QCoro::Task<Json> PayrollRulesClient::fetchPayrollCalculation(std::string employeeId, std::string period) {
    ApiRequestOptions options = oneAttempt(kCalculationDeadline);
    options.query = QueryParameters{{"employee_id", trimText(employeeId)}, {"period", trimText(period)}};
    co_return co_await sendPayroll("GET", "/api/payroll/calculation", std::move(options));
}

QCoro::Task<Json> PayrollRulesClient::fetchPayrollCalculations(std::string period) {
    ApiRequestOptions options = oneAttempt(kSnapshotDeadline);
    options.query = QueryParameters{{"period", trimText(period)}};
    co_return co_await sendPayroll("GET", "/api/payroll/calculations", std::move(options));
}

QCoro::Task<PayrollCalculation> PayrollRulesClient::loadPayrollCalculation(std::string employeeId,
                                                                           std::string monthKey) {
    const std::string employee = trimText(employeeId);
    const std::string month = trimText(monthKey);
    if (employee.empty()) throw StateError("У сотрудника нет серверного идентификатора.");
    if (!isPayrollPeriodText(month)) throw StateError(kBadMonthMessage);
    std::exception_ptr failure;
    try {
        const Json answer = co_await fetchPayrollCalculation(employee, month);
        PayrollCalculation calculation = parsePayrollCalculation(answer, clock_.now().toUtc(), false);
        checkPayrollCalculation(calculation, employee, month);
        writeAppMetaValue(database_, payrollCalculationCacheKey(employee, month),
                          payrollCalculationCacheValue(calculation));
        co_return calculation;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!isPayrollCacheFallbackFailure(failure)) std::rethrow_exception(failure);
    std::optional<PayrollCalculation> cached = co_await readCachedPayrollCalculation(employee, month);
    if (!cached) std::rethrow_exception(failure);
    co_return std::move(*cached);
}

QCoro::Task<std::optional<PayrollCalculation>> PayrollRulesClient::readCachedPayrollCalculation(std::string employeeId,
                                                                                                std::string monthKey) {
    std::optional<std::string> value;
    try {
        value = readAppMetaValue(database_, payrollCalculationCacheKey(employeeId, monthKey));
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    co_return payrollCalculationFromCacheValue(value, employeeId, monthKey);
}

QCoro::Task<PayrollCalculationsSnapshot> PayrollRulesClient::loadPayrollSnapshot(std::string monthKey,
                                                                                 bool allowCacheFallback) {
    const std::string month = trimText(monthKey);
    if (!isPayrollPeriodText(month)) throw StateError(kBadMonthMessage);
    const AuthSession session = co_await requireActivePayrollSession();
    const std::string userId = trimText(session.user.id);
    std::exception_ptr failure;
    try {
        const Json answer = co_await fetchPayrollCalculations(month);
        const std::optional<AuthSession> after = co_await sessions_.loadAuthSession();
        if (!after || trimText(after->user.id) != userId)
            throw StateError("Пользователь изменился во время загрузки расчёта зарплаты.");
        const Instant loadedAt = clock_.now().toUtc();
        PayrollCalculationsSnapshot snapshot = parsePayrollSnapshot(answer, loadedAt, false);
        if (snapshot.payroll_period != month) throw FormatError("Сервер вернул снимок зарплаты за другой месяц.");
        writeAppMetaValue(database_, payrollSnapshotCacheKey(userId, month),
                          payrollSnapshotCacheValue(snapshot, loadedAt));
        co_return snapshot;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!allowCacheFallback || !isPayrollCacheFallbackFailure(failure)) std::rethrow_exception(failure);
    std::optional<PayrollCalculationsSnapshot> cached = co_await readCachedPayrollSnapshot(month);
    if (!cached) std::rethrow_exception(failure);
    co_return std::move(*cached);
}

QCoro::Task<std::optional<PayrollCalculationsSnapshot>> PayrollRulesClient::readCachedPayrollSnapshot(
    std::string monthKey) {
    const std::string month = trimText(monthKey);
    if (!isPayrollPeriodText(month)) co_return std::nullopt;
    std::optional<std::string> value;
    try {
        const std::optional<AuthSession> session = co_await sessions_.loadAuthSession();
        const std::string userId = session ? trimText(session->user.id) : std::string();
        if (userId.empty()) co_return std::nullopt;
        value = readAppMetaValue(database_, payrollSnapshotCacheKey(userId, month));
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    co_return payrollSnapshotFromCacheValue(value, month);
}

QCoro::Task<std::vector<Json>> PayrollRulesClient::listLateShiftRules() {
    const Json answer = co_await sendPayroll("GET", "/api/payroll/late-shift-rules", oneAttempt(kRulesDeadline));
    std::vector<Json> rules;
    const Json items = answer.value("items", Json());
    if (!items.is_array()) co_return rules;
    for (const Json& item : items) {
        if (item.is_object()) rules.push_back(item);
    }
    co_return rules;
}

QCoro::Task<void> PayrollRulesClient::saveLateShiftRule(std::string pointServerId, bool enabled, int cutoffMinute,
                                                        int graceMinutes, Money amount, std::string reason) {
    ApiRequestOptions options = oneAttempt(kRulesDeadline);
    Json body = Json::object();
    body["enabled"] = enabled;
    body["cutoff_minute"] = cutoffMinute;
    body["grace_minutes"] = graceMinutes;
    body["amount"] = moneyJsonReal(amount);
    body["reason"] = trimText(reason);
    options.body = std::move(body);
    // The id is one path segment, whatever it holds.
    const std::string segment = QByteArray::fromStdString(trimText(pointServerId)).toPercentEncoding().toStdString();
    co_await sendPayroll("PUT", "/api/payroll/late-shift-rules/" + segment, std::move(options));
}

QCoro::Task<void> PayrollRulesClient::createPayrollPenalty(std::string employeeServerId, Instant occurredAt,
                                                           std::optional<std::string> pointServerId, std::string reason,
                                                           Money amount) {
    ApiRequestOptions options = oneAttempt(kRulesDeadline);
    Json body = Json::object();
    body["employee_id"] = trimText(employeeServerId);
    const std::string point = pointServerId ? trimText(*pointServerId) : std::string();
    if (!point.empty()) body["point_id"] = point;
    body["amount"] = moneyJsonReal(amount);
    body["reason"] = trimText(reason);
    // Without a session nothing goes out, and nothing is left unconfirmed.
    co_await payrollAccessToken();
    // The same penalty still unconfirmed keeps its key and first moment.
    KeptCreate create{unconfirmedPenaltyKey(trimText(employeeServerId)), body, occurredAt, kUnconfirmedPenaltyWindow};
    const KeptCreateIds kept = keepCreateIds(database_, create, [] {
        return Json{{"idempotency_key", generateUuidV4()}};
    });
    body["occurred_at"] = kept.firstAt.toUtc().toIso8601();
    body["idempotency_key"] = kept.ids.at("idempotency_key");
    options.body = std::move(body);
    std::exception_ptr failure;
    try {
        co_await sendPayroll("POST", "/api/payroll/penalties", std::move(options));
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        settleKeptCreate(database_, create.name, failure, kPenaltyUnconfirmedText);
    } catch (const UnconfirmedCreateError&) {
        throw PenaltyUnconfirmedError();
    }
}

}  // namespace nurv
