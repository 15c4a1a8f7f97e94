/*
 * Turns a type word and an id into a found record and passes it to the open handler of its kind.
 * The search has up to three stages, each run only when the one before found nothing: the loaded
 * lists, the same lists after a workspace reload, and the cached lists. Type and id are trimmed
 * and lower-cased once at the entry, and the helpers rely on getting them in that form. Rentals
 * and rental items both end as a list of items, the other kinds as one record.
 */
#include "navigation/workspace/open_record_by_reference.h"

#include "core/base/text.h"

#include <optional>

namespace nurv {
namespace {

enum class Kind { parts, bikes, repairs, rentals, rentalItems };

// Compares exactly, so the word must come folded. An unknown word gives none, and the request then
// ends without a not-found report.
std::optional<Kind> kindOf(const std::string& type) {
    if (type == "parts") return Kind::parts;
    if (type == "bikes" || type == "inventory") return Kind::bikes;
    if (type == "repairs") return Kind::repairs;
    if (type == "rentals") return Kind::rentals;
    if (type == "rental_items") return Kind::rentalItems;
    return std::nullopt;
}

// A missing text folds to the empty one. That cannot match a request, since empty ids are turned
// away before the first search.
std::string folded(const std::optional<std::string>& text) { return toLowerText(trimText(text.value_or(""))); }

// Its server id (trimmed, lower-cased) or its local integer id as text.
bool matches(const std::optional<std::string>& serverId, std::int64_t localId, const std::string& id) {
    return folded(serverId) == id || std::to_string(localId) == id;
}

template <typename R, typename ServerId>
std::optional<R> findIn(const std::vector<R>& list, const std::string& id, ServerId serverId) {
    // The first match in list order wins, by either id: for "7", a record with local id 7 is taken
    // before a later one whose server id is "7".
    for (const R& record : list) {
        if (matches(serverId(record), record.id, id)) return record;
    }
    return std::nullopt;
}

std::vector<RentalRecord> rentalItemsOf(const std::vector<RentalRecord>& items, Kind kind, const std::string& id) {
    std::vector<RentalRecord> found;
    // A rental is looked up by its group id alone; an item's own ids do not count here.
    if (kind == Kind::rentals) {
        for (const RentalRecord& item : items) {
            if (folded(item.group_id) == id) found.push_back(item);
        }
        return found;
    }
    for (const RentalRecord& item : items) {
        if (!matches(item.local_rental_item_id, item.id, id)) continue;
        const std::string rental = folded(item.group_id);
        // An item without a group opens alone. Going on with the empty group would gather the
        // other ungrouped items as if they were one rental.
        if (rental.empty()) return {item};
        for (const RentalRecord& other : items) {
            if (folded(other.group_id) == rental) found.push_back(other);
        }
        // The first matching item decides the group, and the result holds the whole group in list
        // order, not just the item asked for.
        return found;
    }
    return found;
}

template <typename T>
std::vector<T> read(const std::function<std::vector<T>()>& source) {
    // Calling an unset std::function throws, so a source that was not given reads as an empty
    // list.
    return source ? source() : std::vector<T>{};
}

// At most the member of the searched kind is filled, which lets open() test them one after another
// without opening two records.
struct Found {
    std::optional<PartStockRecord> part;
    std::optional<InventoryItemRecord> bike;
    std::optional<RepairRecord> repair;
    std::vector<RentalRecord> rentalItems;
    bool any() const { return part || bike || repair || !rentalItems.empty(); }
};

// Calls only the source of the asked kind, so the other lists are not built for nothing.
Found search(Kind kind, const std::string& id, const ReferencedRecordSources& sources, bool wholeCache) {
    Found found;
    switch (kind) {
        case Kind::parts:
            found.part = findIn(read(wholeCache ? sources.cachedParts : sources.loadedParts), id,
                                [](const PartStockRecord& r) { return r.local_ref; });
            break;
        case Kind::bikes:
            found.bike = findIn(read(wholeCache ? sources.cachedBikes : sources.loadedBikes), id,
                                [](const InventoryItemRecord& r) { return r.local_ref; });
            break;
        case Kind::repairs:
            found.repair = findIn(read(wholeCache ? sources.cachedRepairs : sources.loadedRepairs), id,
                                  [](const RepairRecord& r) { return r.local_repair_id; });
            break;
        case Kind::rentals:
        case Kind::rentalItems:
            found.rentalItems =
                rentalItemsOf(read(wholeCache ? sources.cachedRentalItems : sources.loadedRentalItems), kind, id);
            break;
    }
    return found;
}

void reportNotFound(Kind kind, const ReferencedRecordSources& sources) {
    if (!sources.reportNotFound) return;
    const char* const tail = " пока отсутствует в локальном списке. Выполните синхронизацию и повторите переход.";
    switch (kind) {
        case Kind::parts:
            sources.reportNotFound("Запчасть не открыта", std::string("Запчасть") + tail);
            break;
        case Kind::bikes:
            sources.reportNotFound("Велосипед не открыт", std::string("Велосипед") + tail);
            break;
        case Kind::repairs:
            sources.reportNotFound("Ремонт не открыт", std::string("Ремонт") + tail);
            break;
        case Kind::rentals:
        case Kind::rentalItems:
            sources.reportNotFound("Прокат не открыт", std::string("Прокат") + tail);
            break;
    }
}

void open(const Found& found, const ReferencedRecordSources& sources) {
    if (found.part && sources.openPart) sources.openPart(*found.part);
    if (found.bike && sources.openBike) sources.openBike(*found.bike);
    if (found.repair && sources.openRepair) sources.openRepair(*found.repair);
    if (!found.rentalItems.empty() && sources.openRentalItems) sources.openRentalItems(found.rentalItems);
}

}  // namespace

// Both arguments are taken by value: the coroutine keeps its own copies, which must outlive the
// wait for the reload.
QCoro::Task<void> openRecordByReference(RecordReference reference, ReferencedRecordSources sources) {
    const std::string type = toLowerText(trimText(reference.entityType));
    const std::string id = toLowerText(trimText(reference.entityId));
    const std::optional<Kind> kind = kindOf(type);
    if (id.empty() || !kind) co_return;
    Found found = search(*kind, id, sources, false);
    if (!found.any() && sources.reloadWorkspace) {
        co_await sources.reloadWorkspace();
        // The sources are functions, so this search reads the lists as they stand after the
        // reload.
        found = search(*kind, id, sources, false);
    }
    // Permission is asked only after the loaded lists have failed, and an unset check counts as a
    // refusal.
    if (!found.any() && sources.mayReadWholeCache && sources.mayReadWholeCache()) {
        found = search(*kind, id, sources, true);
    }
    if (!found.any()) {
        reportNotFound(*kind, sources);
        co_return;
    }
    open(found, sources);
}

}  // namespace nurv
