/*
 * Applies the editor's changes to a flat list of records: list order is the published order, and
 * the tree exists only through parentId. catalogWorkingCopyOf starts a copy, and later edits find
 * their record by id. The ids noted at loading tell new records from loaded ones, which decides
 * what may be discarded or merged. Adding and renaming do not check titles, so the caller has to
 * run the validation first.
 */
#include "navigation/catalog/catalog_working_copy.h"

#include "core/base/text.h"
#include "core/json/canonical_json.h"

#include <QString>

#include <algorithm>
#include <utility>

namespace nurv {

namespace working_copy_parts {

// Compared with QString::size, which counts UTF-16 units, so a character outside the basic plane,
// such as an emoji, uses two of the 80.
constexpr qsizetype kCopyTitleLength = 80;

std::vector<CatalogEntry>::iterator recordAt(CatalogWorkingCopy& copy, const std::string& id) {
    return std::find_if(copy.records.begin(), copy.records.end(),
                        [&id](const CatalogEntry& record) { return record.id == id; });
}

// The pointer leads into copy.records and holds only until that vector is changed.
const CatalogEntry* findRecord(const CatalogWorkingCopy& copy, const std::string& id) {
    for (const CatalogEntry& record : copy.records)
        if (record.id == id) return &record;
    return nullptr;
}

std::string propertiesText(const Json& properties) {
    return canonicalJsonText(properties, CanonicalJsonRules::sortedKeys);
}

// The system flag is not compared; no edit here changes it on an existing record.
bool sameRecord(const CatalogEntry& a, const CatalogEntry& b) {
    return a.id == b.id && a.title == b.title && a.enabled == b.enabled && a.parentId == b.parentId &&
           a.mergedInto == b.mergedInto &&
           // The same text in the same order is the same; only a difference
           // is settled by the sorted-key texts.
           (a.properties.dump() == b.properties.dump() || propertiesText(a.properties) == propertiesText(b.properties));
}

// A top-level record without a screen: a group of the menu.
bool isMenuGroup(const CatalogEntry& record) { return !record.parentId && !menuEntryScreen(record); }

// The visited flags keep each record to one row and end the recursion even when several records
// share an id.
void visitTree(const CatalogWorkingCopy& copy, const std::optional<std::string>& parent, int depth,
               std::vector<bool>& visited, std::vector<CatalogTreeRow>& rows) {
    for (std::size_t i = 0; i < copy.records.size(); ++i) {
        if (visited[i] || copy.records[i].parentId != parent) continue;
        visited[i] = true;
        rows.push_back({&copy.records[i], depth});
        visitTree(copy, copy.records[i].id, depth + 1, visited, rows);
    }
}

}  // namespace working_copy_parts

using namespace working_copy_parts;

// The records are copied, so the loaded document stays untouched and can serve catalogHasChanges
// as the reference.
CatalogWorkingCopy catalogWorkingCopyOf(const CatalogDocument& document) {
    CatalogWorkingCopy copy;
    copy.baseRevision = document.revision;
    for (const CatalogEntry& record : document.entries) {
        copy.loadedIds.insert(record.id);
        copy.loadedTitles[record.id] = record.title;
    }
    copy.records = document.entries;
    return copy;
}

// A negative time counts as 0, and the do-while still writes one digit for it. Digits are put in
// front: 36 gives "0", then "1" before it, so prefix "x" yields "x_10". Equal prefix and time give
// an equal id, so each new record needs its own time.
std::string newCatalogRecordId(const std::string& prefix, std::int64_t microsSinceEpoch) {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::uint64_t value = microsSinceEpoch < 0 ? 0 : static_cast<std::uint64_t>(microsSinceEpoch);
    std::string digits;
    do {
        digits.insert(digits.begin(), kDigits[value % 36]);
        value /= 36;
    } while (value != 0);
    return prefix + "_" + digits;
}

std::string collapseSpaces(const std::string& text) { return toQString(text).simplified().toStdString(); }

// Hidden and merged records still occupy their titles. The text is collapsed before measuring and
// comparing, so "  New   name" clashes with "NEW NAME".
std::optional<std::string> validateCatalogTitle(const CatalogWorkingCopy& copy, const std::string& text,
                                                bool siblingsOnly, const std::optional<std::string>& excludedId,
                                                const std::optional<std::string>& parentId) {
    const QString name = toQString(collapseSpaces(text));
    if (name.isEmpty() || name.size() > kCopyTitleLength) return std::string("Название — от 1 до 80 символов.");
    const QString lowered = name.toLower();
    for (const CatalogEntry& record : copy.records) {
        // Lets a record being renamed keep its own title; pass none for a record not yet added.
        if (excludedId && record.id == *excludedId) continue;
        // parentId matters only with siblingsOnly, where none stands for the top level.
        if (siblingsOnly && record.parentId != parentId) continue;
        if (toQString(record.title).toLower() == lowered)
            return "Название «" + name.toStdString() + "» уже есть в справочнике.";
    }
    return std::nullopt;
}

std::optional<std::string> validateAllCatalogTitles(const CatalogWorkingCopy& copy, bool siblingsOnly) {
    for (const CatalogEntry& record : copy.records)
        if (std::optional<std::string> message =
                validateCatalogTitle(copy, record.title, siblingsOnly, record.id, record.parentId))
            return message;
    return std::nullopt;
}

// The result is a copy; changing it does not reach the list. The id is not entered in loadedIds,
// which is what marks the record as new.
CatalogEntry addCatalogRecord(CatalogWorkingCopy& copy, const std::string& text, const std::string& idPrefix,
                              const std::optional<std::string>& parentId, std::int64_t microsSinceEpoch) {
    CatalogEntry record;
    record.id = newCatalogRecordId(idPrefix, microsSinceEpoch);
    record.title = collapseSpaces(text);
    record.parentId = parentId;
    copy.records.push_back(record);
    return record;
}

// An id found nowhere also counts as new, so callers that need an existing record must look it up
// as well.
bool isNewCatalogRecord(const CatalogWorkingCopy& copy, const std::string& id) { return copy.loadedIds.count(id) == 0; }

void discardNewCatalogRecord(CatalogWorkingCopy& copy, const std::string& id) {
    // The lookup matters: without it, an absent id would pass as new and its new children would be
    // erased.
    if (!isNewCatalogRecord(copy, id) || findRecord(copy, id) == nullptr) return;
    // Only direct children go. A loaded child moved under this record stays with its old parentId,
    // and catalogTreeRows then lists it at depth 0.
    std::erase_if(copy.records, [&](const CatalogEntry& record) {
        return record.id == id || (record.parentId == id && isNewCatalogRecord(copy, record.id));
    });
}

void renameCatalogRecord(CatalogWorkingCopy& copy, const std::string& id, const std::string& text) {
    if (auto it = recordAt(copy, id); it != copy.records.end()) it->title = collapseSpaces(text);
}

void setCatalogRecordEnabled(CatalogWorkingCopy& copy, const std::string& id, bool enabled) {
    // Merging hides a record, and this condition keeps it hidden afterwards.
    if (auto it = recordAt(copy, id); it != copy.records.end() && !it->mergedInto) it->enabled = enabled;
}

void setCatalogRecordProperties(CatalogWorkingCopy& copy, const std::string& id, const Json& properties) {
    if (auto it = recordAt(copy, id); it != copy.records.end()) it->properties = properties;
}

std::vector<CatalogEntry> catalogMergeTargets(const CatalogWorkingCopy& copy, const std::string& id) {
    std::vector<CatalogEntry> targets;
    for (const CatalogEntry& record : copy.records)
        if (record.id != id && record.enabled && !record.mergedInto) targets.push_back(record);
    return targets;
}

// A new record can be discarded but not merged; system and already merged records are refused, as
// is a merge with no target left.
bool canMergeCatalogRecord(const CatalogWorkingCopy& copy, const std::string& id) {
    const CatalogEntry* record = findRecord(copy, id);
    return record != nullptr && !isNewCatalogRecord(copy, id) && !record->system && !record->mergedInto &&
           !catalogMergeTargets(copy, id).empty();
}

// The target is checked against the same list the editor can offer, so a hidden or merged target
// changes nothing. The merged record stays in the list, hidden and pointing at its target.
void mergeCatalogRecord(CatalogWorkingCopy& copy, const std::string& id, const std::string& targetId) {
    if (!canMergeCatalogRecord(copy, id)) return;
    const std::vector<CatalogEntry> targets = catalogMergeTargets(copy, id);
    if (std::none_of(targets.begin(), targets.end(), [&](const CatalogEntry& t) { return t.id == targetId; })) return;
    auto it = recordAt(copy, id);
    it->mergedInto = targetId;
    it->enabled = false;
}

// Records of other parents are stepped over and keep their positions. With A, x (child of A), B,
// moving B up skips x and gives B, x, A; x still belongs to A through parentId.
void swapCatalogRecordWithSibling(CatalogWorkingCopy& copy, const std::string& id, int direction) {
    if (direction != -1 && direction != 1) return;
    auto it = recordAt(copy, id);
    if (it == copy.records.end()) return;
    // Signed positions let the loop run down to -1 and stop there.
    const auto position = static_cast<std::ptrdiff_t>(it - copy.records.begin());
    const auto size = static_cast<std::ptrdiff_t>(copy.records.size());
    for (std::ptrdiff_t other = position + direction; other >= 0 && other < size; other += direction) {
        if (copy.records[static_cast<std::size_t>(other)].parentId != it->parentId) continue;
        std::swap(copy.records[static_cast<std::size_t>(position)], copy.records[static_cast<std::size_t>(other)]);
        return;
    }
}

void reorderCatalogRecord(CatalogWorkingCopy& copy, std::size_t oldPosition, std::size_t newPosition) {
    if (oldPosition >= copy.records.size()) return;
    CatalogEntry moved = std::move(copy.records[oldPosition]);
    copy.records.erase(copy.records.begin() + static_cast<std::ptrdiff_t>(oldPosition));
    // newPosition is counted after the removal: in a, b, c, moving 0 to 1 gives b, a, c. A
    // position past the end means the end.
    const std::size_t at = std::min(newPosition, copy.records.size());
    copy.records.insert(copy.records.begin() + static_cast<std::ptrdiff_t>(at), std::move(moved));
}

// No list means the record cannot move, while an empty list means it could but has nowhere to go,
// as with a top-level screen in a menu without groups.
std::optional<std::vector<CatalogMoveTarget>> menuMoveTargets(const CatalogWorkingCopy& copy,
                                                              const CatalogEntry& record) {
    if (!menuEntryScreen(record)) return std::nullopt;
    std::vector<CatalogMoveTarget> targets;
    if (record.parentId) targets.push_back(std::nullopt);
    for (const CatalogEntry& group : copy.records)
        if (isMenuGroup(group) && group.id != record.parentId) targets.push_back(group.id);
    return targets;
}

// Only the current parent and the record itself are refused as targets; whether the target exists
// or is a group is not checked, so take it from menuMoveTargets.
void moveCatalogRecord(CatalogWorkingCopy& copy, const std::string& id, const CatalogMoveTarget& target) {
    auto it = recordAt(copy, id);
    if (it == copy.records.end() || it->parentId == target || (target && *target == id)) return;
    // Copied before the erase, which invalidates the iterator.
    CatalogEntry moved = *it;
    moved.parentId = target;
    copy.records.erase(it);
    std::size_t at = copy.records.size();
    // Searches backwards for the target's last child or the group itself and inserts right after
    // it. Moving y into G in G, x (child of G), H, y gives G, x, y, H. Without a match the record
    // goes to the end.
    for (std::size_t i = copy.records.size(); i-- > 0;) {
        const CatalogEntry& record = copy.records[i];
        if (record.parentId == target || (target && record.id == *target)) {
            at = i + 1;
            break;
        }
    }
    copy.records.insert(copy.records.begin() + static_cast<std::ptrdiff_t>(at), std::move(moved));
}

std::string catalogRecordTitle(const CatalogWorkingCopy& copy, const std::string& id) {
    const CatalogEntry* record = findRecord(copy, id);
    return record != nullptr ? record->title : id;
}

bool catalogHasChanges(const std::optional<CatalogDocument>& loaded, const std::optional<CatalogWorkingCopy>& copy) {
    if (!loaded || !copy) return false;
    // Records are compared position by position, so the sizes must agree first. A pure reorder
    // counts as a change, and undoing it clears the change.
    if (loaded->entries.size() != copy->records.size()) return true;
    for (std::size_t i = 0; i < copy->records.size(); ++i)
        if (!sameRecord(loaded->entries[i], copy->records[i])) return true;
    return false;
}

std::vector<CatalogTreeRow> catalogTreeRows(const CatalogWorkingCopy& copy) {
    std::vector<CatalogTreeRow> rows;
    std::vector<bool> visited(copy.records.size(), false);
    visitTree(copy, std::nullopt, 0, visited, rows);
    // Records not reached from the top level, through a missing parent or a parent cycle, are
    // added here so that none disappears from the editor.
    for (std::size_t i = 0; i < copy.records.size(); ++i)
        if (!visited[i]) rows.push_back({&copy.records[i], 0});
    return rows;
}

}  // namespace nurv
