#pragma once
// Taking the rows of one table, or of one list, out of an answer of the
// legacy backend's offline export: the snapshot of whole tables ("tables",
// each with its "items") and the rental dashboard of a point (plain lists).

#include "core/base/json.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The object entries of the table's "items", in order. A missing or
// malformed "tables" or table member raises StateError "API не вернул
// таблицу <table>"; a missing or malformed "items" raises StateError with
// `listMessage` (by default "API не вернул список <table>").
std::vector<Json> requireSnapshotTableRows(const Json& answer, const std::string& table,
                                           const std::optional<std::string>& listMessage = std::nullopt);

// As requireSnapshotTableRows, but an empty list wherever that raises.
std::vector<Json> snapshotTableRowsOrEmpty(const Json& answer, const std::string& table);

// The number of entries of the table's "items" (objects or not); 0 when the
// table or its list is missing or malformed.
std::size_t snapshotTableEntryCount(const Json& answer, const std::string& table);

// The object entries of the list member `key`; empty when it is missing or
// not a list.
std::vector<Json> answerListRows(const Json& answer, const std::string& key);

}  // namespace nurv
