#pragma once
// The shop sales journal as this computer knows it, read from the entity
// cache: every shop_sale business operation with its corrections applied on
// top and the delivery status of its last operation, and, for sales older
// than the business operations, groups of shop income rows of the cash
// register ("legacy" entries).

#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/text/money.h"
#include "rentals/operations/store/business_operation_store.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

struct SaleLedgerLine {
    std::string label;
    Money amount;  // negative for money handed back
    std::string note;
    std::string paymentMethod;  // as stored
};

struct ShopSaleLine {
    std::string partId;  // lower-cased
    std::int64_t quantity = 0;
    std::string name;
};

struct ShopSaleJournalEntry {
    std::string id;
    Instant occurredAt;  // local
    std::string pointId;
    std::string sellerId;
    std::string clientId;
    Money totalAmount;
    Money bonusAmount;
    std::vector<SaleLedgerLine> ledgerLines;
    std::vector<ShopSaleLine> stockLines;
    std::string inventoryId;
    std::string status;
    bool legacy = false;
    // 1 plus the corrections applied.
    std::int64_t revision = 1;
    bool cancelled = false;
    std::string lastReason;
    std::string settlementDirection;
    std::string settlementMethod;
    Money settlementAmount;
};

// A stored shop sale as the sales history and the correction dialogs read it.
using ShopSaleRecord = ShopSaleJournalEntry;

// A list of cash entries as ledger lines: final_amount else amount, entries
// of no whole kopeck left out.
std::vector<SaleLedgerLine> parseSaleCashEntries(const Json& value);
// A list of goods: part_id / product_id / id, quantity / qty / count, name /
// label / product_name; entries without a part or quantity, or with a
// quantity past kMaxStockQuantity (with a log line), left out.
std::vector<ShopSaleLine> parseShopSaleLines(const Json& value);
// Negative when a comes first in the history: time descending, ties by id
// descending.
int compareShopSalesNewestFirst(const ShopSaleJournalEntry& a, const ShopSaleJournalEntry& b);
bool compareJournalEntriesNewestFirst(const ShopSaleJournalEntry& a, const ShopSaleJournalEntry& b);

// One element of a correction's payment_splits: "Продажа магазина", the
// amount read to the kopeck (0 when it is no number), the reason, the method.
SaleLedgerLine saleSplitToLedgerLine(const Json& split, const std::string& reason);
// One element of a correction result's active_cash_entries: as a split, an
// expense negated.
SaleLedgerLine activeCashEntryToLedgerLine(const Json& entry, const std::string& reason);
// The status of a next_outbox_events row, trimmed and lower-cased; empty
// when it has none.
std::string outboxEventStatus(const Json& row);

// The shop income rows of one sale made before business operations.
struct HistoricalCashSaleGroup {
    std::string key;
    Instant occurredAt;  // local time of the first row
    std::string pointId;
    std::string employeeId;
    std::string clientId;
    std::string syncStatus;
    std::vector<SaleLedgerLine> entries;  // in the order read
};
// The group as a sale without goods: its total is the sum of its rows.
ShopSaleJournalEntry journalEntryFromLegacyGroup(const HistoricalCashSaleGroup& group);

struct ShopSalesJournalFilter {
    // The points' server ids, lower-cased; none: every point. An empty set
    // lets no sale through (a user with no point in scope).
    std::optional<std::set<std::string>> pointIds;
    // Local calendar days, both included; swapped when given backwards.
    std::optional<Instant> from;
    std::optional<Instant> to;
};

// Newest first. Every payload read must be a JSON object, else
// FormatError "Invalid entity payload".
std::vector<ShopSaleJournalEntry> loadShopSalesJournal(BusinessOperationStore& store,
                                                       const ShopSalesJournalFilter& filter = {});
std::vector<ShopSaleJournalEntry> loadShopSalesJournal(SqliteDatabase& db, const ShopSalesJournalFilter& filter = {});

}  // namespace nurv
