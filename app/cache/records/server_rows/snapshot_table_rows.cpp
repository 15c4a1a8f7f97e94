/*
 * Digs the rows of one table or list out of a decoded answer. One private lookup walks tables,
 * table and items, and the public functions differ in what they make of a failed step: an error,
 * an empty list or a zero.
 */
#include "cache/records/server_rows/snapshot_table_rows.h"

#include "core/base/errors.h"
#include "core/json/loose_json.h"

namespace nurv {

namespace {

// The table's "items" list, or nothing; `tableMissing` tells which step failed.
const Json* snapshotItems(const Json& answer, const std::string& table, bool& tableMissing) {
    // Stays true through the early returns below and is cleared once the table object is found, so
    // null with false means that only the items list failed.
    tableMissing = true;
    if (!answer.is_object()) return nullptr;
    const auto tables = answer.find("tables");
    if (tables == answer.end() || !tables->is_object()) return nullptr;
    const auto member = tables->find(table);
    if (member == tables->end() || !member->is_object()) return nullptr;
    tableMissing = false;
    const auto items = member->find("items");
    if (items == member->end() || !items->is_array()) return nullptr;
    // Points into `answer`, so it holds only while that value lives unchanged.
    return &*items;
}

}  // namespace

std::vector<Json> requireSnapshotTableRows(const Json& answer, const std::string& table,
                                           const std::optional<std::string>& listMessage) {
    bool tableMissing = true;
    const Json* items = snapshotItems(answer, table, tableMissing);
    // Tested before `items`, which is null in both failures and would give the wrong message.
    if (tableMissing) throw StateError("API не вернул таблицу " + table);
    if (items == nullptr) throw StateError(listMessage.value_or("API не вернул список " + table));
    return jsonObjectList(*items);
}

std::vector<Json> snapshotTableRowsOrEmpty(const Json& answer, const std::string& table) {
    bool tableMissing = true;
    const Json* items = snapshotItems(answer, table, tableMissing);
    return items == nullptr ? std::vector<Json>{} : jsonObjectList(*items);
}

std::size_t snapshotTableEntryCount(const Json& answer, const std::string& table) {
    bool tableMissing = true;
    const Json* items = snapshotItems(answer, table, tableMissing);
    // Entries that are not objects count too: ["x", {}] gives 2 here but one row from
    // snapshotTableRowsOrEmpty.
    return items == nullptr ? 0 : items->size();
}

std::vector<Json> answerListRows(const Json& answer, const std::string& key) {
    if (!answer.is_object()) return {};
    const auto list = answer.find(key);
    if (list == answer.end()) return {};
    return jsonObjectList(*list);
}

}  // namespace nurv
