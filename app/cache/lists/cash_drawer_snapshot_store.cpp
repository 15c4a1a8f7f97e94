/*
 * Reads, compares and adjusts the drawer snapshot that app_meta keeps as JSON text under one key
 * per point. Parsing is lenient: a snapshot is refused only when its point id is blank or differs
 * from the one asked for, while other unreadable values fall back field by field. The newer test
 * builds on the completeness test. Moving cash rewrites the stored JSON, and the shift check
 * searches the entity cache and throws when no row fits.
 */
#include "cache/lists/cash_drawer_snapshot_store.h"

#include "cache/store/cached_entity_record.h"
#include "cache/store/entity_cache_store.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/json/value_coercion.h"
#include "core/records/money_value.h"

#include <charconv>
#include <cmath>

namespace nurv {

namespace {

const Json& member(const Json& object, const char* key) {
    // Static, so that a missing key or a non-object can still yield a reference that outlives the
    // call. A found member refers into the object, which has to outlive its use.
    static const Json kNull;
    if (!object.is_object()) return kNull;
    const auto found = object.find(key);
    return found == object.end() ? kNull : *found;
}

}  // namespace

// Reads "12,5" as 12.5 roubles. The whole trimmed text has to be a number: "1 250" stops at the
// blank and gives a zero amount, as null does.
Money decimalCommaAmount(const Json& value) {
    if (value.is_number()) return Money::fromRoubles(value.get<double>());
    if (value.is_null()) return Money();
    std::string text = jsonTextForm(value);
    for (char& c : text) {
        if (c == ',') c = '.';
    }
    const std::string trimmed = trimText(text);
    double parsed = 0;
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), parsed);
    // from_chars also accepts "inf" and "nan", hence the finite test.
    if (error != std::errc() || end != trimmed.data() + trimmed.size() || !std::isfinite(parsed)) return Money();
    return Money::fromRoubles(parsed);
}

namespace {

// Null and blank text give none, while a text that is no whole number gives 0: "12" is 12, "12a"
// is 0.
std::optional<std::int64_t> wholeNumberOf(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_number_integer()) return value.get<std::int64_t>();
    // A real beyond the 64-bit range reads like an unreadable text (casting it is undefined).
    if (value.is_number()) return tryCoerceToInteger(value).value_or(0);
    const std::string text = trimText(jsonTextForm(value));
    if (text.empty()) return std::nullopt;
    std::int64_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size()) return 0;
    return parsed;
}

// Read as it stands: a moment with blanks around it is no moment.
std::optional<Instant> instantOf(const Json& value) {
    if (value.is_null()) return std::nullopt;
    return Instant::parseIso8601(jsonTextForm(value));
}

// Gives the trimmed, lower-cased form that the shift query compares with; a blank id counts as
// none.
std::optional<std::string> lowerIdOf(const Json& value) {
    if (value.is_null()) return std::nullopt;
    std::string text = toLowerText(trimText(jsonTextForm(value)));
    if (text.empty()) return std::nullopt;
    return text;
}

bool isHash(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    return true;
}

}  // namespace

// The stored id is trimmed but pointId is compared as given, so callers must pass it already
// trimmed.
std::optional<CashDrawerSnapshot> parseStoredCashDrawerSnapshot(const Json& value, const std::string& pointId) {
    const Json& pointValue = member(value, "point_id");
    const std::string point = pointValue.is_null() ? std::string() : trimText(jsonTextForm(pointValue));
    if (point != pointId || point.empty()) return std::nullopt;
    CashDrawerSnapshot snapshot;
    snapshot.point_id = point;
    // Only a JSON true counts; the text "true" or the number 1 leaves it false.
    snapshot.initialized = member(value, "initialized").is_boolean() && member(value, "initialized").get<bool>();
    snapshot.opening_amount = decimalCommaAmount(member(value, "opening_amount"));
    snapshot.current_amount = decimalCommaAmount(member(value, "current_amount"));
    snapshot.drawer_version = wholeNumberOf(member(value, "drawer_version"));
    if (const Json& hash = member(value, "drawer_hash"); !hash.is_null()) snapshot.drawer_hash = jsonTextForm(hash);
    snapshot.observed_at = instantOf(member(value, "observed_at"));
    snapshot.optimistic_operation_id = lowerIdOf(member(value, "optimistic_operation_id"));
    snapshot.open_shift_id = lowerIdOf(member(value, "open_shift_id"));
    snapshot.open_shift_revision = wholeNumberOf(member(value, "open_shift_revision"));
    snapshot.reset_at = instantOf(member(value, "reset_at"));
    snapshot.initialized_at = instantOf(member(value, "initialized_at"));
    return snapshot;
}

// Complete means a point, a version of 0 or more, a hash of 64 hex digits, an observation time and
// no optimistic operation id.
bool isCashDrawerSnapshotComplete(const CashDrawerSnapshot& snapshot) {
    if (trimText(snapshot.point_id).empty()) return false;
    if (!snapshot.drawer_version || *snapshot.drawer_version < 0) return false;
    if (!snapshot.drawer_hash || !isHash(trimText(*snapshot.drawer_hash))) return false;
    if (!snapshot.observed_at) return false;
    return !snapshot.optimistic_operation_id || trimText(*snapshot.optimistic_operation_id).empty();
}

// Against a current version 7, a complete candidate of version 8 wins and one of 6 loses; another
// 7 wins only when observed later, so an identical snapshot is not newer. The completeness test
// also guarantees the candidate's version read below, while the current snapshot need not be
// complete.
bool isNewerCashDrawerSnapshot(const CashDrawerSnapshot& candidate, const CashDrawerSnapshot& current) {
    if (!isCashDrawerSnapshotComplete(candidate)) return false;
    if (!current.drawer_version) return true;
    if (*candidate.drawer_version == *current.drawer_version) {
        return candidate.observed_at && (!current.observed_at || *current.observed_at < *candidate.observed_at);
    }
    return *candidate.drawer_version > *current.drawer_version;
}

std::optional<CashDrawerSnapshot> decodeStoredCashDrawerSnapshot(const std::optional<std::string>& text,
                                                                 const std::string& pointId) {
    // Absent or unparsable text becomes an empty object, which names no point and so yields none.
    const std::optional<Json> parsed = text ? tryParseJson(*text) : std::nullopt;
    return parseStoredCashDrawerSnapshot(parsed && parsed->is_object() ? *parsed : Json::object(), pointId);
}

std::optional<CashDrawerSnapshot> readCashDrawerSnapshotCache(SqliteDatabase& db, const std::string& pointId) {
    const Json stored = db.queryValue("SELECT value FROM app_meta WHERE key = ? LIMIT 1",
                                      {std::string(kCashDrawerSnapshotKeyPrefix) + pointId});
    if (stored.is_null()) return std::nullopt;
    return decodeStoredCashDrawerSnapshot(jsonTextForm(stored), pointId);
}

// Adds a signed amount to the stored current amount: "100,50" moved by 20 roubles becomes 120.5.
// The stored JSON itself is edited, so its other members, version and hash included, stay as they
// were. Without a stored snapshot nothing is written.
void moveStoredCashDrawer(SqliteDatabase& db, const std::string& pointId, Money delta) {
    const std::string key = std::string(kCashDrawerSnapshotKeyPrefix) + pointId;
    const Json stored = db.queryValue("SELECT value FROM app_meta WHERE key = ? LIMIT 1", {key});
    // A move beyond any till (10^11 roubles) is no reading to apply, and the
    // kopecks stay in range.
    constexpr Money kLargestMove = Money::fromKopecks(10'000'000'000'000);
    if (stored.is_null() || delta > kLargestMove || delta < -kLargestMove) return;
    std::optional<Json> value = tryParseJson(jsonTextForm(stored));
    // The parse serves only as a test here: it turns away another point's snapshot and any
    // non-object, on which the member access below would fail.
    if (!value || !parseStoredCashDrawerSnapshot(*value, pointId)) return;
    (*value)["current_amount"] = moneyJsonReal(decimalCommaAmount(value->value("current_amount", Json())) + delta);
    db.execute("UPDATE app_meta SET value = ? WHERE key = ?", {value->dump(), key});
}

// Passes at once when the snapshot names no open shift; otherwise one live cached row of that
// shift has to match.
void requireSnapshotOpenShiftCached(SqliteDatabase& db, const CashDrawerSnapshot& snapshot) {
    if (!snapshot.open_shift_id) return;
    const std::vector<std::string> types = entityTypeWithAliases("cash_shifts");
    SqlParams params(types.begin(), types.end());
    // Placeholders are filled in order: the types of the IN clause first, the shift id last.
    params.push_back(*snapshot.open_shift_id);
    bool cached = false;
    db.forEachStatementRow(std::string("SELECT ") + kCachedEntityColumns + " FROM next_entity_cache WHERE " +
                               entityTypeInClause(types.size()) +
                               " AND operation <> 'delete' AND lower(trim(entity_id)) = ? ORDER BY changed_at DESC, "
                               "revision DESC, cached_at DESC",
                           params, [&](const SqliteStatement& row) {
                               // Any matching row is enough, so an older row can satisfy the check
                               // when the newest does not.
                               if (cached) return;
                               const CachedEntityRecord shift = readEntityCacheColumns(row);
                               const Json& point = member(shift.payload, "point_id");
                               // The payload's point id takes precedence; the row's own is used
                               // only when the payload has none.
                               const std::string shiftPoint =
                                   point.is_null() ? std::string(shift.point_id.value_or("")) : jsonTextForm(point);
                               const Json& source = member(shift.payload, "schedule_source");
                               const bool scheduled =
                                   !source.is_null() && toLowerText(trimText(jsonTextForm(source))) == "work_schedule";
                               // A shift that comes from the work schedule does not count, even at
                               // the right point.
                               cached = trimText(shiftPoint) == snapshot.point_id && !scheduled;
                           });
    if (!cached) throw StateError(kOpenShiftNotCachedMessage);
}

}  // namespace nurv
