/*
 * Turns raw source payloads into the parts of analytics facts: deletion marks, names, client keys,
 * business dates, revenue shares in minor units, and a directory that finds the point of a shift.
 * Payload access goes through PayloadMembers, so the same rule serves a decoded JSON value and a
 * list of members read straight from text; the Json overloads only wrap and forward. Amounts are
 * split by largest remainder, so that parts add up to the amount being split. The directory is
 * built in a fixed order, employees before shifts, because shifts borrow their point from
 * employees.
 */
#include "cache/records/values/analytics_source_rows.h"

#include "core/base/text.h"
#include "core/database/analytics_fact_keys.h"
#include "core/json/lenient_values.h"
#include "core/text/russian_phone.h"
#include "core/words/entity_types.h"
#include "core/words/record_status_words.h"
#include "core/words/word_key.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <set>
#include <stdexcept>

namespace nurv {

namespace {

const Json& sourceField(const Json& payload, std::string_view key) {
    // One shared null value, so callers get a valid reference for an absent key and may keep its
    // address.
    static const Json absent;
    const Json* found = findMember(payload, key);
    return found == nullptr ? absent : *found;
}

std::string sourceText(const Json& payload, std::string_view key) {
    return trimText(jsonTextForm(sourceField(payload, key)));
}

// The value's text trimmed and lower-cased; a text value is copied once.
std::string valueWord(const Json& value) {
    if (value.is_string()) return toLowerText(trimmedView(value.get_ref<const std::string&>()));
    return toLowerText(trimText(jsonTextForm(value)));
}

// The first member of each of the names `names` lists, found in one pass
// over the payload's members (null where the payload has none).
template <std::size_t N>
std::array<const Json*, N> sourceFields(const Json& payload, const std::array<std::string_view, N>& names) {
    std::array<const Json*, N> found{};
    if (!payload.is_object()) return found;
    for (const auto& [key, value] : payload.get_ref<const Json::object_t&>()) {
        for (std::size_t i = 0; i < N; ++i) {
            // The null check keeps the first of several members with the same name. One member
            // fills one slot, so the names passed in must be distinct.
            if (found[i] == nullptr && key == names[i]) {
                found[i] = &value;
                break;
            }
        }
    }
    return found;
}

// Hands out the missing units one each to the entries with the largest
// remainders, the lower index first among equal ones; a surplus is taken
// back from the smallest remainders, the higher index first.
template <class Remainder>
void distributeByRemainder(std::vector<std::int64_t>& parts, const std::vector<Remainder>& remainders,
                           std::int64_t missing) {
    // Indices are sorted instead of the parts, which keep their input order. Parts {3, 3, 3} with
    // remainders {0.2, 0.7, 0.7} order as 1, 2, 0: two missing units give {3, 4, 4}, a surplus of
    // one gives {2, 3, 3}.
    std::vector<std::size_t> order(parts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return remainders[a] > remainders[b]; });
    // The modulo starts a new round when more units are missing than there are parts; the empty
    // check keeps it from dividing by zero.
    for (std::size_t i = 0; missing > 0 && !order.empty(); ++i, --missing) ++parts[order[i % order.size()]];
    for (std::size_t i = 0; missing < 0 && !order.empty(); ++i, ++missing) {
        --parts[order[order.size() - 1 - (i % order.size())]];
    }
}

std::string nameKey(const std::string& name) { return normaliseWordKey(name); }

void addKey(std::vector<std::string>& keys, std::string key) {
    // Blank keys are dropped because they would tie together unrelated records that merely lack an
    // id.
    if (key.empty() || std::find(keys.begin(), keys.end(), key) != keys.end()) return;
    keys.push_back(std::move(key));
}

}  // namespace

Json contributionRowValues(const AnalyticsContribution& contribution, const std::string& writeTime) {
    Json row = Json::object();
    row["source_type"] = contribution.sourceType;
    row["source_id"] = contribution.sourceId;
    row["fact_key"] = contribution.factKey;
    row["business_date"] = contribution.businessDate;
    row["point_id"] = contribution.pointId;
    // An empty client key is written as null, so rows without a known client do not share one key.
    row["client_key"] = contribution.clientKey.empty() ? Json() : Json(contribution.clientKey);
    for (std::size_t k = 0; k < kAnalyticsFactCount; ++k) {
        // A fact that is not set gets no member at all, which keeps it distinct from a fact set to
        // 0.
        if (contribution.facts.isSet(k)) row[std::string(analyticsDailyFactKeys[k])] = contribution.facts.value(k);
    }
    row["projection_version"] = kAnalyticsProjectionVersion;
    row["updated_at"] = writeTime;
    return row;
}

namespace {

// The deletion marks, in the order of kDeletionMarkMembers (null where a
// payload has none).
bool marksDeletion(const std::array<const Json*, 7>& found) {
    // A slot may hold a null pointer or a JSON null, depending on which overload filled it; both
    // count as absent.
    const auto present = [&](std::size_t i) { return found[i] != nullptr && !found[i]->is_null(); };
    // For the first mark any non-blank text is enough, whatever it says; the marks after it are
    // judged by their value.
    if (present(0) && !valueWord(*found[0]).empty()) return true;
    if (present(1) && parseBoolLenient(*found[1])) return true;
    if (present(2) && parseBoolLenient(*found[2])) return true;
    if (present(3) && isDeletionWord(valueWord(*found[3]))) return true;
    // The sixth member is a fallback for the fifth. A fifth that is present decides alone, even
    // when it holds no deletion word and the sixth does.
    const std::size_t state = present(4) ? 4 : 5;
    if (present(state) && isDeletionWord(valueWord(*found[state]))) return true;
    if (!present(6)) return false;
    const std::string operation = valueWord(*found[6]);
    return operation == "delete" || operation == "deleted" || operation == "removed" || operation == "pending_delete";
}

}  // namespace

bool isDeletedSourceRow(const Json& payload) {
    // Every source row of a rebuild passes here: its seven members are found
    // in one pass, and only those present are read (an absent or null one
    // marks nothing).
    return marksDeletion(sourceFields(payload, kDeletionMarkMembers));
}

bool isDeletedSourceRow(const PayloadMembers& payload) {
    std::array<const Json*, 7> found{};
    // member() returns a reference, so no slot stays a null pointer here. A ListedPayloadMembers
    // passed in must list all the names in kDeletionMarkMembers, or member() throws.
    for (std::size_t i = 0; i < found.size(); ++i) found[i] = &payload.member(kDeletionMarkMembers[i]);
    return marksDeletion(found);
}

// Narrower than the operation test in marksDeletion: "deleted" and "removed" do not count here.
bool isDeleteOperation(const Json& value) { return toLowerText(trimText(jsonTextForm(value))) == "delete"; }

// The keys, values and presence marks run in parallel, so one index addresses the same member in
// all three.
ListedPayloadMembers::ListedPayloadMembers(std::span<const std::string_view> keys)
    : keys_(keys), values_(keys.size()), present_(keys.size(), 0) {}

bool ListedPayloadMembers::read(std::string_view payloadText) {
    return readJsonObjectMembers(payloadText, keys_, values_, present_);
}

// An absent member of a listed key reads as null, but a key outside the list is a programming
// error and throws, since its absence from the payload was never established. The reference points
// into this object, and a later read may change what it shows.
const Json& ListedPayloadMembers::member(std::string_view key) const {
    static const Json absent;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i] == key) return present_[i] ? values_[i] : absent;
    }
    throw std::logic_error("payload member outside the listed keys: " + std::string(key));
}

std::string payloadPersonName(const Json& payload) { return payloadPersonName(DecodedPayloadMembers(payload)); }

std::string payloadPersonName(const PayloadMembers& payload) {
    std::string fullName = trimText(jsonTextForm(payload.member("full_name")));
    if (!fullName.empty()) return fullName;
    std::string name;
    // Blank parts are skipped without leaving a double space: "A", "", "C" gives "A C". With no
    // part at all the name is empty.
    for (const char* key : {"last_name", "first_name", "middle_name"}) {
        const std::string part = trimText(jsonTextForm(payload.member(key)));
        if (part.empty()) continue;
        if (!name.empty()) name += ' ';
        name += part;
    }
    return name;
}

// Two entity types go by a second spelling with a slash, so a lookup by type has to accept both;
// the canonical one comes first. Any other type yields its canonical name alone.
std::vector<std::string> entityTypeAliases(std::string_view entityType) {
    std::string canonical = canonicalEntityType(entityType);
    if (canonical == "cash_operations") return {"cash_operations", "cash/operations"};
    if (canonical == "cash_shifts") return {"cash_shifts", "cash/shifts"};
    return {std::move(canonical)};
}

std::optional<std::string> rentalItemBusinessDate(const Json& rental, std::string_view tariffWord, const Json* item) {
    return rentalItemBusinessDate(DecodedPayloadMembers(rental), tariffWord, item);
}

std::optional<std::string> rentalItemBusinessDate(const PayloadMembers& rental, std::string_view tariffWord,
                                                  const Json* item) {
    std::string candidate;
    // Night and daily tariffs count on the day the rental began. The rest count on the day it
    // ended, and the item's own end goes before the rental's: an item back on 2 March in a rental
    // closed on 3 March counts for 2 March.
    if (isNightTariffWord(tariffWord) || isDailyTariffWord(tariffWord)) {
        candidate = firstNonEmptyTrimmed({&rental.member("start_time"), &rental.member("created_at")});
    } else {
        candidate = firstNonEmptyTrimmed(
            {item ? &sourceField(*item, "actual_end_time") : nullptr, &rental.member("actual_end_time"),
             &rental.member("closed_at"), &rental.member("completed_at"), &rental.member("issued_at"),
             &rental.member("start_time"), &rental.member("created_at"), &rental.member("planned_end_time")});
    }
    // Just the first non-blank candidate gets here; if it cannot be read as a date, the later ones
    // are not tried.
    return businessDateTextOrNull(Json(candidate));
}

std::string rentalClientKey(const Json& rental) { return rentalClientKey(DecodedPayloadMembers(rental)); }

// Tries id, phone and name in that order and stops at the first that is usable. The prefix keeps
// the kinds apart, so a hashed id cannot equal a phone with the same digits. Two rentals of one
// person get different keys if one has a client id and the other just a phone.
std::string rentalClientKey(const PayloadMembers& rental) {
    const std::string clientId = trimText(jsonTextForm(rental.member("client_id")));
    if (!clientId.empty()) return "id:" + std::to_string(stablePositiveHash31(clientId));
    const std::string phone =
        normalizeRussianPhone(firstNonEmptyTrimmed({&rental.member("client_phone"), &rental.member("phone")}));
    if (!phone.empty()) return "phone:" + phone;
    const std::string name =
        normaliseWordKey(firstNonEmptyTrimmed({&rental.member("client_name"), &rental.member("customer_name")}));
    if (!name.empty()) return "name:" + name;
    return std::string();
}

std::vector<std::int64_t> rentalItemRevenueMinor(const Json& rental, const std::vector<AnalyticsSourceRow>& items) {
    std::vector<const AnalyticsSourceRow*> rows;
    rows.reserve(items.size());
    for (const AnalyticsSourceRow& item : items) rows.push_back(&item);
    return rentalItemRevenueMinor(rental, rows);
}

std::vector<std::int64_t> rentalItemRevenueMinor(const Json& rental,
                                                 const std::vector<const AnalyticsSourceRow*>& items) {
    return rentalItemRevenueMinor(DecodedPayloadMembers(rental), items);
}

std::vector<std::int64_t> rentalItemRevenueMinor(const PayloadMembers& rental,
                                                 const std::vector<const AnalyticsSourceRow*>& items) {
    const std::int64_t total = toMinorUnitsLenient(rental.member("total_amount"));
    // A rental without items still yields one entry, its total, so the result is then longer than
    // `items`.
    if (items.empty()) return {total};
    std::vector<std::int64_t> prices;
    prices.reserve(items.size());
    for (const AnalyticsSourceRow* item : items)
        prices.push_back(toMinorUnitsLenient(sourceField(item->payload, "price")));
    // A single item takes the rental's total, and its own price only when the total is below one
    // minor unit.
    if (prices.size() == 1) return {total >= 1 ? total : prices.front()};
    const std::int64_t sum = std::accumulate(prices.begin(), prices.end(), std::int64_t{0});
    // Prices stand as they are when there is nothing to scale by or the difference is at most one
    // minor unit: a total of 1001 over 500 and 500 stays 500 and 500.
    if (total <= 0 || sum <= 0 || std::llabs(total - sum) <= 1) return prices;
    std::vector<std::int64_t> parts;
    std::vector<double> fractions;
    parts.reserve(prices.size());
    fractions.reserve(prices.size());
    std::int64_t assigned = 0;
    for (std::int64_t price : prices) {
        const double share = static_cast<double>(price) / static_cast<double>(sum) * static_cast<double>(total);
        // Rounding down rather than towards zero keeps the fraction non-negative even for a
        // negative price. Total 1000 over prices 300, 300, 300 gives 333 each and leaves one unit,
        // which goes to the first: 334, 333, 333.
        const double base = std::floor(share);
        parts.push_back(static_cast<std::int64_t>(base));
        fractions.push_back(share - base);
        assigned += parts.back();
    }
    distributeByRemainder(parts, fractions, total - assigned);
    return parts;
}

std::vector<std::int64_t> allocateByLargestRemainder(std::int64_t amount, const std::vector<std::int64_t>& weights) {
    if (weights.empty()) return {};
    std::vector<std::int64_t> parts(weights.size(), 0);
    // The 128-bit type is needed because an amount times a weight can exceed 64 bits; the
    // remainders stay exact integers, unlike the fractions in rentalItemRevenueMinor.
    __int128 weightSum = 0;
    for (std::int64_t weight : weights) weightSum += std::max<std::int64_t>(weight, 0);
    // With no positive weight there is no ratio to follow, so the first entry takes the whole
    // amount and the sum still holds.
    if (weightSum < 1) {
        parts.front() = amount;
        return parts;
    }
    // The magnitude is split and the sign put back at the end, so a refund splits as the mirror of
    // a charge: 100 over weights 1, 1, 1 gives 34, 33, 33 and -100 gives -34, -33, -33.
    const __int128 n = amount < 0 ? -static_cast<__int128>(amount) : static_cast<__int128>(amount);
    std::vector<__int128> remainders(weights.size(), 0);
    __int128 assigned = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        const __int128 share = n * std::max<std::int64_t>(weights[i], 0);
        parts[i] = static_cast<std::int64_t>(share / weightSum);
        remainders[i] = share % weightSum;
        assigned += parts[i];
    }
    // Units still missing are fewer than the entries with a non-zero remainder, so a zero or
    // negative weight, whose remainder is 0, receives nothing.
    distributeByRemainder(parts, remainders, static_cast<std::int64_t>(n - assigned));
    if (amount < 0) {
        for (std::int64_t& part : parts) part = -part;
    }
    return parts;
}

EmployeeShiftDirectory buildEmployeeShiftDirectory(const std::vector<AnalyticsSourceRow>& employees,
                                                   const std::vector<AnalyticsSourceRow>& shifts) {
    EmployeeShiftDirectory directory;
    std::map<std::string, std::set<std::string>> pointsByName;
    for (const AnalyticsSourceRow& employee : employees) {
        const Json& payload = employee.payload;
        const std::string pointId = sourceText(payload, "point_id");
        // An employee without a point is left out entirely and does not make a namesake's name
        // ambiguous.
        if (pointId.empty()) continue;
        std::vector<std::string> keys;
        addKey(keys, trimText(employee.entityId));
        // Registers the hashed form of the id too, since a shift may name its employee by such a
        // number instead of the text id.
        addKey(keys, std::to_string(stablePositiveHash31(employee.entityId)));
        for (const char* key : {"id", "local_id", "employee_local_id"}) addKey(keys, sourceText(payload, key));
        for (const std::string& key : keys) directory.pointByEmployeeKey[key] = pointId;
        // Held in a named value because its address goes into the candidate list below.
        const Json personName = payloadPersonName(payload);
        const std::string name = nameKey(
            firstNonEmptyTrimmed({&sourceField(payload, "name"), &sourceField(payload, "full_name"), &personName}));
        if (!name.empty()) pointsByName[name].insert(pointId);
    }
    for (const auto& [name, points] : pointsByName) {
        // Names are judged after all employees are read. Namesakes at one point still resolve to
        // it, while a name seen at two points is dropped instead of guessed.
        if (points.size() == 1) directory.pointByUniqueEmployeeName[name] = *points.begin();
    }
    for (const AnalyticsSourceRow& shift : shifts) {
        const Json& payload = shift.payload;
        ShiftDirectoryEntry entry;
        for (const char* key : {"employee_id", "employee_local_id", "shift_employee_id"}) {
            addKey(entry.employeeKeys, sourceText(payload, key));
        }
        entry.employeeName = nameKey(firstNonEmptyTrimmed(
            {&sourceField(payload, "employee_name"), &sourceField(payload, "shift_employee_name")}));
        entry.pointId = sourceText(payload, "point_id");
        // The shift's own point wins; next come the employee keys in the order they were added,
        // and the name is tried last, being the weakest link.
        for (const std::string& key : entry.employeeKeys) {
            if (!entry.pointId.empty()) break;
            const auto found = directory.pointByEmployeeKey.find(key);
            if (found != directory.pointByEmployeeKey.end()) entry.pointId = found->second;
        }
        if (entry.pointId.empty() && !entry.employeeName.empty()) {
            const auto found = directory.pointByUniqueEmployeeName.find(entry.employeeName);
            if (found != directory.pointByUniqueEmployeeName.end()) entry.pointId = found->second;
        }
        std::vector<std::string> shiftKeys;
        addKey(shiftKeys, trimText(shift.entityId));
        for (const char* key : {"id", "shift_id", "local_shift_id"}) addKey(shiftKeys, sourceText(payload, key));
        // The entry is filed under every id the shift is known by. If two shifts share a key, the
        // later one replaces the earlier.
        for (const std::string& key : shiftKeys) directory.shiftByKey[key] = entry;
    }
    return directory;
}

}  // namespace nurv
