/*
 * Builds the newest-first list of local changes from the send queues in the local database.
 * collectRecordLocalChanges picks the event queue or the operation queue by backend, adds photo
 * uploads for the clients area, sorts the mix and cuts it to the shown length. The readers only
 * run SELECT statements and take the wording of queued payloads from describeLocalChange. A record
 * id narrows a queue read by itself; the types of the area count only without one.
 */
#include "shell/changes/record_local_changes.h"

#include "cache/store/outbox_event_record.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"
#include "shell/changes/local_change_description.h"
#include "shell/search/local_search_queries.h"

#include <algorithm>

namespace nurv {
namespace {

// A missing column and a NULL both give none, while an empty text stays a value. Values that are
// not text come back in their JSON form, so 5 reads "5".
std::optional<std::string> optionalText(const Json& row, const char* key) {
    const Json* value = findMember(row, key);
    if (value == nullptr || value->is_null()) return std::nullopt;
    return value->is_string() ? value->get<std::string>() : value->dump();
}

std::string text(const Json& row, const char* key) { return optionalText(row, key).value_or(""); }

// None for an empty or unreadable time; the caller chooses the replacement.
std::optional<Instant> parsedTime(const Json& row, const char* key) {
    const std::string value = text(row, key);
    return value.empty() ? std::nullopt : Instant::parseIso8601(value);
}

// placeholders(3) gives "?,?,?". The values themselves are bound as parameters, one for each mark,
// so the count must equal the number pushed.
std::string placeholders(std::size_t count) {
    std::string marks;
    for (std::size_t i = 0; i < count; ++i) marks += i == 0 ? "?" : ",?";
    return marks;
}

// "%" + the id + "%" with the id's own "%", "_" and "\" taken literally.
std::string mentionPattern(const std::string& id) { return "%" + escapeLikePattern(id) + "%"; }
// Takes one parameter built by mentionPattern; the ESCAPE clause is what makes its backslashes
// work. The search runs over the raw text, so id 12 also finds a payload holding 312. When no
// record in the payload has that id, describeLocalChange describes the payload as a whole.
const char* const kMentions = "payload_json LIKE ? ESCAPE '\\'";

// Names by id for one read of the queue. Bikes and inventory share the items map, and
// bikesByBooking holds bike ids that are turned into names through it.
struct DisplayNames {
    std::map<std::string, std::string> points;
    std::map<std::string, std::string> clients;
    std::map<std::string, std::string> items;
    std::map<std::string, std::set<std::string>> bikesByBooking;
};

DisplayNames readDisplayNames(SqliteDatabase& db) {
    DisplayNames names;
    for (const Json& row : db.query("SELECT entity_type, entity_id, payload_json, operation FROM next_entity_cache "
                                    "WHERE entity_type IN ('points','rental_points','clients','bikes','inventory',"
                                    "'booking_items')")) {
        const std::string type = text(row, "entity_type");
        const std::string id = trimText(text(row, "entity_id"));
        const Json* raw = findMember(row, "payload_json");
        if (raw == nullptr || !raw->is_string()) continue;
        // With exceptions switched off, broken JSON gives a discarded value that fails the object
        // test below.
        const Json payload = Json::parse(raw->get<std::string>(), nullptr, false);
        if (!payload.is_object()) continue;  // an unreadable row is skipped
        // Handled before the check for an empty id, because a booking item is filed under the
        // "booking_id" in its payload and not under its row id. Items marked as deleted add no
        // bike.
        if (type == "booking_items") {
            if (text(row, "operation") != "delete") addBookingItemBike(names.bikesByBooking, payload);
            continue;
        }
        if (id.empty()) continue;
        if (type == "points" || type == "rental_points") {
            names.points[id] = text(payload, "name");
            continue;
        }
        // The first non-empty key in this order names the record: a client with both "full_name"
        // and "name" is shown by the full name.
        for (const char* key : {"full_name", "name", "display_name", "model", "title"}) {
            const std::string name = text(payload, key);
            if (name.empty()) continue;
            (type == "clients" ? names.clients : names.items)[id] = name;
            break;
        }
    }
    // Booking items still waiting to be sent count as well. Bikes already known from the cache are
    // not doubled, since they are kept in a set.
    for (const Json& row : db.query("SELECT payload_json FROM next_outbox_events WHERE entity_type = 'booking_items' "
                                    "AND operation = 'upsert'")) {
        addBookingItemBike(names.bikesByBooking, decodeJsonObject(optionalText(row, "payload_json")));
    }
    return names;
}

// An unknown id gives an empty name, which the description leaves out; the bare id is not shown in
// its place.
std::string lookup(const std::map<std::string, std::string>& names, const std::string& id) {
    auto it = names.find(id);
    return it != names.end() ? it->second : std::string();
}

std::vector<LocalChangeEntry> nextEntries(SqliteDatabase& db, const std::vector<std::string>& types,
                                          const std::string& recordId, const std::string& entityType) {
    // Read once before the loop, so naming the rows needs no further queries.
    const DisplayNames names = readDisplayNames(db);
    std::string where;
    SqlParams params;
    // Finds changes of the record itself and changes of other records that mention it. With
    // neither an id nor types there is no condition and the whole queue is read, up to the limit.
    if (!recordId.empty()) {
        where = std::string(" WHERE ((entity_type = ? AND entity_id = ?) OR ") + kMentions + ")";
        // The order follows the question marks in the condition: type, id, pattern.
        params = {entityType, recordId, mentionPattern(recordId)};
    } else if (!types.empty()) {
        where = " WHERE entity_type IN (" + placeholders(types.size()) + ")";
        for (const std::string& type : types) params.push_back(type);
    }
    std::vector<LocalChangeEntry> entries;
    for (const Json& row : db.query("SELECT * FROM next_outbox_events" + where + " ORDER BY updated_at DESC LIMIT " +
                                        std::to_string(kLocalChangeRowsPerQueue),
                                    params)) {
        const OutboxEventRecord event = outboxEventFromRow(row);
        std::vector<std::string> bikes;
        // The map is keyed by booking id, so the event's own id is the right key when the event is
        // a booking.
        if (auto it = names.bikesByBooking.find(event.entity_id); it != names.bikesByBooking.end()) {
            for (const std::string& bike : it->second) bikes.push_back(lookup(names.items, bike));
        }
        // The record id lets a payload holding several records be described by the wanted one.
        // Point and client are still looked up by the ids at the top of the payload.
        const LocalChangeDescription d = describeLocalChange(
            event.entity_type, event.payload, recordId, lookup(names.points, text(event.payload, "point_id")),
            lookup(names.clients, text(event.payload, "client_id")), bikes);
        LocalChangeEntry entry;
        if (d.kind == "cash_operations") {
            // The kind alone does not tell income from expense, so the direction is read from the
            // first word that describeCashOperation puts in the title. An expense with operation
            // "upsert" becomes "expense.upsert" in section "expense"; a title of neither direction
            // goes to income.
            const std::string direction = d.title.rfind("Расход", 0) == 0 ? "expense" : "income";
            entry.actionKey = direction + "." + event.operation;
            entry.sectionKey = direction;
        } else {
            entry.actionKey = outboxEventActionName(event);
            entry.sectionKey = event.entity_type;
        }
        entry.status = event.status;
        entry.time = event.updated_at;
        entry.summary = d.title;
        entry.dataText = d.details;
        entry.errorText = event.last_error;
        entry.errorDetail = event.server_response;
        entry.source = LocalChangeSource::outboxEvent;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<LocalChangeEntry> legacyEntries(SqliteDatabase& db, const std::vector<std::string>& tables,
                                            const std::string& recordId, Instant now) {
    std::string where;
    SqlParams params;
    // Here the row id is compared without a type, so rows of different tables with the same id are
    // all listed.
    if (!recordId.empty()) {
        where = std::string(" WHERE (row_id = ? OR ") + kMentions + ")";
        params = {recordId, mentionPattern(recordId)};
    } else if (!tables.empty()) {
        where = " WHERE table_name IN (" + placeholders(tables.size()) + ")";
        for (const std::string& table : tables) params.push_back(table);
    }
    std::vector<LocalChangeEntry> entries;
    for (const Json& row :
         db.query("SELECT operation_type, table_name, payload_json, status, updated_at, last_error, "
                  "server_response_json FROM outbox_operations" +
                      where + " ORDER BY updated_at DESC LIMIT " + std::to_string(kLocalChangeRowsPerQueue),
                  params)) {
        const LocalChangeDescription d =
            describeLocalChange(text(row, "table_name"), decodeJsonObject(optionalText(row, "payload_json")), recordId);
        LocalChangeEntry entry;
        entry.actionKey = text(row, "operation_type");
        entry.sectionKey = text(row, "table_name");
        entry.status = optionalText(row, "status").value_or("Pending");
        // A row with an unreadable time gets the current moment, which puts it near the top when
        // the clients area sorts its entries again.
        entry.time = parsedTime(row, "updated_at").value_or(now);
        entry.summary = d.title;
        entry.dataText = d.details;
        entry.errorText = optionalText(row, "last_error");
        entry.errorDetail = optionalText(row, "server_response_json");
        entry.source = LocalChangeSource::legacyOperation;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<LocalChangeEntry> photoEntries(SqliteDatabase& db, Instant now) {
    std::vector<LocalChangeEntry> entries;
    for (const Json& row : db.query("SELECT client_id, filename, status, created_at, updated_at, last_error FROM "
                                    "client_photo_outbox ORDER BY updated_at DESC LIMIT " +
                                    std::to_string(kLocalChangePhotoRows))) {
        LocalChangeEntry entry;
        entry.actionKey = "client.photo";
        entry.sectionKey = "client_photo_outbox";
        entry.status = optionalText(row, "status").value_or("Pending");
        // Falls back from the last update to the creation time and then to the current moment, so
        // the sort always has a time to compare.
        entry.time = parsedTime(row, "updated_at").value_or(parsedTime(row, "created_at").value_or(now));
        const std::string client = text(row, "client_id");
        entry.summary = "клиент #" + (client.empty() ? std::string("-") : client);
        // A blank file name is left out; a missing client id reads "клиент #-".
        if (const std::string file = text(row, "filename"); !normalizedKey(file).empty()) {
            entry.summary += " · файл: " + file;
        }
        entry.errorText = optionalText(row, "last_error");
        entry.source = LocalChangeSource::clientPhoto;
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace

// The order of the checks decides: an empty type comes first, so a deletion without a type is
// "next.delete", while with a type it is "table.delete" whatever the type. Otherwise "clients"
// with "update" gives "clients.patch", and with an empty operation "clients.upsert".
std::string outboxEventActionName(const OutboxEventRecord& event) {
    const std::string type = normalizedKey(event.entity_type);
    const std::string operation = normalizedKey(event.operation);
    if (type.empty()) return "next." + (operation.empty() ? std::string("operation") : operation);
    if (operation == "delete") return "table.delete";
    if (operation == "update") return type + ".patch";
    return type + "." + (operation.empty() ? std::string("upsert") : operation);
}

// Returns an object in every case: none, broken JSON and JSON of another type all become an empty
// one. Callers can look up members without checking first.
Json decodeJsonObject(const std::optional<std::string>& text) {
    if (!text) return Json::object();
    Json value = Json::parse(*text, nullptr, false);
    return value.is_object() ? value : Json::object();
}

std::vector<LocalChangeEntry> collectRecordLocalChanges(const AppDataLocation& location, BackendKind backend,
                                                        const std::string& areaWord, const std::string& recordId,
                                                        const std::string& entityType, Instant now) {
    const std::string id = trimText(recordId);
    const std::string type = trimText(entityType);
    const std::vector<std::string> types = sectionEntityTypes(areaWord);
    // A holder of its own: its connection goes away with it.
    MainDatabase database(location);
    // Declared after the holder, so this reference is released before the holder is destroyed.
    const std::shared_ptr<SqliteDatabase> db = database.open();
    // Only the event queue gets the expanded types; the operation queue is filtered by the plain
    // ones as table names.
    std::vector<LocalChangeEntry> entries = backend == BackendKind::next
                                                ? nextEntries(*db, expandEntityTypes(types), id, type)
                                                : legacyEntries(*db, types, id, now);
    if (isClientsSection(areaWord)) {
        std::vector<LocalChangeEntry> photos = photoEntries(*db, now);
        entries.insert(entries.end(), std::make_move_iterator(photos.begin()), std::make_move_iterator(photos.end()));
        // Each list was ordered by its own query, so the joined list needs sorting. The stable
        // sort keeps a queue entry ahead of a photo with the same time. Other areas keep the order
        // of their query.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const LocalChangeEntry& a, const LocalChangeEntry& b) { return b.time < a.time; });
    }
    // The cut has to follow the merge and sort; made earlier, it could drop newer entries in
    // favour of older ones.
    if (entries.size() > static_cast<std::size_t>(kLocalChangesShown)) entries.resize(kLocalChangesShown);
    return entries;
}

}  // namespace nurv
