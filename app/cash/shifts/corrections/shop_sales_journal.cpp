/*
 * Rebuilds the shop sales history from cached rows. Sales are read as their rows come, while
 * corrections are held back until all rows are read and then replayed onto their sales in time
 * order. Income cash rows that belong to no known sale are afterwards grouped into legacy entries.
 * The set of known sale ids ties the stages together: it also holds the sales the filter left out,
 * so that their cash does not reappear as a legacy sale. Outbox statuses stand in where the stored
 * status is not an applied one, and the result is sorted newest first.
 */
#include "cash/shifts/corrections/shop_sales_journal.h"

#include "cache/store/entity_cache_schema.h"
#include "cash/shifts/corrections/shop_sale_payload_members.h"
#include "cash/shifts/corrections/stored_payload_parser.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "core/text/typed_decimal.h"
#include "core/words/cash_category_words.h"
#include "rentals/operations/store/decode_entity_payload.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace nurv {

namespace {

// The member's value, or none; one look-up (the payload's members are kept
// in their order, so each look-up is a scan).
const Json* journalMember(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    // A member holding null gives a pointer to that null, not nullptr, so callers can tell a
    // missing member from a null one.
    return found == object.end() ? nullptr : &*found;
}

// The value's text form, trimmed; a text is trimmed in place.
std::string trimmedTextForm(const Json& value) {
    if (value.is_string()) return std::string(trimmedView(value.get_ref<const std::string&>()));
    return trimText(jsonTextForm(value));
}

// Printable ASCII without capitals, as most ids and codes are: trimming and
// lower-casing leave such a text as it is.
bool alreadyKeyForm(std::string_view text) {
    // A space lies below '!', and a byte of a non-ASCII letter falls outside the range whether
    // char is signed or not, so such texts take the slower path. An empty text passes.
    for (const char c : text)
        if (c < '!' || c > '~' || (c >= 'A' && c <= 'Z')) return false;
    return true;
}

// The value's text form trimmed and lower-cased.
std::string keyOf(const Json& value) {
    if (!value.is_string()) return toLowerText(trimText(jsonTextForm(value)));
    const std::string& text = value.get_ref<const std::string&>();
    return alreadyKeyForm(text) ? text : toLowerText(trimmedView(text));
}

// keyOf a member the caller no longer needs: a text already in key form is
// taken out of the payload instead of copied.
std::string takeKey(Json* value) {
    if (value == nullptr) return std::string();
    // The moved-from text stays in the payload with an unspecified value, so a member may be taken
    // once and must not be read afterwards.
    if (value->is_string() && alreadyKeyForm(value->get_ref<const std::string&>()))
        return std::move(value->get_ref<std::string&>());
    return keyOf(*value);
}

// Only a missing member gives the empty key directly; a null one goes through its text form like
// other values.
std::string journalKey(const Json& object, const char* key) {
    const Json* value = journalMember(object, key);
    return value == nullptr ? std::string() : keyOf(*value);
}

// Keeps the letter case, unlike journalKey, so it suits labels, comments and times rather than
// ids.
std::string journalText(const Json& object, const char* key) {
    const Json* value = journalMember(object, key);
    return value == nullptr ? std::string() : trimmedTextForm(*value);
}

// Held, not null and not blank in its text form (a list, a map, a number
// and a flag always have a text).
bool presentValue(const Json* value) {
    if (value == nullptr || value->is_null()) return false;
    if (value->is_string()) return !isBlank(value->get_ref<const std::string&>());
    if (value->is_number_float()) return !trimText(jsonTextForm(*value)).empty();
    // Zero, false and an empty list count as present. A sale with "stock_lines": [] therefore has
    // no stock lines and does not fall back to "lines".
    return true;
}

bool present(const Json& object, const char* key) { return presentValue(journalMember(object, key)); }

// For fields with a single name: there is no other name to fall back to, so even a null or blank
// value is taken.
bool heldValue(const Json*) { return true; }
// Needs a non-null pointer; firstFieldValues passes the address of a member it is visiting.
bool heldNotNull(const Json* value) { return !value->is_null(); }

// One of the names a field is read from: the field's place and what its
// value must be to count.
struct FieldName {
    std::string_view name;
    std::size_t field;
    bool (*counts)(const Json*);
};

// For each field, the value of its first name (in the order of the names)
// whose value counts, found in one pass over the object's members.
template <std::size_t Fields, std::size_t Names>
std::array<const Json*, Fields> firstFieldValues(const Json& object, const std::array<FieldName, Names>& names) {
    std::array<const Json*, Fields> found{};
    std::array<std::size_t, Fields> rank;
    // Names is one past the last position, so it means "nothing found yet" and any counting name
    // beats it.
    rank.fill(Names);
    // get_ref throws unless the value is an object, so callers check is_object first.
    for (const auto& [key, value] : object.get_ref<const Json::object_t&>()) {
        for (std::size_t i = 0; i < Names; ++i) {
            if (names[i].name != key) continue;
            const std::size_t field = names[i].field;
            // The position in the table decides, not the order in the payload. With {"amount":
            // 500, "final_amount": 450}, amount is taken at position 1 and then replaced by
            // final_amount at position 0, giving 450.
            if (i < rank[field] && names[i].counts(&value)) {
                rank[field] = i;
                found[field] = &value;
            }
            break;
        }
    }
    return found;
}

// A shared null that lives as long as the program, so look-ups can return a reference even when
// they find nothing.
const Json& noValue() {
    static const Json none;
    return none;
}

const Json& emptyObject() {
    static const Json empty = Json::object();
    return empty;
}

// The reference leads into the payload when a value was found, so it must not be kept longer than
// the payload.
const Json& valueOrNull(const Json* value) { return value == nullptr ? noValue() : *value; }

// The member's value, else null; read in place.
const Json& memberOrNull(const Json& object, const char* key) { return valueOrNull(journalMember(object, key)); }

// The first present key's value.
const Json& firstOf(const Json& object, std::initializer_list<const char*> keys) {
    // Makes one scan per key in order of priority, which suits a single field; firstFieldValues
    // serves several fields at once.
    for (const char* key : keys) {
        const Json* value = journalMember(object, key);
        if (presentValue(value)) return *value;
    }
    return noValue();
}

// The result's value of the key when present, else the correction's one.
const Json& resultOr(const Json& result, const char* key, const Json& correction, const char* fallback) {
    // A null or blank value in the result falls back to the correction, but a zero amount or an
    // empty list in the result wins over it.
    const Json* value = journalMember(result, key);
    return presentValue(value) ? *value : memberOrNull(correction, fallback);
}

// A stored amount to the kopeck; 0 when it is no number or past the bound.
Money journalAmount(const Json& value) { return parseExactMoney(value).value_or(Money()); }

Json journalPayload(const Json& row) {
    Json payload = decodeEntityPayload(row);
    // The exception is not caught in the load, so one cash row with such a payload ends the whole
    // load rather than being skipped.
    if (!payload.is_object()) throw FormatError("Invalid entity payload");
    return payload;
}

std::optional<Instant> localTime(std::string_view text) {
    // No value means an unreadable time, and both the sale reader and the cash row loop then leave
    // the row out.
    const std::optional<Instant> at = Instant::parseIso8601(trimmedView(text));
    if (!at) return std::nullopt;
    return at->toLocal();
}

Instant localDayStart(const Instant& day) {
    CalendarFields fields = day.toLocal().fields();
    fields.hour = fields.minute = fields.second = fields.microsecond = 0;
    // If the fields give no instant in local time, the given time itself becomes the bound.
    return Instant::fromLocalFields(fields).value_or(day);
}

Instant localDayEnd(const Instant& day) {
    CalendarFields fields = day.toLocal().fields();
    fields.hour = 23;
    fields.minute = 59;
    fields.second = 59;
    // The bound is the day's last whole millisecond, 23:59:59.999, and inPeriod counts it in.
    fields.microsecond = 999000;
    return Instant::fromLocalFields(fields).value_or(day);
}

bool appliedStatus(const std::string& status) {
    // Expects a trimmed, lower-cased status. For these four the outbox is not consulted when an
    // entry's status is settled.
    return status == "applied" || status == "acked" || status == "completed" || status == "done";
}

// The member's time as localTime reads its trimmed text form.
std::optional<Instant> localTimeOf(const Json* value) {
    // Passes the held text on without a copy, since localTime does the trimming itself.
    if (value != nullptr && value->is_string()) return localTime(value->get_ref<const std::string&>());
    return localTime(value == nullptr ? std::string() : trimmedTextForm(*value));
}

// The entries newest first as compareJournalEntriesNewestFirst orders them:
// the times are compared as numbers and the ids only on a tie; each entry
// is moved once, straight to its place.
std::vector<ShopSaleJournalEntry> newestFirst(std::deque<ShopSaleJournalEntry>& entries) {
    struct SortKey {
        std::int64_t micros;
        const std::string* id;
        std::size_t at;
    };
    // The keys point at ids inside the entries, so no entry may be moved before the sort is over.
    std::vector<SortKey> keys;
    keys.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        keys.push_back({entries[i].occurredAt.microsSinceEpoch(), &entries[i].id, i});
    std::sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
        if (a.micros != b.micros) return a.micros > b.micros;
        // On equal times the greater id comes first: "s2" stands before "s1".
        return b.id->compare(*a.id) < 0;
    });
    std::vector<ShopSaleJournalEntry> sorted;
    sorted.reserve(keys.size());
    // The ids are no longer compared from here on, so the entries can be moved out; the deque is
    // left with moved-from entries.
    for (const SortKey& key : keys) sorted.push_back(std::move(entries[key.at]));
    return sorted;
}

bool inPeriod(const Instant& at, const std::optional<Instant>& from, const std::optional<Instant>& to) {
    // A missing bound leaves that side open, and a time equal to a bound is inside.
    return !(from && at < *from) && !(to && at > *to);
}

}  // namespace

std::vector<SaleLedgerLine> parseSaleCashEntries(const Json& value) {
    std::vector<SaleLedgerLine> lines;
    if (!value.is_array()) return lines;
    // The amount and the method from the first present name; the texts as
    // held.
    static const std::array<FieldName, 7> names{{{"final_amount", 0, presentValue},
                                                 {"amount", 0, presentValue},
                                                 {"category", 1, heldValue},
                                                 {"comment", 2, heldValue},
                                                 {"payment_type_display", 3, presentValue},
                                                 {"payment_method", 3, presentValue},
                                                 {"payment_type", 3, presentValue}}};
    for (const Json& entry : value) {
        if (!entry.is_object()) continue;
        // The number in each row of the table is the index here: 0 the amount, 1 the category, 2
        // the comment, 3 the payment method.
        const std::array<const Json*, 4> fields = firstFieldValues<4>(entry, names);
        const Money amount = journalAmount(valueOrNull(fields[0]));
        // An unreadable amount became 0 in journalAmount, so it is dropped here together with zero
        // and negative ones.
        if (!amount.isPositive()) continue;
        SaleLedgerLine line;
        line.label = trimmedTextForm(valueOrNull(fields[1]));
        line.amount = amount;
        line.note = trimmedTextForm(valueOrNull(fields[2]));
        line.paymentMethod = trimmedTextForm(valueOrNull(fields[3]));
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<ShopSaleLine> parseShopSaleLines(const Json& value) {
    std::vector<ShopSaleLine> lines;
    if (!value.is_array()) return lines;
    // Each from the first name held with a value.
    static const std::array<FieldName, 9> names{{{"part_id", 0, heldNotNull},
                                                 {"product_id", 0, heldNotNull},
                                                 {"id", 0, heldNotNull},
                                                 {"quantity", 1, heldNotNull},
                                                 {"qty", 1, heldNotNull},
                                                 {"count", 1, heldNotNull},
                                                 {"name", 2, heldNotNull},
                                                 {"label", 2, heldNotNull},
                                                 {"product_name", 2, heldNotNull}}};
    for (const Json& entry : value) {
        if (!entry.is_object()) continue;
        // Here a blank text still counts, unlike in the cash entries: a line with "part_id": ""
        // and "id": "p7" gets an empty part id and is dropped below.
        const std::array<const Json*, 3> fields = firstFieldValues<3>(entry, names);
        ShopSaleLine line;
        line.partId = keyOf(valueOrNull(fields[0]));
        line.quantity = toIntLenient(valueOrNull(fields[1]));
        line.name = trimmedTextForm(valueOrNull(fields[2]));
        // Both are needed to move stock: a line without a part or with nothing sold is left out
        // silently.
        if (line.partId.empty() || line.quantity <= 0) continue;
        // The quantity is the server's: past the stock bound no correction
        // may return or take it, so the line is left out.
        if (line.quantity > kMaxStockQuantity) {
            qWarning("shop sales: line of part %s left out: quantity %lld above %lld", line.partId.c_str(),
                     static_cast<long long>(line.quantity), static_cast<long long>(kMaxStockQuantity));
            continue;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

int compareShopSalesNewestFirst(const ShopSaleJournalEntry& a, const ShopSaleJournalEntry& b) {
    // A negative result puts a first, which happens for the later time or, on equal times, for the
    // greater id. The id comparison may give any magnitude, so it is reduced to -1, 0 or 1.
    if (a.occurredAt != b.occurredAt) return b.occurredAt < a.occurredAt ? -1 : 1;
    const int byId = b.id.compare(a.id);
    return byId < 0 ? -1 : (byId > 0 ? 1 : 0);
}

bool compareJournalEntriesNewestFirst(const ShopSaleJournalEntry& a, const ShopSaleJournalEntry& b) {
    return compareShopSalesNewestFirst(a, b) < 0;
}

SaleLedgerLine saleSplitToLedgerLine(const Json& split, const std::string& reason) {
    // The correction's reason becomes the note. The sign of the amount is not checked here, as the
    // callers differ in which amounts they keep.
    return {"Продажа магазина", journalAmount(memberOrNull(split, "amount")), reason,
            journalText(split, "payment_method")};
}

SaleLedgerLine activeCashEntryToLedgerLine(const Json& entry, const std::string& reason) {
    SaleLedgerLine line = saleSplitToLedgerLine(entry, reason);
    // An expense of 300 becomes -300, so money paid back lowers the sum when a total has to be
    // computed from the lines.
    if (journalKey(entry, "type") == "expense") line.amount = -line.amount;
    return line;
}

std::string outboxEventStatus(const Json& row) { return journalKey(row, "status"); }

ShopSaleJournalEntry journalEntryFromLegacyGroup(const HistoricalCashSaleGroup& group) {
    ShopSaleJournalEntry entry;
    entry.id = group.key;
    entry.occurredAt = group.occurredAt;
    entry.pointId = group.pointId;
    entry.sellerId = group.employeeId;
    entry.clientId = group.clientId;
    entry.totalAmount = Money();
    // Cash rows carry no total for the sale as a whole, so the lines are added up: 1000 and 250
    // give 1250.
    for (const SaleLedgerLine& line : group.entries) entry.totalAmount += line.amount;
    entry.ledgerLines = group.entries;
    entry.status = group.syncStatus;
    entry.legacy = true;
    return entry;
}

std::vector<ShopSaleJournalEntry> loadShopSalesJournal(BusinessOperationStore& store,
                                                       const ShopSalesJournalFilter& filter) {
    const std::shared_ptr<SqliteDatabase> db = store.openPreparedDatabase();
    // The tables are ensured here only; the overload that takes an open database expects them to
    // exist.
    ensureEntityCacheAndOutboxTables(*db);
    return loadShopSalesJournal(*db, filter);
}

std::vector<ShopSaleJournalEntry> loadShopSalesJournal(SqliteDatabase& db, const ShopSalesJournalFilter& filter) {
    const auto pointPasses = [&filter](const std::string& pointId) {
        // No set of points lets each point through, while an empty set lets none through. The ids
        // tested are lower-cased, so the filter's ids must be too.
        return !filter.pointIds || filter.pointIds->count(pointId) != 0;
    };
    std::optional<Instant> from = filter.from ? std::optional<Instant>(localDayStart(*filter.from)) : std::nullopt;
    std::optional<Instant> to = filter.to ? std::optional<Instant>(localDayEnd(*filter.to)) : std::nullopt;
    // Bounds given the wrong way round are rebuilt from the days rather than swapped as they are.
    // From 10 May to 3 May becomes 3 May 00:00 to 10 May 23:59:59.999; a plain swap would end at
    // the start of 10 May.
    if (filter.from && filter.to && *from > *to) {
        from = localDayStart(*filter.to);
        to = localDayEnd(*filter.from);
    }

    std::map<std::string, std::string> deliveryStatus;
    for (const Json& row : db.query("SELECT entity_id, status FROM next_outbox_events WHERE entity_type = "
                                    "'business_operations' ORDER BY local_sequence DESC, updated_at DESC")) {
        const std::string id = journalKey(row, "entity_id");
        // emplace leaves an id that is already there alone, and the rows come newest first, so the
        // latest event's status is the one kept.
        if (!id.empty()) deliveryStatus.emplace(id, outboxEventStatus(row));
    }

    // A correction row as the journal keeps it until every row is read:
    // its ids, the view of its payload, the stored status and its result.
    struct LiveOperation {
        std::string entityId;
        Json view;
        std::string storedStatus;
        Json result;
    };
    // A sale is read as its row comes (its payload is not kept); until the
    // corrections are applied its status holds the stored one. The entries
    // and the ids of the sales left out stay in place, so the set of every
    // sale's id views them instead of holding copies.
    std::deque<ShopSaleJournalEntry> entries;
    // Adding at the end of a deque does not move its elements, so the views in saleIds stay valid.
    // In a vector, growth would move the strings, and views of short ones would dangle.
    std::deque<std::string> leftOutIds;
    std::unordered_set<std::string_view> saleIds;
    std::vector<LiveOperation> corrections;
    // A column of the row read, trimmed and lower-cased.
    const auto columnKey = [](const SqliteStatement& row, int column) {
        return toLowerText(trimmedView(row.columnText(column)));
    };
    // Reads a sale's members, taking their texts out of the payload; the
    // row's ids stand in for missing ones.
    const auto readSale = [&](const ShopSalePayloadMembers& view, const SqliteStatement& row,
                              std::string storedStatus) {
        std::string id = takeKey(view.id);
        if (id.empty()) id = columnKey(row, 0);
        // A row without an id is skipped, and of several rows with the same id the first one read
        // is kept.
        if (id.empty() || saleIds.count(id)) return;
        std::string pointId = takeKey(view.pointId);
        if (pointId.empty()) pointId = columnKey(row, 1);
        const std::optional<Instant> at = localTimeOf(view.occurredAt);
        if (!pointPasses(pointId) || !at || !inPeriod(*at, from, to)) {
            // The id is registered even though the sale is not listed; otherwise its cash rows
            // could come back below as a legacy sale. The view is taken of the stored string, not
            // of the local one about to go.
            saleIds.insert(leftOutIds.emplace_back(std::move(id)));
            return;
        }
        // Built in its place.
        ShopSaleJournalEntry& entry = entries.emplace_back();
        entry.id = std::move(id);
        // Views the entry's own id, so it must come after the move above, and the id must not
        // change while saleIds is in use.
        saleIds.insert(entry.id);
        entry.pointId = std::move(pointId);
        entry.occurredAt = *at;
        entry.ledgerLines = parseSaleCashEntries(valueOrNull(view.cashEntries));
        entry.stockLines =
            parseShopSaleLines(presentValue(view.stockLines) ? *view.stockLines : valueOrNull(view.lines));
        // An inventory_sale object decides alone: sold_inventory_id is not consulted even when the
        // object names no bike.
        if (view.inventorySale != nullptr && view.inventorySale->is_object()) {
            entry.inventoryId = toLowerText(trimmedTextForm(firstOf(*view.inventorySale, {"bike_id", "inventory_id"})));
        } else {
            entry.inventoryId = takeKey(view.soldInventoryId);
        }
        entry.totalAmount = journalAmount(valueOrNull(view.totalAmount));
        entry.bonusAmount = journalAmount(valueOrNull(view.bonusAmount));
        entry.sellerId = takeKey(view.employeeId);
        entry.clientId = takeKey(view.clientId);
        entry.status = std::move(storedStatus);
    };
    // In SQL a NULL operation does not satisfy <> 'delete', so such a row is passed over along
    // with the deleted ones.
    db.forEachStatementRow(
        "SELECT entity_id, point_id, payload_json FROM next_entity_cache WHERE entity_type = "
        "'business_operations' AND operation <> 'delete'",
        {}, [&](const SqliteStatement& row) {
            // A NULL payload is read as an empty object, which has no kind and is therefore
            // dropped below.
            Json stored = parseStoredPayloadText(row.columnIsNull(2) ? std::string_view("{}") : row.columnText(2));
            // Only sales and their corrections are kept; a row whose own
            // fields are the payload is told by its kind before any copy,
            // and such a sale is read from it as it is (taking the row's
            // decorations off leaves every field a sale reads untouched).
            const ShopSalePayloadMembers members = shopSalePayloadMembers(stored);
            // Copied with keyOf rather than taken, because the stored row may still be needed
            // whole by the steps below.
            std::string storedStatus = members.status == nullptr ? std::string() : keyOf(*members.status);
            // A row that holds payload_json wraps its payload, so its kind is looked up only after
            // the view has been made.
            if (members.payloadJson == nullptr) {
                const std::string kind = members.kind == nullptr ? std::string() : keyOf(*members.kind);
                if (kind != "shop_sale" && kind != "shop_sale_correction") return;
                if (kind == "shop_sale") {
                    readSale(members, row, std::move(storedStatus));
                    return;
                }
            }
            // A correction's result is read from the stored row, before the
            // view takes the row apart.
            Json result = stored.contains("result_json") || stored.contains("result")
                              ? decodeOperationResultPayload(stored)
                              : Json(Json::object());
            // The pointers in members lead into the stored row and must not be used after this
            // move; the status has already been copied out.
            Json view = entityPayloadOrRowFields(std::move(stored));
            const std::string kind = journalKey(view, "kind");
            if (kind != "shop_sale" && kind != "shop_sale_correction") return;
            if (kind == "shop_sale") {
                // The members are gathered again from the view, which is what holds the sale's
                // fields now.
                readSale(shopSalePayloadMembers(view), row, std::move(storedStatus));
                return;
            }
            LiveOperation op;
            op.storedStatus = std::move(storedStatus);
            op.result = std::move(result);
            op.entityId = columnKey(row, 0);
            op.view = std::move(view);
            corrections.push_back(std::move(op));
        });

    std::unordered_map<std::string, std::vector<Json>> correctionsBySale;
    for (LiveOperation& op : corrections) {
        const std::string saleId = journalKey(op.view, "sale_id");
        // Without a sale id there is nothing to apply the correction to, so it is dropped.
        if (saleId.empty()) continue;
        const std::string id = journalKey(op.view, "id");
        Json correction = std::move(op.view);
        // The underscored names carry data from the row inside the correction itself, so that each
        // correction can be sorted and replayed as one value.
        correction["_result"] = std::move(op.result);
        correction["_operation_id"] = id.empty() ? op.entityId : id;
        // An empty status becomes "pending", which is not an applied one, so the outbox is asked
        // for a better answer later.
        correction["_stored_status"] = op.storedStatus.empty() ? std::string("pending") : op.storedStatus;
        correctionsBySale[saleId].push_back(std::move(correction));
    }
    for (auto& [sale, list] : correctionsBySale) {
        std::stable_sort(list.begin(), list.end(), [](const Json& a, const Json& b) {
            // The times are compared as texts, which matches time order while they share one
            // format and offset. Corrections with equal texts keep the order in which their rows
            // were read.
            return journalText(a, "occurred_at") < journalText(b, "occurred_at");
        });
    }

    for (ShopSaleJournalEntry& entry : entries) {
        const std::string& id = entry.id;
        std::string operationId = id;
        // The stored status is taken out here, and the final one is put in its place once the
        // corrections have been replayed.
        std::string baseStatus = std::move(entry.status);
        if (baseStatus.empty()) baseStatus = "pending";
        const auto corrections = correctionsBySale.find(id);
        if (corrections != correctionsBySale.end()) {
            // Each correction overwrites the total, the cancelled flag and the reason of the one
            // before, so the last in time decides. A later correction with another action clears
            // the cancelled flag again.
            for (const Json& correction : corrections->second) {
                // A result that is no object is read as an empty one, so the values then come from
                // the correction's own fields.
                const Json& result = correction.at("_result").is_object() ? correction.at("_result") : emptyObject();
                entry.totalAmount = journalAmount(resultOr(result, "total_amount", correction, "total_amount"));
                entry.cancelled = journalKey(correction, "action") == "cancel";
                entry.lastReason = journalText(correction, "audit_reason");
                // This version also carries the seller, the stock lines and the settlement. For
                // other versions those fields keep what the sale or an earlier correction gave
                // them.
                if (journalKey(correction, "contract_version") == "shop_sale_correction.v2") {
                    const std::string seller = toLowerText(
                        trimText(jsonTextForm(resultOr(result, "employee_id", correction, "target_employee_id"))));
                    // A correction that names no seller leaves the previous one in place.
                    if (!seller.empty()) entry.sellerId = seller;
                    // The list is replaced as a whole, not merged; if neither place holds a list,
                    // the entry ends up without stock lines.
                    entry.stockLines =
                        parseShopSaleLines(resultOr(result, "stock_lines", correction, "target_stock_lines"));
                    entry.settlementDirection = toLowerText(trimText(
                        jsonTextForm(resultOr(result, "settlement_direction", correction, "settlement_direction"))));
                    entry.settlementMethod = toLowerText(
                        trimText(jsonTextForm(resultOr(result, "settlement_method", correction, "settlement_method"))));
                    entry.settlementAmount =
                        journalAmount(resultOr(result, "settlement_amount", correction, "settlement_amount"));
                    // Until a result lists the active cash entries, the ledger lines stay as the
                    // sale or an earlier correction left them.
                    if (result.contains("active_cash_entries") && result.at("active_cash_entries").is_array()) {
                        entry.ledgerLines.clear();
                        for (const Json& cash : result.at("active_cash_entries")) {
                            if (!cash.is_object()) continue;
                            SaleLedgerLine line = activeCashEntryToLedgerLine(cash, entry.lastReason);
                            // Negative lines are kept because they show money paid back; only zero
                            // ones are dropped.
                            if (!line.amount.isZero()) entry.ledgerLines.push_back(std::move(line));
                        }
                    }
                } else {
                    // Cleared before looking for the splits, so a correction without
                    // payment_splits leaves the entry with no ledger lines.
                    entry.ledgerLines.clear();
                    const Json& splits = memberOrNull(correction, "payment_splits");
                    if (splits.is_array()) {
                        for (const Json& split : splits) {
                            if (!split.is_object()) continue;
                            SaleLedgerLine line = saleSplitToLedgerLine(split, entry.lastReason);
                            // Splits are not given a direction, unlike active cash entries, so
                            // only positive amounts are kept.
                            if (line.amount.isPositive()) entry.ledgerLines.push_back(std::move(line));
                        }
                    }
                }
                const std::string correctionId = journalKey(correction, "_operation_id");
                // The outbox is searched by the operation that last touched the sale, so after a
                // correction its id replaces the sale's.
                operationId = correctionId.empty() ? id : correctionId;
                baseStatus = journalKey(correction, "_stored_status");
                ++entry.revision;
                // The bonus stays zero from here on, even if a later correction is no
                // cancellation, because nothing else in this loop sets it.
                if (entry.cancelled) entry.bonusAmount = Money();
            }
        }
        // An applied status in the cache is final; otherwise the outbox has the last word. Stored
        // "pending" with an outbox "failed" shows "failed", while stored "acked" stays "acked"
        // whatever the outbox holds.
        if (appliedStatus(baseStatus)) {
            entry.status = baseStatus;
        } else {
            const auto delivered = deliveryStatus.find(operationId);
            entry.status = delivered != deliveryStatus.end() ? delivered->second : baseStatus;
        }
        // Covers a total that is missing, unreadable or zero. Ledger lines of 900 and a bonus of
        // 100 give 1000, as the part paid by bonus has no cash line.
        if (!entry.totalAmount.isPositive()) {
            Money sum;
            for (const SaleLedgerLine& line : entry.ledgerLines) sum += line.amount;
            entry.totalAmount = sum + entry.bonusAmount;
        }
        entry.legacy = false;
    }

    std::map<std::string, HistoricalCashSaleGroup> groups;
    std::vector<std::string> groupOrder;
    for (const Json& row : db.query("SELECT entity_id, point_id, business_date, payload_json FROM next_entity_cache "
                                    "WHERE entity_type = 'cash_operations' AND operation <> 'delete'")) {
        const Json payload = journalPayload(row);
        if (journalKey(payload, "type") != "income") continue;
        // The first of the three that is present is used. If its text is no readable time the row
        // is left out; the next one is not tried.
        const std::string dateText = present(payload, "date")         ? journalText(payload, "date")
                                     : present(payload, "created_at") ? journalText(payload, "created_at")
                                                                      : journalText(row, "business_date");
        const std::optional<Instant> at = localTime(dateText);
        if (!at || !inPeriod(*at, from, to)) continue;
        std::string pointId = journalKey(payload, "point_id");
        if (pointId.empty()) pointId = journalKey(row, "point_id");
        if (!pointPasses(pointId)) continue;
        const Money amount = journalAmount(firstOf(payload, {"final_amount", "amount"}));
        if (!amount.isPositive()) continue;
        std::string rowId = journalText(payload, "id");
        if (rowId.empty()) rowId = journalText(row, "entity_id");
        const std::string linkedId = journalKey(payload, "entity_id");
        // Such cash already belongs to a sale read above, listed or filtered out. This works only
        // because all sales have been read before this loop starts.
        if (!linkedId.empty() && saleIds.count(linkedId)) continue;
        const std::string category = journalText(payload, "category");
        const std::string comment = journalText(payload, "comment");
        const std::string key = cashRecordWordKey(category, comment);
        // The category and the comment together decide what was sold; income other than bike and
        // part sales is no part of this history.
        if (!isShopBikeSaleKey(key) && !isPartSaleKey(key)) continue;
        const std::string entityType = journalKey(payload, "entity_type");
        // The search for a part of the word accepts both the singular and the plural form of the
        // type.
        const bool linkedToSale =
            entityType.find("business_operation") != std::string::npos || entityType == "shop_sale";
        // Rows linked to the same operation share a group, so 700 in cash and 300 by card under
        // "op-5" make one entry of 1000. A row without such a link gets a group of its own, such
        // as "legacy:17".
        const std::string groupKey = linkedId.empty() || !linkedToSale ? "legacy:" + rowId : linkedId;
        const std::string payment =
            trimText(jsonTextForm(firstOf(payload, {"payment_type_display", "payment_method"})));
        SaleLedgerLine line{category, amount, comment, payment};
        auto found = groups.find(groupKey);
        if (found == groups.end()) {
            // The first row read gives the group its time, point, seller, client and status; later
            // rows add only their line.
            HistoricalCashSaleGroup group;
            group.key = groupKey;
            group.occurredAt = *at;
            group.pointId = pointId;
            group.employeeId = journalKey(payload, "employee_id");
            group.clientId = journalKey(payload, "client_id");
            std::string status = journalKey(payload, "status");
            if (status.empty()) status = journalKey(payload, "local_state");
            static const std::set<std::string> unsettled{"pending", "queued",   "sent",       "retry",
                                                         "failed",  "rejected", "dead_letter"};
            // Old cash rows may hold no status or some other word, and these count as applied;
            // only the listed unsettled ones are shown as they are.
            group.syncStatus = unsettled.count(status) ? status : std::string("applied");
            group.entries.push_back(std::move(line));
            groups.emplace(groupKey, std::move(group));
            groupOrder.push_back(groupKey);
        } else {
            found->second.entries.push_back(std::move(line));
        }
    }
    for (const std::string& key : groupOrder) entries.push_back(journalEntryFromLegacyGroup(groups.at(key)));
    // The sort moves the entries away and with them the ids that saleIds views, so it has to come
    // after the last look-up in that set.
    return newestFirst(entries);
}

}  // namespace nurv
