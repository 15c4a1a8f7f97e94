/*
 * Turns stored shop sales into history entries, words the texts of a row and loads a typed period
 * into the view's state. shopSalesHistoryOf copies the fields a row needs and moves the whole sale
 * in beside them; the text functions then read the entry alone. loadSalesHistoryForPeriod is a
 * coroutine that writes its progress and outcome into ShopSalesHistory and emits changed after
 * each step the views should show. The state may be destroyed while a load is waiting, so it is
 * held through a QPointer.
 */
#include "shop/history/shop_sale_history.h"

#include "core/base/text.h"
#include "core/errors/person_error_text.h"
#include "core/text/flexible_date.h"
#include "core/text/money_format.h"
#include "core/words/payment_method_catalog.h"

#include <array>
#include <cstdio>
#include <exception>
#include <optional>

namespace nurv {

// The order decides: a cancelled sale shows as cancelled even if it is also historical or its
// status says applied. The status is compared trimmed and lower-case, so " Applied " counts as
// synced, and an empty or unknown word falls through to waiting.
SaleStatusBadge saleStatusBadge(const ShopSaleHistoryEntry& entry) {
    if (entry.cancelled) return {"Отменена", SaleStatusTone::error};
    if (entry.historical) return {"Историческая запись", SaleStatusTone::neutral};
    const std::string status = toLowerText(trimText(entry.status));
    static const std::array<const char*, 4> synced = {"applied", "acked", "completed", "done"};
    static const std::array<const char*, 6> failed = {"rejected", "error",       "failed",
                                                      "conflict", "dead_letter", "retry_exhausted"};
    for (const char* word : synced)
        if (status == word) return {"Синхронизировано", SaleStatusTone::success};
    for (const char* word : failed)
        if (status == word) return {"Требует внимания", SaleStatusTone::error};
    return {"Ожидает синхронизации", SaleStatusTone::warning};
}

// Day, month, hour and minute are padded to two digits, as in "05.03.2024 · 09:07". That takes 19
// bytes in UTF-8, and snprintf cuts anything beyond the buffer.
std::string saleDateTimeText(const Instant& date) {
    const CalendarFields fields = date.toLocal().fields();
    char text[32];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d · %02d:%02d", fields.day, fields.month, fields.year, fields.hour,
                  fields.minute);
    return text;
}

std::string saleChangeReasonLine(const ShopSaleHistoryEntry& entry) {
    const std::string reason = trimText(entry.changeReason);
    return reason.empty() ? std::string() : "Причина изменения: " + reason;
}

// The kind is matched exactly as stored. The method is lower-cased because it stands inside the
// line, and a reallocation shows no amount since only the method changes.
std::string saleCorrectionLine(const ShopSaleHistoryEntry& entry) {
    const std::string& kind = entry.correctionKind;
    if (trimText(kind).empty() || kind == "none") return {};
    const std::string method = toLowerText(paymentMethodWord(entry.correctionMethod));
    if (kind == "top_up") return "Доплата: " + formatRublesExact(entry.correctionAmount) + " · " + method;
    if (kind == "refund") return "Возврат: " + formatRublesExact(entry.correctionAmount) + " · " + method;
    if (kind == "reallocate") return "Способ оплаты изменён: " + method;
    return {};
}

namespace {

// Fills a new entry from the sale, which is then moved in.
void fillShopSaleHistoryEntry(ShopSaleHistoryEntry& entry, ShopSaleJournalEntry&& sale) {
    entry.id = sale.id;
    entry.date = sale.occurredAt;
    entry.total = sale.totalAmount;
    entry.status = sale.status;
    entry.historical = sale.legacy;
    entry.cancelled = sale.cancelled;
    entry.changeReason = sale.lastReason;
    entry.correctionKind = sale.settlementDirection;
    entry.correctionMethod = sale.settlementMethod;
    entry.correctionAmount = sale.settlementAmount;
    // Has to stay last: the assignments above read from the sale, and its strings may be empty
    // once it is moved.
    entry.sale = std::move(sale);
}

}  // namespace

std::vector<ShopSaleHistoryEntry> shopSalesHistoryOf(std::vector<ShopSaleJournalEntry> sales) {
    std::vector<ShopSaleHistoryEntry> entries;
    // Room for all entries up front keeps emplace_back from moving the finished ones to a larger
    // block.
    entries.reserve(sales.size());
    // Built in place: each sale is moved once.
    for (ShopSaleJournalEntry& sale : sales) fillShopSaleHistoryEntry(entries.emplace_back(), std::move(sale));
    return entries;
}

// The clock is kept by reference and has to outlive this object; the loader is owned.
ShopSalesHistory::ShopSalesHistory(SalesHistoryLoader loader, const Clock& clock, QObject* parent)
    : QObject(parent), loader_(std::move(loader)), clock_(clock) {}

QCoro::Task<void> loadSalesHistoryForPeriod(QPointer<ShopSalesHistory> screen) {
    if (!screen) co_return;
    // No loader is a final answer, not a failure: the state counts as loaded, so the view can show
    // the message instead of waiting.
    if (!screen->loader()) {
        screen->salesHistory.clear();
        screen->salesHistoryLoaded = true;
        screen->salesHistoryLoading = false;
        screen->salesHistoryMessage = "История продаж недоступна для этого типа подключения.";
        emit screen->changed();
        co_return;
    }
    const std::optional<Instant> from = parseFlexibleDate(std::string_view(screen->periodFrom), screen->clock());
    const std::optional<Instant> to = parseFlexibleDate(std::string_view(screen->periodTo), screen->clock());
    // A bad period stops before any flag changes, so the sales already shown stay in place under
    // the message.
    if (!from || !to) {
        screen->salesHistoryMessage = "Выберите корректный период.";
        emit screen->changed();
        co_return;
    }
    // Set and announced before the wait, so the views can show the loading state while the request
    // runs.
    screen->salesHistoryLoading = true;
    screen->salesHistoryMessage.clear();
    emit screen->changed();
    // A copy, because the coroutine can outlive the screen. A reference into the screen would
    // dangle, and the copy also keeps alive what the loader's callable holds during the wait.
    const SalesHistoryLoader loader = screen->loader();
    std::optional<std::vector<ShopSaleHistoryEntry>> sales;
    std::string failure;
    try {
        QCoro::Task<std::vector<ShopSaleHistoryEntry>> request = loader(*from, *to);
        std::vector<ShopSaleHistoryEntry> loaded = co_await std::move(request);
        sales = std::move(loaded);
    } catch (...) {
        failure = personErrorText(std::current_exception());
    }
    // The screen may have been destroyed during the wait, so the pointer is checked again before
    // any write.
    if (!screen) co_return;
    if (sales) {
        screen->salesHistory = std::move(*sales);
        screen->salesHistoryMessage.clear();
    } else {
        // A failed load leaves the earlier sales in the list and adds the reason to the message.
        screen->salesHistoryMessage = "Не удалось открыть историю: " + failure;
    }
    screen->salesHistoryLoaded = true;
    screen->salesHistoryLoading = false;
    emit screen->changed();
}

}  // namespace nurv
