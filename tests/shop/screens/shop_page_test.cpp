// The shop page over scripted services: the cart's point and stock notices,
// its checkout answers and list, the table's least width, the history's
// quick range and hidden actions, and the product card's photo controls and
// narrow layout.

#include "core/base/errors.h"
#include "core/text/flexible_date.h"
#include "core/text/money.h"
#include "core/text/money_format.h"
#include "shop/screens/shop_sale_correction_dialog.h"
#include "shop/screens/shop_screen.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/stepped_animation_driver.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/theme/app_colors.h"
#include "ui/ui_screenshots.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace nurv::testing {
namespace shop_page_test {

// The reference ends in 10 + id, which keeps the last group at twelve digits for small ids: id 1
// ends in 11 and id 2 in 12. The sale lines in the correction tests name goods by these
// references, so a change here must be made there too.
PartStockRecord good(std::int64_t id, std::string name, std::int64_t quantity, double price, std::string point) {
    PartStockRecord p;
    p.id = id;
    p.name = std::move(name);
    p.category = "Аксессуары";
    p.quantity = quantity;
    p.selling_price = Money::fromRoubles(price);
    p.point_name = std::move(point);
    p.local_ref = "99999999-0000-4000-8000-0000000000" + std::to_string(10 + id);
    return p;
}

// These small coroutines stand in for the services. Their arguments are taken by value and so live
// in the coroutine's own frame, whatever happens to the caller's copies.
QCoro::Task<bool> answer(bool saved) { co_return saved; }
// The co_return after the throw is never reached, but it makes this function a coroutine. The
// exception is then kept in the task and comes out where the task is awaited, as a failed network
// call would, instead of at the call itself.
QCoro::Task<bool> refuse() {
    throw std::runtime_error("сеть");
    co_return false;
}
// The step is written to the caller's list, which has to outlive the task; sharing one list with
// the history loader lets a test check the order of the two.
QCoro::Task<void> note(std::vector<std::string>* steps) {
    steps->push_back("reload");
    co_return;
}
QCoro::Task<std::vector<ShopSaleHistoryEntry>> sales(std::vector<ShopSaleHistoryEntry> list) { co_return list; }

class ShopPageTest : public ::testing::Test {
protected:
    // Visible dialogs are rejected first and the events run, so that code waiting for their
    // answers can finish while the screen still exists. The screen is destroyed last; the other
    // order would leave dialogs open over a page that is gone.
    void TearDown() override {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible())
                dialog->done(QDialog::Rejected);
        spinPending();
        screen.reset();
    }
    // The default stock is chosen for the cart's rules: the two goods lie at different points, and
    // the first has a single unit, so one click on it uses up its stock.
    void open(ShopScreenServices services = {}) {
        openWith(std::move(services), {good(1, "Фляга", 1, 500, "Набережная"), good(2, "Насос", 3, 1200, "Центр")});
    }
    // The clock is set here on the moved-in services, so tests leave it empty. An ASSERT in this
    // helper ends the helper and not the test that called it.
    void openWith(ShopScreenServices services, std::vector<PartStockRecord> parts) {
        ShopScreenInputs inputs;
        inputs.workspace.parts = std::move(parts);
        services.clock = &clock;
        screen = std::make_unique<ShopScreen>(inputs, std::move(services));
        screen->resize(1280, 800);
        screen->show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(screen.get()));
        spinPending();
    }
    // A missing label and a hidden one both give an empty string, so a text left over in a hidden
    // notice is not taken for a current one.
    QString notice() const {
        auto* label = screen->findChild<QLabel*>(QStringLiteral("shop-notice"));
        return label != nullptr && label->isVisible() ? label->text() : QString();
    }
    // More than one button may carry a name, for instance in a layout that is not shown, so the
    // visible one is picked. Null therefore means absent or hidden, and the tests rely on that to
    // check that an action is not offered.
    QPushButton* button(const QString& key) const {
        for (QPushButton* found : screen->findChildren<QPushButton*>(key))
            if (found->isVisible()) return found;
        return nullptr;
    }
    // A null widget, which is what the button lookup gives for a hidden one, is reported as a
    // failure here instead of being clicked. Events are run afterwards so the caller sees the
    // settled page.
    void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton);
        spinPending();
    }

    // The services hold a pointer to this clock. Members are destroyed in reverse order, so it
    // must stay declared before the screen to outlive it.
    FakeClock clock;
    std::unique_ptr<ShopScreen> screen;
};

// The cart is compared as pairs of product id and quantity, so {1, 1} is one unit of product 1.
TEST_F(ShopPageTest, TheCartKeepsToOnePointAndToTheStock) {
    open();
    // An empty cart offers no checkout; the button appears with the first unit.
    EXPECT_EQ(button(QStringLiteral("shop-cart-checkout")), nullptr);
    click(button(QStringLiteral("shop-product-sell:accessory:1")));
    EXPECT_EQ(screen->state().cart, (AccessoryCart{{1, 1}}));
    ASSERT_NE(button(QStringLiteral("shop-cart-checkout")), nullptr);
    // Product 2 is kept at another point than product 1, so the click is answered with a notice
    // and the cart stays as it was.
    click(button(QStringLiteral("shop-product-sell:accessory:2")));
    EXPECT_EQ(notice(), QStringLiteral("В корзине товары другой точки. Сначала оформите или очистите корзину."));
    // The last unit is in the cart: one more is refused.
    screen->addToCart(screen->catalog()[1].part.value());
    EXPECT_EQ(notice(), QStringLiteral("Больше нет в наличии."));
    // Neither refusal changed the cart: still one unit of product 1, and nothing of product 2.
    EXPECT_EQ(screen->state().cart, (AccessoryCart{{1, 1}}));
    click(button(QStringLiteral("shop-cart-clear")));
    EXPECT_TRUE(screen->state().cart.empty());
}

TEST_F(ShopPageTest, TheCheckoutEmptiesTheCartOnlyAfterASale) {
    // The script of the three checkouts in order: 0 closes the sale unsold, 1 sells, 2 throws.
    // Another click on checkout would need another entry, since the index simply moves on with
    // each call.
    std::vector<int> answers = {0, 1, 2};
    ShopScreenServices services;
    std::size_t call = 0;
    // The lambda refers to the locals of this test, so each checkout has to finish before the test
    // ends; the click helper runs the events for that.
    services.sellCart = [&](AccessoryCart) {
        const int kind = answers[call++];
        return kind == 2 ? refuse() : answer(kind == 1);
    };
    open(std::move(services));
    // The catalogue is ordered by name, so «Насос» comes first and index 1 is «Фляга», the product
    // with id 1. The cart check below confirms it.
    screen->addToCart(screen->catalog()[1].part.value());
    spinPending();
    // Closing the sale without selling leaves the cart.
    click(button(QStringLiteral("shop-cart-checkout")));
    EXPECT_EQ(screen->state().cart, (AccessoryCart{{1, 1}}));
    // The flag has to fall after an unsold checkout as well, or the next press could not start a
    // new one.
    EXPECT_FALSE(screen->state().checkoutInProgress);
    // The second answer is true, a completed sale, and this is the one outcome of the three that
    // empties the cart.
    click(button(QStringLiteral("shop-cart-checkout")));
    EXPECT_TRUE(screen->state().cart.empty());
    screen->addToCart(screen->catalog()[1].part.value());
    spinPending();
    click(button(QStringLiteral("shop-cart-checkout")));
    // An exception leaves the outcome unknown: the sale may have been stored before the failure.
    // So the cart is kept, and the operator is told to check the result before trying again.
    EXPECT_EQ(notice(), QStringLiteral("Проверьте результат оформления и очередь синхронизации перед повтором."));
    EXPECT_FALSE(screen->state().cart.empty());
}

// The cart holds one unit, so a single minus brings the quantity to zero; the row must then go
// away and the product must leave the cart, with no zero entry left behind.
TEST_F(ShopPageTest, MinusOnTheLastUnitTakesTheRowOutOfTheList) {
    open();
    screen->addToCart(screen->catalog()[1].part.value());
    spinPending();
    click(button(QStringLiteral("shop-cart-items")));
    QWidget* row = nullptr;
    // The predicate also assigns the row it finds, so after a successful wait the pointer is set.
    ASSERT_TRUE(spinUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && (row = top->findChild<QWidget*>(QStringLiteral("shop-cart-row:1")))) return true;
        return false;
    }));
    // The window is taken from the row before the click, because the row may be deleted by it. The
    // wait that follows looks the row up by name in the window and does not touch the old pointer.
    QWidget* window = row->window();
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("shop-cart-minus:1")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return window->findChild<QWidget*>(QStringLiteral("shop-cart-row:1")) == nullptr; }));
    EXPECT_TRUE(screen->state().cart.empty());
}

TEST_F(ShopPageTest, ANarrowWindowKeepsTheTable860Wide) {
    open();
    screen->resize(700, 600);
    click(button(QStringLiteral("shop-layout-toggle")));
    // The tooltip names the layout the button would switch to, so an offer of cards shows that the
    // table is now on.
    EXPECT_EQ(button(QStringLiteral("shop-layout-toggle"))->toolTip(), QStringLiteral("Показать карточки"));
    QWidget* table = nullptr;
    // The assignment inside the predicate is intended: the wait ends when the lookup gives a
    // widget, and the pointer is kept for the width checks.
    ASSERT_TRUE(spinUntil([&] { return (table = screen->findChild<QWidget*>(QStringLiteral("shop-table"))); }));
    // The page is as narrow as its toolbars allow; the table never goes
    // below 860 and otherwise takes the products' width.
    const int available = screen->findChild<QWidget*>(QStringLiteral("shop-products"))->width();
    EXPECT_GE(table->width(), 860);
    // Four pixels are left free beside the table. With 700 available the result is max(860, 696) =
    // 860; with 1000 it is 996.
    EXPECT_EQ(table->width(), std::max(860, available - 4));
}

// One list of steps is written by both the reload and the history loader, which lets the last
// check see their order and not just how often each ran.
TEST_F(ShopPageTest, AllTimeReloadsFrom2020AndActionsAreHiddenFromNonAdministrators) {
    ShopSaleJournalEntry sale;
    sale.id = "bbbbbbbb-0000-4000-8000-000000000001";
    sale.totalAmount = Money::fromRoubles(500);
    sale.occurredAt = clock.now();
    std::vector<std::pair<std::string, std::string>> periods;
    std::vector<std::string> steps;
    ShopScreenServices services;
    services.reloadLocalData = [&] { return note(&steps); };
    // The period is noted as two day strings, because the test cares which days were asked for and
    // not about the time within them.
    services.historyLoader = [&](Instant from, Instant to) {
        steps.push_back("history");
        periods.emplace_back(formatDateDayMonthYear(from), formatDateDayMonthYear(to));
        // The conversion takes a list of journal entries and gives a list back, so one entry is
        // wrapped and its first result taken out.
        return sales({shopSalesHistoryOf({sale}).front()});
    };
    open(std::move(services));
    click(button(QStringLiteral("shop-view-history")));
    ASSERT_TRUE(spinUntil([&] { return screen->history().salesHistoryLoaded; }));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("shop-subtitle"))->text(), QStringLiteral("продаж 1"));
    // The lookup also gives null for a button that exists but is hidden, so these two checks cover
    // both ways of withholding the actions.
    EXPECT_EQ(button(QStringLiteral("edit-shop-sale:") + QString::fromStdString(sale.id)), nullptr);
    EXPECT_EQ(button(QStringLiteral("cancel-shop-sale:") + QString::fromStdString(sale.id)), nullptr);
    click(button(QStringLiteral("shop-history-all-time")));
    // Opening the history made the first load, so the second recorded period belongs to the press
    // on «all time».
    ASSERT_TRUE(spinUntil([&] { return periods.size() == 2; }));
    const std::string today = formatDateDayMonthYear(clock.now().toLocal());
    EXPECT_EQ(periods.back(), std::make_pair(std::string("01.01.2020"), today));
    // The field has to show the new start as well; otherwise the page would list one period and
    // display another.
    EXPECT_EQ(screen->findChild<QLineEdit*>(QStringLiteral("shop-history-from"))->text(), QStringLiteral("01.01.2020"));
    // «Обновить» reads the workspace again, then the history.
    click(button(QStringLiteral("shop-history-refresh")));
    ASSERT_TRUE(spinUntil([&] { return steps.size() == 4; }));
    // The first two entries are the opening and the «all time» load. The refresh adds "reload" and
    // then "history"; the other way round, the history would be read from data not yet renewed.
    EXPECT_EQ(steps, (std::vector<std::string>{"history", "history", "reload", "history"}));
}

// A page built anew while the section stays shown (a theme switch does)
// takes over the history's search and period: at once with the history
// shown, and when its history page is first shown (it is not filled
// before) with the catalogue shown.
TEST_F(ShopPageTest, APageBuiltAnewTakesOverTheHistorysSearchAndPeriod) {
    ShopScreenServices services;
    // The loader captures nothing, so the services can be copied freely for the pages built below.
    services.historyLoader = [](Instant, Instant) { return sales({}); };
    open(services);
    click(button(QStringLiteral("shop-view-history")));
    ASSERT_TRUE(spinUntil([&] { return screen->history().salesHistoryLoaded; }));
    click(button(QStringLiteral("shop-history-all-time")));
    // The loaded flag is already true from the first load and would not show the end of this one,
    // so the wait is on the loading flag.
    ASSERT_TRUE(spinUntil([&] { return !screen->history().salesHistoryLoading; }));
    screen->findChild<QLineEdit*>(QStringLiteral("shop-history-search"))->setText(QStringLiteral("Фляга"));
    // The order matters: the first page is still on its history after the steps above, and the
    // second pass switches it to the catalogue before the new page is built.
    for (const bool historyShown : {true, false}) {
        SCOPED_TRACE(historyShown);
        if (!historyShown) click(button(QStringLiteral("shop-view-catalog")));
        ShopScreenServices again = services;
        // The screen was opened with its own copy of the services, and the clock was set on that
        // copy, so it must be set again here.
        again.clock = &clock;
        ShopScreenInputs inputs;
        inputs.workspace.parts = {good(1, "Фляга", 1, 500, "Набережная")};
        ShopScreen next(inputs, again);
        // The state is taken over before the page is shown, so it already has the search, the
        // period and the section when it first appears.
        next.adoptStateFrom(*screen);
        next.resize(1280, 800);
        next.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&next));
        spinPending();
        if (!historyShown) {
            // With the catalogue taken over, the history's fields do not exist yet. The click then
            // builds them, and they must come up with the saved values and not with defaults.
            EXPECT_EQ(next.findChild<QLineEdit*>(QStringLiteral("shop-history-search")), nullptr);
            // The shared button lookup searches the fixture's screen, so the new page's button has
            // to be found on the page itself.
            QTest::mouseClick(next.findChild<QPushButton*>(QStringLiteral("shop-view-history")), Qt::LeftButton);
            spinPending();
        }
        auto* search = next.findChild<QLineEdit*>(QStringLiteral("shop-history-search"));
        ASSERT_NE(search, nullptr);
        EXPECT_TRUE(search->isVisible());
        EXPECT_EQ(search->text(), QStringLiteral("Фляга"));
        EXPECT_EQ(next.findChild<QLineEdit*>(QStringLiteral("shop-history-from"))->text(),
                  QStringLiteral("01.01.2020"));
        // The loader gives an empty list, and the count must still be shown, as zero.
        EXPECT_EQ(next.findChild<QLabel*>(QStringLiteral("shop-subtitle"))->text(), QStringLiteral("продаж 0"));
    }
}

// The row widgets of the history shown: objects named "shop-history:<id>".
std::vector<QString> historyRowsBuilt(const QWidget& screen) {
    // Only direct children of the list are read, so a named widget inside a row is not counted as
    // a row. With no list built the result is empty, which lets a caller poll it at any time.
    std::vector<QString> keys;
    const QWidget* list = screen.findChild<QWidget*>(QStringLiteral("shop-history-list"));
    if (list == nullptr) return keys;
    for (const QWidget* row : list->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (row->objectName().startsWith(QStringLiteral("shop-history:"))) keys.push_back(row->objectName());
    return keys;
}

TEST_F(ShopPageTest, TheHistoryBuildsItsRowsAPageAtATimeAsItIsScrolledToTheEnd) {
    // Two pages and a few rows more, newest first as the journal gives them.
    std::vector<ShopSaleHistoryEntry> history;
    // Five rows beyond two full pages give a last page that is only partly filled, so the end of
    // the list is tested too.
    const std::size_t count = 2 * kShopHistoryPageRows + 5;
    for (std::size_t i = 0; i < count; ++i) {
        ShopSaleJournalEntry sale;
        // Adding i to a twelve-digit number keeps the last group of the id at twelve digits
        // without padding: i = 7 gives 100000000007.
        sale.id = "bbbbbbbb-0000-4000-8000-" + std::to_string(100000000000 + i);
        // Every sale has its own amount, so the total on the last row can be tied to one
        // particular sale.
        sale.totalAmount = Money::fromRoubles(100 + static_cast<double>(i));
        sale.occurredAt = clock.now();
        history.push_back(shopSalesHistoryOf({sale}).front());
    }
    ShopScreenServices services;
    services.historyLoader = [&](Instant, Instant) { return sales(history); };
    open(std::move(services));
    click(button(QStringLiteral("shop-view-history")));
    ASSERT_TRUE(spinUntil([&] { return screen->history().salesHistoryLoaded; }));
    spinPending();
    // The figure counts every sale of the period; one page of rows is built.
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("shop-subtitle"))->text(),
              QStringLiteral("продаж %1").arg(count));
    std::vector<QString> expected;
    for (const ShopSaleHistoryEntry& entry : history)
        expected.push_back(QStringLiteral("shop-history:") + QString::fromStdString(entry.id));
    // The subtitle counts the whole period while the list holds the first page alone, in the order
    // the loader gave.
    EXPECT_EQ(historyRowsBuilt(*screen),
              std::vector<QString>(expected.begin(), expected.begin() + kShopHistoryPageRows));
    auto* area = screen->findChild<QScrollArea*>(QStringLiteral("shop-history-scroll"));
    ASSERT_NE(area, nullptr);
    QScrollBar* bar = area->verticalScrollBar();
    // The last position scrolled to. A maximum beyond it shows that the rows added since have been
    // laid out; moving the bar earlier would leave it where it already was and ask for no new
    // page.
    int scrolledTo = 0;
    for (std::size_t page = 2; page <= 3; ++page) {
        // Once the rows built last are laid out, the bar is moved to the end.
        ASSERT_TRUE(spinUntil([&] { return bar->maximum() > scrolledTo; })) << page;
        scrolledTo = bar->maximum();
        bar->setValue(scrolledTo);
        // With P rows a page, the second turn expects min(2P + 5, 2P) = 2P rows, and the third
        // min(2P + 5, 3P), which is every sale as long as a page holds at least five.
        const std::size_t built = std::min(count, page * kShopHistoryPageRows);
        ASSERT_TRUE(spinUntil([&] { return historyRowsBuilt(*screen).size() == built; }))
            << page << ": " << historyRowsBuilt(*screen).size();
    }
    EXPECT_EQ(historyRowsBuilt(*screen), expected);
    const QString last = QString::fromStdString(history.back().id);
    auto* total = screen->findChild<QLabel*>(QStringLiteral("shop-history-total:") + last);
    ASSERT_NE(total, nullptr);
    // The last sale has i = count - 1, so its amount is 100 + count - 1 roubles. This shows that
    // the final rows carry their own data and not merely the right names.
    EXPECT_EQ(total->text(),
              QString::fromStdString(formatRublesExact(Money::fromRoubles(100 + static_cast<double>(count - 1)))));
}

// The products a layout has built, by key, in the order they were built: the
// direct children of the container whose names start with the prefix.
std::vector<QString> productsBuilt(const QWidget& screen, const QString& container, const QString& prefix) {
    // The prefix is cut from each name and the rest is the product's key, so cards and table rows
    // can be compared with the same list of keys. Other children of the container are passed over.
    std::vector<QString> keys;
    const QWidget* list = screen.findChild<QWidget*>(container);
    if (list == nullptr) return keys;
    for (const QWidget* child : list->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->objectName().startsWith(prefix)) keys.push_back(child->objectName().mid(prefix.size()));
    return keys;
}

TEST_F(ShopPageTest, TheCatalogueBuildsTheTilesAndRowsTheViewReachesAndMoreAsItIsScrolled) {
    // Far more goods than a view shows, in catalogue order by their names.
    constexpr int kGoods = 300;
    std::vector<PartStockRecord> parts;
    for (int i = 1; i <= kGoods; ++i) {
        // The number is padded to three digits by adding 1000 and dropping the first character: 7
        // becomes 1007 and then "007". Without the padding, sorting by name would put 10 before 2.
        const std::string number = std::to_string(1000 + i).substr(1);
        parts.push_back(good(i, "Фляга " + number, 2, 500, "Набережная"));
    }
    openWith({}, std::move(parts));
    std::vector<QString> expected;
    for (const ShopProduct& product : screen->catalog())
        expected.push_back(QString::fromStdString(shopProductKey(product)));
    // The expected keys come from the screen's own catalogue, so this makes sure that no product
    // was dropped before the layouts are compared with it.
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kGoods));
    auto* area = screen->findChild<QScrollArea*>(QStringLiteral("shop-products"));
    ASSERT_NE(area, nullptr);
    struct Layout {
        const char* container;
        const char* prefix;
    };
    for (const Layout layout :
         {Layout{"shop-card-grid", "shop-product:"}, Layout{"shop-table", "shop-table-action:"}}) {
        const QString container = QString::fromLatin1(layout.container);
        const QString prefix = QString::fromLatin1(layout.prefix);
        // The cards are the first layout shown, so the toggle is pressed for the table alone.
        if (container == QStringLiteral("shop-table")) click(button(QStringLiteral("shop-layout-toggle")));
        ASSERT_TRUE(spinUntil([&] { return screen->findChild<QWidget*>(container) != nullptr; })) << layout.container;
        spinPending();
        // The first rows fill the view and stop well short of the whole stock.
        const auto lastBuiltBottom = [&] {
            // The bottom edge of the last product built, in the container's coordinates. It is -1
            // while nothing is built, which is below any view height and so keeps the wait going.
            const QWidget* list = screen->findChild<QWidget*>(container);
            const std::vector<QString> built = productsBuilt(*screen, container, prefix);
            const QWidget* last = built.empty() ? nullptr : list->findChild<QWidget*>(prefix + built.back());
            return last == nullptr ? -1 : last->mapTo(list, QPoint(0, last->height())).y();
        };
        // Building may take several turns of the event loop, so the test waits until the products
        // reach down to the height of the view before it counts them.
        EXPECT_TRUE(spinUntil([&] { return lastBuiltBottom() >= area->viewport()->height(); })) << layout.container;
        const std::vector<QString> first = productsBuilt(*screen, container, prefix);
        ASSERT_FALSE(first.empty()) << layout.container;
        // Fewer than 150 of the 300 products may exist at this point; building them all at once
        // would fail here.
        EXPECT_LT(first.size(), expected.size() / 2) << layout.container;
        // What is built must be the beginning of the catalogue, without gaps or a different order.
        EXPECT_EQ(first, std::vector<QString>(expected.begin(), expected.begin() + first.size())) << layout.container;
        // Held at the end as it grows, the list grows to every product.
        QScrollBar* bar = area->verticalScrollBar();
        std::size_t built = first.size();
        // Each turn has to add at least one product or its wait fails, so 300 turns are enough for
        // any size of step, and the loop cannot run on without end.
        for (int turn = 0; turn < kGoods && built < expected.size(); ++turn) {
            // The bar is moved again at every poll, because its maximum grows as new products are
            // laid out and an earlier end is soon no longer the end.
            ASSERT_TRUE(spinUntil([&] {
                bar->setValue(bar->maximum());
                return productsBuilt(*screen, container, prefix).size() > built;
            })) << layout.container
                << ": " << built;
            built = productsBuilt(*screen, container, prefix).size();
        }
        EXPECT_EQ(productsBuilt(*screen, container, prefix), expected) << layout.container;
    }
}

// Without a price the part costs 0 and selling is switched off, so the one flag gives the card of
// a good that cannot be sold.
ShopProductCardInputs cardOf(std::vector<std::string> assets, bool priced = true) {
    ShopProductCardInputs inputs;
    PartStockRecord part = good(1, "Цепь KMC X10", 2, priced ? 2500 : 0, "Набережная");
    inputs.product = ShopProduct{ShopProductKind::part, part, std::nullopt};
    inputs.assetPaths = std::move(assets);
    inputs.canSell = priced;
    return inputs;
}

TEST_F(ShopPageTest, TheProductCardsPhotoControls) {
    const std::string picture = "assets/images/shop_parts/kmc-x10.png";
    // Four paths are given but the badge below counts three: the last names no picture that can be
    // shown, and it must not become an empty page. The card has no parent, so the pointer owns it.
    std::unique_ptr<QWidget> card(buildShopProductCard(cardOf({picture, picture, picture, "assets/none.png"}), 900));
    card->resize(900, 640);
    card->show();
    spinPending();
    auto* previous = card->findChild<QPushButton*>(QStringLiteral("shop-product-card-previous"));
    auto* next = card->findChild<QPushButton*>(QStringLiteral("shop-product-card-next"));
    auto* badge = card->findChild<QLabel*>(QStringLiteral("shop-product-card-badge"));
    ASSERT_NE(previous, nullptr);
    // The card opens on its first photo, so there is nothing to go back to.
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_EQ(badge->text(), QStringLiteral("1 / 3"));
    // The next page slides in within 180 ms.
    SteppedAnimationDriver driver;
    QWidget* pages = card->findChild<QWidget*>(QStringLiteral("shop-product-card-pages"));
    // The pages lie side by side on one strip, the first direct child of the page area. Its x
    // tells which page is in view: 0 for the first, minus one width for the second.
    QWidget* strip = pages->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).front();
    QTest::mouseClick(next, Qt::LeftButton);
    // The badge follows the click at once, before the slide has moved.
    EXPECT_EQ(badge->text(), QStringLiteral("2 / 3"));
    // After 100 of the 180 ms the strip must be on its way, strictly between the two pages. The
    // next 100 ms take it past the end, where it must rest at exactly one width.
    driver.advanceMs(100);
    EXPECT_LT(strip->x(), 0);
    EXPECT_GT(strip->x(), -pages->width());
    driver.advanceMs(100);
    EXPECT_EQ(strip->x(), -pages->width());
    QTest::mouseClick(next, Qt::LeftButton);
    driver.advanceMs(200);
    EXPECT_EQ(badge->text(), QStringLiteral("3 / 3"));
    // The third page is the last: the strip rests at two widths, the control forward is switched
    // off and the one back is now enabled.
    EXPECT_EQ(strip->x(), -2 * pages->width());
    EXPECT_FALSE(next->isEnabled());
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_NE(card->findChild<QWidget*>(QStringLiteral("shop-product-card-wide")), nullptr);

    // One photo: neither control nor badge; no photo: the placeholder.
    std::unique_ptr<QWidget> single(buildShopProductCard(cardOf({picture}), 900));
    EXPECT_EQ(single->findChild<QPushButton*>(QStringLiteral("shop-product-card-next")), nullptr);
    EXPECT_EQ(single->findChild<QLabel*>(QStringLiteral("shop-product-card-badge")), nullptr);
    // This card has no photos and no price, and its 600 width, against 900 above, selects the
    // narrow layout.
    std::unique_ptr<QWidget> none(buildShopProductCard(cardOf({}, false), 600));
    none->resize(600, 640);
    none->show();
    spinPending();
    EXPECT_EQ(none->findChild<QWidget*>(QStringLiteral("shop-product-card-pages")), nullptr);
    EXPECT_NE(none->findChild<QWidget*>(QStringLiteral("shop-product-card-narrow")), nullptr);
    EXPECT_FALSE(none->findChild<QPushButton*>(QStringLiteral("shop-product-card-sell"))->isEnabled());
    // The text for a missing price is looked for among all the labels of the card, so the check
    // does not depend on which label shows it.
    bool priceShown = false;
    for (QLabel* label : none->findChildren<QLabel*>()) priceShown = priceShown || label->text() == "не задана";
    EXPECT_TRUE(priceShown);
}

// The window of the dialog whose body has that name, or none.
QWidget* dialogOf(const QString& body) {
    // The search goes through every visible window, because the body is a widget within the dialog
    // and the caller needs the window around it. Null also serves as the sign that a dialog has
    // closed.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            if (QWidget* found = top->findChild<QWidget*>(body)) return found->window();
    return nullptr;
}

// The assertion returns from this helper alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
// stop the test when the dialog does not come up. The body's name is added to the message to tell
// which one was awaited.
void shot(const QString& body, const QString& name, bool dark) {
    QWidget* window = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (window = dialogOf(body)) != nullptr; })) << body.toStdString();
    spinPending();
    window->repaint();
    EXPECT_TRUE(saveScreenshot(*window, name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"))));
}

// If the dialog is already gone the cast gives null and nothing is rejected. The wait makes sure
// the window has really left before the caller goes on.
void closeDialogOf(const QString& body) {
    if (auto* dialog = qobject_cast<QDialog*>(dialogOf(body))) dialog->reject();
    ASSERT_TRUE(spinUntil([&] { return dialogOf(body) == nullptr; }));
}

// The screenshot test does not confirm its correction, but the dialog is still given a service to
// hold.
QCoro::Task<void> noCorrection(ShopSaleJournalEntry, ShopSaleCorrectionResult) { co_return; }

// The result is stored before the refusal is thrown, so a failed attempt is recorded too and the
// test can count both. The arguments are kept in the coroutine's frame, while the lambda that
// calls it is a plain function passing them on.
QCoro::Task<void> recordCorrection(std::vector<ShopSaleCorrectionResult>* results, bool refuse,
                                   ShopSaleCorrectionResult result) {
    results->push_back(result);
    if (refuse) throw StateError("Продажа уже отменена.");
    co_return;
}

TEST_F(ShopPageTest, ACancellationHandsBackTheRefundMethodAndAFailureIsShown) {
    open();
    ShopSaleJournalEntry sale;
    sale.id = "bbbbbbbb-0000-4000-8000-000000000001";
    sale.totalAmount = Money::fromRoubles(1000);
    sale.clientId = "cccccccc-0000-4000-8000-000000000001";
    // The sale has a client, one line of stock and a payment by transfer; the first and the last
    // decide which refund methods are offered and which one is chosen at the start.
    sale.stockLines = {{"99999999-0000-4000-8000-000000000011", 1, ""}};
    sale.ledgerLines = {{"", Money::fromRoubles(1000), "", "Перевод"}};
    EmployeeRecord seller;
    seller.id = 2;
    seller.name = "Смирнова Ольга";
    std::vector<ShopSaleCorrectionResult> results;
    int reloads = 0;
    // The same dialog is driven twice: first with a service that accepts the cancellation, then
    // with one that refuses it.
    for (const bool refuse : {false, true}) {
        ShopSaleCorrectionContext context;
        context.employees = {seller};
        context.goodsText = "Фляга × 1";
        context.correctSale = [&results, refuse](ShopSaleJournalEntry, ShopSaleCorrectionResult result) {
            return recordCorrection(&results, refuse, std::move(result));
        };
        // Runs after an accepted cancellation; the count at the end shows that a refused one does
        // not reach it.
        context.afterSuccess = [&reloads]() -> QCoro::Task<void> {
            ++reloads;
            co_return;
        };
        // The task is dropped on purpose: it goes on by itself while the test works the window and
        // follows it by what is on screen. The flag true asks for a cancellation, false for a
        // correction.
        static_cast<void>(openShopSaleCorrection(QPointer<QWidget>(screen.get()), sale, true, context));
        const QString key = QStringLiteral("shop-sale-cancel-dialog");
        ASSERT_TRUE(spinUntil([&] { return dialogOf(key) != nullptr; }));
        QWidget* window = dialogOf(key);
        auto* method = window->findChild<QComboBox*>(QStringLiteral("shop-sale-cancel-refund-method"));
        ASSERT_NE(method, nullptr);
        // A transfer is refunded in cash; a sale with a client may go to the balance.
        EXPECT_EQ(method->currentData().toString(), QStringLiteral("cash"));
        EXPECT_EQ(method->itemText(method->count() - 1), QStringLiteral("На баланс клиента"));
        // A cancellation gives no choice of amount, so the field for the total must not be built
        // at all.
        EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("shop-sale-correction-total")), nullptr);
        method->setCurrentIndex(1);
        // Setting the index from code does not emit activated, which Qt sends for a choice made by
        // the user, so it is sent by hand for the dialog to take in the new method.
        emit method->activated(1);
        // Two characters are too few for a reason: «ок» is turned down with a message and the
        // dialog stays open, while «ок!» with three is accepted below.
        window->findChild<QPlainTextEdit*>(QStringLiteral("shop-sale-correction-reason"))->setPlainText("ок");
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("confirm-shop-sale-cancel")), Qt::LeftButton);
        EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("shop-sale-correction-message"))->text(),
                  QStringLiteral("Проверь сумму и укажи причину."));
        window->findChild<QPlainTextEdit*>(QStringLiteral("shop-sale-correction-reason"))->setPlainText("ок!");
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("confirm-shop-sale-cancel")), Qt::LeftButton);
        // The dialog closes in both passes; a refusal is reported in a window of its own, which
        // appears afterwards.
        ASSERT_TRUE(spinUntil([&] { return dialogOf(key) == nullptr; }));
        if (refuse) {
            const QString failure = QStringLiteral("shop-sale-correction-failure");
            ASSERT_TRUE(spinUntil([&] { return dialogOf(failure) != nullptr; }));
            EXPECT_EQ(dialogOf(failure)->windowTitle(), QStringLiteral("Продажа не отменена"));
            // The text of the error thrown by the service reaches the operator unchanged.
            EXPECT_EQ(
                dialogOf(failure)->findChild<QLabel*>(QStringLiteral("shop-sale-correction-failure-text"))->text(),
                QStringLiteral("Продажа уже отменена."));
            ASSERT_NO_FATAL_FAILURE(closeDialogOf(failure));
        }
    }
    // One result for each pass. The attempt refused for its short reason never reached the
    // service, or there would be more.
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].isCancel);
    // A cancellation carries a zero amount and no lines; the flag alone says that the whole sale
    // is undone.
    EXPECT_EQ(results[0].amount, Money());
    EXPECT_TRUE(results[0].lines.empty());
    // Index 1 of the refund methods is the card. The choice made in the dialog is handed back, and
    // not the cash it started with.
    EXPECT_EQ(results[0].paymentMethod, "card");
    EXPECT_EQ(results[0].reason, "ок!");
    // Two attempts but one reload: the refused cancellation changed nothing that would need
    // reading again.
    EXPECT_EQ(reloads, 1);
}

TEST_F(ShopPageTest, DialogScreenshotsInBothModes) {
    const std::string picture = "assets/images/shop_parts/kmc-x10.png";
    for (const bool dark : {false, true}) {
        // The mode is set before the screen is opened, so the page and the dialogs over it are
        // built in its colours.
        setAppDarkMode(dark);
        open();
        screen->addToCart(screen->catalog()[1].part.value());
        spinPending();
        click(button(QStringLiteral("shop-cart-items")));
        ASSERT_NO_FATAL_FAILURE(shot(QStringLiteral("shop-cart-dialog"), QStringLiteral("shop_cart_dialog"), dark));
        ASSERT_NO_FATAL_FAILURE(closeDialogOf(QStringLiteral("shop-cart-dialog")));

        // Two photos make the controls and the badge appear in the picture; the description and
        // the article number fill the parts of the card that a plain good leaves empty.
        ShopProductCardInputs card = cardOf({picture, picture});
        card.product.part->description = "Цепь на 10 скоростей, 116 звеньев, с замком.";
        card.product.part->sku = "KMC-X10";
        static_cast<void>(showShopProductCard(QPointer<QWidget>(screen.get()), card));
        ASSERT_NO_FATAL_FAILURE(shot(QStringLiteral("shop-product-card"), QStringLiteral("product_card"), dark));
        ASSERT_NO_FATAL_FAILURE(closeDialogOf(QStringLiteral("shop-product-card")));

        ShopSaleJournalEntry sale;
        sale.id = "bbbbbbbb-0000-4000-8000-000000000001";
        // The total agrees with the lines: one bottle at 500 and two pumps at 1200 make 2900. The
        // references ending in 11 and 12 are those of goods 1 and 2 in the context below.
        sale.totalAmount = Money::fromRoubles(2900);
        sale.stockLines = {{"99999999-0000-4000-8000-000000000011", 1, ""},
                           {"99999999-0000-4000-8000-000000000012", 2, ""}};
        sale.ledgerLines = {{"Магазин: аксессуары", Money::fromRoubles(2900), "", "cash"}};
        EmployeeRecord seller;
        seller.id = 2;
        seller.name = "Смирнова Ольга";
        seller.local_ref = "aaaaaaaa-0000-4000-8000-000000000002";
        ShopSaleCorrectionContext context;
        // The goods share the point named in the context. The third is not part of the sale.
        context.parts = {good(1, "Фляга Elite 750 мл", 1, 500, "Набережная"),
                         good(2, "Насос Topeak Mini", 3, 1200, "Набережная"),
                         good(3, "Цепь KMC X10", 4, 2500, "Набережная")};
        context.employees = {seller};
        context.salePointName = "Набережная";
        context.goodsText = "Фляга Elite 750 мл × 1, Насос Topeak Mini × 2";
        context.correctSale = noCorrection;
        static_cast<void>(openShopSaleCorrection(QPointer<QWidget>(screen.get()), sale, false, context));
        const QString key = QStringLiteral("shop-sale-correction-dialog");
        ASSERT_TRUE(spinUntil([&] { return dialogOf(key) != nullptr; }));
        // One press takes the pumps from two to one, so the picture shows a correction in progress
        // that matches the reason typed in below.
        QTest::mouseClick(dialogOf(key)->findChild<QPushButton*>(
                              QStringLiteral("shop-sale-part-minus:99999999-0000-4000-8000-000000000012")),
                          Qt::LeftButton);
        spinPending();
        dialogOf(key)
            ->findChild<QPlainTextEdit*>(QStringLiteral("shop-sale-correction-reason"))
            ->setPlainText(QStringLiteral("Клиент вернул один насос"));
        ASSERT_NO_FATAL_FAILURE(shot(key, QStringLiteral("shop_sale_correction_dialog"), dark));
        // The picker opens over the correction dialog, which stays up beneath it.
        QTest::mouseClick(dialogOf(key)->findChild<QPushButton*>(QStringLiteral("shop-sale-add-part")), Qt::LeftButton);
        const QString picker = QStringLiteral("sale-correction-part-picker");
        ASSERT_NO_FATAL_FAILURE(shot(picker, QStringLiteral("sale_correction_part_picker"), dark));
        // The picker is closed first because it lies on top and was opened from the other dialog,
        // which is still needed until the picker has gone.
        ASSERT_NO_FATAL_FAILURE(closeDialogOf(picker));
        ASSERT_NO_FATAL_FAILURE(closeDialogOf(key));
        // The page is destroyed before the next pass changes the mode, so the second set of
        // pictures comes from a page built anew.
        screen.reset();
    }
    // The mode outlives the fixture, so it is returned to light for the tests that run later.
    setAppDarkMode(false);
}

}  // namespace shop_page_test
}  // namespace nurv::testing
