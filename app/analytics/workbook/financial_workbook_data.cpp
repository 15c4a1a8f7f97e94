#include "analytics/workbook/financial_workbook_data.h"

#include "analytics/workbook/financial_classification.h"
#include "core/base/text.h"
#include "core/database/analytics_projection_state.h"
#include "core/database/main_database.h"
#include "core/errors/errors_compute.h"
#include "core/json/lenient_values.h"
#include "core/sqlite/sqlite_database.h"
#include "core/words/word_key.h"

#include <QString>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <set>

namespace nurv {

namespace {

constexpr const char* kBusinessWideRow = "Общие расходы бизнеса";

const Json& member(const Json& object, const char* key) {
    static const Json absent;
    if (!object.is_object()) return absent;
    const auto found = object.find(key);
    return found == object.end() ? absent : *found;
}

bool isPresent(const Json& object, const char* key) { return !member(object, key).is_null(); }

std::string trimmedText(const Json& value) { return trimText(jsonTextForm(value)); }

// The first key that is present (not missing, not null).
const Json& firstPresent(const Json& object, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        if (isPresent(object, key)) return member(object, key);
    }
    return member(object, "");
}

std::string firstNonEmpty(std::initializer_list<std::string> texts) {
    for (const std::string& text : texts) {
        std::string trimmed = trimText(text);
        if (!trimmed.empty()) return trimmed;
    }
    return std::string();
}

std::optional<Instant> readableMoment(const Json& value) {
    const std::optional<Instant> moment = readIsoMoment(trimmedText(value));
    if (!moment) return std::nullopt;
    return moment->toLocal();
}

std::optional<Instant> firstReadable(std::initializer_list<const Json*> values) {
    for (const Json* value : values) {
        if (std::optional<Instant> moment = readableMoment(*value)) return moment;
    }
    return std::nullopt;
}

std::string directoryName(const NameDirectory& directory, const std::string& key) {
    const auto found = directory.find(key);
    return found == directory.end() ? std::string() : found->second;
}

bool isDeletionWordText(const Json& value) {
    const std::string word = toLowerText(trimmedText(value));
    return word == "delete" || word == "deleted" || word == "removed" || word.find("удал") != std::string::npos;
}

Instant localMidnightOf(const QDate& date) {
    CalendarFields fields;
    fields.year = date.year();
    fields.month = date.month();
    fields.day = date.day();
    if (std::optional<Instant> midnight = Instant::fromLocalFields(fields)) return *midnight;
    fields.hour = 1;
    return Instant::fromLocalFields(fields).value_or(Instant());
}

struct AccrualAndCash {
    std::int64_t revenue = 0;
    std::int64_t operatingExpense = 0;
    std::int64_t payroll = 0;
    std::int64_t capex = 0;
    std::int64_t internal = 0;
    std::int64_t financing = 0;
    std::int64_t owner = 0;
    std::int64_t inflow = 0;
    std::int64_t outflow = 0;
    std::int64_t net = 0;
};

void addAccrual(AccrualAndCash& sums, const FinancialOperationRow& row) {
    if (row.financial_class == FinancialClass::operatingRevenue) sums.revenue += row.pnl_impact_minor;
    if (row.financial_class == FinancialClass::operatingExpense) sums.operatingExpense -= row.pnl_impact_minor;
    if (row.financial_class == FinancialClass::payroll) sums.payroll -= row.pnl_impact_minor;
}

void addCash(AccrualAndCash& sums, const FinancialOperationRow& row) {
    const std::int64_t flow = row.cash_flow_minor;
    if (row.financial_class == FinancialClass::capexInvestment) sums.capex -= flow;
    if (row.financial_class == FinancialClass::internalTransfer) sums.internal += flow;
    if (row.financial_class == FinancialClass::financing) sums.financing += flow;
    if (row.financial_class == FinancialClass::ownerContribution ||
        row.financial_class == FinancialClass::ownerWithdrawal) {
        sums.owner += flow;
    }
    if (flow > 0) sums.inflow += flow;
    if (flow < 0) sums.outflow -= flow;
    sums.net += flow;
}

}  // namespace

CashWorkbookSourceRow readCashWorkbookSourceRow(const Json& cachedRow, const NameDirectory& userNames,
                                                const NameDirectory& employeeNames, const NameDirectory& pointNames) {
    const Json& text = member(cachedRow, "payload_json");
    const Json payload =
        decodePayloadMap(text.is_string() ? std::optional<std::string>(text.get<std::string>()) : std::nullopt);
    CashWorkbookSourceRow row;
    row.entity_id = trimmedText(member(cachedRow, "entity_id"));
    row.created_at = firstReadable(
        {&member(payload, "created_at"), &member(payload, "inserted_at"), &member(cachedRow, "changed_at")});
    const Json created = row.created_at ? Json(row.created_at->toIso8601()) : Json();
    row.operation_at = firstReadable({&member(payload, "date"), &member(cachedRow, "business_date"),
                                      &member(payload, "occurred_at"), &created})
                           .value_or(localMidnightOf(QDate(1970, 1, 1)));
    row.updated_at = firstReadable({&member(payload, "updated_at"), &member(cachedRow, "changed_at"), &created});
    row.type = jsonTextForm(member(payload, "type"));
    row.amount_minor =
        std::llabs(toMinorUnitsLenient(firstPresent(payload, {"amount", "original_amount", "final_amount"})));
    row.category = trimmedText(member(payload, "category"));
    row.source_type = trimmedText(firstPresent(payload, {"entity_type", "source_type"}));
    row.subcategory = firstNonEmpty({jsonTextForm(member(payload, "subcategory")),
                                     jsonTextForm(member(payload, "category_code")), row.source_type});
    row.point_id = trimmedText(member(payload, "point_id"));
    row.point = firstNonEmpty({jsonTextForm(member(payload, "point_name")), directoryName(pointNames, row.point_id)});
    row.employee_id = trimmedText(member(payload, "employee_id"));
    row.employee =
        firstNonEmpty({jsonTextForm(member(payload, "employee_name")), directoryName(employeeNames, row.employee_id)});
    row.counterparty =
        firstNonEmpty({jsonTextForm(member(payload, "counterparty")), jsonTextForm(member(payload, "recipient_name")),
                       jsonTextForm(member(payload, "client_name")), row.employee});
    row.payment_method = trimmedText(firstPresent(payload, {"payment_method", "payment_type"}));
    row.comment = trimmedText(firstPresent(payload, {"comment", "description"}));
    const std::string actorUserId = trimmedText(firstPresent(payload, {"modified_by_user_id", "actor_user_id"}));
    row.actor =
        firstNonEmpty({jsonTextForm(member(payload, "actor_name")), jsonTextForm(member(payload, "modified_by_name")),
                       directoryName(userNames, actorUserId)});
    row.period_at = row.operation_at;
    row.period_basis = "Дата операции";
    for (const char* key : {"accounting_period", "expense_period", "period_date", "payroll_period_start", "period_from",
                            "accrual_period"}) {
        if (std::optional<Instant> period = readableMoment(member(payload, key))) {
            row.period_at = *period;
            row.period_basis = std::string("Структурированный период: ") + key;
            break;
        }
    }
    row.deleted = isDeletionWordText(member(cachedRow, "operation")) ||
                  !trimmedText(member(payload, "deleted_at")).empty() || parseBoolLenient(member(payload, "deleted")) ||
                  parseBoolLenient(member(payload, "is_deleted")) || isDeletionWordText(member(payload, "status"));
    row.revision =
        toIntLenient(isPresent(payload, "revision") ? member(payload, "revision") : member(cachedRow, "revision"), 1);
    return row;
}

FinancialWorkbookData buildFinancialWorkbookData(const QDate& from, const QDate& to,
                                                 const std::vector<CashWorkbookSourceRow>& rows,
                                                 const std::string& pointReference, const std::string& pointName,
                                                 const Clock& clock) {
    const QDate start = std::min(from, to);
    const QDate end = std::max(from, to);
    std::vector<FinancialOperationRow> classified;
    classified.reserve(rows.size());
    for (const CashWorkbookSourceRow& row : rows) classified.push_back(classifyWorkbookOperation(row));
    classified = markDuplicateOperations(std::move(classified));

    const std::string pointKey = trimText(pointReference);
    const std::string nameKey = normaliseWordKey(pointName);
    std::vector<FinancialOperationRow> pointRows;
    for (FinancialOperationRow& row : classified) {
        const bool passes = (pointKey.empty() && nameKey.empty()) ||
                            (!pointKey.empty() && trimText(row.point_id) == pointKey) ||
                            (!nameKey.empty() && normaliseWordKey(row.point) == nameKey);
        if (passes) pointRows.push_back(std::move(row));
    }
    const auto inRange = [&](const QDate& day) { return day >= start && day <= end; };

    std::vector<FinancialOperationRow> periodRows;
    for (const FinancialOperationRow& row : pointRows) {
        if (inRange(row.operation_date) || inRange(row.accounting_period)) periodRows.push_back(row);
    }
    std::stable_sort(periodRows.begin(), periodRows.end(),
                     [](const FinancialOperationRow& a, const FinancialOperationRow& b) {
                         if (a.operation_date != b.operation_date) return a.operation_date < b.operation_date;
                         const Instant ca = a.created_at.value_or(localMidnightOf(a.operation_date));
                         const Instant cb = b.created_at.value_or(localMidnightOf(b.operation_date));
                         if (ca != cb) return ca < cb;
                         return QString::fromStdString(a.id) < QString::fromStdString(b.id);
                     });

    FinancialWorkbookData data;
    data.date_from = start;
    data.date_to = end;
    data.point_name = pointName;
    data.generated_at = clock.now().toLocal();

    const auto sameMonth = [](const QDate& day, const QDate& month) {
        return day.year() == month.year() && day.month() == month.month();
    };
    for (QDate month(start.year(), start.month(), 1); month <= QDate(end.year(), end.month(), 1);
         month = month.addMonths(1)) {
        AccrualAndCash sums;
        for (const FinancialOperationRow& row : pointRows) {
            if (row.deleted) continue;
            if (inRange(row.accounting_period) && sameMonth(row.accounting_period, month)) addAccrual(sums, row);
            if (inRange(row.operation_date) && sameMonth(row.operation_date, month)) addCash(sums, row);
        }
        FinancialMonthRow monthRow;
        monthRow.month = month;
        monthRow.revenue_minor = sums.revenue;
        monthRow.operating_expense_minor = sums.operatingExpense;
        monthRow.payroll_minor = sums.payroll;
        monthRow.operating_profit_minor = sums.revenue - sums.operatingExpense - sums.payroll;
        monthRow.capex_minor = sums.capex;
        monthRow.internal_movement_minor = sums.internal;
        monthRow.financing_minor = sums.financing;
        monthRow.owner_movement_minor = sums.owner;
        monthRow.cash_inflow_minor = sums.inflow;
        monthRow.cash_outflow_minor = sums.outflow;
        monthRow.net_cash_flow_minor = sums.inflow - sums.outflow;
        for (const FinancialOperationRow& row : periodRows) {
            if (!sameMonth(row.operation_date, month)) continue;
            if (operationNeedsReview(row)) ++monthRow.review_count;
            if (row.backdated_days > 1) ++monthRow.backdated_count;
            if (!row.duplicate_group_id.empty()) ++monthRow.duplicate_count;
        }
        data.months.push_back(monthRow);
    }

    std::set<QString> names;
    for (const FinancialOperationRow& row : pointRows) {
        const std::string name = trimText(row.point);
        names.insert(QString::fromStdString(name.empty() ? std::string(kBusinessWideRow) : name));
    }
    if (!trimText(pointName).empty()) names.insert(QString::fromStdString(trimText(pointName)));
    for (const QString& qname : names) {
        const std::string name = qname.toStdString();
        const bool businessWide = name == kBusinessWideRow;
        const auto ofPoint = [&](const FinancialOperationRow& row) {
            const std::string point = trimText(row.point);
            return businessWide ? point.empty() : point == name;
        };
        AccrualAndCash sums;
        for (const FinancialOperationRow& row : pointRows) {
            if (!ofPoint(row) || row.deleted) continue;
            if (inRange(row.accounting_period)) addAccrual(sums, row);
            if (inRange(row.operation_date)) addCash(sums, row);
        }
        FinancialPointRow pointRow;
        pointRow.point = name;
        pointRow.revenue_minor = sums.revenue;
        pointRow.operating_expense_minor = sums.operatingExpense;
        pointRow.payroll_minor = sums.payroll;
        pointRow.operating_profit_minor = sums.revenue - sums.operatingExpense - sums.payroll;
        pointRow.capex_minor = sums.capex;
        pointRow.net_cash_flow_minor = sums.net;
        for (const FinancialOperationRow& row : periodRows) {
            if (ofPoint(row) && operationNeedsReview(row)) ++pointRow.review_count;
        }
        pointRow.row_type = businessWide ? kBusinessWideRow : "Точка";
        data.points.push_back(pointRow);
    }
    data.operations = std::move(periodRows);
    return data;
}

FinancialWorkbookData FinancialWorkbookReader::loadFinancialWorkbookData(const QDate& from, const QDate& to,
                                                                         const std::string& pointReference,
                                                                         const std::string& pointName) const {
    const std::shared_ptr<SqliteDatabase> db = database_.open();
    NameDirectory pointNames;
    NameDirectory employeeNames;
    NameDirectory userNames;
    std::vector<Json> cashRows;
    bool consistent = false;
    for (int attempt = 0; attempt < 2 && !consistent; ++attempt) {
        const std::int64_t before = readReportSourceGeneration(*db);
        pointNames = loadPointNames(*db);
        employeeNames = loadEmployeeNames(*db);
        userNames = loadUserDisplayNames(*db);
        cashRows = db->query(
            "SELECT entity_id, payload_json, operation, revision, changed_at, business_date FROM next_entity_cache "
            "WHERE entity_type IN ('cash_operations', 'cash/operations') "
            "ORDER BY business_date ASC, changed_at ASC, entity_id ASC");
        if (afterReads_) afterReads_(*db);
        consistent = readReportSourceGeneration(*db) == before;
    }
    if (!consistent) throw AnalyticsCashChangedError();
    std::vector<CashWorkbookSourceRow> rows;
    rows.reserve(cashRows.size());
    for (const Json& row : cashRows)
        rows.push_back(readCashWorkbookSourceRow(row, userNames, employeeNames, pointNames));
    return buildFinancialWorkbookData(from, to, rows, pointReference, pointName, clock_);
}

}  // namespace nurv
