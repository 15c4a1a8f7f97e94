#pragma once
// The shop section's page «Магазин»: the catalogue (toolbar, section tabs,
// filters, the card grid or the table, the cart bar) and the sales history
// (search, period, rows with their correction, cancellation and receipt
// actions). It writes nothing itself: sales, corrections and the part card
// go through the services it is given.

#include "cache/goods/goods_search_index.h"
#include "core/base/clock.h"
#include "core/database/ui_preference_store.h"
#include "core/words/payment_method_catalog.h"
#include "shop/catalog/shop_cart.h"
#include "shop/catalog/shop_catalog.h"
#include "shop/history/shop_sale_correction_state.h"
#include "shop/history/shop_sale_history_texts.h"
#include "shop/screens/shop_catalog_views.h"

#include <QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace nurv {

// What the page shows of the workspace.
struct ShopScreenInputs {
    ShopHistoryWorkspace workspace;
    bool busy = false;
    bool administrator = false;
    PaymentMethodCatalog paymentMethods = defaultPaymentMethodCatalog();
    // The workspace's point; a change reloads a shown history.
    std::string pointKey;
};

struct ShopScreenServices {
    // The bike sale: mode "new"/"old" or none, the new or the used bike.
    std::function<void(std::optional<std::string>, std::optional<PartStockRecord>, std::optional<InventoryItemRecord>)>
        startBikeSale;
    std::function<void()> sellGoods;
    std::function<QCoro::Task<bool>(AccessoryCart)> sellCart;
    std::function<void()> addNewBike;
    // The receipt of new bikes of the shop's own cards by quantity.
    std::function<void()> receiveNewBikes;
    std::function<void()> refresh;
    // Optional: the part card editor for a part without a price.
    std::function<void(const PartStockRecord&)> editPartCard;
    std::function<void(std::string)> showNotice;
    SalesHistoryLoader historyLoader;
    std::function<QCoro::Task<void>()> reloadLocalData;
    // Records the correction; a refusal is thrown.
    std::function<QCoro::Task<void>(ShopSaleJournalEntry, ShopSaleCorrectionResult)> correctSale;
    std::function<void(const ShopSaleJournalEntry&)> reprint;
    std::function<bool(const ShopSaleJournalEntry&)> reprintApplies;
    // The history reload of the page on display after a correction (a page
    // built anew while the dialog was open takes over); none: this page's.
    std::function<QCoro::Task<void>()> reloadShownHistory;
    UiPreferenceStore* preferences = nullptr;
    std::optional<ShopPhotoServices> photoServices;
    std::optional<std::vector<std::string>> assetIndex;
    const Clock* clock = nullptr;
};

// The bar under the catalogue while the cart holds goods: its point and
// total, the list, «Очистить» and «Перейти к оплате».
struct ShopCartBarInputs {
    std::string text;
    std::int64_t quantity = 0;
    bool checkoutInProgress = false;
    bool busy = false;
    std::function<void()> onItems;
    std::function<void()> onClear;
    std::function<void()> onCheckout;
};
class ShopCartBar : public QFrame {
public:
    explicit ShopCartBar(ShopCartBarInputs inputs, QWidget* parent = nullptr);
};

class ShopScreen;

// The cart's list with its quantity steppers: the parts taken when the bar
// was built that are still in the cart.
class ShopCartDialog : public QWidget {
public:
    ShopCartDialog(QPointer<ShopScreen> screen, std::vector<PartStockRecord> taken, std::function<void()> rebuild,
                   QWidget* parent = nullptr);
};

class ShopScreen : public QWidget {
public:
    ShopScreen(ShopScreenInputs inputs, ShopScreenServices services, QWidget* parent = nullptr);
    ~ShopScreen() override;

    // Fresh workspace data; what the user typed and chose stays.
    void setInputs(ShopScreenInputs inputs);
    // Takes over what the user typed, chose and loaded on a screen this one
    // replaces while the section stays shown (a theme switch builds anew).
    void adoptStateFrom(const ShopScreen& other);
    const ShopScreenState& state() const { return state_; }
    ShopSalesHistory& history() { return *history_; }
    const std::vector<ShopProduct>& catalog() const { return catalog_; }

    // The catalogue's actions.
    void addToCart(const PartStockRecord& part);
    void removeOneFromCart(std::int64_t partId);
    QCoro::Task<void> checkoutShopCart();
    void showCartDialog();
    void selectView(ShopView view);
    QCoro::Task<void> reloadHistory();
    // «Обновить»: the workspace's local data, then the history.
    QCoro::Task<void> refreshHistory();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void rebuildCatalog();
    // The card grid or the table of the filtered products.
    void rebuildProducts();
    void buildShopPage();
    // The history's toolbar, error line and list, when the page is first shown.
    void buildHistoryPage();
    void buildSalesHistoryBody();
    void fillCombo(QComboBox* combo, const std::vector<std::string>& choices, const std::string& value);
    void savePreferences();
    QCoro::Task<void> restorePreferences();
    QWidget* buildCatalogToolbar();
    QWidget* buildFilterRow();
    QWidget* buildHistoryToolbar();
    QWidget* buildProducts(const std::vector<const ShopProduct*>& shown);
    QWidget* buildShopCatalogCardGrid(const std::vector<const ShopProduct*>& shown, int width);
    QWidget* buildCartBar();
    void notice(const std::string& text);
    void openCorrection(const ShopSaleJournalEntry& sale, bool cancel);

    ShopScreenInputs inputs_;
    ShopScreenServices services_;
    ShopScreenState state_;
    std::vector<ShopProduct> catalog_;
    std::vector<const ShopProduct*> shown_;  // the filtered products, in the catalogue
    bool productsSized_ = false;
    GoodsSearchIndex index_;
    std::unique_ptr<ShopSalesHistory> history_;
    std::string historySearch_;
    int gridColumns_ = 0;
    int tableWidth_ = 0;

    QLabel* subtitle_ = nullptr;
    QVBoxLayout* viewTabsBox_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QLineEdit* search_ = nullptr;
    QComboBox* category_ = nullptr;
    QComboBox* point_ = nullptr;
    QComboBox* stock_ = nullptr;
    QComboBox* price_ = nullptr;
    QPushButton* layoutToggle_ = nullptr;
    std::vector<QWidget*> catalogControls_;
    QVBoxLayout* tabsBox_ = nullptr;
    QScrollArea* products_ = nullptr;
    QVBoxLayout* cartBox_ = nullptr;
    QWidget* historyPage_ = nullptr;
    QLineEdit* historySearchField_ = nullptr;
    QLineEdit* dateFrom_ = nullptr;
    QLineEdit* dateTo_ = nullptr;
    std::vector<QWidget*> historyControls_;
    QLabel* historyError_ = nullptr;
    QScrollArea* historyList_ = nullptr;
    QLabel* notice_ = nullptr;
};

// The history reload of the page while it is shown.
QCoro::Task<void> reloadHistoryOf(QPointer<ShopScreen> screen);

// The product card's body for a dialog of that width: photos (with their
// page controls), details and the sale button.
class ShopProductCard;
QWidget* buildShopProductCard(ShopProductCardInputs inputs, int width);
// The product card dialog of a catalogue product.
QCoro::Task<void> showShopProductCard(QPointer<QWidget> parent, ShopProductCardInputs inputs);

}  // namespace nurv
