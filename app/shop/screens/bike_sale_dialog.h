#pragma once
// The bike sale dialog "Продажа велосипеда" (key "bike-sale-dialog"): the
// mode (a new bike from stock or a used one of the fleet), point, employee,
// client with bonuses, the bike, payment and price, the extras with their
// check boxes and steps, the employee's share, the total, the error line,
// "Отмена" and "Продать". A view over BikeSaleDialogState; the price and
// bonus fields are the dialog's own.

#include "shop/sale/bike_sale_rules.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace nurv {

class SaleClientRow;

// One extra: check box, name over category and stock, price, "Уменьшить",
// the quantity and "Добавить" (keys "bike-sale-extra-…:" + id).
QWidget* buildBikeSaleAccessoryRow(BikeSaleDialogState& state, const PartStockRecord& item, bool busy, QWidget* parent);

class BikeSaleDialog : public QWidget {
public:
    explicit BikeSaleDialog(std::shared_ptr<BikeSaleDialogState> state, QWidget* parent = nullptr);
    void refresh();

private:
    std::shared_ptr<BikeSaleDialogState> state_;
    QWidget* modeBox_ = nullptr;
    QComboBox* point_ = nullptr;
    QComboBox* employee_ = nullptr;
    SaleClientRow* clientRow_ = nullptr;
    QLabel* debtNote_ = nullptr;
    QWidget* newBikeBox_ = nullptr;
    QComboBox* newBike_ = nullptr;
    QWidget* usedBikeBox_ = nullptr;
    QComboBox* usedBike_ = nullptr;
    QComboBox* payment_ = nullptr;
    QWidget* fixedPriceBox_ = nullptr;
    QLabel* fixedPrice_ = nullptr;
    QWidget* priceBox_ = nullptr;
    QLineEdit* price_ = nullptr;
    QLabel* priceRefusal_ = nullptr;
    QWidget* extras_ = nullptr;
    QLabel* employeeShare_ = nullptr;
    QLabel* extrasNote_ = nullptr;
    QLabel* total_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* sell_ = nullptr;
};

// The dialog's view over the state.
QWidget* buildBikeSaleDialog(std::shared_ptr<BikeSaleDialogState> state);

// Shows the dialog over the window of `parent` (640 wide, scrolling) and
// completes once it has closed.
QCoro::Task<void> showBikeSaleDialog(QPointer<QWidget> parent, std::shared_ptr<BikeSaleDialogState> state);

}  // namespace nurv
