#pragma once
// The dialog "Новый велосипед на остатки" (key "new-shop-bike-dialog"): the
// bike's name, article or note, point, quantity and both prices, the error
// line, "Отмена" and "Добавить". A view over NewShopBikeDialogState; its
// text fields are the dialog's own and stay editable while the shell is
// busy.

#include "shop/sale/new_bike_stock_entry.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace nurv {

class NewShopBikeDialog : public QWidget {
public:
    explicit NewShopBikeDialog(std::shared_ptr<NewShopBikeDialogState> state, QWidget* parent = nullptr);
    void refresh();

private:
    std::shared_ptr<NewShopBikeDialogState> state_;
    QComboBox* point_ = nullptr;
    QLabel* error_ = nullptr;
    // Under the quantity, the purchase and the selling price.
    std::array<QLabel*, 3> refusalLines_{};
    QPushButton* cancel_ = nullptr;
    QPushButton* add_ = nullptr;
};

// The dialog's view over the state (520 wide, scrolling).
QWidget* buildNewShopBikeDialog(std::shared_ptr<NewShopBikeDialogState> state);

// Shows the dialog over the window of `parent` and completes once it has
// closed.
QCoro::Task<void> showNewShopBikeDialog(QPointer<QWidget> parent, std::shared_ptr<NewShopBikeDialogState> state);

}  // namespace nurv
