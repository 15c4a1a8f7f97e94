/*
 * Adds up money fields of decoded rows and tests rows against ids, sets and status words. Fields
 * are read through member, which yields null for an absent key, so the readers of amounts decide
 * whether a gap is refused. The tests normalise mostly the row's side, which leaves callers to
 * supply sets, maps and ids in the matching form.
 */
#include "rentals/operations/rules/rental_row_sums.h"

#include "core/base/text.h"
#include "core/base/value_text_form.h"
#include "rentals/operations/rules/rental_money.h"
#include "rentals/operations/rules/rule_words.h"
#include "rentals/operations/store/require_non_negative_money.h"

namespace nurv {

namespace {

const Json& member(const Json& object, const char* key) {
    // Static, so the reference returned for an absent key stays valid after the call. A reference
    // to a found member lives only as long as its row.
    static const Json none;
    if (!object.is_object()) return none;
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

double sumCached(const std::vector<Json>& rows, const char* key, const std::string& label) {
    double total = 0;
    // One bad row throws and no partial total comes back; an empty list gives 0. The label opens
    // the message, as in "Цена позиции проката в кэше некорректна."
    for (const Json& row : rows) total += requireCachedNonNegativeNumber(member(row, key), label);
    return total;
}

double sumMoney(const std::vector<Json>& rows, const char* key, const std::string& label) {
    double total = 0;
    for (const Json& row : rows) total += requireNonNegativeMoney(member(row, key), label);
    return total;
}

std::string statusOf(const Json& row) { return lowerTrim(valueTextForm(member(row, "status"))); }

}  // namespace

double totalOfItemPrices(const std::vector<Json>& rows) { return sumCached(rows, "price", "Цена позиции проката"); }

double totalOfActiveItemPrices(const std::vector<Json>& rows) {
    return sumCached(rows, "price", "Цена активной позиции");
}

double totalChargedOnRemoval(const std::vector<Json>& removedLines) {
    return sumMoney(removedLines, "charged_price", "charged price");
}

double totalOfRemainingPrices(const std::vector<Json>& rows) { return sumMoney(rows, "price", "item price"); }

double totalOfEntryAmounts(const std::map<std::string, Json>& entries) {
    double total = 0;
    for (const auto& entry : entries) total = sumAmounts(total, entry.second);
    return total;
}

bool isEntryNotListed(const std::string& key, const std::set<std::string>& listed) { return listed.count(key) == 0; }

// Compares the Json values themselves, so the number 7 does not match the text "7"; isRowOfRental
// below compares text forms instead.
bool isRowOfRecord(const Json& row, const Json& record) { return member(row, "id") == member(record, "id"); }

bool isRowOfRental(const Json& row, const std::string& rentalId) {
    return valueTextForm(member(row, "rental_id")) == rentalId;
}

bool isRowLive(const Json& row) {
    // This is not the opposite of isRowFinished: a cancelled row is neither live nor finished. A
    // word outside the list, such as "paused", counts as live.
    return !isWordOf(statusOf(row), {"cancelled", "canceled", "completed", "closed", "returned"});
}

bool isRowFinished(const Json& row) { return isWordOf(statusOf(row), {"completed", "closed", "returned"}); }

bool isRowOfAnotherBike(const Json& row, const std::set<std::string>& changedRowIds, const std::string& bikeId) {
    // Rows under change are ruled out first, so that an edit does not meet its own row as
    // another's.
    if (changedRowIds.count(valueTextForm(member(row, "id"))) > 0) return false;
    // Only the row's side is trimmed and lower-cased, so bikeId must arrive in that form to match.
    return lowerTrim(valueTextForm(member(row, "bike_id"))) == bikeId;
}

bool isRowBikeNotChosen(const Json& row, const std::set<std::string>& chosenServerIds) {
    // The row's id is trimmed but keeps its case; the chosen ids must be held the same way.
    return chosenServerIds.count(trimText(valueTextForm(member(row, "bike_id")))) == 0;
}

bool isItemAlreadyInRental(const std::string& itemServerId, const std::map<std::string, Json>& rentalRows) {
    // The map's keys are what is searched, not the rows in it, so they must be trimmed item ids.
    return rentalRows.count(trimText(itemServerId)) > 0;
}

bool isItemNewToRental(const std::string& itemServerId, const std::map<std::string, Json>& rentalRows) {
    return !isItemAlreadyInRental(itemServerId, rentalRows);
}

bool isItemNotKept(const std::string& itemKey, const std::set<std::string>& keptKeys) {
    return keptKeys.count(itemKey) == 0;
}

// An exact match, without the lower-casing of statusOf: "Active" does not pass.
bool isCorrectionLineActive(const Json& line) { return valueTextForm(member(line, "status")) == "active"; }

}  // namespace nurv
