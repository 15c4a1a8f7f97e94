/*
 * Finds a few hits per kind for the global search, first among the legacy rows and then among the
 * cached entities of that kind. Each search describes its kind in a LocalSearchKind and hands it
 * with its legacy rows to runLocalSearch, which gathers hits through a HitCollector. Clients and
 * entities are kept in memory between searches, prepared for substring tests. TableChangeWatch
 * tells whether they are still current, and temporary triggers note the rows this connection
 * wrote, so that a small change is applied in place. Triggers, marks and stamp have to be taken
 * before the rows are read.
 */
#include "shell/search/local_search_queries.h"

#include "cache/records/repair_shown_title.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/text/inventory_number.h"
#include "core/text/money.h"
#include "core/text/money_format.h"
#include "core/text/russian_phone.h"
#include "ui/records/repair_status_label.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace nurv {
namespace {

// "<column> LIKE ? ESCAPE '\'" with the column read through nurv_lower and
// "ё" folded, so that Cyrillic letters match in any case and "е" and "ё"
// match each other.
std::string lowerLike(const std::string& column) {
    // COALESCE lets a NULL column read as empty text. The column name is pasted into the SQL, so
    // it has to be a fixed name, while the pattern is bound and must be folded by searchNeedleOf
    // and escaped by escapeLikePattern.
    return "replace(nurv_lower(COALESCE(" + column + ", '')), 'ё', 'е') LIKE ? ESCAPE '\\'";
}

// The typed text as the searches compare it: lower-cased, "ё" folded.
std::string searchNeedleOf(const std::string& query) { return foldYo(toLowerText(query)); }

// All that differs between the five searches, so that runLocalSearch can serve each of them. The
// instances are function statics: collectors refer to them, and their lambdas live on after the
// call that made them.
struct LocalSearchKind {
    const char* kind;
    const char* section;
    const char* entityType;
    // A pointer to member that picks this kind's own prepared rows. Sharing one set between kinds
    // would force a whole read at each switch, because watchKind drops the stamp when the kind
    // changes.
    EntitySearchRows LocalSearchRows::*entityRows;
    int scanLimit;
    std::vector<const char*> payloadFields;
    bool trimId;
    const char* phoneField;  // searched by a typed phone's digits too; none for kinds without a phone
    // The two builders fill in title and subtitle; kind, section and key are set by
    // HitCollector::add, which overwrites whatever a builder puts there.
    std::function<LocalSearchHit(const Json& row)> legacyHit;
    std::function<LocalSearchHit(const Json& payload, const std::string& id)> entityHit;
};

// A missing member reads as empty text, which the hit builders take as "not given" and replace by
// a fallback title or leave out of the subtitle.
std::string localSearchQueriesText(const Json& object, const char* key) {
    const Json* value = findMember(object, key);
    return value == nullptr ? std::string() : jsonTextForm(*value);
}

std::string trimmed(const Json& object, const char* key) { return trimText(localSearchQueriesText(object, key)); }

// Empty parts are dropped before joining, so no separator is doubled or left at an end: {"Горный",
// "", "занят"} gives "Горный · занят".
std::string subtitleOf(const std::vector<std::string>& parts) {
    std::vector<std::string> kept;
    for (const std::string& part : parts) {
        if (!part.empty()) kept.push_back(part);
    }
    return joinTexts(kept, " · ");
}

class HitCollector {
public:
    // Keeps a reference to the kind, which must outlive the collector.
    explicit HitCollector(const LocalSearchKind& kind) : kind_(kind) {}

    bool full() const { return hits_.size() >= kLocalSearchHitLimit; }
    // Adds the hit unless its key was seen; true once four hits are there.
    bool add(LocalSearchHit hit, const std::string& source, const std::string& id) {
        hit.kind = kind_.kind;
        hit.section = kind_.section;
        // The source is part of the key: "client:legacy:12" and "client:next:12" are two hits, so
        // the same id in both sources is listed twice, while a repeat within one source is
        // dropped.
        hit.key = std::string(kind_.kind) + ":" + source + ":" + id;
        if (seen_.insert(hit.key).second) hits_.push_back(std::move(hit));
        return full();
    }
    std::vector<LocalSearchHit> take() { return std::move(hits_); }

private:
    const LocalSearchKind& kind_;
    std::set<std::string> seen_;
    std::vector<LocalSearchHit> hits_;
};

// The legacy rows of one kind, at most four, in the kind's order.
using LegacySearchRows = std::function<std::vector<Json>()>;

// A bytewise test, so both sides must have been folded the same way beforehand. An empty needle is
// found in any value.
bool holds(std::string_view value, const std::string& needle) { return value.find(needle) != std::string_view::npos; }

// A row as the kind's search sees it: the id from the payload (else the
// entity id), the payload, the lower-case text of every search field present.
EntitySearchRows::Row prepareEntityRow(const LocalSearchKind& kind, const Json& entityId, const Json& payloadText) {
    // An unreadable payload decodes to an empty object. Its row then has no texts and no phone
    // digits, so it keeps its place in the scan but cannot match.
    const Json payload = decodeSearchPayload(payloadText);
    EntitySearchRows::Row row;
    for (const char* field : kind.payloadFields) {
        // Each field stays a text of its own, so a query cannot match across the end of one field
        // and the start of the next. The folding is that of the typed text, done once here and not
        // at every search.
        if (const Json* value = findMember(payload, field)) row.texts.push_back(searchNeedleOf(jsonTextForm(*value)));
    }
    if (kind.phoneField != nullptr) {
        if (const Json* phone = findMember(payload, kind.phoneField))
            row.phoneDigits = canonicalPhoneDigits(jsonTextForm(*phone));
    }
    const Json* payloadId = findMember(payload, "id");
    // A payload id that is missing or null falls back to the entity id. The result becomes the
    // last part of the hit's key and is handed to the entity hit builder.
    row.id = payloadId != nullptr && !payloadId->is_null() ? jsonTextForm(*payloadId) : jsonTextForm(entityId);
    if (kind.trimId) row.id = trimText(row.id);
    row.payloadText = payloadText;
    return row;
}

// Legacy hits come first and can use up the whole limit; entities fill the places left. Any
// failure while legacy rows are fetched or turned into hits is swallowed, and the hits gathered
// before it stay. The query is expected untouched, as folding and phone forms are worked out here.
std::vector<LocalSearchHit> runLocalSearch(const std::shared_ptr<SqliteDatabase>& db, LocalSearchRows& prepared,
                                           const std::string& query, const LocalSearchKind& kind,
                                           const LegacySearchRows& legacyRows) {
    HitCollector hits(kind);
    try {
        for (const Json& row : legacyRows()) {
            // Returning here also skips the refresh of the entity rows. Their watch still holds
            // the old stamp, so the next search that gets that far catches up on the writes made
            // meanwhile.
            if (hits.add(kind.legacyHit(row), "legacy", localSearchQueriesText(row, "id"))) return hits.take();
        }
    } catch (const std::exception&) {
        // A missing or broken legacy table gives no legacy hits.
    }
    EntitySearchRows& entities = prepared.*kind.entityRows;
    // Does the costly decoding for new or changed rows alone; when nothing was written since the
    // last look, the refresh returns at once and the rows below are used as they are.
    entities.refresh(db, kind.entityType, kind.scanLimit, [&kind](const Json& entityId, const Json& payload) {
        return prepareEntityRow(kind, entityId, payload);
    });
    const std::string needle = searchNeedleOf(query);
    const std::vector<std::string> phoneForms = typedPhoneDigitForms(query);
    for (const EntitySearchRows::Row& row : entities.rows()) {
        if (hits.full()) break;
        const bool byText = std::any_of(row.texts.begin(), row.texts.end(),
                                        [&needle](const std::string& value) { return holds(value, needle); });
        // Typed digits are compared with the canonical digits of the stored phone, so punctuation
        // in either does not matter. Rows of kinds without a phone field have no digits here and
        // are left to the text test.
        const bool byPhone = !row.phoneDigits.empty() &&
                             std::any_of(phoneForms.begin(), phoneForms.end(),
                                         [&row](const std::string& digits) { return holds(row.phoneDigits, digits); });
        if (byText || byPhone) {
            // The payload is decoded a second time, but just for the few matching rows; the
            // prepared row keeps its text and not the decoded object, which would be held for each
            // scanned row.
            hits.add(kind.entityHit(decodeSearchPayload(row.payloadText), row.id), "next", row.id);
        }
    }
    return hits.take();
}

// The legacy rows of one SQL query, at most four.
LegacySearchRows legacyQuery(SqliteDatabase& db, std::string sql, SqlParams params) {
    // The query runs when the returned function is called, inside the try block of runLocalSearch,
    // so a missing table costs the legacy hits and not the whole search. The database is held by
    // reference and must outlive the function.
    return [&db, sql = std::move(sql), params = std::move(params)] { return db.query(sql + " LIMIT 4", params); };
}

// Changes the letters A to Z and leaves other bytes alone, so UTF-8 text stays intact. It is used
// on phones, on the stored side and the typed side alike.
std::string asciiLower(std::string_view value) {
    std::string out(value);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string digitsOf(const std::string& value) {
    std::string digits;
    for (char c : value) {
        if (c >= '0' && c <= '9') digits += c;
    }
    return digits;
}

// Accepts a JSON number or a text with a decimal comma or point: "12,5" gives 12.5. Other JSON
// types, empty or unreadable text and texts such as "inf" or "nan" give nothing.
std::optional<double> numberOf(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    QString number = toQString(value.get<std::string>());
    number.replace(u',', u'.');
    bool ok = false;
    const double parsed = number.toDouble(&ok);
    if (!ok || !std::isfinite(parsed)) return std::nullopt;
    return parsed;
}

std::string numberText(double number) {
    // Whole numbers lose their decimals and others get two: 3.0 gives "3" and 2.5 gives "2.50".
    // The bound keeps the cast well within long long, outside which it would be undefined.
    if (number == std::floor(number) && std::fabs(number) < 1e15) {
        return std::to_string(static_cast<long long>(number));
    }
    return toStdString(QString::number(number, 'f', 2));
}

std::string priceOf(const Json& object, const char* key) {
    const Json* value = findMember(object, key);
    return value == nullptr ? std::string() : searchPriceText(*value);
}

}  // namespace

// Makes typed wildcards literal: "50%_a" becomes "50\%\_a". The backslash is escaped too, since
// the queries name it in their ESCAPE clause. Going byte by byte is fine, as UTF-8 never uses
// these bytes inside a longer character.
std::string escapeLikePattern(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (c == '\\' || c == '%' || c == '_') out += '\\';
        out += c;
    }
    return out;
}

Json decodeSearchPayload(const Json& payloadText) {
    // Callers get an object in every case, empty for a value that is not text, does not parse or
    // holds something else, so they can look up members without a check.
    if (!payloadText.is_string()) return Json::object();
    std::optional<Json> decoded = tryParseJson(payloadText.get<std::string>());
    return decoded && decoded->is_object() ? std::move(*decoded) : Json::object();
}

// Several status words share one label, and a word not listed here is shown trimmed but otherwise
// as it came.
std::string inventoryStatusLabel(const std::string& status) {
    const std::string key = normalizedKey(status);
    if (key == "free" || key == "available") return "доступен";
    if (key == "rented" || key == "busy") return "занят";
    if (key == "repair" || key == "in_repair") return "в ремонте";
    return trimText(status);
}

std::string repairStatusLabel(const std::string& status) {
    const std::string key = normalizedKey(status);
    if (key == "in_progress" || key == "in work" || key == "work") return "в работе";
    if (key == "ready" || key == "repair_ready") return "готов";
    if (key == "issued" || key == "closed" || key == "completed" || key == "done") return "закрыт";
    // No status gives no label, so subtitleOf leaves it out; this must come before the fallback
    // below, which would be asked about an empty status.
    if (key.empty()) return {};
    // A server's other status words ("new", "accepted") in the words the
    // rest of the program names a repair's stage by, never the code itself.
    RepairRecord repair;
    repair.status = status;
    return repairQueueStatusLabel(repair);
}

std::string inventoryHitTitle(const Json& object) {
    const std::string name = trimmed(object, "name");
    if (!name.empty()) return name;
    // A bike without a name is known by its inventory number, as the
    // inventory list shows it; never by its identifier.
    const Json* number = findMember(object, "inventory_number");
    // A missing number counts as 0 and so ends, like any number below 1, in the "Без названия"
    // title.
    const std::int64_t value = number == nullptr ? 0 : toIntLenient(*number);
    return value >= 1 ? "Инвентарный № " + formatInventoryNumber(value) : std::string("Без названия");
}

std::string searchPriceText(const Json& value) {
    const std::optional<double> number = numberOf(value);
    // Both steps can fail: the value may be no number, or the number may have no exact money
    // value. Either way the text is empty and the subtitle goes without a price, not with a wrong
    // one.
    const std::optional<Money> price = number ? exactMoneyOf(*number) : std::nullopt;
    return price ? formatRublesExact(*price) : std::string();
}

std::string searchQuantityText(const Json& value) {
    const std::optional<double> number = numberOf(value);
    // Unlike a price, a quantity that is no number is still shown, in its own text form.
    return number ? numberText(*number) : jsonTextForm(value);
}

// Takes the three numbers whose change means the rows may be stale: a count of this connection's
// writes, data_version, which moves when another connection commits, and schema_version. The first
// depends on the mode: the total of changes without triggers, else the mark of the table or of the
// table and kind. No stamp comes back when the query fails.
std::optional<TableChangeWatch::ChangeStamp> TableChangeWatch::readStamp(SqliteDatabase& db) const {
    std::optional<ChangeStamp> stamp;
    std::string sql;
    SqlParams params;
    if (!counting_) {
        sql = "SELECT total_changes(), data_version, schema_version FROM pragma_data_version, pragma_schema_version";
    } else if (kindColumn_.empty()) {
        sql =
            "SELECT (SELECT n FROM temp.nurv_search_table_writes WHERE table_name = ?), "
            "data_version, schema_version FROM pragma_data_version, pragma_schema_version";
        params = SqlParams{Json(table_)};
    } else {
        // A kind not written since the triggers were made has no mark yet.
        sql =
            "SELECT COALESCE((SELECT n FROM temp.nurv_search_kind_writes WHERE table_name = ? AND kind = ?), 0), "
            "data_version, schema_version FROM pragma_data_version, pragma_schema_version";
        params = SqlParams{Json(table_), Json(kind_)};
    }
    try {
        db.forEachStatementRow(sql, params, [&stamp](const SqliteStatement& row) {
            stamp = ChangeStamp{row.columnInt64(0), row.columnInt64(1), row.columnInt64(2)};
        });
    } catch (const std::exception&) {
        // Unreadable: read the rows again.
    }
    return stamp;
}

// Dropping the stamp makes the next changed() true and onlyOwnWrites() false, so rows held for the
// former kind are read anew in full and never updated as if they were of this one.
void TableChangeWatch::watchKind(const std::string& kind) {
    if (kind == kind_) return;
    kind_ = kind;
    stamp_.reset();
}

bool TableChangeWatch::changed(const std::shared_ptr<SqliteDatabase>& db) {
    // The temporary tables and triggers belong to one connection. On a new one the old stamp means
    // nothing and counting has to be set up again by reading().
    if (connection_.lock() != db) {
        connection_ = db;
        stamp_.reset();
        counting_ = false;
    }
    // A stamp that cannot be read is empty and so differs from the one held, which counts as a
    // change. The first part covers the time before any read.
    return !stamp_ || readStamp(*db) != stamp_;
}

// One mark per watched table (or per table and kind); the triggers of a
// table serve every watch of it on this connection. A write sets the mark
// past the connection's total of changes, which a rollback never lowers: a
// rolled-back write restores the older mark and the next write sets a newer
// one, so no mark ever comes back to stand for other rows.
std::string TableChangeWatch::countingTriggersScript() const {
    std::string script;
    if (kindColumn_.empty()) {
        // The trigger updates an existing line and adds none, so the script puts in the table's
        // line with mark 0 before it creates the triggers. OR IGNORE keeps a mark already there
        // when another watch runs the script again.
        const std::string writes =
            "UPDATE nurv_search_table_writes SET n = total_changes() + 1 WHERE table_name = '" + table_ + "';";
        script =
            "CREATE TEMP TABLE IF NOT EXISTS nurv_search_table_writes (table_name TEXT PRIMARY KEY, n INTEGER NOT "
            "NULL);"
            "INSERT OR IGNORE INTO temp.nurv_search_table_writes VALUES ('" +
            table_ + "', 0);";
        for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
            script += "CREATE TEMP TRIGGER IF NOT EXISTS nurv_search_" + table_ + "_" + toLowerText(event) + " AFTER " +
                      event + " ON main." + table_ + " BEGIN " + writes + " END;";
        }
        return script;
    }
    // Here the line is made at the first write of a kind and raised at later ones. A NULL kind is
    // stored as '', because the kind column takes no NULL.
    const auto mark = [this](const char* row) {
        return "INSERT INTO nurv_search_kind_writes VALUES ('" + table_ + "', COALESCE(" + row + "." + kindColumn_ +
               ", ''), total_changes() + 1) ON CONFLICT (table_name, kind) DO UPDATE SET n = excluded.n;";
    };
    script =
        "CREATE TEMP TABLE IF NOT EXISTS nurv_search_kind_writes (table_name TEXT NOT NULL, kind TEXT NOT NULL, n "
        "INTEGER NOT NULL, PRIMARY KEY (table_name, kind));";
    const std::string prefix = "CREATE TEMP TRIGGER IF NOT EXISTS nurv_search_kinds_" + table_ + "_";
    script += prefix + "insert AFTER INSERT ON main." + table_ + " BEGIN " + mark("NEW") + " END;";
    // An update marks the old and the new kind: a row moved from "parts" to "services" has to
    // leave the one list and enter the other. Without the OLD mark the readers of "parts" would go
    // on showing it.
    script += prefix + "update AFTER UPDATE ON main." + table_ + " BEGIN " + mark("OLD") + mark("NEW") + " END;";
    script += prefix + "delete AFTER DELETE ON main." + table_ + " BEGIN " + mark("OLD") + " END;";
    return script;
}

// To be called just before the rows are read. A write that comes after the stamp then shows up as
// a change at the next look; with the stamp taken after the reading, a write in between would go
// unnoticed.
void TableChangeWatch::reading(SqliteDatabase& db) {
    try {
        db.executeScript(countingTriggersScript());
        counting_ = true;
    } catch (const std::exception&) {
        // No such table (or a read-only temp store): every write counts.
        counting_ = false;
    }
    // Read after counting_ is settled, since it decides what the first number means: a mark of one
    // table and the connection's total of changes cannot be compared with each other.
    stamp_ = readStamp(db);
}

// True when data_version and schema_version stand as they did at the stamp, so that whatever
// changed was written through this connection and noted by its triggers. Another connection's
// writes leave no notes here. Without counting or a stamp the answer is no.
bool TableChangeWatch::onlyOwnWrites(SqliteDatabase& db) const {
    if (!counting_ || !stamp_) return false;
    const std::optional<ChangeStamp> now = readStamp(db);
    return now && now->dataVersion == stamp_->dataVersion && now->schemaVersion == stamp_->schemaVersion;
}

namespace {

// The highest mark of a table of noted rows (a query of one value).
std::int64_t lastNoteMark(SqliteDatabase& db, const std::string& sql, const SqlParams& params = {}) {
    // max() over no rows is NULL, which becomes 0 and lies below any mark a trigger sets.
    const Json mark = db.queryValue(sql, params);
    return mark.is_number_integer() ? mark.get<std::int64_t>() : 0;
}

// The row ids this connection's writes to the clients touched, each with a
// mark past the connection's total of changes at its last write, as the
// change watch marks tables: the rows written since a reader's last look
// are those marked past the highest mark it saw, so readers on one
// connection never take each other's rows.
constexpr const char* kNotedClientRowsScript =
    "CREATE TEMP TABLE IF NOT EXISTS nurv_search_client_rows (row_id INTEGER PRIMARY KEY, n INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS temp.nurv_search_client_rows_mark ON nurv_search_client_rows (n);"
    "CREATE TEMP TRIGGER IF NOT EXISTS nurv_search_client_rows_insert AFTER INSERT ON main.clients BEGIN "
    "INSERT INTO nurv_search_client_rows VALUES (NEW.rowid, total_changes() + 1) ON CONFLICT (row_id) DO UPDATE "
    "SET n = excluded.n; END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS nurv_search_client_rows_update AFTER UPDATE ON main.clients BEGIN "
    "INSERT INTO nurv_search_client_rows VALUES (OLD.rowid, total_changes() + 1) ON CONFLICT (row_id) DO UPDATE "
    "SET n = excluded.n;"
    "INSERT INTO nurv_search_client_rows VALUES (NEW.rowid, total_changes() + 1) ON CONFLICT (row_id) DO UPDATE "
    "SET n = excluded.n; END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS nurv_search_client_rows_delete AFTER DELETE ON main.clients BEGIN "
    "INSERT INTO nurv_search_client_rows VALUES (OLD.rowid, total_changes() + 1) ON CONFLICT (row_id) DO UPDATE "
    "SET n = excluded.n; END;";
constexpr const char* kLastNotedClientRowSql = "SELECT max(n) FROM temp.nurv_search_client_rows";

constexpr const char* kPlainClientRowsSql =
    "SELECT rowid, id, last_name, first_name, middle_name, phone, phone_normalized FROM clients";

// Beyond this many noted rows the whole read is about as quick.
constexpr std::size_t kNotedClientRowsLimit = 500;

}  // namespace

// Brings the rows up to date in the cheapest way that is right: nothing when no write happened,
// the noted rows when this connection alone wrote, else a whole read. A failed update may leave
// the rows half changed, which does no harm because read() starts by clearing them.
void ClientSearchRows::refresh(const std::shared_ptr<SqliteDatabase>& db) {
    if (!watch_.changed(db)) return;
    bool updated = false;
    try {
        updated = updatable_ && watch_.onlyOwnWrites(*db) && updateNotedRows(*db);
    } catch (const std::exception&) {
        // Read the rows whole.
    }
    if (!updated) {
        read(*db);
        return;
    }
    ++updates_;
    watch_.caughtUp(*db);
    // Rows taken in during an open transaction may be rolled back, and the notes about them go
    // back too, so nothing would name the rows to undo. The next change then leads to a whole
    // read.
    updatable_ = !db->inTransaction();
}

void ClientSearchRows::read(SqliteDatabase& db) {
    ++reads_;
    rows_.clear();
    texts_.clear();
    updatable_ = false;
    bool noting = false;
    try {
        db.executeScript(kNotedClientRowsScript);
        // The highest mark is taken before the rows are read. A row written after this is noted
        // with a higher mark and is taken again by the next update.
        noted_ = lastNoteMark(db, kLastNotedClientRowSql);
        noting = true;
    } catch (const std::exception&) {
        // No such table (or a read-only temp store): read whole every time.
    }
    watch_.reading(db);
    try {
        const bool plain = readPlainTable(db);
        if (!plain) readSortedBySqlite(db);
        // Updating in place needs all three: notes of the writes, rows that carry their sort names
        // and ids, which readPlainTable alone gives, and no open transaction that could still be
        // rolled back.
        updatable_ = noting && plain && !db.inTransaction();
    } catch (const std::exception&) {
        // A missing or broken table gives no legacy hits until it changes.
        rows_.clear();
        texts_.clear();
        updatable_ = false;
    }
    // The text size right after a whole read, against which updateNotedRows measures how much the
    // buffer has grown.
    readTexts_ = texts_.size();
}

bool ClientSearchRows::inOrder(const Row& a, const Row& b) const {
    // ORDER BY last_name, first_name, id, texts compared bytewise.
    const int last = textOf(a.last, a.first).compare(textOf(b.last, b.first));
    if (last != 0) return last < 0;
    const int first = textOf(a.first, a.name).compare(textOf(b.first, b.name));
    if (first != 0) return first < 0;
    return a.id < b.id;
}

// Drops each noted row and puts it back as it is now. False asks the caller for a whole read and
// can come after rows_ has been changed, so the rows must not be used until that read is done.
bool ClientSearchRows::updateNotedRows(SqliteDatabase& db) {
    std::vector<std::int64_t> noted;
    std::int64_t mark = noted_;
    // With noted_ at 50 and notes marked 40 and 57, just the second is fetched and the new mark is
    // 57. The limit is one more than allowed, so that a longer list can be told from one that just
    // fits.
    db.forEachStatementRow("SELECT row_id, n FROM temp.nurv_search_client_rows WHERE n > ? LIMIT ?",
                           {noted_, static_cast<std::int64_t>(kNotedClientRowsLimit + 1)},
                           [&noted, &mark](const SqliteStatement& row) {
                               noted.push_back(row.columnInt64(0));
                               mark = std::max(mark, row.columnInt64(1));
                           });
    // The texts of replaced rows stay behind in texts_, which grows with each update. A whole read
    // packs it again once it passes twice its size at the last read plus 4096: after a read of
    // 10000 bytes, beyond 24096.
    if (noted.size() > kNotedClientRowsLimit || texts_.size() > 2 * readTexts_ + 4096) return false;
    const std::unordered_set<std::int64_t> replaced(noted.begin(), noted.end());
    std::erase_if(rows_, [&replaced](const Row& row) { return replaced.count(row.rowid) != 0; });
    const std::string one = std::string(kPlainClientRowsSql) + " WHERE rowid = ?";
    for (const std::int64_t rowid : noted) {
        bool plain = true;
        bool found = false;
        db.forEachStatementRow(one, {rowid}, [&](const SqliteStatement& row) {
            found = true;
            plain = addPlainRow(row);
        });
        if (!plain) return false;
        // The row was deleted, and removing its old entry above was all there was to do.
        if (!found) continue;
        // addPlainRow has put the row at the end, behind rows that are in order. The search finds
        // its place among those and the rotation moves it there: А, В, Б becomes А, Б, В. The last
        // row is left out of the searched range because it is not in order yet.
        const auto place = std::upper_bound(rows_.begin(), rows_.end() - 1, rows_.back(),
                                            [this](const Row& a, const Row& b) { return inOrder(a, b); });
        std::rotate(place, rows_.end() - 1, rows_.end());
    }
    // Set after the last step that can fail, so the mark does not run ahead of the rows held.
    noted_ = mark;
    return true;
}

namespace {

// The row ids this connection's writes to one kind of the entity cache
// touched (a row moved between kinds is noted under both), each with a mark
// past the connection's total of changes at its last write, as the change
// watch marks kinds: the rows written since a reader's last look are those
// marked past the highest mark it saw, so readers of the same kind on one
// connection never take each other's rows. The kind is one of our own kind
// names.
std::string notedEntityRowsScript(const std::string& kind) {
    // The kind is part of the trigger names as well as of the condition, so each kind gets its own
    // three triggers and a write to one kind adds no notes for the others.
    const std::string name = "nurv_search_rows_" + kind + "_";
    const auto note = [&kind](const char* row) {
        return std::string("INSERT INTO nurv_search_entity_rows VALUES ('") + kind + "', " + row +
               ".rowid, total_changes() + 1) ON CONFLICT (kind, row_id) DO UPDATE SET n = excluded.n;";
    };
    return "CREATE TEMP TABLE IF NOT EXISTS nurv_search_entity_rows (kind TEXT NOT NULL, row_id INTEGER NOT NULL, "
           "n INTEGER NOT NULL, PRIMARY KEY (kind, row_id));"
           "CREATE INDEX IF NOT EXISTS temp.nurv_search_entity_rows_mark ON nurv_search_entity_rows (kind, n);"
           "CREATE TEMP TRIGGER IF NOT EXISTS " +
           name + "insert AFTER INSERT ON main.next_entity_cache WHEN NEW.entity_type = '" + kind + "' BEGIN " +
           note("NEW") + " END;CREATE TEMP TRIGGER IF NOT EXISTS " + name +
           "update AFTER UPDATE ON main.next_entity_cache WHEN OLD.entity_type = '" + kind +
           "' OR NEW.entity_type = '" + kind + "' BEGIN " + note("OLD") + note("NEW") +
           " END;CREATE TEMP TRIGGER IF NOT EXISTS " + name +
           "delete AFTER DELETE ON main.next_entity_cache WHEN OLD.entity_type = '" + kind + "' BEGIN " + note("OLD") +
           " END;";
}

constexpr const char* kLastNotedEntityRowSql = "SELECT max(n) FROM temp.nurv_search_entity_rows WHERE kind = ?";

// Newest first; the same times by the later row id.
constexpr const char* kEntityRowsOrder = " ORDER BY changed_at DESC, cached_at DESC, rowid DESC LIMIT ?";

// The rows after a given one (?2 to ?4: its changed and cached times and
// row id) in the rows' order.
constexpr const char* kEntityRowsAfterSql =
    "SELECT rowid, entity_id, payload_json, changed_at, cached_at FROM next_entity_cache WHERE entity_type = ?1 AND "
    "operation <> 'delete' AND ((?2 IS NOT NULL AND (changed_at < ?2 OR changed_at IS NULL)) OR (changed_at IS ?2 "
    "AND (cached_at < ?3 OR (cached_at = ?3 AND rowid < ?4)))) ORDER BY changed_at DESC, cached_at DESC, rowid DESC "
    "LIMIT ?5";

// Beyond this many noted rows the whole read is about as quick.
constexpr std::size_t kNotedEntityRowsLimit = 200;

}  // namespace

void EntitySearchRows::refresh(const std::shared_ptr<SqliteDatabase>& db, const std::string& entityType, int scanLimit,
                               const PrepareRow& prepare) {
    // Has to come before changed(): for a new kind it drops the stamp, without which neither the
    // early return nor the update in place can be taken.
    watch_.watchKind(entityType);
    if (!watch_.changed(db)) return;
    bool updated = false;
    try {
        updated = watch_.onlyOwnWrites(*db) && updateNotedRows(*db, entityType, scanLimit, prepare);
    } catch (const std::exception&) {
        // Read the rows whole.
    }
    if (!updated) {
        read(*db, entityType, scanLimit, prepare);
        return;
    }
    ++updates_;
    watch_.caughtUp(*db);
    // As with the clients, rows seen inside an open transaction might be rolled back together with
    // their notes, so they are not built upon.
    updatable_ = !db->inTransaction();
}

void EntitySearchRows::read(SqliteDatabase& db, const std::string& entityType, int scanLimit,
                            const PrepareRow& prepare) {
    ++reads_;
    rows_.clear();
    places_.clear();
    updatable_ = false;
    // An update must work with the limit of the last whole read, since it takes a full list to
    // mean that more rows may follow.
    readLimit_ = scanLimit;
    bool noting = false;
    try {
        db.executeScript(notedEntityRowsScript(entityType));
        noted_ = lastNoteMark(db, kLastNotedEntityRowSql, {entityType});
        noting = true;
    } catch (const std::exception&) {
        // No such table (or a read-only temp store): read whole every time.
    }
    watch_.reading(db);
    try {
        bool plain = true;
        // addRow stands first in the && so that it runs for each row, also after one with unusual
        // columns: such rows are still searched, they just rule out updates in place.
        db.forEachStatementRow(
            std::string("SELECT rowid, entity_id, payload_json, changed_at, cached_at FROM next_entity_cache WHERE "
                        "entity_type = ? AND operation <> 'delete'") +
                kEntityRowsOrder,
            {entityType, scanLimit}, [&](const SqliteStatement& row) { plain = addRow(row, prepare) && plain; });
        updatable_ = noting && plain && scanLimit > 0 && !db.inTransaction();
    } catch (const std::exception&) {
        // A missing or broken entity cache gives no hits until it changes.
        rows_.clear();
        places_.clear();
    }
}

// rows_ and places_ run in parallel: entry i of one belongs to entry i of the other, and whatever
// moves or removes entries must do so in both. False means that the row was added but its place
// cannot be compared reliably.
bool EntitySearchRows::addRow(const SqliteStatement& row, const PrepareRow& prepare) {
    rows_.push_back(prepare(row.columnValue(1), row.columnValue(2)));
    Place& place = places_.emplace_back();
    place.rowid = row.columnInt64(0);
    // newerPlace compares times as text and treats a missing changed_at as the oldest. A number or
    // blob sorts by other rules in SQLite, so order here and order there could differ.
    if (!row.columnIsText(1) || !row.columnIsText(4) || !(row.columnIsNull(3) || row.columnIsText(3))) return false;
    place.entityId = row.columnText(1);
    if (!row.columnIsNull(3)) place.changedAt = std::string(row.columnText(3));
    place.cachedAt = row.columnText(4);
    return true;
}

namespace {

// The rows' order: changed_at DESC (no time last), cached_at DESC, rowid
// DESC, texts compared bytewise.
template <typename Place>
bool newerPlace(const Place& a, const Place& b) {
    // A missing time is older than any given one, as NULL comes last in a descending SQLite sort.
    // When both have a time, the bytewise greater text is the newer.
    if (a.changedAt != b.changedAt) return !b.changedAt || (a.changedAt && *a.changedAt > *b.changedAt);
    if (a.cachedAt != b.cachedAt) return a.cachedAt > b.cachedAt;
    return a.rowid > b.rowid;
}

}  // namespace

// Applies the noted writes to the newest scanLimit rows without reading them all again. The noted
// rows are looked up, their old entries removed, the new ones put in place, and the list is cut or
// topped up to the limit. As with the clients, false may leave it half changed and calls for a
// whole read.
bool EntitySearchRows::updateNotedRows(SqliteDatabase& db, const std::string& entityType, int scanLimit,
                                       const PrepareRow& prepare) {
    if (!updatable_ || scanLimit != readLimit_) return false;
    std::vector<std::int64_t> noted;
    std::int64_t mark = noted_;
    db.forEachStatementRow("SELECT row_id, n FROM temp.nurv_search_entity_rows WHERE kind = ? AND n > ? LIMIT ?",
                           {entityType, noted_, static_cast<std::int64_t>(kNotedEntityRowsLimit + 1)},
                           [&noted, &mark](const SqliteStatement& row) {
                               noted.push_back(row.columnInt64(0));
                               mark = std::max(mark, row.columnInt64(1));
                           });
    if (noted.size() > kNotedEntityRowsLimit) return false;
    const std::size_t limit = static_cast<std::size_t>(scanLimit);
    // Rows not read lie after the last one read when the limit was reached.
    const std::optional<Place> last =
        rows_.size() >= limit && !places_.empty() ? std::optional<Place>(places_.back()) : std::nullopt;

    // The noted rows as they are now: their entity ids name the rows they
    // replace (a replacing insert deletes the old row unnoted).
    std::vector<std::pair<Row, Place>> written;
    std::unordered_set<std::string> replacedIds;
    bool plain = true;
    for (const std::int64_t rowid : noted) {
        db.forEachStatementRow(
            "SELECT rowid, entity_id, payload_json, changed_at, cached_at, operation <> 'delete' FROM "
            "next_entity_cache WHERE rowid = ? AND entity_type = ?",
            {rowid, entityType}, [&](const SqliteStatement& row) {
                // addRow is borrowed to decode the row at the end of the lists; its entries are
                // moved out and the lists cut back to their former length. A row marked 'delete'
                // gives its entity id for removal but is not put back, and one that is gone or now
                // of another kind is not found at all.
                const std::size_t at = rows_.size();
                plain = addRow(row, prepare) && plain;
                replacedIds.insert(places_.back().entityId);
                if (row.columnInt64(5) == 1) written.emplace_back(std::move(rows_.back()), std::move(places_.back()));
                rows_.resize(at);
                places_.resize(at);
            });
    }
    if (!plain) return false;
    const std::unordered_set<std::int64_t> replacedRows(noted.begin(), noted.end());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // Matching by row id removes rows that were changed, deleted or moved to another kind;
        // matching by entity id removes an entry whose row was replaced under a new row id. The
        // rest moves forward in place and keeps its order.
        if (replacedRows.count(places_[i].rowid) != 0 || replacedIds.count(places_[i].entityId) != 0) continue;
        if (kept != i) {
            rows_[kept] = std::move(rows_[i]);
            places_[kept] = std::move(places_[i]);
        }
        ++kept;
    }
    rows_.resize(kept);
    places_.resize(kept);
    for (auto& [row, place] : written) {
        // Say the limit is 3 and A, B, C are held. A written row older than C is skipped, as
        // unread rows may lie between them. If a place is then free, the query below fetches the
        // row that truly follows C, be it this one or another.
        if (last && newerPlace(*last, place)) continue;  // a row not read may come first
        // The list runs from newest to oldest, so the search finds the first entry that the new
        // place is newer than. The index is taken once and used for both lists.
        const auto at = std::upper_bound(places_.begin(), places_.end(), place, newerPlace<Place>) - places_.begin();
        rows_.insert(rows_.begin() + at, std::move(row));
        places_.insert(places_.begin() + at, std::move(place));
    }
    if (rows_.size() > limit) {
        rows_.resize(limit);
        places_.resize(limit);
    }
    // Fills the places of removed rows with those after the old border: with A, B, C held and B
    // deleted, A and C stay and one row after C is read. This works too when C itself went, since
    // its former place still tells where to go on.
    if (last && rows_.size() < limit) {
        db.forEachStatementRow(kEntityRowsAfterSql,
                               {entityType, last->changedAt ? Json(*last->changedAt) : Json(nullptr), last->cachedAt,
                                last->rowid, static_cast<std::int64_t>(limit - rows_.size())},
                               [&](const SqliteStatement& row) { plain = addRow(row, prepare) && plain; });
        if (!plain) return false;
    }
    // Reached once all written rows are in place; after an earlier return the old mark stays and
    // the whole read sets its own.
    noted_ = mark;
    return true;
}

// Appends the texts to one shared buffer and keeps offsets into it, not views, which would dangle
// when the buffer grows. The order last, first, name, phone, digits must stay, because the start
// of each text serves as the end of the one before. The name comes folded already; the phone is
// lower-cased here.
void ClientSearchRows::addRow(std::int64_t rowid, std::string_view last, std::string_view first, std::int64_t id,
                              std::string_view name, std::string_view phone, std::string_view digits) {
    Row row;
    row.rowid = rowid;
    row.id = id;
    row.last = texts_.size();
    texts_ += last;
    row.first = texts_.size();
    texts_ += first;
    row.name = texts_.size();
    texts_ += name;
    row.phone = texts_.size();
    texts_ += asciiLower(phone);
    row.digits = texts_.size();
    texts_ += digits;
    row.end = texts_.size();
    rows_.push_back(row);
}

// Takes the row if the id is an integer and the other five columns are text; a NULL in any of them
// makes it false with nothing added. The sorting done here would not agree with SQLite's for other
// types.
bool ClientSearchRows::addPlainRow(const SqliteStatement& row) {
    bool plain = row.columnIsInteger(1);
    for (int column = 2; column <= 6; ++column) plain = plain && row.columnIsText(column);
    if (!plain) return false;
    const std::string_view last = row.columnText(2);
    const std::string_view first = row.columnText(3);
    // nurv_lower(trim(last || ' ' || first || ' ' || middle)): trim takes
    // blanks only.
    std::string full = std::string(last) + " " + std::string(first) + " " + std::string(row.columnText(4));
    const std::size_t from = full.find_first_not_of(' ');
    full = from == std::string::npos ? std::string() : full.substr(from, full.find_last_not_of(' ') - from + 1);
    std::string digits(row.columnText(6));
    // The plus is dropped because the typed side is compared as bare digits: "+7900" is kept as
    // "7900".
    std::erase(digits, '+');
    addRow(row.columnInt64(0), last, first, row.columnInt64(1), searchNeedleOf(full), row.columnText(5), digits);
    return true;
}

// The table as the schema makes it (integer ids, text columns): read in
// storage order and sorted here, which is several times faster than
// SQLite's sorter. False, with nothing kept, for any other row.
bool ClientSearchRows::readPlainTable(SqliteDatabase& db) {
    bool plain = true;
    db.forEachStatementRow(kPlainClientRowsSql, {}, [&](const SqliteStatement& row) {
        // Once one row has failed, the remaining ones are passed over, since everything gathered
        // is thrown away below.
        if (plain) plain = addPlainRow(row);
    });
    if (!plain) {
        rows_.clear();
        texts_.clear();
        return false;
    }
    // ORDER BY last_name, first_name, id, texts compared bytewise: every
    // distinct name is ranked once, then the rows sort by whole numbers
    // (many clients share a last name).
    struct Ranked {
        std::uint32_t last = 0;
        std::uint32_t first = 0;
        std::int64_t id = 0;
        std::size_t row = 0;
    };
    std::vector<Ranked> order(rows_.size());
    // Replaces one name column by whole numbers that sort alike: last names Б, А, Б get the ranks
    // 1, 0, 1. The name lies between the offsets given by from and to, and the rank goes to the
    // member given by out.
    const auto rank = [this, &order](std::size_t Row::*from, std::size_t Row::*to, std::uint32_t Ranked::*out) {
        std::unordered_map<std::string_view, std::uint32_t> ranks;
        // The keys are views into texts_, which must not grow while the map is in use; nothing is
        // added to it during ranking.
        for (const Row& row : rows_) ranks.emplace(textOf(row.*from, row.*to), 0);
        std::vector<std::string_view> distinct;
        distinct.reserve(ranks.size());
        for (const auto& [name, unused] : ranks) distinct.push_back(name);
        std::sort(distinct.begin(), distinct.end());
        for (std::size_t i = 0; i < distinct.size(); ++i) ranks[distinct[i]] = static_cast<std::uint32_t>(i);
        for (std::size_t i = 0; i < rows_.size(); ++i) order[i].*out = ranks[textOf(rows_[i].*from, rows_[i].*to)];
    };
    rank(&Row::last, &Row::first, &Ranked::last);
    rank(&Row::first, &Row::name, &Ranked::first);
    // The row number leads back from a sorted entry to its row, as the entries are sorted in place
    // of the larger rows.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        order[i].id = rows_[i].id;
        order[i].row = i;
    }
    std::sort(order.begin(), order.end(), [](const Ranked& a, const Ranked& b) {
        return std::tie(a.last, a.first, a.id) < std::tie(b.last, b.first, b.id);
    });
    std::vector<Row> sorted;
    sorted.reserve(order.size());
    // The rows are rearranged but texts_ is not: their offsets still point to the same texts.
    for (const Ranked& entry : order) sorted.push_back(rows_[entry.row]);
    rows_ = std::move(sorted);
    return true;
}

// Any other table: the same texts and order from SQLite itself.
void ClientSearchRows::readSortedBySqlite(SqliteDatabase& db) {
    // The unary plus keeps SQLite from using an index to deliver the order.
    db.forEachStatementRow(
        "SELECT rowid, replace(nurv_lower(trim(COALESCE(last_name, '') || ' ' || COALESCE(first_name, '') || ' ' || "
        "COALESCE(middle_name, ''))), 'ё', 'е'), COALESCE(phone, ''), replace(COALESCE(phone_normalized, ''), '+', '') "
        "FROM clients ORDER BY +last_name ASC, +first_name ASC, +id ASC",
        {}, [this](const SqliteStatement& row) {
            // Sort names and id are left empty here, so inOrder could not place a new row among
            // these; read() therefore allows no update in place after this way of reading.
            addRow(row.columnInt64(0), {}, {}, 0, row.columnText(1), row.columnText(2), row.columnText(3));
        });
}

// Goes through the rows in list order and stops at the limit, so the result holds the first
// matches by name. It returns row ids, as the prepared rows lack the separate fields that a hit
// needs.
std::vector<std::int64_t> ClientSearchRows::matching(const std::string& query, std::size_t limit) const {
    // The same rows as LIKE with the typed text escaped: a plain substring
    // of texts that hold no upper-case letters.
    const std::string name = searchNeedleOf(query);
    const std::string phone = asciiLower(query);
    std::vector<std::string> digitForms = typedPhoneDigitForms(query);
    // Digits that give no phone form are still looked for as they are: "12-34" is then tried as
    // "1234". A query without digits adds nothing, since an empty form would be found in every
    // client.
    if (digitForms.empty() && !digitsOf(query).empty()) digitForms.push_back(digitsOf(query));
    std::vector<std::int64_t> found;
    for (const Row& row : rows_) {
        if (found.size() >= limit) break;
        const std::string_view digits = textOf(row.digits, row.end);
        if (holds(textOf(row.name, row.phone), name) || holds(textOf(row.phone, row.digits), phone) ||
            std::any_of(digitForms.begin(), digitForms.end(),
                        [&digits](const std::string& form) { return holds(digits, form); })) {
            found.push_back(row.rowid);
        }
    }
    return found;
}

std::vector<LocalSearchHit> searchClientsLocally(const std::shared_ptr<SqliteDatabase>& db, LocalSearchRows& prepared,
                                                 const std::string& query) {
    static const LocalSearchKind kind{
        "client",
        "clients",
        "clients",
        &LocalSearchRows::clientEntities,
        kLocalSearchScanLimit,
        {"full_name", "phone", "document_number", "comment", "referral_source"},
        false,
        "phone",
        [](const Json& row) {
            std::vector<std::string> names;
            for (const char* part : {"last_name", "first_name", "middle_name"}) {
                const std::string name = localSearchQueriesText(row, part);
                if (!name.empty()) names.push_back(name);
            }
            LocalSearchHit hit;
            hit.title = names.empty() ? "Клиент #" + localSearchQueriesText(row, "id") : joinTexts(names, " ");
            const std::string phone = localSearchQueriesText(row, "phone");
            hit.subtitle = !phone.empty() ? phone : localSearchQueriesText(row, "phone_normalized");
            return hit;
        },
        [](const Json& payload, const std::string&) {
            LocalSearchHit hit;
            const std::string name = trimmed(payload, "full_name");
            hit.title = name.empty() ? "Клиент" : name;
            hit.subtitle = localSearchQueriesText(payload, "phone");
            return hit;
        },
    };
    ClientSearchRows& rows = prepared.clients;
    // Runs inside the try block of runLocalSearch, so a failing refresh or lookup gives no legacy
    // hits but leaves the entity search working. The refresh must come first, as the matching
    // knows nothing of later writes.
    const LegacySearchRows legacyRows = [&db, &rows, &query] {
        rows.refresh(db);
        std::vector<Json> matched;
        for (const std::int64_t rowid : rows.matching(query, kLocalSearchHitLimit)) {
            // Just the few matching rows are fetched with their original spelling; the prepared
            // name is lower-cased and folded and cannot be shown. A row no longer found is passed
            // over.
            if (std::optional<Json> row =
                    db->queryOne("SELECT id, last_name, first_name, middle_name, phone, phone_normalized FROM clients "
                                 "WHERE rowid = ?",
                                 {rowid})) {
                matched.push_back(std::move(*row));
            }
        }
        return matched;
    };
    return runLocalSearch(db, prepared, query, kind, legacyRows);
}

std::vector<LocalSearchHit> searchInventoryLocally(const std::shared_ptr<SqliteDatabase>& db, LocalSearchRows& prepared,
                                                   const std::string& query) {
    // Serves table rows and payloads alike, with category_name preferred to category. The builders
    // below capture it by copy because the static kind outlives this local.
    const auto subtitle = [](const Json& object) {
        std::string category = trimmed(object, "category_name");
        if (category.empty()) category = trimmed(object, "category");
        return subtitleOf(
            {category, trimmed(object, "point_name"), inventoryStatusLabel(localSearchQueriesText(object, "status"))});
    };
    static const LocalSearchKind kind{
        "inventory",
        "inventory",
        "bikes",
        &LocalSearchRows::inventoryEntities,
        kLocalSearchBikeScanLimit,
        {"name", "category", "category_name", "serial_number", "inventory_number", "qr_code", "size", "point_name",
         "status"},
        true,
        nullptr,
        [subtitle](const Json& row) {
            LocalSearchHit hit;
            hit.title = inventoryHitTitle(row);
            hit.subtitle = subtitle(row);
            return hit;
        },
        [subtitle](const Json& payload, const std::string&) {
            LocalSearchHit hit;
            hit.title = inventoryHitTitle(payload);
            hit.subtitle = subtitle(payload);
            return hit;
        },
    };
    const std::string lower = "%" + escapeLikePattern(searchNeedleOf(query)) + "%";
    // The id is compared with the typed text without folding, while the name columns need the
    // folded pattern.
    const std::string raw = "%" + escapeLikePattern(query) + "%";
    const std::string sql = "SELECT id, name, category, category_name, point_name, status FROM inventory_cache WHERE " +
                            lowerLike("name") + " OR " + lowerLike("category") + " OR " + lowerLike("category_name") +
                            " OR " + lowerLike("point_name") + " OR " + lowerLike("size") +
                            " OR CAST(id AS TEXT) LIKE ? ESCAPE '\\' ORDER BY name ASC, id ASC";
    // The parameters are bound by position: one folded pattern for each of the five lowerLike
    // conditions, then the raw one for the id. A column added to the SQL needs its parameter at
    // the same place.
    return runLocalSearch(db, prepared, query, kind, legacyQuery(*db, sql, {lower, lower, lower, lower, lower, raw}));
}

std::vector<LocalSearchHit> searchPartsLocally(const std::shared_ptr<SqliteDatabase>& db, LocalSearchRows& prepared,
                                               const std::string& query) {
    static const LocalSearchKind kind{
        "part",
        "parts",
        "parts",
        &LocalSearchRows::partEntities,
        kLocalSearchScanLimit,
        {"name", "sku", "category", "description"},
        true,
        nullptr,
        [](const Json& row) {
            LocalSearchHit hit;
            const std::string name = localSearchQueriesText(row, "name");
            hit.title = name.empty() ? "Запчасть #" + localSearchQueriesText(row, "id") : name;
            const std::string sku = localSearchQueriesText(row, "sku");
            const Json* quantity = findMember(row, "quantity");
            // A table row shows where the part is kept, while a payload below shows its price; the
            // table query does not select a price.
            hit.subtitle =
                subtitleOf({sku.empty() ? std::string() : "арт. " + sku,
                            "остаток " + (quantity == nullptr ? std::string() : searchQuantityText(*quantity)),
                            localSearchQueriesText(row, "point_name")});
            return hit;
        },
        [](const Json& payload, const std::string&) {
            LocalSearchHit hit;
            const std::string name = localSearchQueriesText(payload, "name");
            hit.title = name.empty() ? "Запчасть" : name;
            const std::string sku = localSearchQueriesText(payload, "sku");
            const Json* quantity = findMember(payload, "qty");
            // The quantity is taken from "qty" and, if that is missing, from "quantity". With
            // neither, the stock part is left out of the subtitle.
            if (quantity == nullptr) quantity = findMember(payload, "quantity");
            hit.subtitle = subtitleOf({sku.empty() ? std::string() : "арт. " + sku,
                                       quantity == nullptr ? std::string() : "остаток " + searchQuantityText(*quantity),
                                       priceOf(payload, "price")});
            return hit;
        },
    };
    const std::string lower = "%" + escapeLikePattern(searchNeedleOf(query)) + "%";
    const std::string sql = "SELECT id, name, sku, quantity, point_name FROM parts_cache WHERE " + lowerLike("name") +
                            " OR " + lowerLike("sku") + " OR " + lowerLike("category") + " ORDER BY name ASC, id ASC";
    return runLocalSearch(db, prepared, query, kind, legacyQuery(*db, sql, {lower, lower, lower}));
}

std::vector<LocalSearchHit> searchServicesLocally(const std::shared_ptr<SqliteDatabase>& db, LocalSearchRows& prepared,
                                                  const std::string& query) {
    const auto subtitle = [](const Json& object) {
        return subtitleOf({localSearchQueriesText(object, "category"), priceOf(object, "price")});
    };
    static const LocalSearchKind kind{
        "service",
        "services",
        "services",
        &LocalSearchRows::serviceEntities,
        kLocalSearchScanLimit,
        {"name", "category", "description"},
        true,
        nullptr,
        [subtitle](const Json& row) {
            LocalSearchHit hit;
            const std::string name = localSearchQueriesText(row, "name");
            hit.title = name.empty() ? "Услуга #" + localSearchQueriesText(row, "id") : name;
            hit.subtitle = subtitle(row);
            return hit;
        },
        [subtitle](const Json& payload, const std::string&) {
            LocalSearchHit hit;
            const std::string name = localSearchQueriesText(payload, "name");
            hit.title = name.empty() ? "Услуга" : name;
            hit.subtitle = subtitle(payload);
            return hit;
        },
    };
    const std::string lower = "%" + escapeLikePattern(searchNeedleOf(query)) + "%";
    // The description is searched but not selected, so a service can be listed for a word that
    // shows in neither title nor subtitle.
    const std::string sql = "SELECT id, name, category, price FROM services_cache WHERE " + lowerLike("name") + " OR " +
                            lowerLike("category") + " OR " + lowerLike("description") +
                            " ORDER BY category ASC, name ASC, id ASC";
    return runLocalSearch(db, prepared, query, kind, legacyQuery(*db, sql, {lower, lower, lower}));
}

std::vector<LocalSearchHit> searchRepairsLocally(const std::shared_ptr<SqliteDatabase>& db, LocalSearchRows& prepared,
                                                 const std::string& query) {
    // The status is searched in its stored form, not by the label shown, and the id is among the
    // searched fields, so a typed number finds an entity. A typed phone is also compared by its
    // digits.
    static const LocalSearchKind kind{
        "repair",
        "workshop",
        "repairs",
        &LocalSearchRows::repairEntities,
        kLocalSearchScanLimit,
        {"client_name", "client_phone", "bike_description", "problem_description", "work_description", "status", "id"},
        true,
        "client_phone",
        [](const Json& row) {
            LocalSearchHit hit;
            hit.title = "Ремонт #" + localSearchQueriesText(row, "id");
            hit.subtitle =
                subtitleOf({localSearchQueriesText(row, "client_name"), localSearchQueriesText(row, "bike_name"),
                            repairStatusLabel(localSearchQueriesText(row, "status"))});
            return hit;
        },
        [](const Json& payload, const std::string& id) {
            LocalSearchHit hit;
            hit.title = repairShownTitle(payload, id);
            hit.subtitle = subtitleOf({localSearchQueriesText(payload, "client_name"),
                                       localSearchQueriesText(payload, "bike_description"),
                                       repairStatusLabel(localSearchQueriesText(payload, "status"))});
            return hit;
        },
    };
    const std::string lower = "%" + escapeLikePattern(searchNeedleOf(query)) + "%";
    const std::string raw = "%" + escapeLikePattern(query) + "%";
    // The newest repairs come first, by the first of updated, created and cached time that is not
    // NULL, then by the higher id; the legacy limit of four therefore keeps the latest matches.
    const std::string sql = "SELECT id, client_name, bike_name, status FROM repair_cache WHERE " +
                            lowerLike("client_name") + " OR " + lowerLike("client_phone") + " OR " +
                            lowerLike("bike_name") + " OR " + lowerLike("description") + " OR " +
                            lowerLike("service_names") +
                            " OR CAST(id AS TEXT) LIKE ? ESCAPE '\\' ORDER BY COALESCE(updated_at, created_at, "
                            "cached_at, '') DESC, id DESC";
    return runLocalSearch(db, prepared, query, kind, legacyQuery(*db, sql, {lower, lower, lower, lower, lower, raw}));
}

}  // namespace nurv
