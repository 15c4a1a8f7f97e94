#pragma once
// One sale of the shop's sales history: title and total, the date, payment,
// point, employee and client, the sync status badge, the edit, cancel and
// receipt reprint actions, the change reason and the correction line.

#include "shop/history/shop_sale_history.h"

#include <QFrame>

#include <functional>

namespace nurv {

struct ShopSaleRowInputs {
    ShopSaleHistoryEntry entry;
    std::string title;
    std::string payment;
    std::string point;
    std::string employee;
    std::string client;
    bool canEdit = false;
    std::function<void()> onEdit;
    std::function<void()> onCancel;
    std::function<void()> onReprintReceipt;  // absent: no reprint offered
};

class ShopSaleRow : public QFrame {
public:
    explicit ShopSaleRow(ShopSaleRowInputs inputs, QWidget* parent = nullptr);
};

}  // namespace nurv
