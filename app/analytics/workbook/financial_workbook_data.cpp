/*
 * Loads cached cash operations and folds them into month rows, point rows and a sorted operation
 * list. The reader decodes each payload into a source row with names from three directories;
 * buildFinancialWorkbookData then classifies, marks duplicates, filters by point and period, and
 * sums. Profit figures follow the accounting period while cash figures follow the operation date,
 * so one operation may land in two months. A source generation read before and after loading
 * guards against data that changes midway. One LocalDayMemo is passed through reading, classifying
 * and building.
 */
#include "analytics/workbook/financial_workbook_data.h"

#include "analytics/workbook/financial_classification.h"
#include "analytics/workbook/local_day_memo.h"
#include "core/base/text.h"
#include "core/database/analytics_projection_state.h"
#include "core/database/main_database.h"
#include "core/errors/errors_compute.h"
#include "core/json/lenient_values.h"
#include "core/sqlite/sqlite_database.h"
#include "core/words/cash_payload_words.h"
#include "core/words/word_key.h"

#include <QString>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <set>
#include <string_view>

namespace nurv {

namespace {

// Serves as the name and the type of the point row that gathers operations without a point.
constexpr const char* kBusinessWideRow = "Общие расходы бизнеса";

// A member by a scan that compares lengths first: a cached row's payload is
// asked for some thirty keys, and the map's own lookup measures the key's
// length at every comparison.
const Json& member(const Json& object, std::string_view key) {
    // One shared null stands for a missing key and for a value that is no object, so callers get a
    // reference either way and need no separate check. A reference to a found value lasts only as
    // long as the object it came from.
    static const Json absent;
    if (!object.is_object()) return absent;
    for (const auto& [name, value] : object.get_ref<const Json::object_t&>()) {
        if (name.size() == key.size() && std::string_view(name) == key) return value;
    }
    return absent;
}

bool isPresent(const Json& object, std::string_view key) { return !member(object, key).is_null(); }

std::string trimmedText(const Json& value) { return trimText(jsonTextForm(value)); }

// The first key that is present (not missing, not null).
const Json& firstPresent(const Json& object, std::initializer_list<std::string_view> keys) {
    // Presence decides, not content: with an empty "comment" and a filled "description" the empty
    // comment is taken. firstNonEmpty is the one that passes over blanks.
    for (std::string_view key : keys) {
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

bool isDayDigit(char c) { return c >= '0' && c <= '9'; }

// A plain "YYYY-MM-DD" day, which reads as that day's first local moment.
std::optional<QDate> plainDay(const std::string& text) {
    // The shape is checked before the numbers are parsed, so std::stoi gets nothing but digits and
    // cannot throw. A day that the calendar lacks, such as 2025-02-30, is refused by isValid.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!isDayDigit(text[i])) return std::nullopt;
    }
    const QDate day(std::stoi(text.substr(0, 4)), std::stoi(text.substr(5, 2)), std::stoi(text.substr(8, 2)));
    if (!day.isValid()) return std::nullopt;
    return day;
}

// A bare day is caught before the ISO reader and becomes local midnight, so "2025-03-05" stays 5
// March in local time. Null or unreadable text gives nothing, which lets the caller try its next
// candidate.
std::optional<Instant> readableMoment(const Json& value, LocalDayMemo& days) {
    if (value.is_null()) return std::nullopt;
    const std::string text = trimmedText(value);
    if (const std::optional<QDate> day = plainDay(text)) return days.midnightOf(*day).toLocal();
    const std::optional<Instant> moment = readIsoMoment(text);
    if (!moment) return std::nullopt;
    return moment->toLocal();
}

// The order of the list is the priority. An unreadable value is skipped like a missing one. The
// pointers must not be null.
std::optional<Instant> firstReadable(std::initializer_list<const Json*> values, LocalDayMemo& days) {
    for (const Json* value : values) {
        if (std::optional<Instant> moment = readableMoment(*value, days)) return moment;
    }
    return std::nullopt;
}

// An unknown key gives an empty text, which firstNonEmpty then passes over.
std::string directoryName(const NameDirectory& directory, const std::string& key) {
    const auto found = directory.find(key);
    return found == directory.end() ? std::string() : found->second;
}

// The English words must match whole, while the Russian stem may stand anywhere, which covers
// "удалён" and "удалено" alike.
bool isDeletionWordText(const Json& value) {
    const std::string word = toLowerText(trimmedText(value));
    return word == "delete" || word == "deleted" || word == "removed" || word.find("удал") != std::string::npos;
}

// The first three sums are filled by addAccrual, the rest by addCash. Costs, investments and
// outflow are kept as positive numbers when money goes out; internal, financing, owner and net
// keep their sign.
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

// Costs have a negative profit effect, so subtracting turns them positive: -5000 raises the
// expense by 5000, and a positive effect in the same class lowers it.
void addAccrual(AccrualAndCash& sums, const FinancialOperationRow& row) {
    if (row.financial_class == FinancialClass::operatingRevenue) sums.revenue += row.pnl_impact_minor;
    if (row.financial_class == FinancialClass::operatingExpense) sums.operatingExpense -= row.pnl_impact_minor;
    if (row.financial_class == FinancialClass::payroll) sums.payroll -= row.pnl_impact_minor;
}

// Every flow also enters inflow or outflow whatever its class, so a transfer or a loan shows up in
// the cash totals although it is no profit. Flows of 5000 and -2000 give inflow 5000, outflow 2000
// and net 3000.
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

// The columns of one cached cash operation, its payload decoded.
struct CachedCashColumns {
    Json payload;
    Json entity_id;
    Json operation;
    Json revision;
    Json changed_at;
    Json business_date;
};

// Declared ahead because the public reader between the two unnamed namespaces calls it before its
// body appears.
CashWorkbookSourceRow readCachedCashColumns(const CachedCashColumns& cached, const NameDirectory& userNames,
                                            const NameDirectory& employeeNames, const NameDirectory& pointNames,
                                            LocalDayMemo& days);

}  // namespace

// For a single row; the day memo lasts for this call only.
CashWorkbookSourceRow readCashWorkbookSourceRow(const Json& cachedRow, const NameDirectory& userNames,
                                                const NameDirectory& employeeNames, const NameDirectory& pointNames) {
    LocalDayMemo days;
    return readCashWorkbookSourceRow(cachedRow, userNames, employeeNames, pointNames, days);
}

CashWorkbookSourceRow readCashWorkbookSourceRow(const Json& cachedRow, const NameDirectory& userNames,
                                                const NameDirectory& employeeNames, const NameDirectory& pointNames,
                                                LocalDayMemo& days) {
    // A payload that is not text is treated as absent. The row is still produced, from the
    // remaining columns and the defaults.
    const Json& text = member(cachedRow, "payload_json");
    CachedCashColumns columns;
    columns.payload =
        decodePayloadMap(text.is_string() ? std::optional<std::string>(text.get<std::string>()) : std::nullopt);
    columns.entity_id = member(cachedRow, "entity_id");
    columns.operation = member(cachedRow, "operation");
    columns.revision = member(cachedRow, "revision");
    columns.changed_at = member(cachedRow, "changed_at");
    columns.business_date = member(cachedRow, "business_date");
    return readCachedCashColumns(columns, userNames, employeeNames, pointNames, days);
}

namespace {

CashWorkbookSourceRow readCachedCashColumns(const CachedCashColumns& cached, const NameDirectory& userNames,
                                            const NameDirectory& employeeNames, const NameDirectory& pointNames,
                                            LocalDayMemo& days) {
    const Json& payload = cached.payload;
    CashWorkbookSourceRow row;
    row.entity_id = trimmedText(cached.entity_id);
    // Settled first, because the operation date falls back on it. If neither the date candidates
    // nor the created candidates are readable, the operation is dated 1 January 1970 and the
    // created moment stays empty.
    row.created_at =
        firstReadable({&member(payload, "created_at"), &member(payload, "inserted_at"), &cached.changed_at}, days);
    // The created moment is the last candidate of both, taken as it is.
    row.operation_at =
        firstReadable({&member(payload, "date"), &cached.business_date, &member(payload, "occurred_at")}, days)
            .value_or(row.created_at.value_or(days.midnightOf(QDate(1970, 1, 1))));
    // The created moment is the last resort here too; the field stays empty only if that is
    // missing as well.
    row.updated_at = firstReadable({&member(payload, "updated_at"), &cached.changed_at}, days);
    if (!row.updated_at) row.updated_at = row.created_at;
    row.type = jsonTextForm(member(payload, "type"));
    // The payload's sign is dropped, since classification sets the direction from the type: -1500
    // with type "expense" becomes 1500 here and -1500 again there. An amount of 0 is present and
    // is not replaced by original_amount.
    row.amount_minor =
        std::llabs(toMinorUnitsLenient(firstPresent(payload, {"amount", "original_amount", "final_amount"})));
    row.category = trimmedText(member(payload, "category"));
    row.source_type = trimmedText(firstPresent(payload, {"entity_type", "source_type"}));
    // This is the id inside the payload, kept apart from the cached row's own entity_id.
    // Classification uses it together with source_type to recognise a rental's own money.
    row.source_id = trimmedText(member(payload, "entity_id"));
    // Falls back on source_type, so that has to be read before this step.
    row.subcategory = firstNonEmpty({jsonTextForm(member(payload, "subcategory")),
                                     jsonTextForm(member(payload, "category_code")), row.source_type});
    row.point_id = trimmedText(member(payload, "point_id"));
    // A name written in the payload wins over the directory, which is asked only for its current
    // name of the id.
    row.point = firstNonEmpty({jsonTextForm(member(payload, "point_name")), directoryName(pointNames, row.point_id)});
    row.employee_id = trimmedText(member(payload, "employee_id"));
    row.employee =
        firstNonEmpty({jsonTextForm(member(payload, "employee_name")), directoryName(employeeNames, row.employee_id)});
    // The employee is the last candidate, so it must be resolved first.
    row.counterparty =
        firstNonEmpty({jsonTextForm(member(payload, "counterparty")), jsonTextForm(member(payload, "recipient_name")),
                       jsonTextForm(member(payload, "client_name")), row.employee});
    row.payment_method = trimmedText(firstPresent(payload, {"payment_method", "payment_type"}));
    row.comment = trimmedText(firstPresent(payload, {"comment", "description"}));
    // The id serves only to look up a user's name, and that name is used when the payload carries
    // none.
    const std::string actorUserId = trimmedText(firstPresent(payload, {"modified_by_user_id", "actor_user_id"}));
    row.actor =
        firstNonEmpty({jsonTextForm(member(payload, "actor_name")), jsonTextForm(member(payload, "modified_by_name")),
                       directoryName(userNames, actorUserId)});
    // Without a readable period the operation counts in the month of its own date. Classification
    // compares this basis text literally, so both places must change together.
    row.period_at = row.operation_at;
    row.period_basis = "Дата операции";
    for (const char* key : {"accounting_period", "expense_period", "period_date", "payroll_period_start", "period_from",
                            "accrual_period"}) {
        // The first readable key wins and unreadable ones are passed over. With a bad
        // "accounting_period" and "period_date" of 2025-03-01 the period is 1 March and the basis
        // names period_date.
        if (std::optional<Instant> period = readableMoment(member(payload, key), days)) {
            row.period_at = *period;
            row.period_basis = std::string("Структурированный период: ") + key;
            break;
        }
    }
    // Any one of these signs is enough; a deleted_at counts by being filled, whether or not it
    // reads as a date.
    row.deleted = isDeletionWordText(cached.operation) || !trimmedText(member(payload, "deleted_at")).empty() ||
                  parseBoolLenient(member(payload, "deleted")) || parseBoolLenient(member(payload, "is_deleted")) ||
                  isDeletionWordText(member(payload, "status"));
    // Cancelled is set only for a row not already deleted, and then makes it deleted as well. The
    // amounts thus drop out of the sums, while the separate flag picks the wording of the review
    // reason.
    row.cancelled = !row.deleted && isCancelledCashPayload(payload);
    row.deleted = row.deleted || row.cancelled;
    // The payload's revision outranks the column's.
    row.revision = toIntLenient(isPresent(payload, "revision") ? member(payload, "revision") : cached.revision, 1);
    return row;
}

}  // namespace

// Copies the rows, since the other overload moves their texts out.
FinancialWorkbookData buildFinancialWorkbookData(const QDate& from, const QDate& to,
                                                 const std::vector<CashWorkbookSourceRow>& rows,
                                                 const std::string& pointReference, const std::string& pointName,
                                                 const Clock& clock) {
    LocalDayMemo days;
    return buildFinancialWorkbookData(from, to, std::vector<CashWorkbookSourceRow>(rows), pointReference, pointName,
                                      clock, days);
}

FinancialWorkbookData buildFinancialWorkbookData(const QDate& from, const QDate& to,
                                                 std::vector<CashWorkbookSourceRow> rows,
                                                 const std::string& pointReference, const std::string& pointName,
                                                 const Clock& clock, LocalDayMemo& days) {
    // The two dates may come in either order.
    const QDate start = std::min(from, to);
    const QDate end = std::max(from, to);
    std::vector<FinancialOperationRow> classified;
    classified.reserve(rows.size());
    for (CashWorkbookSourceRow& row : rows) classified.push_back(classifyWorkbookOperation(std::move(row), days));
    // Marking comes before the point filter, so a duplicate's number does not depend on the chosen
    // point. The point is not part of the duplicate key, so a filtered list may show just one
    // member of a cluster. Numbers follow the incoming order, which the reader's query fixes by
    // business date, change moment and id.
    classified = markDuplicateOperations(std::move(classified));

    const std::string pointKey = trimText(pointReference);
    const std::string nameKey = normaliseWordKey(pointName);
    std::vector<FinancialOperationRow> pointRows;
    if (pointKey.empty() && nameKey.empty()) {
        pointRows = std::move(classified);
    } else {
        pointRows.reserve(classified.size());
        for (FinancialOperationRow& row : classified) {
            // Either match is enough: a row with another id still passes when its point name
            // equals the requested one after normalising.
            const bool passes = (!pointKey.empty() && trimText(row.point_id) == pointKey) ||
                                (!nameKey.empty() && normaliseWordKey(row.point) == nameKey);
            if (passes) pointRows.push_back(std::move(row));
        }
    }
    const auto inRange = [&](const QDate& day) { return day >= start && day <= end; };

    // Sorted through their keys, computed once a row: the operation date, the
    // created moment (the date's first moment without one), the id in UTF-16
    // code unit order.
    struct PeriodKey {
        QDate date;
        Instant created;
        QString id;
        std::size_t index;
    };
    std::vector<PeriodKey> keys;
    keys.reserve(pointRows.size());
    for (std::size_t i = 0; i < pointRows.size(); ++i) {
        const FinancialOperationRow& row = pointRows[i];
        // One date in the period is enough. For a March workbook, a salary paid on 2 April for
        // March is kept: it counts in the profit of March but not in its cash.
        if (!inRange(row.operation_date) && !inRange(row.accounting_period)) continue;
        keys.push_back({row.operation_date, row.created_at ? *row.created_at : days.midnightOf(row.operation_date),
                        QString::fromStdString(row.id), i});
    }
    // Rows equal in all three keys keep their incoming order.
    std::stable_sort(keys.begin(), keys.end(), [](const PeriodKey& a, const PeriodKey& b) {
        if (a.date != b.date) return a.date < b.date;
        if (a.created != b.created) return a.created < b.created;
        return a.id < b.id;
    });
    // Every point of the point rows has its row, also one without operations
    // in the period.
    std::set<QString> names;
    // Has to run before the period rows are moved out below, since it reads the point of every
    // filtered row.
    for (const FinancialOperationRow& row : pointRows) {
        const std::string name = trimText(row.point);
        names.insert(QString::fromStdString(name.empty() ? std::string(kBusinessWideRow) : name));
    }
    // The requested point gets a row even when no operation belongs to it.
    if (!trimText(pointName).empty()) names.insert(QString::fromStdString(trimText(pointName)));

    // The sums below take only rows dated in the period, which are these.
    std::vector<FinancialOperationRow> periodRows;
    periodRows.reserve(keys.size());
    // The keys hold positions in pointRows, so that list must not be resized or reordered before
    // this loop.
    for (const PeriodKey& key : keys) periodRows.push_back(std::move(pointRows[key.index]));
    std::vector<std::string> periodPoints;
    periodPoints.reserve(periodRows.size());
    // Runs parallel to periodRows by index, so the names are trimmed once and not again for every
    // point row.
    for (const FinancialOperationRow& row : periodRows) periodPoints.push_back(trimText(row.point));

    FinancialWorkbookData data;
    data.date_from = start;
    data.date_to = end;
    data.point_name = pointName;
    data.generated_at = clock.now().toLocal();

    const auto sameMonth = [](const QDate& day, const QDate& month) {
        return day.year() == month.year() && day.month() == month.month();
    };
    // Steps through the first days of the months, so 15 January to 3 March gives three rows, and a
    // month without operations gets a row of zeros. The inRange tests below keep days outside a
    // partial month out of the sums.
    for (QDate month(start.year(), start.month(), 1); month <= QDate(end.year(), end.month(), 1);
         month = month.addMonths(1)) {
        AccrualAndCash sums;
        FinancialMonthRow monthRow;
        for (const FinancialOperationRow& row : periodRows) {
            // These counters follow the operation date and run before deleted rows are skipped, so
            // a deleted row still counts for review.
            if (sameMonth(row.operation_date, month)) {
                if (operationNeedsReview(row)) ++monthRow.review_count;
                if (row.backdated_days > 1) ++monthRow.backdated_count;
                if (!row.duplicate_group_id.empty()) ++monthRow.duplicate_count;
            }
            if (row.deleted) continue;
            // The two tests are independent. Rent paid on 5 April for March adds to the March
            // expense and to the April outflow when both dates lie in the period.
            if (inRange(row.accounting_period) && sameMonth(row.accounting_period, month)) addAccrual(sums, row);
            if (inRange(row.operation_date) && sameMonth(row.operation_date, month)) addCash(sums, row);
        }
        monthRow.month = month;
        monthRow.revenue_minor = sums.revenue;
        monthRow.operating_expense_minor = sums.operatingExpense;
        monthRow.payroll_minor = sums.payroll;
        // Investments, financing and owner movements do not reduce the profit: revenue 100000,
        // expense 30000 and payroll 20000 leave 50000 whatever was invested.
        monthRow.operating_profit_minor = sums.revenue - sums.operatingExpense - sums.payroll;
        monthRow.capex_minor = sums.capex;
        monthRow.internal_movement_minor = sums.internal;
        monthRow.financing_minor = sums.financing;
        monthRow.owner_movement_minor = sums.owner;
        monthRow.cash_inflow_minor = sums.inflow;
        monthRow.cash_outflow_minor = sums.outflow;
        monthRow.net_cash_flow_minor = sums.inflow - sums.outflow;
        data.months.push_back(monthRow);
    }

    // The set removes repeated names and gives the point rows their order, by UTF-16 code units.
    for (const QString& qname : names) {
        const std::string name = qname.toStdString();
        const bool businessWide = name == kBusinessWideRow;
        // Operations without a point store an empty text, not the label, so the business-wide row
        // has to look for empty.
        const auto ofPoint = [&](std::size_t index) {
            const std::string& point = periodPoints[index];
            return businessWide ? point.empty() : point == name;
        };
        AccrualAndCash sums;
        FinancialPointRow pointRow;
        for (std::size_t i = 0; i < periodRows.size(); ++i) {
            if (!ofPoint(i)) continue;
            const FinancialOperationRow& row = periodRows[i];
            // Counts all of the point's period rows, also those that are here only through their
            // accounting period. The sum over points may therefore differ from the sum over
            // months.
            if (operationNeedsReview(row)) ++pointRow.review_count;
            if (row.deleted) continue;
            if (inRange(row.accounting_period)) addAccrual(sums, row);
            if (inRange(row.operation_date)) addCash(sums, row);
        }
        pointRow.point = name;
        pointRow.revenue_minor = sums.revenue;
        pointRow.operating_expense_minor = sums.operatingExpense;
        pointRow.payroll_minor = sums.payroll;
        pointRow.operating_profit_minor = sums.revenue - sums.operatingExpense - sums.payroll;
        pointRow.capex_minor = sums.capex;
        pointRow.net_cash_flow_minor = sums.net;
        pointRow.row_type = businessWide ? kBusinessWideRow : "Точка";
        data.points.push_back(pointRow);
    }
    // Moved last, because the month and point loops read these rows.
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
    LocalDayMemo days;
    std::vector<CashWorkbookSourceRow> rows;
    // The count only sizes the buffer. Rows added or removed before the real read do no harm, and
    // a result that is no integer reserves nothing.
    const Json count = db->queryValue(
        "SELECT COUNT(*) FROM next_entity_cache WHERE entity_type IN ('cash_operations', 'cash/operations')");
    rows.reserve(
        static_cast<std::size_t>(std::max<std::int64_t>(0, count.is_number_integer() ? count.get<std::int64_t>() : 0)));
    bool consistent = false;
    // A second attempt is made if the source generation changed during the first.
    for (int attempt = 0; attempt < 2 && !consistent; ++attempt) {
        // Must be read before the directories and the rows; a change between this and the closing
        // read then shows as a different number.
        const std::int64_t before = readReportSourceGeneration(*db);
        // The directories are loaded again on each attempt and before the rows, because names are
        // resolved while each row is read.
        pointNames = loadPointNames(*db);
        employeeNames = loadEmployeeNames(*db);
        userNames = loadUserDisplayNames(*db);
        // Drops what an inconsistent first attempt collected, which would otherwise be counted
        // twice.
        rows.clear();
        // Each row is read straight from its statement columns: a season
        // holds tens of thousands of cash operations.
        db->forEachStatementRow(
            "SELECT entity_id, payload_json, operation, revision, changed_at, business_date FROM next_entity_cache "
            "WHERE entity_type IN ('cash_operations', 'cash/operations') "
            "ORDER BY business_date ASC, changed_at ASC, entity_id ASC",
            {}, [&](const SqliteStatement& statement) {
                CachedCashColumns columns;
                columns.payload =
                    statement.columnIsText(1) ? decodePayloadText(statement.columnText(1)) : Json::object();
                // The column numbers follow the order of the SELECT list, so the two must change
                // together.
                columns.entity_id = statement.columnValue(0);
                columns.operation = statement.columnValue(2);
                columns.revision = statement.columnValue(3);
                columns.changed_at = statement.columnValue(4);
                columns.business_date = statement.columnValue(5);
                rows.push_back(readCachedCashColumns(columns, userNames, employeeNames, pointNames, days));
            });
        // An optional hook, run after the reads and before the generation is compared, so a change
        // made inside it is still noticed.
        if (afterReads_) afterReads_(*db);
        consistent = readReportSourceGeneration(*db) == before;
    }
    // After two disturbed attempts the load fails rather than return totals mixed from different
    // states.
    if (!consistent) throw AnalyticsCashChangedError();
    return buildFinancialWorkbookData(from, to, std::move(rows), pointReference, pointName, clock_, days);
}

}  // namespace nurv
