/*
 * Turns the typed fields of a new bike model into saved stock. Opening fills a shared state with
 * the host, the default point and the point scope; confirming checks that state, parses its
 * numbers and runs the save inside the host's exclusive busy action. On the next backend the save
 * first stores a part card, then stages a receipt that refers to the card by the id it got back.
 * Otherwise one part row carries both description and quantity. Either way the workspace is
 * reloaded before the status is set.
 */
#include "shop/sale/new_bike_stock_entry.h"

#include "cache/records/part_stock_record.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/text/typed_decimal.h"
#include "shop/goods/shop_sale_ids.h"
#include "shop/legacy/legacy_part_rows.h"
#include "shop/sale/quick_sale_rules.h"
#include "stock/lines/stock_lines.h"
#include "stock/operations/stock_operations.h"

#include <utility>

namespace nurv {

namespace {

// Holds the shared state by value, so it stays alive while the save is suspended. The name and
// numbers arrive already parsed; the point, article and card saver are read from the state when
// the action runs.
QCoro::Task<void> saveFromDialog(std::shared_ptr<NewShopBikeDialogState> session, std::string name,
                                 std::int64_t quantity, Money purchasePrice, Money sellingPrice) {
    co_await saveNewShopBike(session->host, session->saveShopPartCard, std::move(name), session->point, quantity,
                             session->articleText, purchasePrice, sellingPrice);
}

}  // namespace

QCoro::Task<void> openNewShopBikeDialog(
    ShopSaleHost* host, SaveShopPartCard saveShopPartCard,
    std::function<QCoro::Task<void>(std::shared_ptr<NewShopBikeDialogState>)> show) {
    if (!host->viewMounted()) co_return;
    auto session = std::make_shared<NewShopBikeDialogState>();
    session->host = host;
    session->saveShopPartCard = std::move(saveShopPartCard);
    session->point = host->defaultSalePoint();
    session->scope = host->pointScope();
    co_await show(session);
}

// Blank text passes here because submitNewShopBike turns it into a zero price.
std::optional<std::string> newShopBikePurchasePriceRefusal(const std::string& text) {
    if (trimText(text).empty()) return std::nullopt;
    return typedNonNegativeMoneyRefusal(text);
}

std::optional<std::string> newShopBikeSellingPriceRefusal(const std::string& text) {
    return typedPositiveMoneyRefusal(text, "Укажите цену продажи");
}

void chooseNewShopBikePoint(NewShopBikeDialogState& state, std::int64_t pointId) {
    state.point = salePointById(state.scope, pointId);
    if (state.redraw) state.redraw();
}

QCoro::Task<void> submitNewShopBike(std::shared_ptr<NewShopBikeDialogState> session) {
    NewShopBikeDialogState& s = *session;
    const std::string name = trimText(s.nameText);
    s.error.clear();
    if (name.empty())
        s.error = "Введите название велосипеда";
    else if (!s.point)
        s.error = "Выберите точку магазина";
    // Every number says at once what it cannot take, under its own field.
    s.quantityRefusal = typedQuantityRefusal(s.quantityText);
    s.purchasePriceRefusal = newShopBikePurchasePriceRefusal(s.purchasePriceText);
    s.sellingPriceRefusal = newShopBikeSellingPriceRefusal(s.sellingPriceText);
    // All the number checks have run by now, so one press can mark several fields at once, for
    // example a blank name together with a bad quantity.
    if (!s.error.empty() || s.quantityRefusal || s.purchasePriceRefusal || s.sellingPriceRefusal) {
        if (s.redraw) s.redraw();
        co_return;
    }
    // Dereferenced without a test: any text that drew a refusal has already returned above. The
    // refusal functions and these readers must therefore keep accepting the same texts.
    const std::int64_t quantity = *readTypedQuantity(s.quantityText);
    // An empty purchase price is none paid.
    const Money purchasePrice = trimText(s.purchasePriceText).empty() ? Money() : *readTypedAmount(s.purchasePriceText);
    const Money sellingPrice = *readTypedAmount(s.sellingPriceText);
    ShopSaleHost* host = s.host;
    std::function<QCoro::Task<void>()> action = [session, name, quantity, purchasePrice, sellingPrice] {
        return saveFromDialog(session, name, quantity, purchasePrice, sellingPrice);
    };
    co_await host->runExclusiveBusyAction(action, std::nullopt);
    // The view or the dialog may have gone away during the wait, so both are asked again before
    // closing.
    if (host->viewMounted() && s.mounted && s.close) s.close();
}

QCoro::Task<void> saveNewShopBike(ShopSaleHost* host, SaveShopPartCard saveShopPartCard, std::string name,
                                  std::optional<RentalPoint> point, std::int64_t quantity, std::string article,
                                  Money purchasePrice, Money sellingPrice) {
    if (host->backendKind() == BackendKind::next) {
        // Both refusals come before the card is saved, so neither leaves a card behind without its
        // stock.
        if (quantity > 0 && !point) throw StateError("Для внесения остатка выберите точку хранения.");
        if (!saveShopPartCard) throw StateError("Карточка товара не может быть сохранена.");
        ShopPartCard card{kNewBikesStockCategory, name, point, purchasePrice, sellingPrice, trimText(article)};
        const std::string partId = co_await saveShopPartCard(std::move(card));
        // A quantity of 0 saves the card alone. Above 0 the point is known to be set, which the
        // dereferences below rely on.
        if (quantity > 0) {
            PartStockRecord part;
            part.name = trimText(name);
            part.sku = trimText(article);
            part.category = kNewBikesStockCategory;
            part.point_id = point->id;
            part.point_name = point->name;
            part.purchase_price = purchasePrice;
            part.selling_price = sellingPrice;
            // Ties the receipt to the card just saved; the record is filled by hand from the same
            // values because the workspace is reloaded only at the end.
            part.local_ref = partId;
            stageStockReceipt(*host->operations(), "Остаток внесён при создании карточки магазина.",
                              {StockLineSelection{part, quantity}}, host->clock().now(), randomUuidV4Text(), *point,
                              "Первичное поступление нового велосипеда");
        }
    } else {
        LegacyPartStock change;
        change.category = kNewBikesStockCategory;
        change.deviceId = host->legacyDeviceId();
        change.name = name;
        change.point = point;
        change.purchasePrice = purchasePrice;
        change.sellingPrice = sellingPrice;
        // The whole stock of the new row, not an increase; change.part is left unset because no
        // existing row is being raised.
        change.quantity = quantity;
        change.sku = trimText(article);
        setPartStockQuantity(host->database(), host->clock(), change);
    }
    co_await host->reloadWorkspaceData();
    host->setStatus("Новый велосипед добавлен на остатки магазина");
}

}  // namespace nurv
