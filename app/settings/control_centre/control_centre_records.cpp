/*
 * Turns the server's JSON answers into plain records, and those records into the short texts shown
 * in rows. One-key helpers fetch a member, convert it and fall back to a default; the record
 * readers call them field by field, and recordList applies a record reader to each object of an
 * array, so nested lists are built the same way. The text functions work on records already read:
 * activityJournalDescription takes the entry's own description or falls back to
 * summariseAuditEntry. Nothing is shared between calls except constant tables and patterns, so
 * calls may come in any order.
 */
#include "settings/control_centre/control_centre_records.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"

#include <QRegularExpression>

#include <regex>

namespace nurv {
namespace {

// The object check lets a reader be handed any JSON value, such as null or an array: the lookup
// then gives a null pointer and the field its default. Callers test the pointer before using it.
const Json* memberOf(const Json& object, const char* key) {
    return object.is_object() ? findMember(object, key) : nullptr;
}

// The value's type is not checked, so an id sent as a number is converted to text instead of being
// dropped.
std::string recordText(const Json& object, const char* key) {
    const Json* value = memberOf(object, key);
    return value == nullptr ? std::string() : jsonTextForm(*value);
}

std::string recordTrimmed(const Json& object, const char* key) { return trimText(recordText(object, key)); }

// Splitting and rejoining turns a line break or a run of blanks inside the text into one blank, so
// a comment typed over several lines fits one row.
std::string recordCollapsed(const Json& object, const char* key) {
    return joinTexts(splitAtWhiteSpace(recordText(object, key)), " ");
}

// The text form read as a whole decimal number; 0 otherwise (3.0 too).
std::int64_t recordCount(const Json& object, const char* key) {
    // At most 18 digits are accepted, because each such number fits 64 bits and std::stoll then
    // cannot throw for range. A number of 19 digits reads 0 like other unfit text; "+5" reads 5.
    static const std::regex integer(R"(^[-+]?\d{1,18}$)");
    const std::string text = recordTrimmed(object, key);
    if (!std::regex_match(text, integer)) return 0;
    return std::stoll(text);
}

// The number of the key read leniently; 0 when missing or no number.
double recordNumber(const Json& object, const char* key) {
    const Json* value = memberOf(object, key);
    return value == nullptr || value->is_null() ? 0.0 : toDoubleLenient(*value);
}

// The amount of the key to the kopeck; 0 when missing, no number or past the
// bound.
Money recordAmount(const Json& object, const char* key) {
    const Json* value = memberOf(object, key);
    return value == nullptr ? Money() : parseExactMoney(*value).value_or(Money());
}

// Blank text and text that is no ISO moment both give an empty time. The conversion to local
// happens here, once for all readers, so records carry local moments from the start.
std::optional<Instant> recordLocalTime(const Json& object, const char* key) {
    const std::string text = recordTrimmed(object, key);
    if (text.empty()) return std::nullopt;
    const std::optional<Instant> moment = readIsoMoment(text);
    if (!moment) return std::nullopt;
    return moment->toLocal();
}

// Stricter than the counts: only a JSON true counts, while 1 or "true" reads false.
bool recordFlag(const Json& object, const char* key) {
    const Json* value = memberOf(object, key);
    return value != nullptr && value->is_boolean() && value->get<bool>();
}

// Applies the reader to the array's elements in order. Elements that are not objects are skipped,
// so the list can be shorter than the array; a missing key or another type gives an empty list.
template <typename Read>
auto recordList(const Json& object, const char* key, Read read) {
    // The element type is whatever the reader returns. The call inside decltype is never run; it
    // only names that type.
    std::vector<decltype(read(Json()))> list;
    const Json* value = memberOf(object, key);
    if (value == nullptr || !value->is_array()) return list;
    for (const Json& element : *value)
        if (element.is_object()) list.push_back(read(element));
    return list;
}

}  // namespace

// Passed to recordList for "recent_cancellations". An amount that cannot be read becomes zero and
// the item stays in the list.
RecentCancellation readEmployeeCancellationItem(const Json& value) {
    RecentCancellation item;
    item.operationId = recordTrimmed(value, "operation_id");
    item.kind = recordTrimmed(value, "kind");
    item.entityType = recordTrimmed(value, "entity_type");
    item.entityId = recordTrimmed(value, "entity_id");
    item.occurredAt = recordLocalTime(value, "occurred_at");
    item.paymentMethod = recordTrimmed(value, "payment_method");
    item.amount = recordAmount(value, "amount");
    item.isCash = recordFlag(value, "is_cash");
    return item;
}

// Serves both the journal page and the review items of an employee, so a changed key affects both.
// Free-form texts are collapsed, short names only trimmed.
ActivityJournalEntry readEmployeeAuditEntry(const Json& value) {
    ActivityJournalEntry entry;
    // The id is read twice, here as a number and below as idText. An id such as "a-17" leaves 0
    // here while idText keeps "a-17".
    entry.id = recordCount(value, "id");
    entry.occurredAt = recordLocalTime(value, "occurred_at");
    entry.receivedAt = recordLocalTime(value, "received_at");
    entry.actorName = recordTrimmed(value, "actor_name");
    entry.actorRole = recordTrimmed(value, "actor_role");
    entry.pointName = recordTrimmed(value, "point_name");
    entry.action = recordTrimmed(value, "action");
    entry.object = recordTrimmed(value, "object");
    entry.result = recordTrimmed(value, "result");
    entry.description = recordTrimmed(value, "description");
    entry.explanation = recordCollapsed(value, "explanation");
    entry.reason = recordCollapsed(value, "reason");
    entry.auditReason = recordCollapsed(value, "audit_reason");
    // Each pass overwrites the comment, and the loop stops at the first key with visible text. A
    // key holding only blanks counts as empty, so the next one is tried.
    for (const char* key : {"comment", "audit_comment", "change_comment"}) {
        entry.comment = recordCollapsed(value, key);
        if (!entry.comment.empty()) break;
    }
    entry.searchText = recordTrimmed(value, "search_text");
    entry.objectLabel = recordTrimmed(value, "object_label");
    entry.objectName = recordTrimmed(value, "object_name");
    entry.entityType = recordTrimmed(value, "entity_type");
    entry.entityId = recordTrimmed(value, "entity_id");
    entry.idText = recordTrimmed(value, "id");
    entry.kind = recordTrimmed(value, "kind");
    return entry;
}

EmployeeControlStats readEmployeeReviewSummary(const Json& value) {
    EmployeeControlStats stats;
    // The fallback to user_id depends on presence, not content: it is taken when employee_id is
    // missing or null, not when it is sent as an empty string.
    const Json* employee = memberOf(value, "employee_id");
    stats.employeeId = employee == nullptr || employee->is_null() ? recordTrimmed(value, "user_id")
                                                                  : trimText(jsonTextForm(*employee));
    stats.employeeName = recordTrimmed(value, "employee_name");
    stats.pointName = recordTrimmed(value, "point_name");
    stats.operations = recordCount(value, "operations");
    stats.changes = recordCount(value, "changes");
    stats.cancellations = recordCount(value, "cancellations");
    stats.cancellationAmount = recordAmount(value, "cancellation_amount");
    stats.cashCancellations = recordCount(value, "cash_cancellations");
    stats.cashCancellationAmount = recordAmount(value, "cash_cancellation_amount");
    stats.cashCancellationShare = recordNumber(value, "cash_cancellation_share");
    stats.recentCancellations = recordList(value, "recent_cancellations", readEmployeeCancellationItem);
    stats.refunds = recordCount(value, "refunds");
    stats.amountCorrections = recordCount(value, "amount_corrections");
    stats.paymentCorrections = recordCount(value, "payment_corrections");
    stats.reopenings = recordCount(value, "reopenings");
    stats.stockControls = recordCount(value, "stock_controls");
    stats.riskScore = recordCount(value, "risk_score");
    // Missing and null become "normal", the exact word countEmployeesNeedingAttention compares
    // with. Other text is kept as sent, trimmed, and counts as needing attention there.
    const Json* level = memberOf(value, "risk_level");
    stats.riskLevel = level == nullptr || level->is_null() ? "normal" : trimText(jsonTextForm(*level));
    // Read by hand because recordList takes only objects, and reasons are plain values. Blank ones
    // are dropped, so the joined list in employeeReviewFigureLines has no empty places.
    if (const Json* reasons = memberOf(value, "risk_reasons"); reasons != nullptr && reasons->is_array())
        for (const Json& reason : *reasons)
            if (std::string text = trimText(jsonTextForm(reason)); !text.empty()) stats.riskReasons.push_back(text);
    stats.lastAction = recordTrimmed(value, "last_action");
    stats.lastActionAt = recordLocalTime(value, "last_action_at");
    stats.userId = recordTrimmed(value, "user_id");
    stats.reviewItems = recordList(value, "review_items", readEmployeeAuditEntry);
    return stats;
}

// An answer without "items" gives a result with no rows, the same as an empty array.
EmployeeControlStatsResult readEmployeeControlStatsResult(const Json& value) {
    return EmployeeControlStatsResult{recordList(value, "items", readEmployeeReviewSummary)};
}

// The whole name must match, so "Payments" is technical but "payment" is not. Names added to the
// table must be lower-case, since only the argument is lowered.
bool isTechnicalJournalEntityType(const std::string& entityType) {
    static const char* const kTechnical[] = {
        "booking_items", "business_operations", "financial_postings", "financial_transactions", "payment_ledger_lines",
        "payments",      "rental_items",        "repair_parts",       "repair_services",        "stock_movements"};
    const std::string lower = toLowerText(entityType);
    for (const char* type : kTechnical)
        if (lower == type) return true;
    return false;
}

namespace {

// An option needs both an id and a label; one lacking either is left out. The list from recordList
// is a temporary that lives until the loop ends, so its options can be moved out.
std::vector<JournalFilterOption> readFilterOptions(const Json& filters, const char* key) {
    std::vector<JournalFilterOption> options;
    for (JournalFilterOption& option : recordList(filters, key, [](const Json& element) {
             return JournalFilterOption{recordTrimmed(element, "id"), recordTrimmed(element, "label")};
         }))
        if (!option.id.empty() && !option.label.empty()) options.push_back(std::move(option));
    return options;
}

}  // namespace

ActivityJournalPage readActivityJournalPage(const Json& value) {
    ActivityJournalPage page;
    // Technical entries are dropped after reading, while total and limit stay as sent. With 50
    // items of which 3 are technical, the page holds 47 entries and an unchanged total.
    for (ActivityJournalEntry& entry : recordList(value, "items", readEmployeeAuditEntry))
        if (!isTechnicalJournalEntityType(entry.entityType)) page.entries.push_back(std::move(entry));
    page.total = recordCount(value, "total");
    page.limit = recordCount(value, "limit");
    // A null "filters" is treated like a missing one. The type is checked here because memberOf
    // would quietly turn a wrong type into two empty lists.
    if (const Json* filters = memberOf(value, "filters"); filters != nullptr && !filters->is_null()) {
        if (!filters->is_object()) throw FormatError("Activity journal filters are not an object");
        page.pointOptions = readFilterOptions(*filters, "points");
        page.employeeOptions = readFilterOptions(*filters, "employees");
    }
    return page;
}

// Builds the text in steps: clean both parts, settle the cases where one is empty, then add only
// what the action does not already say. Comparisons are made on lower-cased copies; the result
// keeps the original case.
std::string summariseAuditEntry(const ActivityJournalEntry& entry) {
    // Unicode patterns: the separators and the ellipsis are not ASCII.
    static const QRegularExpression shortId(QStringLiteral("\\s*[·—-]?\\s*[…\\.]{1,3}[0-9a-fA-F]{8}\\s*$"));
    // Blanks are required on both sides, so a hyphen inside a word or a double surname does not
    // split the object.
    static const QRegularExpression separator(QStringLiteral("\\s+[·—-]\\s+"));
    static const QRegularExpression bareId(QStringLiteral("^[0-9a-fA-F-]{8,}$"));
    const std::string action = joinTexts(splitAtWhiteSpace(entry.action), " ");
    // A shortened id at the end is cut off with its separator: "Прокат · …1a2b3c4d" becomes
    // "Прокат". Trimming comes last, since the cut can leave a blank behind.
    const std::string object =
        trimText(toStdString(toQString(joinTexts(splitAtWhiteSpace(entry.object), " ")).remove(shortId)));
    if (action.empty()) return object.empty() ? "Изменение без описания" : object;
    if (object.empty()) return action;
    const std::string lowerAction = toLowerText(action);
    const QString shownObject = toQString(object);
    // Splits at the first separator only. With action "Отмена проката" and object "Прокат · Stels
    // 21", the head "прокат" occurs in the action, so only the tail is added: "Отмена проката ·
    // Stels 21".
    if (const QRegularExpressionMatch match = separator.match(shownObject); match.hasMatch()) {
        const std::string head = toLowerText(trimText(toStdString(shownObject.left(match.capturedStart()))));
        const std::string tail = trimText(toStdString(shownObject.mid(match.capturedEnd())));
        if (!tail.empty() && lowerAction.find(head) != std::string::npos) return action + " · " + tail;
    }
    // An object made only of eight or more hex digits and dashes counts as an identifier and is
    // not shown. Otherwise it is appended whole unless the action already contains it.
    if (!bareId.match(shownObject).hasMatch() && lowerAction.find(toLowerText(object)) == std::string::npos)
        return action + " · " + object;
    return action;
}

// Empty when both are blank, which activityJournalDescription takes as nothing to append.
std::string activityJournalObjectLabel(const ActivityJournalEntry& entry) {
    for (const std::string* text : {&entry.objectLabel, &entry.objectName}) {
        std::string collapsed = joinTexts(splitAtWhiteSpace(*text), " ");
        if (!collapsed.empty()) return collapsed;
    }
    return {};
}

std::string activityJournalDescription(const ActivityJournalEntry& entry) {
    const std::string description = joinTexts(splitAtWhiteSpace(entry.description), " ");
    if (description.empty()) return summariseAuditEntry(entry);
    const std::string label = activityJournalObjectLabel(entry);
    // The comparison ignores case: "Возврат Stels 21" with label "stels 21" stays as it is, while
    // label "Stels 22" is appended after " · ".
    if (!label.empty() && toLowerText(description).find(toLowerText(label)) == std::string::npos)
        return description + " · " + label;
    return description;
}

std::string formatRoubles(Money amount) { return formatRublesExact(amount); }

std::string formatDayMonthTime(const std::optional<Instant>& moment) {
    if (!moment) return "—";
    // Converted here too, so a caller may pass a moment that is not local yet.
    const CalendarFields f = moment->toLocal().fields();
    const auto two = [](int value) { return (value < 10 ? "0" : "") + std::to_string(value); };
    return two(f.day) + "." + two(f.month) + " " + two(f.hour) + ":" + two(f.minute);
}

std::string formatDayMonthYear(const Instant& day) {
    // No conversion to local, unlike formatDayMonthTime: near midnight it could move the date to
    // the neighbouring day.
    const CalendarFields f = day.fields();
    const auto two = [](int value) { return (value < 10 ? "0" : "") + std::to_string(value); };
    return two(f.day) + "." + two(f.month) + "." + std::to_string(f.year);
}

}  // namespace nurv
