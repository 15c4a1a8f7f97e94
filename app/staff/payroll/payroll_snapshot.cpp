#include "staff/payroll/payroll_snapshot.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/errors/errors_http.h"
#include "core/errors/person_error_text.h"
#include "core/json/lenient_values.h"

#include <algorithm>
#include <cmath>
#include <regex>
#include <set>
#include <utility>

namespace nurv {

namespace {

const char* const kSnapshotStructureMessage = "Серверный снимок зарплаты имеет некорректную структуру.";
const char* const kCheckFailedText = "Не удалось проверить полный серверный расчёт зарплаты.";
const char* const kNoConnectionText = "Нет связи с сервером и нет проверенного снимка за этот месяц.";

std::string trimmedMember(const Json& object, const char* key) {
    return object.contains(key) ? trimText(jsonTextForm(object.at(key))) : std::string();
}

bool isWholeNonNegativeNumber(const Json& value) {
    if (value.is_number_unsigned()) return true;
    if (value.is_number_integer()) return value.get<std::int64_t>() >= 0;
    if (!value.is_number_float()) return false;
    const double number = value.get<double>();
    return std::isfinite(number) && number >= 0 && std::floor(number) == number;
}

bool isMonthKey(const std::string& key) {
    static const std::regex pattern("^([0-9]{4})-(0[1-9]|1[0-2])$");
    return std::regex_match(key, pattern);
}

}  // namespace

PayrollCalculationsSnapshot parsePayrollSnapshot(const Json& object, Instant loadedAt, bool fromCache) {
    if (!object.is_object()) throw FormatError(kSnapshotStructureMessage);
    PayrollCalculationsSnapshot snapshot;
    snapshot.payroll_period = trimmedMember(object, "payroll_period");
    snapshot.calculation_version = trimmedMember(object, "calculation_version");
    snapshot.scope = trimmedMember(object, "scope");
    snapshot.snapshot_hash = toLowerText(trimmedMember(object, "snapshot_hash"));
    snapshot.fromCache = fromCache;
    const Json count = object.value("employee_count", Json());
    const Json ids = object.value("employee_ids", Json());
    const Json items = object.value("items", Json());
    if (!isPayrollPeriodText(snapshot.payroll_period) || snapshot.calculation_version.empty() ||
        (snapshot.scope != "all_active_employees" && snapshot.scope != "own_employee") ||
        !isWholeNonNegativeNumber(count) || !ids.is_array() || !items.is_array() ||
        !isPayrollHashText(snapshot.snapshot_hash)) {
        throw FormatError(kSnapshotStructureMessage);
    }
    for (const Json& id : ids) {
        std::string text = trimText(jsonTextForm(id));
        if (text.empty()) throw FormatError("Серверный снимок зарплаты содержит пустой идентификатор сотрудника.");
        snapshot.employee_ids.push_back(std::move(text));
    }
    for (std::size_t i = 1; i < snapshot.employee_ids.size(); ++i) {
        if (!(snapshot.employee_ids[i - 1] < snapshot.employee_ids[i]))
            throw FormatError("Серверный снимок зарплаты содержит повтор или нарушенный порядок сотрудников.");
    }
    for (const Json& element : items) {
        if (!element.is_object()) throw FormatError("Серверный снимок зарплаты содержит некорректный расчёт.");
        PayrollCalculation item = parsePayrollCalculation(element, loadedAt, fromCache);
        checkPayrollCalculation(item, item.employee_id, snapshot.payroll_period);
        if (item.calculation_version != snapshot.calculation_version)
            throw FormatError("Версии расчётов в серверном снимке зарплаты не совпадают.");
        snapshot.items.push_back(std::move(item));
    }
    const double declared = count.get<double>();
    bool complete = declared == static_cast<double>(snapshot.employee_ids.size()) &&
                    declared == static_cast<double>(snapshot.items.size());
    for (std::size_t i = 0; complete && i < snapshot.items.size(); ++i)
        complete = snapshot.items[i].employee_id == snapshot.employee_ids[i];
    if (!complete) throw FormatError("Сервер вернул неполный снимок зарплаты.");
    if (snapshot.snapshot_hash != payrollSnapshotHash(snapshot.items))
        throw FormatError("Контрольный хеш серверного снимка зарплаты не совпадает.");
    return snapshot;
}

std::string payrollSnapshotHash(const std::vector<PayrollCalculation>& items) {
    std::vector<std::pair<std::string, std::string>> pairs;
    pairs.reserve(items.size());
    for (const PayrollCalculation& item : items) pairs.emplace_back(item.employee_id, item.calculation_hash);
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Json list = Json::array();
    for (const auto& [employee, hash] : pairs) {
        Json entry = Json::object();
        entry["calculation_hash"] = hash;
        entry["employee_id"] = employee;
        list.push_back(std::move(entry));
    }
    return sha256HexOfText(list.dump());
}

Json payrollSnapshotToJson(const PayrollCalculationsSnapshot& snapshot) {
    Json json = Json::object();
    json["payroll_period"] = snapshot.payroll_period;
    json["calculation_version"] = snapshot.calculation_version;
    json["scope"] = snapshot.scope;
    json["employee_count"] = snapshot.employee_ids.size();
    json["employee_ids"] = Json(snapshot.employee_ids);
    Json items = Json::array();
    for (const PayrollCalculation& item : snapshot.items) items.push_back(payrollCalculationToJson(item));
    json["items"] = std::move(items);
    json["snapshot_hash"] = snapshot.snapshot_hash;
    return json;
}

std::string payrollSnapshotCacheKey(const std::string& userId, const std::string& monthKey) {
    return "next_payroll_calculations_v1:" + trimText(userId) + ":" + trimText(monthKey);
}

std::string payrollSnapshotCacheValue(const PayrollCalculationsSnapshot& snapshot, Instant loadedAt) {
    Json entry = Json::object();
    entry["loaded_at"] = loadedAt.toUtc().toIso8601();
    entry["snapshot"] = payrollSnapshotToJson(snapshot);
    return entry.dump();
}

std::optional<PayrollCalculationsSnapshot> payrollSnapshotFromCacheValue(const std::optional<std::string>& value,
                                                                         const std::string& monthKey) {
    if (!value || trimText(*value).empty()) return std::nullopt;
    try {
        const Json entry = Json::parse(*value);
        if (!entry.is_object() || !entry.value("snapshot", Json()).is_object()) return std::nullopt;
        const Json loaded = entry.value("loaded_at", Json());
        const std::optional<Instant> loadedAt =
            loaded.is_string() ? Instant::parseIso8601(loaded.get<std::string>()) : std::nullopt;
        if (!loadedAt) return std::nullopt;
        PayrollCalculationsSnapshot snapshot = parsePayrollSnapshot(entry.at("snapshot"), *loadedAt, true);
        if (snapshot.payroll_period != trimText(monthKey)) return std::nullopt;
        return snapshot;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<std::string> previousPayrollMonths(const std::string& monthKey) {
    std::vector<std::string> months;
    if (!isMonthKey(monthKey)) return months;
    int year = std::stoi(monthKey.substr(0, 4));
    int month = std::stoi(monthKey.substr(5, 2));
    for (int step = 0; step < 12; ++step) {
        if (--month == 0) {
            month = 12;
            --year;
        }
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d", year, month);
        if (std::string(text) < "2026-09") break;
        months.emplace_back(text);
    }
    return months;
}

void verifySnapshotCoversDeviceEmployees(const PayrollCalculationsSnapshot& snapshot,
                                         const std::vector<std::string>& deviceEmployeeServerIds) {
    std::set<std::string> device;
    for (const std::string& id : deviceEmployeeServerIds) {
        const std::string trimmed = trimText(id);
        if (!trimmed.empty()) device.insert(trimmed);
    }
    const std::set<std::string> served(snapshot.employee_ids.begin(), snapshot.employee_ids.end());
    if (device.size() != deviceEmployeeServerIds.size() || device != served)
        throw FormatError("Список сотрудников на устройстве не совпадает с полным серверным расчётом.");
    for (const PayrollCalculation& item : snapshot.items) checkPayrollBreakdown(item);
}

bool isPayrollCacheFallbackFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiHttpError& http) {
        return http.status() == 408 || http.status() == 429 || http.status() >= 500;
    } catch (const DeadlineExceededError&) {
        return true;
    } catch (const HttpClientError&) {
        return true;
    } catch (const ApiOfflineError&) {
        return true;
    } catch (...) {
        return false;
    }
}

std::string payrollSnapshotErrorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiHttpError& http) {
        if (http.status() == 403) return "Нет доступа к полному серверному расчёту зарплаты.";
        if (http.status() == 422) return "Сервер не может безопасно собрать полный расчёт за этот месяц.";
        if (http.status() >= 500) return "Сервер временно не смог собрать полный расчёт зарплаты.";
        return kCheckFailedText;
    } catch (const DeadlineExceededError&) {
        return kNoConnectionText;
    } catch (const HttpClientError&) {
        return kNoConnectionText;
    } catch (const ApiOfflineError&) {
        return kNoConnectionText;
    } catch (const FormatError& format) {
        // A blank reason gives the check's own sentence, not a general one.
        const bool blank = trimText(format.what()).empty();  // what-for-code: only its blankness is read
        return blank ? kCheckFailedText : trimText(personErrorText(format));
    } catch (const StateError& state) {
        const bool blank = trimText(state.what()).empty();  // what-for-code: only its blankness is read
        return blank ? kCheckFailedText : trimText(personErrorText(state));
    } catch (...) {
        return kCheckFailedText;
    }
}

}  // namespace nurv
