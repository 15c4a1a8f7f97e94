// The pure texts of the shop's pictures, catalogue tiles, quick-sale tiles
// and sales history rows, and the loading of a period's sales.

#include "core/async/async_time.h"
#include "core/text/money.h"
#include "core/text/money_format.h"
#include "shop/catalog/shop_catalog_tiles.h"
#include "shop/history/shop_sale_history.h"
#include "shop/pictures/shop_product_images.h"
#include "support/async_test.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace nurv {
namespace {

// The price is given in roubles and stored as Money, so 500 here equals 50000 kopecks in the
// expectations. A price of 0 stands for a part that has no price yet, and a quantity of 0 for one
// that is out of stock. The point name stays unset unless a test fills it in.
PartStockRecord stockPart(std::int64_t id, std::string name, std::string sku, std::string category,
                          std::int64_t quantity, double price) {
    PartStockRecord part;
    part.id = id;
    part.name = std::move(name);
    part.sku = std::move(sku);
    part.category = std::move(category);
    part.quantity = quantity;
    part.selling_price = Money::fromRoubles(price);
    return part;
}

// The kind is chosen apart from the record, so the same stock record can pose as a part, an
// accessory or a new bike. The last slot, the used bike, stays empty.
ShopProduct partProduct(PartStockRecord part, ShopProductKind kind = ShopProductKind::part) {
    return {kind, std::move(part), std::nullopt};
}

// The mirror of partProduct: only the bike slot is filled and the part slot is empty. The default
// price of 0 makes the tile treat the bike as unpriced, and an empty number means that it has no
// inventory number to show or to strip from the title.
ShopProduct usedBike(std::int64_t id, std::string name, std::optional<std::int64_t> number, double price = 0) {
    InventoryItemRecord bike;
    bike.id = id;
    bike.name = std::move(name);
    bike.inventory_number = number;
    bike.price = Money::fromRoubles(price);
    return {ShopProductKind::oldBike, std::nullopt, bike};
}

TEST(ShopProductImages, NetworkPhotosPutPhotoUrlFirstTrimmedWithoutRepeats) {
    ShopProduct bike = usedBike(5, "Городской", 7);
    // The spaces matter: only once they are trimmed does this address equal the third entry of
    // photos, so the repeat is found only if trimming comes before the comparison.
    bike.usedBike->photo_url = " https://photos.example/a.jpg ";
    bike.usedBike->photos = {"https://photos.example/b.jpg", " ", "https://photos.example/a.jpg",
                             "https://photos.example/c.jpg"};
    // Five addresses go in and three come out: the blank one and the repeat are dropped, and the
    // rest keep their order behind photo_url.
    EXPECT_EQ(productNetworkPhotoUrls(bike),
              (std::vector<std::string>{"https://photos.example/a.jpg", "https://photos.example/b.jpg",
                                        "https://photos.example/c.jpg"}));
    // A part carries no used bike record, so the list has to be empty without reading that slot.
    EXPECT_TRUE(productNetworkPhotoUrls(partProduct(stockPart(1, "Цепь", "", "", 1, 1))).empty());
}

TEST(ShopProductImages, PlaceholderIconByKindAndCategoryStem) {
    EXPECT_EQ(shopPlaceholderIcon(usedBike(1, "Велосипед", 1)), ShopPlaceholderIcon::bicycle);
    // The category is empty here, so the bicycle can come only from the kind. For a part the same
    // empty category would give no such hint.
    EXPECT_EQ(shopPlaceholderIcon(partProduct(stockPart(1, "Рама", "", "", 1, 1), ShopProductKind::newBike)),
              ShopPlaceholderIcon::bicycle);
    EXPECT_EQ(
        shopPlaceholderIcon(partProduct(stockPart(1, "Фляга", "", "Аксессуары", 1, 1), ShopProductKind::accessory)),
        ShopPlaceholderIcon::bag);
    // For plain parts the category picks the icon, and several categories share one. "Прочее"
    // matches none of the groups and shows the fallback, the gear.
    const std::vector<std::pair<std::string, ShopPlaceholderIcon>> parts = {
        {"Покрышки", ShopPlaceholderIcon::wheel}, {"Колёса", ShopPlaceholderIcon::wheel},
        {"Камеры", ShopPlaceholderIcon::wheel},   {"Тормоза", ShopPlaceholderIcon::brake},
        {"Цепи", ShopPlaceholderIcon::chain},     {"Кассеты", ShopPlaceholderIcon::chain},
        {"Рули", ShopPlaceholderIcon::adjuster},  {"Сёдла", ShopPlaceholderIcon::adjuster},
        {"Вилки", ShopPlaceholderIcon::tools},    {"Амортизаторы", ShopPlaceholderIcon::tools},
        {"Прочее", ShopPlaceholderIcon::gear},
    };
    // The name is the same neutral word in each row, so a wrong icon points at the category rule.
    // The category is printed because the loop would otherwise not tell which row failed.
    for (const auto& [category, icon] : parts)
        EXPECT_EQ(shopPlaceholderIcon(partProduct(stockPart(1, "Деталь", "", category, 1, 1))), icon) << category;
}

TEST(ShopCatalogTiles, PartWithoutPriceOffersSetPriceOnlyWithPartsServices) {
    // Three pieces in stock and a price of 0: the price is the only thing that keeps this part
    // from being sold.
    const ShopProduct part = partProduct(stockPart(1, "Цепь", "", "Цепи", 3, 0));
    EXPECT_EQ(shopTileCornerBadge(part).text, "3 шт.");
    EXPECT_FALSE(shopTileCornerBadge(part).warning);
    EXPECT_EQ(shopTilePriceText(part), "Без цены");
    // The second argument says that the shop is busy, the third that the parts services are there.
    // Setting a part's price needs those services.
    const ShopTileAction withServices = shopTileAction(part, false, true);
    EXPECT_EQ(withServices.kind, ShopTileAction::Kind::setPrice);
    EXPECT_EQ(withServices.label, "Указать цену");
    EXPECT_TRUE(withServices.enabled);
    // Without the services the tile falls back to the sell action, but disabled, since a part with
    // no price cannot go into the cart.
    const ShopTileAction without = shopTileAction(part, false, false);
    EXPECT_EQ(without.kind, ShopTileAction::Kind::sell);
    EXPECT_EQ(without.label, "В корзину");
    EXPECT_FALSE(without.enabled);
    // Being busy wins even where the price could be set.
    EXPECT_FALSE(shopTileAction(part, true, true).enabled);
}

TEST(ShopCatalogTiles, OutOfStockPartIsWarnedDimmedAndNotSold) {
    // The part has a price, so the disabled button below can come only from the empty stock.
    const ShopProduct part = partProduct(stockPart(1, "Цепь", "", "Цепи", 0, 500));
    EXPECT_EQ(shopTileCornerBadge(part).text, "0 шт.");
    EXPECT_TRUE(shopTileCornerBadge(part).warning);
    EXPECT_TRUE(shopProductOutOfStock(part));
    EXPECT_FALSE(shopTileAction(part, false, true).enabled);
    EXPECT_EQ(shopTilePriceText(part), formatRublesExact(Money::fromKopecks(50000)));
}

TEST(ShopCatalogTiles, UsedBikeShowsItsNumberIsNeverDimmedAndSetsPriceUnlessBusy) {
    const ShopProduct bike = usedBike(5, "Городской", 7);
    // The number is padded to three digits, so 7 reads as 007.
    EXPECT_EQ(shopTileCornerBadge(bike).text, "№ 007");
    // A used bike is a single item and has no quantity of its own. It counts as one piece, which
    // is why it is not dimmed and its stock badge says 1.
    EXPECT_FALSE(shopProductOutOfStock(bike));
    EXPECT_EQ(shopStockBadge(bike).text, "1 шт.");
    // The third argument is false here and the action is still enabled: unlike a part, a bike can
    // be priced without the parts services.
    const ShopTileAction action = shopTileAction(bike, false, false);
    EXPECT_EQ(action.label, "Указать цену");
    EXPECT_TRUE(action.enabled);
    EXPECT_FALSE(shopTileAction(bike, true, false).enabled);
    EXPECT_EQ(shopTileAction(usedBike(5, "Городской", 7, 9000), false, false).label, "Продать");
}

TEST(ShopCatalogTiles, TitleDropsTheBikesOwnNumberOnly) {
    // Each row holds the title, the bike's inventory number and the title shown. The number is cut
    // only from the end, along with a "№" and the blanks before it, and it is compared by value,
    // so both 7 and 007 match 7. A title that would become empty stays whole, as in "№ 007" and
    // "7". In "Горный 12007" the digits form one run, 12007, which is not 7, while in "Горный 12
    // 007" the blank splits them and only 007 goes.
    const std::vector<std::tuple<std::string, std::optional<std::int64_t>, std::string>> cases = {
        {"Городской № 007", 7, "Городской"},
        {"Городской №7", 7, "Городской"},
        {"Городской 007", 7, "Городской"},
        {"Велосипед 17", 7, "Велосипед 17"},
        {"№ 007", 7, "№ 007"},
        {"Городской № 007", std::nullopt, "Городской № 007"},
        {"Городской № 007 синий", 7, "Городской № 007 синий"},
        // After a digit the number starts where no digit stands before it.
        {"Горный 12 007", 7, "Горный 12"},
        {"Горный 12007", 7, "Горный 12007"},
        {"Горный 1 №\t07", 7, "Горный 1"},
        {"Горный 5", 5, "Горный"},
        {"Горный-5", 5, "Горный-"},
        {"Горный 5", 15, "Горный 5"},
        {"Горный 0", 0, "Горный"},
        {"Горный 00", 0, "Горный"},
        {"Горный №", 7, "Горный №"},
        {"7", 7, "7"},
    };
    // The record id is 1 throughout, so a title can match only through the inventory number.
    for (const auto& [title, number, shown] : cases)
        EXPECT_EQ(shopTileTitle(usedBike(1, title, number)), shown) << title;
}

TEST(ShopCatalogTiles, SubtitleJoinsKindSizeAndSku) {
    ShopProduct bike = usedBike(1, "Городской", 7);
    bike.usedBike->size = "M";
    EXPECT_EQ(shopTileSubtitle(bike), "БУ велосипед · размер M");
    // "Без категории" counts as no category, so the word for the kind takes its place.
    EXPECT_EQ(shopTileSubtitle(partProduct(stockPart(1, "Болт", "B-1", "Без категории", 1, 1))), "Запчасть · B-1");
    EXPECT_EQ(
        shopTileSubtitle(partProduct(stockPart(1, "Фляга", "", "Без категории", 1, 1), ShopProductKind::accessory)),
        "Аксессуар");
    // A real category replaces the word for the kind, and the empty SKU leaves no dangling
    // separator.
    EXPECT_EQ(shopTileSubtitle(partProduct(stockPart(1, "Цепь", "", "Цепи", 1, 1))), "Цепи");
}

TEST(ShopCatalogTiles, CartBadgeAndCategoryCounts) {
    EXPECT_EQ(shopTileCartBadgeText(2), "В корзине: 2");
    // An empty cart gives an empty text and not a zero.
    EXPECT_EQ(shopTileCartBadgeText(0), "");
    const std::vector<ShopProduct> products = {usedBike(1, "A", 1), partProduct(stockPart(2, "B", "", "", 1, 1)),
                                               partProduct(stockPart(3, "C", "", "", 1, 1)),
                                               partProduct(stockPart(4, "D", "", "", 1, 1), ShopProductKind::accessory),
                                               partProduct(stockPart(5, "E", "", "", 1, 1), ShopProductKind::newBike)};
    // The first counter is the total and the others split it by kind: 5 = 1 + 1 + 2 + 1, the 2
    // being the plain parts.
    EXPECT_EQ(shopCategoryCounts(products), (std::array<std::size_t, 5>{5, 1, 1, 2, 1}));
    EXPECT_EQ(shopCategoryChipLabel(ShopCatalogFilter::parts, 2), "Запчасти · 2");
    // The accessory is stored in a part record too, so the filter must go by the kind and not by
    // which record is filled. Otherwise it would also turn up among the parts.
    EXPECT_TRUE(shopProductMatchesFilter(products[3], ShopCatalogFilter::accessories));
    EXPECT_FALSE(shopProductMatchesFilter(products[3], ShopCatalogFilter::parts));
}

TEST(QuickSaleTiles, ControlsStopAtTheStockAndWhileBusy) {
    // The first three fields are the input and the rest is what the controls must show.
    struct Case {
        std::int64_t quantity;
        bool canIncrease;
        bool busy;
        bool minus;
        bool plus;
        const char* tooltip;
        bool selected;
    };
    // Minus needs a quantity above 0, plus needs canIncrease, and being busy switches both off.
    // The tooltip follows canIncrease alone and the selection follows the quantity alone, so the
    // busy last row keeps the ordinary tooltip and stays selected.
    const std::vector<Case> cases = {
        {0, true, false, false, true, "Добавить одну штуку", false},
        {1, true, false, true, true, "Добавить одну штуку", true},
        {2, false, false, true, false, "Весь остаток уже выбран", true},
        {0, false, false, false, false, "Весь остаток уже выбран", false},
        {1, true, true, false, false, "Добавить одну штуку", true},
    };
    for (const Case& c : cases) {
        const QuickSaleControls controls = quickSaleControls(c.quantity, c.canIncrease, c.busy);
        EXPECT_EQ(controls.decreaseEnabled, c.minus);
        EXPECT_EQ(controls.increaseEnabled, c.plus);
        EXPECT_EQ(controls.increaseTooltip, c.tooltip);
        EXPECT_EQ(controls.selected, c.selected);
    }
}

TEST(QuickSaleTiles, TitleSizeSubtitleAndKind) {
    EXPECT_EQ(quickSaleTitle(stockPart(1, "  ", "", "", 0, 0)), "Без названия");
    // The first step lies right after 38 characters: 38 still get 12 points and 39 get 11.2, a
    // size that holds up to at least 55.
    EXPECT_DOUBLE_EQ(quickSaleTitlePointSize(std::string(38, 'a')), 12);
    EXPECT_DOUBLE_EQ(quickSaleTitlePointSize("Ц" + std::string(38, 'a')), 11.2);
    EXPECT_DOUBLE_EQ(quickSaleTitlePointSize(std::string(55, 'a')), 11.2);
    // Sixty Cyrillic letters take 120 bytes in UTF-8. The smallest size starts somewhere above 55
    // characters and no later than 60.
    std::string sixty;
    for (int i = 0; i < 60; ++i) sixty += "ы";
    EXPECT_DOUBLE_EQ(quickSaleTitlePointSize(sixty), 10.5);
    PartStockRecord part = stockPart(1, "Фляга", "F-1", "Аксессуары", 2, 300);
    // A missing point is spelled out in words, whereas a missing SKU, tried below, vanishes
    // together with its separator.
    EXPECT_EQ(quickSaleSubtitle(part), "F-1 · точка не указана");
    part.point_name = "Центр";
    part.sku = "";
    EXPECT_EQ(quickSaleSubtitle(part), "Центр");
    // A stock record has no kind, so quickSaleProduct derives it, here from the accessories
    // category.
    EXPECT_EQ(quickSaleProduct(part).kind, ShopProductKind::accessory);
    EXPECT_EQ(shopStockBadge(quickSaleProduct(stockPart(1, "Болт", "", "Крепёж", 0, 1))).text, "0 шт.");
    EXPECT_TRUE(shopStockBadge(quickSaleProduct(stockPart(1, "Болт", "", "Крепёж", 0, 1))).warning);
}

// The status goes in raw, with its blanks and letter case, because cleaning it up is part of what
// the badge is tested for. All entries share one id, as the row texts tested here do not depend on
// it.
ShopSaleHistoryEntry sale(std::string status, bool cancelled = false, bool historical = false) {
    ShopSaleHistoryEntry entry;
    entry.id = "s1";
    entry.status = std::move(status);
    entry.cancelled = cancelled;
    entry.historical = historical;
    return entry;
}

TEST(ShopSaleHistoryRows, StatusBadgeTable) {
    // The order of the rules shows in the first two rows: cancelled wins over historical, and
    // historical wins over the status. Only then is the status read, trimmed and in any letter
    // case. An empty one is treated as still waiting to be synchronised.
    const std::vector<std::tuple<ShopSaleHistoryEntry, std::string, SaleStatusTone>> cases = {
        {sale("applied", true, true), "Отменена", SaleStatusTone::error},
        {sale("applied", false, true), "Историческая запись", SaleStatusTone::neutral},
        {sale(" Applied "), "Синхронизировано", SaleStatusTone::success},
        {sale("DONE"), "Синхронизировано", SaleStatusTone::success},
        {sale("dead_letter"), "Требует внимания", SaleStatusTone::error},
        {sale("retry_exhausted"), "Требует внимания", SaleStatusTone::error},
        {sale("pending"), "Ожидает синхронизации", SaleStatusTone::warning},
        {sale(""), "Ожидает синхронизации", SaleStatusTone::warning},
    };
    for (const auto& [entry, label, tone] : cases) {
        EXPECT_EQ(saleStatusBadge(entry).label, label) << entry.status;
        EXPECT_EQ(saleStatusBadge(entry).tone, tone) << entry.status;
    }
}

TEST(ShopSaleHistoryRows, PaymentWordsAndCorrectionLines) {
    // One entry is reused through the whole test, so each step inherits what it does not set,
    // above all the amount of 500 roubles.
    ShopSaleHistoryEntry entry = sale("applied");
    entry.correctionKind = "top_up";
    entry.correctionMethod = "card";
    entry.correctionAmount = Money::fromKopecks(50000);
    EXPECT_EQ(saleCorrectionLine(entry), "Доплата: " + formatRublesExact(Money::fromKopecks(50000)) + " · карта");
    entry.correctionKind = "refund";
    // A method without a translation of its own is shown as stored.
    entry.correctionMethod = "sbp";
    EXPECT_EQ(saleCorrectionLine(entry), "Возврат: " + formatRublesExact(Money::fromKopecks(50000)) + " · sbp");
    // The amount is still set, yet this line leaves it out: only the way of paying changed.
    entry.correctionKind = "reallocate";
    entry.correctionMethod = "cash";
    EXPECT_EQ(saleCorrectionLine(entry), "Способ оплаты изменён: наличные");
    // The method is trimmed and matched in any letter case, unlike the kind, for which "TOP_UP"
    // below gives no line.
    entry.correctionMethod = " Balance ";
    EXPECT_EQ(saleCorrectionLine(entry), "Способ оплаты изменён: баланс клиента");
    for (const char* kind : {"none", "", "  ", "TOP_UP", "other"}) {
        entry.correctionKind = kind;
        EXPECT_EQ(saleCorrectionLine(entry), "") << kind;
    }
    // The kind is "other" by now, so the reason is shown even when there is no correction line.
    entry.changeReason = "  ошибка кассира ";
    EXPECT_EQ(saleChangeReasonLine(entry), "Причина изменения: ошибка кассира");
    entry.changeReason = " ";
    EXPECT_EQ(saleChangeReasonLine(entry), "");
}

TEST(ShopSaleHistoryRows, DateTimeTextPadsEveryField) {
    // The fields run from the year down to the seconds. They are local time, as is the text, so
    // the expectation does not hang on the time zone of the machine.
    const Instant date = *Instant::fromLocalFields({2026, 3, 5, 9, 4, 0});
    EXPECT_EQ(saleDateTimeText(date), "05.03.2026 · 09:04");
}

// Stands in for a slow server: it stays suspended until the test moves the fake clock on by a
// second, which lets the test look at the state in between. The list is taken by value and lives
// in the coroutine's frame across the wait. The clock is only a pointer and must outlive the task.
QCoro::Task<std::vector<ShopSaleHistoryEntry>> salesAfterADelay(Clock* clock, std::vector<ShopSaleHistoryEntry> sales) {
    co_await sleepFor(clock, std::chrono::seconds(1));
    co_return sales;
}

// The co_await makes this a coroutine, so the exception is kept in the task and reaches whoever
// awaits it, after the delay, as a failed request would.
QCoro::Task<std::vector<ShopSaleHistoryEntry>> failingSales(Clock* clock) {
    co_await sleepFor(clock, std::chrono::seconds(1));
    throw std::runtime_error("сервер недоступен");
}

TEST(ShopSalesHistoryLoading, NoLoaderSaysSoAndMarksLoaded) {
    ShopSalesHistory history(nullptr);
    // An old entry is put in first, so that the empty list below shows that it was cleared.
    history.salesHistory = {sale("applied")};
    testing::runTask(loadSalesHistoryForPeriod(&history));
    EXPECT_TRUE(history.salesHistory.empty());
    // Loaded is set although nothing was fetched: the attempt is over and the message gives the
    // outcome.
    EXPECT_TRUE(history.salesHistoryLoaded);
    EXPECT_FALSE(history.salesHistoryLoading);
    EXPECT_EQ(history.salesHistoryMessage, "История продаж недоступна для этого типа подключения.");
}

TEST(ShopSalesHistoryLoading, LoadsThePeriodAndKeepsTheListOnInvalidDateOrFailure) {
    testing::FakeClock clock;
    // Holds the period the loader was last called with. After a reset, an empty value proves that
    // the loader was not called.
    std::optional<std::pair<Instant, Instant>> asked;
    // The loader captures this by reference, so flipping it changes what the next request does.
    bool fail = false;
    ShopSalesHistory history(
        [&](Instant from, Instant to) {
            asked = std::make_pair(from, to);
            return fail ? failingSales(&clock) : salesAfterADelay(&clock, {sale("applied"), sale("pending")});
        },
        clock);
    history.periodFrom = "01.01.2026";
    history.periodTo = "31.01.2026";
    // The task runs up to its first wait, so the loading flag can be seen before the clock moves.
    // Running it to its end here would wait for a clock that nobody advances.
    testing::StartedTask<void> load(loadSalesHistoryForPeriod(&history));
    EXPECT_TRUE(history.salesHistoryLoading);
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(testing::spinUntil([&] { return load.done(); }));
    ASSERT_TRUE(asked);
    // The period starts at local midnight of its first day.
    EXPECT_EQ(asked->first, *Instant::fromLocalFields({2026, 1, 1, 0, 0, 0}));
    EXPECT_EQ(history.salesHistory.size(), 2u);
    EXPECT_TRUE(history.salesHistoryLoaded);
    EXPECT_FALSE(history.salesHistoryLoading);

    asked.reset();
    // There is no 32nd day, so the period is refused before the loader is asked. Nothing waits for
    // the fake clock, and the task can simply be run to its end.
    history.periodFrom = "32.01.2026";
    testing::runTask(loadSalesHistoryForPeriod(&history));
    EXPECT_FALSE(asked);
    EXPECT_EQ(history.salesHistoryMessage, "Выберите корректный период.");
    EXPECT_EQ(history.salesHistory.size(), 2u);

    // A valid date has to be put back, or the load would stop at the check of the period and never
    // reach the failing loader.
    history.periodFrom = "01.01.2026";
    fail = true;
    testing::StartedTask<void> failing(loadSalesHistoryForPeriod(&history));
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(testing::spinUntil([&] { return failing.done(); }));
    EXPECT_EQ(history.salesHistoryMessage, "Не удалось открыть историю: сервер недоступен");
    // The two sales of the first load survive both the wrong date and the failure.
    EXPECT_EQ(history.salesHistory.size(), 2u);
    EXPECT_FALSE(history.salesHistoryLoading);
}

TEST(ShopSalesHistoryLoading, AnAnswerAfterTheScreenClosedIsDropped) {
    testing::FakeClock clock;
    // Created with new so that it can be destroyed in the middle of a request. The clock is
    // declared first and outlives both the object and the task.
    auto* history =
        new ShopSalesHistory([&](Instant, Instant) { return salesAfterADelay(&clock, {sale("applied")}); }, clock);
    history->periodFrom = "01.01.2026";
    history->periodTo = "02.01.2026";
    testing::StartedTask<void> load(loadSalesHistoryForPeriod(history));
    // This also destroys the loader. The request under way does not depend on it, since
    // salesAfterADelay keeps its arguments in its own frame.
    delete history;
    clock.advance(std::chrono::seconds(1));
    // The task must still come to its end, and without touching the deleted history. There is no
    // state left to inspect, so finishing is all that can be checked.
    EXPECT_TRUE(testing::spinUntil([&] { return load.done(); }));
}

}  // namespace
}  // namespace nurv
