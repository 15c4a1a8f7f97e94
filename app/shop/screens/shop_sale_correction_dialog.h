#pragma once
// The correction and cancellation dialog of a shop sale from the sales
// history, its part picker, the failure dialog, and the flow that prepares
// the dialog, records the result and reloads the history.

#include "cache/goods/goods_search_index.h"
#include "core/words/payment_method_catalog.h"
#include "shop/history/shop_sale_correction_state.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace nurv {

// The body of the modal dialog over the state: the result on confirmation,
// nothing on «Отмена». A refused confirmation shows its message for 4 s and
// keeps the input. Built anew by the dialog frame (a theme switch), it
// starts from the state.
class ShopSaleCorrectionDialog : public QWidget {
public:
    ShopSaleCorrectionDialog(std::shared_ptr<ShopSaleCorrectionState> state, std::string goodsText,
                             PaymentMethodCatalog paymentMethods, std::function<void()> addPart,
                             std::shared_ptr<std::optional<ShopSaleCorrectionResult>> result,
                             QWidget* parent = nullptr);
    // Builds the content again from the state.
    void rebuild();
    void showMessage(const std::string& text);
    // A part picked for the composition: one unit of it more.
    void addPicked(const PartStockRecord& part);

private:
    std::shared_ptr<ShopSaleCorrectionState> state_;
    std::string goodsText_;
    PaymentMethodCatalog paymentMethods_;
    std::function<void()> addPart_;
    std::shared_ptr<std::optional<ShopSaleCorrectionResult>> result_;
    QVBoxLayout* body_ = nullptr;
    QLabel* message_ = nullptr;
    // Under the new total; rebuilt with the body.
    QPointer<QLabel> totalRefusal_;
};

// The part search of «Добавить позицию»: a part in stock of the sale's
// point, or nothing.
class SaleCorrectionPartPicker : public QWidget {
public:
    SaleCorrectionPartPicker(std::string salePointName, std::shared_ptr<const GoodsSearchIndex> index,
                             std::shared_ptr<std::optional<PartStockRecord>> picked, QWidget* parent = nullptr);
    static QCoro::Task<std::optional<PartStockRecord>> pick(QPointer<QWidget> parent, std::string salePointName,
                                                            std::shared_ptr<const GoodsSearchIndex> index);

private:
    void fill(const std::string& query);
    std::string salePointName_;
    std::shared_ptr<const GoodsSearchIndex> index_;
    std::shared_ptr<std::optional<PartStockRecord>> picked_;
    QVBoxLayout* rows_ = nullptr;
};

// "Продажа не отменена" / "Продажа не изменена" with the error's message.
QCoro::Task<void> showShopSaleCorrectionFailure(QPointer<QWidget> parent, bool isCancel, std::exception_ptr error);

struct ShopSaleCorrectionContext {
    std::vector<PartStockRecord> parts;
    std::vector<EmployeeRecord> employees;
    std::string salePointName;  // as the history shows it
    std::string goodsText;
    PaymentMethodCatalog paymentMethods = defaultPaymentMethodCatalog();
    std::function<QCoro::Task<void>(ShopSaleJournalEntry, ShopSaleCorrectionResult)> correctSale;
    std::function<QCoro::Task<void>()> afterSuccess;
};

// The dialog over the prepared state, then the correction and the reload;
// a refusal is shown by the failure dialog.
QCoro::Task<void> openShopSaleCorrection(QPointer<QWidget> parent, ShopSaleJournalEntry sale, bool isCancel,
                                         ShopSaleCorrectionContext context);
// «Добавить позицию»: the picker for the sale's point; a picked part with a
// server id adds one unit while the dialog is open.
QCoro::Task<void> pickProductForCorrectionLine(QPointer<ShopSaleCorrectionDialog> dialog, std::string salePointName,
                                               std::shared_ptr<const GoodsSearchIndex> index);

}  // namespace nurv
