#pragma once
// The client's history: the rentals and repairs that belong to the client
// and the client's debts as one list, newest first, with the records the
// entries open.

#include "cache/lists/client_debt_record.h"
#include "cache/records/client_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/rental_record.h"
#include "cache/records/repair_record.h"
#include "core/base/instant.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr std::size_t kClientHistoryShownEntries = 10;

struct ClientHistoryEntry {
    std::string kind;  // "Прокат", "Сервис" or "Долг"
    std::string title;
    std::string subtitle;
    std::string amountText;
    std::string dateText;
    std::string statusLabel;
    Instant sortTime;
    bool done = false;
    // What "Открыть прокат" / "Открыть запись" and "Открыть инвентарь" open;
    // `opens` false: no open action.
    bool opens = false;
    std::optional<RentalRecord> rental;
    std::optional<RepairRecord> repair;
    bool opensInventory = false;
    std::optional<InventoryItemRecord> inventory;
};

struct ClientHistorySources {
    std::vector<RentalRecord> rentals;
    std::vector<RepairRecord> repairs;
    std::vector<InventoryItemRecord> inventory;
    std::vector<ClientDebtRecord> debts;
};

// Trimmed, every run of white space one blank.
std::string collapseWhitespace(const std::string& text);
// The collapsed parts that are not empty, joined with " · ".
std::string joinNonEmptyParts(const std::vector<std::string>& parts);
std::string tariffKindLabel(const std::string& tariffType);
// The first text that reads as ISO-8601, in local time; the epoch when none.
Instant firstParsableTime(const std::vector<std::optional<std::string>>& texts);

// A record with the client's local id (1 or more), else one whose phone
// digits, or without phones its name, match the client's.
bool recordBelongsToClient(const ClientRecord& client, const std::optional<std::int64_t>& clientId,
                           const std::string& clientName, const std::string& clientPhone);

std::vector<ClientHistoryEntry> buildClientHistory(const ClientRecord& client, const ClientHistorySources& sources,
                                                   const Instant& now);

// "12 записей", "1 запись", "2 записи"; "нет записей" for none.
std::string clientHistoryCountText(std::size_t entries);
// "Еще 2 записи в истории."; empty when all are shown.
std::string clientHistoryRemainderText(std::size_t entries);

}  // namespace nurv
