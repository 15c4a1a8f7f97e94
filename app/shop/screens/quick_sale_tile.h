#pragma once
// A tile of the shop sale dialog's goods: picture with the stock badge, the
// name sized by its length, the article and point, the price and the minus,
// quantity and plus controls that stop at the stock.

#include "cache/records/part_stock_record.h"
#include "shop/goods/shop_product.h"

#include <QFrame>
#include <QToolButton>

#include <functional>

namespace nurv {

// A 30 × 28 icon button with a tooltip that runs its action only enabled.
class QuickSaleStepButton : public QToolButton {
public:
    QuickSaleStepButton(const QString& glyph, bool enabled, const QString& toolTip, std::function<void()> action,
                        QWidget* parent = nullptr);
};

struct QuickSaleTileInputs {
    PartStockRecord part;
    std::int64_t cartQuantity = 0;
    bool busy = false;
    bool canIncrease = false;
    std::function<void()> onDecrease;
    std::function<void()> onIncrease;
};

class QuickSaleTile : public QFrame {
public:
    explicit QuickSaleTile(QuickSaleTileInputs inputs, QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QuickSaleTileInputs inputs_;
    bool increaseEnabled_ = false;
};

}  // namespace nurv
