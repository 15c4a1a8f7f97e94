/*
 * Turns the financial report into an XLSX workbook of eight sheets in two stages.
 * buildFinancialWorkbookPayload flattens the typed rows into JSON with money in whole kopecks and
 * dates as text; in the worker, financialWorkbookSheets reads that JSON leniently, converts it to
 * cells and sorts the operations into their sheets, and buildXlsxPackage makes the file.
 * startFinancialWorkbookJob connects the stages through the pool, and workerJobBytes unpacks the
 * result. Cells meet their headers by position alone, and summary formulas name columns by letter,
 * so the column order is shared by the row builders, the column sets and the formulas.
 */
#include "reports/export/financial_workbook.h"

#include "analytics/workbook/financial_classification.h"
#include "core/async/background_worker_pool.h"
#include "core/base/russian_count.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/records/financial_workbook_rows.h"
#include "core/text/money_format.h"
#include "core/words/cash_category_words.h"
#include "core/words/cash_source_words.h"
#include "core/words/payment_method_catalog.h"
#include "core/words/word_key.h"
#include "reports/export/xlsx_package.h"
#include "staff/employees/staff_shared.h"

#include <QDate>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <unordered_map>

namespace nurv {

namespace {

constexpr char kAllPoints[] = "Все точки";
constexpr char kBusinessWide[] = "Общие расходы бизнеса";
// Written by operationMap and compared by financialWorkbookSheets to fill the review sheet. Both
// sides must use this constant, or flagged operations would no longer reach that sheet.
constexpr char kNeedsReview[] = "Проверить";

Json optionalIso(const std::optional<Instant>& moment) { return moment ? Json(moment->toIso8601()) : Json(nullptr); }

// Gathers the classes that move money without being trading income or cost; operationMap stores
// the answer as is_internal, which selects the rows of the internal movements sheet.
bool isInternalClass(FinancialClass financialClass) {
    return financialClass == FinancialClass::ownerContribution || financialClass == FinancialClass::ownerWithdrawal ||
           financialClass == FinancialClass::financing || financialClass == FinancialClass::internalTransfer;
}

// The members of an operation map, in the order the payload holds them.
enum OperationKey : std::size_t {
    // Values start at zero and run without gaps, because each one is an index into kOperationKeys
    // and into the member tables.
    kOpId,
    kOpOperationDate,
    kOpCreatedAt,
    kOpUpdatedAt,
    kOpDirection,
    kOpAmount,
    kOpCashFlow,
    kOpPnlImpact,
    kOpFinancialClass,
    kOpCategory,
    kOpSubcategory,
    kOpPoint,
    kOpEmployee,
    kOpCounterparty,
    kOpPaymentMethod,
    kOpComment,
    kOpActor,
    kOpSourceType,
    kOpAccountingPeriod,
    kOpAccountingPeriodBasis,
    kOpIsCapex,
    kOpIsInternal,
    kOpIsBackdated,
    kOpBackdatedDays,
    kOpIsDuplicate,
    kOpDuplicateGroupId,
    kOpReviewStatus,
    kOpReviewReasons,
    kOpDeleted,
    kOpRevision,
    // Must stay last: as the count of the members above, it sizes both arrays.
    kOperationKeyCount
};

// The names stand in the order of OperationKey, and operationMap lists its values in the same
// order. The array size catches too many names, but not two that were swapped, which would put
// values under the wrong key.
constexpr std::array<const char*, kOperationKeyCount> kOperationKeys = {"id",
                                                                        "operation_date",
                                                                        "created_at",
                                                                        "updated_at",
                                                                        "direction",
                                                                        "amount_minor",
                                                                        "cash_flow_minor",
                                                                        "pnl_impact_minor",
                                                                        "financial_class",
                                                                        "category",
                                                                        "subcategory",
                                                                        "point",
                                                                        "employee",
                                                                        "counterparty",
                                                                        "payment_method",
                                                                        "comment",
                                                                        "actor",
                                                                        "source_type",
                                                                        "accounting_period",
                                                                        "accounting_period_basis",
                                                                        "is_capex",
                                                                        "is_internal",
                                                                        "is_backdated",
                                                                        "backdated_days",
                                                                        "is_duplicate",
                                                                        "duplicate_group_id",
                                                                        "review_status",
                                                                        "review_reasons",
                                                                        "deleted",
                                                                        "revision"};

// A map of distinct keys with their values, in order, built in place: the
// library's map constructor looks every key up among the ones before it and
// makes a pair list of each, which for a season's operations costs more
// than the values themselves.
template <std::size_t N>
Json orderedMap(const std::array<const char*, N>& keys, std::array<Json, N>&& values) {
    Json map = Json::object();
    // The ordered object type derives from a vector of pairs. Appending through that base skips
    // the duplicate search, so the keys handed in must already be distinct.
    auto& members = static_cast<Json::object_t::Container&>(map.get_ref<Json::object_t&>());
    members.reserve(N);
    // The values are moved out of the caller's array, which is why it is taken as an rvalue.
    for (std::size_t i = 0; i < N; ++i) members.emplace_back(keys[i], std::move(values[i]));
    return map;
}

// Flattens one operation and derives its flags. An operation needs review when its class is
// unknown, when it has review reasons or when it belongs to a duplicate group; any one of these is
// enough.
Json operationMap(const FinancialOperationRow& row) {
    // Membership in a group is the sole sign of a possible duplicate: a group id that is not empty
    // sets the flag, the review status and the extra reason.
    const bool duplicate = !row.duplicate_group_id.empty();
    const bool review =
        row.financial_class == FinancialClass::unknownNeedsReview || !row.review_reasons.empty() || duplicate;
    std::string reasons;
    for (const std::string& reason : row.review_reasons) {
        if (!reasons.empty()) reasons += "; ";
        reasons += reason;
    }
    // The duplicate note goes last, with a separator just when something precedes it. Reasons "A"
    // and "B" on a duplicate give "A; B; Возможный дубль"; without other reasons it stands alone.
    if (duplicate) reasons += reasons.empty() ? "Возможный дубль" : "; Возможный дубль";
    const std::string point = trimText(row.point);
    // The order here is the order of OperationKey. An operation without a point is shown as a
    // general business expense, and a delay counts as backdated from two days on: backdated_days
    // of 1 gives false, 2 gives true.
    return orderedMap(kOperationKeys, {Json(row.id),
                                       Json(workbookDateText(row.operation_date)),
                                       optionalIso(row.created_at),
                                       optionalIso(row.updated_at),
                                       Json(financialDirectionLabel(row.direction)),
                                       Json(row.amount_minor),
                                       Json(row.cash_flow_minor),
                                       Json(row.pnl_impact_minor),
                                       Json(financialClassLabel(row.financial_class)),
                                       Json(row.category),
                                       Json(row.subcategory),
                                       Json(point.empty() ? std::string(kBusinessWide) : point),
                                       Json(row.employee),
                                       Json(row.counterparty),
                                       Json(row.payment_method),
                                       Json(row.comment),
                                       Json(row.actor),
                                       Json(row.source_type),
                                       Json(workbookDateText(row.accounting_period)),
                                       Json(row.accounting_period_basis),
                                       Json(row.financial_class == FinancialClass::capexInvestment),
                                       Json(isInternalClass(row.financial_class)),
                                       Json(row.backdated_days > 1),
                                       Json(row.backdated_days),
                                       Json(duplicate),
                                       Json(row.duplicate_group_id),
                                       Json(review ? kNeedsReview : "Проверено правилами"),
                                       Json(std::move(reasons)),
                                       Json(row.deleted),
                                       Json(row.revision)});
}

Json monthMap(const FinancialMonthRow& month) {
    // The margin is a fraction, not a percentage: a profit of 25000 on a revenue of 100000 gives
    // 0.25. A month without revenue gets 0 to avoid dividing by zero.
    const double margin = month.revenue_minor == 0 ? 0.0
                                                   : static_cast<double>(month.operating_profit_minor) /
                                                         static_cast<double>(month.revenue_minor);
    return Json{{"month", workbookDateText(month.month)},
                {"revenue_minor", month.revenue_minor},
                {"operating_expense_minor", month.operating_expense_minor},
                {"payroll_minor", month.payroll_minor},
                {"operating_profit_minor", month.operating_profit_minor},
                {"margin", margin},
                {"capex_minor", month.capex_minor},
                {"internal_movement_minor", month.internal_movement_minor},
                {"financing_minor", month.financing_minor},
                {"owner_movement_minor", month.owner_movement_minor},
                {"cash_inflow_minor", month.cash_inflow_minor},
                {"cash_outflow_minor", month.cash_outflow_minor},
                {"net_cash_flow_minor", month.net_cash_flow_minor},
                {"review_count", month.review_count},
                {"backdated_count", month.backdated_count},
                {"duplicate_count", month.duplicate_count}};
}

// Keys are read back by name in pointRow, so a renamed key must change there too.
Json pointMap(const FinancialPointRow& point) {
    return Json{{"point", point.point},
                {"revenue_minor", point.revenue_minor},
                {"operating_expense_minor", point.operating_expense_minor},
                {"payroll_minor", point.payroll_minor},
                {"operating_profit_minor", point.operating_profit_minor},
                {"capex_minor", point.capex_minor},
                {"net_cash_flow_minor", point.net_cash_flow_minor},
                {"review_count", point.review_count},
                {"row_type", point.row_type}};
}

// --- reading the payload in the worker ---

const Json& memberOf(const Json& map, const char* key) {
    // One shared null stands in for anything absent, so the function can return a reference in all
    // cases and callers need no separate test for a missing member.
    static const Json none;
    if (!map.is_object()) return none;
    const auto found = map.find(key);
    return found == map.end() ? none : *found;
}

// The maps of a list, in place: the payload outlives the sheets' building.
std::vector<const Json*> mapsOf(const Json& payload, const char* key) {
    std::vector<const Json*> maps;
    const Json& list = memberOf(payload, key);
    if (!list.is_array()) return maps;
    maps.reserve(list.size());
    for (const Json& entry : list)
        if (entry.is_object()) maps.push_back(&entry);
    return maps;
}

// Texts are taken as they are; other types go through their JSON text form, so a number where text
// was expected still shows up.
std::string textOfValue(const Json& value) {
    return value.is_string() ? value.get<std::string>() : jsonTextForm(value);
}
std::string textOf(const Json& map, const char* key) { return textOfValue(memberOf(map, key)); }

// The members of one operation map by their place in kOperationKeys: each
// found at its own place when the map is in the payload's order, else
// looked up by name (missing ones read as null).
class OperationMembers {
public:
    // Needs a JSON object, since get_ref throws for another type; mapsOf lets just objects
    // through. The stored pointers lead into the map, which has to outlive this object.
    explicit OperationMembers(const Json& map) {
        const auto& members = static_cast<const Json::object_t::Container&>(map.get_ref<const Json::object_t&>());
        for (std::size_t key = 0; key < kOperationKeyCount; ++key) {
            // Position and name must both match. If an extra member stands at the front of the
            // map, the names are off by one and those members are found by name, which is slower
            // but gives the same values.
            const bool inPlace = key < members.size() && members[key].first == kOperationKeys[key];
            values_[key] = inPlace ? &members[key].second : &memberOf(map, kOperationKeys[key]);
        }
    }
    const Json& operator[](OperationKey key) const { return *values_[key]; }
    std::string text(OperationKey key) const { return textOfValue(*values_[key]); }

private:
    std::array<const Json*, kOperationKeyCount> values_{};
};

// Pads to two digits, so 7 gives "07".
std::string twoDigits(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// The values index DateTextMemo's array; a new form needs another map there and a case in
// dateText.
enum class DateForm { ymd, ymdHm, dmy, dmyHm, monthLabel };

// A payload date re-formatted in local time; a text that does not parse
// stays as it is.
std::string dateText(const std::string& text, DateForm form) {
    // Trimming helps the parser alone: when parsing fails, the text comes back with its spaces.
    const std::optional<Instant> parsed = Instant::parseIso8601(trimText(text));
    if (!parsed) return text;
    // The calendar day may change with the conversion: 2024-01-31T22:30:00Z in a zone three hours
    // ahead is shown as 01.02.2024.
    const CalendarFields f = parsed->toLocal().fields();
    char year4[16];
    std::snprintf(year4, sizeof year4, "%04d", f.year);
    const std::string hm = twoDigits(f.hour) + ":" + twoDigits(f.minute);
    switch (form) {
        case DateForm::ymd:
            return std::string(year4) + "-" + twoDigits(f.month) + "-" + twoDigits(f.day);
        case DateForm::ymdHm:
            return std::string(year4) + "-" + twoDigits(f.month) + "-" + twoDigits(f.day) + " " + hm;
        case DateForm::dmy:
            return twoDigits(f.day) + "." + twoDigits(f.month) + "." + std::to_string(f.year);
        case DateForm::dmyHm:
            return twoDigits(f.day) + "." + twoDigits(f.month) + "." + std::to_string(f.year) + " " + hm;
        case DateForm::monthLabel:
            // The day is fixed at 1, as the label shows month and year alone.
            return monthNameAndYear(QDate(f.year, f.month, 1));
    }
    return text;
}

// The re-formatted dates of one workbook by their payload text and form: a
// season's operations share few distinct dates, and each conversion to local
// time costs a time zone lookup.
class DateTextMemo {
public:
    // Returns the remembered text or formats and stores it. The reference stays valid when later
    // dates are added, because an unordered_map does not move its elements as it grows.
    const std::string& text(const std::string& payloadText, DateForm form) {
        auto& forms = byForm_[static_cast<std::size_t>(form)];
        const auto found = forms.find(payloadText);
        if (found != forms.end()) return found->second;
        return forms.emplace(payloadText, dateText(payloadText, form)).first->second;
    }

private:
    // One map per DateForm, as the same payload text reads differently in each form.
    std::array<std::unordered_map<std::string, std::string>, 5> byForm_;
};

// The first member is the cell's formula; nullopt, as in the helpers below, leaves a plain value.
XlsxCell textCell(std::string text) { return XlsxCell{std::nullopt, std::move(text), kXlsxStylePlain, false}; }
XlsxCell dateCellOf(const Json& value, DateForm form, DateTextMemo& dates) {
    return XlsxCell{std::nullopt, dates.text(textOfValue(value), form), kXlsxStyleDescription, false};
}
XlsxCell dateCell(const Json& map, const char* key, DateForm form, DateTextMemo& dates) {
    return dateCellOf(memberOf(map, key), form, dates);
}
// Kopecks become rubles at this point, for the sheet alone: 149950 gives 1499.5. Whatever has to
// be exact is computed on whole kopecks before the division.
XlsxCell moneyCellOf(const Json& value) {
    return XlsxCell{std::nullopt, toDoubleLenient(value) / 100.0, kXlsxStyleMoney, false};
}
XlsxCell moneyCell(const Json& map, const char* key) { return moneyCellOf(memberOf(map, key)); }
// The payload already holds the fraction, so nothing is scaled here.
XlsxCell shareCell(const Json& map, const char* key) {
    return XlsxCell{std::nullopt, toDoubleLenient(memberOf(map, key)), kXlsxStyleShare, false};
}
XlsxCell countCellOf(const Json& value) {
    return XlsxCell{std::nullopt, toDoubleLenient(value), kXlsxStylePlain, false};
}
XlsxCell countCell(const Json& map, const char* key) { return countCellOf(memberOf(map, key)); }
// Accepts the JSON value true and nothing else; the number 1 or the text "true" counts as no. The
// yes/no cells and the choice of sheets use the same test, so they agree.
bool isTrueValue(const Json& value) { return value.is_boolean() && value.get<bool>(); }
XlsxCell yesNoCellOf(const Json& value) { return textCell(isTrueValue(value) ? "Да" : "Нет"); }

// A kopeck figure of the report, held to what moneyToKopecks gives, so that
// the checks below subtract without overflow.
std::int64_t kopecksOf(const Json& map, const char* key) {
    const double value = toDoubleLenient(memberOf(map, key));
    // Must precede the clamp, which would let a NaN through to the rounding.
    if (!std::isfinite(value)) return 0;
    const auto bound = static_cast<double>(kMaxMoneyKopecks);
    // Clamped before rounding, since llround gives no usable result for a number outside the range
    // of 64 bits.
    return std::llround(std::clamp(value, -bound, bound));
}

// Builds one month with its two control sums and a status, each as a formula with its computed
// result beside it. The row argument is the 1-based row on the sheet, written into the formulas.
std::vector<XlsxCell> summaryRow(const Json& month, int row, DateTextMemo& dates) {
    const std::string r = std::to_string(row);
    // The checks are differences of whole kopecks; the formulas round theirs
    // to kopecks, so a one-kopeck gap (1.12 against 1.13) is never read as a
    // binary crumb below a tolerance.
    const std::int64_t profitCheck = kopecksOf(month, "operating_profit_minor") -
                                     (kopecksOf(month, "revenue_minor") - kopecksOf(month, "operating_expense_minor") -
                                      kopecksOf(month, "payroll_minor"));
    // The same test for cash: the net flow against inflow less outflow.
    const std::int64_t cashCheck = kopecksOf(month, "net_cash_flow_minor") -
                                   (kopecksOf(month, "cash_inflow_minor") - kopecksOf(month, "cash_outflow_minor"));
    // The cached results are the computed ones, so a viewer that does not
    // recalculate still shows the truth.
    const char* status = profitCheck == 0 && cashCheck == 0 ? "OK" : "ПРОВЕРИТЬ";
    // The formulas below count on this order: B to E are revenue, operating expense, payroll and
    // profit, K to M are inflow, outflow and net flow, Q and R are the two checks. A cell added or
    // moved before them shifts the letters.
    return {
        dateCell(month, "month", DateForm::monthLabel, dates),
        moneyCell(month, "revenue_minor"),
        moneyCell(month, "operating_expense_minor"),
        moneyCell(month, "payroll_minor"),
        moneyCell(month, "operating_profit_minor"),
        shareCell(month, "margin"),
        moneyCell(month, "capex_minor"),
        moneyCell(month, "internal_movement_minor"),
        moneyCell(month, "financing_minor"),
        moneyCell(month, "owner_movement_minor"),
        moneyCell(month, "cash_inflow_minor"),
        moneyCell(month, "cash_outflow_minor"),
        moneyCell(month, "net_cash_flow_minor"),
        countCell(month, "review_count"),
        countCell(month, "backdated_count"),
        countCell(month, "duplicate_count"),
        XlsxCell{"ROUND(E" + r + "-(B" + r + "-C" + r + "-D" + r + "),2)", static_cast<double>(profitCheck) / 100.0,
                 kXlsxStyleMoney, false},
        XlsxCell{"ROUND(M" + r + "-(K" + r + "-L" + r + "),2)", static_cast<double>(cashCheck) / 100.0, kXlsxStyleMoney,
                 false},
        XlsxCell{"IF(AND(Q" + r + "=0,R" + r + "=0),\"OK\",\"ПРОВЕРИТЬ\")", status, kXlsxStylePlain, true},
    };
}

// The cells follow pointColumns one by one; the profit is taken from the payload, not derived from
// the cells before it.
std::vector<XlsxCell> pointRow(const Json& point) {
    return {textCell(textOf(point, "point")),
            moneyCell(point, "revenue_minor"),
            moneyCell(point, "operating_expense_minor"),
            moneyCell(point, "payroll_minor"),
            moneyCell(point, "operating_profit_minor"),
            moneyCell(point, "capex_minor"),
            moneyCell(point, "net_cash_flow_minor"),
            countCell(point, "review_count"),
            textCell(textOf(point, "row_type")),
            textCell("OK")};
}

// One operation as its sheets show it: every code a person reads (payment
// method, source, English category) by its word, and no counterparty where
// the operation names none but the employee already shown beside it.
std::vector<XlsxCell> operationSheetRow(const OperationMembers& op, DateTextMemo& dates) {
    // Read once here because the employee is both a cell of its own and the text the counterparty
    // is compared with. "Иванов " and "Иванов" count as equal after trimming, and the counterparty
    // cell is then left empty.
    const std::string employee = op.text(kOpEmployee);
    const std::string counterparty = op.text(kOpCounterparty);
    // Thirty cells in the order of operationColumns. Dates of the operation and of its period show
    // the day alone, while creation and change show the minute as well.
    return {textCell(op.text(kOpId)),
            dateCellOf(op[kOpOperationDate], DateForm::ymd, dates),
            dateCellOf(op[kOpCreatedAt], DateForm::ymdHm, dates),
            dateCellOf(op[kOpUpdatedAt], DateForm::ymdHm, dates),
            textCell(op.text(kOpDirection)),
            moneyCellOf(op[kOpAmount]),
            moneyCellOf(op[kOpCashFlow]),
            moneyCellOf(op[kOpPnlImpact]),
            textCell(op.text(kOpFinancialClass)),
            textCell(localizeCashCategoryLabel(op.text(kOpCategory))),
            textCell(cashSourceTypeWord(op.text(kOpSubcategory))),
            textCell(op.text(kOpPoint)),
            textCell(employee),
            textCell(trimText(counterparty) == trimText(employee) ? std::string() : counterparty),
            textCell(paymentMethodName(op.text(kOpPaymentMethod))),
            textCell(op.text(kOpComment)),
            textCell(op.text(kOpActor)),
            textCell(cashSourceTypeWord(op.text(kOpSourceType))),
            dateCellOf(op[kOpAccountingPeriod], DateForm::ymd, dates),
            textCell(op.text(kOpAccountingPeriodBasis)),
            yesNoCellOf(op[kOpIsCapex]),
            yesNoCellOf(op[kOpIsInternal]),
            yesNoCellOf(op[kOpIsBackdated]),
            countCellOf(op[kOpBackdatedDays]),
            yesNoCellOf(op[kOpIsDuplicate]),
            textCell(op.text(kOpDuplicateGroupId)),
            textCell(op.text(kOpReviewStatus)),
            textCell(op.text(kOpReviewReasons)),
            yesNoCellOf(op[kOpDeleted]),
            countCellOf(op[kOpRevision])};
}

// Headers and widths belong together by index, so both lists must have the same length.
struct ColumnSet {
    std::vector<std::string> headers;
    std::vector<double> widths;
};

// Built at first use and then shared; sheetOf copies from it. The nineteen columns match the cells
// of summaryRow and the letters in its formulas.
const ColumnSet& summaryColumns() {
    static const ColumnSet columns{{"Месяц", "Выручка", "Опер. расходы", "Персонал", "Опер. прибыль", "Маржа", "CAPEX",
                                    "Внутренние движения", "Финансирование", "Движения владельцев", "Поступления",
                                    "Списания", "Чистый денежный поток", "Требуют проверки", "Внесено задним числом",
                                    "Возможные дубли", "Проверка P&L", "Проверка Cash Flow", "Статус"},
                                   {14, 15, 16, 15, 16, 11, 14, 20, 17, 20, 15, 15, 20, 18, 20, 18, 16, 20, 14}};
    return columns;
}

// The ten columns match the cells of pointRow.
const ColumnSet& pointColumns() {
    static const ColumnSet columns{{"Точка", "Выручка", "Опер. расходы", "Персонал", "Опер. прибыль", "CAPEX",
                                    "Чистый денежный поток", "Требуют проверки", "Тип строки", "Контроль"},
                                   {28, 15, 17, 15, 17, 15, 21, 18, 24, 13}};
    return columns;
}

// Shared by the six operation sheets, which therefore differ in their rows and descriptions but
// not in layout. A column added here needs a width below and a cell in operationSheetRow.
const ColumnSet& operationColumns() {
    static const ColumnSet columns{{"ID",
                                    "Дата операции",
                                    "Дата создания записи",
                                    "Дата последнего изменения",
                                    "Тип доход/расход",
                                    "Сумма",
                                    "Денежный поток",
                                    "Влияние на P&L",
                                    "Финансовый класс",
                                    "Категория",
                                    "Подкатегория",
                                    "Точка",
                                    "Сотрудник",
                                    "Контрагент/получатель",
                                    "Способ оплаты",
                                    "Комментарий/описание",
                                    "Кто внёс операцию",
                                    "Источник данных",
                                    "Относится к периоду",
                                    "Основание периода",
                                    "Признак CAPEX",
                                    "Внутреннее движение",
                                    "Внесено задним числом",
                                    "Дней задержки",
                                    "Возможный дубль",
                                    "Группа дубля",
                                    "Статус проверки",
                                    "Причины проверки",
                                    "Удалена",
                                    "Ревизия"},
                                   {38, 15, 21, 21, 18, 15, 16, 16, 22, 22, 22, 22, 24, 26, 18,
                                    52, 24, 24, 17, 31, 15, 18, 20, 14, 18, 16, 20, 52, 12, 12}};
    return columns;
}

XlsxSheet sheetOf(std::string name, std::string title, std::string description, const ColumnSet& columns,
                  std::vector<std::vector<XlsxCell>> rows) {
    // The rows are moved because they can be large; headers and widths are copied, as the column
    // sets are shared between sheets.
    return XlsxSheet{std::move(name), std::move(title), std::move(description),
                     columns.headers, std::move(rows),  columns.widths};
}

}  // namespace

std::string workbookDateText(const QDate& date) {
    // An invalid date becomes empty text, which dateText later leaves empty, so the cell stays
    // blank.
    if (!date.isValid()) return {};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year(), date.month(), date.day());
    return text;
}

// Receiving a deposit reads as income and returning one as expense. A code outside these lists
// comes back in its normalised form and not as the text passed in.
std::string financialDirectionLabel(const std::string& directionCode) {
    const std::string code = normaliseWordKey(directionCode);
    if (code == "income" || code == "rental_deposit_receive" || code == "deposit_receive") return "Доход";
    if (code == "expense" || code == "rental_deposit_return" || code == "deposit_return") return "Расход";
    if (code == "reconciliation") return "Корректировка кассы";
    return code;
}

// Copies what the sheets need out of the typed data, so the worker depends on the JSON alone.
// Amounts stay integer kopecks on the way, which lets summaryRow compare them exactly.
Json buildFinancialWorkbookPayload(const FinancialWorkbookData& data) {
    const std::string point = trimText(data.point_name);
    Json months = Json::array();
    for (const FinancialMonthRow& month : data.months) months.push_back(monthMap(month));
    Json points = Json::array();
    for (const FinancialPointRow& row : data.points) points.push_back(pointMap(row));
    Json operations = Json::array();
    for (const FinancialOperationRow& row : data.operations) operations.push_back(operationMap(row));
    Json financialWorkbookPayload = Json{{"date_from", workbookDateText(data.date_from)},
                                         {"date_to", workbookDateText(data.date_to)},
                                         {"point_name", point.empty() ? std::string(kAllPoints) : point},
                                         {"generated_at", data.generated_at.toLocal().toIso8601()},
                                         {"months", std::move(months)},
                                         {"points", std::move(points)},
                                         {"operations", std::move(operations)}};
    return financialWorkbookPayload;
}

std::vector<XlsxSheet> financialWorkbookSheets(const Json& payload) {
    const std::vector<const Json*> months = mapsOf(payload, "months");
    const std::vector<const Json*> points = mapsOf(payload, "points");
    const std::vector<const Json*> operations = mapsOf(payload, "operations");
    // Lives for one call, so concurrent workbook jobs share no memo and need no lock.
    DateTextMemo dates;
    const Json& pointValue = memberOf(payload, "point_name");
    // The default applies to a missing or null name; an empty text in the payload is kept as it
    // is.
    const std::string pointName = pointValue.is_null() ? std::string(kAllPoints) : textOf(payload, "point_name");

    // The common description: the summary uses it alone, the point sheet puts a sentence before
    // it, and the operation sheets put their count before it.
    const std::string d = "Период: " + dateText(textOf(payload, "date_from"), DateForm::dmy) + "–" +
                          dateText(textOf(payload, "date_to"), DateForm::dmy) + "; точки: " + pointName +
                          "; сформировано: " + dateText(textOf(payload, "generated_at"), DateForm::dmyHm) +
                          ". P&L использует период операции или подтверждённый структурированный период расхода. "
                          "Cash Flow использует фактическую дату денежной операции. CAPEX, движения владельцев, "
                          "финансирование и внутренние переводы не уменьшают операционную прибыль.";

    std::vector<std::vector<XlsxCell>> summary;
    summary.reserve(months.size());
    // The first month sits on sheet row 5, so index 0 gives row 5 and index 2 gives row 7. The
    // formulas of summaryRow point at these rows; if the number of lines above the data changes,
    // this offset has to follow.
    for (std::size_t j = 0; j < months.size(); ++j)
        summary.push_back(summaryRow(*months[j], static_cast<int>(j) + 5, dates));
    std::vector<std::vector<XlsxCell>> pointRows;
    pointRows.reserve(points.size());
    for (const Json* point : points) pointRows.push_back(pointRow(*point));

    // The lists overlap on purpose: an operation that is both backdated and a possible duplicate
    // appears on both sheets as well as in the full list.
    std::vector<std::vector<XlsxCell>> all, backdated, duplicates, capex, internal, review;
    all.reserve(operations.size());
    for (const Json* map : operations) {
        // Resolves all members of the operation once, and the cells and the flag tests below share
        // the result.
        const OperationMembers op(*map);
        std::vector<XlsxCell> row = operationSheetRow(op, dates);
        if (isTrueValue(op[kOpIsBackdated])) backdated.push_back(row);
        if (isTrueValue(op[kOpIsDuplicate])) duplicates.push_back(row);
        if (isTrueValue(op[kOpIsCapex])) capex.push_back(row);
        if (isTrueValue(op[kOpIsInternal])) internal.push_back(row);
        // Tests the stored text, not the reasons or the class again, so the sheet agrees with the
        // status cell of the row.
        const Json& status = op[kOpReviewStatus];
        if (status.is_string() && status.get<std::string>() == kNeedsReview) review.push_back(row);
        // Moved last, because the lines above copy the row; an earlier move would leave them an
        // empty one.
        all.push_back(std::move(row));
    }
    // Words the number of rows with the Russian plural form, then adds the common description and
    // the sheet's own remark.
    const auto counted = [&d](const std::vector<std::vector<XlsxCell>>& rows, const char* tail) {
        return russianCount(static_cast<long long>(rows.size()), "операция", "операции", "операций") + ". " + d + tail;
    };
    // The descriptions count the rows before the rows move into their sheets.
    std::string allText = counted(all, "");
    std::string backdatedText = counted(backdated, " Значительная задержка — более одного календарного дня.");
    std::string duplicatesText = counted(duplicates,
                                         " Совпадение суммы, даты, сотрудника/контрагента, категории и "
                                         "комментария с созданием записей в пределах 15 минут.");
    std::string capexText =
        counted(capex, " Эти платежи входят в Cash Flow, но не уменьшают операционную прибыль периода.");
    std::string internalText = counted(internal,
                                       " Здесь показаны внесения и изъятия владельцев, переводы, кредиты и "
                                       "прочие неоперационные движения.");
    std::string reviewText = counted(review,
                                     " Исторические записи не изменены; здесь только аналитические флаги и "
                                     "причины проверки.");

    // The sheets appear in the workbook in the order they are added here.
    std::vector<XlsxSheet> sheets;
    sheets.reserve(8);
    sheets.push_back(
        sheetOf("Сводка", "NURV · Управленческий P&L и Cash Flow", d, summaryColumns(), std::move(summary)));
    // Uses the common description without a count of its own, since these rows are points and not
    // operations.
    sheets.push_back(
        sheetOf("По точкам", "Финансовый результат по точкам",
                "Общие расходы бизнеса показаны отдельной строкой и не скрыты внутри строки «Все точки». " + d,
                pointColumns(), std::move(pointRows)));
    sheets.push_back(
        sheetOf("Все операции", "Все денежные операции", std::move(allText), operationColumns(), std::move(all)));
    sheets.push_back(sheetOf("Внесено задним числом", "Операции, внесённые задним числом", std::move(backdatedText),
                             operationColumns(), std::move(backdated)));
    sheets.push_back(sheetOf("Возможные дубли", "Потенциальные дубли — не удалять автоматически",
                             std::move(duplicatesText), operationColumns(), std::move(duplicates)));
    sheets.push_back(sheetOf("CAPEX и инвестиции", "CAPEX / инвестиции", std::move(capexText), operationColumns(),
                             std::move(capex)));
    sheets.push_back(sheetOf("Внутренние движения", "Внутренние движения и финансирование", std::move(internalText),
                             operationColumns(), std::move(internal)));
    sheets.push_back(sheetOf("Требуют проверки", "Операции, требующие ручной проверки", std::move(reviewText),
                             operationColumns(), std::move(review)));
    return sheets;
}

// The creation text comes from the payload's generated_at; the optional moment is handed on to the
// package builder unchanged.
QByteArray buildFinancialWorkbook(const Json& payload, std::optional<Instant> now) {
    return buildXlsxPackage(financialWorkbookSheets(payload), textOf(payload, "generated_at"), now);
}

// Pool jobs take and return JSON, so the file travels as a binary value, and workerJobBytes is the
// way back.
Json financialWorkbookJob(const Json& payload) {
    const QByteArray bytes = buildFinancialWorkbook(payload);
    return Json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// Two requests with the same text get the same key, whereas a blank text falls back to the moment
// in microseconds. For the request text " a " the key is the job kind, a colon and "a".
std::string financialWorkbookJobKey(const std::string& requestKey, const Instant& now) {
    const std::string key = trimText(requestKey);
    return std::string(kFinancialWorkbookJobKind) + ":" + (key.empty() ? std::to_string(now.microsSinceEpoch()) : key);
}

Completion<Json> startFinancialWorkbookJob(BackgroundWorkerPool& pool, Json payload, const std::string& requestKey,
                                           const Instant& now) {
    // The payload is moved into the job, so the caller keeps no copy to change while the worker
    // reads it.
    return pool.submitKeyedWorkerJob(financialWorkbookJob, BackgroundComputePriority::interactive, std::move(payload),
                                     financialWorkbookJobKey(requestKey, now), kFinancialWorkbookJobLabel);
}

// Copies the bytes out, so the array stays valid after the job's result is gone. A result that is
// not binary throws, so that it cannot be saved as an empty file.
QByteArray workerJobBytes(const Json& result) {
    if (!result.is_binary()) throw std::runtime_error("worker job gave no bytes");
    const auto& data = result.get_binary();
    return QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
}

}  // namespace nurv
