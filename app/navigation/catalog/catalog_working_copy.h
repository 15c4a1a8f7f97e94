#pragma once
// The working copy the catalogue editor changes: the records of one loaded
// catalogue and the rules every edit obeys (titles, new records, discard,
// hiding, merges, sibling order, drag order, moves between menu groups),
// change detection against the loaded document and the tree rows of a
// hierarchical catalogue. Nothing here raises: a missing id or a target that
// is not allowed leaves the copy as it was.

#include "navigation/catalog/catalog_document.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

struct CatalogWorkingCopy {
    std::int64_t baseRevision = 0;
    std::set<std::string> loadedIds;
    std::map<std::string, std::string> loadedTitles;
    std::vector<CatalogEntry> records;  // the published order
};

CatalogWorkingCopy catalogWorkingCopyOf(const CatalogDocument& document);

// The prefix, "_" and the time in microseconds since the epoch in base 36.
std::string newCatalogRecordId(const std::string& prefix, std::int64_t microsSinceEpoch);
// Every run of whitespace as one blank, both ends trimmed.
std::string collapseSpaces(const std::string& text);

// "Название — от 1 до 80 символов." or "Название «…» уже есть в
// справочнике." (letter case ignored; with siblingsOnly only among the
// records of the same parent); none when the title may be used.
std::optional<std::string> validateCatalogTitle(const CatalogWorkingCopy& copy, const std::string& text,
                                                bool siblingsOnly, const std::optional<std::string>& excludedId,
                                                const std::optional<std::string>& parentId);
// The first message over all records, each checked against the others.
std::optional<std::string> validateAllCatalogTitles(const CatalogWorkingCopy& copy, bool siblingsOnly);

// Appends a shown, non-system record with the collapsed title and returns it.
CatalogEntry addCatalogRecord(CatalogWorkingCopy& copy, const std::string& text, const std::string& idPrefix,
                              const std::optional<std::string>& parentId, std::int64_t microsSinceEpoch);
bool isNewCatalogRecord(const CatalogWorkingCopy& copy, const std::string& id);
// A new record and its new children; loaded records stay.
void discardNewCatalogRecord(CatalogWorkingCopy& copy, const std::string& id);
void renameCatalogRecord(CatalogWorkingCopy& copy, const std::string& id, const std::string& text);
void setCatalogRecordEnabled(CatalogWorkingCopy& copy, const std::string& id, bool enabled);
void setCatalogRecordProperties(CatalogWorkingCopy& copy, const std::string& id, const Json& properties);

// The other enabled, unmerged records in list order.
std::vector<CatalogEntry> catalogMergeTargets(const CatalogWorkingCopy& copy, const std::string& id);
bool canMergeCatalogRecord(const CatalogWorkingCopy& copy, const std::string& id);
void mergeCatalogRecord(CatalogWorkingCopy& copy, const std::string& id, const std::string& targetId);

// Exchanges the record with the next record of the same parent upwards (-1)
// or downwards (+1).
void swapCatalogRecordWithSibling(CatalogWorkingCopy& copy, const std::string& id, int direction);
void reorderCatalogRecord(CatalogWorkingCopy& copy, std::size_t oldPosition, std::size_t newPosition);

// A move target of the menu: a group's id, or none for the top level.
using CatalogMoveTarget = std::optional<std::string>;
// None for a record without a screen (it cannot move); else the top level
// (when the record has a parent) and every group but its own.
std::optional<std::vector<CatalogMoveTarget>> menuMoveTargets(const CatalogWorkingCopy& copy,
                                                              const CatalogEntry& record);
void moveCatalogRecord(CatalogWorkingCopy& copy, const std::string& id, const CatalogMoveTarget& target);

// The record's title, else the id itself.
std::string catalogRecordTitle(const CatalogWorkingCopy& copy, const std::string& id);

// Order, ids, titles, visibility, parents, merges and properties compared;
// false without a document or a copy.
bool catalogHasChanges(const std::optional<CatalogDocument>& loaded, const std::optional<CatalogWorkingCopy>& copy);

struct CatalogTreeRow {
    const CatalogEntry* record = nullptr;
    int depth = 0;
};
// Depth-first in list order from the top level; records whose parent is
// missing follow at depth 0. Pointers into the copy's records.
std::vector<CatalogTreeRow> catalogTreeRows(const CatalogWorkingCopy& copy);

}  // namespace nurv
