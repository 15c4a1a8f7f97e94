#pragma once
// The form "Поступление новых велосипедов" (key "new-bikes-receipt-form"):
// one row per new bike product of the shop with its stock and a quantity
// field with its error line, "Отмена" and "Оприходовать". A view over
// NewBikesReceiptState.

#include "cache/records/part_stock_record.h"
#include "shop/sale/new_bikes_receipt.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace nurv {

class NewBikesReceiptForm : public QWidget {
public:
    NewBikesReceiptForm(std::shared_ptr<NewBikesReceiptState> state, std::vector<PartStockRecord> bikes,
                        QWidget* parent = nullptr);
    void refresh();

private:
    std::shared_ptr<NewBikesReceiptState> state_;
    QPushButton* cancel_ = nullptr;
    QPushButton* submit_ = nullptr;
    std::map<std::string, QLabel*> errorLines_;  // product id -> the refusal under its field
};

// Shows the form over the window of `parent` and completes once it has
// closed.
QCoro::Task<void> showNewBikesReceiptForm(QPointer<QWidget> parent, std::shared_ptr<NewBikesReceiptState> state,
                                          std::vector<PartStockRecord> bikes);

}  // namespace nurv
