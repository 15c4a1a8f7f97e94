/*
 * Turns sales whose success the operator has not yet confirmed into rows for two shared dialogs,
 * one asking for an answer and one only showing history. Each dialog function fills a set of
 * texts, builds one entry per sale in the order given, moves both into the shared dialog and waits
 * for it. The recovery rows are short, while the history rows come from a builder that adds
 * milliseconds and the checksum.
 */
#include "shop/screens/saved_sale_dialogs.h"

#include <cstdio>
#include <utility>

namespace nurv {

namespace {

// yyyy-MM-dd HH:mm, with ":ss.mmm" for the history.
std::string localTimeText(const Instant& at, bool full) {
    const CalendarFields f = at.fields();
    char text[40];
    if (full) {
        // Integer division cuts the microseconds down to whole milliseconds: 45999 becomes 45 and
        // prints as ".045".
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", f.year, f.month, f.day, f.hour, f.minute,
                      f.second, f.microsecond / 1000);
    } else {
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", f.year, f.month, f.day, f.hour, f.minute);
    }
    return text;
}

}  // namespace

SavedOperationEntry buildSavedSaleHistoryRow(const UnacknowledgedShopSale& intent) {
    SavedOperationEntry entry{intent.summary, {}};
    if (intent.createdAt) entry.lines.push_back("Сохранено: " + localTimeText(*intent.createdAt, true));
    entry.lines.push_back("Операция: " + intent.operationId);
    // A sale with neither a time nor a fingerprint still gets one line, its operation id, since
    // that line is added unconditionally.
    if (!intent.fingerprint.empty()) entry.lines.push_back("Контрольная сумма: " + intent.fingerprint);
    return entry;
}

QCoro::Task<std::optional<std::string>> PreviousSaleAcknowledgementDialog::show(
    QPointer<QWidget> parent, std::vector<UnacknowledgedShopSale> intents) {
    SavedOperationRecoveryTexts texts;
    texts.key = "shop-sale-recovery";
    texts.entryKey = "shop-sale-intent";
    texts.title = "Предыдущая продажа уже сохранена";
    texts.text =
        "Не повторяйте продажу. Приложение обнаружило сохранённую операцию, успех которой оператор ещё не "
        "подтвердил.";
    texts.entryIcon = "•";
    std::vector<SavedOperationEntry> entries;
    for (const UnacknowledgedShopSale& intent : intents) {
        SavedOperationEntry entry{intent.summary, {}};
        if (intent.createdAt) entry.lines.push_back(localTimeText(*intent.createdAt, false));
        entry.lines.push_back("Операция " + intent.operationId);
        entries.push_back(std::move(entry));
    }
    const SavedOperationAnswer answer =
        co_await showSavedOperationRecoveryDialog(parent, std::move(texts), std::move(entries));
    // Any other answer ends as nullopt, so the caller has to treat an empty result as no choice
    // made.
    if (answer == SavedOperationAnswer::history) co_return std::string("history");
    if (answer == SavedOperationAnswer::acknowledge) co_return std::string("acknowledge");
    co_return std::nullopt;
}

QCoro::Task<void> SavedSaleHistoryDialog::show(QPointer<QWidget> parent, std::vector<UnacknowledgedShopSale> intents) {
    SavedOperationHistoryTexts texts;
    texts.key = "shop-sale-history";
    texts.entryKey = "shop-sale-intent";
    texts.title = "История сохранённой продажи";
    std::vector<SavedOperationEntry> entries;
    for (const UnacknowledgedShopSale& intent : intents) entries.push_back(buildSavedSaleHistoryRow(intent));
    co_await showSavedOperationHistoryDialog(parent, std::move(texts), std::move(entries));
}

}  // namespace nurv
