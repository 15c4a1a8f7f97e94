/*
 * Chooses the cached cash shift row that a money operation belongs to and decides whether a login
 * may use it. pickShiftRowForMoneyOperation filters the rows by the query and scores the rest,
 * while acceptShiftRowForLogin takes a single row and applies stricter checks for administrator
 * logins. Both rest on the same readers of status, opener, employee and business date, so a change
 * to one of those shifts both decisions. Row payloads are read leniently, with a missing or null
 * field treated as empty text.
 */
#include "cash/shifts/rows/money_operation_shift.h"

#include "cash/shifts/rows/local_pending_id.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "session/records/role_words.h"

#include <QDate>

#include <charconv>
#include <cstdlib>

namespace nurv {

namespace {

std::string shiftRowText(const CachedEntityRecord& row, const char* key) {
    if (!row.payload.is_object()) return {};
    const auto found = row.payload.find(key);
    if (found == row.payload.end() || found->is_null()) return {};
    return trimText(jsonTextForm(*found));
}

// The whole text must be the number: "12a", an empty text and an overflowing value all give none.
std::optional<std::int64_t> wholeNumberText(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<QDate> isoDateOf(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const QDate date = QDate::fromString(QString::fromStdString(*text), Qt::ISODate);
    if (!date.isValid()) return std::nullopt;
    return date;
}

}  // namespace

// An empty status counts as active, so a row without one can still be open. Unknown words are
// passed on in lower case and match neither state.
std::string normaliseCashShiftStatus(const std::string& status) {
    const std::string word = toLowerText(trimText(status));
    if (word == "open" || word == "active" || word.empty()) return "active";
    if (word == "closed" || word == "completed") return "completed";
    return word;
}

std::optional<std::int64_t> cashShiftRowEmployee(const CachedEntityRecord& row) {
    static const Json kNull;
    if (!row.payload.is_object()) return std::nullopt;
    const auto employee = row.payload.find("employee_id");
    const auto local = row.payload.find("employee_local_id");
    return resolveEmployeeNumber(employee == row.payload.end() ? kNull : *employee,
                                 local == row.payload.end() ? kNull : *local);
}

// Without a user id there is no filter and every row passes. With one, an empty opener or the
// placeholder "current_user" never matches.
bool cashShiftRowOpenedBy(const CachedEntityRecord& row, const std::optional<std::string>& userId) {
    if (!userId) return true;
    const std::string opener = toLowerText(shiftRowText(row, "opened_by_user_id"));
    return !opener.empty() && opener != "current_user" && opener == toLowerText(trimText(*userId));
}

// The first non-empty field decides, and if it cannot be parsed the later ones are not tried. The
// date is the local one: 22:30 UTC on 1 May is already 2 May at UTC+3.
std::optional<std::string> shiftRowBusinessDate(const CachedEntityRecord& row) {
    for (const char* key : {"date", "opened_at", "created_at"}) {
        const std::string text = shiftRowText(row, key);
        if (text.empty()) continue;
        const std::optional<Instant> at = Instant::parseIso8601(text);
        if (!at) return std::nullopt;
        const CalendarFields fields = at->toLocal().fields();
        return formatIsoDate(QDate(fields.year, fields.month, fields.day));
    }
    return std::nullopt;
}

// A closing time outweighs the status, so a row still marked active but with closed_at set is not
// open. Rows that come from the work schedule never count as open.
bool isOpenCashShiftRow(const CachedEntityRecord& row) {
    if (!shiftRowText(row, "closed_at").empty()) return false;
    if (toLowerText(shiftRowText(row, "schedule_source")) == "work_schedule") return false;
    return normaliseCashShiftStatus(shiftRowText(row, "status")) == "active";
}

std::optional<CachedEntityRecord> pickShiftRowForMoneyOperation(const std::vector<CachedEntityRecord>& rows,
                                                                const MoneyOperationShiftQuery& query) {
    const std::optional<QDate> wanted = isoDateOf(query.date);
    std::optional<CachedEntityRecord> best;
    long long bestScore = -1073741823;
    for (const CachedEntityRecord& row : rows) {
        if (row.operation == "delete" || !cashShiftRowOpenedBy(row, query.userId)) continue;
        const bool open = isOpenCashShiftRow(row);
        if (query.requireOpen && !open) continue;
        const std::optional<std::string> rowDateText = shiftRowBusinessDate(row);
        const bool sameDate = query.date && rowDateText && *query.date == *rowDateText;
        if (query.requireSameDate && !sameDate) continue;
        // Openness outweighs the date, less one point per day of distance. An open row 3 days off
        // scores 997 and beats a closed row of the wanted day with 800, but at 201 days off it has
        // 799 and loses.
        long long score = (open ? 1000 : 0) + (sameDate ? 800 : 0);
        if (query.employeeId) {
            // Rows of other employees are skipped, so the 400 goes to every row left and does not
            // change their order.
            if (cashShiftRowEmployee(row) != query.employeeId) continue;
            score += 400;
        }
        const std::optional<QDate> rowDate = isoDateOf(rowDateText);
        if (wanted && rowDate) score -= std::llabs(wanted->daysTo(*rowDate));
        // The strict comparison keeps the earlier row on a tie, so the order of the input matters.
        if (score > bestScore) {
            bestScore = score;
            best = row;
        }
    }
    return best;
}

std::optional<CachedEntityRecord> acceptShiftRowForLogin(const std::optional<CachedEntityRecord>& row,
                                                         const LoginRecord* login,
                                                         const std::optional<std::string>& currentUserId, Instant now) {
    // Other logins get the row back unchanged; the checks below bind administrators only.
    if (!isAdministratorLogin(login) || !row) return row;
    if (row->operation == "delete" || !isOpenCashShiftRow(*row)) return std::nullopt;
    if (!login->employeeId) return std::nullopt;
    const std::optional<std::int64_t> local = wholeNumberText(shiftRowText(*row, "employee_local_id"));
    // Only a readable, non-zero local id can contradict the login; an absent one or 0 passes.
    if (local && *local != 0 && *local != *login->employeeId) return std::nullopt;
    const std::optional<std::string> userId =
        currentUserId && !trimText(*currentUserId).empty() ? currentUserId : std::nullopt;
    // With neither an employee on the row nor a current user, nothing ties the shift to this
    // login.
    if (!cashShiftRowEmployee(*row) && !userId) return std::nullopt;
    if (userId && !cashShiftRowOpenedBy(*row, userId)) return std::nullopt;
    std::string openedText = shiftRowText(*row, "opened_at");
    if (openedText.empty()) openedText = shiftRowText(*row, "started_at");
    // A shift opened later than now is refused; an unreadable opening time skips this test.
    if (const std::optional<Instant> opened = Instant::parseIso8601(openedText); opened && now < *opened) {
        return std::nullopt;
    }
    if (const std::optional<QDate> date = isoDateOf(shiftRowBusinessDate(*row))) {
        const std::optional<Instant> endOfDay =
            Instant::fromLocalFields(CalendarFields{date->year(), date->month(), date->day(), 23, 59, 0, 0});
        // The row expires at 23:59:00 local time on its business date: 23:58:59 is accepted,
        // 23:59:00 is not.
        if (endOfDay && !(now < *endOfDay)) return std::nullopt;
    }
    return row;
}

}  // namespace nurv
