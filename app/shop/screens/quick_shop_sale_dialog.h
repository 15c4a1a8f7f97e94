#pragma once
// The quick sale dialog "Продажа из магазина" (key "quick-shop-sale-dialog"):
// point, employee, payment, client with the bonuses to write off, the goods
// search and the grid of product tiles, the amount to pay with the client's
// debt, the error line, "Отмена" and "Продать". A view over
// QuickShopSaleState: every change goes through the state's handlers and
// redraws; the text fields are the dialog's own and keep their focus.

#include "shop/sale/quick_sale_rules.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace nurv {

class SaleClientRow;

class QuickShopSaleDialog : public QWidget {
public:
    explicit QuickShopSaleDialog(std::shared_ptr<QuickShopSaleState> state, QSize windowSize,
                                 QWidget* parent = nullptr);

    // Recomputes the state's view and shows it.
    void refresh();

private:
    void fillGrid(const QuickSaleView& view);

    std::shared_ptr<QuickShopSaleState> state_;
    int dialogHeight_ = 0;
    QComboBox* point_ = nullptr;
    QComboBox* employee_ = nullptr;
    QComboBox* payment_ = nullptr;
    SaleClientRow* clientRow_ = nullptr;
    QLabel* bonusNote_ = nullptr;
    QLabel* debtNote_ = nullptr;
    QLineEdit* search_ = nullptr;
    QToolButton* clearSearch_ = nullptr;
    QWidget* goodsArea_ = nullptr;
    QLabel* total_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* sell_ = nullptr;
};

// Width: window width − 72 within 620..1550; height: window height − 150
// within 580..780.
QSize quickShopSaleDialogSize(QSize windowSize);

// Shows the dialog over the window of `parent` and completes once it has
// closed.
QCoro::Task<void> showQuickShopSaleDialog(QPointer<QWidget> parent, std::shared_ptr<QuickShopSaleState> state);

}  // namespace nurv
