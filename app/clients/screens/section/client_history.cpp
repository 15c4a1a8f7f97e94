/*
 * Turns rentals, repairs and debts into one list of display-ready history entries for a client.
 * Rentals and repairs are kept when `recordBelongsToClient` accepts them; debts are taken as
 * given, so the caller has to pass just this client's. Each entry gets its texts, a done flag, a
 * sort time and copies of the records its actions open, with debts linked to records by their ids.
 * A stable sort then puts the newest first, and two small functions word the total and the part
 * beyond the shown entries.
 */
#include "clients/screens/section/client_history.h"

#include "cache/records/repair_order_open.h"
#include "core/base/text.h"
#include "core/text/flexible_date.h"
#include "core/text/money_format.h"
#include "rentals/operations/rules/last_rental_bike.h"
#include "rentals/screens/list/rental_list_rules.h"
#include "ui/status_labels.h"

#include <algorithm>

namespace nurv {

namespace {

// Compared with a trimmed, lower-cased status, so a new word must be added in lower case. The
// match is exact, which is why both "завершен" and "завершён" are listed.
const std::vector<std::string>& doneRentalStatuses() {
    static const std::vector<std::string> words = {"canceled", "cancelled", "closed",   "completed", "done",
                                                   "finished", "paid",      "returned", "закрыт",    "закрыта",
                                                   "закрыто",  "завершен",  "завершён", "завершена", "завершено"};
    return words;
}

std::string firstNonEmpty(const std::vector<std::optional<std::string>>& texts) {
    for (const std::optional<std::string>& text : texts) {
        const std::string trimmed = trimText(text.value_or(std::string()));
        if (!trimmed.empty()) return trimmed;
    }
    return {};
}

// Formats the first text that is not blank, whether or not it parses, unlike `firstParsableTime`,
// which passes over unreadable ones.
std::string dateTextOf(const std::vector<std::optional<std::string>>& texts) {
    const std::string first = firstNonEmpty(texts);
    return first.empty() ? std::string("-") : formatShortLocalDateTime(std::string_view(first));
}

// A zero or negative price gives a dash instead of a sum.
std::string amountText(Money amount) { return amount.isPositive() ? formatRublesExact(amount) : std::string("-"); }

// A `local_state` that is not blank outranks the repair's own status and shows as queued.
// Otherwise the status serves as its own fallback text, or a dash when blank.
std::string repairStatusText(const RepairRecord& repair) {
    if (!trimText(repair.local_state).empty()) return statusLabel("common", "queued", "очередь");
    const std::string status = trimText(repair.status);
    return statusLabelInDomain("repair", status, status.empty() ? std::string("-") : status);
}

// Each item is tried by reference and then by number before the next one, so list order decides:
// if the first item matches by number and the second by reference, the first is returned. Blank
// references are excluded, since two blanks would otherwise match.
std::optional<InventoryItemRecord> inventoryOfRental(const RentalRecord& rental,
                                                     const std::vector<InventoryItemRecord>& items) {
    const std::string key = trimText(rental.local_inventory_id.value_or(std::string()));
    for (const InventoryItemRecord& item : items) {
        const std::string ref = trimText(item.local_ref.value_or(std::string()));
        if (!key.empty() && !ref.empty() && key == ref) return item;
        if (rental.inventory_id && *rental.inventory_id == item.id) return item;
    }
    return std::nullopt;
}

}  // namespace

std::string collapseWhitespace(const std::string& text) {
    std::string out;
    bool blank = false;
    for (const char c : trimText(text)) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            blank = true;
            continue;
        }
        // The space is written when the next visible character comes, so "a \t b" gives "a b"
        // however long the run. Comparing single bytes is enough for UTF-8 text, as the bytes of a
        // Cyrillic letter lie outside ASCII.
        if (blank && !out.empty()) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

std::string joinNonEmptyParts(const std::vector<std::string>& parts) {
    std::string joined;
    for (const std::string& part : parts) {
        const std::string collapsed = collapseWhitespace(part);
        // Dropped before the separator is added: "A", " " and "B" give "A · B" without a doubled
        // dot.
        if (collapsed.empty()) continue;
        if (!joined.empty()) joined += " · ";
        joined += collapsed;
    }
    return joined;
}

std::string tariffKindLabel(const std::string& tariffType) {
    const std::string kind = toLowerText(trimText(tariffType));
    if (kind == "hourly") return "почасовой";
    if (kind == "daily") return "сутки";
    if (kind == "night") return "ночь";
    if (kind == "week" || kind == "weekly") return "неделя";
    // An unlisted type is shown as it is, trimmed and lower-cased; a blank one gives an empty
    // text, which `joinNonEmptyParts` drops.
    return kind;
}

Instant firstParsableTime(const std::vector<std::optional<std::string>>& texts) {
    for (const std::optional<std::string>& text : texts) {
        if (std::optional<Instant> moment = Instant::parseIso8601(trimText(text.value_or(std::string()))))
            return moment->toLocal();
    }
    // The epoch puts entries without a readable date below those dated after 1970.
    return Instant::fromMicrosSinceEpoch(0, false);
}

bool recordBelongsToClient(const ClientRecord& client, const std::optional<std::int64_t>& clientId,
                           const std::string& clientName, const std::string& clientPhone) {
    // A differing id does not rule the record out: it goes on to the contact comparison. A client
    // id below 1 is not compared, so client 0 is not tied by id to records that hold 0.
    if (client.id >= 1 && clientId && *clientId == client.id) return true;
    return rentalMatchesClientContact(client, clientName, clientPhone);
}

// `now` comes from the caller and serves every rental's status text, so one list is judged at one
// moment.
std::vector<ClientHistoryEntry> buildClientHistory(const ClientRecord& client, const ClientHistorySources& sources,
                                                   const Instant& now) {
    std::vector<ClientHistoryEntry> entries;
    for (const RentalRecord& rental : sources.rentals) {
        if (!recordBelongsToClient(client, rental.client_id, rental.client_name, rental.client_phone)) continue;
        ClientHistoryEntry entry;
        entry.kind = "Прокат";
        entry.title = collapseWhitespace(rental.inventory_name);
        if (entry.title.empty()) entry.title = "Прокат";
        entry.subtitle = joinNonEmptyParts({rental.point_name, tariffKindLabel(rental.tariff_type)});
        entry.amountText = amountText(rental.price);
        entry.dateText = dateTextOf({rental.start_time, rental.created_at, rental.closed_at, rental.end_time});
        entry.statusLabel = rentalStatusText(rental, now);
        // The field order is the same as for the date text: the start first, then creation,
        // closing and the end. The shown date can still come from another field when an earlier
        // one is filled but unreadable.
        entry.sortTime = firstParsableTime({rental.start_time, rental.created_at, rental.closed_at, rental.end_time});
        const std::string status = toLowerText(trimText(rental.status));
        const auto& done = doneRentalStatuses();
        // Either sign is enough: a filled `closed_at` marks the rental done whatever its status
        // says.
        entry.done = !trimText(rental.closed_at.value_or(std::string())).empty() ||
                     std::find(done.begin(), done.end(), status) != done.end();
        entry.opens = true;
        entry.rental = rental;
        // Set even when the lookup below finds no item, so `inventory` has to be tested before
        // use.
        entry.opensInventory = true;
        entry.inventory = inventoryOfRental(rental, sources.inventory);
        entries.push_back(std::move(entry));
    }
    for (const RepairRecord& repair : sources.repairs) {
        if (!recordBelongsToClient(client, repair.client_id, repair.client_name, repair.client_phone)) continue;
        ClientHistoryEntry entry;
        entry.kind = "Сервис";
        entry.title = collapseWhitespace(repair.service_names);
        if (entry.title.empty()) entry.title = collapseWhitespace(repair.description);
        if (entry.title.empty()) entry.title = "Ремонт";
        entry.subtitle = joinNonEmptyParts({repair.bike_name, repair.point_name, repair.admin_name});
        entry.amountText = amountText(repair.price);
        entry.dateText = dateTextOf({repair.created_at});
        entry.statusLabel = repairStatusText(repair);
        entry.sortTime = firstParsableTime({repair.created_at});
        // A repair with the status `ready` counts as done here even while `isRepairOrderOpen`
        // still reports it open.
        entry.done = !isRepairOrderOpen(repair) || toLowerText(trimText(repair.status)) == "ready";
        entry.opens = true;
        entry.repair = repair;
        entries.push_back(std::move(entry));
    }
    for (const ClientDebtRecord& debt : sources.debts) {
        ClientHistoryEntry entry;
        entry.kind = "Долг";
        entry.title = trimText(debt.reason);
        if (entry.title.empty()) entry.title = "Долг клиента";
        // Both conditions are needed: a debt with the status `open` but 0 outstanding is labelled
        // "Погашен" and counts as done.
        const bool open = toLowerText(trimText(debt.status)) == "open" && debt.outstanding_amount.isPositive();
        const std::string source = debt.source_type == "rental"   ? "Связан с прокатом"
                                   : debt.source_type == "repair" ? "Связан с ремонтом"
                                                                  : "Начислен вручную";
        entry.subtitle =
            joinNonEmptyParts({open ? "Осталось " + formatRublesExact(debt.outstanding_amount) : "Погашен", source});
        entry.amountText = formatRublesExact(debt.amount);
        entry.dateText = formatShortLocalDateTime(debt.occurred_at);
        entry.statusLabel = open ? "Открыт" : "Погашен";
        entry.sortTime = debt.occurred_at;
        entry.done = !open;
        const std::string rentalId = trimText(debt.rental_id.value_or(std::string()));
        const std::string repairId = trimText(debt.repair_id.value_or(std::string()));
        // An id alone marks the entry as opening something; `rental` and `repair` can both stay
        // empty when the sources hold no record with that id.
        if (!rentalId.empty() || !repairId.empty()) {
            entry.opens = true;
            for (const RentalRecord& rental : sources.rentals) {
                // Without a rental id the comparison must not run, because a blank id would equal
                // the blank ids of an unrelated rental.
                if (rentalId.empty()) break;
                // The debt's id may name one rental item or a whole group; for a group, the first
                // of its rentals in source order is taken.
                if (trimText(rental.local_rental_item_id.value_or(std::string())) == rentalId ||
                    trimText(rental.group_id.value_or(std::string())) == rentalId) {
                    entry.rental = rental;
                    break;
                }
            }
            // A found rental takes precedence, so an entry carries at most one of the two records.
            if (!entry.rental && !repairId.empty()) {
                for (const RepairRecord& repair : sources.repairs) {
                    if (trimText(repair.local_repair_id.value_or(std::string())) == repairId) {
                        entry.repair = repair;
                        break;
                    }
                }
            }
        }
        const std::string inventoryId = trimText(debt.inventory_id.value_or(std::string()));
        if (!inventoryId.empty()) {
            entry.opensInventory = true;
            for (const InventoryItemRecord& item : sources.inventory) {
                if (trimText(item.local_ref.value_or(std::string())) == inventoryId) {
                    entry.inventory = item;
                    break;
                }
            }
        }
        entries.push_back(std::move(entry));
    }
    // Entries with equal times keep the order they were built in: rentals, then repairs, then
    // debts.
    std::stable_sort(entries.begin(), entries.end(), [](const ClientHistoryEntry& a, const ClientHistoryEntry& b) {
        return a.sortTime.microsSinceEpoch() > b.sortTime.microsSinceEpoch();
    });
    return entries;
}

std::string clientHistoryCountText(std::size_t entries) {
    if (entries == 0) return "нет записей";
    const auto count = static_cast<long long>(entries);
    return std::to_string(entries) + " " + russianPlural(count, "запись", "записи", "записей");
}

std::string clientHistoryRemainderText(std::size_t entries) {
    // Leaving here keeps the unsigned subtraction below from wrapping round. With 10 shown, 10
    // entries give an empty text, while 13 leave a rest of 3 and give "Еще 3 записи в истории."
    if (entries <= kClientHistoryShownEntries) return {};
    const std::size_t rest = entries - kClientHistoryShownEntries;
    return "Еще " + std::to_string(rest) + " " +
           russianPlural(static_cast<long long>(rest), "запись", "записи", "записей") + " в истории.";
}

}  // namespace nurv
