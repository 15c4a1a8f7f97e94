/*
 * Builds shift, income and expense records from cached cash rows whose payload members may be
 * missing, null or of varying type. Small readers turn a member into text, optional text or money,
 * and the builders combine them with the point map and the lookup of user names and corrections.
 * Dates and correction notes come from chains of fallbacks, shared by incomes and expenses. An
 * expense also takes its shift's details from a map keyed by shift id.
 */
#include "cash/shifts/history/cash_row_records.h"

#include "cache/lists/cached_cash_operation_words.h"
#include "cache/records/values/row_value_rules.h"
#include "cash/shifts/rows/local_pending_id.h"
#include "cash/shifts/rows/money_operation_shift.h"
#include "core/base/instant.h"
#include "core/base/text.h"
#include "core/json/lenient_double.h"
#include "core/json/lenient_values.h"
#include "core/text/flexible_date.h"
#include "core/text/money_format.h"
#include "core/words/word_key.h"

#include <QDate>

#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

namespace nurv {

namespace {

// By a view of the key: its length rules most members out before their
// characters are compared.
const Json& cashRecordMember(const Json& payload, std::string_view key) {
    // A static null lets a missing key be returned by reference, so callers treat missing and null
    // alike. A found member is a reference into the payload and lives no longer than it.
    static const Json kNull;
    const Json* found = findMember(payload, key);
    return found == nullptr ? kNull : *found;
}

const Json& rowMember(const CachedEntityRecord& row, const char* key) { return cashRecordMember(row.payload, key); }

// Missing becomes empty text, and the text is not trimmed; callers that use it as a key trim it
// themselves.
std::string rowText(const CachedEntityRecord& row, const char* key) {
    const Json& value = rowMember(row, key);
    return value.is_null() ? std::string() : jsonTextForm(value);
}

// Keeps a missing value apart from a stored empty one. In the date chains a stored empty string
// therefore ends the search, while null goes on to the next source.
std::optional<std::string> rowOptionalText(const CachedEntityRecord& row, const char* key) {
    const Json& value = rowMember(row, key);
    if (value.is_null()) return std::nullopt;
    return jsonTextForm(value);
}

// A point that the map does not hold gives an empty name, not its id.
std::string pointNameOf(const CachedEntityRecord& row, const std::map<std::string, RentalPoint>& pointMap) {
    const auto found = pointMap.find(trimText(rowText(row, "point_id")));
    return found == pointMap.end() ? std::string() : found->second.name;
}

// The whole text must be one number: "12" gives 12, while "12a", " 12", "+3", empty text and a
// value beyond 64 bits give none.
std::optional<std::int64_t> cashRecordWholeNumber(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// A payload amount as money; none when absent or unreadable.
std::optional<Money> cashRecordAmount(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_number()) return Money::fromRoubles(value.get<double>());
    std::string text = trimText(jsonTextForm(value));
    // Accepts a decimal comma: "1250,50" is parsed as 1250.50.
    for (char& c : text) {
        if (c == ',') c = '.';
    }
    const std::optional<double> parsed = parseDecimalReal(text);
    // Infinity and NaN can come out of a parse as doubles, so they are refused before the
    // conversion to money.
    if (!parsed || !std::isfinite(*parsed)) return std::nullopt;
    return Money::fromRoubles(*parsed);
}

std::string lookupName(const UserNameLookup& lookup, const std::string& userId) {
    const auto found = lookup.names.find(trimText(userId));
    return found == lookup.names.end() ? std::string() : found->second;
}

// Matches the id as given, so callers trim it first.
std::optional<CashCorrectionNote> lookupCorrection(const UserNameLookup& lookup, const std::string& id) {
    const auto found = lookup.corrections.find(id);
    if (found == lookup.corrections.end()) return std::nullopt;
    return found->second;
}

// The shift's date as stored; else the local date of its opening, else of
// its creation; else empty.
std::string cashShiftRowDate(const CachedEntityRecord& row) {
    if (std::optional<std::string> date = rowOptionalText(row, "date")) return std::move(*date);
    if (std::optional<std::string> opened = datePartOfTimestamp(rowOptionalText(row, "opened_at"))) {
        return std::move(*opened);
    }
    if (std::optional<std::string> created = datePartOfTimestamp(rowOptionalText(row, "created_at"))) {
        return std::move(*created);
    }
    // Unlike cashRowDate, this does not fall back to the row's change time.
    return std::string();
}

}  // namespace

// Anything but an array gives an empty list, and entries that are not objects are skipped, so the
// result can be shorter than the input.
std::vector<CashShiftMember> parseShiftMembers(const Json& members) {
    std::vector<CashShiftMember> list;
    if (!members.is_array()) return list;
    for (const Json& entry : members) {
        if (!entry.is_object()) continue;
        const auto text = [&entry](const char* key) {
            const Json& value = cashRecordMember(entry, key);
            return value.is_null() ? std::string() : trimText(jsonTextForm(value));
        };
        CashShiftMember member;
        // Lowered, so ids that differ only in case become equal; the name keeps its case.
        member.employee_id = toLowerText(text("employee_id"));
        member.employee_name = text("employee_name");
        member.joined_at = Instant::parseIso8601(text("joined_at"));
        member.left_at = Instant::parseIso8601(text("left_at"));
        const Json& pending = cashRecordMember(entry, "pending");
        // Only a JSON true counts; the text "true" or the number 1 reads as not pending.
        member.pending = pending.is_boolean() && pending.get<bool>();
        list.push_back(std::move(member));
    }
    return list;
}

// Tries the stored date, then the date of created_at, then that of the row's last change, and
// gives empty text when none is there. The stored date is returned as it stands, without a check
// of its form.
std::string cashRowDate(const CachedEntityRecord& row) {
    if (const std::optional<std::string> date = rowOptionalText(row, "date")) return *date;
    if (const std::optional<std::string> created = datePartOfTimestamp(rowOptionalText(row, "created_at"))) {
        return *created;
    }
    if (const std::optional<std::string> changed = datePartOfTimestamp(row.changed_at)) return *changed;
    return std::string();
}

// Falls back to created_at when occurred_at is missing or null, but not when it is blank: blank
// text gives none.
std::optional<std::string> occurredAtText(const CachedEntityRecord& row) {
    const Json& occurred = rowMember(row, "occurred_at");
    const std::string text = trimText(jsonTextForm(occurred.is_null() ? rowMember(row, "created_at") : occurred));
    if (text.empty()) return std::nullopt;
    return text;
}

// Empty both when no user is recorded and when the lookup does not know the id.
std::string modifiedByName(const UserNameLookup& lookup, const Json& payload) {
    const Json& user = cashRecordMember(payload, "modified_by_user_id");
    return user.is_null() ? std::string() : lookupName(lookup, jsonTextForm(user));
}

// The note has two sources. A cash_adjustment row carries its own before and after amounts and
// ignores the correction; any other row is described from the correction, or gets empty text
// without one.
std::string describeCorrection(const std::optional<CashCorrectionNote>& correction, const std::string& correctorName,
                               const Json& payload) {
    const Json& entityType = cashRecordMember(payload, "entity_type");
    if (!entityType.is_null() && trimText(jsonTextForm(entityType)) == "cash_adjustment") {
        const std::optional<Money> before = cashRecordAmount(cashRecordMember(payload, "original_amount"));
        const std::optional<Money> after = cashRecordAmount(cashRecordMember(payload, "final_amount"));
        // A half-readable pair gives no note at all, and the correction is not tried instead.
        if (!before || !after) return std::string();
        return "Сверка кассы: было " + formatRublesExact(*before) + " → стало " + formatRublesExact(*after);
    }
    if (!correction) return std::string();
    std::vector<std::string> parts;
    const std::string at = formatCachedTimestampShort(correction->occurred_at);
    parts.push_back(at.empty() ? std::string("Исправлено") : "Исправлено " + at);
    // The amounts appear just as a pair; if one is missing, the rest of the note is still built.
    if (correction->previous_amount && correction->amount) {
        parts.push_back("было " + formatRublesExact(*correction->previous_amount) + " → стало " +
                        formatRublesExact(*correction->amount));
    }
    const std::string name = trimText(correctorName);
    if (!name.empty()) parts.push_back(name);
    if (!correction->reason.empty()) parts.push_back("«" + correction->reason + "»");
    std::string note;
    // The first part is never empty, so the separator precedes each later one. A correction with
    // only the reason "опечатка" gives "Исправлено · «опечатка»".
    for (const std::string& part : parts) note += (note.empty() ? "" : " · ") + part;
    return note;
}

// Looks for a correction under the row's own id first, and then, for a revised row, under the id
// of the entity it is bound to.
std::string correctionNoteForRow(const UserNameLookup& lookup, const std::string& rowEntityId, const Json& payload) {
    std::optional<CashCorrectionNote> correction = lookupCorrection(lookup, trimText(rowEntityId));
    if (!correction) {
        const Json& revisionValue = cashRecordMember(payload, "revision");
        const std::optional<std::int64_t> revision =
            revisionValue.is_null() ? std::nullopt : cashRecordWholeNumber(jsonTextForm(revisionValue));
        // A missing or unreadable revision counts as 1. A row at revision 1 thus never takes over
        // a correction recorded for its bound entity, while one at revision 3 may.
        if (revision.value_or(1) > 1) {
            const Json& entityId = cashRecordMember(payload, "entity_id");
            if (!entityId.is_null()) correction = lookupCorrection(lookup, trimText(jsonTextForm(entityId)));
        }
    }
    const std::string corrector = correction ? lookupName(lookup, correction->actor_user_id) : std::string();
    // Called even without a correction, since an adjustment's note comes from the payload alone.
    return describeCorrection(correction, corrector, payload);
}

bool isSalaryExpenseCategory(const std::string& category) {
    const std::string key = normaliseWordKey(category);
    if (matchesAnyWordKey(key, {"Зарплата", "Выплата зарплаты", "Salary", "salary", "Payroll", "payroll"})) return true;
    // The stem has no ending, so inflected forms such as "зарплаты" inside a longer category match
    // too.
    return containsAnyWordKey(key, {"зарплат", "salary", "payroll"});
}

// The key is the closing time, else the opening time, else the date, and keys are compared as
// text, larger first. The order follows time only while the texts share one form; a bare ISO date
// is a prefix of that day's timestamps and so comes after them in the list.
bool compareShiftsByRecency(const EmployeeShiftRecord& a, const EmployeeShiftRecord& b) {
    const auto key = [](const EmployeeShiftRecord& shift) {
        if (shift.completed_at) return *shift.completed_at;
        if (shift.started_at) return *shift.started_at;
        return shift.date;
    };
    const std::string left = key(a);
    const std::string right = key(b);
    if (left != right) return left > right;
    // Ties go by local id, descending, with a missing id last. Two equal shifts must compare false
    // both ways, as std::stable_sort requires a strict ordering.
    return a.local_shift_id.value_or("") > b.local_shift_id.value_or("");
}

EmployeeShiftRecord employeeShiftFromCashShiftRow(const CachedEntityRecord& row,
                                                  const std::map<std::string, RentalPoint>& pointMap) {
    EmployeeShiftRecord shift;
    // A number hashed from the row id, so different rows could in principle share it;
    // local_shift_id below keeps the exact id.
    shift.id = stablePositiveHash31(row.entity_id);
    shift.employee_id = resolveEmployeeNumber(rowMember(row, "employee_id"), rowMember(row, "employee_local_id"));
    shift.employee_name = rowText(row, "employee_name");
    shift.point_name = pointNameOf(row, pointMap);
    const std::string point = trimText(rowText(row, "point_id"));
    // A blank point id leaves the field unset, while point_name is then whatever the map gives for
    // an empty key, normally empty text.
    if (!point.empty()) shift.point_id = point;
    shift.members = parseShiftMembers(rowMember(row, "members"));
    shift.date = cashShiftRowDate(row);
    shift.status = normaliseCashShiftStatus(rowText(row, "status"));
    shift.salary_per_shift = lenientMoneyOf(rowMember(row, "salary_per_shift"));
    shift.started_at = rowOptionalText(row, "opened_at");
    shift.completed_at = rowOptionalText(row, "closed_at");
    shift.schedule_source = rowText(row, "schedule_source");
    shift.cash_start = lenientMoneyOf(rowMember(row, "opening_cash_amount"));
    shift.cash_end = lenientMoneyOf(rowMember(row, "closing_cash_amount"));
    // Without an expected amount the opening cash stands in: opening 5000 and no cash_expected
    // gives 5000. The test is for null, so a stored 0 stays 0.
    shift.cash_expected =
        lenientMoneyOf(rowMember(row, "cash_expected").is_null() ? rowMember(row, "opening_cash_amount")
                                                                 : rowMember(row, "cash_expected"));
    // Every normalised status other than "active" counts as closed, so this must follow the
    // assignment of the status.
    shift.is_cash_closed = shift.status != "active";
    shift.local_shift_id = row.entity_id;
    return shift;
}

// Fills just the fields that expenseRecordFromCashRow copies from a shift: date, employee number
// and employee name. The local shift id stays unset, so these records lack the tie-breaker of
// compareShiftsByRecency.
EmployeeShiftRecord expenseShiftFromCashShiftRow(const CachedEntityRecord& row) {
    EmployeeShiftRecord shift;
    shift.employee_id = resolveEmployeeNumber(rowMember(row, "employee_id"), rowMember(row, "employee_local_id"));
    shift.employee_name = rowText(row, "employee_name");
    shift.date = cashShiftRowDate(row);
    return shift;
}

CashIncomeRecord incomeRecordFromCashRow(const CachedEntityRecord& row,
                                         const std::map<std::string, RentalPoint>& pointMap,
                                         const UserNameLookup& lookup) {
    CashIncomeRecord income;
    income.id = stablePositiveHash31(row.entity_id);
    income.date = cashRowDate(row);
    income.category = rowText(row, "category");
    income.amount = lenientMoneyOf(rowMember(row, "amount"));
    income.payment_type = cashOperationPaymentText(row);
    income.point_name = pointNameOf(row, pointMap);
    income.employee_id = resolveEmployeeNumber(rowMember(row, "employee_id"), rowMember(row, "employee_local_id"));
    income.comment = rowText(row, "comment");
    // An income prefers the actor and falls back to the employee; an expense does the reverse.
    // Only null triggers the fallback, so a stored empty name stays empty.
    income.actor_name =
        rowMember(row, "actor_name").is_null() ? rowText(row, "employee_name") : rowText(row, "actor_name");
    income.local_income_id = row.entity_id;
    // Optional, so an operation bound to nothing differs from one with blank binding text.
    income.entity_type = rowOptionalText(row, "entity_type");
    income.entity_id = rowOptionalText(row, "entity_id");
    income.occurred_at = occurredAtText(row);
    income.modified_by_name = modifiedByName(lookup, row.payload);
    income.correction_note = correctionNoteForRow(lookup, row.entity_id, row.payload);
    return income;
}

// The shifts map must be keyed by trimmed shift ids, as the row's shift_id is trimmed before the
// lookup.
CashOperationRecord expenseRecordFromCashRow(const CachedEntityRecord& row,
                                             const std::map<std::string, RentalPoint>& pointMap,
                                             const std::map<std::string, EmployeeShiftRecord>& shifts,
                                             const UserNameLookup& lookup) {
    CashOperationRecord expense;
    expense.id = stablePositiveHash31(row.entity_id);
    expense.date = cashRowDate(row);
    expense.category = rowText(row, "category");
    expense.amount = lenientMoneyOf(rowMember(row, "amount"));
    expense.comment = rowText(row, "comment");
    expense.payment_type = cashOperationPaymentText(row);
    expense.point_name = pointNameOf(row, pointMap);
    expense.employee_id = resolveEmployeeNumber(rowMember(row, "employee_id"), rowMember(row, "employee_local_id"));
    expense.actor_name =
        rowMember(row, "employee_name").is_null() ? rowText(row, "actor_name") : rowText(row, "employee_name");
    expense.local_expense_id = row.entity_id;
    expense.entity_type = rowOptionalText(row, "entity_type");
    expense.entity_id = rowOptionalText(row, "entity_id");
    const std::string shiftId = trimText(rowText(row, "shift_id"));
    // The shift id is kept even when the map does not hold that shift; the shift's date and
    // employee then stay at their defaults.
    if (!shiftId.empty()) {
        expense.shift_id = shiftId;
        if (const auto found = shifts.find(shiftId); found != shifts.end()) {
            expense.shift_date = found->second.date;
            expense.shift_employee_id = found->second.employee_id;
            expense.shift_employee_name = found->second.employee_name;
        }
    }
    expense.local_state.clear();
    expense.occurred_at = occurredAtText(row);
    expense.modified_by_name = modifiedByName(lookup, row.payload);
    expense.correction_note = correctionNoteForRow(lookup, row.entity_id, row.payload);
    return expense;
}

}  // namespace nurv
