/*
 * Turns inventory records into what the list displays: the rows that pass the filters, their
 * order, their texts and their menu. Filtering applies category, status and search to each unit,
 * and a digits-only search also sorts the result by how well the numbers match. The menu is
 * described by action ids, which are later tested against the available handlers and dispatched to
 * them, so the id strings must agree in all three places. The functions keep no state between
 * calls apart from one constant list of status keys.
 */
#include "inventory/screens/list/inventory_list_rules.h"

#include "cache/records/inventory_availability.h"
#include "cache/records/projections/bike_height_range.h"
#include "cache/records/projections/inventory_category_labels.h"
#include "core/base/text.h"
#include "core/search/search_query_matcher.h"
#include "core/text/flexible_date.h"
#include "core/text/inventory_number.h"
#include "rentals/operations/rules/bike_availability.h"
#include "ui/status_labels.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <set>

namespace nurv {

namespace {

// The shared source of status order: both the filter choices and the status menu are built from
// these keys. A key added here needs a label in both option lists below.
const std::vector<std::string>& inventoryListStatusKeys() {
    static const std::vector<std::string> keys = {"free", "rented", "repair", "reserved", "sold", "written_off"};
    return keys;
}

// Pairs each key with itself, because the option builder takes name and value pairs and the two
// are the same here.
std::vector<std::pair<std::string, std::string>> inventoryListStatusValues() {
    std::vector<std::pair<std::string, std::string>> values;
    for (const std::string& key : inventoryListStatusKeys()) values.emplace_back(key, key);
    return values;
}

// Zero and negative numbers count as no number, the same as an absent one.
bool inventoryListHasNumber(const InventoryItemRecord& unit) {
    return unit.inventory_number.has_value() && *unit.inventory_number >= 1;
}

// The plain and the padded text of a number of at least 1 (the padded one
// as `formatInventoryNumber` writes it), written over the two texts in
// place: no temporary text and, for short numbers, no allocation.
void writeInventoryNumberTexts(std::int64_t number, std::string& plain, std::string& padded) {
    // A signed 64-bit number needs at most 20 characters, so the conversion cannot run out of room
    // and its error code needs no check.
    std::array<char, 24> digits{};
    const std::to_chars_result end = std::to_chars(digits.data(), digits.data() + digits.size(), number);
    const std::string_view text(digits.data(), static_cast<std::size_t>(end.ptr - digits.data()));
    plain.assign(text);
    // Pads to three digits: 7 gives "7" and "007", 42 gives "42" and "042", and 1234 gives the
    // same text twice. The length test comes before the subtraction because the sizes are unsigned
    // and would wrap round for longer numbers.
    padded.assign(text.size() < 3 ? 3 - text.size() : 0, '0');
    padded.append(text);
}

// Rounds to tenths and drops a zero tenth: 2.5 becomes 25 tenths and "2,5", while 3.0 becomes 30
// tenths and "3". Adding 0.5 before the cast rounds correctly for values of zero or more, which is
// what the rental duration passes in.
std::string inventoryListWholeOrOneDecimal(double value) {
    const long long tenths = static_cast<long long>(value * 10 + 0.5);
    if (tenths % 10 == 0) return std::to_string(tenths / 10);
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10);
}

// Blank parts are left out, so a missing size or point leaves no doubled separator. The parts kept
// are joined as they are, without trimming.
std::string inventoryListJoin(const std::vector<std::string>& parts) {
    std::vector<std::string> kept;
    for (const std::string& part : parts)
        if (!trimText(part).empty()) kept.push_back(part);
    return joinTexts(kept, " · ");
}

}  // namespace

std::vector<StatusOption> inventoryStatusFilterOptions() {
    // The empty value stands for no status filter and comes first.
    std::vector<StatusOption> options = {{"", "Все"}};
    const std::vector<StatusOption> statuses = statusChoiceOptions("inventory", inventoryListStatusValues(),
                                                                   {{"free", "Свободные"},
                                                                    {"rented", "В прокате"},
                                                                    {"repair", "В ремонте"},
                                                                    {"reserved", "Бронь"},
                                                                    {"sold", "Проданные"},
                                                                    {"written_off", "Списанные"}});
    options.insert(options.end(), statuses.begin(), statuses.end());
    // The pending filter is not an availability status, so it is added after the status choices
    // and does not appear among the status changes.
    options.push_back({kInventoryPendingFilter, statusLabel("common", "queued", "Очередь")});
    return options;
}

// The same keys as in the filter, with labels worded for a single unit instead of a group.
std::vector<StatusOption> inventoryStatusChangeOptions() {
    return statusChoiceOptions("inventory", inventoryListStatusValues(),
                               {{"free", "Свободен"},
                                {"rented", "В прокате"},
                                {"repair", "В ремонте"},
                                {"reserved", "Бронь"},
                                {"sold", "Продан"},
                                {"written_off", "Списан"}});
}

std::string inventoryUnitCategoryName(const InventoryItemRecord& unit) {
    return trimText(inventoryCategoryKeyOfItem(unit));
}

// Lists each distinct category once, sorted by its lower-case form but returned as written. Names
// that differ just in letter case are separate entries, and the stable sort leaves them in the
// order they were first met.
std::vector<std::string> inventoryCategoryOptions(const std::vector<InventoryItemRecord>& units) {
    std::vector<std::pair<std::string, std::string>> keyed;
    std::set<std::string> seen;
    for (const InventoryItemRecord& unit : units) {
        std::string name = inventoryUnitCategoryName(unit);
        // The set receives a copy of the name, which leaves the original free to be moved below.
        if (name.empty() || !seen.insert(name).second) continue;
        // `std::move` is merely a cast here: the name is moved inside `emplace_back`, after
        // `toLowerText` has already read it.
        keyed.emplace_back(toLowerText(name), std::move(name));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    names.reserve(keyed.size());
    for (auto& pair : keyed) names.push_back(std::move(pair.second));
    return names;
}

// Drops a category choice that no unit carries any more. Without this, a filter left over from an
// earlier list would hide every row.
std::string effectiveInventoryCategoryFilter(const std::vector<InventoryItemRecord>& units,
                                             const std::string& categoryFilter) {
    if (categoryFilter.empty()) return {};
    for (const InventoryItemRecord& unit : units)
        if (inventoryUnitCategoryName(unit) == categoryFilter) return categoryFilter;
    return {};
}

// Collects the indexes of matching units first and copies records at the end, so rejected units
// are not copied. Without a digits-only query the rows keep the order of `units`.
std::vector<InventoryItemRecord> filterInventoryRows(const std::vector<InventoryItemRecord>& units,
                                                     const InventoryListFilters& filters) {
    // Settled against the full list, before status or search remove anything, so those filters
    // cannot cancel the category choice.
    const std::string category = effectiveInventoryCategoryFilter(units, filters.categoryFilter);
    const std::string query = trimText(filters.searchText);
    const bool numeric = isDigitsOnlyQuery(query);
    // The query is prepared once for the whole list.
    const std::optional<SearchQueryMatcher> matcher =
        isBlank(query) ? std::nullopt : std::optional(buildSearchQueryMatcher(query));
    // A digits-only query is matched as an identifier over the compact
    // fields alone, which for the number texts are those texts: the rows'
    // word tokens are not needed then.
    const bool compactOnly = numeric && matcher && matcher->isIdentifierLike && matcher->layoutVariants.empty();
    std::vector<std::size_t> kept;
    // Filled in step with `kept` for digits-only queries: `keys[i]` belongs to the unit at
    // `kept[i]`. Each pair holds the match rank and the inventory number.
    std::vector<std::pair<int, std::int64_t>> keys;
    // The number texts of the row at hand, written in place row after row:
    // short texts then cost no allocation.
    PreparedSearchText numberTexts;
    // Two slots, for the plain and the padded number text.
    if (compactOnly) numberTexts.compactFields.resize(2);
    for (std::size_t index = 0; index < units.size(); ++index) {
        const InventoryItemRecord& unit = units[index];
        if (!category.empty()) {
            const std::string name = inventoryUnitCategoryName(unit);
            // A unit passes by its own category name or by the label of the group that category
            // belongs to.
            if (name != category && categoryGroupLabel(name) != category) continue;
        }
        if (!inventoryStatusFilterMatches(unit, filters.statusFilter)) continue;
        if (matcher) {
            // A digits-only query looks for inventory numbers, so units without one are skipped.
            // The check also makes the dereference of `inventory_number` below valid.
            if (numeric && !inventoryListHasNumber(unit)) continue;
            if (compactOnly) {
                writeInventoryNumberTexts(*unit.inventory_number, numberTexts.compactFields[0],
                                          numberTexts.compactFields[1]);
                // For number 7 the compared texts are "7" and "007", so the query can be typed
                // with or without leading zeros.
                if (!scoreSearchMatch(*matcher, numberTexts)) continue;
            } else if (!scoreSearchMatch(*matcher, prepareSearchText(inventorySearchFields(unit, query)))) {
                continue;
            }
        }
        kept.push_back(index);
        if (numeric) {
            // Pairs compare by rank first and by number second, so equally good matches appear in
            // ascending number order.
            keys.emplace_back(inventoryNumberMatchRank(unit.inventory_number, query),
                              unit.inventory_number.value_or(std::numeric_limits<std::int32_t>::max()));
        }
    }
    // Sorts positions within `kept` instead of the records. With `kept` {2, 5, 9} and keys {(1,
    // 70), (0, 7), (1, 12)}, the order becomes {1, 2, 0} and the units shown are 5, 9 and 2.
    std::vector<std::size_t> order(kept.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (numeric) {
        // Stable, so units with equal rank and number stay in list order.
        std::stable_sort(order.begin(), order.end(),
                         [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    }
    std::vector<InventoryItemRecord> shown;
    shown.reserve(kept.size());
    for (std::size_t position : order) shown.push_back(units[kept[position]]);
    return shown;
}

// Uses the totals when no row is hidden, and otherwise the row count. For 12 of 40 rows with 5
// available it gives "строк 12 из 40 · свободно 5"; `total` and `unavailable` are not used in that
// case.
std::string inventoryCounterLine(std::size_t shownRows, std::size_t unitCount, long long total, long long available,
                                 long long unavailable) {
    if (shownRows == unitCount) {
        return "всего " + std::to_string(total) + " · свободно " + std::to_string(available) + " · занято " +
               std::to_string(unavailable);
    }
    return "строк " + std::to_string(shownRows) + " из " + std::to_string(unitCount) + " · свободно " +
           std::to_string(available);
}

std::string lastRentalDurationText(const RentalRecord& rental) {
    // Days are used from two upward. A rental with one day is described by its hours, and gives an
    // empty text if it has neither hours nor half hours.
    if (rental.days > 1) return std::to_string(rental.days) + " дн.";
    if (rental.hours < 1 && rental.half_hours < 1) return {};
    // Two hours and one half hour make 2.5, shown as "2,5 ч.".
    const double hours = static_cast<double>(rental.hours) + static_cast<double>(rental.half_hours) * 0.5;
    return inventoryListWholeOrOneDecimal(hours) + " ч.";
}

bool isBikeInRepair(const InventoryItemRecord& unit) { return bikeAvailabilityStatus(unit) == "repair"; }

// Finds the client by id, then by phone, and otherwise builds a temporary record from the rental's
// own fields, so the caller receives a record in every case.
ClientRecord clientOfRental(const RentalRecord& rental, const std::vector<ClientRecord>& clients) {
    // An id that is not in the list does not end the search; the phone is tried next.
    if (rental.client_id) {
        for (const ClientRecord& client : clients)
            if (client.id == *rental.client_id) return client;
    }
    const std::string rentalDigits = digitsOnly(rental.client_phone);
    if (!rentalDigits.empty()) {
        for (const ClientRecord& client : clients) {
            // The normalized phone is preferred, with the phone as entered used when that one is
            // blank.
            const std::string digits =
                digitsOnly(trimText(client.phone_normalized).empty() ? client.phone : client.phone_normalized);
            // An empty text is a suffix of any other, so a client without digits would match every
            // rental if not skipped.
            if (digits.empty()) continue;
            // Either number may carry a prefix the other lacks: "5550101" matches "15550101" in
            // both directions. The first match in list order is returned.
            if (digits.ends_with(rentalDigits) || rentalDigits.ends_with(digits)) return client;
        }
    }
    ClientRecord transient;
    // The id is 0 when the rental names no client.
    transient.id = rental.client_id.value_or(0);
    const std::vector<std::string> words = splitAtWhiteSpace(trimText(rental.client_name));
    // Words are taken as last name, first name and the rest as middle name: "A B C D" gives last
    // "A", first "B" and middle "C D". Missing words leave their fields at the defaults.
    if (!words.empty()) transient.last_name = words[0];
    if (words.size() >= 2) transient.first_name = words[1];
    if (words.size() >= 3)
        transient.middle_name = joinTexts(std::vector<std::string>(words.begin() + 2, words.end()), " ");
    transient.phone = rental.client_phone;
    // The rental has a single phone text, so it fills both fields and is not normalized here.
    transient.phone_normalized = rental.client_phone;
    transient.has_card = rental.has_card;
    return transient;
}

// Prepares all texts of one row together, looking up the latest rental once for the client, the
// duration and the subtitle.
InventoryRowTexts inventoryRowTexts(const InventoryItemRecord& unit, const std::vector<RentalRecord>& rentals,
                                    const Clock& clock) {
    InventoryRowTexts texts;
    const std::optional<RentalRecord> last = latestRentalOfBike(unit, rentals, clock);
    const std::string lastClient = last ? trimText(last->client_name) : std::string();
    texts.title = trimText(unit.name).empty() ? std::string("Без названия") : unit.name;
    const std::string category = inventoryUnitCategoryName(unit);
    texts.heightRange = bikeHeightRangeOfItem(unit);
    // A height range of "-" means there is none, so it is left out of the subtitle, though
    // `heightRange` itself keeps the dash.
    texts.subtitle =
        inventoryListJoin({category, unit.size, texts.heightRange == "-" ? "" : "рост " + texts.heightRange,
                           unit.has_child_seat ? "детское кресло" : "", unit.point_name,
                           lastClient.empty() ? "" : "последний клиент: " + lastClient});
    // A partner id made of white space counts as no partner.
    const bool partner = !trimText(unit.partner_id.value_or(std::string())).empty();
    // The 24-hour note needs both a partner and a category value that is not a category id.
    texts.nameDetail = inventoryListJoin(
        {unit.size, bikeOwnershipLabel(unit), partner && !isInventoryCategoryId(unit.category) ? "от 24 ч" : ""});
    texts.numberHint = inventoryListHasNumber(unit) ? "Инвентарный № " + formatInventoryNumber(unit.inventory_number)
                                                    : std::string("Номер назначится после синхронизации");
    texts.category = category.empty() ? std::string("-") : category;
    texts.lastClient = lastClient.empty() ? std::string("Ещё не катался") : lastClient;
    texts.lastDuration = last ? lastRentalDurationText(*last) : std::string();
    texts.point = trimText(unit.point_name).empty() ? std::string("-") : unit.point_name;
    texts.status = bikeStatusLabel(unit);
    // A unit with any local state is not shown as available, even if its status alone would allow
    // it.
    texts.available = isInventoryItemAvailable(unit) && trimText(unit.local_state).empty();
    texts.repair = isBikeInRepair(unit);
    return texts;
}

// Builds the menu in display order. A missing ability leaves its action out altogether, while a
// busy shell or an unavailable unit keeps the action in place but disabled.
std::vector<InventoryRowAction> inventoryRowActions(const InventoryItemRecord& unit,
                                                    const InventoryListAbilities& abilities) {
    const bool idle = !abilities.busy;
    const bool available = isInventoryItemAvailable(unit);
    std::vector<InventoryRowAction> actions;
    actions.push_back({"new", "Добавить инвентарь", "add"});
    actions.push_back({"open", "Открыть карточку", "open_in_new"});
    if (abilities.canMoveBetweenPoints) {
        InventoryRowAction move{"transfer", "Переместить на другую точку", "swap", available && idle};
        move.highlighted = true;
        actions.push_back(move);
    }
    // The predicate is tested for being set before it is called, as an empty `std::function` would
    // throw.
    if (abilities.canTransferIdentity && abilities.identityTransferTarget && abilities.identityTransferTarget(unit)) {
        InventoryRowAction identity{"transfer_identity", "Перенести номер и QR", "qr_code", idle};
        identity.highlighted = true;
        actions.push_back(identity);
    }
    InventoryRowAction remove{"delete", "Удалить карточку", "delete", available && idle};
    remove.destructive = true;
    remove.dividerBefore = true;
    actions.push_back(remove);
    // Needs an idle shell but not an available unit, so the status of a rented or repaired unit
    // can still be changed.
    InventoryRowAction status{"status", "Статус", "flag", idle};
    status.dividerBefore = true;
    const std::string current = bikeAvailabilityStatus(unit);
    for (const StatusOption& option : inventoryStatusChangeOptions()) {
        // The option's value is carried in the id, as in "status:repair", and is taken out again
        // by `handleInventoryRowAction`. The current status gets the check mark and is disabled,
        // since choosing it would change nothing.
        InventoryRowAction entry{"status:" + option.value, option.label, option.value == current ? "check" : "",
                                 idle && option.value != current};
        status.nested.push_back(entry);
    }
    actions.push_back(status);
    actions.push_back({"history", "История", "history"});
    actions.push_back({"refresh", "Обновить", "refresh"});
    return actions;
}

// Tells whether an action has a handler to run. The status parent and its nested entries share one
// handler, so they are offered or withheld together; an unknown id is not offered.
bool inventoryRowActionOffered(const std::string& actionId, const InventoryRowHandlers& handlers) {
    if (actionId == "new") return static_cast<bool>(handlers.onAdd);
    if (actionId == "open") return static_cast<bool>(handlers.onOpen);
    if (actionId == "transfer") return static_cast<bool>(handlers.onMoveToPoint);
    if (actionId == "transfer_identity") return static_cast<bool>(handlers.onTransferIdentity);
    if (actionId == "delete") return static_cast<bool>(handlers.onDelete);
    if (actionId == "status" || actionId.starts_with("status:")) return static_cast<bool>(handlers.onStatus);
    if (actionId == "history") return static_cast<bool>(handlers.onHistory);
    if (actionId == "refresh") return static_cast<bool>(handlers.onRefresh);
    return false;
}

void handleInventoryRowAction(const InventoryItemRecord& unit, const std::string& actionId,
                              const InventoryRowHandlers& handlers) {
    // Calls a handler if it is set, so an action without one does nothing.
    const auto run = [](const auto& handler, const auto&... arguments) {
        if (handler) handler(arguments...);
    };
    if (actionId == "new") return run(handlers.onAdd);
    if (actionId == "open") return run(handlers.onOpen, unit);
    if (actionId == "transfer") return run(handlers.onMoveToPoint, unit);
    if (actionId == "transfer_identity") return run(handlers.onTransferIdentity, unit);
    if (actionId == "delete") return run(handlers.onDelete, unit);
    // The prefix "status:" is seven characters long, so "status:repair" passes "repair" on. The
    // bare "status" id runs nothing, as that entry just holds the nested ones.
    if (actionId.starts_with("status:")) return run(handlers.onStatus, unit, actionId.substr(7));
    // History and refresh concern the list as a whole here: their handlers receive no unit.
    if (actionId == "history") return run(handlers.onHistory);
    if (actionId == "refresh") return run(handlers.onRefresh);
}

}  // namespace nurv
