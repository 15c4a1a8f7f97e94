// The shop's views: tiles, chips, quick-sale tiles and history rows found by
// their keys and driven with QTest, the picture's fallback order against the
// fake server, the dark dimming on pixels and the screenshots.

#include "core/net/app_http_client.h"
#include "shop/pictures/shop_product_images.h"
#include "shop/screens/quick_sale_tile.h"
#include "shop/screens/shop_catalog_views.h"
#include "shop/screens/shop_product_image.h"
#include "shop/screens/shop_sale_row.h"
#include "shop/screens/shop_view_style.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/ui_screenshots.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdlib>
#include <map>

namespace nurv::testing {
namespace {

// Builds stock parts, used bikes and sale rows in memory, hands them to the shop widgets and reads
// the outcome back through object names, mouse clicks and grabbed pixels. Callbacks write into
// local vectors and counters, so a check sees both whether an action ran and which record it was
// given. The colour set is state shared by all widgets, so the fixture puts it back to light
// around each test. Pictures load and quick-sale tiles rebuild only while the event loop runs, so
// those tests spin it between an action and its check. The picture tests extend the fixture with a
// fake clock and server and compare the paths requested with the expected order.
PartStockRecord stockPart(std::int64_t id, std::string name, std::string category, std::int64_t quantity, double price,
                          std::string sku = "", std::string point = "") {
    PartStockRecord part;
    part.id = id;
    part.name = std::move(name);
    part.category = std::move(category);
    part.quantity = quantity;
    part.selling_price = Money::fromRoubles(price);
    part.sku = std::move(sku);
    part.point_name = std::move(point);
    return part;
}

// Fills only the part side of the product and leaves the bike side empty. The kind also goes into
// the object names: id 1 gives "part:1" by default and "accessory:1" for an accessory.
ShopProduct partProduct(PartStockRecord part, ShopProductKind kind = ShopProductKind::part) {
    return {kind, std::move(part), std::nullopt};
}

// The inventory number is stored apart from the name, so a test can give a name that already ends
// with its number. Size and point are the same for every bike built here.
ShopProduct usedBike(std::int64_t id, std::string name, std::int64_t number, double price) {
    InventoryItemRecord bike;
    bike.id = id;
    bike.name = std::move(name);
    bike.inventory_number = number;
    bike.price = Money::fromRoubles(price);
    bike.size = "M";
    bike.point_name = "Набережная";
    return {ShopProductKind::oldBike, std::nullopt, bike};
}

// Looks a widget up by object name and records a failure if it is missing. EXPECT is used because
// ASSERT returns without a value and so does not compile in a function that returns one. Callers
// that dereference the result rely on the widget being there; checks that something is absent call
// findChild directly.
template <typename T>
T* child(QWidget& root, const QString& key) {
    T* found = root.findChild<T*>(key);
    EXPECT_NE(found, nullptr) << key.toStdString();
    return found;
}

class ShopScreensTest : public ::testing::Test {
protected:
    // Resetting on both sides means a test that switches to dark, or stops halfway through, does
    // not change the colours the next one sees.
    void SetUp() override { setAppDarkMode(false); }
    void TearDown() override { setAppDarkMode(false); }
};

// Both tiles show the same part with a price of 0 and differ only in the fourth input. With it
// true the tile offers the button for setting a price; with it false that button is not built and
// the sell button is there instead, but disabled.
TEST_F(ShopScreensTest, PartWithoutPriceSetsPriceOnlyWithPartsServices) {
    std::vector<std::int64_t> priced;
    ShopProductTileActions actions;
    actions.editPartCard = [&](const PartStockRecord& part) { priced.push_back(part.id); };
    ShopProductTile tile({partProduct(stockPart(42, "Цепь КМС", "Цепи", 3, 0)), 0, false, true, std::nullopt}, actions);
    tile.resize(240, 280);
    tile.show();
    EXPECT_EQ(child<QLabel>(tile, "shop-product-quantity:part:42")->text(), QStringLiteral("3 шт."));
    EXPECT_EQ(child<QLabel>(tile, "shop-product-price:part:42")->text(), QStringLiteral("Без цены"));
    auto* setPrice = child<QPushButton>(tile, "shop-product-set-price:part:42");
    EXPECT_EQ(setPrice->text(), QStringLiteral("Указать цену"));
    QTest::mouseClick(setPrice, Qt::LeftButton);
    // The callback receives the whole stock record, so the recorded id 42 shows that the click
    // passed on the part of this tile.
    EXPECT_EQ(priced, std::vector<std::int64_t>{42});

    ShopProductTile without({partProduct(stockPart(42, "Цепь КМС", "Цепи", 3, 0)), 0, false, false, std::nullopt},
                            actions);
    EXPECT_EQ(without.findChild<QPushButton*>("shop-product-set-price:part:42"), nullptr);
    auto* sell = child<QPushButton>(without, "shop-product-sell:part:42");
    EXPECT_EQ(sell->text(), QStringLiteral("В корзину"));
    EXPECT_FALSE(sell->isEnabled());
}

// Covers three states in turn: a part with zero stock, a bike without a price, and a part already
// in the cart.
TEST_F(ShopScreensTest, BadgesDimmingAndCartFollowTheProduct) {
    ShopProductTile empty({partProduct(stockPart(1, "Фляга", "Аксессуары", 0, 500), ShopProductKind::accessory), 0,
                           false, true, std::nullopt},
                          {});
    auto* quantity = child<QLabel>(empty, "shop-product-quantity:accessory:1");
    EXPECT_EQ(quantity->text(), QStringLiteral("0 шт."));
    // Dimming is a graphics effect with its own object name, so it can be found without looking at
    // pixels.
    EXPECT_NE(empty.findChild<QGraphicsOpacityEffect*>("shop-product-dim:accessory:1"), nullptr);
    EXPECT_FALSE(child<QPushButton>(empty, "shop-product-sell:accessory:1")->isEnabled());

    std::vector<std::int64_t> soldBikes;
    ShopProductTileActions actions;
    actions.onSellUsedBike = [&](const InventoryItemRecord& bike) { soldBikes.push_back(bike.id); };
    // The fourth input is false here, yet the bike still gets a button for setting a price, and
    // that button calls onSellUsedBike. For bikes the button therefore does not depend on that
    // flag.
    ShopProductTile bike({usedBike(9, "Городской № 007", 7, 0), 0, false, false, std::nullopt}, actions);
    EXPECT_EQ(child<QLabel>(bike, "shop-product-number:oldBike:9")->text(), QStringLiteral("№ 007"));
    // The number is shown once: the name "Городской № 007" with inventory number 7 gives the title
    // "Городской" and a separate label "№ 007".
    EXPECT_EQ(child<QLabel>(bike, "shop-product-title:oldBike:9")->text(), QStringLiteral("Городской"));
    EXPECT_EQ(child<QLabel>(bike, "shop-product-point:oldBike:9")->text(), QStringLiteral("Набережная"));
    // The search has no name, so no opacity effect of any kind may exist: a missing price does not
    // dim a bike the way zero stock dims a part.
    EXPECT_EQ(bike.findChild<QGraphicsOpacityEffect*>(), nullptr);
    QTest::mouseClick(child<QPushButton>(bike, "shop-product-set-price:oldBike:9"), Qt::LeftButton);
    EXPECT_EQ(soldBikes, std::vector<std::int64_t>{9});

    ShopProductTile inCart({partProduct(stockPart(5, "Камера 26", "Камеры", 4, 350)), 2, false, true, std::nullopt},
                           {});
    EXPECT_EQ(child<QLabel>(inCart, "shop-product-in-cart:part:5")->text(), QStringLiteral("В корзине: 2"));
    EXPECT_EQ(inCart.findChild<QLabel*>("shop-product-point:part:5"), nullptr);  // point unknown
}

// A frame painted by paintShopCardFrame, beside one styled by setShopCardFrame.
class PaintedCardFrame : public QWidget {
public:
    explicit PaintedCardFrame(ShopCardFrameLook look) : look_(std::move(look)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintShopCardFrame(painter, QRectF(rect()), look_);
    }

private:
    ShopCardFrameLook look_;
};

// The card frame drawn over the page background, at the tile's size.
QImage cardFrameImage(QWidget* frame) {
    // The layout makes the frame a child of this local page, so the frame is deleted when the
    // function returns. Callers pass a fresh widget and must not use it afterwards.
    QWidget page;
    fillWithPageBackground(page);
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(10, 10, 10, 10);
    column->addWidget(frame);
    // The page of 250 × 290 less margins of 10 leaves exactly 230 × 270, so the frame covers x 10
    // to 239 and y 10 to 279. The pixel checks depend on these numbers.
    frame->setFixedSize(230, 270);
    page.resize(250, 290);
    // Both frames are converted to the same format without alpha, so the comparison is about
    // visible colour only. Grabbing renders the page without showing it.
    return page.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Pixels whose channels differ by more than the tolerance, outside the
// squares of the rounded corners (or inside them only) of the frame at
// (10, 10) 230 × 270.
int differingPixels(const QImage& a, const QImage& b, int tolerance, bool corners) {
    // The limits are one-sided, so each square also takes in the page margin beside it. The top
    // left one, for instance, is x 0 to 21 by y 0 to 21: the margin of 10 plus 12 pixels of the
    // frame.
    const auto inCorner = [](int x, int y) {
        const bool left = x < 10 + 12;
        const bool right = x >= 240 - 12;
        const bool top = y < 10 + 12;
        const bool bottom = y >= 280 - 12;
        return (left || right) && (top || bottom);
    };
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            // Each pixel belongs to exactly one of the two groups, so a call with false and a call
            // with true together cover the whole image.
            if (inCorner(x, y) != corners) continue;
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            // The comparison is strict, so a tolerance of 0 counts any difference at all. The
            // second image is read at the coordinates of the first, which is why the sizes must be
            // checked before calling this.
            if (std::abs(p.red() - q.red()) > tolerance || std::abs(p.green() - q.green()) > tolerance ||
                std::abs(p.blue() - q.blue()) > tolerance)
                ++count;
        }
    return count;
}

TEST_F(ShopScreensTest, ThePaintedCardFrameMatchesTheStyledOneAndKeepsTheTileInsideItsBorder) {
    const AppColors& colors = currentAppColors();
    struct Case {
        double border;
        QColor borderColour;
        std::int64_t inCart;
    };
    // The first case is the thin border of a tile outside the cart, the second the thicker primary
    // border of a tile with 3 in the cart. The tile built further down gets only the cart quantity
    // and has to arrive at the same border width from it.
    for (const Case& c : {Case{1, colors.border, 0}, Case{2, colors.primary, 3}}) {
        auto* styled = new QWidget();
        setShopCardFrame(styled, colors.surface, c.border, c.borderColour);
        const QImage reference = cardFrameImage(styled);
        const QImage painted = cardFrameImage(new PaintedCardFrame({colors.surface, c.border, c.borderColour}));
        ASSERT_EQ(reference.size(), painted.size());
        // The edges and the fill are the same; in the corners a few pixels
        // of the curve's antialiasing differ.
        EXPECT_EQ(differingPixels(reference, painted, 0, false), 0) << c.border;
        // Up to 16 corner pixels may differ by more than 24 in a channel, but none by more than
        // 96. This lets the edge smoothing vary while a wrong radius or a missing corner would
        // still show up.
        EXPECT_LE(differingPixels(reference, painted, 24, true), 16) << c.border;
        EXPECT_EQ(differingPixels(reference, painted, 96, true), 0) << c.border;
        // Column 10 is the outermost column of the frame's left border at a height away from the
        // corners; (120, 150) lies in the fill.
        EXPECT_EQ(painted.pixelColor(10, 150), reference.pixelColor(10, 150)) << c.border;
        EXPECT_EQ(painted.pixelColor(120, 150), colors.surface) << c.border;

        // The tile's content starts inside the border, as the styled frame
        // kept it.
        ShopProductTile tile(
            {partProduct(stockPart(5, "Камера 26", "Камеры", 4, 350)), c.inCart, false, true, std::nullopt}, {});
        // The geometry read below is settled only after the tile has its size, is shown and
        // pending events have run.
        tile.resize(230, 270);
        tile.show();
        spinPending();
        const auto* preview = child<QWidget>(tile, "shop-product-preview:part:5");
        // The preview starts one pixel inside the border: at (2, 2) for a border of 1 and at (3,
        // 3) for a border of 2. The same gap on the right gives widths of 226 and 224.
        EXPECT_EQ(preview->geometry().topLeft(), QPoint(static_cast<int>(c.border) + 1, static_cast<int>(c.border) + 1))
            << c.border;
        EXPECT_EQ(preview->width(), 230 - 2 * (static_cast<int>(c.border) + 1)) << c.border;
        // An empty style sheet shows that the frame is painted by the tile itself and not styled.
        EXPECT_TRUE(tile.styleSheet().isEmpty());
    }
}

// A switch of the colour set repaints a tile already built in the new set.
TEST_F(ShopScreensTest, ThePaintedCardFrameFollowsASwitchOfTheColourSet) {
    ShopProductTile tile({partProduct(stockPart(5, "Камера 26", "Камеры", 4, 350)), 0, false, true, std::nullopt}, {});
    tile.resize(230, 270);
    tile.show();
    spinPending();
    // The fixture starts in light, so going to dark and then back to light checks the switch in
    // both directions on one and the same tile.
    for (const bool dark : {true, false}) {
        setAppDarkMode(dark);
        spinPending();
        const QImage shown = tile.grab().toImage();
        // With nothing in the cart the border is one pixel wide, so column 0 is border. The second
        // point lies near the bottom edge, inside the border, where the fill is visible.
        EXPECT_EQ(shown.pixelColor(0, 150), currentAppColors().border) << dark;
        EXPECT_EQ(shown.pixelColor(115, 262), currentAppColors().surface) << dark;
    }
}

TEST_F(ShopScreensTest, BusyScreenDisablesSellingAndViewChipsButATapOpensTheCard) {
    std::vector<std::pair<std::string, bool>> opened;
    std::vector<ShopView> views;
    QWidget screen;
    auto* column = new QVBoxLayout(&screen);
    // The second argument is false, which disables the view chips in the same way as the busy flag
    // of the tiles disables their buttons.
    column->addWidget(new ShopViewTabs(ShopView::catalog, false, [&](ShopView view) { views.push_back(view); }));
    ShopProductTileActions actions;
    int added = 0;
    actions.onAddToCart = [&](const PartStockRecord&) { ++added; };
    std::vector<std::string> cardPictures;
    // Two picture paths are offered, but only the one whose file name matches the product "Цепь"
    // may reach the card. The check on cardPictures below relies on the second one being filtered
    // out.
    actions.productCard = ShopProductCardContext{
        std::vector<std::string>{"assets/images/shop_parts/цепь.png", "assets/images/shop_parts/other.png"},
        std::nullopt, [&](ShopProductCardInputs card) {
            opened.emplace_back(shopProductKey(card.product), card.canSell);
            cardPictures = card.assetPaths;
        }};
    // The mix brings up different buttons: a part with a price, a part without one and a bike with
    // one. The loop below then checks whichever buttons these tiles built.
    const std::vector<ShopProduct> products = {partProduct(stockPart(1, "Цепь", "Цепи", 3, 900)),
                                               partProduct(stockPart(2, "Тормоз", "Тормоза", 3, 0)),
                                               usedBike(3, "Горный", 12, 15000)};
    std::vector<ShopProductTile*> tiles;
    for (const ShopProduct& product : products) {
        tiles.push_back(new ShopProductTile({product, 0, true, true, std::nullopt}, actions));
        tiles.back()->setFixedSize(230, 280);
        column->addWidget(tiles.back());
    }
    screen.show();
    // Goes through the buttons by key prefix instead of naming them, so a new tile or view button
    // that follows the naming is covered as well.
    for (QPushButton* button : screen.findChildren<QPushButton*>()) {
        const QString key = button->objectName();
        if (key.startsWith("shop-product-") || key.startsWith("shop-view-")) {
            EXPECT_FALSE(button->isEnabled()) << key.toStdString();
        }
    }
    QTest::mouseClick(child<QPushButton>(screen, "shop-view-history"), Qt::LeftButton);
    EXPECT_TRUE(views.empty());
    // The click is sent to the tile itself and not to a button in it. The card still opens while
    // the screen is busy, but it is told that selling is not allowed, hence the false in the
    // expected pair.
    QTest::mouseClick(tiles[0], Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(opened, (std::vector<std::pair<std::string, bool>>{{"part:1", false}}));
    EXPECT_EQ(cardPictures, std::vector<std::string>{"assets/images/shop_parts/цепь.png"});
    EXPECT_EQ(added, 0);

    // The same product and actions with only the busy flag cleared. This shows that the flag, and
    // not the price or the stock, blocked the sale above.
    ShopProductTile idle({products[0], 0, false, true, std::nullopt}, actions);
    idle.show();
    QTest::mouseClick(child<QPushButton>(idle, "shop-product-sell:part:1"), Qt::LeftButton);
    EXPECT_EQ(added, 1);
    ShopViewTabs tabs(ShopView::catalog, true, [&](ShopView view) { views.push_back(view); });
    QTest::mouseClick(child<QPushButton>(tabs, "shop-view-history"), Qt::LeftButton);
    EXPECT_EQ(views, std::vector<ShopView>{ShopView::history});
}

TEST_F(ShopScreensTest, CategoryChipsShowCountsAndSelect) {
    std::vector<ShopCatalogFilter> chosen;
    // The first count is the total, 5 = 1 + 1 + 2 + 1, and the fourth is the one the parts chip
    // shows as 2.
    ShopCategoryChips chips(ShopCatalogFilter::all, {5, 1, 1, 2, 1}, true,
                            [&](ShopCatalogFilter filter) { chosen.push_back(filter); });
    EXPECT_EQ(child<QPushButton>(chips, "shop-category:parts")->text(), QStringLiteral("Запчасти · 2"));
    QTest::mouseClick(child<QPushButton>(chips, "shop-category:accessories"), Qt::LeftButton);
    EXPECT_EQ(chosen, std::vector<ShopCatalogFilter>{ShopCatalogFilter::accessories});
    ShopCategoryChips busy(ShopCatalogFilter::all, {5, 1, 1, 2, 1}, false,
                           [&](ShopCatalogFilter f) { chosen.push_back(f); });
    QTest::mouseClick(child<QPushButton>(busy, "shop-category:parts"), Qt::LeftButton);
    // The size is still 1 from the first set of chips, so the click on the disabled set added
    // nothing.
    EXPECT_EQ(chosen.size(), 1u);
}

// The sale dialog's part: the cart by part id, one tile rebuilt per change.
struct QuickSaleCart {
    PartStockRecord part;
    // A part that is not in the cart has no entry; a zero is not stored. The test relies on this
    // when it expects the map to be empty.
    std::map<std::int64_t, std::int64_t> cart;
    bool busy = false;
    std::unique_ptr<QuickSaleTile> tile;

    std::int64_t quantity() const { return cart.count(part.id) ? cart.at(part.id) : 0; }
    // Replaces the tile with one built from the current cart, so pointers to the old tile or its
    // buttons are invalid afterwards. The callbacks capture this, so the struct must stay in place
    // while a tile or a queued change exists.
    void rebuild() {
        const std::int64_t inCart = quantity();
        // The fourth input says whether one more may be added: with a stock of 2 it is true for 0
        // and 1 in the cart and false for 2. With a stock of 0 it is false from the start.
        QuickSaleTileInputs inputs{part, inCart, busy, inCart < part.quantity, nullptr, nullptr};
        inputs.onIncrease = [this, inCart] {
            // The callback comes from the tile that rebuild() is about to delete. The zero timer
            // puts the change off until the event loop runs again, after the tile has finished
            // handling the click; rebuilding at once would destroy it in the middle of its own
            // event.
            QTimer::singleShot(0, [this, inCart] {
                cart[part.id] = inCart + 1;
                rebuild();
            });
        };
        inputs.onDecrease = [this, inCart] {
            QTimer::singleShot(0, [this, inCart] {
                // Going down from 1 removes the entry instead of storing 0, and the same branch
                // keeps a quantity of 0 from becoming negative.
                if (inCart <= 1)
                    cart.erase(part.id);
                else
                    cart[part.id] = inCart - 1;
                rebuild();
            });
        };
        tile = std::make_unique<QuickSaleTile>(std::move(inputs));
        tile->resize(280, 146);
        tile->show();
    }
    // Clicks a point on the tile's own surface and then runs the queued change, so on return the
    // cart and the new tile are up to date.
    void tapTile() {
        QTest::mouseClick(tile.get(), Qt::LeftButton, {}, QPoint(120, 10));
        spinPending();
    }
};

// Follows one part with a stock of 2 up to its limit, back down to nothing and then through the
// busy state.
TEST_F(ShopScreensTest, QuickSalePlusStopsAtTheStock) {
    QuickSaleCart dialog{stockPart(7, "Покрышка 26x2.10", "Покрышки", 2, 1200, "KT-2610", "Центр")};
    dialog.rebuild();
    dialog.tapTile();
    dialog.tapTile();
    EXPECT_EQ(dialog.quantity(), 2);
    // The button is looked up only after the taps, since each change replaced the tile and its
    // buttons.
    auto* plus = child<QToolButton>(*dialog.tile, "quick-shop-sale-increase:7");
    EXPECT_FALSE(plus->isEnabled());
    EXPECT_EQ(plus->toolTip(), QStringLiteral("Весь остаток уже выбран"));
    dialog.tapTile();
    EXPECT_EQ(dialog.quantity(), 2);
    EXPECT_EQ(child<QLabel>(*dialog.tile, "quick-shop-sale-quantity:7")->text(), QStringLiteral("2"));

    // Two steps lead from 2 to 1 to 0. Events are run after each click so that the next lookup
    // finds the button of the rebuilt tile.
    QTest::mouseClick(child<QToolButton>(*dialog.tile, "quick-shop-sale-decrease:7"), Qt::LeftButton);
    spinPending();
    QTest::mouseClick(child<QToolButton>(*dialog.tile, "quick-shop-sale-decrease:7"), Qt::LeftButton);
    spinPending();
    EXPECT_EQ(dialog.quantity(), 0);
    EXPECT_TRUE(dialog.cart.empty());
    EXPECT_FALSE(child<QToolButton>(*dialog.tile, "quick-shop-sale-decrease:7")->isEnabled());
    // A tap on the disabled minus is not a tap on the tile.
    QTest::mouseClick(child<QToolButton>(*dialog.tile, "quick-shop-sale-decrease:7"), Qt::LeftButton);
    spinPending();
    EXPECT_EQ(dialog.quantity(), 0);

    dialog.busy = true;
    // One in the cart out of a stock of 2 would normally allow both plus and minus, so only the
    // busy flag can be what disables them here.
    dialog.cart[7] = 1;
    dialog.rebuild();
    EXPECT_FALSE(child<QToolButton>(*dialog.tile, "quick-shop-sale-increase:7")->isEnabled());
    EXPECT_FALSE(child<QToolButton>(*dialog.tile, "quick-shop-sale-decrease:7")->isEnabled());
    dialog.tapTile();
    EXPECT_EQ(dialog.quantity(), 1);
}

TEST_F(ShopScreensTest, QuickSaleOutOfStockAndLongNames) {
    // An empty name checks the replacement title, and a stock of 0 checks that plus is off before
    // anything has been added.
    QuickSaleCart dialog{stockPart(8, std::string(), "Крепёж", 0, 50)};
    dialog.rebuild();
    EXPECT_EQ(child<QLabel>(*dialog.tile, "quick-shop-sale-stock:8")->text(), QStringLiteral("0 шт."));
    EXPECT_EQ(child<QLabel>(*dialog.tile, "quick-shop-sale-title:8")->text(), QStringLiteral("Без названия"));
    dialog.tapTile();
    EXPECT_EQ(dialog.quantity(), 0);
    EXPECT_FALSE(child<QToolButton>(*dialog.tile, "quick-shop-sale-increase:8")->isEnabled());

    QString sixty;
    // Six times the word with its space is 6 × 9 = 54 characters, and the digits bring it to 60.
    // The size counts UTF-16 units, so each Cyrillic letter is one.
    for (int i = 0; i < 6; ++i) sixty += QStringLiteral("Покрышка ");
    sixty += QStringLiteral("123456");
    ASSERT_EQ(sixty.size(), 60);
    QuickSaleCart long_{stockPart(9, sixty.toStdString(), "Покрышки", 3, 50)};
    long_.rebuild();
    auto* title = child<QLabel>(*long_.tile, "quick-shop-sale-title:9");
    EXPECT_DOUBLE_EQ(title->font().pointSizeF(), 10.5);
    // The limit is six lines of the label's own font plus 2 pixels, so it follows the font metrics
    // of the machine running the test.
    EXPECT_LE(title->maximumHeight(), QFontMetrics(title->font()).lineSpacing() * 6 + 2);
}

ShopSaleRowInputs saleRow(std::string id, bool canEdit) {
    ShopSaleRowInputs inputs;
    inputs.entry.id = std::move(id);
    // Built from local date fields, so the row shows 14:05 whatever time zone the test runs in.
    // The result is an optional, dereferenced directly because these fields form a valid date.
    inputs.entry.date = *Instant::fromLocalFields({2026, 1, 15, 14, 5, 0});
    inputs.entry.total = Money::fromKopecks(240000);
    // The spaces and the capital letter are deliberate: the row is still expected to show this
    // status as synchronised.
    inputs.entry.status = " Applied ";
    inputs.title = "Камера 26 × 2, Фляга";
    inputs.payment = "наличные";
    inputs.point = "Центр";
    inputs.employee = "Ирина С.";
    inputs.canEdit = canEdit;
    return inputs;
}

TEST_F(ShopScreensTest, HistoryRowActionsRunTheirCallbacks) {
    std::vector<std::string> calls;
    ShopSaleRowInputs inputs = saleRow("s-17", true);
    inputs.entry.correctionKind = "top_up";
    inputs.entry.correctionMethod = "card";
    inputs.entry.correctionAmount = Money::fromKopecks(50000);
    inputs.entry.changeReason = "добавили флягу";
    inputs.onEdit = [&] { calls.push_back("edit"); };
    inputs.onCancel = [&] { calls.push_back("cancel"); };
    inputs.onReprintReceipt = [&] { calls.push_back("receipt"); };
    ShopSaleRow row(inputs);
    row.show();
    EXPECT_EQ(child<QLabel>(row, "shop-history-status:s-17")->text(), QStringLiteral("Синхронизировано"));
    EXPECT_EQ(child<QLabel>(row, "shop-history-date:s-17")->text(), QStringLiteral("15.01.2026 · 14:05"));
    // Only the start of the correction text is compared; the formatting of what follows is left
    // open.
    EXPECT_TRUE(child<QLabel>(row, "shop-history-correction:s-17")->text().startsWith(QStringLiteral("Доплата: ")));
    EXPECT_EQ(child<QLabel>(row, "shop-history-reason:s-17")->text(),
              QStringLiteral("Причина изменения: добавили флягу"));
    QTest::mouseClick(child<QPushButton>(row, "edit-shop-sale:s-17"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(row, "cancel-shop-sale:s-17"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(row, "kassa-receipt-shop-sale:s-17"), Qt::LeftButton);
    // One entry per click, in click order, shows that each button is tied to its own callback and
    // runs it once.
    EXPECT_EQ(calls, (std::vector<std::string>{"edit", "cancel", "receipt"}));

    // No editing and no callbacks, so none of the three buttons may be built. The base row still
    // carries the applied status, which means the cancelled flag has to win over it, and a payment
    // of a single space has to count as empty.
    ShopSaleRowInputs cancelled = saleRow("s-18", false);
    cancelled.entry.cancelled = true;
    cancelled.payment = " ";
    ShopSaleRow plain(cancelled);
    EXPECT_EQ(child<QLabel>(plain, "shop-history-status:s-18")->text(), QStringLiteral("Отменена"));
    EXPECT_EQ(child<QLabel>(plain, "shop-history-payment:s-18")->text(), QStringLiteral("Оплата не указана"));
    EXPECT_EQ(plain.findChild<QPushButton*>("edit-shop-sale:s-18"), nullptr);
    EXPECT_EQ(plain.findChild<QPushButton*>("cancel-shop-sale:s-18"), nullptr);
    EXPECT_EQ(plain.findChild<QPushButton*>("kassa-receipt-shop-sale:s-18"), nullptr);
    EXPECT_EQ(plain.findChild<QLabel*>("shop-history-correction:s-18"), nullptr);
}

// Encodes a picture of one colour in memory. PNG is lossless, so the tests can look for exactly
// this colour after the picture has been served, decoded and drawn.
std::string pngBytes(const QColor& color) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

class ShopPictureServerTest : public ShopScreensTest {
protected:
    ShopPhotoServices services() {
        RemotePhotoFetcher fetcher;
        fetcher.serverBaseUrl = server.baseUrl();
        // Every client the fetcher asks for gets the fixture's clock. The lambda captures the
        // fixture, so widgets using these services must be gone before it is, which holds for the
        // local ones in the tests.
        fetcher.clientFactory = [this] { return std::make_unique<AppHttpClient>(clock); };
        return {fetcher, nullptr};
    }
    // The address of main.jpg appears twice on purpose, as the bike's own photo and as the second
    // in its list. The expected requests contain it once, so a duplicate must not be tried again.
    ShopProduct bikeWithPhotos() {
        ShopProduct bike = usedBike(4, "Городской", 4, 9000);
        bike.usedBike->photo_url = server.baseUrl() + "/photos/main.jpg";
        bike.usedBike->photos = {server.baseUrl() + "/photos/first.png", server.baseUrl() + "/photos/main.jpg"};
        return bike;
    }
    std::vector<std::string> askedPaths() {
        std::vector<std::string> paths;
        for (const RecordedRequest& request : server.requests()) paths.push_back(request.path);
        return paths;
    }
    // The clock is declared before the server because the server is given its address: members are
    // built in this order and destroyed in reverse, so the clock outlives the server.
    FakeClock clock;
    FakeHttpServer server{&clock};
};

TEST_F(ShopPictureServerTest, PhotoUrlIsAskedBeforeThePhotosList) {
    server.route("GET", "/photos/main.jpg", FakeResponse::text(404, "no"));
    server.route("GET", "/photos/first.png", FakeResponse::text(200, pngBytes(QColor(200, 30, 30)), "image/png"));
    ShopProductImage image(bikeWithPhotos(), services());
    image.resize(160, 118);
    image.show();
    auto* network = child<ShopPictureSources>(image, "shop-product-network-image:oldBike:4");
    // Repainting on each pass keeps the widget's paint code running while answers arrive. Both
    // conditions are needed, because moving on to index 1 does not by itself mean that the second
    // request has reached the server.
    ASSERT_TRUE(spinUntil([&] {
        network->repaint();
        return network->index() == 1 && server.requests().size() >= 2;
    }));
    EXPECT_EQ(askedPaths(), (std::vector<std::string>{"/photos/main.jpg", "/photos/first.png"}));
    // The second picture is decoded after its answer arrived.
    EXPECT_TRUE(spinUntil([&] { return image.grab().toImage().pixelColor(80, 59) == QColor(200, 30, 30); }));
}

TEST_F(ShopPictureServerTest, AllFailingLeavesTheBicyclePlaceholder) {
    server.route("GET", "/photos/main.jpg", FakeResponse::text(404, "no"));
    server.route("GET", "/photos/first.png", FakeResponse::text(500, "broken"));
    ShopProductImage image(bikeWithPhotos(), services());
    image.resize(160, 118);
    image.show();
    auto* network = child<ShopPictureSources>(image, "shop-product-network-image:oldBike:4");
    // The duplicate address leaves two candidates, so index 2 is one past the last and means that
    // both have failed.
    ASSERT_TRUE(spinUntil([&] {
        network->repaint();
        return network->index() == 2;
    }));
    EXPECT_EQ(askedPaths(), (std::vector<std::string>{"/photos/main.jpg", "/photos/first.png"}));
    // The placeholder is drawn alone at the same size and compared pixel for pixel. This works
    // because the fixture sets light mode; in dark mode the picture would be dimmed and the plain
    // placeholder would not.
    ShopProductPlaceholder placeholder(bikeWithPhotos());
    placeholder.resize(160, 118);
    EXPECT_EQ(image.grab().toImage().convertToFormat(QImage::Format_RGB32),
              placeholder.grab().toImage().convertToFormat(QImage::Format_RGB32));
}

TEST_F(ShopScreensTest, DarkThemeDimsThePictureToNinetyPercent) {
    setAppDarkMode(true);
    const ShopProduct part = partProduct(stockPart(3, "", "Прочее", 1, 10));
    ShopProductImage image(part, std::nullopt);
    image.resize(120, 100);
    ShopProductPlaceholder placeholder(part);
    placeholder.resize(120, 100);
    // The point close to the corner shows the white background of the placeholder, so the expected
    // dimmed value is 255 × 0.9 = 229.5. The tolerance of 1.5 covers rounding to whole channel
    // values.
    const QColor dimmed = image.grab().toImage().pixelColor(2, 2);
    const QColor plain = placeholder.grab().toImage().pixelColor(2, 2);
    EXPECT_EQ(plain, QColor(Qt::white));
    EXPECT_NEAR(dimmed.red(), plain.red() * 0.9, 1.5);
    EXPECT_NEAR(dimmed.green(), plain.green() * 0.9, 1.5);
    EXPECT_NEAR(dimmed.blue(), plain.blue() * 0.9, 1.5);
    // Full opacity shows that the picture was darkened and not left partly transparent.
    EXPECT_EQ(dimmed.alpha(), 255);
}

TEST_F(ShopScreensTest, ShippedPicturesAreTriedInOrderUntilOneLoads) {
    // kmc-x10 is shipped; "KMC-X10" as the sku comes first and its ".jpg"
    // and ".jpeg" fail before ".png" loads.
    const ShopProduct part = partProduct(stockPart(6, "Цепь", "Цепи", 2, 1890, "KMC-X10"));
    ShopProductImage image(part, std::nullopt);
    image.resize(120, 100);
    image.show();
    auto* assets = child<ShopPictureSources>(image, "shop-product-asset-image:part:6");
    // The index counts from 0, so 2 is the third candidate, the ".png", reached after two
    // failures.
    ASSERT_TRUE(spinUntil([&] {
        assets->repaint();
        return assets->index() == 2;
    }));
    // Choosing a candidate and having its pixels on screen are separate moments, so the colour is
    // waited for as well.
    EXPECT_TRUE(spinUntil([&] { return image.grab().toImage().pixelColor(60, 50) == QColor(20, 120, 200); }));

    const ShopProduct missing = partProduct(stockPart(7, "Болт", "Крепёж", 2, 10, "BLT-1"));
    ShopProductImage none(missing, std::nullopt);
    none.resize(120, 100);
    none.show();
    auto* tried = child<ShopPictureSources>(none, "shop-product-asset-image:part:7");
    ASSERT_TRUE(spinUntil([&] {
        tried->repaint();
        // An index equal to the number of candidates means that each was tried and none loaded.
        // The number comes from the function that lists them, so the check stays valid when the
        // list changes.
        return tried->index() == productAssetImageCandidates(missing.part).size();
    }));
}

// The path is taken by value, so the coroutine keeps its own copy and does not depend on the
// caller's string still existing when it runs.
QCoro::Task<std::optional<std::filesystem::path>> photoFileAt(std::filesystem::path path) { co_return path; }

TEST_F(ShopScreensTest, UsedBikeWithoutAddressesShowsItsLocalPhotoFile) {
    const QString file = QDir::temp().filePath(QStringLiteral("shop-bike-photo-test.png"));
    QImage photo(50, 40, QImage::Format_RGB32);
    photo.fill(QColor(10, 160, 60));
    // Uses ASSERT because everything after it needs the file on disk.
    ASSERT_TRUE(photo.save(file));
    ShopPhotoServices services;
    // The file name is captured by value, and the bike is ignored: any request gets the same
    // photo.
    services.loadBikePhotoFile = [file](InventoryItemRecord) { return photoFileAt(file.toStdString()); };
    ShopProductImage image(usedBike(11, "Прогулочный", 11, 7000), services);
    image.resize(120, 100);
    image.show();
    auto* bikePhoto = child<QWidget>(image, "shop-product-bike-photo:oldBike:11");
    // With a local photo available, the widget for shipped pictures must not be built at all.
    EXPECT_EQ(image.findChild<QWidget*>("shop-product-asset-image:oldBike:11"), nullptr);
    ASSERT_TRUE(spinUntil([&] { return image.grab().toImage().pixelColor(60, 50) == QColor(10, 160, 60); }));
    EXPECT_NE(bikePhoto, nullptr);
    QFile::remove(file);
}

// The dark argument only chooses the file name suffix; the caller must already have switched the
// colour set. The theme and background are applied before showing, and pending events are run so
// that the layout has settled when the picture is saved.
void themedShot(QWidget& view, const QString& name, bool dark) {
    applyActiveTheme(&view);
    fillWithPageBackground(view);
    view.show();
    spinPending();
    EXPECT_TRUE(saveScreenshot(view, name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"))));
}

TEST_F(ShopScreensTest, Screenshots) {
    // Each scene has its own block, so its widgets are destroyed before the next scene and before
    // the colour set changes again.
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        {
            QWidget catalog;
            auto* column = new QVBoxLayout(&catalog);
            column->addWidget(new ShopViewTabs(ShopView::catalog, true, nullptr));
            // The counts agree with the four products below: a total of 4 = 0 + 1 + 2 + 1. The
            // callbacks are null because nothing is clicked in these scenes.
            column->addWidget(new ShopCategoryChips(ShopCatalogFilter::all, {4, 0, 1, 2, 1}, true, nullptr));
            auto* grid = new QGridLayout();
            // Chosen to put different tile states side by side: in the cart, without a price, a
            // used bike and out of stock.
            const std::vector<std::pair<ShopProduct, std::int64_t>> products = {
                {partProduct(stockPart(1, "Цепь КМС X10 12345678", "Цепи", 5, 1890, "KMC-X10", "Центр")), 2},
                {partProduct(stockPart(2, "Колодки тормозные", "Тормоза", 3, 0, "BR-M315")), 0},
                {usedBike(3, "Городской № 007", 7, 15500), 0},
                {partProduct(stockPart(4, "Фляга 0,7 л", "Аксессуары", 0, 450), ShopProductKind::accessory), 0},
            };
            int i = 0;
            for (const auto& [product, inCart] : products) {
                auto* tile = new ShopProductTile({product, inCart, false, true, std::nullopt}, {});
                tile->setFixedSize(230, 270);
                grid->addWidget(tile, 0, i++);
            }
            // The tiles were added while the grid had no parent. Adding the grid to the column
            // makes them children of the catalog, which then shows them and deletes them.
            column->addLayout(grid);
            catalog.resize(1000, 400);
            themedShot(catalog, QStringLiteral("shop_catalog_tiles"), dark);
        }
        {
            QWidget quick;
            auto* grid = new QGridLayout(&quick);
            grid->setSpacing(8);
            // The three tiles cover the plus button's cases: 2 of 4 in the cart leaves it on, 1 of
            // 1 turns it off at the limit, and a stock of 0 has it off from the start.
            grid->addWidget(new QuickSaleTile({stockPart(1, "Камера 26 × 1,95–2,125 с автониппелем", "Камеры", 4, 390,
                                                         "CST-26", "Центр"),
                                               2, false, true, nullptr, nullptr}),
                            0, 0);
            grid->addWidget(new QuickSaleTile({stockPart(2, "Покрышка 26x2.10 лёгкая для города и парка, с защитой",
                                                         "Покрышки", 1, 2100, "", "Набережная"),
                                               1, false, false, nullptr, nullptr}),
                            0, 1);
            grid->addWidget(
                new QuickSaleTile({stockPart(3, "Звонок", "Аксессуары", 0, 250), 0, false, false, nullptr, nullptr}), 1,
                0);
            quick.resize(590, 320);
            themedShot(quick, QStringLiteral("quick_sale_tiles"), dark);
        }
        {
            QWidget history;
            auto* column = new QVBoxLayout(&history);
            // The four rows show a corrected sale with its actions, a cancelled one, a historical
            // one without a payment and one still pending.
            ShopSaleRowInputs first = saleRow("s-1", true);
            first.client = "Петров А.";
            first.onReprintReceipt = [] {};
            first.entry.correctionKind = "top_up";
            first.entry.correctionMethod = "card";
            first.entry.correctionAmount = Money::fromKopecks(50000);
            first.entry.changeReason = "добавили флягу";
            column->addWidget(new ShopSaleRow(first));
            ShopSaleRowInputs second = saleRow("s-2", false);
            second.entry.cancelled = true;
            column->addWidget(new ShopSaleRow(second));
            ShopSaleRowInputs third = saleRow("s-3", false);
            third.entry.historical = true;
            third.payment = "";
            column->addWidget(new ShopSaleRow(third));
            ShopSaleRowInputs fourth = saleRow("s-4", true);
            fourth.entry.status = "pending";
            column->addWidget(new ShopSaleRow(fourth));
            // The stretch takes up the spare height, so the rows stay at the top instead of being
            // spread over the 520 pixels.
            column->addStretch(1);
            history.resize(900, 520);
            themedShot(history, QStringLiteral("shop_history_rows"), dark);
        }
        {
            QWidget placeholders;
            auto* row = new QHBoxLayout(&placeholders);
            // Most names are left empty so that the category is what tells these parts apart; the
            // bike and the accessory differ by kind. Without photo services nothing is requested
            // from a server.
            const std::vector<ShopProduct> kinds = {
                usedBike(1, "Горный", 1, 1),
                partProduct(stockPart(2, "Фляга", "Аксессуары", 1, 1), ShopProductKind::accessory),
                partProduct(stockPart(3, "", "Покрышки", 1, 1)),
                partProduct(stockPart(4, "", "Тормоза", 1, 1)),
                partProduct(stockPart(5, "", "Цепи", 1, 1)),
                partProduct(stockPart(6, "", "Рули", 1, 1)),
                partProduct(stockPart(7, "", "Вилки", 1, 1)),
                partProduct(stockPart(8, "", "Прочее", 1, 1))};
            for (const ShopProduct& product : kinds) {
                auto* image = new ShopProductImage(product, std::nullopt);
                image->setFixedSize(110, 110);
                row->addWidget(image);
            }
            placeholders.resize(940, 130);
            themedShot(placeholders, QStringLiteral("shop_product_placeholders"), dark);
        }
    }
}

}  // namespace
}  // namespace nurv::testing
