#pragma once
// The dialogs of a saved shop sale whose result the operator has not yet
// seen: "Предыдущая продажа уже сохранена" (key "shop-sale-recovery",
// answering "history", "acknowledge" or nothing) and "История сохранённой
// продажи" (key "shop-sale-history").

#include "shop/sale/shop_sale_intents.h"
#include "ui/dialogs/saved_operation_dialogs.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace nurv {

// One history row: the summary, "Сохранено: " with the local time to the
// millisecond (when known), "Операция: " and "Контрольная сумма: " (when
// the intent has one).
SavedOperationEntry buildSavedSaleHistoryRow(const UnacknowledgedShopSale& intent);

struct PreviousSaleAcknowledgementDialog {
    static QCoro::Task<std::optional<std::string>> show(QPointer<QWidget> parent,
                                                        std::vector<UnacknowledgedShopSale> intents);
};

struct SavedSaleHistoryDialog {
    static QCoro::Task<void> show(QPointer<QWidget> parent, std::vector<UnacknowledgedShopSale> intents);
};

}  // namespace nurv
