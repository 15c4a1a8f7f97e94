#pragma once
// The shop's sales history: one sale as its row reads it, the texts of the
// row (status badge, payment words, date, correction line) and the loading
// of a period's sales for the history view.

#include "cash/shifts/corrections/shop_sales_journal.h"
#include "core/base/clock.h"
#include "core/base/instant.h"
#include "core/text/money.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

namespace nurv {

struct ShopSaleHistoryEntry {
    std::string id;
    Instant date;
    Money total;
    std::string status;       // sync status of the sale's operation
    bool historical = false;  // rebuilt from cash income records; cannot be changed
    bool cancelled = false;
    std::string changeReason;
    std::string correctionKind;  // "top_up", "refund", "reallocate", "none" or empty
    std::string correctionMethod;
    Money correctionAmount;
    // The stored sale the row was read from (its goods, payments, seller).
    ShopSaleJournalEntry sale;
};

// The entries of the stored sales, in their order.
std::vector<ShopSaleHistoryEntry> shopSalesHistoryOf(std::vector<ShopSaleJournalEntry> sales);

enum class SaleStatusTone { success, warning, error, neutral };

struct SaleStatusBadge {
    std::string label;
    SaleStatusTone tone = SaleStatusTone::warning;
};

// Cancelled, historical, synced, needing attention, else waiting.
SaleStatusBadge saleStatusBadge(const ShopSaleHistoryEntry& entry);
// "DD.MM.YYYY · HH:MM" in local time.
std::string saleDateTimeText(const Instant& date);
// "Причина изменения: " and the trimmed reason; empty without one.
std::string saleChangeReasonLine(const ShopSaleHistoryEntry& entry);
// "Доплата: ", "Возврат: " or "Способ оплаты изменён: " line; empty for
// "none", an empty or an unknown kind.
std::string saleCorrectionLine(const ShopSaleHistoryEntry& entry);

using SalesHistoryLoader = std::function<QCoro::Task<std::vector<ShopSaleHistoryEntry>>(Instant from, Instant to)>;

// The history view's state: the period fields, the loaded sales and the
// loading flags. The screen owns it; `changed` tells its views to update.
class ShopSalesHistory : public QObject {
    Q_OBJECT
public:
    explicit ShopSalesHistory(SalesHistoryLoader loader, const Clock& clock = Clock::system(),
                              QObject* parent = nullptr);

    std::string periodFrom;  // "Дата от"
    std::string periodTo;    // "до"
    std::vector<ShopSaleHistoryEntry> salesHistory;
    bool salesHistoryLoaded = false;
    bool salesHistoryLoading = false;
    std::string salesHistoryMessage;

    const SalesHistoryLoader& loader() const { return loader_; }
    const Clock& clock() const { return clock_; }

signals:
    void changed();

private:
    SalesHistoryLoader loader_;
    const Clock& clock_;
};

// Loads the typed period; an answer that comes after the state is gone is
// dropped. Never throws.
QCoro::Task<void> loadSalesHistoryForPeriod(QPointer<ShopSalesHistory> screen);

}  // namespace nurv
