#include "navigation/frame/payroll_notice.h"

namespace nurv {

std::optional<PayrollNoticeCard> payrollNoticeCard(const PayrollLoadState& state) {
    if (state.fullDataLoaded || state.nextBackend) return std::nullopt;
    PayrollNoticeCard card;
    card.key = state.errorText ? kPayrollDataErrorKey : kPayrollDataLoadingKey;
    if (state.loadRunning)
        card.icon = PayrollNoticeIcon::progress;
    else
        card.icon = state.errorText ? PayrollNoticeIcon::error : PayrollNoticeIcon::payments;
    if (state.errorText)
        card.title = *state.errorText;
    else if (state.loadRunning)
        card.title = "Загружаем полный расчёт по всем точкам…";
    else
        card.title = "Данные зарплаты ещё не загружены";
    card.retryShown = !state.loadRunning;
    card.retryEnabled = card.retryShown && !state.busy;
    return card;
}

PayrollScreenOverlays payrollScreenOverlays(const PayrollLoadState& state) {
    PayrollScreenOverlays overlays;
    if (state.nextBackend) return overlays;
    overlays.refreshing = state.loadRunning;
    if (state.errorText)
        overlays.banner =
            *state.errorText + ". Расчёт показан из локальной базы; нажмите «Синх» при стабильном интернете.";
    return overlays;
}

}  // namespace nurv
